* A small point-of-sale screen: the item list, the basket, the total on the customer display.
* Arrow keys or a click move the bar, Enter or a click adds the item, Del takes one back,
* F1 shows the help, Esc closes the till (asking first while the basket holds anything).
* Prices are in whole forints (Ft).

LOCAL aItems, nItems, cBasket, nSel, nKey, aMouse, nButtons, nLastButtons, nRow, lRun

* The item list, one "name;price" line each, as the application keeps it.
aItems := { "Bread (white);350", "Milk 2.8%;289", "Butter 100g;649", "Eggs x10;1190", ;
            "Apples 1kg;599", "Coffee 250g;1890", "Sugar 1kg;399", "Cheese 200g;1249", ;
            "Salami 100g;990", "Mineral water;189" }
nItems := LEN(aItems)
cBasket := ""          // one letter a unit: "A" the first item, "B" the second...
nSel := 1
aMouse := { 0, 0, 0 }
nLastButtons := 0

SETMODE(25, 80)        // a screen of the till's own size, where the console can give one
SCROLL()               // a clean screen, whatever the terminal showed before
DrawScreen(aItems)
DrawBasket(aItems, cBasket)
MoveBar(0, nSel, nItems)
ADM_SHOW()
ADM_LIMIT(ListTop(), 2, ListTop() + nItems - 1, 37)   // the mouse stays on the list
ShowTotal(aItems, cBasket)

lRun := .T.
DO WHILE lRun
  nKey := INKEY(0.05)
  nButtons := ADM_STATUS(aMouse)
  IF nButtons == 1 .AND. nLastButtons == 0
    nRow := aMouse[2] - ListTop() + 1
    IF nRow >= 1 .AND. nRow <= nItems
      MoveBar(nSel, nRow, nItems)
      nSel := nRow
      cBasket := AddOne(aItems, cBasket, nSel, " by a click")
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
  ELSEIF nKey == 13                           // Enter
    cBasket := AddOne(aItems, cBasket, nSel, "")
  ELSEIF nKey == 7 .OR. nKey == ASC("-")      // Del
    IF COUNTSTR(CHR(64 + nSel), cBasket) > 0
      cBasket := DropOne(cBasket, CHR(64 + nSel))
      BasketChanged(aItems, cBasket, "Took back " + ItemName(aItems[nSel]))
    ELSE
      Tell(ItemName(aItems[nSel]) + " is not in the basket: nothing to take back")
    ENDIF
  ELSEIF nKey == 28                           // F1
    ShowHelp(nItems)
  ELSEIF nKey == 27                           // Esc
    lRun := .NOT. (LEN(cBasket) == 0 .OR. SureToClose(LEN(cBasket)))
  ENDIF
ENDDO

ADM_HIDE()
ADM_LIMIT(0, 0, MAXROW(), MAXCOL())
KIJELZO(0, 2)
ShowDisplay()
Tell("")
Say(MAXROW(), 0, PADR(" Closed. Thank you!", MAXCOL() + 1))
SET_ATTRI(MAXROW(), 0, MAXROW(), MAXCOL(), "W+/G")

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
  LOCAL cDigits, cOut
  cDigits := LTRIM(STR(INT(nAmount)))
  cOut := ""
  DO WHILE LEN(cDigits) > 3
    cOut := " " + RIGHT(cDigits, 3) + cOut
    cDigits := LEFT(cDigits, LEN(cDigits) - 3)
  ENDDO
RETURN cDigits + cOut + " Ft"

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
  Say(MAXROW(), 0, PADR(" Up/Down choose  Enter or click add  Del take back  F1 help  Esc close", MAXCOL() + 1))
  SET_ATTRI(0, 0, 0, MAXCOL(), "W+/B")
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

* The basket with one more of item nSel, when the display can still show the total.
FUNCTION AddOne(aItems, cBasket, nSel, cHow)
  IF BasketTotal(aItems, cBasket) + ItemPrice(aItems[nSel]) > MostTotal()
    Tell("The display shows at most " + Money(MostTotal()) + ": " + ItemName(aItems[nSel]) + ;
         " not added")
    RETURN cBasket
  ENDIF
  cBasket := cBasket + CHR(64 + nSel)
  BasketChanged(aItems, cBasket, "Added " + ItemName(aItems[nSel]) + cHow)
RETURN cBasket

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

* The total on the screen and on the customer display (COM2).
PROCEDURE ShowTotal(aItems, cBasket)
  LOCAL nTotal
  nTotal := BasketTotal(aItems, cBasket)
  Say(ListTop() + LEN(aItems) + 2, 43, "Total:" + PADL(Money(nTotal), 28))
  SET_ATTRI(ListTop() + LEN(aItems) + 2, 43, ListTop() + LEN(aItems) + 2, 76, "GR+/N")
  KIJELZO(nTotal, 2)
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

* Esc with a full basket: the assistant confirms that the sale is dropped.
FUNCTION SureToClose(nUnits)
  LOCAL nKey
  Tell("Close the till and drop the " + LTRIM(STR(nUnits)) + " item(s) in the basket? Y/N")
  SET_ATTRI(MAXROW() - 2, 1, MAXROW() - 2, 76, "W+/R")
  nKey := 0
  DO WHILE .NOT. (UPPER(CHR(nKey)) $ "YN" .AND. nKey > 0) .AND. nKey != 27
    nKey := INKEY(0)
  ENDDO
  SET_ATTRI(MAXROW() - 2, 1, MAXROW() - 2, 76, "W/N")
  IF UPPER(CHR(nKey)) == "Y"
    RETURN .T.
  ENDIF
  Tell("The basket stays")
RETURN .F.

* The basket without the last unit of one item.
FUNCTION DropOne(cBasket, cCode)
  LOCAL i, cOut, lDone
  cOut := ""
  lDone := .F.
  FOR i := LEN(cBasket) TO 1 STEP -1
    IF .NOT. lDone .AND. SUBSTR(cBasket, i, 1) == cCode
      lDone := .T.
    ELSE
      cOut := SUBSTR(cBasket, i, 1) + cOut
    ENDIF
  NEXT
RETURN cOut

* The help pop-up: the screen behind it is saved packed and comes back unpacked. Any key, or
* a click anywhere, closes it.
PROCEDURE ShowHelp(nItems)
  LOCAL cSaved, cPacked, nKey, aMouse
  cSaved := SAVESCREEN(7, 18, 17, 61)
  cPacked := SCRCOMP(cSaved)
  SETCOLOR("W+/R")
  Box(7, 18, 17, 61, "Help")
  HelpLine(9, "Up, Down, Home, End", "choose an item")
  HelpLine(10, "Enter or a click", "add one to the sale")
  HelpLine(11, "Del or -", "take one back")
  HelpLine(12, "Esc", "close the till")
  Say(14, 20, "The customer sees the total below.")
  Say(15, 20, "Any key or a click closes this help.")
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
  RESTSCREEN(7, 18, 17, 61, SCRDECOMP(cPacked))
  ADM_LIMIT(ListTop(), 2, ListTop() + nItems - 1, 37)
  Tell("")
RETURN

* A line of the help: the keys, then what they do, in two columns inside the box.
PROCEDURE HelpLine(nRow, cKeys, cWhat)
  Say(nRow, 20, PADR(cKeys, 21) + cWhat)
RETURN
