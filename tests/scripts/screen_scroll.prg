// args: --rows 8 --cols 12
* SCROLL moves a rectangle's cells (up for positive rows, left for positive columns) and
* blanks what has nothing to come from in the current colour; without counts it clears the
* rectangle; one upside down does nothing. The cases and their answers are the runtime's.
LOCAL r
FOR r := 0 TO 5
  SETPOS(r, 0)
  DISPOUT(REPLICATE(CHR(65 + r), 10))
NEXT
SETCOLOR("W+/B")
SCROLL(1, 2, 4, 6, 1)
SCROLL(1, 7, 4, 9, -2, 1)
SCROLL(0, 0, 0, 3, 0, -1)
SCROLL(5, 1, 5, 8, 0, 0)
SCROLL(7, 0, 3, 5)
FOR r := 0 TO 5
  ? STRTOHEX(SAVESCREEN(r, 0, r, 10))
NEXT
* The output position stays.
? ROW(), COL()
* SETCURSOR gives the shape before; outside 0 to 4 is the normal shape, not a number no change.
? SETCURSOR(), SETCURSOR(0), SETCURSOR(7), SETCURSOR(-1), SETCURSOR(2.7), SETCURSOR("a"), SETCURSOR()
