* Blocks, loops and script functions.
FOR i := 1 TO 10 STEP 3
  IF i == 1
    ?? "one"
  ELSEIF i < 5
    ?? " small", i
  ELSE
    ?? " big", i
  ENDIF
NEXT
?
n := 0
DO WHILE .T.
  n := n + 1
  IF n % 2 == 0
    LOOP
  ENDIF
  IF n > 7
    EXIT
  ENDIF
  ?? n
ENDDO
?
? Fact(10), Twice("ab")
x := 5
Bump(@x)
? x
FOR k := 3 TO 1 STEP -1
  ?? k
NEXT
?

FUNCTION Fact(n)
  IF n <= 1
    RETURN 1
  ENDIF
RETURN n * Fact(n - 1)

FUNCTION Twice(s)
  LOCAL t := s + s
RETURN t

PROCEDURE Bump(v)
  v := v + 1
RETURN
