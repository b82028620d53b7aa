* Where the runtime has no text for a number, the shell's answers: an infinity or a NaN
* fills its width with stars, decimals past 400 count as 400, a NaN length or decimals count
* as none given, and a length past 65536 is an error.
big := 10 ^ 400
? "[" + STR(big) + "]", "[" + STR(-big, 5, 2) + "]", "[" + STR((-1) ^ 0.5) + "]"
? "[" + TRANSFORM(big, "9,999.99") + "]", "[" + TRANSFORM(-big, "@( 999") + "]"
? ROUND(big, 2), INT(big), MOD(5, big), LEN(STR(10 ^ 300, 400, 399))
? LEN(STR(ROUND(1.5, 1000000000))), ROUND(123, -1000000000), LEN(STR(1, 65536))
nan := (-1) ^ 0.5
? "[" + STR(1.5, nan) + "]", "[" + STR(1.5, 5, nan) + "]", ROUND(1.5, nan), INT(nan), MAX(nan, 1)
? STR(1, 65537)
