// args: --codepage 852 --encoding cp1250
// The same text saved as CP1250: LEN counts characters, the bytes are code page 852's.
? LTRIM(STR(LEN("Kenyér"))) + " " + "Kenyér", ASC(SUBSTR("Kenyér", 5, 1))
? LTRIM(STR(LEN("Gyõr"))) + " " + "Gyõr"
