* Routines on four threads of a multi-threaded VM at once: each thread's calls get their own
* parameters and results, and the shared screen and ports take every call whole.
#define THREADS 4
#define CALLS   500

PROCEDURE Main()
  LOCAL aThreads := {}, i, nFaults := 0, nFault

  SetMode(25, 80)
  FOR i := 1 TO THREADS
    AAdd(aThreads, hb_threadStart(@Worker(), i))
  NEXT
  FOR i := 1 TO THREADS
    hb_threadJoin(aThreads[i], @nFault)
    nFaults += nFault
  NEXT
  OutStd("faults", hb_ntos(nFaults), hb_eol())
  OutStd("bytes sent", hb_ntos(Len(SIM_SENT(1))), hb_ntos(Len(SIM_SENT(2))), hb_eol())
  FOR i := 1 TO THREADS
    OutStd("row", hb_ntos(i), hb_StrToHex(SaveScreen(i, 0, i, 1)), hb_eol())
  NEXT
RETURN

FUNCTION Worker(n)
  LOCAL j, nFaults := 0, aMouse := {0, 0, 0}, cText := Replicate("x,", n) + "end"
  FOR j := 1 TO CALLS
    IF COUNTSTR(",", cText) != n .OR. !(PARSESTR(n + 1, ",", cText) == "end")
      nFaults++
    ENDIF
    IF !SET_ATTRI(n, 0, n, 1, n * 16 + n)
      nFaults++
    ENDIF
    ADM_STATUS(aMouse)
    KIJELZO(n * 1000 + j, 1 + j % 2)
  NEXT
RETURN nFaults
