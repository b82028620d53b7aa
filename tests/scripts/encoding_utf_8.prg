// args: --codepage 852
// The same text saved as UTF-8: LEN counts characters, the bytes are code page 852's.
? LTRIM(STR(LEN("Kenyér"))) + " " + "Kenyér", ASC(SUBSTR("Kenyér", 5, 1))
? LTRIM(STR(LEN("Győr"))) + " " + "Győr"
