* The texts and arrays of the dialect's library, with the starts and counts the runtime takes.
? STUFF("abcd", 2, 1, "XY"), STUFF("abcd", 0, 0, "X"), STUFF("abcd", 5, 2, "X"), STUFF("abcd", 9, 2, "X")
? STUFF("abcd", 2, -1, "X"), STUFF("abcd", -1, 1, "X"), STUFF("abcd", 3, 9, ""), STUFF("", 1, 1, "Z")
? "[" + PADC("ab", 5) + "]", "[" + PADC("ab", 6, "*") + "]", "[" + PADC("abcdef", 3) + "]", "[" + PADC(12, 6) + "]", "[" + PADC("a", 0) + "]"
? ISALPHA("a1"), ISALPHA("1a"), ISALPHA(""), ISDIGIT("1a"), ISDIGIT("a"), ISUPPER("Ab"), ISUPPER("aB"), ISLOWER("ab"), ISLOWER("Ab")
* ADEL and AINS: a place of 0 is 1, one past the end changes nothing.
FOR n := 0 TO 5
  b := {1, 2, 3, 4}
  c := {1, 2, 3, 4}
  ADEL(b, n)
  AINS(c, n)
  ? n, b[1], b[2], b[3], b[4], "/", c[1], c[2], c[3], c[4]
NEXT
c := ACLONE({1, {2, 3}})
? LEN(c), c[2][2], ATAIL(c)[1], ATAIL({}), VALTYPE(ACLONE(5))
* Each start (NIL, below 0, 0, 1, 2, 4, 5) with each count (NIL, -2, -1, 0, 1, 2, 9): AEVAL's
* sum, ASCAN of a block and of a value, AFILL, ACOPY from it and to it.
a := {1, 10, 100, 1000}
starts := {NIL, -1, 0, 1, 2, 4, 5}
counts := {NIL, -2, -1, 0, 1, 2, 9}
FOR i := 1 TO LEN(starts)
  s := ""
  FOR j := 1 TO LEN(counts)
    n := 0
    AEVAL(a, {|x| n += x}, starts[i], counts[j])
    s += " " + HB_NTOS(n) + "/" + HB_NTOS(ASCAN(a, {|x| x == 1 .OR. x == 1000}, starts[i], counts[j]))
    s += "/" + HB_NTOS(ASCAN(a, 1, starts[i], counts[j]))
    b := {1, 2, 3, 4}
    AFILL(b, 0, starts[i], counts[j])
    s += "/" + HB_NTOS(b[1]) + HB_NTOS(b[2]) + HB_NTOS(b[3]) + HB_NTOS(b[4])
    b := {0, 0, 0, 0}
    ACOPY({1, 2, 3}, b, starts[i], counts[j], 2)
    s += "/" + HB_NTOS(b[1]) + HB_NTOS(b[2]) + HB_NTOS(b[3]) + HB_NTOS(b[4])
    b := {0, 0, 0, 0}
    ACOPY({1, 2, 3}, b, 1, counts[j], starts[i])
    s += "/" + HB_NTOS(b[1]) + HB_NTOS(b[2]) + HB_NTOS(b[3]) + HB_NTOS(b[4])
  NEXT
  ? s
NEXT
