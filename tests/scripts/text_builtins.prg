* Trimming, searching and replacing, arrays, EMPTY: each row a case, as the runtime answers.
? "[" + LTRIM("  a b  ") + "]", "[" + LTRIM(CHR(9) + CHR(10) + CHR(13) + " x") + "]", "[" + LTRIM(CHR(12) + "x") + "]"
? "[" + RTRIM("a b  ") + "]", "[" + TRIM(" a  ") + "]", LEN(RTRIM("a " + CHR(9))), LEN(RTRIM("a" + CHR(0) + " "))
? "[" + ALLTRIM(CHR(9) + " a " + CHR(9)) + "]", "[" + ALLTRIM("") + "]", "[" + ALLTRIM("   ") + "]"
* AT and RAT: from 1; 0 when absent or the text searched for is empty.
? AT("b", "abcb"), RAT("b", "abcb"), AT("bc", "abcbc"), RAT("bc", "abcbc"), AT("", "abc"), RAT("", "abc"), AT("abc", "ab")
? AT(CHR(0) + "b", "a" + CHR(0) + "b"), AT("abab", "abaababab"), STRTRAN("aaaa", "aa", "b"), AT("ab", "b")
* STRTRAN(text, search, replace, first, count): a first or count of 0 gives "", a negative
* first changes nothing, a negative count is all; search text that overlaps is taken left first.
? STRTRAN("a.b.c", "."), STRTRAN("a.b.c", ".", "-"), STRTRAN("a.b.c.d", ".", "-", 2), STRTRAN("a.b.c.d", ".", "-", 2, 1)
? STRTRAN("aaa", "aa", "b"), STRTRAN("abc", "", "x"), "[" + STRTRAN("a.b", ".", "-", 0) + "]", "[" + STRTRAN("a.b", ".", "-", 1, 0) + "]"
? STRTRAN("a.b.c", ".", "-", -1), STRTRAN("a.b.c", ".", "-", 1, -1), STRTRAN("a.b.c", ".", "-", 2.5, 1.9), STRTRAN("a.b", ".", 5)
* AADD gives back the value added; ASIZE grows with NIL and gives back the array.
a := {}
? AADD(a, 5), LEN(a), AADD(a, "x"), a
? LEN(ASIZE(a, 4)), a[3], LEN(ASIZE(a, 1)), a, LEN(ASIZE(a, -1))
* ASCAN compares as = does: a text matches the elements it begins; other kinds never match.
a := { "abc", 2, "b", 2, .T., NIL }
? ASCAN(a, "a"), ASCAN(a, "b"), ASCAN(a, "abcd"), ASCAN(a, ""), ASCAN(a, 2), ASCAN(a, 9), ASCAN(a, .T.), ASCAN(a, NIL)
? ASCAN(a, 2, 3), ASCAN(a, 2, 1, 1), ASCAN(a, 2, 0), ASCAN(a, 2, 10), ASCAN(a, 2, -1), ASCAN({}, 1)
? EMPTY(NIL), EMPTY(""), EMPTY(" " + CHR(9) + CHR(10) + CHR(13)), EMPTY(0), EMPTY(.F.), EMPTY({})
? EMPTY(CHR(0)), EMPTY(" a"), EMPTY(-0.1), EMPTY(.T.), EMPTY({NIL})
* DO CASE runs the first CASE that holds, or OTHERWISE.
FOR i := 1 TO 4
  DO CASE
  CASE i == 1
    ?? "one "
  CASE i == 2 .OR. i == 3
    ?? "two-or-three "
  OTHERWISE
    ?? "other"
  ENDCASE
NEXT
?
DO CASE
CASE .F.
  ? "not this"
ENDCASE
* A function ends at its own RETURN: what follows is main code again.
FUNCTION Sq(n)
  IF n < 0
    RETURN 0
  ENDIF
RETURN n * n
? Sq(7), Sq(-1), Describe(0), Describe(2)
FUNCTION Describe(n)
  LOCAL c
  DO CASE
  CASE n == 0
    c := "none"
  OTHERWISE
    c := LTRIM(STR(n)) + " items"
  ENDCASE
RETURN c
? "the end"
