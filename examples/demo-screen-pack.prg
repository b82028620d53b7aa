* Screen image packing: a saved screen made smaller with SCRCOMP and whole again with SCRDECOMP.
* The screen here is built as a cell string: each cell a character byte, then its attribute.
blank := HEXTOSTR("2007")
title := ""
text := " Stock list "
FOR i := 1 TO LEN(text)
  title := title + SUBSTR(text, i, 1) + CHR(31)
NEXT
screen := title + REPLICATE(blank, 80 - LEN(text))
FOR r := 2 TO 24
  screen := screen + REPLICATE(blank, 80)
NEXT
screen := screen + HEXTOSTR("46 70 31 70") + REPLICATE(HEXTOSTR("2070"), 78)
? "An 80 x 25 screen: a title, blank rows, a status line."
packed := SCRCOMP(screen)
? "  cells:", HB_NTOS(LEN(screen)), "bytes;  packed:", HB_NTOS(LEN(packed)), "bytes"
? "  packed begins:", STRTOHEX(LEFT(packed, 12))
back := SCRDECOMP(packed)
? "  unpacked:", HB_NTOS(LEN(back)), "bytes, the same as the screen:", back == screen
?
? "A stretch of equal cells is one run element (0xFF, count, cell):"
? '  SCRCOMP of 41 07 41 07 41 07 42 1F =', STRTOHEX(SCRCOMP(HEXTOSTR("410741074107421F")))
? '  SCRDECOMP of FF 03 20 07 =', STRTOHEX(SCRDECOMP(HEXTOSTR("FF032007")))
? "A lone cell with character 0xFF goes out as a run of one, so it comes back whole:"
? '  SCRCOMP of FF 41 =', STRTOHEX(SCRCOMP(HEXTOSTR("FF41")))
?
? "A bad call gets the ordinary answer, never an error:"
? '  SCRCOMP(1) =', SCRCOMP(1), '  SCRCOMP("odd") =', SCRCOMP("odd")
