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
   binding are made from this list.

   What each takes and gives, in the list's order. Parameters are by position from 1, typed as
   the runtime's VALTYPE letters: C character, N numeric (a fraction is cut toward zero), L
   logical, A array; a value passed by reference counts as its type. A bad call never raises an
   error: it gets the answer given for it.

   COUNTSTR(sub C, text C) -> N: how often sub occurs in text, occurrences not overlapping,
     compared byte for byte up to text's first NUL; 0 for an empty sub. .F. unless exactly two
     parameters, both C.
   PARSESTR(n N, delims C, text C) -> C: the n-th token (the first is 1) of text split at any
     byte of delims; leading delimiters are skipped and a run of them separates like one, so a
     token is never empty; text counts up to its first NUL and is left unchanged. "" when text
     has fewer than n tokens. .F. unless exactly three parameters of these types, or when delims
     is empty or n is below 1.
   SET_ATTRI(top N, left N, bottom N, right N [, colour N|C]) -> L: recolours the screen cells
     of rows top..bottom and columns left..right (both ends included, 0,0 the top-left cell),
     keeping their characters. colour: N, an attribute byte (its low 8 bits: 511 and -1 paint
     0xFF); C, a colour specification (its first 9 bytes, up to a comma: "W+/B", "I" the
     inverse of the current colour, "X" its background on itself); left out, or with 6 or more
     parameters, the inverse of the current colour. A rectangle partly off the screen is
     clipped. .T. once painted; .F., with nothing painted, for fewer than 4 parameters, a
     coordinate that is not N, a fifth parameter (of exactly five) neither N nor C, or a
     rectangle that is inverted or wholly off the screen.
   SCRCOMP(cells C) -> C: a saved screen image (2 bytes a cell, character then attribute)
     packed: a cell as its 2 bytes, 2 to 255 equal cells as the run FF count char attr, a lone
     cell whose character is 0xFF as a run of one. "" for "". .F. unless exactly one parameter,
     C of even length.
   SCRDECOMP(packed C) -> C: the cells again; a value cut off inside an element gives the cells
     of its complete elements. .F. unless exactly one parameter, C.
   The mouse family: positions in text cells, rows and columns counted from 0 at the top-left
     cell (the driver's pixels are 8 to a cell); the button bits 1 left, 2 right, 4 middle, each
     set while that button is held down. A missing or non-N parameter counts as 0. With mouse
     use off (ADM_ENABLE(.F.)) or no mouse driver, they make no driver call and give NIL, 0 for
     buttons and -1 for positions.
   ADM_SHOW() -> NIL: shows the mouse cursor; the driver is called only when it was hidden.
   ADM_HIDE() -> NIL: hides it; likewise only when it was shown.
   ADM_MOVE(row N, col N) -> NIL: puts the cursor on that cell (the driver keeps it within
     the limits).
   ADM_LIMIT(top N, left N, bottom N, right N) -> NIL: confines the cursor to rows top..bottom
     and columns left..right, both ends included; no parameters confine it to cell 0,0.
   ADM_BUTTON() -> N: the button bits now.
   ADM_ROW() -> N: the cursor's row, 0 to 8191 (the driver's coordinate read as unsigned).
   ADM_COLUMN() -> N: the cursor's column, likewise.
   ADM_STATUS(status A) -> N: the button bits; an array of 3 or more elements gets the buttons,
     the row and the column in elements 1 to 3 (a driver coordinate above 32767 read as
     negative, so a row may be below 0); any other parameter, or a shorter array, stays as it
     was.
   ADM_ENABLE([on L]) -> L: whether mouse use was on; exactly one parameter switches it (a
     value that is not L switches it off); none, or two or more, change nothing. No driver
     call, and the cursor stays as it is.
   KIJELZO(amount N, port N) -> NIL: shows the amount on the customer display: a 4-byte frame
     (six digits two to a byte, the leading zeros of the first four blanked as the nibble F,
     then the check byte 0xAA XOR the other three) to COM1 for port 1, COM2 for 0 or 2. A
     missing or non-N amount is 0, a missing or non-N port 0; an amount outside 0 to 999,999
     (or NaN) blanks the display (FF FF FF 55); any other port, NaN and the infinities
     included, sends nothing. */
/* What a routine reaches besides its parameters and result, the list's second column: a
   runtime binds the mouse driver for the routines that use the mouse, the ports for those that
   use the ports, and keeps its screen whole for those that save and restore it. */
enum { ROUTINE_USES_SCREEN = 1, ROUTINE_USES_MOUSE = 2, ROUTINE_USES_PORTS = 4 };

/* The list with its two columns, the name and what it uses, one routine a line:
   XBN_ROUTINE_LIST(X, U) expands X(NAME) U(NAME, USES) for each. */
/* clang-format off */
#define XBN_ROUTINE_LIST(X, U)                       \
    X(COUNTSTR)   U(COUNTSTR, 0)                     \
    X(PARSESTR)   U(PARSESTR, 0)                     \
    X(SET_ATTRI)  U(SET_ATTRI, ROUTINE_USES_SCREEN)  \
    X(SCRCOMP)    U(SCRCOMP, 0)                      \
    X(SCRDECOMP)  U(SCRDECOMP, 0)                    \
    X(ADM_SHOW)   U(ADM_SHOW, ROUTINE_USES_MOUSE)    \
    X(ADM_HIDE)   U(ADM_HIDE, ROUTINE_USES_MOUSE)    \
    X(ADM_MOVE)   U(ADM_MOVE, ROUTINE_USES_MOUSE)    \
    X(ADM_LIMIT)  U(ADM_LIMIT, ROUTINE_USES_MOUSE)   \
    X(ADM_BUTTON) U(ADM_BUTTON, ROUTINE_USES_MOUSE)  \
    X(ADM_ROW)    U(ADM_ROW, ROUTINE_USES_MOUSE)     \
    X(ADM_COLUMN) U(ADM_COLUMN, ROUTINE_USES_MOUSE)  \
    X(ADM_STATUS) U(ADM_STATUS, ROUTINE_USES_MOUSE)  \
    X(ADM_ENABLE) U(ADM_ENABLE, ROUTINE_USES_MOUSE)  \
    X(KIJELZO)    U(KIJELZO, ROUTINE_USES_PORTS)
/* clang-format on */
#define XBN_ROUTINE_NONE(...)
/* XBN_ROUTINES(X): X(NAME) for each; XBN_ROUTINES_USES(U): U(NAME, USES) for each. */
#define XBN_ROUTINES(X) XBN_ROUTINE_LIST(X, XBN_ROUTINE_NONE)
#define XBN_ROUTINES_USES(U) XBN_ROUTINE_LIST(XBN_ROUTINE_NONE, U)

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

/* One call of a routine with the context bound for it alone (0.3): routine_bind, the routine
   and the bind back in one step, with the runtime bound through host_call, so that the library
   reads each parameter from the runtime once in the call. The quickest call for a runtime that
   binds per call:
       routine_call(&context, entry->routine); */
void routine_call(const RoutineContext* context, HostRoutine routine);

/* The mouse module's initialisation, for native callers (a host's start-up, say): resets the
   bound mouse driver once, puts the cursor at the top-left cell and shows it. Returns
   adm_enabled: nonzero while mouse use is on, 0 when there is no mouse. */
int16_t adm_init(void);

#ifdef __cplusplus
}
#endif

#endif
