* Harbour's side of the differential test: one line per call on standard output (GTNUL keeps
* the screen to itself), the shell's hex built-ins, and the screen read as 2-byte cells
* whichever cells the GT saves. XBN_TEST_CELLS=wide runs the cases with 4-byte saved cells.
#include "hbgtinfo.ch"

* GTNUL starts with 24 rows; the shell's screen has 25.
INIT PROCEDURE Setup()
  SetMode(25, 80)
  IF GetEnv("XBN_TEST_CELLS") == "wide"
    hb_gtInfo(HB_GTI_COMPATBUFFER, .F.)
  ENDIF
RETURN

FUNCTION OutLine(cLine)
  OutStd(cLine + CHR(10))
RETURN NIL

FUNCTION STRTOHEX(cBytes)
RETURN hb_StrToHex(cBytes)

FUNCTION HEXTOSTR(cHex)
RETURN hb_HexToStr(cHex)

FUNCTION ScreenCells(nTop, nLeft, nBottom, nRight)
  LOCAL lWide := !hb_gtInfo(HB_GTI_COMPATBUFFER), cCells
  hb_gtInfo(HB_GTI_COMPATBUFFER, .T.)
  cCells := SAVESCREEN(nTop, nLeft, nBottom, nRight)
  hb_gtInfo(HB_GTI_COMPATBUFFER, !lWide)
RETURN cCells
