* A scripted session for the point-of-sale screen, for a machine without a terminal:
* the keys and clicks a person would give, in order. Run before examples/pos.prg.
KEYBOARD CHR(13)                      // Bread into the basket
KEYBOARD CHR(24) + CHR(24) + CHR(24)  // down to the eggs
KEYBOARD "2" + CHR(13)                // a quantity of two, then Enter: two boxes of eggs
SIM_CLICK(9, 12)                      // a click on the coffee
KEYBOARD CHR(28)                      // the help pop-up (F1)
KEYBOARD " "                          // ... closed again
KEYBOARD CHR(5) + CHR(5) + CHR(7)     // up to the eggs, take one back (Del)
KEYBOARD CHR(5) + CHR(7)              // the butter is not in the basket: the screen says so
HB_KEYPUT(-1)                         // F2 ends the sale: the basket is clear again
KEYBOARD CHR(5) + "3" + CHR(13)       // the next customer: up to the milk, three of it
KEYBOARD CHR(27) + "n"                // Esc asks first, as the basket is full: no, it stays
KEYBOARD CHR(27) + "y"                // Esc again, and yes: the sale is dropped, the till closes
