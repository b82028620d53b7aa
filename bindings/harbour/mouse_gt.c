/* The mouse driver behind the mouse routines, over the GT's mouse: the driver functions of
   interrupt 33h answered from the GT's position and buttons, in driver pixels, 8 to a cell,
   kept as a driver keeps them (hidden after a reset, nested hides, positions within the
   limits).

   The routine holds the library's mouse lock while it calls the driver, and a GT call can wait
   for the VM (a collection that stops every thread, say), so the driver never calls the GT:
   the binding reads what the GT shows before a mouse routine (xbn_hb_mouse_before) and gives
   the GT what the routine changed after it (xbn_hb_mouse_after), both with no lock of the
   library's held. The driver's own lock guards its state between those calls and is never held
   across a call into the runtime either.

   A click can come and go while the application waits in INKEY(), between two mouse routines,
   and the GT's button state no longer shows it then. So the driver keeps the presses from the
   runtime's mouse events, as a real driver counts them: the binding puts a key filter
   (HB_GTI_INKEYFILTER) on the GT that notes each press, and lets the GT give the press events
   (INKEY_LDOWN, INKEY_RDOWN, INKEY_MMIDDLE added to the calling thread's event mask) to the
   filter, which drops those the application's own mask does not take. The next status call
   shows a kept press as held, once. An application with a key filter of its own keeps it, and
   its clicks are read from the button state alone. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <xbnative/sim.h>

#include "hbapigt.h"
#include "hbapiitm.h"
#include "hbgtinfo.ch"
#include "hbinit.h"
#include "hbset.h"
#include "hbthread.h"
#include "inkey.ch"
#include "xbnative_hb.h"

enum { CELL_PIXELS = 8, GRID_MASK = ~(CELL_PIXELS - 1) };

/* What the GT shows, read outside every lock. */
typedef struct GtView {
    int present;       /* the GT has a mouse */
    int buttons_count; /* the GT's count of buttons; 0 when it does not know */
    int rows, cols;    /* the screen */
    int row, col;      /* the mouse, in cells */
    unsigned held;     /* the buttons held: bit 0 left, bit 1 right, bit 2 middle */
} GtView;

/* What the routines leave for the GT, given to it after the routine. */
typedef struct GtOut {
    int visible;
    int min_x, max_x, min_y, max_y;
    int x, y;          /* the position a routine set, in pixels */
    unsigned long set; /* count of positions set; the GT is moved when it grows */
} GtOut;

typedef struct GtMouse {
    HB_CRITICAL_T lock; /* zero: ready to use */
    GtView view;
    int counter; /* 0 visible; below 0 hidden, one step a hide */
    int min_x, max_x, min_y, max_y;
    int x, y; /* the position in pixels: the GT's, or the one a routine set */
    /* Changes made for the GT and changes given to it: equal when the GT has all of them. */
    unsigned long changed, given;
    unsigned long positions_set, positions_given;
    unsigned pressed; /* presses from the runtime's events not yet shown by a status call */
} GtMouse;

static int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

/* ---- The driver: on the kept state alone, under its lock ---- */

static void changed(GtMouse* m) {
    ++m->changed;
}

static void set_position(GtMouse* m, int x, int y) {
    m->x = clamp(x, m->min_x, m->max_x);
    m->y = clamp(y, m->min_y, m->max_y);
    ++m->positions_set;
    changed(m);
}

static void reset(GtMouse* m) {
    const int rows = m->view.rows, cols = m->view.cols;
    m->counter = -1;
    m->min_x = 0, m->max_x = cols * CELL_PIXELS - 1;
    m->min_y = 0, m->max_y = rows * CELL_PIXELS - 1;
    set_position(m, cols * CELL_PIXELS / 2, rows * CELL_PIXELS / 2);
}

static void gt_interrupt(void* self, MouseRegisters* r) {
    GtMouse* m = self;
    const int cx = (int16_t)r->cx, dx = (int16_t)r->dx; /* signed on the driver's side */
    hb_threadEnterCriticalSection(&m->lock);
    switch (r->ax) {
        case MOUSE_RESET:
            if (!m->view.present) break; /* no driver: the registers come back unchanged */
            reset(m);
            r->ax = MOUSE_INSTALLED;
            r->bx = (uint16_t)(m->view.buttons_count > 0 ? m->view.buttons_count : 2);
            break;
        case MOUSE_SHOW_CURSOR:
            if (m->counter < 0 && ++m->counter == 0) changed(m);
            break;
        case MOUSE_HIDE_CURSOR:
            if (m->counter > INT_MIN) --m->counter;
            changed(m);
            break;
        case MOUSE_GET_STATUS:
            r->bx = (uint16_t)(m->view.held | m->pressed);
            m->pressed = 0;
            r->cx = (uint16_t)(clamp(m->x, m->min_x, m->max_x) & GRID_MASK);
            r->dx = (uint16_t)(clamp(m->y, m->min_y, m->max_y) & GRID_MASK);
            break;
        case MOUSE_SET_POSITION:
            set_position(m, cx, dx);
            break;
        case MOUSE_SET_X_LIMITS:
            m->min_x = cx < dx ? cx : dx;
            m->max_x = cx < dx ? dx : cx;
            changed(m);
            break;
        case MOUSE_SET_Y_LIMITS:
            m->min_y = cx < dx ? cx : dx;
            m->max_y = cx < dx ? dx : cx;
            changed(m);
            break;
        default: /* not a function of this driver */
            break;
    }
    hb_threadLeaveCriticalSection(&m->lock);
}

/* ---- Between the driver and the GT: outside the library's lock ---- */

static GtMouse gt_mouse;

/* ---- The presses from the runtime's mouse events ---- */

enum { PRESS_EVENTS = INKEY_LDOWN | INKEY_RDOWN | INKEY_MMIDDLE };

/* The event mask the application set on this thread, and the one the binding made of it;
   the filter runs on the thread whose INKEY() reads the terminal. */
static _Thread_local int application_mask, widened_mask, widened;

/* The event class (a bit of the event mask) and the button of a mouse event's key code. */
static int event_class(int key, unsigned* button) {
    *button = 0;
    switch (key) {
        case K_LBUTTONDOWN:
        case K_LDBLCLK:
            *button = 1;
            return INKEY_LDOWN;
        case K_RBUTTONDOWN:
        case K_RDBLCLK:
            *button = 2;
            return INKEY_RDOWN;
        case K_MBUTTONDOWN:
        case K_MDBLCLK:
            *button = 4;
            return INKEY_MMIDDLE;
        case K_MBUTTONUP:
            return INKEY_MMIDDLE;
        default:
            return 0;
    }
}

/* The key filter: notes a press, and gives the key on unless it is an event the binding
   added to the mask. */
HB_FUNC(__XBN_MOUSE_KEY) {
    const int key = hb_parni(1);
    unsigned button;
    const int kind = event_class(key, &button);
    if (button) {
        hb_threadEnterCriticalSection(&gt_mouse.lock);
        gt_mouse.pressed |= button;
        hb_threadLeaveCriticalSection(&gt_mouse.lock);
    }
    hb_retni(widened && kind && !(application_mask & kind) ? 0 : key);
}

static int filter_taken; /* under gt_mouse.lock */

/* Puts the filter on the GT, once, unless the application has one. */
static void put_filter(void) {
    hb_threadEnterCriticalSection(&gt_mouse.lock);
    const int taken = filter_taken;
    filter_taken = 1;
    hb_threadLeaveCriticalSection(&gt_mouse.lock);
    if (taken) return;
    HB_GT_INFO info;
    memset(&info, 0, sizeof info);
    hb_gtInfo(HB_GTI_INKEYFILTER, &info);
    const int own = info.pResult && HB_IS_EVALITEM(info.pResult);
    if (info.pResult) hb_itemRelease(info.pResult);
    if (own) return;
    PHB_ITEM text = hb_itemPutC(NULL, "{|nKey| __XBN_MOUSE_KEY(nKey)}");
    PHB_ITEM maker = hb_itemDoC("HB_MACROBLOCK", 1, text);
    PHB_ITEM block = maker && HB_IS_BLOCK(maker) ? hb_itemDo(maker, 0) : NULL;
    if (block && HB_IS_BLOCK(block)) {
        memset(&info, 0, sizeof info);
        info.pNewVal = block;
        hb_gtInfo(HB_GTI_INKEYFILTER, &info);
        if (info.pResult) hb_itemRelease(info.pResult);
    }
    if (block) hb_itemRelease(block);
    if (maker) hb_itemRelease(maker);
    hb_itemRelease(text);
}

/* The press events in the calling thread's event mask, the application's own mask kept for
   the filter; again whenever the application has set the mask since. */
static void widen_mask(void) {
    const int mask = hb_setGetEventMask();
    if (widened && mask == widened_mask) return;
    application_mask = mask;
    widened_mask = mask | PRESS_EVENTS;
    widened = 1;
    if (widened_mask == mask) return;
    PHB_ITEM item = hb_itemPutNI(NULL, widened_mask);
    hb_setSetItem(HB_SET_EVENTMASK, item);
    hb_itemRelease(item);
}

HB_FUNC_EXTERN(HB_MACROBLOCK);
/* The filter's function in the VM's symbol table, and the macro block maker it is made by. */
/* clang-format off */
HB_INIT_SYMBOLS_BEGIN(xbn_hb_mouse_symbols)
{"__XBN_MOUSE_KEY", {HB_FS_PUBLIC | HB_FS_LOCAL}, {HB_FUNCNAME(__XBN_MOUSE_KEY)}, NULL},
{"HB_MACROBLOCK", {HB_FS_PUBLIC}, {HB_FUNCNAME(HB_MACROBLOCK)}, NULL}
HB_INIT_SYMBOLS_END(xbn_hb_mouse_symbols)
/* clang-format on */

#if defined(HB_PRAGMA_STARTUP)
#pragma startup xbn_hb_mouse_symbols
#elif defined(HB_DATASEG_STARTUP)
#define HB_DATASEG_BODY HB_DATASEG_FUNC(xbn_hb_mouse_symbols)
#include "hbiniseg.h"
#endif

        static void read_gt(GtView* v) {
    v->present = hb_mouseIsPresent();
    v->buttons_count = hb_mouseCountButton();
    v->rows = hb_gtMaxRow() + 1;
    v->cols = hb_gtMaxCol() + 1;
    hb_inkeyPoll(); /* the GT learns of the terminal's mouse while it reads input */
    hb_mouseGetPos(&v->row, &v->col);
    v->held = (hb_mouseButtonState(HB_MBUTTON_LEFT) ? 1u : 0u) |
              (hb_mouseButtonState(HB_MBUTTON_RIGHT) ? 2u : 0u) |
              (hb_mouseButtonState(HB_MBUTTON_MIDDLE) ? 4u : 0u);
}

static void before(GtMouse* m) {
    hb_threadEnterCriticalSection(&m->lock);
    const unsigned long changed_then = m->changed, given_then = m->given;
    hb_threadLeaveCriticalSection(&m->lock);
    GtView view;
    read_gt(&view);
    hb_threadEnterCriticalSection(&m->lock);
    m->view = view;
    /* The GT's position is the mouse's unless a change of a routine's has not reached the GT
       yet, or reached it while the GT was read. */
    if (changed_then == given_then && m->changed == changed_then && m->given == given_then) {
        m->x = view.col * CELL_PIXELS;
        m->y = view.row * CELL_PIXELS;
    }
    hb_threadLeaveCriticalSection(&m->lock);
}

/* Gives the GT the newest of the routines' changes; again when another thread's came in
   meanwhile, so that the GT ends with the newest whichever thread gives last. */
static void after(GtMouse* m) {
    for (;;) {
        hb_threadEnterCriticalSection(&m->lock);
        if (m->given == m->changed) {
            hb_threadLeaveCriticalSection(&m->lock);
            return;
        }
        const unsigned long giving = m->changed;
        const GtOut out = {m->counter == 0, m->min_x, m->max_x, m->min_y,
                           m->max_y,        m->x,     m->y,     m->positions_set};
        const int move = m->positions_set != m->positions_given;
        hb_threadLeaveCriticalSection(&m->lock);

        /* The driver's limits as the GT's bounds, in cells, so the GT's own mouse calls
           agree. */
        hb_mouseSetBounds(out.min_y / CELL_PIXELS, out.min_x / CELL_PIXELS, out.max_y / CELL_PIXELS,
                          out.max_x / CELL_PIXELS);
        if (move) hb_mouseSetPos(out.y / CELL_PIXELS, out.x / CELL_PIXELS);
        hb_mouseSetCursor(out.visible ? HB_TRUE : HB_FALSE);

        hb_threadEnterCriticalSection(&m->lock);
        if (m->given < giving) m->given = giving;
        if (move && m->positions_given < out.set) m->positions_given = out.set;
        hb_threadLeaveCriticalSection(&m->lock);
    }
}

static HB_CRITICAL_NEW(mouse_once);
static int mouse_made; /* under mouse_once */
static MouseDriver* mouse_driver;
static int over_gt; /* the driver is the GT's */

static void make_driver(void) {
    const char* choice = getenv("XBN_MOUSE");
    if (choice && strcmp(choice, "none") == 0) return;
    if (choice && strcmp(choice, "sim") == 0) {
        SimMouse* sim = sim_mouse_create(hb_gtMaxRow() + 1, hb_gtMaxCol() + 1, 3);
        mouse_driver = sim ? sim_mouse_driver(sim) : NULL;
        return;
    }
    mouse_driver = mouse_driver_create(gt_interrupt, &gt_mouse);
    over_gt = mouse_driver != NULL;
}

MouseDriver* xbn_hb_mouse(void) {
    hb_threadEnterCriticalSection(&mouse_once);
    if (!mouse_made) make_driver();
    mouse_made = 1;
    MouseDriver* const driver = mouse_driver;
    hb_threadLeaveCriticalSection(&mouse_once);
    return driver;
}

void xbn_hb_mouse_before(void) {
    if (!xbn_hb_mouse() || !over_gt) return;
    put_filter();
    widen_mask();
    before(&gt_mouse);
}

void xbn_hb_mouse_after(void) {
    if (over_gt) after(&gt_mouse);
}
