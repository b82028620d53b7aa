// Saved as UTF-8 with a byte-order mark: LEN counts characters, the bytes are code page 437's.
? LTRIM(STR(LEN("Kenyér"))) + " " + "Kenyér", ASC(SUBSTR("Kenyér", 5, 1))
