* What only the Harbour host has: its value types without type bits, integer results, saved
* screens of 4-byte cells, and the binding's port errors. Run on GTNUL with XBN_COM1 naming a
* device that does not exist; the output must equal host.out.
#include "hbgtinfo.ch"
#include "box.ch"

PROCEDURE Main()
  LOCAL hHash := {"a" => 1}, bBlock := {|| 1}, tStamp := hb_DateTime(), pPointer := hb_mutexCreate()
  LOCAL cText := "a,b,c", cBefore, cAfter, oError, nInf := 10 ^ 400

  ErrorBlock({|e| Break(e)})

  * The environment's COM1 cannot be opened: the error comes after the call, and COM2 works.
  BEGIN SEQUENCE
    KIJELZO(5, 2)
    Show("no error")
  RECOVER USING oError
    ShowError(oError)
  END SEQUENCE
  Show("COM2 after it", hb_StrToHex(SIM_SENT(2)))
  KIJELZO(6, 2)
  Show("raised once", hb_StrToHex(SIM_SENT(2)))

  * Timestamps, hashes, blocks and pointers read as NIL.
  Show("COUNTSTR hash", COUNTSTR("a", hHash), COUNTSTR(hHash, "a"))
  Show("COUNTSTR others", COUNTSTR(tStamp, "a"), COUNTSTR(bBlock, "a"), COUNTSTR(pPointer, "a"))
  Show("PARSESTR timestamp", PARSESTR(tStamp, ",", cText))
  Show("ADM_STATUS hash", ADM_STATUS(hHash), hb_ValToExp(hHash))
  Paint()
  SET_ATTRI(0, 0, 0, 3, hHash)
  cBefore := SAVESCREEN(0, 0, 0, 3)
  Paint()
  SET_ATTRI(0, 0, 0, 3, NIL)
  Show("SET_ATTRI hash as NIL", cBefore == SAVESCREEN(0, 0, 0, 3))
  KIJELZO(tStamp, 2)
  cBefore := SIM_SENT(2)
  KIJELZO(0, 2)
  Show("KIJELZO timestamp as 0", Right(cBefore, 4) == Right(SIM_SENT(2), 4))

  * Integer results; a string passed by reference; a routine found by a macro.
  Show("COUNTSTR integer", Str(COUNTSTR("a", "aaa")), hb_ntos(ADM_ROW()))
  Show("PARSESTR by reference", PARSESTR(2, ",", @cText), cText)
  Show("macro call", &("ADM_" + "BUTTON")())  // a routine the program names nowhere else

  * Saved screens of 4-byte cells: SET_ATTRI keeps each cell's character and its flags (a box
  * character's among them) and changes only the colour byte; packing round-trips.
  hb_gtInfo(HB_GTI_COMPATBUFFER, .F.)
  SETCOLOR("W/N")
  DispBox(5, 0, 7, 5, B_DOUBLE)
  DispOutAt(6, 1, "x" + CHR(177) + CHR(0))
  cBefore := SAVESCREEN(5, 0, 7, 5)
  Show("SET_ATTRI wide", SET_ATTRI(5, 0, 7, 5, "W+/B"))
  cAfter := SAVESCREEN(5, 0, 7, 5)
  Show("  cells", LEN(cBefore), LEN(cAfter), OnlyColour(cBefore, cAfter, CHR(0x1F)))
  Show("  round trip", SCRDECOMP(SCRCOMP(cAfter)) == cAfter)
  hb_gtInfo(HB_GTI_COMPATBUFFER, .T.)
  Show("  as 2-byte cells", hb_StrToHex(SAVESCREEN(6, 0, 6, 3)))

  * The binding's own functions check their arguments.
  Try({|| XBN_PORT(3, "/dev/null")})
  Try({|| XBN_PORT("2", "/dev/null")})
  Try({|| XBN_PORT(2, 5)})
  Try({|| XBN_PORT(2, "/dev/null", 0)})
  Try({|| XBN_PORT(2, "/dev/null", nInf - nInf)})   // NaN
  Try({|| XBN_PORT(2, "/dev/null", nInf)})
  Try({|| XBN_PORT(2, "/dev/null", 4000001)})
  Try({|| XBN_PORT(2, "/dev/null", 9600.5)})
  Try({|| XBN_PORT(2, "/dev/ptmx" + Chr(0) + "junk")})
  Try({|| XBN_PORT(2, "/nonexistent/xbn-tty")})
  Try({|| XBN_PORT(2, "/dev")})
  Try({|| XBN_PORT(2, "/dev/null")})
  Try({|| XBN_PORT(2, "")})
  Try({|| XBN_PORT(2)})
  Try({|| SIM_SENT(0)})
  Try({|| SIM_SENT()})
RETURN

PROCEDURE Show(...)
  LOCAL x, cLine := ""
  FOR EACH x IN hb_AParams()
    cLine += IIF(Empty(cLine), "", " ") + hb_ValToStr(x)
  NEXT
  OutStd(cLine + hb_eol())
RETURN

PROCEDURE ShowError(oError)
  Show("error", oError:subSystem + "/" + hb_ntos(oError:subCode), hb_ntos(oError:genCode), ;
       oError:operation, oError:description)
RETURN

PROCEDURE Try(bCall)
  LOCAL oError, xResult
  BEGIN SEQUENCE
    xResult := Eval(bCall)
    Show("result", xResult)
  RECOVER USING oError
    ShowError(oError)
  END SEQUENCE
RETURN

PROCEDURE Paint()
  SETCOLOR("W/N")
  DispOutAt(0, 0, "abcd")
  SETCOLOR("GR+/B")
RETURN

* Whether every 4-byte cell of cAfter is the one of cBefore with its colour byte set to cColour.
FUNCTION OnlyColour(cBefore, cAfter, cColour)
  LOCAL i
  FOR i := 1 TO LEN(cBefore) STEP 4
    IF !(SubStr(cAfter, i, 4) == SubStr(cBefore, i, 2) + cColour + SubStr(cBefore, i + 3, 1))
      RETURN .F.
    ENDIF
  NEXT
RETURN LEN(cBefore) == LEN(cAfter) .AND. LEN(cBefore) > 0
