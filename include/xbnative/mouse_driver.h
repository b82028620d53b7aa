/* The mouse driver call, "interrupt 33h": four registers in, the same four back as the driver
   left them. It reaches whichever driver the host program installed. Usable from C and C++. */
#ifndef XBNATIVE_MOUSE_DRIVER_H
#define XBNATIVE_MOUSE_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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
