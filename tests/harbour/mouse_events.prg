* The mouse with no ADM_LIMIT ever called, on the GT's mouse: the driver spans the screen from
* the start. Writes each answer to the file named by its argument, a line a step; the test
* gives the next click once the line before is there.
#include "inkey.ch"
PROCEDURE Main(cFile)
  LOCAL aMouse := {0, 0, 0}, nKey, cLines := "", nTries
  ADM_MOVE(5, 10)
  cLines += "move " + hb_ntos(ADM_ROW()) + " " + hb_ntos(ADM_COLUMN()) + hb_eol()
  ADM_SHOW()
  hb_MemoWrit(cFile, cLines)
  // INKEY's own mask takes the click, whatever the set mask is (keys only here).
  nKey := 0
  nTries := 0
  DO WHILE (nKey == 0 .OR. nKey == K_MOUSEMOVE) .AND. ++nTries < 300
    nKey := Inkey(0.1, INKEY_ALL)
  ENDDO
  cLines += "inkey " + hb_ntos(nKey) + " " + hb_ntos(MRow()) + " " + hb_ntos(MCol()) + hb_eol()
  hb_MemoWrit(cFile, cLines)
  // A poll loop: the release of that click, read now, then a button held.
  nTries := 0
  DO WHILE ADM_STATUS(aMouse) == 0 .AND. ++nTries < 300
    Inkey(0.05)
  ENDDO
  cLines += "status " + hb_ntos(aMouse[1]) + " " + hb_ntos(aMouse[2]) + " " + hb_ntos(aMouse[3]) + hb_eol()
  hb_MemoWrit(cFile, cLines)
  // The set mask with mouse events: INKEY() gives the release, and no status call reads it
  // again.
  Set(_SET_EVENTMASK, INKEY_ALL)
  nKey := 0
  nTries := 0
  DO WHILE nKey != K_LBUTTONUP .AND. ++nTries < 300
    nKey := Inkey(0.05)
  ENDDO
  cLines += "released " + hb_ntos(nKey) + " then " + hb_ntos(ADM_STATUS(aMouse)) + hb_eol()
  Set(_SET_EVENTMASK, INKEY_KEYBOARD)
  hb_MemoWrit(cFile, cLines)
  Inkey(0)
  ADM_HIDE()
RETURN
