/* The simulated devices, for hosts and tests: a simulated mouse driver to bind behind the
   mouse routines, and a bus of I/O addresses with an 8250 UART at COM1 and COM2 to bind behind
   the customer display. C99; usable from C++. */
#ifndef XBNATIVE_SIM_H
#define XBNATIVE_SIM_H

#include <stddef.h>
#include <stdint.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/port_io.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The simulated mouse driver ----
   Functions 0, 1, 2, 3, 4, 7 and 8 of the mouse driver interface over a text screen of rows x
   cols cells, 8 pixels a cell on both axes: the cursor within its limits, a show counter
   (hidden after a reset) and the buttons held. It is the library's driver of
   xbnative/mouse_device.h, with its state set directly, as a test sets it (a move or a button
   set here makes no change to be read). Safe when threads share it: each function here and its
   handler take its own lock, held only inside them. */
typedef struct SimMouse SimMouse;

/* A driver for rows x cols cells (each 1 to 4095) with the given number of buttons, in the
   state of a reset; null when memory runs out. */
SimMouse* sim_mouse_create(int rows, int cols, unsigned buttons);
void sim_mouse_destroy(SimMouse* mouse);
/* The driver to bind with mouse_driver_bind; it lives as long as the simulation. */
MouseDriver* sim_mouse_driver(SimMouse* mouse);
/* The handler and context, for a MouseDriver of one's own around this simulation. */
void sim_mouse_interrupt(void* mouse, MouseRegisters* regs);

/* Physical input: the pointer to pixel x, y (kept within the limits); the buttons held, bit 0
   left, bit 1 right, bit 2 middle. */
void sim_mouse_move(SimMouse* mouse, int x, int y);
void sim_mouse_set_buttons(SimMouse* mouse, unsigned bits);

/* What the driver holds. */
typedef struct SimMouseState {
    int16_t x, y;                       /* the cursor in pixels */
    uint16_t buttons;                   /* held now */
    int show_counter;                   /* 0 visible; below 0 hidden, one step a hide */
    int16_t min_x, max_x, min_y, max_y; /* the limits */
} SimMouseState;
void sim_mouse_state(const SimMouse* mouse, SimMouseState* state);

/* ---- The bus of COM1 and COM2 ----
   Threads may share a bus: each port access, the clock and uart_bus_sent hold the bus's lock,
   so every byte is taken whole and in order. The bytes of frames that two threads send at once
   may interleave: a host whose threads share a port holds it for a whole call, as the Harbour
   binding does. */
typedef struct UartBus UartBus;

/* With UART_BUS_SIMULATED_TIME the bus keeps its own clock (1 microsecond a port access, plus
   what is slept), so a run never waits; with UART_BUS_SYSTEM_TIME it uses the steady clock and
   really sleeps. */
enum { UART_BUS_SIMULATED_TIME = 0, UART_BUS_SYSTEM_TIME = 1 };

/* A bus with a simulated UART at COM1 and COM2 at baud (8N1; 0 for 9600); null when memory
   runs out. */
UartBus* uart_bus_create(int timing, unsigned baud);
void uart_bus_destroy(UartBus* bus);
/* The back-end to bind with port_bind or routine_bind; it lives as long as the bus. */
const PortBackend* uart_bus_backend(const UartBus* bus);
/* The bus's two times in microseconds (PORT_PAUSE_DEFAULT and PORT_WAIT_LIMIT_DEFAULT at
   first): the pause after each byte sent to the display and how long the wait for a
   transmitter may last. May be called while routines use the bus on other threads. */
void uart_bus_set_times(UartBus* bus, uint32_t pause, uint32_t wait_limit);
/* The last bytes the transmitter of COM com (1 or 2) has taken, in order: each port keeps the
   last UART_SENT_KEPT of them (older ones are dropped, so a port that sends all day holds no
   more). Copies at most capacity of them into buffer (which may be null when capacity is 0)
   and returns how many are kept. */
enum { UART_SENT_KEPT = 4096 };
size_t uart_bus_sent(const UartBus* bus, int com, unsigned char* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
