/* The serial ports of the customer display under Harbour: COM1 and COM2 on a bus of the
   library's, each simulated (it sends nothing out; SIM_SENT shows what it took) or mapped to
   a device, by the environment (XBN_COM1, XBN_COM2, XBN_BAUD) so that an unchanged
   application works, or by XBN_PORT( nCom, cDevice [, nBaud] ). */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xbnative/serial.h>
#include <xbnative/sim.h>
#include <xbnative/uart.h>

#include "hbapi.h"
#include "hbapierr.h"
#include "hbapiitm.h"
#include "hbinit.h"
#include "hbthread.h"
#include "xbnative_hb.h"

enum { ERROR_SIZE = 512 };

/* The ports of the process: one bus, rebuilt whenever a mapping changes. A routine holds the
   lock from its first port access to its return (xbn_hb_ports_done), so its frame goes out
   whole and XBN_PORT changes a port only between frames; SIM_SENT and XBN_PORT hold it too.
   The routine makes no call into the VM once it touches a port (KIJELZO sets its result
   first), so no lock of ours is held across one. */
static HB_CRITICAL_NEW(lock); /* Harbour's own lock: the binding builds with any compiler */
static XBN_HB_THREAD_LOCAL int frame_held; /* this thread's routine holds the lock */

/* The lock, for the rest of the routine's call. */
static void hold_for_frame(void) {
    if (frame_held) return;
    hb_threadEnterCriticalSection(&lock);
    frame_held = 1;
}

void xbn_hb_ports_done(void) {
    if (!frame_held) return;
    frame_held = 0;
    hb_threadLeaveCriticalSection(&lock);
}
static int environment_read;
static char* path[2]; /* the device of COM1 and COM2; null: simulated */
static unsigned baud[2];
/* XBN_BAUD: the speed of the simulated ports, and of the mapped ones unless XBN_PORT says */
static unsigned default_baud = UART_DEFAULT_BAUD;
static UartBus* bus;
static int simulated_time; /* the bus keeps time of its own: each pause moves it on */
/* On a bus of simulated time, the part of the bus's time that the thread's own accesses and
   pauses took: what its waits for the transmitter are measured on. The bus's time also moves
   with every other thread's pauses, so a thread only held up by the scheduler would otherwise
   find its wait of a second long over and drop its frame. */
static XBN_HB_THREAD_LOCAL uint64_t own_time;
static char pending[ERROR_SIZE]; /* the environment's mapping that failed, until raised */

static void set_path(int com, const char* device) {
    free(path[com - 1]);
    path[com - 1] = device && *device ? strdup(device) : NULL;
}

enum { MOST_BAUD = 4000000 };

static int is_blank(char c) {
    return c == ' ' || c == '\t';
}

/* A speed from text: digits, with blanks on either side or neither; 0 when it is not a whole
   number from 1 to MOST_BAUD. */
static unsigned parse_baud(const char* text) {
    while (is_blank(*text)) ++text;
    unsigned long n = 0;
    const char* digit = text;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        n = n * 10 + (unsigned long)(*digit - '0');
        if (n > MOST_BAUD) return 0;
    }
    if (digit == text) return 0;
    while (is_blank(*digit)) ++digit;
    return *digit || n == 0 ? 0 : (unsigned)n;
}

static void read_environment(void) {
    if (environment_read) return;
    environment_read = 1;
    const char* speed = getenv("XBN_BAUD");
    if (speed && *speed) {
        const unsigned n = parse_baud(speed);
        if (n)
            default_baud = n;
        else
            snprintf(pending, sizeof pending, "XBN_BAUD: '%s' is not a speed", speed);
    }
    for (int com = 1; com <= 2; ++com) {
        const char* name = com == 1 ? "XBN_COM1" : "XBN_COM2";
        set_path(com, getenv(name));
        baud[com - 1] = default_baud;
    }
}

/* A new bus for the mappings: real time when a device is mapped (a tty takes its time), the
   bus's own otherwise. A mapping that fails is dropped, its port simulated from then on: the
   reason goes into error for the port asked about (0: none), into pending for the others. */
static void rebuild(int asked, char* error) {
    if (bus) uart_bus_destroy(bus);
    const int timing = path[0] || path[1] ? UART_BUS_SYSTEM_TIME : UART_BUS_SIMULATED_TIME;
    simulated_time = timing == UART_BUS_SIMULATED_TIME;
    bus = uart_bus_create(timing, default_baud);
    for (int com = 1; com <= 2; ++com) {
        if (!path[com - 1]) continue;
        char reason[ERROR_SIZE] = "memory exhausted";
        if (bus && uart_bus_open_serial(bus, com, path[com - 1], baud[com - 1], reason,
                                        sizeof reason) == 0)
            continue;
        if (com == asked)
            snprintf(error, ERROR_SIZE, "COM%d: %s", com, reason);
        else if (!pending[0])
            snprintf(pending, sizeof pending, "XBN_COM%d: %s", com, reason);
        set_path(com, NULL);
    }
}

static const PortBackend* bus_backend(void) {
    if (!bus && !environment_read) {
        read_environment();
        rebuild(0, NULL);
    }
    return bus ? uart_bus_backend(bus) : NULL;
}

/* ---- The back-end the routines are bound to: each access on the current bus ---- */

/* The bus's time that the calling thread's own access took (the lock held), added up in its
   own_time. */
static uint64_t time_before(const PortBackend* b) {
    return simulated_time ? b->clock(b->self) : 0;
}

static void time_after(const PortBackend* b, uint64_t before) {
    if (simulated_time) own_time += b->clock(b->self) - before;
}

static uint8_t ports_in(void* self, uint16_t address) {
    (void)self;
    hold_for_frame();
    const PortBackend* b = bus_backend();
    uint8_t byte = 0xFF;
    if (b) {
        const uint64_t before = time_before(b);
        byte = b->in(b->self, address);
        time_after(b, before);
    }
    return byte;
}

static void ports_out(void* self, uint16_t address, uint8_t byte) {
    (void)self;
    hold_for_frame();
    const PortBackend* b = bus_backend();
    if (b) {
        const uint64_t before = time_before(b);
        b->out(b->self, address, byte);
        time_after(b, before);
    }
}

static uint64_t ports_clock(void* self) {
    (void)self;
    hold_for_frame();
    const PortBackend* b = bus_backend();
    const uint64_t now = !b ? 0 : simulated_time ? own_time : b->clock(b->self);
    return now;
}

static void ports_sleep(void* self, uint32_t microseconds) {
    (void)self;
    hold_for_frame();
    const PortBackend* b = bus_backend();
    if (b) {
        const uint64_t before = time_before(b);
        b->sleep(b->self, microseconds);
        time_after(b, before);
    }
}

/* The two times are the defaults: pause and wait_limit are left null. */
static const PortBackend ports = {sizeof(PortBackend), NULL,        ports_in, ports_out,
                                  ports_clock,         ports_sleep, NULL,     NULL};

const PortBackend* xbn_hb_ports(void) {
    return &ports;
}

/* ---- Errors: the runtime's own, so the application's error handler sees them ---- */

/* The sub-code is the code itself, which the runtime's default handler shows: "XBN/21". */
static void raise_error(HB_ERRCODE code, const char* description, const char* operation) {
    PHB_ITEM error =
        hb_errRT_New(ES_ERROR, "XBN", code, code, description, operation, 0, EF_CANDEFAULT);
    hb_errLaunch(error);
    hb_itemRelease(error);
}

void xbn_hb_ports_report(const char* operation) {
    char error[ERROR_SIZE];
    hb_threadEnterCriticalSection(&lock);
    strcpy(error, pending);
    pending[0] = '\0';
    hb_threadLeaveCriticalSection(&lock);
    if (error[0]) raise_error(EG_OPEN, error, operation);
}

/* A port number parameter: 1 or 2, or 0 (with an argument error raised) for anything else. */
static int com_param(const char* operation) {
    const double com = HB_ISNUM(1) ? hb_parnd(1) : 0;
    if (com == 1 || com == 2) return (int)com;
    hb_errRT_BASE(EG_ARG, 3012, "the port number must be 1 (COM1) or 2 (COM2)", operation,
                  HB_ERR_ARGS_BASEPARAMS);
    return 0;
}

/* XBN_PORT( nCom, cDevice [, nBaud] ): COM nCom is the device from now on (raw, 8N1 at nBaud,
   9600 or XBN_BAUD by default); an empty or missing device makes it simulated again. .T. when
   the port is as asked; .F. after the error when the device cannot be opened. A speed that is
   no whole number from 1 to MOST_BAUD (NaN among them), or a device name with a NUL byte in
   it, is an argument error. */
HB_FUNC(XBN_PORT) {
    const int com = com_param("XBN_PORT");
    if (!com) return;
    const double speed = HB_ISNUM(3) ? hb_parnd(3) : 0;
    if (!(HB_ISCHAR(2) || HB_ISNIL(2)) || !(HB_ISNUM(3) || HB_ISNIL(3)) ||
        (HB_ISNUM(3) && !(speed >= 1 && speed <= MOST_BAUD && speed == (double)(long)speed))) {
        hb_errRT_BASE(EG_ARG, 3012,
                      "takes a port number, a device and an optional speed (a whole number "
                      "from 1 to 4000000)",
                      "XBN_PORT", HB_ERR_ARGS_BASEPARAMS);
        return;
    }
    if (HB_ISCHAR(2) && strlen(hb_parc(2)) != (size_t)hb_parclen(2)) {
        char why[ERROR_SIZE];
        snprintf(why, sizeof why, "the device name holds a NUL byte after '%.200s'", hb_parc(2));
        hb_errRT_BASE(EG_ARG, 3012, why, "XBN_PORT", HB_ERR_ARGS_BASEPARAMS);
        return;
    }
    char error[ERROR_SIZE] = "";
    hb_threadEnterCriticalSection(&lock);
    read_environment();
    set_path(com, hb_parc(2));
    baud[com - 1] = HB_ISNUM(3) ? (unsigned)speed : default_baud;
    rebuild(com, error);
    hb_threadLeaveCriticalSection(&lock);
    /* One error a call: the environment's, if any, comes with the next one. */
    if (error[0])
        raise_error(EG_OPEN, error, "XBN_PORT");
    else
        xbn_hb_ports_report("XBN_PORT");
    hb_retl(error[0] == '\0');
}

/* SIM_SENT( nCom ): the bytes COM nCom has taken, as the shell's SIM_SENT. */
HB_FUNC(SIM_SENT) {
    const int com = com_param("SIM_SENT");
    if (!com) return;
    hb_threadEnterCriticalSection(&lock);
    const size_t size = bus ? uart_bus_sent(bus, com, NULL, 0) : 0;
    char* bytes = hb_xgrab(size + 1);
    if (bus) uart_bus_sent(bus, com, (unsigned char*)bytes, size);
    hb_threadLeaveCriticalSection(&lock);
    hb_retclen_buffer(bytes, size);
}

/* XBN_PORT and SIM_SENT in the VM's symbol table, as the routines are, so that a macro call or
   hb_ExecFromArray finds them in a program that never names them: this file is linked into
   every program that calls a routine. */
#define XBN_HB_SYMBOL(name) {#name, {HB_FS_PUBLIC | HB_FS_LOCAL}, {HB_FUNCNAME(name)}, NULL},
HB_INIT_SYMBOLS_BEGIN(xbn_hb_port_symbols)
XBN_HB_SYMBOL(XBN_PORT)
XBN_HB_SYMBOL(SIM_SENT)
HB_INIT_SYMBOLS_END(xbn_hb_port_symbols)
#undef XBN_HB_SYMBOL

#if defined(HB_PRAGMA_STARTUP)
#pragma startup xbn_hb_port_symbols
#elif defined(HB_DATASEG_STARTUP)
#define HB_DATASEG_BODY HB_DATASEG_FUNC(xbn_hb_port_symbols)
#include "hbiniseg.h"
#endif
