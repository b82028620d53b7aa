// args: --rows 10 --cols 44 --show
* SET_ATTRI recolours a screen area without drawing its text again. The screen is printed at
* the end (in colour on a terminal; --colour=always or --colour=never to choose).
SETPOS(0, 0)
DISPOUT(" INVOICE 2024/117                  page 1 ")
SETPOS(2, 1)
DISPOUT("Item               Qty     Price    Total")
SETPOS(3, 1)
DISPOUT("Widget              12      2.50    30.00")
SETPOS(4, 1)
DISPOUT("Bolt M6            200      0.12    24.00")
SETPOS(5, 1)
DISPOUT("Washer             200      0.03     6.00")
SETPOS(7, 1)
DISPOUT("Amount due                          60.00")
SETPOS(9, 1)
DISPOUT("F1 help   F2 save   Esc leave")

? "the title bar in bright white on blue:", SET_ATTRI(0, 0, 0, 43, "W+/B"), "attribute", attr(0, 5)
? "the column heads in the inverse colour:", SET_ATTRI(2, 0, 2, 43), "attribute", attr(2, 5)
? "the selected line by number (0x30):    ", SET_ATTRI(4, 0, 4, 43, 48), "attribute", attr(4, 5)
? "the amount blinking, brown on red:     ", SET_ATTRI(7, 36, 7, 41, "GR*/R"), "attribute", attr(7, 38)
? "only the first pair of a list counts:  ", SET_ATTRI(9, 1, 9, 2, "N/W,W/N"), "attribute", attr(9, 1)
? "a rectangle partly off the screen:     ", SET_ATTRI(9, 40, 12, 60, "W+/R"), "attribute", attr(9, 43)
? "an inverted rectangle paints nothing:  ", SET_ATTRI(5, 10, 4, 12, "W+/R"), "attribute", attr(5, 10)

* The attribute byte of one cell, in hex.
FUNCTION attr(row, col)
RETURN RIGHT(STRTOHEX(SAVESCREEN(row, col, row, col)), 2)
