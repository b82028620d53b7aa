/* The mouse module's operations for native callers: the one driver call and the module's
   initialisation. Usable from C and C++. The routines are in routines.h. */
#ifndef XBNATIVE_MOUSE_H
#define XBNATIVE_MOUSE_H

#include <stdint.h>
#include <xbnative/mouse_driver.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads AX, BX, CX, DX, raises interrupt 33h and gives back the registers as the driver left
   them. */
MouseRegisters adm_driver_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);

/* Resets the driver once, puts the cursor at the top-left cell and shows it. Returns
   adm_enabled: nonzero while mouse use is on, 0 when there is no mouse. */
int16_t adm_init(void);

/* For tests and host programs only, no part of the routines' behaviour: puts the module state
   back to its load values (adm_driver_found 0, adm_enabled 1, adm_cursor_shown 0), as if the
   library had just been loaded. */
void adm_reset_for_host(void);

#ifdef __cplusplus
}
#endif

#endif
