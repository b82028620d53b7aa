* Numbers as the runtime shows them: each line is an expression and its text in brackets.
* The expected output is the runtime's own. Arithmetic goes through variables, as in an
* application, where nothing is worked out before the program runs.
LOCAL n2, n3, n4, n7, n10, nBig, nHalf, nNeg
n2 := 2
n3 := 3
n4 := 4
n7 := 7
n10 := 10
nBig := 100000
nHalf := 2.5
nNeg := -999999999

* Rounding: half away from zero, and binary fractions just below a half round up.
? 'STR(2.5, 3)', "[" + STR(2.5, 3) + "]"
? 'STR(-2.5, 4)', "[" + STR(-2.5, 4) + "]"
? 'STR(1.005, 6, 2)', "[" + STR(1.005, 6, 2) + "]"
? 'STR(0.125, 5, 2)', "[" + STR(0.125, 5, 2) + "]"
? 'STR(2.675, 6, 2)', "[" + STR(2.675, 6, 2) + "]"
? 'STR(1234567890123.125, 18, 2)', "[" + STR(1234567890123.125, 18, 2) + "]"
? 'STR(-0.4, 3)', "[" + STR(-0.4, 3) + "]"
? 'STR(-0.004, 6, 2)', "[" + STR(-0.004, 6, 2) + "]"
? 'STR(9.995, 5, 2)', "[" + STR(9.995, 5, 2) + "]"
? 'STR(-9.995, 6, 2)', "[" + STR(-9.995, 6, 2) + "]"

* Literals keep their decimals; 10 places before the point, more for long whole numbers.
? 'STR(-3.5)', "[" + STR(-3.5) + "]"
? 'STR(3.14159)', "[" + STR(3.14159) + "]"
? 'STR(123.456)', "[" + STR(123.456) + "]"
? 'STR(0.0), STR(1.50), STR(.5)', "[" + STR(0.0) + "]", "[" + STR(1.50) + "]", "[" + STR(.5) + "]"
? 'STR(5), STR(-5)', "[" + STR(5) + "]", "[" + STR(-5) + "]"
? 'STR(999999999), STR(1000000000)', "[" + STR(999999999) + "]", "[" + STR(1000000000) + "]"
? 'STR(12345678901)', "[" + STR(12345678901) + "]"
? 'STR(1234567890.5)', "[" + STR(1234567890.5) + "]"
? 'STR(12345678901.5)', "[" + STR(12345678901.5) + "]"

* Operations: + - keep the larger decimals, * adds them, / ^ % take SET DECIMALS (2).
? 'STR(2 * 3.5)', "[" + STR(2 * 3.5) + "]"
? 'STR(1.5 + 2.25)', "[" + STR(1.5 + 2.25) + "]"
? 'STR(1.5 - 1.5)', "[" + STR(1.5 - 1.5) + "]"
? 'STR(1.50 * 2.25)', "[" + STR(1.50 * 2.25) + "]"
? 'STR(2^10), STR(10/4), STR(1/3)', "[" + STR(2^10) + "]", "[" + STR(10/4) + "]", "[" + STR(1/3) + "]"
? 'STR(n4 / n2)', "[" + STR(n4 / n2) + "]"
? 'STR(n7 % n3)', "[" + STR(n7 % n3) + "]"
? 'STR(7.125 % n2)', "[" + STR(7.125 % n2) + "]"
? 'STR(n2 ^ n2)', "[" + STR(n2 ^ n2) + "]"
? 'STR(-nHalf)', "[" + STR(-nHalf) + "]"
? 'STR(nBig * nBig)', "[" + STR(nBig * nBig) + "]"
? 'STR(nNeg), STR(nNeg - 1)', "[" + STR(nNeg) + "]", "[" + STR(nNeg - 1) + "]"
? 'STR(nNeg - 0.5)', "[" + STR(nNeg - 0.5) + "]"
? 'STR(1/3, 20, 18)', "[" + STR(1/3, 20, 18) + "]"
? 'STR(0.1 + 0.2, 20, 18)', "[" + STR(0.1 + 0.2, 20, 18) + "]"

* STR's length and decimals.
? 'STR(3.14159, 8)', "[" + STR(3.14159, 8) + "]"
? 'STR(3.14159, 8, 3)', "[" + STR(3.14159, 8, 3) + "]"
? 'STR(5, 8, 2)', "[" + STR(5, 8, 2) + "]"
? 'STR(123456, 3)', "[" + STR(123456, 3) + "]"
? 'STR(-0.5, 1), STR(0.25, 3, 2)', "[" + STR(-0.5, 1) + "]", "[" + STR(0.25, 3, 2) + "]"
? 'STR(1.5, 0), STR(1.5, -1)', "[" + STR(1.5, 0) + "]", "[" + STR(1.5, -1) + "]"
? 'STR(1.5, 0, 1)', "[" + STR(1.5, 0, 1) + "]"
? 'STR(5, 3, -1), STR(5, 3, 20)', "[" + STR(5, 3, -1) + "]", "[" + STR(5, 3, 20) + "]"

* VAL: the text's length is the width, the characters after its first point the decimals.
? 'STR(VAL("12abc"))', "[" + STR(VAL("12abc")) + "]"
? 'STR(VAL("  -3.25"))', "[" + STR(VAL("  -3.25")) + "]"
? 'STR(VAL("  12.50  "))', "[" + STR(VAL("  12.50  ")) + "]"
? 'STR(VAL("abc.de"))', "[" + STR(VAL("abc.de")) + "]"
? 'STR(VAL("1.2.3"))', "[" + STR(VAL("1.2.3")) + "]"
? 'STR(VAL("1e3")), STR(VAL("5."))', "[" + STR(VAL("1e3")) + "]", "[" + STR(VAL("5.")) + "]"
? 'STR(VAL(".5")), STR(VAL("-.5"))', "[" + STR(VAL(".5")) + "]", "[" + STR(VAL("-.5")) + "]"
? 'STR(VAL(" - 7")), STR(VAL("+7"))', "[" + STR(VAL(" - 7")) + "]", "[" + STR(VAL("+7")) + "]"
? 'STR(VAL("")), STR(VAL("-0"))', "[" + STR(VAL("")) + "]", "[" + STR(VAL("-0")) + "]"
? 'STR(VAL("1234567890"))', "[" + STR(VAL("1234567890")) + "]"
? 'STR(VAL("12345678901"))', "[" + STR(VAL("12345678901")) + "]"
? 'STR(VAL("           5"))', "[" + STR(VAL("           5")) + "]"
? 'STR(VAL("3.25") + 1)', "[" + STR(VAL("3.25") + 1) + "]"

* The numeric built-ins.
? 'STR(INT(VAL("123.45"))), STR(INT(2.5))', "[" + STR(INT(VAL("123.45"))) + "]", "[" + STR(INT(2.5)) + "]"
? 'STR(LEN("abc"))', "[" + STR(LEN("abc")) + "]"
? 'STR(ABS(VAL("12"))), STR(ABS(VAL("-12")))', "[" + STR(ABS(VAL("12"))) + "]", "[" + STR(ABS(VAL("-12"))) + "]"
? 'STR(ABS(-2.50))', "[" + STR(ABS(-2.50)) + "]"
? 'STR(MAX(1, 2.5)), STR(MIN(1, 2.5))', "[" + STR(MAX(1, 2.5)) + "]", "[" + STR(MIN(1, 2.5)) + "]"
? 'STR(MAX(1.0, 1)), STR(MAX(VAL("12"), 1))', "[" + STR(MAX(1.0, 1)) + "]", "[" + STR(MAX(VAL("12"), 1)) + "]"
? 'STR(MOD(7, 3)), STR(MOD(-7, 3))', "[" + STR(MOD(7, 3)) + "]", "[" + STR(MOD(-7, 3)) + "]"
? 'STR(MOD(7.5, -2)), STR(MOD(VAL("12"), 0))', "[" + STR(MOD(7.5, -2)) + "]", "[" + STR(MOD(VAL("12"), 0)) + "]"
? 'STR(ROUND(2.5, 0)), STR(ROUND(-2.5, 0))', "[" + STR(ROUND(2.5, 0)) + "]", "[" + STR(ROUND(-2.5, 0)) + "]"
? 'STR(ROUND(1.005, 2)), STR(ROUND(0.285, 2))', "[" + STR(ROUND(1.005, 2)) + "]", "[" + STR(ROUND(0.285, 2)) + "]"
? 'STR(ROUND(123.456, -1)), STR(ROUND(-125, -1))', "[" + STR(ROUND(123.456, -1)) + "]", "[" + STR(ROUND(-125, -1)) + "]"
? 'STR(ROUND(3, 2)), STR(ROUND(-0.04, 1))', "[" + STR(ROUND(3, 2)) + "]", "[" + STR(ROUND(-0.04, 1)) + "]"
? 'STR(ROUND(1234567890123.5, 0))', "[" + STR(ROUND(1234567890123.5, 0)) + "]"

* PADL and PADR show a number as STR does, without its leading blanks.
? 'PADL(12.5, 8), PADR(-3.25, 8, "*")', "[" + PADL(12.5, 8) + "]", "[" + PADR(-3.25, 8, "*") + "]"
? 'PADL(n10 / 4, 8), PADL(12345, 3)', "[" + PADL(n10 / 4, 8) + "]", "[" + PADL(12345, 3) + "]"

* SET DECIMALS.
SET DECIMALS TO 4
? 'STR(n10 / 4), STR(MOD(7, 3))', "[" + STR(n10 / 4) + "]", "[" + STR(MOD(7, 3)) + "]"
SET DECIMALS TO 2

* TRANSFORM of numbers: templates.
? 'TRANSFORM(1234.567, "999,999.99")', "[" + TRANSFORM(1234.567, "999,999.99") + "]"
? 'TRANSFORM(-1234.5, "99,999.99")', "[" + TRANSFORM(-1234.5, "99,999.99") + "]"
? 'TRANSFORM(-1234.5, "9,999.99")', "[" + TRANSFORM(-1234.5, "9,999.99") + "]"
? 'TRANSFORM(-234, "9,999")', "[" + TRANSFORM(-234, "9,999") + "]"
? 'TRANSFORM(12.5, "99"), TRANSFORM(-2.5, "9")', "[" + TRANSFORM(12.5, "99") + "]", "[" + TRANSFORM(-2.5, "9") + "]"
? 'TRANSFORM(0.5, "9.99"), TRANSFORM(0.5, ".99")', "[" + TRANSFORM(0.5, "9.99") + "]", "[" + TRANSFORM(0.5, ".99") + "]"
? 'TRANSFORM(-0.5, "9.99"), TRANSFORM(-0.5, "99.99")', "[" + TRANSFORM(-0.5, "9.99") + "]", "[" + TRANSFORM(-0.5, "99.99") + "]"
? 'TRANSFORM(1.005, "9.99"), TRANSFORM(-0.004, "9.99")', "[" + TRANSFORM(1.005, "9.99") + "]", "[" + TRANSFORM(-0.004, "9.99") + "]"
? 'TRANSFORM(123, "##.#"), TRANSFORM(1234, ",999")', "[" + TRANSFORM(123, "##.#") + "]", "[" + TRANSFORM(1234, ",999") + "]"
? 'TRANSFORM(5, "$999"), TRANSFORM(-12, "$,$$9")', "[" + TRANSFORM(5, "$999") + "]", "[" + TRANSFORM(-12, "$,$$9") + "]"
? 'TRANSFORM(-5, "***9"), TRANSFORM(12, "*,**9")', "[" + TRANSFORM(-5, "***9") + "]", "[" + TRANSFORM(12, "*,**9") + "]"
? 'TRANSFORM(5, "9A9"), TRANSFORM(1234, "@R 99/99")', "[" + TRANSFORM(5, "9A9") + "]", "[" + TRANSFORM(1234, "@R 99/99") + "]"
? 'TRANSFORM(123456789012, "999,999,999,999")', "[" + TRANSFORM(123456789012, "999,999,999,999") + "]"
? 'TRANSFORM(-76.748, "*9,9#.9#")', "[" + TRANSFORM(-76.748, "*9,9#.9#") + "]"
? 'TRANSFORM(123, "9999,"), TRANSFORM(-405.715, "999,.9")', "[" + TRANSFORM(123, "9999,") + "]", "[" + TRANSFORM(-405.715, "999,.9") + "]"

* TRANSFORM of numbers: functions, and no template.
? 'TRANSFORM(5, ""), TRANSFORM(2 * 3.5, "")', "[" + TRANSFORM(5, "") + "]", "[" + TRANSFORM(2 * 3.5, "") + "]"
? 'TRANSFORM(VAL("12.50"), "")', "[" + TRANSFORM(VAL("12.50"), "") + "]"
? 'TRANSFORM(1234567.5, "@E 9,999,999.99")', "[" + TRANSFORM(1234567.5, "@E 9,999,999.99") + "]"
? 'TRANSFORM(5.5, "@E")', "[" + TRANSFORM(5.5, "@E") + "]"
? 'TRANSFORM(-661406, "@EX ,$,9"), TRANSFORM(-1.222, "@E 99999.")', "[" + TRANSFORM(-661406, "@EX ,$,9") + "]", "[" + TRANSFORM(-1.222, "@E 99999.") + "]"
? 'TRANSFORM(0, "@Z 9.99"), TRANSFORM(0.001, "@Z 9.99")', "[" + TRANSFORM(0, "@Z 9.99") + "]", "[" + TRANSFORM(0.001, "@Z 9.99") + "]"
? 'TRANSFORM(0, "@Z")', "[" + TRANSFORM(0, "@Z") + "]"
? 'TRANSFORM(-5, "@( 999"), TRANSFORM(-5, "@( 9")', "[" + TRANSFORM(-5, "@( 999") + "]", "[" + TRANSFORM(-5, "@( 9") + "]"
? 'TRANSFORM(-1234, "@( 9999"), TRANSFORM(-0.5, "@( 9.99")', "[" + TRANSFORM(-1234, "@( 9999") + "]", "[" + TRANSFORM(-0.5, "@( 9.99") + "]"
? 'TRANSFORM(-1234.5, "@( 9,999.99")', "[" + TRANSFORM(-1234.5, "@( 9,999.99") + "]"
? 'TRANSFORM(-2.5, "@("), TRANSFORM(-2.5, "@(B")', "[" + TRANSFORM(-2.5, "@(") + "]", "[" + TRANSFORM(-2.5, "@(B") + "]"
? 'TRANSFORM(-5, "@B 999"), TRANSFORM(5.25, "@B")', "[" + TRANSFORM(-5, "@B 999") + "]", "[" + TRANSFORM(5.25, "@B") + "]"
? 'TRANSFORM(5, "@C 999"), TRANSFORM(-5, "@X 999")', "[" + TRANSFORM(5, "@C 999") + "]", "[" + TRANSFORM(-5, "@X 999") + "]"
? 'TRANSFORM(-12, "@BX 9999")', "[" + TRANSFORM(-12, "@BX 9999") + "]"
? 'TRANSFORM(12, "@B  9999")', "[" + TRANSFORM(12, "@B  9999") + "]"

* TRANSFORM of character values.
? 'TRANSFORM("abc", "@!"), TRANSFORM("abc", "X!X")', "[" + TRANSFORM("abc", "@!") + "]", "[" + TRANSFORM("abc", "X!X") + "]"
? 'TRANSFORM("abc", "!!!!"), TRANSFORM("abcdef", "XXX")', "[" + TRANSFORM("abc", "!!!!") + "]", "[" + TRANSFORM("abcdef", "XXX") + "]"
? 'TRANSFORM("abc", "X-X-X"), TRANSFORM("abc", "@R X-X-X")', "[" + TRANSFORM("abc", "X-X-X") + "]", "[" + TRANSFORM("abc", "@R X-X-X") + "]"
? 'TRANSFORM("5551234", "@R 999-9999")', "[" + TRANSFORM("5551234", "@R 999-9999") + "]"
? 'TRANSFORM("a", "@R XXX"), TRANSFORM("abc", "@R XX--")', "[" + TRANSFORM("a", "@R XXX") + "]", "[" + TRANSFORM("abc", "@R XX--") + "]"
? 'TRANSFORM("  abc", "@B"), TRANSFORM("abc", "@Z")', "[" + TRANSFORM("  abc", "@B") + "]", "[" + TRANSFORM("abc", "@Z") + "]"
? 'TRANSFORM("abcdef", "@S3"), TRANSFORM(" abc ", "@B!")', "[" + TRANSFORM("abcdef", "@S3") + "]", "[" + TRANSFORM(" abc ", "@B!") + "]"
? 'TRANSFORM(.T., ""), TRANSFORM(.F., "Y")', "[" + TRANSFORM(.T., "") + "]", "[" + TRANSFORM(.F., "Y") + "]"

* ? prints a number in its width and decimals, as STR shows it.
? 2 * 3.5, 10 / 4, VAL("12.50")
* ? shows a number as STR does: its width and decimals, stars for an infinity or a NaN, a whole
* number past 2^53 in all its digits.
n := 10
m := 2.675
big := 9223372036854775807
? n / 4, n / 3, n * 1.50, -n, 1.5 + n
? big + 1, big, 2^53 + 1, 10 ^ 400, (-1) ^ 0.5
* The rounding of a computed value near a half, INT of a product past 2^53, MOD of decimals.
? STR(m - 2, 6, 2), STR(m * 3, 6, 2), STR(m % 2.5, 6, 2), TRANSFORM(m - 2, "9.99"), HB_NTOS(m - 2)
? STR(1.005, 6, 2), STR(9.995, 5, 2), STR(MOD(-2.8155, 1.005), 11, 3)
x := 1500000000.5
y := 2147483647
z := 3000000001
q := 12345678.9
r := -987654321.1
? INT(x * x), y * y, z * 1000000001, INT(q * r)
* @) of a negative number too wide for its picture, or one that rounds to 0.
k := -5
SET DECIMALS TO 0
t := -1 / 3
SET DECIMALS TO 2
? TRANSFORM(k * 100, "@) 999.99"), TRANSFORM(k * 1000, "@) 9,999"), TRANSFORM(t, "@)"), TRANSFORM(-0.001, "@) 9.99"), TRANSFORM(k, "@) 9")
