/* The serial ports as the display routine sees them: an 8250-compatible UART at COM1 and at
   COM2, of which the line status and transmitter holding registers are used. C99. */
#ifndef XBNATIVE_UART_H
#define XBNATIVE_UART_H

/* I/O base addresses, and the register offsets from a base: the UART decodes base + 0 to
   base + 7. One enumeration, so that a base plus an offset is plain arithmetic in C++ too. */
enum {
    UART_COM1_BASE = 0x3F8,
    UART_COM2_BASE = 0x2F8,
    UART_REGISTERS = 8,
    UART_THR = 0, /* transmitter holding register, written: the byte to send */
    UART_LSR = 5, /* line status register, read: the transmitter's state */
    UART_MSR = 6  /* modem status register, read-only */
};

/* Line status bits. */
enum {
    UART_LSR_THRE = 0x20, /* transmitter holding register empty */
    UART_LSR_TEMT = 0x40  /* transmitter empty: nothing left on the line */
};

enum { UART_DEFAULT_BAUD = 9600 };

#endif
