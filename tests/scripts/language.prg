* Values, operators and printing of the shell.
? 1 + 2, 7 / 2, -3, 2 * 3 - 1, 10 % 4, 2 ^ 10
? "ab" + "cd", .T., .F., NIL, 0d20240229, {1, "x", {2}}
?? "no newline"
?? " here"
?
a := {10, 20, 30}
a[2] := a[1] + 5
? a, LEN(a), a[2]
s := "Hello" // a comment after the statement
t := s + ;
     ", world"
? t && the joined line
? "abc" = "ab", "abc" == "ab", "ab" != "abc", 1 < 2, "b" > "a", .NOT. .T., .T. .AND. .F., .F. .OR. .T.
? "ell" $ "Hello", VALTYPE(1), VALTYPE("x"), VALTYPE(NIL), VALTYPE({}), VALTYPE(.T.), VALTYPE(0d20000101)
? "aab" $ "aaab", "abab" $ "ababab", "abac" $ "ababac", "abc" $ "ababd", "" $ "a", "a" $ "", "" $ ""
? SUBSTR("abcdef", 2, 3), SUBSTR("abcdef", -2), LEFT("abc", 2), RIGHT("abc", 2), UPPER("aBc"), LOWER("AbC")
? LEN(SPACE(3)), REPLICATE("ab", 3), ASC("A"), CHR(66), INT(-2.7), IIF(1 > 2, "yes", "no")
? STRTOHEX(CHR(0) + "A" + CHR(255)), HEXTOSTR("414243"), LEN(ARRAY(2, 3)), ARRAY(2)
LOCAL declared_only
? declared_only
FOR i := 1 TO 3
  ?? i
NEXT
?
FUNCTION unused()
RETURN NIL
