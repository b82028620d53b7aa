// args: --trace --mouse-init
* --mouse-init resets the driver at start, puts the cursor top-left and shows it.
? ADM_ROW(), ADM_COLUMN()
ADM_HIDE()
ADM_HIDE()
