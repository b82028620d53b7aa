// args: --rows 3 --cols 12 --show --colour=always
* The screen in ANSI colour: one sequence per change of attribute, every cell painted (black
* blanks as black, not the terminal's own background), a reset at each row's end.
SETPOS(0, 1)
DISPOUT("Total")
SET_ATTRI(0, 0, 0, 3, "W+/B")
SET_ATTRI(1, 4, 1, 5, "GR*/R")
SETCOLOR("B/W")
SETPOS(2, 0)
DISPOUT("ok")
