// args: --rows 6 --cols 32 --show --colour=never
* SETCOLOR gives back the previous setting; each part goes into its own record.
? SETCOLOR(), SETCOLOR("W/B*"), SETCOLOR()
* Blink sits in the background record, so a foreground alone keeps it.
? SET_ATTRI(5, 0, 5, 0, "W"), STRTOHEX(SAVESCREEN(5, 0, 5, 0))
* The current colour is an attribute: blink written in the foreground goes there too.
? SETCOLOR("W*/B"), SET_ATTRI(5, 0, 5, 0, "W"), STRTOHEX(SAVESCREEN(5, 0, 5, 0))
? SETCOLOR("W+/B,N/W"), SETCOLOR()
* Intensity sits in the foreground record: "R" replaces it, X keeps it.
? SET_ATTRI(5, 1, 5, 1, "R"), SET_ATTRI(5, 2, 5, 2, "X"), SET_ATTRI(5, 3, 5, 3, "")
? STRTOHEX(SAVESCREEN(5, 0, 5, 3))
* Changing the standard colour changes nothing on the screen.
? STRTOHEX(SAVESCREEN(0, 0, 0, 1))
* A missing part is black with no flags.
SETCOLOR("/R")
SET_ATTRI(4, 0, 4, 0, "W")
SETCOLOR("GR+")
SET_ATTRI(4, 1, 4, 1, "")
? STRTOHEX(SAVESCREEN(4, 0, 4, 1))
* DISPOUT writes at the output position in the standard colour and moves it on.
SETCOLOR("W/N")
SETPOS(1, 2)
DISPOUT("Invoice")
DISPOUT(42)
SETPOS(1, 29)
DISPOUT("cut at the edge")
? STRTOHEX(SAVESCREEN(1, 2, 1, 3)), STRTOHEX(SAVESCREEN(1, 31, 1, 31))
* SET_ATTRI recolours the words and keeps them; RESTSCREEN puts a saved image back.
saved := SAVESCREEN(1, 0, 1, 31)
? SET_ATTRI(1, 2, 1, 8, "N/W"), STRTOHEX(SAVESCREEN(1, 2, 1, 3))
RESTSCREEN(2, 0, 2, 31, saved)
? STRTOHEX(SAVESCREEN(2, 2, 2, 3))
* SAVESCREEN and RESTSCREEN clip to the screen; a short image restores the cells it holds.
? LEN(SAVESCREEN(4, 30, 9, 40)), LEN(SAVESCREEN())
RESTSCREEN(3, 0, 3, 31, "A" + CHR(7) + "B" + CHR(112) + "C")
? STRTOHEX(SAVESCREEN(3, 0, 3, 2))
