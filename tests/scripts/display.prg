// args: --trace
* KIJELZO sends the DisplayFrame to COM1 or COM2; the trace shows each port write.
? "amount 1234 to COM2:"
? KIJELZO(1234, 2)
? "amount 5 to COM1, then nowhere (selector 3), then out of range to COM2:"
KIJELZO(5, 1)
KIJELZO(5, 3)
KIJELZO(1000000)
? "COM1 sent", STRTOHEX(SIM_SENT(1))
? "COM2 sent", STRTOHEX(SIM_SENT(2))
? LEN(SIM_SENT(2))
SIM_SENT(3)
