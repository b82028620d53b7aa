* The text routines, called by name as the application calls them.
? "COUNTSTR counts the occurrences of a substring, without overlap:"
? '  COUNTSTR("aa", "aaaa") =', HB_NTOS(COUNTSTR("aa", "aaaa"))
? '  COUNTSTR("an", "banana bandana") =', HB_NTOS(COUNTSTR("an", "banana bandana"))
?
? "PARSESTR takes the n-th token; a run of delimiters separates like one:"
line := "Widget;;12.50;pcs"
? "  line:", line
FOR i := 1 TO 4
  ? "  token", HB_NTOS(i), "=", '"' + PARSESTR(i, ";", line) + '"'
NEXT
? '  PARSESTR(2, ",; ", "a, b;c") =', PARSESTR(2, ",; ", "a, b;c")
?
? "A bad call gets the ordinary answer, never an error:"
? '  COUNTSTR(1, "a") =', COUNTSTR(1, "a"), '  PARSESTR(0, ",", "a") =', PARSESTR(0, ",", "a")
