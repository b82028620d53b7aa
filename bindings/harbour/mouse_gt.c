/* The mouse driver behind the mouse routines, over the GT's mouse: the driver functions of
   interrupt 33h answered from the GT's position and buttons, in driver pixels, 8 to a cell,
   kept as a driver keeps them (hidden after a reset, nested hides, positions within the
   limits). */
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <xbnative/sim.h>

#include "hbapigt.h"
#include "xbnative_hb.h"

enum { CELL_PIXELS = 8, GRID_MASK = ~(CELL_PIXELS - 1) };

/* What the driver keeps; the GT keeps the position and the buttons. Calls on one driver come
   one at a time (the library serialises them). */
typedef struct GtMouse {
    int counter; /* 0 visible; below 0 hidden, one step a hide */
    int min_x, max_x, min_y, max_y;
} GtMouse;

static int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

/* The driver's limits as the GT's bounds, in cells, so the GT's own mouse calls agree. */
static void set_bounds(const GtMouse* m) {
    hb_mouseSetBounds(m->min_y / CELL_PIXELS, m->min_x / CELL_PIXELS, m->max_y / CELL_PIXELS,
                      m->max_x / CELL_PIXELS);
}

static void move_to(const GtMouse* m, int x, int y) {
    x = clamp(x, m->min_x, m->max_x);
    y = clamp(y, m->min_y, m->max_y);
    hb_mouseSetPos(y / CELL_PIXELS, x / CELL_PIXELS);
}

static void reset(GtMouse* m) {
    const int rows = hb_gtMaxRow() + 1, cols = hb_gtMaxCol() + 1;
    m->counter = -1;
    hb_mouseSetCursor(HB_FALSE);
    m->min_x = 0, m->max_x = cols * CELL_PIXELS - 1;
    m->min_y = 0, m->max_y = rows * CELL_PIXELS - 1;
    set_bounds(m);
    move_to(m, cols * CELL_PIXELS / 2, rows * CELL_PIXELS / 2);
}

static void gt_interrupt(void* self, MouseRegisters* r) {
    GtMouse* m = self;
    const int cx = (int16_t)r->cx, dx = (int16_t)r->dx; /* signed on the driver's side */
    switch (r->ax) {
        case MOUSE_RESET:
            if (!hb_mouseIsPresent()) return; /* no driver: the registers come back unchanged */
            reset(m);
            r->ax = MOUSE_INSTALLED;
            r->bx = (uint16_t)(hb_mouseCountButton() > 0 ? hb_mouseCountButton() : 2);
            break;
        case MOUSE_SHOW_CURSOR:
            if (m->counter < 0 && ++m->counter == 0) hb_mouseSetCursor(HB_TRUE);
            break;
        case MOUSE_HIDE_CURSOR:
            if (m->counter > INT_MIN) --m->counter;
            hb_mouseSetCursor(HB_FALSE);
            break;
        case MOUSE_GET_STATUS: {
            int row = 0, col = 0;
            hb_inkeyPoll(); /* the GT learns of the terminal's mouse while it reads input */
            hb_mouseGetPos(&row, &col);
            r->bx = (uint16_t)((hb_mouseButtonState(HB_MBUTTON_LEFT) ? 1 : 0) |
                               (hb_mouseButtonState(HB_MBUTTON_RIGHT) ? 2 : 0) |
                               (hb_mouseButtonState(HB_MBUTTON_MIDDLE) ? 4 : 0));
            r->cx = (uint16_t)(clamp(col * CELL_PIXELS, m->min_x, m->max_x) & GRID_MASK);
            r->dx = (uint16_t)(clamp(row * CELL_PIXELS, m->min_y, m->max_y) & GRID_MASK);
            break;
        }
        case MOUSE_SET_POSITION:
            move_to(m, cx, dx);
            break;
        case MOUSE_SET_X_LIMITS:
            m->min_x = cx < dx ? cx : dx;
            m->max_x = cx < dx ? dx : cx;
            set_bounds(m);
            break;
        case MOUSE_SET_Y_LIMITS:
            m->min_y = cx < dx ? cx : dx;
            m->max_y = cx < dx ? dx : cx;
            set_bounds(m);
            break;
        default: /* not a function of this driver */
            break;
    }
}

static pthread_once_t mouse_once = PTHREAD_ONCE_INIT;
static MouseDriver* mouse_driver;

static void make_driver(void) {
    const char* choice = getenv("XBN_MOUSE");
    if (choice && strcmp(choice, "none") == 0) return;
    if (choice && strcmp(choice, "sim") == 0) {
        SimMouse* sim = sim_mouse_create(hb_gtMaxRow() + 1, hb_gtMaxCol() + 1, 3);
        mouse_driver = sim ? sim_mouse_driver(sim) : NULL;
        return;
    }
    static GtMouse gt_mouse;
    mouse_driver = mouse_driver_create(gt_interrupt, &gt_mouse);
}

MouseDriver* xbn_hb_mouse(void) {
    pthread_once(&mouse_once, make_driver);
    return mouse_driver;
}
