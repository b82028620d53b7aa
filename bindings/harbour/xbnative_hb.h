/* The Harbour binding's parts, as its files see each other: the host runtime over the extend
   API and the GT, the mouse driver over the GT's mouse, the serial ports of the customer
   display. */
#ifndef XBNATIVE_HB_H
#define XBNATIVE_HB_H

#include <xbnative/host.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/port_io.h>

/* A variable of each thread's own, in every C compiler Harbour builds with: Microsoft's C
   before C11 has no _Thread_local. */
#if defined(_MSC_VER) && !defined(__clang__)
#define XBN_HB_THREAD_LOCAL __declspec(thread)
#else
#define XBN_HB_THREAD_LOCAL _Thread_local
#endif

/* The host runtime every routine call binds: stateless, the runtime's own state is the VM's. */
extern const HostRuntime xbn_hb_host;

/* The driver behind the mouse routines: the GT's mouse, or what XBN_MOUSE chooses ("sim": the
   simulated driver, as the shell has it; "none": no driver). One for the process, as the
   screen's mouse is one; null when there is none. */
MouseDriver* xbn_hb_mouse(void);
/* Around each mouse routine, on its thread, with no lock held: what the GT shows is read
   before, and what the routine changed is given to the GT after. */
void xbn_hb_mouse_before(void);
void xbn_hb_mouse_after(void);

/* The back-end behind the customer display: COM1 and COM2, each simulated or mapped to a
   device (XBN_COM1, XBN_COM2, XBN_BAUD, or XBN_PORT). One for the process, as the ports are. */
const PortBackend* xbn_hb_ports(void);
/* Raises, once, the error of a port the environment maps and that could not be opened. Called
   after a routine returns, so the routine itself never meets a runtime error. */
void xbn_hb_ports_report(const char* operation);
/* After a routine that used the ports returns, on its thread: lets the ports go to the other
   threads (its accesses held them from the first, so that its frame went out whole). */
void xbn_hb_ports_done(void);

#endif
