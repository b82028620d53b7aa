/* The mouse driver call, "interrupt 33h": four registers in, the same four back as the driver
   left them. C99; usable from C++.

   A host creates a MouseDriver around its interrupt handler and binds it on the thread that
   calls the mouse routines. The driver also holds the mouse module's state for that mouse, so
   one driver is one mouse whichever thread calls: calls on one driver are serialised. A handler
   does not call the routines itself. A handler that ends without returning (a runtime's
   longjmp) leaves the driver held by its thread until that thread binds a driver again
   (mouse_driver_bind, routine_bind or routine_call), as it does after any jump out of a call
   before it uses the routines again; other threads' calls on the driver wait until then.

   The library's own driver, which every runtime here puts behind the routines, is in
   xbnative/mouse_device.h: an event source (a terminal, a GT, a console) feeds it the pointer.
   Its rule for clicks between calls: every change of the buttons is one event, read once, in
   its place among the keys. A status call (function 3) reads the oldest change not yet read,
   with the cell where it happened, or with none left the buttons and the cursor as they are;
   an event reader that takes mouse events (INKEY with a mask that asks for them) reads the
   changes up to the one it gives; a key read by a wait with no time limit that took no mouse
   events drops the changes nobody read. So a click is seen by the first reader after it and
   never again, a click made while a question waits on INKEY(0) is not applied after it, a
   press and its release between two status calls are seen by the next two, and quick clicks
   count one each. */
#ifndef XBNATIVE_MOUSE_DRIVER_H
#define XBNATIVE_MOUSE_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The driver functions (AX in) of the mouse driver interface that the routines use. */
enum {
    MOUSE_RESET = 0, /* out: AX MOUSE_INSTALLED when a driver answered, BX the buttons */
    MOUSE_SHOW_CURSOR = 1,
    MOUSE_HIDE_CURSOR = 2,
    MOUSE_GET_STATUS = 3,   /* out: BX button word, CX x, DX y */
    MOUSE_SET_POSITION = 4, /* in: CX x, DX y */
    MOUSE_SET_X_LIMITS = 7, /* in: CX minimum x, DX maximum x */
    MOUSE_SET_Y_LIMITS = 8  /* in: CX minimum y, DX maximum y */
};
enum { MOUSE_INSTALLED = 0xFFFF }; /* AX after a reset that found a driver */

/* The registers of one driver call. */
typedef struct MouseRegisters {
    uint16_t ax; /* in: the function number; out: its answer */
    uint16_t bx;
    uint16_t cx; /* x, or a minimum */
    uint16_t dx; /* y, or a maximum */
} MouseRegisters;

/* The handler behind the interrupt: one driver call on the registers, with its own context. */
typedef void (*MouseInterrupt)(void* self, MouseRegisters* regs);

/* A driver standing behind the interrupt, with the mouse module's state for it. */
typedef struct MouseDriver MouseDriver;

/* A driver around a handler; a null handler is an interrupt without one (no mouse: no call is
   ever made, and mouse use switches itself off). Null when memory runs out. */
MouseDriver* mouse_driver_create(MouseInterrupt interrupt, void* self);
/* Destroys a driver that no thread has bound any more. */
void mouse_driver_destroy(MouseDriver* driver);

/* Binds the driver the calling thread's interrupt reaches; null for "no driver installed".
   Returns the one bound before. */
MouseDriver* mouse_driver_bind(MouseDriver* driver);
MouseDriver* mouse_driver_bound(void);

/* Raises the interrupt with regs on the bound driver. With no driver, or one without a
   handler, no call is made and the registers come back as they went in. */
void mouse_interrupt(MouseRegisters* regs);

#ifdef __cplusplus
}
#endif

#endif
