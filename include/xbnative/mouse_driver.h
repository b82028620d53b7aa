/* The mouse driver call, "interrupt 33h": four registers in, the same four back as the driver
   left them. It reaches whichever driver the host program installed. Usable from C and C++. */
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

/* A driver standing behind the interrupt: one handler with its own context. */
typedef struct MouseDriver {
    void* self;
    void (*interrupt)(void* self, MouseRegisters* regs);
} MouseDriver;

/* Installs the driver that the interrupt reaches; null for "no driver installed". Returns the
   one installed before. Process-wide, like host_bind. */
const MouseDriver* mouse_driver_bind(const MouseDriver* driver);
const MouseDriver* mouse_driver_bound(void);

/* Raises the interrupt with regs. With no driver installed no call is made and the registers
   come back as they went in, as from an interrupt without a handler. */
void mouse_interrupt(MouseRegisters* regs);

#ifdef __cplusplus
}
#endif

#endif
