/* The mouse behind the mouse routines on Harbour: the library's mouse driver
   (xbnative/mouse_device.h), fed with the GT's mouse events, and the GT's mouse cursor shown
   as the driver holds it. The driver's state and its rules (the state after a reset, the hide
   counter, the limits, the clamping, the clicks between calls) are the library's alone; this
   file only reads the GT's events and shows the cursor.

   Reading the events: a GT layer of the binding's own, put over the running GT (hb_gtLoad,
   with the GT's table as its super table) when the first mouse routine runs:
   - every event the GT takes from the terminal passes its InkeyPut: a mouse event is fed to
     the driver there, with the cell the GT gives for it and the buttons its code tells, in the
     order the events come, before any reader sees it;
   - every INKEY passes its InkeyGet with INKEY's own mask and wait: the layer asks the GT for
     the mouse events too, gives INKEY those its mask takes (a button event that a status call
     has read already is not given again; one given is read, as the driver's rule has it) and
     drops the rest, the wait going on for the time it has left. A key that ends a wait with no
     time limit that took no button events tells the driver so (mouse_device_keys_read).
   The layer's own lock guards its list of the button events the GT holds, and is never held
   across a call into the GT or the driver. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xbnative/mouse_device.h>
#include <xbnative/sim.h>

#include "hbapigt.h"
#include "hbdate.h"
#include "hbgtcore.h"
#include "hbinit.h"
#include "hbthread.h"
#include "inkey.ch"
#include "xbnative_hb.h"

enum { CELL_PIXELS = 8 };
enum {
    BUTTON_EVENTS = INKEY_LDOWN | INKEY_LUP | INKEY_RDOWN | INKEY_RUP | INKEY_MMIDDLE,
    MOUSE_EVENTS = BUTTON_EVENTS | INKEY_MOVE | INKEY_MWHEEL
};

static MouseDevice* device; /* the driver over the GT's mouse; null with XBN_MOUSE */

/* ---- The GT's events ---- */

/* The event class of a key code (a bit of an event mask; 0 for a key) and the buttons it
   presses or releases. */
static int event_class(int key, unsigned* down, unsigned* up) {
    *down = *up = 0;
    switch (hb_inkeyKeyStd(key)) {
        case K_MOUSEMOVE:
        case K_MMLEFTDOWN:
        case K_MMRIGHTDOWN:
        case K_MMMIDDLEDOWN:
            return INKEY_MOVE;
        case K_LBUTTONDOWN:
        case K_LDBLCLK:
            *down = 1;
            return INKEY_LDOWN;
        case K_LBUTTONUP:
            *up = 1;
            return INKEY_LUP;
        case K_RBUTTONDOWN:
        case K_RDBLCLK:
            *down = 2;
            return INKEY_RDOWN;
        case K_RBUTTONUP:
            *up = 2;
            return INKEY_RUP;
        case K_MBUTTONDOWN:
        case K_MDBLCLK:
            *down = 4;
            return INKEY_MMIDDLE;
        case K_MBUTTONUP:
            *up = 4;
            return INKEY_MMIDDLE;
        case K_MWFORWARD:
        case K_MWBACKWARD:
        case K_MWLEFT:
        case K_MWRIGHT:
            return INKEY_MWHEEL;
        default:
            return 0;
    }
}

/* The button events the GT holds, in order, each with the number of the change it made in the
   driver (0 for none); and the buttons the events have left held. */
enum { HELD_EVENTS = 256 };
static struct {
    HB_CRITICAL_T lock; /* Harbour's own lock; zero: ready to use */
    uint64_t change[HELD_EVENTS];
    unsigned head, count;
    unsigned held;
} events;

static HB_GT_FUNCS super_table;
#define HB_GTSUPER (&super_table)

/* ---- The screen through a resize ----
   The application's screen keeps the size it was drawn for (the GT's when the layer went on,
   or the last SETMODE's). A terminal smaller than that shows a notice and no key acts, the
   pointer over the notice moves nothing; back at size (or larger), the screen comes back as it
   was, drawn whole. Kept under the GT's own lock, in the GT's calls. */
static struct {
    int rows, cols; /* the application's screen */
    int small;      /* the terminal is smaller than that */
    void* saved;    /* the application's screen while the notice shows */
} view_size;

static void notice(PHB_GT gt, int rows, int cols) {
    char line[3][96];
    snprintf(line[0], sizeof line[0], "The terminal is too small for this screen.");
    snprintf(line[1], sizeof line[1], "It needs %d x %d (columns x rows); it has %d x %d.",
             view_size.cols, view_size.rows, cols, rows);
    snprintf(line[2], sizeof line[2], "Enlarge it, and the screen comes back.");
    HB_GTSELF_SCROLL(gt, 0, 0, rows - 1, cols - 1, 0x07, ' ', 0, 0);
    const int top = rows > 3 ? (rows - 3) / 2 : 0;
    for (int i = 0; i < 3 && top + i < rows; ++i) {
        HB_SIZE n = strlen(line[i]);
        if (n > (HB_SIZE)cols) n = (HB_SIZE)cols;
        HB_GTSELF_PUTTEXT(gt, top + i, (cols - (int)n) / 2, 0x07, line[i], n);
    }
    HB_GTSELF_REFRESH(gt);
}

static HB_BOOL layer_resize(PHB_GT gt, int rows, int cols) {
    if (rows < view_size.rows || cols < view_size.cols) {
        if (!view_size.small) {
            const HB_SIZE size =
                HB_GTSELF_RECTSIZE(gt, 0, 0, view_size.rows - 1, view_size.cols - 1);
            view_size.saved = malloc(size ? size : 1);
            if (view_size.saved)
                HB_GTSELF_SAVE(gt, 0, 0, view_size.rows - 1, view_size.cols - 1, view_size.saved);
            view_size.small = 1;
        }
        const HB_BOOL done = HB_GTSUPER_RESIZE(gt, rows, cols);
        notice(gt, rows, cols);
        return done;
    }
    /* At size or larger: the application's screen, as it was. */
    const HB_BOOL done = HB_GTSUPER_RESIZE(gt, view_size.rows, view_size.cols);
    if (view_size.small) {
        view_size.small = 0;
        if (view_size.saved) {
            HB_GTSELF_REST(gt, 0, 0, view_size.rows - 1, view_size.cols - 1, view_size.saved);
            free(view_size.saved);
            view_size.saved = NULL;
        }
    }
    HB_GTSELF_EXPOSEAREA(gt, 0, 0, view_size.rows - 1, view_size.cols - 1);
    HB_GTSELF_REFRESH(gt);
    return done;
}

static HB_BOOL layer_setmode(PHB_GT gt, int rows, int cols) {
    const HB_BOOL done = HB_GTSUPER_SETMODE(gt, rows, cols);
    if (done && !view_size.small) HB_GTSELF_GETSIZE(gt, &view_size.rows, &view_size.cols);
    return done;
}

static void layer_put(PHB_GT gt, int key) {
    unsigned down, up;
    if (view_size.small && event_class(key, &down, &up)) return; /* over the notice */
    if (event_class(key, &down, &up)) {
        int row = 0, col = 0;
        HB_GTSELF_MOUSEGETPOS(gt, &row, &col);
        hb_threadEnterCriticalSection(&events.lock);
        events.held = (events.held | down) & ~up;
        const MouseEvent ev = {sizeof ev, col * CELL_PIXELS, row * CELL_PIXELS, events.held,
                               (uint64_t)hb_dateMilliSeconds() * 1000};
        /* Fed under the list's lock, so that the list keeps the order the driver has; the
           driver calls out to nothing. */
        const uint64_t change = mouse_device_feed(device, &ev);
        if (down | up) {
            if (events.count == HELD_EVENTS) { /* the oldest goes, as the GT's buffer drops it */
                events.head = (events.head + 1) % HELD_EVENTS;
                --events.count;
            }
            events.change[(events.head + events.count++) % HELD_EVENTS] = change;
        }
        hb_threadLeaveCriticalSection(&events.lock);
    }
    HB_GTSUPER_INKEYPUT(gt, key);
}

/* The change of the oldest button event the GT held, now that a reader has taken it. */
static uint64_t taken_change(void) {
    uint64_t change = 0;
    hb_threadEnterCriticalSection(&events.lock);
    if (events.count) {
        change = events.change[events.head];
        events.head = (events.head + 1) % HELD_EVENTS;
        --events.count;
    }
    hb_threadLeaveCriticalSection(&events.lock);
    return change;
}

static void layer_reset(PHB_GT gt) {
    hb_threadEnterCriticalSection(&events.lock);
    events.count = 0;
    hb_threadLeaveCriticalSection(&events.lock);
    HB_GTSUPER_INKEYRESET(gt);
}

static int layer_get(PHB_GT gt, HB_BOOL wait, double seconds, int mask) {
    const int untimed = wait && seconds <= 0;
    const HB_MAXUINT end =
        wait && seconds > 0 ? hb_dateMilliSeconds() + (HB_MAXUINT)(seconds * 1000) : 0;
    for (;;) {
        HB_BOOL wait_now = wait;
        double left = seconds;
        if (end) {
            const HB_MAXUINT now = hb_dateMilliSeconds();
            if (now >= end) return 0;
            /* What is left of the wait, in whole milliseconds; a wait too short for the GT to
               tell from none (which would be a wait for ever) is a look without waiting. */
            left = (double)(end - now) / 1000;
            if (end - now < 10) wait_now = HB_FALSE;
        }
        const int key = HB_GTSUPER_INKEYGET(gt, wait_now, left, mask | MOUSE_EVENTS);
        unsigned down, up;
        const int kind = event_class(key, &down, &up);
        if (!kind) {
            if (key && view_size.small && key != HB_K_RESIZE) continue; /* no key acts */
            if (key && untimed && !(mask & BUTTON_EVENTS)) mouse_device_keys_read(device);
            if (key || !wait || !wait_now) return key;
            continue; /* the GT's own wait ended early */
        }
        const uint64_t change = (down | up) ? taken_change() : 0;
        if (mask & kind) {
            if (!change) return key;
            if (mouse_device_unread(device, change)) {
                mouse_device_read(device, change);
                return key;
            }
            /* a status call read this change already: it is not read twice */
        }
        /* dropped: the wait goes on for the time it has left */
    }
}

static HB_BOOL layer_init(PHB_GT_FUNCS table) {
    table->InkeyPut = layer_put;
    table->InkeyGet = layer_get;
    table->InkeyReset = layer_reset;
    table->Resize = layer_resize;
    table->SetMode = layer_setmode;
    return HB_TRUE;
}

#define HB_GT_NAME XBNM
static int layer_id;
#define HB_GTID_PTR (&layer_id)
#define hb_gt_FuncInit layer_init
#include "hbgtreg.h"

/* Puts the layer over the GT of the calling thread, once. */
static void put_layer(void) {
    static HB_CRITICAL_NEW(put_lock);
    static int put;
    hb_threadEnterCriticalSection(&put_lock);
    const int was_put = put;
    put = 1;
    hb_threadLeaveCriticalSection(&put_lock);
    if (was_put) return;
    PHB_GT gt = hb_gt_Base();
    if (!gt) return;
    HB_GTSELF_GETSIZE(gt, &view_size.rows, &view_size.cols);
    hb_gtLoad(HB_GT_DRVNAME(HB_GT_NAME), gt, &super_table);
    hb_gt_BaseFree(gt);
}

/* ---- The cursor, as the driver holds it ---- */

/* What the GT was last given, so that it is given only what changed. */
static struct {
    HB_CRITICAL_T lock; /* Harbour's own lock; zero: ready to use */
    int visible;        /* -1 before the first */
    uint64_t positions_set;
} given = {.visible = -1};

static void show_cursor(void) {
    MouseDeviceView view;
    memset(&view, 0, sizeof view);
    view.size = sizeof view;
    mouse_device_view(device, &view);
    hb_threadEnterCriticalSection(&given.lock);
    const int show = view.visible != given.visible;
    const int move = view.positions_set != given.positions_set;
    given.visible = view.visible;
    given.positions_set = view.positions_set;
    hb_threadLeaveCriticalSection(&given.lock);
    if (move) hb_mouseSetPos(view.y / CELL_PIXELS, view.x / CELL_PIXELS);
    if (show) hb_mouseSetCursor(view.visible ? HB_TRUE : HB_FALSE);
}

/* ---- The driver ---- */

/* The driver is made once, by the first thread to call a mouse routine. What it needs of the
   GT is read before, outside the once: a GT call can wait for the VM (a collection stopping
   every thread), and a thread waiting in the once could not be stopped. */
static HB_CRITICAL_NEW(mouse_once);
static HB_COUNTER mouse_made; /* read and set through hb_atomic_get and hb_atomic_set */
static MouseDriver* mouse_driver;
static XBN_HB_THREAD_LOCAL int screen_rows, screen_cols, gt_buttons;

static void make_driver(void) {
    const char* choice = getenv("XBN_MOUSE");
    if (choice && strcmp(choice, "none") == 0) return;
    if (choice && strcmp(choice, "sim") == 0) {
        SimMouse* sim = sim_mouse_create(screen_rows, screen_cols, 3);
        mouse_driver = sim ? sim_mouse_driver(sim) : NULL;
        return;
    }
    /* On a GT with no mouse the driver stands there all the same, and no event comes. */
    device =
        mouse_device_create(screen_rows, screen_cols, (unsigned)(gt_buttons > 0 ? gt_buttons : 2));
    mouse_driver = mouse_device_driver(device);
}

static void made(void) {
    hb_threadEnterCriticalSection(&mouse_once);
    if (!hb_atomic_get(&mouse_made)) {
        make_driver();
        hb_atomic_set(&mouse_made, 1);
    }
    hb_threadLeaveCriticalSection(&mouse_once);
}

MouseDriver* xbn_hb_mouse(void) {
    if (!hb_atomic_get(&mouse_made)) {
        screen_rows = hb_gtMaxRow() + 1;
        screen_cols = hb_gtMaxCol() + 1;
        gt_buttons = hb_mouseCountButton();
        made();
    }
    return mouse_driver;
}

void xbn_hb_mouse_before(void) {
    if (!xbn_hb_mouse() || !device) return;
    put_layer();
    mouse_device_resize(device, hb_gtMaxRow() + 1, hb_gtMaxCol() + 1);
    hb_inkeyPoll(); /* the GT takes what the terminal has sent, and the layer feeds it */
}

void xbn_hb_mouse_after(void) {
    if (device) show_cursor();
}
