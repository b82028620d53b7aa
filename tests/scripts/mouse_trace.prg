// args: --trace
* The mouse routines through the shell: each driver call in the trace, in order with the output.
ADM_MOVE(5, 10)
SIM_MOUSE(637, 199, 1)
? ADM_ROW(), ADM_COLUMN()
ADM_HIDE()
ADM_SHOW()
ADM_SHOW()
ADM_HIDE()
ADM_LIMIT(2, 10, 20, 69)
a := {0, 0, 0, "kept"}
? ADM_STATUS(a), a[1], a[2], a[3], a[4]
SIM_MOUSE(0, 65524, 4)
? ADM_ROW(), ADM_STATUS(a), a[2]
ADM_MOVE(3, 4)
? ADM_ROW(), ADM_COLUMN(), ADM_BUTTON()
? ADM_ENABLE(.F.), ADM_ROW(), ADM_ENABLE(), ADM_ENABLE(.T.)
