/* The library's mouse driver, fed by an event source: the one driver every runtime puts behind
   the mouse routines (the shell's terminal, a Harbour GT, a Windows console). C99; usable from
   C++.

   The driver answers functions 0, 1, 2, 3, 4, 7 and 8 of the mouse driver interface over a
   text screen of rows x cols cells, 8 pixels a cell on both axes. After it is made, and after
   each reset (function 0), it spans the whole screen: limits from the first pixel to the last
   of the screen, the cursor in the middle, hidden (a show counter at -1; hides nest, a show
   while visible is ignored). Positions are held within the limits.

   The event source feeds it the pointer as the person moves it: its cell (in pixels) and the
   buttons held, event after event in the order they happened. The pointer may stand outside
   the limits: the cursor follows it as far as the limits let it, a button pressed there is not
   taken (the cursor is not where the pointer is) until it is released and pressed again inside,
   and a release always counts.

   Clicks between calls: every change of the buttons is one event, read once, in its place.
     - A status call (function 3) reads the oldest change not yet read: it reports the buttons
       after that change and the cell where it happened. With none left it reports the buttons
       held and the cursor as they are. So a press and its release that came in together
       between two status calls are seen by the next two, the press first, and two quick clicks
       give two presses.
     - An event reader that takes mouse events (Harbour's INKEY with a mask that takes them)
       reads a change with mouse_device_read: the change and those before it are read, and no
       status call reports them again.
     - A key read by a wait with no time limit that took no mouse events (INKEY(0) on the keys
       alone: a question waiting for its answer) drops the changes not yet read: nobody was
       reading the mouse then, and a click made during the question is not applied after it
       (mouse_device_keys_read). A wait with a time limit (a poll loop) keeps them for the
       status calls that follow it.
     - At most MOUSE_DEVICE_KEPT changes wait to be read; beyond them the oldest go.

   Threads: every function here may be called from any thread, at the same time as the
   routines use the driver on others; the driver's own lock is held only inside these calls
   and the driver's handler, never across a call out of the library. */
#ifndef XBNATIVE_MOUSE_DEVICE_H
#define XBNATIVE_MOUSE_DEVICE_H

#include <stddef.h>
#include <stdint.h>
#include <xbnative/mouse_driver.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { MOUSE_DEVICE_KEPT = 32 };

typedef struct MouseDevice MouseDevice;

/* One event of the pointer. */
typedef struct MouseEvent {
    size_t size;      /* sizeof(MouseEvent) as the source was compiled */
    int32_t x, y;     /* the pointer, in pixels: a cell's row and column times 8 */
    uint32_t buttons; /* held after the event: bit 0 left, bit 1 right, bit 2 middle */
    uint64_t time_us; /* when it happened, in microseconds on the source's own steady clock
                         (0 when the source does not know); kept with the change it makes */
} MouseEvent;

/* A driver for rows x cols cells (each 1 to 4095) with the given number of buttons; null when
   memory runs out. */
MouseDevice* mouse_device_create(int rows, int cols, unsigned buttons);
/* Destroys a device whose driver no thread has bound any more. */
void mouse_device_destroy(MouseDevice* device);
/* The driver to bind behind the mouse routines (mouse_driver_bind, RoutineContext); it lives
   as long as the device. */
MouseDriver* mouse_device_driver(MouseDevice* device);

/* Feeds one event. Returns the number of the button change it made (1, 2, ... in the order
   fed), or 0 when the buttons the driver holds did not change. */
uint64_t mouse_device_feed(MouseDevice* device, const MouseEvent* event);
/* An event reader has read change number `change`: it and those before it are read. */
void mouse_device_read(MouseDevice* device, uint64_t change);
/* Nonzero while change number `change` waits to be read (a status call has not reported it,
   no reader has read it, and it was not dropped). */
int mouse_device_unread(const MouseDevice* device, uint64_t change);
/* A key was read by a wait with no time limit that took no mouse events: the changes not yet
   read are dropped. */
void mouse_device_keys_read(MouseDevice* device);
/* The screen is rows x cols now: the next reset spans it, and limits that spanned the whole
   screen before span the new one. */
void mouse_device_resize(MouseDevice* device, int rows, int cols);

/* What the driver holds, for a source that shows the cursor or confines its own pointer. */
typedef struct MouseDeviceView {
    size_t size;                        /* sizeof(MouseDeviceView) as the caller was compiled */
    int visible;                        /* the cursor is shown (show counter 0) */
    int16_t x, y;                       /* the cursor in pixels */
    int16_t min_x, max_x, min_y, max_y; /* the limits */
    uint16_t buttons;                   /* held now */
    uint64_t positions_set;             /* count of positions set by function 0 or 4 */
} MouseDeviceView;
/* Fills view up to its size. */
void mouse_device_view(const MouseDevice* device, MouseDeviceView* view);

#ifdef __cplusplus
}
#endif

#endif
