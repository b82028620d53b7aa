? "waiting for a key"
INKEY(0)
? 1 + "a"
