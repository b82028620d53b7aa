* Saved screens as Clipper keeps them, 2 bytes a cell (the character, its attribute), on
* every GT: what an application that packs or edits its saved screens (SCRCOMP, SCRDECOMP)
* expects. Build it in with the application: hbmk2 app.prg clipper_screens.prg ...
#include "hbgtinfo.ch"

INIT PROCEDURE xbn_ClipperScreens()
  hb_gtInfo(HB_GTI_COMPATBUFFER, .T.)
RETURN
