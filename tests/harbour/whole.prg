* Whole frames and whole screens from several threads of a multi-threaded VM: four threads'
* KIJELZO frames on one port, XBN_PORT while another thread sends, and SET_ATTRI on a row the
* main thread writes and reads back cell by cell.
#define THREADS 4
#define FRAMES  200
#define WRITES  200000

PROCEDURE Main()
  LOCAL aThreads := {}, i, nBad, cSent, hSeen := {=>}, lStop := .F., oPainter, nWrong := 0
  LOCAL nCol, cChar, cRow := ""

  SetMode(25, 80)
  * Four threads' frames on COM2: each is whole, sent once, in its thread's order.
  FOR i := 1 TO THREADS
    AAdd(aThreads, hb_threadStart(@Sender(), i))
  NEXT
  AEval(aThreads, {| t | hb_threadJoin(t) })
  cSent := SIM_SENT(2)
  nBad := THREADS * FRAMES - Int(Len(cSent) / 4)
  FOR i := 1 TO Len(cSent) - 3 STEP 4
    IF !Whole(SubStr(cSent, i, 4), hSeen)
      nBad++
    ENDIF
  NEXT
  OutStd("frames", hb_ntos(nBad), "bad of", hb_ntos(THREADS * FRAMES), hb_eol())

  * XBN_PORT makes COM2 afresh while another thread sends: it does so between frames, so each
  * port holds whole frames from its first byte to its last.
  oPainter := hb_threadStart(@Sends(), @lStop)
  nBad := 0
  FOR i := 1 TO 301
    DO WHILE Len(cSent := SIM_SENT(2)) < 8  // the sender's frames on this port
    ENDDO
    nBad += Torn(cSent)
    IF i <= 300
      XBN_PORT(2, "")
    ENDIF
  NEXT
  lStop := .T.
  hb_threadJoin(oPainter)
  OutStd("port changes", hb_ntos(nBad), "bad", hb_eol())

  * SET_ATTRI over row 0 on one thread, the main thread writing and reading back each cell.
  lStop := .F.
  oPainter := hb_threadStart(@Painter(), @lStop)
  FOR i := 1 TO WRITES
    nCol := i % 80
    cChar := Chr(65 + i % 26)
    hb_DispOutAt(0, nCol, cChar)
    IF !(Left(SaveScreen(0, nCol, 0, nCol), 1) == cChar)
      nWrong++
    ENDIF
  NEXT
  lStop := .T.
  hb_threadJoin(oPainter)
  FOR nCol := 0 TO 79  // what each cell was written last
    i := WRITES - (WRITES - nCol) % 80
    cRow += Chr(65 + i % 26)
  NEXT
  FOR i := 0 TO 79
    IF !(Left(SaveScreen(0, i, 0, i), 1) == SubStr(cRow, i + 1, 1))
      nWrong++
    ENDIF
  NEXT
  OutStd("writes", hb_ntos(nWrong), "lost of", hb_ntos(WRITES), hb_eol())
RETURN

PROCEDURE Sender(n)
  LOCAL j
  FOR j := 1 TO FRAMES
    KIJELZO(n * 100000 + j, 2)
  NEXT
RETURN

PROCEDURE Sends(lStop)
  LOCAL j := 0
  DO WHILE !lStop
    KIJELZO(++j % 1000000, 2)
  ENDDO
RETURN

PROCEDURE Painter(lStop)
  LOCAL n := 0
  DO WHILE !lStop
    SET_ATTRI(0, 0, 0, 79, n++ % 256)
  ENDDO
RETURN

* The frames of a port's bytes that are cut or whose check byte is wrong; a port holds whole
* frames only once the sender has finished one (the SIM_SENT before may come mid-frame).
FUNCTION Torn(cSent)
  LOCAL nBad := 0, i
  FOR i := 1 TO Len(cSent) - 3 STEP 4
    IF !Checked(SubStr(cSent, i, 4))
      nBad++
    ENDIF
  NEXT
RETURN nBad

* The check byte is right.
FUNCTION Checked(cFrame)
RETURN hb_bitXor(0xAA, hb_bitXor(Asc(cFrame), hb_bitXor(Asc(SubStr(cFrame, 2)), ;
  Asc(SubStr(cFrame, 3))))) == Asc(SubStr(cFrame, 4))

* A frame of one of the senders' amounts, checked, not seen before, after its thread's last.
FUNCTION Whole(cFrame, hSeen)
  LOCAL nAmount := 0, i, nDigit, nThread, nCall
  IF !Checked(cFrame)
    RETURN .F.
  ENDIF
  FOR i := 1 TO 3
    FOR EACH nDigit IN {hb_bitShift(Asc(SubStr(cFrame, i)), -4), hb_bitAnd(Asc(SubStr(cFrame, i)), 15)}
      IF nDigit > 9
        RETURN .F.
      ENDIF
      nAmount := nAmount * 10 + nDigit
    NEXT
  NEXT
  nThread := Int(nAmount / 100000)
  nCall := nAmount % 100000
  IF nThread < 1 .OR. nThread > THREADS .OR. nCall < 1 .OR. nCall > FRAMES .OR. ;
      nCall != hb_HGetDef(hSeen, nThread, 0) + 1
    RETURN .F.
  ENDIF
  hSeen[nThread] := nCall
RETURN .T.
