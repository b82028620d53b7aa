* The mouse routines on GTTRM's mouse: after each "n" key it adds the buttons, row and column
* ADM_STATUS reads to the file named by its argument, with ADM_ROW, ADM_COLUMN and ADM_BUTTON
* after it; "q" ends it. The test clicks in between, each time once the line before is there.
* The mouse is limited to rows 2 to 10, columns 3 to 20.
PROCEDURE Main(cFile)
  LOCAL aMouse := {0, 0, 0}, nKey, cLines := ""
  cLines += "enable " + hb_ValToStr(ADM_ENABLE()) + hb_eol()
  ADM_LIMIT(2, 3, 10, 20)
  ADM_MOVE(5, 6)
  hb_MemoWrit(cFile, cLines)
  DO WHILE .T.
    nKey := Inkey(0)
    IF nKey == Asc("q")
      EXIT
    ELSEIF nKey == Asc("n")
      cLines += "status " + hb_ntos(ADM_STATUS(aMouse)) + " " + hb_ntos(aMouse[1]) + " " + ;
                hb_ntos(aMouse[2]) + " " + hb_ntos(aMouse[3]) + " row " + hb_ntos(ADM_ROW()) + ;
                " column " + hb_ntos(ADM_COLUMN()) + " button " + hb_ntos(ADM_BUTTON()) + hb_eol()
      hb_MemoWrit(cFile, cLines)
    ELSE  // no mouse event reaches INKEY(), whose event mask takes keys only
      cLines += "key " + hb_ntos(nKey) + hb_eol()
    ENDIF
  ENDDO
  ADM_HIDE()
RETURN
