// args: --mouse-init
* The mouse routines over the simulated mouse driver: positions in text cells, 8 driver pixels each.
? "After --mouse-init the cursor is shown in the top-left cell: row", HB_NTOS(ADM_ROW()), "column", HB_NTOS(ADM_COLUMN())
?
? "ADM_MOVE puts the cursor on a cell (the driver holds it as pixel x 320, y 96):"
ADM_MOVE(12, 40)
? "  ADM_MOVE(12, 40), then ADM_ROW() =", HB_NTOS(ADM_ROW()), " ADM_COLUMN() =", HB_NTOS(ADM_COLUMN())
?
? "The driver reports pixel x 637, y 199 with the left button held (SIM_MOUSE):"
SIM_MOUSE(637, 199, 1)
st := {0, 0, 0}
? "  ADM_STATUS(st) =", HB_NTOS(ADM_STATUS(st)), " st = buttons", HB_NTOS(st[1]), "row", HB_NTOS(st[2]), "column", HB_NTOS(st[3])
?
? "ADM_LIMIT confines the cursor to rows 2 to 20 and columns 10 to 69:"
ADM_LIMIT(2, 10, 20, 69)
ADM_MOVE(24, 79)
? "  ADM_MOVE(24, 79) stops at row", HB_NTOS(ADM_ROW()), "column", HB_NTOS(ADM_COLUMN())
?
? "With mouse use switched off the routines give their neutral values:"
? "  ADM_ENABLE(.F.) =", ADM_ENABLE(.F.), " ADM_ROW() =", HB_NTOS(ADM_ROW()), " ADM_BUTTON() =", HB_NTOS(ADM_BUTTON())
