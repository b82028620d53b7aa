/* The operating system's serial ports as COM1 or COM2 of a UartBus (xbnative/sim.h): the port
   takes the place of the simulated UART, and every byte the routines send leaves unaltered.
   C99; usable from C++. */
#ifndef XBNATIVE_SERIAL_H
#define XBNATIVE_SERIAL_H

#include <stddef.h>
#include <xbnative/sim.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens path (a tty device such as /dev/ttyUSB0, or a pseudo-terminal; on Windows a port name
   such as COM3) raw at baud 8N1, no flow control, and attaches it as COM com (1 or 2) of bus.
   Returns 0; or -1 with the reason, naming the path, in error (cut to error_size bytes with a
   NUL; error may be null). */
int uart_bus_open_serial(UartBus* bus, int com, const char* path, unsigned baud, char* error,
                         size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
