// A program in the runtime's form: every line belongs to the function above it, the first
// function starts, and an error lists the calls it came through.
PROCEDURE Main()
   LOCAL a := 1
   ? "main"
   Bump(@a, @a)
   ? a
   Report()
   RETURN
   x := 1
   ? "never: after Main's RETURN, and Main's all the same"

FUNCTION Bump(x, y)
   x += 10
   ? y
   RETURN NIL

FUNCTION Report()
   LOCAL b := {|| typo }
   RETURN EVAL(b)
