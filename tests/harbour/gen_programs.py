#!/usr/bin/env python3
"""Writes random whole xBase programs for the program differential against the runtime.

Each program is a file of its own, PROG.prg, that both the shell and the runtime run: a
PROCEDURE, then STATIC FUNCTIONs (local to the file, so that the runtime links every program
into one binary), with parameters and recursion, LOCAL, STATIC, PRIVATE, PUBLIC and MEMVAR
variables, IF, DO CASE, DO WHILE with EXIT and LOOP, FOR ... STEP, arrays, code blocks with
EVAL, AEVAL, ASORT and ASCAN, the string, number and date built-ins, TRANSFORM, COUNTSTR and
PARSESTR, printed with ? and ?? mixed. Arithmetic always has a variable among its operands:
the runtime's compiler works out literal expressions by rules of its own.

With --refs the programs also pass variables by reference (@): a local, a PRIVATE, an array
element, one variable twice.

usage: gen_programs.py [--refs] SEED COUNT DIR
Writes DIR/p1.prg ... DIR/pCOUNT.prg and DIR/driver.prg, whose Main(n) runs program n (the
runtime's side; the shell runs each file as it is).
"""
import os
import random
import sys

WHOLE = ["0", "1", "2", "3", "5", "7", "10", "12", "25", "100", "255", "1000", "-1", "-3", "-8"]
DECIMAL = ["0.5", "1.5", "2.25", "-0.75", "3.5", "12.5", "0.25", "99.5", "1.25", "-2.5", "10.10"]
TEXTS = ['""', '"a"', '"ab"', '"abc"', '" x "', '"Hello"', '"a,b,c"', '"xyzzy"', '"  pad"',
         '"A1b2"', '"aaa"']
PICTURES = ['"999"', '"9999.99"', '"@Z 999"', '"@( 999.9"', '"$$$,$$9.99"', '"@! XXXX"',
            '"@R 9-9-9"', '"99,999"', '"@B 9999"', '"XX"']
DATES = ['"01/04/27"', '"12/31/99"', '"02/29/24"', '"07/15/81"', '""']
STYLES = ["AMERICAN", "ANSI", "BRITISH", "FRENCH", "GERMAN", "ITALIAN", "JAPANESE", "USA"]
# TYPE sees PUBLIC and PRIVATE variables, not LOCALs.
TYPE_TEXTS = ['"pN"', '"pC"', '"gN"', '"n1"', '"pN + 1"', '"pC + 1"', '"UPPER(pC)"', '"nope"',
              '"1 +"', '"{1, 2}"', '"DATE()"']


class Program:
    def __init__(self, rnd, refs):
        self.rnd = rnd
        self.refs = refs
        self.nums = ["n1", "n2", "n3"]      # LOCAL numbers of the procedure
        self.texts = ["c1", "c2"]           # LOCAL texts of the procedure
        self.lines = []
        self.depth = 0
        self.loops = 0                      # loop variables in use
        self.in_loop = 0

    def r(self):
        return self.rnd

    def emit(self, line):
        self.lines.append("  " * (self.depth + 1) + line)

    # ---- expressions ----
    def num_leaf(self):
        r = self.rnd
        pool = self.nums + ["pN", "gN", "sN"]
        return r.choice(pool)

    def literal(self):
        r = self.rnd
        return r.choice(WHOLE) if r.random() < 0.7 else r.choice(DECIMAL)

    def num(self, depth=2):
        r = self.rnd
        v = self.num_leaf()
        if depth <= 0 or r.random() < 0.3:
            return v
        sub = lambda: self.num(depth - 1)
        s = lambda: self.text(depth - 1)
        return r.choice([
            lambda: "(%s + %s)" % (v, r.choice([self.literal(), sub()])),
            lambda: "(%s - %s)" % (sub(), v),
            lambda: "(%s * %s)" % (v, r.choice(WHOLE[:8] + DECIMAL[:4])),
            lambda: "(%s / (ABS(%s) + 1))" % (sub(), v),
            lambda: "(%s %% 7)" % v,
            lambda: "MOD(%s, 4)" % v,
            lambda: "INT(%s)" % sub(),
            lambda: "ROUND(%s, %d)" % (sub(), r.randint(0, 2)),
            lambda: "ABS(%s)" % sub(),
            lambda: "MAX(%s, %s)" % (v, sub()),
            lambda: "MIN(%s, %s)" % (sub(), v),
            lambda: "LEN(%s)" % s(),
            lambda: "AT(\"b\", %s)" % s(),
            lambda: "VAL(STR(%s, 8, 2))" % v,
            lambda: "IIF(%s > %s, %s, %s)" % (v, self.literal(), sub(), v),
            lambda: "Twice(%s)" % v,
            lambda: "Fact(MOD(INT(ABS(%s)), 6))" % v,
            lambda: "COUNTSTR(\"a\", %s)" % s(),
            lambda: "EVAL(bAdd, %s)" % v,
            lambda: "YEAR(CTOD(%s))" % r.choice(DATES),
            lambda: "LEN(aList)",
        ])()

    def text_leaf(self):
        return self.rnd.choice(self.texts + ["pC"])

    def text(self, depth=2):
        r = self.rnd
        v = self.text_leaf()
        if depth <= 0 or r.random() < 0.3:
            return v
        sub = lambda: self.text(depth - 1)
        n = lambda: self.num(depth - 1)
        k = lambda: str(r.randint(0, 5))
        return r.choice([
            lambda: "LEFT(%s + %s, 12)" % (v, r.choice(TEXTS + [sub()])),
            lambda: "SUBSTR(%s, %s, %s)" % (sub(), k(), k()),
            lambda: "RIGHT(%s, %s)" % (v, k()),
            lambda: "UPPER(%s)" % sub(),
            lambda: "LOWER(%s)" % sub(),
            lambda: "ALLTRIM(%s)" % sub(),
            lambda: "PADL(%s, %s, \"*\")" % (v, k()),
            lambda: "PADR(%s, %s)" % (sub(), k()),
            lambda: "PADC(%s, %s, \"-\")" % (v, r.randint(0, 9)),
            lambda: "STUFF(%s, %s, %s, \"XY\")" % (v, k(), k()),
            lambda: "STR(%s)" % n(),
            lambda: "STR(%s, %d, %d)" % (n(), r.randint(4, 12), r.randint(0, 3)),
            lambda: "STRZERO(%s, %d)" % (n(), r.randint(3, 8)),
            lambda: "TRANSFORM(%s, %s)" % (n(), r.choice(PICTURES)),
            lambda: "HB_NTOS(%s)" % n(),
            lambda: "REPLICATE(%s, 2)" % v,
            lambda: "PARSESTR(%d, \",\", \"a,bb,,ccc\")" % r.randint(1, 5),
            lambda: "STRTRAN(%s, \"a\", \"o\")" % sub(),
            lambda: "DTOC(CTOD(%s))" % r.choice(DATES),
            lambda: "DTOS(CTOD(%s))" % r.choice(DATES),
            lambda: "Shout(%s)" % v,
            lambda: "IIF(EMPTY(%s), \"empty\", %s)" % (v, v),
        ])()

    def logical(self):
        r = self.rnd
        return r.choice([
            lambda: "%s %s %s" % (self.num(1), r.choice(["<", ">", "<=", ">=", "==", "!="]),
                                  self.literal()),
            lambda: "%s == %s" % (self.text(1), r.choice(TEXTS)),
            lambda: "\"a\" $ %s" % self.text(1),
            lambda: "EMPTY(%s)" % self.text_leaf(),
            lambda: "(%s > 0 .AND. %s < 100)" % (self.num_leaf(), self.num_leaf()),
            lambda: "(%s < 0 .OR. .NOT. EMPTY(%s))" % (self.num_leaf(), self.text_leaf()),
        ])()

    def printed(self):
        r = self.rnd
        return r.choice([self.num, self.num, self.text, self.logical,
                         lambda: "CTOD(%s)" % r.choice(DATES),
                         lambda: "TYPE(%s)" % r.choice(TYPE_TEXTS),
                         lambda: "aList[1]", lambda: "NIL"])()

    # ---- statements ----
    def statement(self):
        r = self.rnd
        kinds = [self.assign_num, self.assign_num, self.assign_text, self.print_line,
                 self.print_line, self.print_line, self.array_op, self.block_op,
                 self.date_setting]
        if self.depth < 3:
            kinds += [self.if_stmt, self.case_stmt, self.for_stmt, self.while_stmt]
        if self.refs:
            kinds.append(self.by_reference)
        r.choice(kinds)()

    def block(self, n):
        self.depth += 1
        for _ in range(n):
            self.statement()
        self.depth -= 1

    def assign_num(self):
        r = self.rnd
        v = r.choice(self.nums + ["pN", "gN"])
        # Kept within a few digits, so that loops do not grow them past what both show alike.
        self.emit(r.choice([
            "%s := %s" % (v, self.num()),
            "%s += %s" % (v, self.num(1)),
            "%s := ROUND(%s, 2) %% 1000" % (v, self.num()),
            "%s++" % v,
            "--%s" % v,
        ]))
        self.emit("%s := MOD(%s, 100000)" % (v, v))

    def assign_text(self):
        v = self.rnd.choice(self.texts + ["pC"])
        self.emit("%s := LEFT(%s, 20)" % (v, self.text()))

    def print_line(self):
        r = self.rnd
        items = ", ".join(self.printed() for _ in range(r.randint(0, 3)))
        self.emit(("? " if r.random() < 0.65 else "?? ") + items)

    def array_op(self):
        r = self.rnd
        self.emit(r.choice([
            "AADD(aList, %s)" % self.num(1),
            "aList[1] := %s" % self.num(1),
            "ASORT(aList)",
            "ASORT(aList, , , {|x, y| x > y})",
            "? ASCAN(aList, %s), ASCAN(aList, {|x| x > %s}, %d, %d)"
            % (self.num_leaf(), self.literal(), r.randint(-1, 3), r.randint(-1, 3)),
            "AEVAL(aList, {|x, i| nSum += x * i}, %d, %d)" % (r.randint(0, 3), r.randint(-1, 3)),
            "ASIZE(aList, MIN(LEN(aList), 6))",
            "AINS(aList, %d)" % r.randint(1, 3),
            "ADEL(aList, %d)" % r.randint(1, 3),
            "AFILL(aList, %s, %d, %d)" % (self.num_leaf(), r.randint(1, 3), r.randint(0, 2)),
        ]))
        # ADEL and AINS leave NIL behind: the later arithmetic wants numbers.
        self.emit("AEVAL(aList, {|x, i| aList[i] := IIF(x == NIL, 0, x)})")

    def block_op(self):
        r = self.rnd
        self.emit(r.choice([
            "bAdd := {|x| x + %s}" % self.num_leaf(),
            "? EVAL(bAdd, %s), nSum" % self.num(1),
            "? Apply({|a, b| a * 2 - b}, %s, %s)" % (self.num_leaf(), self.literal()),
            "? Tally(%s), Tally(1)" % self.num_leaf(),
            "? Seen()",
            "? Fib(MOD(INT(ABS(%s)), 12))" % self.num_leaf(),
        ]))

    def date_setting(self):
        r = self.rnd
        self.emit(r.choice(["SET DATE %s" % r.choice(STYLES), "SET CENTURY ON", "SET CENTURY OFF",
                            "SET DATE FORMAT TO \"yyyy-mm-dd\""]))
        self.emit("? DATE() - DATE(), CTOD(DTOC(CTOD(%s))), SET(4)" % r.choice(DATES))

    def if_stmt(self):
        r = self.rnd
        self.emit("IF %s" % self.logical())
        self.block(r.randint(1, 3))
        for _ in range(r.randint(0, 2)):
            self.emit("ELSEIF %s" % self.logical())
            self.block(r.randint(1, 2))
        if r.random() < 0.5:
            self.emit("ELSE")
            self.block(r.randint(1, 2))
        self.emit("ENDIF")

    def case_stmt(self):
        r = self.rnd
        self.emit("DO CASE")
        for _ in range(r.randint(1, 3)):
            self.emit("CASE %s" % self.logical())
            self.block(r.randint(1, 2))
        if r.random() < 0.5:
            self.emit("OTHERWISE")
            self.block(1)
        self.emit("ENDCASE")

    def for_stmt(self):
        r = self.rnd
        if self.loops >= 2:
            return self.print_line()
        i = "i%d" % (self.loops + 1)
        self.loops += 1
        start, stop = r.randint(-2, 3), r.randint(-1, 6)
        step = r.choice(["", "", " STEP 2", " STEP -1", " STEP 0.5"])
        self.emit("FOR %s := %d TO %d%s" % (i, start, stop, step))
        self.in_loop += 1
        self.block(r.randint(1, 2))
        self.emit("  ?? %s" % i)
        if r.random() < 0.3:
            self.emit("  IF %s > 2" % i)
            self.emit("    EXIT")
            self.emit("  ENDIF")
        self.in_loop -= 1
        self.emit("NEXT")
        self.loops -= 1

    def while_stmt(self):
        r = self.rnd
        if self.loops >= 2:
            return self.print_line()
        w = "w%d" % (self.loops + 1)
        self.loops += 1
        self.emit("%s := 0" % w)
        self.emit("DO WHILE %s < %d" % (w, r.randint(0, 5)))
        self.emit("  %s++" % w)
        self.in_loop += 1
        if r.random() < 0.4:
            self.emit("  IF %s == 2" % w)
            self.emit("    LOOP")
            self.emit("  ENDIF")
        self.block(r.randint(1, 2))
        if r.random() < 0.2:
            self.emit("  IF %s" % self.logical())
            self.emit("    EXIT")
            self.emit("  ENDIF")
        self.in_loop -= 1
        self.emit("ENDDO")
        self.loops -= 1

    def by_reference(self):
        r = self.rnd
        v = r.choice(self.nums)
        self.emit(r.choice([
            "Bump(@%s, %s)" % (v, self.literal()),
            "BumpBoth(@%s, @%s)" % (v, v),
            "Bump(@aList[1], %s)" % self.literal(),
            "Bump(@pN, %s)" % self.literal(),
        ]))
        self.emit("? %s, aList[1], pN, Seen()" % v)


HELPERS = """
STATIC FUNCTION Twice(n)
RETURN n * 2

STATIC FUNCTION Fact(n)
  IF n <= 1
    RETURN 1
  ENDIF
RETURN n * Fact(n - 1)

STATIC FUNCTION Fib(n)
RETURN IIF(n < 2, n, Fib(n - 1) + Fib(n - 2))

STATIC FUNCTION Shout(c)
RETURN UPPER(c) + "!"

STATIC FUNCTION Apply(b, x, y)
RETURN EVAL(b, x, y)

* A total kept between calls.
STATIC FUNCTION Tally(n)
  STATIC nTotal := 0
  nTotal += n
RETURN nTotal

* The caller's PRIVATE, seen by name.
STATIC FUNCTION Seen()
  MEMVAR pN, pC
RETURN pC + STR(pN)

STATIC FUNCTION Bump(x, n)
  x += n
RETURN NIL

* Two references to one variable: each sees the other's write.
STATIC FUNCTION BumpBoth(x, y)
  x += 10
  ?? y
RETURN NIL
"""


def program(rnd, refs, index):
    p = Program(rnd, refs)
    out = ["* Generated by gen_programs.py: program %d." % index,
           "STATIC sN := %s" % rnd.choice(WHOLE),
           "",
           "PROCEDURE Prog%d()" % index,
           "  LOCAL n1 := %s, n2 := %s, n3 := %s" % tuple(rnd.choice(WHOLE + DECIMAL) for _ in range(3)),
           "  LOCAL c1 := %s, c2 := %s" % (rnd.choice(TEXTS), rnd.choice(TEXTS)),
           "  LOCAL aList := {%s}, bAdd := {|x| x + 1}, nSum := 0" %
           ", ".join(rnd.choice(WHOLE) for _ in range(rnd.randint(1, 4))),
           "  LOCAL i1, i2, w1, w2",
           "  MEMVAR pN, pC, gN",
           "  PRIVATE pN := %s, pC := %s" % (rnd.choice(WHOLE), rnd.choice(TEXTS)),
           "  PUBLIC gN := %s" % rnd.choice(WHOLE)]
    for _ in range(rnd.randint(4, 12)):
        p.statement()
    out += p.lines
    out.append("  ? \"end\", n1, n2, n3, c1, c2, nSum, LEN(aList)")
    out.append("RETURN")
    return "\n".join(out) + "\n" + HELPERS


def main():
    args = sys.argv[1:]
    refs = "--refs" in args
    args = [a for a in args if a != "--refs"]
    seed, count, folder = int(args[0]), int(args[1]), args[2]
    rnd = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    for i in range(1, count + 1):
        with open(os.path.join(folder, "p%d.prg" % i), "w") as f:
            f.write(program(rnd, refs, i))
    cases = "\n".join("  CASE n == %d\n    Prog%d()" % (i, i) for i in range(1, count + 1))
    with open(os.path.join(folder, "driver.prg"), "w") as f:
        f.write("* Runs the generated program whose number it is given.\n"
                "PROCEDURE Main(cWhich)\n  LOCAL n := VAL(cWhich)\n  DO CASE\n%s\n  ENDCASE\n"
                "RETURN\n" % cases)


main()
