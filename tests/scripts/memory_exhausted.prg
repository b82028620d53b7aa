// args: --memory 64
? PARSESTR(1, ",", "short,text")
? LEN(SCRDECOMP(HEXTOSTR("FF FF 41 42")))
? "never printed"
