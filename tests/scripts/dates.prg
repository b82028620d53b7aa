* Dates as the runtime writes and reads them, under each SET DATE style, SET CENTURY and SET
* EPOCH; ? and TRANSFORM show a date in the format.
d := CTOD("01/04/27")
e := CTOD("")
? d, e, DTOC(d), DTOS(d), "[" + DTOS(e) + "]", "[" + DTOC(e) + "]"
? YEAR(d), MONTH(d), DAY(d), YEAR(e), DOW(d), CDOW(d), CMONTH(d), "[" + CDOW(e) + "]"
* Two-digit years fall in the hundred years from the epoch; what is no date is the empty one.
? DTOC(CTOD("01/04/27")), CTOD("13/40/27"), CTOD("02/29/00"), CTOD("02/29/04"), CTOD("1/2/3")
? CTOD(" 1/ 2/2003"), CTOD("12/31/1999"), CTOD("abc"), CTOD("12/31")
SET EPOCH TO 1950
? YEAR(CTOD("01/04/27")), YEAR(CTOD("01/04/50")), SET(5)
SET EPOCH TO 1900
? d + 1, d - 1, d - CTOD("12/25/26"), d > e, EMPTY(e), STOD("20270104") == d, STOD("2027")
SET DATE ANSI
? d, CTOD("27.01.04") == d
SET DATE BRITISH
? d, CTOD("04/01/27") == d
SET DATE GERMAN
? d
SET DATE ITALIAN
? d
SET DATE TO JAPANESE
? d
SET DATE USA
? d
SET DATE AMERICAN
SET CENTURY ON
? d, e, CTOD("01/04/2027"), SET(4), TRANSFORM(d, "@E")
SET DATE GERMAN
? d
SET CENTURY OFF
SET DATE FORMAT TO "yyyy-mm-dd"
? d, e, CTOD("2027-01-04") == d, SET(4)
SET DATE FORMAT "dd/mm/yy"
? d, TRANSFORM(d, "@D"), TRANSFORM(d, "@E")
SET DATE AMERICAN
? STRZERO(5, 3), STRZERO(-5, 4), STRZERO(1.5, 6, 2), STRZERO(123), STRZERO(12345, 3)
? STRZERO(-1.5, 5, 1), STRZERO(0), STRZERO(-0.5, 6, 2)
