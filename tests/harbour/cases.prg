* Every routine over tables of arguments, each result printed by Show() as one line, so that
* two hosts running this file must print the same lines. Runs in the shell and, compiled by
* Harbour with the binding, on GTNUL; the host's prelude gives OutLine() (and, under Harbour,
* STRTOHEX and HEXTOSTR) and ScreenCells(), the screen as 2-byte cells.
LOCAL aVals, aNums, aDelims, aTexts, aSpecs, aRects, aPacked, aMouse, nRef, cRef, i, j, k, n1, n2

* Values of every kind, strings with NULs among them.
aVals := {NIL, .T., .F., 0, 1, 2, -1, 2.5, 65537, "", "a", "aa", "aaaa", "a,b", ;
          "a" + CHR(0) + "a", CHR(0), "W+/B", 0d20240131, {}, {1, 2, 3}}
* Numbers at the edges of the 16- and 32-bit conversions.
aNums := {0, 1, 2, 3, 4, -1, -2, 2.9, -2.9, 0.5, 32767, 32768, 32769, 65535, 65536, 65538, ;
          9223372036854775807, -9223372036854775807, ;
          -32768, -32769, -65535, 2147483647, 2147483648, 4294967298, -2147483649, ;
          10000000000, 9223372036854775808, 9223372036854777856, -9223372036854777856}

* ---- COUNTSTR, PARSESTR ----
FOR i := 1 TO LEN(aVals)
  FOR j := 1 TO LEN(aVals)
    Show("COUNTSTR " + NumText(i) + " " + NumText(j), COUNTSTR(aVals[i], aVals[j]))
  NEXT
NEXT
aTexts := {"", "aaaa", "abababab", "aaa", "xyz", "a" + CHR(0) + "aa" + CHR(0) + "aa", ;
           "mississippi", REPLICATE("ab", 300)}
FOR i := 1 TO LEN(aTexts)
  FOR j := 1 TO LEN(aTexts)
    Show("COUNTSTR text " + NumText(i) + " " + NumText(j), COUNTSTR(aTexts[i], aTexts[j]))
  NEXT
  Show("COUNTSTR 3 args " + NumText(i), COUNTSTR(aTexts[i], aTexts[i], aTexts[i]))
  Show("COUNTSTR 1 arg " + NumText(i), COUNTSTR(aTexts[i]))
NEXT
Show("COUNTSTR no args", COUNTSTR())

aDelims := {",", ", ;", "", ";;", CHR(0), "abc", "/"}
aTexts := {"a,,b,c", ",a,b,", "a b;c", "", ",,,", "one", "x" + CHR(0) + "y,z", ;
           "red;green;;blue", "W+/B,N/W", REPLICATE("ab,", 100)}
FOR i := 1 TO LEN(aNums)
  FOR j := 1 TO LEN(aDelims)
    FOR k := 1 TO LEN(aTexts)
      Show("PARSESTR " + NumText(i) + " " + NumText(j) + " " + NumText(k), ;
           PARSESTR(aNums[i], aDelims[j], aTexts[k]))
    NEXT
  NEXT
NEXT
FOR i := 1 TO LEN(aVals)
  Show("PARSESTR n " + NumText(i), PARSESTR(aVals[i], ",", "a,b,c"))
  Show("PARSESTR delims " + NumText(i), PARSESTR(2, aVals[i], "a,b,c"))
  Show("PARSESTR text " + NumText(i), PARSESTR(1, ",", aVals[i]))
NEXT
Show("PARSESTR 2 args", PARSESTR(1, ","))
Show("PARSESTR 4 args", PARSESTR(1, ",", "a,b", "c"))
Show("PARSESTR nested", PARSESTR(2, ";", PARSESTR(2, ",", "x;y,p;q;r,z")))

* ---- SET_ATTRI: the result and the screen around the rectangle ----
aRects := {{0, 0, 0, 0}, {1, 2, 2, 5}, {0, 0, 3, 11}, {2, 3, 1, 5}, {1, 5, 2, 4}, ;
           {-1, -1, 1, 1}, {-5, -5, -1, -1}, {3, 10, 30, 100}, {24, 78, 24, 79}, ;
           {23, 75, 25, 80}, {25, 0, 26, 5}, {0, 80, 1, 90}, {65536, 65537, 65537, 65539}, ;
           {1.9, 2.9, 2.1, 3.9}, {-32768, -32768, 32767, 32767}, {32768, 0, 32769, 5}}
aSpecs := {"W+/B", "w+/b", "GR*/N", "N/W", "U", "I", "X", "N/W,W/N", "  W/R", "RB+/GB*", ;
           "", "/", "W+", "/B", "RG/B", "BG+/RG*", "RR/BB", "W/X", "X/W", "I/B", "+*", ;
           "123", "9/1", "BAD", "W+/B,", "N+/N+/N", "W+/B" + CHR(0) + "/R", ;
           "GGGGGGGGGGGGG/B", "W         /B", 31, 256 + 31, -1, 0, 2.7, 255, 65535 + 18, ;
           .T., NIL, {}, 0d20240131}
FOR i := 1 TO LEN(aRects)
  FOR j := 1 TO LEN(aSpecs)
    Paint()
    SETCOLOR(IIF(j % 2 == 0, "W+/B", "GR/N"))
    Show("SET_ATTRI " + NumText(i) + " " + NumText(j), ;
         SET_ATTRI(aRects[i][1], aRects[i][2], aRects[i][3], aRects[i][4], aSpecs[j]))
    ShowScreen()
  NEXT
  Paint()
  Show("SET_ATTRI 4 args " + NumText(i), ;
       SET_ATTRI(aRects[i][1], aRects[i][2], aRects[i][3], aRects[i][4]))
  ShowScreen()
NEXT
FOR i := 1 TO LEN(aVals)
  Paint()
  Show("SET_ATTRI arg 1 " + NumText(i), SET_ATTRI(aVals[i], 1, 2, 3, "W+/B"))
  Show("SET_ATTRI arg 4 " + NumText(i), SET_ATTRI(0, 1, 2, aVals[i], "W+/B"))
  ShowScreen()
NEXT
SETCOLOR("W/N")
Show("SET_ATTRI 3 args", SET_ATTRI(0, 0, 1))
Show("SET_ATTRI 6 args", SET_ATTRI(0, 0, 1, 1, "W+/B", 3))
ShowScreen()

* ---- SCRCOMP, SCRDECOMP ----
aPacked := {"", "4107", "41074107", "4107410742", "410741074107", "FF07", "FF07FF07", ;
            "FF02410741074107", "FF01FF07", "FF0241", "FF", "41", "FF00410741", ;
            "FFFF2007", "FF032007" + "4107" + "FF034107", "00000000", "0000FF00"}
FOR i := 1 TO LEN(aPacked)
  Show("SCRCOMP hex " + NumText(i), SCRCOMP(HEXTOSTR(aPacked[i])))
  Show("SCRDECOMP hex " + NumText(i), SCRDECOMP(HEXTOSTR(aPacked[i])))
  Show("round trip " + NumText(i), SCRDECOMP(SCRCOMP(HEXTOSTR(aPacked[i]))))
NEXT
FOR i := 1 TO 3
  cRef := REPLICATE("A" + CHR(7), 254 + i) + REPLICATE(CHR(255) + CHR(7), i) + "B" + CHR(7)
  Show("SCRCOMP run " + NumText(i), SCRCOMP(cRef))
  Show("round trip run " + NumText(i), SCRDECOMP(SCRCOMP(cRef)) == cRef)
NEXT
Paint()
cRef := ScreenCells(0, 0, 24, 79)
Show("SCRCOMP screen", LEN(SCRCOMP(cRef)))
Show("round trip screen", SCRDECOMP(SCRCOMP(cRef)) == cRef)
FOR i := 1 TO LEN(aVals)
  Show("SCRCOMP value " + NumText(i), SCRCOMP(aVals[i]))
  Show("SCRDECOMP value " + NumText(i), SCRDECOMP(aVals[i]))
NEXT
Show("SCRCOMP 2 args", SCRCOMP("A" + CHR(7), "B" + CHR(7)))
Show("SCRDECOMP no args", SCRDECOMP())

* ---- The mouse ----
aMouse := {0, 0, 0}
Show("ADM_BUTTON first", ADM_BUTTON())
Show("ADM_ENABLE", ADM_ENABLE())
Show("ADM_SHOW", ADM_SHOW())
Show("ADM_ROW", ADM_ROW())
Show("ADM_COLUMN", ADM_COLUMN())
aRects := {{5, 10}, {0, 0}, {24, 79}, {30, 100}, {-1, -1}, {12.7, 3.2}, {65541, 65546}, ;
           {"5", 5}, {NIL, 7}}
FOR i := 1 TO LEN(aRects)
  Show("ADM_MOVE " + NumText(i), ADM_MOVE(aRects[i][1], aRects[i][2]))
  Show("  at", {ADM_ROW(), ADM_COLUMN(), ADM_BUTTON()})
NEXT
Show("ADM_LIMIT", ADM_LIMIT(2, 3, 10, 20))
FOR i := 1 TO LEN(aRects)
  ADM_MOVE(aRects[i][1], aRects[i][2])
  Show("limited " + NumText(i), {ADM_ROW(), ADM_COLUMN()})
NEXT
Show("ADM_LIMIT inverted", ADM_LIMIT(10, 20, 2, 3))
ADM_MOVE(0, 0)
Show("  at", {ADM_ROW(), ADM_COLUMN()})
ADM_LIMIT(0, 0, 24, 79)
ADM_MOVE(7, 9)
Show("ADM_STATUS", ADM_STATUS(aMouse))
Show("  array", aMouse)
aMouse := {"x", "y", "z", "w"}
Show("ADM_STATUS 4", ADM_STATUS(aMouse))
Show("  array", aMouse)
aMouse := {1}
Show("ADM_STATUS short", ADM_STATUS(aMouse))
Show("  array", aMouse)
aMouse := {0, 0, 0}
Show("ADM_STATUS by reference", ADM_STATUS(@aMouse))
Show("  array", aMouse)
nRef := 5
Show("ADM_STATUS scalar by reference", ADM_STATUS(@nRef))
Show("  scalar", nRef)
Show("ADM_STATUS none", ADM_STATUS())
Show("ADM_STATUS string", ADM_STATUS("abc"))
Show("ADM_HIDE", ADM_HIDE())
Show("ADM_HIDE again", ADM_HIDE())
Show("ADM_SHOW again", ADM_SHOW())
Show("ADM_ENABLE off", ADM_ENABLE(.F.))
Show("  row", ADM_ROW())
Show("  status", ADM_STATUS(aMouse))
Show("  array", aMouse)
Show("ADM_ENABLE number", ADM_ENABLE(1))
Show("ADM_ENABLE on", ADM_ENABLE(.T.))
Show("  row", ADM_ROW())
Show("ADM_ENABLE query", ADM_ENABLE())

* ---- KIJELZO: the bytes each call sends on COM1 and COM2 ----
n1 := 0
n2 := 0
aVals := {0, 5, 12, 123, 1234, 12345, 123456, 999999, 1000000, -1, 12.5, 99.99, 100000, ;
          10, 1000, 4294967296 + 77, -4294967296 + 12, "12", NIL, .T.}
aNums := {2, 1, 0, 3, -1, 65538, 65537, 1.5, "2", NIL}
FOR i := 1 TO LEN(aVals)
  FOR j := 1 TO LEN(aNums)
    Show("KIJELZO " + NumText(i) + " " + NumText(j), KIJELZO(aVals[i], aNums[j]))
    Show("  COM1", SUBSTR(SIM_SENT(1), n1 + 1))
    Show("  COM2", SUBSTR(SIM_SENT(2), n2 + 1))
    n1 := LEN(SIM_SENT(1))
    n2 := LEN(SIM_SENT(2))
  NEXT
NEXT
Show("KIJELZO one arg", KIJELZO(12))
Show("  COM2", SUBSTR(SIM_SENT(2), n2 + 1))

* One line: the case's name and its result.
PROCEDURE Show(cName, xResult)
  OutLine(cName + ": " + Canon(xResult))
RETURN

* A value as text the same on every host: its type, then its value (strings in hex).
FUNCTION Canon(x)
  LOCAL c, i
  c := VALTYPE(x)
  IF c == "C"
    RETURN "C " + STRTOHEX(x)
  ELSEIF c == "N"
    RETURN "N " + NumText(x)
  ELSEIF c == "L"
    RETURN IIF(x, "L .T.", "L .F.")
  ELSEIF c == "A"
    c := "A {"
    FOR i := 1 TO LEN(x)
      c := c + IIF(i > 1, ", ", "") + Canon(x[i])
    NEXT
    RETURN c + "}"
  ENDIF
RETURN c

* A number in digits with no padding; a fraction shows as one.
FUNCTION NumText(n)
  LOCAL c, m
  IF n < 0
    RETURN "-" + NumText(-n)
  ENDIF
  IF n != INT(n)
    RETURN NumText(INT(n)) + ".frac"
  ENDIF
  c := ""
  m := n
  DO WHILE m >= 10
    c := CHR(48 + (m % 10)) + c
    m := INT(m / 10)
  ENDDO
RETURN CHR(48 + m) + c

* The test's screen: a pattern of characters and colours in the top-left and bottom-right.
PROCEDURE Paint()
  LOCAL i
  SETCOLOR("W/N")
  FOR i := 0 TO 3
    SETPOS(i, 0)
    DISPOUT("abcdefghijkl")
    SETPOS(23 + IIF(i > 1, 1, 0), 70 + (i % 2) * 5)
    DISPOUT("mnopq")
  NEXT
RETURN

PROCEDURE ShowScreen()
  Show("  top", ScreenCells(0, 0, 3, 11))
  Show("  bottom", ScreenCells(23, 70, 24, 79))
RETURN
