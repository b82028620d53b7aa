* TYPE: the type of the expression a text holds, as the runtime's macros see it: PUBLIC and
* PRIVATE variables, not LOCALs; U for what is unknown or NIL, UE for what is no expression or
* fails.
PROCEDURE Main()
  LOCAL l := 5, f
  MEMVAR pv
  PRIVATE pv := "x"
  PUBLIC pa := {1}
  ? TYPE("l"), TYPE("pv"), TYPE("1+1"), TYPE("'a'"), TYPE("nope"), TYPE("1 +"), TYPE("{1}"), TYPE("DATE()"), TYPE(".T."), TYPE("NIL"), TYPE("UNDEFFN()"), TYPE("{||1}"), TYPE("pv + 1"), TYPE("LEN(pv)"), TYPE(""), TYPE("f")
  ? TYPE("pa"), TYPE("pa[1]"), TYPE("pa[2]"), TYPE("EVAL({|x| x + 1}, 2)"), TYPE("UPPER(pv)"), TYPE("pv $ 'xyz'"), TYPE("CTOD('01/01/27')"), TYPE("1 / 0"), TYPE(" 3 ")
RETURN
