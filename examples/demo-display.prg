// args: --trace
* The customer display: KIJELZO sends an amount to the display on COM1 or COM2 as a
* four-byte frame (six digits, leading zeros blanked with F, then a check byte).
* The trace shows each byte written to the UART; SIM_SENT gives what the port sent.
* Give --com2 /dev/ttyUSB0 to drive a real display on a serial adapter instead.
? "Showing 1,234 on the display at COM2:"
KIJELZO(1234, 2)
? "  frame sent:", STRTOHEX(SIM_SENT(2))
?
? "Showing 70,500 at COM1 (a zero between digits is shown, leading zeros are blank):"
KIJELZO(70500, 1)
? "  frame sent:", STRTOHEX(SIM_SENT(1))
?
? "An amount the six digits cannot show blanks the display rather than show it wrong:"
KIJELZO(1234567, 1)
? "  COM1 so far:", STRTOHEX(SIM_SENT(1))
?
? "A selector other than 0, 1 or 2 sends nothing, and KIJELZO still returns NIL:"
? "  KIJELZO(5, 7) =", KIJELZO(5, 7), " COM1 still", HB_NTOS(LEN(SIM_SENT(1))), "bytes"
