/* The port layer: byte I/O at 16-bit I/O addresses, as the device routines use the port
   instructions, with the pause after a byte and a clock for the transmitter's time limit.
   C99; usable from C++. A host binds a back-end on the thread that calls the routines. */
#ifndef XBNATIVE_PORT_IO_H
#define XBNATIVE_PORT_IO_H

#include <stddef.h>
#include <stdint.h>
#include <xbnative/version.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Defaults of the two times. */
enum { PORT_PAUSE_DEFAULT = 2000, PORT_WAIT_LIMIT_DEFAULT = 1000000 };
/* Polls of a device through which a clock that reads the same is taken as standing still. */
enum { PORT_STILL_POLLS = 1000 };

/* What a back-end implements, with its own context. size is sizeof(PortBackend) as the
   back-end was compiled: the operations past it are taken as null. in, out and sleep are
   required (null: the empty bus's answer, nothing done, no sleep); clock is optional (null: the
   library's own monotonic clock); pause and wait_limit give the back-end's two times,
   PORT_PAUSE_DEFAULT and PORT_WAIT_LIMIT_DEFAULT when null.

   Every wait for a device ends: it lasts at most wait_limit microseconds on the back-end's
   clock, and a clock that reads the same through PORT_STILL_POLLS polls in a row is taken as
   standing still, the wait then going on for wait_limit microseconds of the library's own
   monotonic clock. So a back-end with no clock, or one that never moves, cannot hold a routine
   for ever. */
typedef struct PortBackend {
    size_t size; /* sizeof(PortBackend) */
    void* self;
    uint8_t (*in)(void* self, uint16_t address); /* an address with no device reads 0xFF */
    void (*out)(void* self, uint16_t address, uint8_t byte);
    uint64_t (*clock)(void* self);                    /* microseconds; never goes back */
    void (*sleep)(void* self, uint32_t microseconds); /* gives the time away, never spins */
    uint32_t (*pause)(void* self); /* microseconds to sleep after each byte sent to the display */
    uint32_t (*wait_limit)(void* self); /* microseconds the wait for a transmitter may last */
} PortBackend;

/* What an address with no device behind it reads. */
enum { PORT_NO_DEVICE = 0xFF };

/* Binds the back-end that the calling thread's port_* operations reach; returns the one bound
   before. With none bound the bus is empty: every address reads 0xFF, what is written is
   lost, and the clock is the library's own. */
const PortBackend* port_bind(const PortBackend* backend);
const PortBackend* port_bound(void); /* null when none is bound */

uint8_t port_in(uint16_t address);
void port_out(uint16_t address, uint8_t byte);
uint64_t port_clock(void);           /* the back-end's clock, or the library's own without one */
uint64_t port_monotonic_clock(void); /* the library's own clock: microseconds, never back */
void port_pause(void);               /* sleeps the bound back-end's pause; nothing when it is 0 */
uint32_t port_wait_limit(void);      /* the bound back-end's; 0 with none bound */

#ifdef __cplusplus
}
#endif

#endif
