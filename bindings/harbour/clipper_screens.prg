* Saved screens as Clipper keeps them, 2 bytes a cell (the character, its attribute), on
* every GT: what an application that packs or edits its saved screens (SCRCOMP, SCRDECOMP)
* expects. xbnative.hbc builds it in; an application that wants its GT's own cells back turns
* HB_GTI_COMPATBUFFER off again in its code.
#include "hbgtinfo.ch"

INIT PROCEDURE xbn_ClipperScreens()
  hb_gtInfo(HB_GTI_COMPATBUFFER, .T.)
RETURN
