// args: --no-mouse --trace
* With no driver installed no call is made and mouse use switches itself off.
? ADM_ENABLE()
ADM_SHOW()
? ADM_ROW(), ADM_COLUMN(), ADM_BUTTON(), ADM_ENABLE()
SIM_MOUSE(1, 2, 3)
