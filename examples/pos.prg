* A small point-of-sale screen: the item list, the basket, the total on the customer display.
* Arrow keys or a click move the bar; digits typed first give a quantity (Backspace corrects
* it); Enter or a click adds the quantity of the item, Del takes it back; F2 ends the sale and
* clears the basket for the next customer; F1 shows the help; Esc (or Ctrl-C) closes the till,
* asking first while the basket holds anything. Prices are in whole forints (Ft).

LOCAL aItems, nItems, cBasket, nSel, nKey, aMouse, nButtons, nLastButtons, nRow, lRun, cQty

* The item list, one "name;price" line each, as the application keeps it.
aItems := { "Bread (white);350", "Milk 2.8%;289", "Butter 100g;649", "Eggs x10;1190", ;
            "Apples 1kg;599", "Coffee 250g;1890", "Sugar 1kg;399", "Cheese 200g;1249", ;
            "Salami 100g;990", "Mineral water;189" }
nItems := LEN(aItems)
cBasket := ""          // one letter a unit: "A" the first item, "B" the second...
cQty := ""             // the digits of the quantity typed so far ("": one)
nSel := 1
aMouse := { 0, 0, 0 }
nLastButtons := 0

SETMODE(25, 80)        // a screen of the till's own size, where the console can give one
SETCURSOR(0)           // no text cursor while the till waits for keys
SETCANCEL(.F.)         // no cancel key: nothing closes the till without asking
SCROLL()               // a clean screen, whatever the terminal showed before
DrawScreen(aItems)
DrawBasket(aItems, cBasket)
MoveBar(0, nSel, nItems)
ADM_SHOW()
ADM_LIMIT(ListTop(), 2, ListTop() + nItems - 1, 37)   // the mouse stays on the list
ShowTotal(aItems, cBasket)
ShowQuantity(cQty)

lRun := .T.
DO WHILE lRun
  nKey := INKEY(0.05)
  nButtons := ADM_STATUS(aMouse)
  IF nButtons == 1 .AND. nLastButtons == 0
    nRow := aMouse[2] - ListTop() + 1
    IF nRow >= 1 .AND. nRow <= nItems
      MoveBar(nSel, nRow, nItems)
      nSel := nRow
      cQty := AddSome(aItems, @cBasket, nSel, cQty, " by a click")
    ENDIF
  ENDIF
  nLastButtons := nButtons
  IF nKey == 5 .AND. nSel > 1                 // Up
    MoveBar(nSel, nSel - 1, nItems)
    nSel := nSel - 1
  ELSEIF nKey == 24 .AND. nSel < nItems       // Down
    MoveBar(nSel, nSel + 1, nItems)
    nSel := nSel + 1
  ELSEIF nKey == 1                            // Home
    MoveBar(nSel, 1, nItems)
    nSel := 1
  ELSEIF nKey == 6                            // End
    MoveBar(nSel, nItems, nItems)
    nSel := nItems
  ELSEIF nKey >= ASC("0") .AND. nKey <= ASC("9")
    cQty := TypeDigit(aItems, cBasket, cQty, CHR(nKey))
  ELSEIF nKey == 8                            // Backspace: the last digit goes
    IF LEN(cQty) > 0
      cQty := LEFT(cQty, LEN(cQty) - 1)
      ShowQuantity(cQty)
    ENDIF
  ELSEIF nKey == 13                           // Enter
    cQty := AddSome(aItems, @cBasket, nSel, cQty, "")
  ELSEIF nKey == 7 .OR. nKey == ASC("-")      // Del
    cQty := TakeBack(aItems, @cBasket, nSel, cQty)
  ELSEIF nKey == -1                           // F2: the sale is done
    IF LEN(cBasket) == 0
      Tell("The basket is empty: there is no sale to end")
    ELSE
      Tell("Sale ended: " + Pieces(LEN(cBasket)) + ", " + Money(BasketTotal(aItems, cBasket)) + ;
           ". Next customer, please")
      cBasket := ""
      cQty := ""
      ShowQuantity(cQty)
      DrawBasket(aItems, cBasket)
      ShowTotal(aItems, cBasket)
    ENDIF
  ELSEIF nKey == 28                           // F1
    ShowHelp(nItems)
  ELSEIF (nKey == 27 .OR. nKey == 3) .AND. LEN(cQty) > 0   // Esc or Ctrl-C: the quantity goes
    cQty := ""
    ShowQuantity(cQty)
    Tell("")
  ELSEIF nKey == 27 .OR. nKey == 3            // Esc or Ctrl-C (3, as PgDn is too)
    lRun := .NOT. (LEN(cBasket) == 0 .OR. SureToClose(aItems, cBasket))
  ENDIF
  IF nKey == 5 .OR. nKey == 24 .OR. nKey == 1 .OR. nKey == 6
    Tell("")                                  // a message is about the item it was told at
  ENDIF
ENDDO

* Closed: a sale still open is dropped, and the screen says what the display shows.
ADM_HIDE()
ADM_LIMIT(0, 0, MAXROW(), MAXCOL())
Tell("")
IF LEN(cBasket) > 0
  Tell("Dropped the sale of " + Pieces(LEN(cBasket)) + ", " + Money(BasketTotal(aItems, cBasket)))
  cBasket := ""
  DrawBasket(aItems, cBasket)
  ShowTotal(aItems, cBasket)
ENDIF
Say(QuantityRow(), 3, SPACE(36))
Say(MAXROW(), 0, PADR(" Closed. Thank you!", MAXCOL() + 1))
SET_ATTRI(MAXROW(), 0, MAXROW(), MAXCOL(), "W+/G")
SETCURSOR(1)

FUNCTION ListTop()
RETURN 4

FUNCTION ItemName(cLine)
RETURN PARSESTR(1, ";", cLine)

FUNCTION ItemPrice(cLine)
RETURN VAL(PARSESTR(2, ";", cLine))

PROCEDURE Say(nRow, nCol, cText)
  SETPOS(nRow, nCol)
  DISPOUT(cText)
RETURN

* A line for the shop assistant above the key bar.
PROCEDURE Tell(cWhat)
  Say(MAXROW() - 2, 1, PADR(cWhat, 76))
RETURN

* An amount in whole forints, thousands apart: 1190 is "1 190 Ft".
FUNCTION Money(nAmount)
RETURN Thousands(nAmount) + " Ft"

* A whole number with its thousands apart: 5291 is "5 291".
FUNCTION Thousands(nNumber)
  LOCAL cDigits, cOut
  cDigits := LTRIM(STR(INT(nNumber)))
  cOut := ""
  DO WHILE LEN(cDigits) > 3
    cOut := " " + RIGHT(cDigits, 3) + cOut
    cDigits := LEFT(cDigits, LEN(cDigits) - 3)
  ENDDO
RETURN cDigits + cOut

* A count of units: "1 piece", "3 pieces".
FUNCTION Pieces(nCount)
  IF nCount == 1
    RETURN "1 piece"
  ENDIF
RETURN Thousands(nCount) + " pieces"

* A frame of double lines (code page 437) around the rectangle.
PROCEDURE Box(nTop, nLeft, nBottom, nRight, cTitle)
  LOCAL nRow
  Say(nTop, nLeft, CHR(201) + REPLICATE(CHR(205), nRight - nLeft - 1) + CHR(187))
  FOR nRow := nTop + 1 TO nBottom - 1
    Say(nRow, nLeft, CHR(186) + SPACE(nRight - nLeft - 1) + CHR(186))
  NEXT
  Say(nBottom, nLeft, CHR(200) + REPLICATE(CHR(205), nRight - nLeft - 1) + CHR(188))
  Say(nTop, nLeft + 2, " " + cTitle + " ")
RETURN

PROCEDURE DrawScreen(aItems)
  LOCAL i
  SETCOLOR("W/B")
  Say(0, 0, PADR(" xbnative point of sale", MAXCOL() + 1))
  SETCOLOR("W/N")
  Box(ListTop() - 1, 1, ListTop() + LEN(aItems), 38, "Items")
  FOR i := 1 TO LEN(aItems)
    Say(ListTop() + i - 1, 3, PADR(ItemName(aItems[i]), 22) + PADL(Money(ItemPrice(aItems[i])), 12))
  NEXT
  Box(ListTop() - 1, 41, ListTop() + LEN(aItems), 78, "Basket")
  Box(ListTop() + LEN(aItems) + 4, 41, ListTop() + LEN(aItems) + 6, 78, "Customer display")
  SET_ATTRI(0, 0, 0, MAXCOL(), "W+/B")
  KeyBar(" 0-9 quantity  Enter/click add  Del take back  F2 end sale  F1 help  Esc close")
RETURN

* The keys the till takes now, on the bottom line.
PROCEDURE KeyBar(cKeys)
  Say(MAXROW(), 0, PADR(cKeys, MAXCOL() + 1))
  SET_ATTRI(MAXROW(), 0, MAXROW(), MAXCOL(), "N/W")
RETURN

* The bar leaves the old item (0: none) and lights the new one.
PROCEDURE MoveBar(nOld, nNew, nItems)
  IF nOld >= 1 .AND. nOld <= nItems
    SET_ATTRI(ListTop() + nOld - 1, 2, ListTop() + nOld - 1, 37, "W/N")
  ENDIF
  SET_ATTRI(ListTop() + nNew - 1, 2, ListTop() + nNew - 1, 37, "N/W")
RETURN

* The customer display shows six digits: a sale stops short of 1 000 000 Ft.
FUNCTION MostTotal()
RETURN 999999

* The row of the quantity: under the item list, beside the total.
FUNCTION QuantityRow()
RETURN ListTop() + 12

* The quantity that Enter or a click adds: what was typed, or 1.
PROCEDURE ShowQuantity(cQty)
  LOCAL nRow
  nRow := QuantityRow()
  IF LEN(cQty) == 0
    Say(nRow, 3, PADR("Quantity: 1", 36))
    SET_ATTRI(nRow, 3, nRow, 38, "W/N")
  ELSE
    Say(nRow, 3, PADR("Quantity: " + cQty + "   Backspace corrects", 36))
    SET_ATTRI(nRow, 13, nRow, 12 + LEN(cQty), "GR+/N")
  ENDIF
RETURN

* One more digit of the quantity, while the display could total that many of the cheapest
* item on top of the basket.
FUNCTION TypeDigit(aItems, cBasket, cQty, cDigit)
  LOCAL nMost, i
  IF LEN(cQty) == 0 .AND. cDigit == "0"
    RETURN cQty                 // a quantity starts at 1
  ENDIF
  nMost := ItemPrice(aItems[1])
  FOR i := 2 TO LEN(aItems)
    nMost := MIN(nMost, ItemPrice(aItems[i]))
  NEXT
  nMost := INT((MostTotal() - BasketTotal(aItems, cBasket)) / nMost)
  IF VAL(cQty + cDigit) > nMost
    Tell("The display shows at most " + Money(MostTotal()) + ": the quantity is at most " + ;
         Thousands(nMost))
    RETURN cQty
  ENDIF
  cQty := cQty + cDigit
  ShowQuantity(cQty)
RETURN cQty

* The quantity of item nSel into the basket (passed by reference), when the display can still
* show the total. Gives the quantity left typed: none once it went in, the same when it did not.
FUNCTION AddSome(aItems, cBasket, nSel, cQty, cHow)
  LOCAL nQty, cName
  nQty := IIF(LEN(cQty) == 0, 1, VAL(cQty))
  cName := IIF(nQty == 1, "", Thousands(nQty) + " x ") + ItemName(aItems[nSel])
  IF BasketTotal(aItems, cBasket) + nQty * ItemPrice(aItems[nSel]) > MostTotal()
    Tell("The display shows at most " + Money(MostTotal()) + ": " + cName + " not added")
    RETURN cQty
  ENDIF
  cBasket := cBasket + REPLICATE(CHR(64 + nSel), nQty)
  BasketChanged(aItems, cBasket, "Added " + cName + cHow)
  ShowQuantity("")
RETURN ""

* The quantity of item nSel out of the basket (passed by reference), when it holds that many.
FUNCTION TakeBack(aItems, cBasket, nSel, cQty)
  LOCAL nQty, nHas, cName
  nQty := IIF(LEN(cQty) == 0, 1, VAL(cQty))
  nHas := COUNTSTR(CHR(64 + nSel), cBasket)
  cName := ItemName(aItems[nSel])
  IF nHas == 0
    Tell(cName + " is not in the basket: nothing to take back")
    RETURN cQty
  ELSEIF nHas < nQty
    Tell("The basket holds " + Pieces(nHas) + " of " + cName + ": " + Thousands(nQty) + ;
         " cannot be taken back")
    RETURN cQty
  ENDIF
  cBasket := DropSome(cBasket, CHR(64 + nSel), nQty)
  BasketChanged(aItems, cBasket, "Took back " + IIF(nQty == 1, "", Thousands(nQty) + " x ") + cName)
  ShowQuantity("")
RETURN ""

* One line a kind of item in the basket, with how many there are (up to 5 291 of the
* cheapest, which is what the display can total).
PROCEDURE DrawBasket(aItems, cBasket)
  LOCAL i, nCount, nLine
  nLine := 0
  FOR i := 1 TO LEN(aItems)
    nCount := COUNTSTR(CHR(64 + i), cBasket)
    IF nCount > 0
      Say(ListTop() + nLine, 43, PADR(STR(nCount, 4) + " x " + ItemName(aItems[i]), 22) + ;
          PADL(Money(nCount * ItemPrice(aItems[i])), 12))
      nLine := nLine + 1
    ENDIF
  NEXT
  DO WHILE nLine < LEN(aItems)
    Say(ListTop() + nLine, 43, SPACE(35))
    nLine := nLine + 1
  ENDDO
RETURN

FUNCTION BasketTotal(aItems, cBasket)
  LOCAL i, nTotal
  nTotal := 0
  FOR i := 1 TO LEN(aItems)
    nTotal := nTotal + COUNTSTR(CHR(64 + i), cBasket) * ItemPrice(aItems[i])
  NEXT
RETURN nTotal

* The total on the screen and on the customer display (COM2). With the basket empty the
* display is blank for the next customer: an amount it cannot show (-1) blanks it.
PROCEDURE ShowTotal(aItems, cBasket)
  LOCAL nTotal
  nTotal := BasketTotal(aItems, cBasket)
  Say(ListTop() + LEN(aItems) + 2, 43, "Total:" + PADL(Money(nTotal), 28))
  SET_ATTRI(ListTop() + LEN(aItems) + 2, 43, ListTop() + LEN(aItems) + 2, 76, "GR+/N")
  KIJELZO(IIF(LEN(cBasket) == 0, -1, nTotal), 2)
  ShowDisplay()
RETURN

* What the customer sees: the digits of the last frame COM2 has sent, read back from the
* port. Each byte holds two digits; the nibble F is a blank position.
PROCEDURE ShowDisplay()
  LOCAL cSent, cShown, i, nByte
  cSent := SIM_SENT(2)
  cShown := ""
  IF LEN(cSent) >= 4
    FOR i := LEN(cSent) - 3 TO LEN(cSent) - 1
      nByte := ASC(SUBSTR(cSent, i, 1))
      cShown := cShown + Nibble(INT(nByte / 16)) + Nibble(nByte % 16)
    NEXT
  ENDIF
  Say(ListTop() + 15, 43, "The customer sees:  [" + PADL(cShown, 6) + "]")
  SET_ATTRI(ListTop() + 15, 64, ListTop() + 15, 69, "G+/N")
RETURN

FUNCTION Nibble(n)
  IF n > 9
    RETURN " "
  ENDIF
RETURN CHR(48 + n)

PROCEDURE BasketChanged(aItems, cBasket, cWhat)
  DrawBasket(aItems, cBasket)
  ShowTotal(aItems, cBasket)
  Tell(cWhat)
RETURN

* Esc or Ctrl-C with a full basket: the assistant confirms that the sale is dropped. The key
* bar shows the two answers while the question waits.
FUNCTION SureToClose(aItems, cBasket)
  LOCAL nKey
  Tell("Drop this sale of " + Pieces(LEN(cBasket)) + ", " + Money(BasketTotal(aItems, cBasket)) + ;
       ", and close the till? Y/N")
  SET_ATTRI(MAXROW() - 2, 1, MAXROW() - 2, 76, "W+/R")
  KeyBar(" Y  yes: drop the sale and close the till      N  no: keep the sale")
  nKey := 0
  DO WHILE .NOT. (UPPER(CHR(nKey)) $ "YN" .AND. nKey > 0) .AND. nKey != 27 .AND. nKey != 3
    nKey := INKEY(0)
  ENDDO
  SET_ATTRI(MAXROW() - 2, 1, MAXROW() - 2, 76, "W/N")
  KeyBar(" 0-9 quantity  Enter/click add  Del take back  F2 end sale  F1 help  Esc close")
  IF UPPER(CHR(nKey)) == "Y"
    RETURN .T.
  ENDIF
  Tell("The basket stays")
RETURN .F.

* The basket without the last n units of one item, in one pass from the end.
FUNCTION DropSome(cBasket, cCode, n)
  LOCAL i, cOut, nLeft
  cOut := ""
  nLeft := n
  FOR i := LEN(cBasket) TO 1 STEP -1
    IF nLeft > 0 .AND. SUBSTR(cBasket, i, 1) == cCode
      nLeft := nLeft - 1
    ELSE
      cOut := SUBSTR(cBasket, i, 1) + cOut
    ENDIF
  NEXT
RETURN cOut

* The help pop-up, over the basket (which it does not speak of): the screen behind it is saved
* packed and comes back unpacked. Any key, or a click anywhere, closes it.
PROCEDURE ShowHelp(nItems)
  LOCAL cSaved, cPacked, nKey, aMouse
  cSaved := SAVESCREEN(3, 40, 14, 79)
  cPacked := SCRCOMP(cSaved)
  SETCOLOR("W+/R")
  Box(3, 40, 14, 79, "Help")
  HelpLine(5, "Up Down Home End", "choose an item")
  HelpLine(6, "0-9, Backspace", "the quantity")
  HelpLine(7, "Enter or a click", "add the quantity")
  HelpLine(8, "Del or -", "take it back")
  HelpLine(9, "F2", "end the sale")
  HelpLine(10, "Esc or Ctrl-C", "close the till")
  Say(12, 42, "Any key or a click closes this help.")
  SETCOLOR("W/N")
  ADM_LIMIT(0, 0, MAXROW(), MAXCOL())   // a click anywhere, not only on the list
  aMouse := { 0, 0, 0 }
  DO WHILE ADM_STATUS(aMouse) != 0     // wait for the button that opened nothing
    INKEY(0.05)
  ENDDO
  nKey := 0
  DO WHILE nKey == 0 .AND. ADM_STATUS(aMouse) == 0
    nKey := INKEY(0.05)
  ENDDO
  DO WHILE ADM_STATUS(aMouse) != 0
    INKEY(0.05)
  ENDDO
  RESTSCREEN(3, 40, 14, 79, SCRDECOMP(cPacked))
  ADM_LIMIT(ListTop(), 2, ListTop() + nItems - 1, 37)
  Tell("")
RETURN

* A line of the help: the keys, then what they do, in two columns inside the box.
PROCEDURE HelpLine(nRow, cKeys, cWhat)
  Say(nRow, 42, PADR(cKeys, 18) + cWhat)
RETURN
