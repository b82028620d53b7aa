/* The routines the application calls by name, in one list, and the table that finds them.
   C99; usable from C++. Each routine takes no native arguments: it reads its parameters and
   sets its result through the host_* operations (xbnative/host.h). */
#ifndef XBNATIVE_ROUTINES_H
#define XBNATIVE_ROUTINES_H

#include <stddef.h>
#include <stdint.h>
#include <xbnative/host.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/port_io.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every routine, once: XBN_ROUTINES(X) expands X(NAME) for each. The routine table and every
   binding are made from this list. */
#define XBN_ROUTINES(X) \
    X(COUNTSTR)         \
    X(PARSESTR)         \
    X(SET_ATTRI)        \
    X(SCRCOMP)          \
    X(SCRDECOMP)        \
    X(ADM_SHOW)         \
    X(ADM_HIDE)         \
    X(ADM_MOVE)         \
    X(ADM_LIMIT)        \
    X(ADM_BUTTON)       \
    X(ADM_ROW)          \
    X(ADM_COLUMN)       \
    X(ADM_STATUS)       \
    X(ADM_ENABLE)       \
    X(KIJELZO)

#define XBN_DECLARE_ROUTINE(name) void name(void);
XBN_ROUTINES(XBN_DECLARE_ROUTINE)
#undef XBN_DECLARE_ROUTINE

/* The routine table: names upper case, at most 10 characters. */
typedef struct RoutineEntry {
    const char* name;
    HostRoutine routine;
} RoutineEntry;

/* Finds a routine as the xBase language does: case-insensitive, significant to 10 characters.
   Null when there is none. */
const RoutineEntry* routine_find(const char* name, size_t length);
/* The whole table, and its size. */
const RoutineEntry* routine_table(size_t* count);

/* What the routines of the calling thread run against, bound in one step: the runtime, the
   mouse driver (null: none installed) and the port back-end (null: the empty bus). size is
   sizeof(RoutineContext) as the caller was compiled; members past it read as null. */
typedef struct RoutineContext {
    size_t size; /* sizeof(RoutineContext) */
    const HostRuntime* host;
    MouseDriver* mouse;
    const PortBackend* ports;
} RoutineContext;

/* Binds the context's runtime, mouse driver and ports on the calling thread (a null context
   binds none of them), as host_bind, mouse_driver_bind and port_bind would one by one. When
   before is not null it is filled, up to its size, with the three bound until now: a context
   to bind back after the call.
       RoutineContext before = {sizeof before};
       routine_bind(&context, &before);
       routine();
       routine_bind(&before, NULL); */
void routine_bind(const RoutineContext* context, RoutineContext* before);

/* The mouse module's initialisation, for native callers (a host's start-up, say): resets the
   bound mouse driver once, puts the cursor at the top-left cell and shows it. Returns
   adm_enabled: nonzero while mouse use is on, 0 when there is no mouse. */
int16_t adm_init(void);

#ifdef __cplusplus
}
#endif

#endif
