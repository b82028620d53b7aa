* Parameters passed with @, run by the runtime and by the shell: each line the same.
* A reference names the caller's variable for the whole call: every other name of it (a
* second reference, a block, a PRIVATE seen by name) sees each write at once.
STATIC s_nCount := 1
MEMVAR p, q, g_nPub

PROCEDURE Main()
  LOCAL a := 1, b := 100, bBlock, aArr := {10, 20, 30}, cText := "", x := 0, r := 0
  PRIVATE p := 1, q := "outer"
  PUBLIC g_nPub := 3

  Bump(@a, @a)
  OutLine("two references to one local: " + hb_ntos(a))
  SetFive(@p)
  OutLine("a private after the call: " + hb_ntos(p))
  bBlock := {|| a }
  OutLine("a block of the caller's, during the call: " + hb_ntos(SetSeven(@a, bBlock)))
  bBlock := Keep(@b)
  b := 50
  OutLine("a block that kept the parameter, after the call: " + hb_ntos(Eval(bBlock)))
  Bump(@s_nCount, @s_nCount)
  OutLine("a static: " + hb_ntos(s_nCount))
  AddPub(@g_nPub)
  OutLine("a public: " + hb_ntos(g_nPub))
  Bump(@aArr[2], @aArr[2])
  OutLine("an array element: " + hb_ntos(aArr[2]) + " " + hb_ntos(Len(aArr)))
  Outer(@x)
  OutLine("passed on by reference: " + hb_ntos(x))
  Eval({|n| n += 4}, @x)
  OutLine("a block's parameter, through EVAL: " + hb_ntos(x))
  Hide(@q)
  OutLine("a private hidden in the call: " + q)
  Count(@r)
  OutLine("a FOR counter: " + hb_ntos(r))
  Grow(@cText, 5)
  OutLine("appended through a reference: " + cText)
  OutLine("by value again: " + hb_ntos(ByValue(a)) + " " + hb_ntos(a))
RETURN

FUNCTION Bump(n1, n2)
  n1 += 10
  OutLine("  the other reference sees " + hb_ntos(n2))
RETURN NIL

FUNCTION SetFive(n)
  n := 5
  OutLine("  by name, during the call: " + hb_ntos(ReadP()))
RETURN NIL

FUNCTION ReadP()
RETURN p

FUNCTION SetSeven(n, bBlock)
  n := 7
RETURN Eval(bBlock)

FUNCTION Keep(n)
  n := 7
RETURN {|| n }

FUNCTION AddPub(n)
  n += 1
  OutLine("  by name: " + hb_ntos(g_nPub))
RETURN NIL

FUNCTION Outer(n)
  Inner(@n)
  OutLine("  in between: " + hb_ntos(n))
RETURN NIL

FUNCTION Inner(n)
  n := 42
RETURN NIL

FUNCTION Hide(c)
  PRIVATE q := "inner"
  c := "through the reference"
  OutLine("  the call's own: " + q)
RETURN NIL

FUNCTION Count(n)
  FOR n := 1 TO 3
  NEXT
RETURN NIL

FUNCTION Grow(c, nTimes)
  LOCAL i
  FOR i := 1 TO nTimes
    c += hb_ntos(i)
  NEXT
RETURN NIL

FUNCTION ByValue(n)
  n := 99
RETURN n
