* The shell's side of the differential test: one printed line per call.
FUNCTION OutLine(cLine)
  ?? cLine + CHR(10)
RETURN NIL

FUNCTION ScreenCells(nTop, nLeft, nBottom, nRight)
RETURN SAVESCREEN(nTop, nLeft, nBottom, nRight)
