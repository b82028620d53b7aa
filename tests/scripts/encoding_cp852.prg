// args: --codepage 852
// The same text saved as CP852: LEN counts characters, the bytes are code page 852's.
? LTRIM(STR(LEN("Keny‚r"))) + " " + "Keny‚r", ASC(SUBSTR("Keny‚r", 5, 1))
? LTRIM(STR(LEN("Gy‹r"))) + " " + "Gy‹r"
