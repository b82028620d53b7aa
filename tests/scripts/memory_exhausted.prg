// args: --memory 64
? PARSESTR(1, ",", "short,text")
? PARSESTR(1, ",", REPLICATE("x", 100))
? "never printed"
