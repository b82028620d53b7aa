* For the tests of programs in a console window, whose screen the test cannot read: built in
* with the program, it writes the screen's text to the file named by XBN_SCREEN whenever it
* has changed (while the program waits for a key), and the exit status and last screen when
* the program ends: a line of state, the rows' characters, then the rows' attributes in hex.
* The file is replaced whole, so a reader never sees half a screen. The state line also says
* "held" once a mouse button has been down for 100 ms, longer than the programs take between
* two reads of the buttons, so that a test releases it only after the program has seen it.
#include "hbgtinfo.ch"

STATIC s_cFile, s_cLast := "", s_nDownSince := 0

INIT PROCEDURE xbn_ScreenWatch()
  s_cFile := GetEnv("XBN_SCREEN")
  IF !Empty(s_cFile)
    hb_idleAdd({|| WriteScreen("running")})
  ENDIF
RETURN

EXIT PROCEDURE xbn_ScreenWatchEnd()
  IF !Empty(s_cFile)
    WriteScreen("exit " + hb_ntos(ErrorLevel()))
  ENDIF
RETURN

STATIC PROCEDURE WriteScreen(cState)
  LOCAL lCompat := hb_gtInfo(HB_GTI_COMPATBUFFER), cText := "", cColours := "", cCells, i, j
  hb_gtInfo(HB_GTI_COMPATBUFFER, .T.)
  FOR i := 0 TO MaxRow()
    cCells := SaveScreen(i, 0, i, MaxCol())
    FOR j := 1 TO Len(cCells) STEP 2
      cText += SubStr(cCells, j, 1)
      cColours += hb_StrToHex(SubStr(cCells, j + 1, 1))
    NEXT
    cText += Chr(10)
    cColours += Chr(10)
  NEXT
  hb_gtInfo(HB_GTI_COMPATBUFFER, lCompat)
  IF !(MLeftDown() .OR. MRightDown())
    s_nDownSince := 0
  ELSEIF s_nDownSince == 0
    s_nDownSince := hb_MilliSeconds()
  ELSEIF hb_MilliSeconds() - s_nDownSince >= 100
    cState += " held"
  ENDIF
  cText := cState + " " + hb_ntos(MaxCol() + 1) + "x" + hb_ntos(MaxRow() + 1) + Chr(10) + ;
           cText + cColours
  IF !(cText == s_cLast)
    s_cLast := cText
    hb_MemoWrit(s_cFile + ".new", cText)
    FErase(s_cFile)
    FRename(s_cFile + ".new", s_cFile)
  ENDIF
RETURN
