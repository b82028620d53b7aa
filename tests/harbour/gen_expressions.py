#!/usr/bin/env python3
"""Writes a program of random xBase cases for the differential test against the runtime.

Each case assigns its operands to variables first, so that both the runtime and the shell
work the expression out when the program runs (the runtime's compiler would fold literals by
rules of its own), then prints one line: the case's number and its value as Shown() gives it.
The same seed always gives the same program.

usage: gen_expressions.py SEED COUNT > cases.prg
"""
import random
import sys

NUMBERS = [
    "0", "1", "2", "3", "7", "10", "-1", "-2", "-7", "0.5", "-0.5", "1.5", "2.5", "-2.5",
    "1.005", "2.675", "8.325", "1.25", "0.125", "3.14159", "-3.14159", "100", "255", "-255",
    "1000", "12345.678", "123456789012", "9999999999", "0.001", "0.1", "99.99", "-0.01",
    "1234567.5", "2.45", "1.115", "5.5", "6.5", "-6.5", "0.045",
]
TEXTS = [
    '""', '"a"', '"ab"', '"abc"', '"ab "', '"abc  "', '"  x"', '" a b "', '"ABC"', '"Abc"',
    '"b"', '"ba"', '"x,y,z"', '"aaa"', '"12.5"', '"  2.45"', '"-3"', '"1e3"', '"abcabc"',
    '" "', '"hello world"', '"9999999999999999"', '"-9223372036854775807"',
]
# Left out, as the shell does not have them yet: the digits past the 16th of a number that is
# no exact whole one (so Shown() prints the first 15 digits, and the length, of numbers from
# 10^15 to 10^20); whole numbers of 17 to 19 digits as literals in arithmetic (the width and
# decimals of a result that leaves 64 bits, ROUND and MAX of them); ROUND to more than a few
# places (the runtime's result is a double a step off).
ROUND_PLACES = ["0", "1", "2", "3", "-1", "-2"]
COUNTS = ["0", "1", "2", "3", "5", "-1", "-3", "8", "12"]
PICTURES = [
    '"999"', '"9999.99"', '"@S3"', '"X"', '"XXX"', '"9.9.9"', '"@R 9.9.9"', '"@D"', '"@E"',
    '"@)"', '"@( 99999"', '"YYY"', '"Y"', '"$$$,$$$.99"', '"***,***.99"', '"@B 9999"',
    '"@Z 9999"', '"@! XXXX"', '"!!!"', '"@X 9999.99"', '"@C 9999.99"', '"99,999"', '"##.##"',
    '"AAA"', '"NNN"', '"@R (999)"', '""', '"9"', '"@E 9,999.99"', '"@S2 XXXX"',
]
FILLS = ['"*"', '"-"', '""', '"ab"']


class Case:
    """One case: its variables, in the order they are assigned, and its expression."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.assigns = []

    def var(self, prefix, literal):
        name = "%s%d" % (prefix, len(self.assigns) + 1)
        self.assigns.append("%s := %s" % (name, literal))
        return name

    def num(self):
        return self.var("n", self.rnd.choice(NUMBERS))

    def count(self):
        return self.var("k", self.rnd.choice(COUNTS))

    def text(self):
        return self.var("s", self.rnd.choice(TEXTS))

    def picture(self):
        return self.var("p", self.rnd.choice(PICTURES))


def gen_n(c, depth):
    r = c.rnd
    if depth <= 0 or r.random() < 0.25:
        return c.num()
    a = lambda: gen_n(c, depth - 1)
    s = lambda: gen_c(c, depth - 1)
    forms = [
        lambda: "(%s + %s)" % (a(), a()),
        lambda: "(%s - %s)" % (a(), a()),
        lambda: "(%s * %s)" % (a(), a()),
        lambda: "(%s / %s)" % (a(), a()),
        lambda: "(%s %% %s)" % (c.num(), c.num()),
        lambda: "(-%s)" % a(),
        lambda: "(%s ^ %s)" % (a(), c.count()),
        lambda: "ROUND(%s, %s)" % (a(), c.var("k", c.rnd.choice(ROUND_PLACES))),
        lambda: "INT(%s)" % a(),
        lambda: "ABS(%s)" % a(),
        lambda: "MOD(%s, %s)" % (c.num(), c.num()),
        lambda: "MAX(%s, %s)" % (a(), a()),
        lambda: "MIN(%s, %s)" % (a(), a()),
        lambda: "LEN(%s)" % s(),
        lambda: "AT(%s, %s)" % (s(), s()),
        lambda: "RAT(%s, %s)" % (s(), s()),
        lambda: "ASC(%s)" % s(),
        lambda: "VAL(%s)" % s(),
        lambda: "IIF(%s, %s, %s)" % (gen_l(c, depth - 1), a(), a()),
    ]
    return r.choice(forms)()


def gen_c(c, depth):
    r = c.rnd
    if depth <= 0 or r.random() < 0.25:
        return c.text()
    n = lambda: gen_n(c, depth - 1)
    s = lambda: gen_c(c, depth - 1)
    forms = [
        lambda: "(%s + %s)" % (s(), s()),
        lambda: "(%s - %s)" % (s(), s()),
        lambda: "SUBSTR(%s, %s)" % (s(), c.count()),
        lambda: "SUBSTR(%s, %s, %s)" % (s(), c.count(), c.count()),
        lambda: "LEFT(%s, %s)" % (s(), c.count()),
        lambda: "RIGHT(%s, %s)" % (s(), c.count()),
        lambda: "UPPER(%s)" % s(),
        lambda: "LOWER(%s)" % s(),
        lambda: "LTRIM(%s)" % s(),
        lambda: "RTRIM(%s)" % s(),
        lambda: "ALLTRIM(%s)" % s(),
        lambda: "SPACE(%s)" % c.count(),
        lambda: "REPLICATE(%s, %s)" % (s(), c.count()),
        lambda: "PADL(%s, %s)" % (s(), c.count()),
        lambda: "PADR(%s, %s, %s)" % (s(), c.count(), c.var("f", r.choice(FILLS))),
        lambda: "PADL(%s, %s, %s)" % (n(), c.count(), c.var("f", r.choice(FILLS))),
        lambda: "STR(%s)" % n(),
        lambda: "STR(%s, %s)" % (n(), c.count()),
        lambda: "STR(%s, %s, %s)" % (n(), c.count(), c.count()),
        lambda: "TRANSFORM(%s, %s)" % (n(), c.picture()),
        lambda: "TRANSFORM(%s, %s)" % (s(), c.picture()),
        lambda: "TRANSFORM(%s, %s)" % (gen_l(c, depth - 1), c.picture()),
        lambda: "STRTRAN(%s, %s, %s)" % (s(), s(), s()),
        lambda: "HB_NTOS(%s)" % n(),
        lambda: "IIF(%s, %s, %s)" % (gen_l(c, depth - 1), s(), s()),
    ]
    return r.choice(forms)()


def gen_l(c, depth):
    r = c.rnd
    n = lambda: gen_n(c, depth - 1)
    s = lambda: gen_c(c, depth - 1)
    if depth <= 0:
        return "(%s < %s)" % (c.num(), c.num())
    forms = [
        lambda: "(%s %s %s)" % (n(), r.choice(["<", "<=", ">", ">=", "=", "==", "!="]), n()),
        lambda: "(%s %s %s)" % (s(), r.choice(["<", "<=", ">", ">=", "=", "==", "!="]), s()),
        lambda: "(%s $ %s)" % (s(), s()),
        lambda: "(.NOT. %s)" % gen_l(c, depth - 1),
        lambda: "(%s .AND. %s)" % (gen_l(c, depth - 1), gen_l(c, depth - 1)),
        lambda: "(%s .OR. %s)" % (gen_l(c, depth - 1), gen_l(c, depth - 1)),
        lambda: "EMPTY(%s)" % r.choice([n, s])(),
        lambda: "((%s ^ 0.5) == (%s ^ 0.5))" % (c.num(), c.num()),
    ]
    return r.choice(forms)()


def gen_array(c):
    """An array built and worked on with the array built-ins and code blocks."""
    r = c.rnd
    items = ", ".join(r.choice([c.num, c.text])() if r.random() < 0.3 else c.num()
                      for _ in range(r.randint(0, 5)))
    a = c.var("a", "{%s}" % items)
    ops = [
        "ASORT(%s)" % a,
        "ASORT(%s, , , {|x, y| SortKey(x) > SortKey(y)})" % a,
        "ASORT(%s, %s, %s)" % (a, c.count(), c.count()),
        "AADD(%s, %s)" % (a, c.num()),
        "ASIZE(%s, %s)" % (a, r.choice(["0", "1", "3", "6"])),
        "%s := {ASCAN(%s, %s), ASCAN(%s, {|x| VALTYPE(x) == \"N\" .AND. x > 1})}"
        % (a, a, c.num(), a),
        "AEVAL(%s, {|x, i| %s[i] := IIF(VALTYPE(x) == \"N\", x * i, x)})" % (a, a),
    ]
    return a, r.choice(ops)


def gen_statements(c):
    """Cases that only the statements reach: compound assignments, ++ and --, blocks."""
    r = c.rnd
    x = c.num()
    lines = []
    for _ in range(r.randint(1, 4)):
        lines.append(r.choice([
            "%s += %s" % (x, gen_n(c, 1)),
            "%s -= %s" % (x, gen_n(c, 1)),
            "%s *= %s" % (x, gen_n(c, 1)),
            "%s /= %s" % (x, gen_n(c, 1)),
            "%s++" % x,
            "--%s" % x,
            "%s = %s + %s" % (x, x, gen_n(c, 1)),
            "%s := EVAL({|a, b| a * 2 - b}, %s, %s)" % (x, x, gen_n(c, 1)),
        ]))
    return x, lines


def gen_scoped(c):
    """Calls of the program's functions that keep a STATIC, hide a PRIVATE or run a block."""
    r = c.rnd
    return r.choice([
        "Tally(%s)" % gen_n(c, 1),
        "Hidden(%s)" % gen_n(c, 1),
        "EVAL(Adder(%s), %s)" % (gen_n(c, 1), gen_n(c, 1)),
    ])


# Operands whose remainders and differences binary arithmetic leaves a step or more off a half.
NEAR_HALVES = [
    "8.325", "7", "-2.8155", "1.005", "2.675", "2", "1.115", "0.1", "0.3", "12345.675", "-1.45",
    "0.045", "3", "0.7", "100.05", "-7", "1.325", "0.125", "99.995",
]


def gen_rounding(c):
    """ROUND of a remainder or a difference of numbers that are no whole ones."""
    r = c.rnd
    a, b = (c.var("n", r.choice(NEAR_HALVES)) for _ in range(2))
    places = c.var("k", r.choice(ROUND_PLACES))
    form = r.choice(["%s %% %s", "MOD(%s, %s)", "%s - %s", "%s + %s"]) % (a, b)
    return "ROUND(%s, %s)" % (form, places)


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rnd = random.Random(seed)
    out = ["* Generated by gen_expressions.py with seed %d: %d cases." % (seed, count)]
    for i in range(1, count + 1):
        c = Case(rnd)
        roll = rnd.random()
        body = []
        if roll < 0.08:
            value, op = gen_array(c)
            body = [op]
            expr = value
        elif roll < 0.16:
            value, body = gen_statements(c)
            expr = value
        elif roll < 0.20:
            expr = gen_scoped(c)
        else:
            expr = rnd.choice([gen_n, gen_n, gen_c, gen_c, gen_l])(c, rnd.randint(1, 3))
        for line in c.assigns + body:
            out.append(line)
        out.append('OutLine("%d " + Shown(%s))' % (i, expr))
    # Cases of ROUND near halves, from a stream of their own so that those above stay as
    # they were for each seed.
    near = random.Random(seed + 1000)
    for i in range(count + 1, count + count // 10 + 1):
        c = Case(near)
        expr = gen_rounding(c)
        out.extend(c.assigns)
        out.append('OutLine("%d " + Shown(%s))' % (i, expr))
    # Every variable declared, for the runtime's compiler with its warnings as errors.
    names = sorted({line.split(" := ")[0] for line in out if " := " in line and
                    line.split(" := ")[0].isalnum()}, key=lambda n: (n[0], int(n[1:])))
    for at in range(0, len(names), 16):
        out.insert(1 + at // 16, "LOCAL " + ", ".join(names[at:at + 16]))
    out.append("RETURN")
    out.append("""
* A value as one line: its type, and the value as STR or the text shows it.
FUNCTION Shown(v)
  LOCAL t := VALTYPE(v), s, i
  DO CASE
  CASE t == "N" .AND. ABS(v) >= 1000000000000000 .AND. ABS(v) < 100000000000000000000
    s := STR(v)
    RETURN "N " + STR(LEN(s)) + " [" + LEFT(LTRIM(s), 15) + "...]"
  CASE t == "N"
    RETURN "N [" + STR(v) + "]"
  CASE t == "C"
    RETURN "C [" + v + "]"
  CASE t == "L"
    RETURN IIF(v, "L .T.", "L .F.")
  CASE t == "A"
    s := "A {"
    FOR i := 1 TO LEN(v)
      s += IIF(i > 1, ", ", "") + Shown(v[i])
    NEXT
    RETURN s + "}"
  ENDCASE
RETURN t

* A running total kept in a STATIC between calls.
FUNCTION Tally(n)
  STATIC nTotal := 0
  nTotal += n
RETURN nTotal

* A PRIVATE that the function it calls sees.
FUNCTION Hidden(n)
  PRIVATE pSeen := n * 2
RETURN Seen()

FUNCTION Seen()
RETURN pSeen

* A block that keeps its function's local after the function has returned.
FUNCTION Adder(n)
  LOCAL nBase := n
RETURN {|x| nBase + x}

* A key that orders values of every kind, and tells apart any two that show differently.
FUNCTION SortKey(v)
  LOCAL t := VALTYPE(v)
  IF t == "N"
    RETURN t + STR(v, 40, 10) + STR(v)
  ELSEIF t == "C"
    RETURN t + v
  ENDIF
RETURN t""")
    print("\n".join(out))


main()
