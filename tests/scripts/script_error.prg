? "before"
x := 1
? x + "a"
? "never printed"
