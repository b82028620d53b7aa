/* The routines as Harbour functions: a HostRuntime over the extend API and the GT, and one
   HB_FUNC per routine of the library's list, each binding the host, the mouse driver and the
   ports on the calling thread for the call. */
#include "xbnative_hb.h"

#include <stdio.h>
#include <string.h>
#include <xbnative/routines.h>

#include "hbapi.h"
#include "hbapicdp.h"
#include "hbapierr.h"
#include "hbapigt.h"
#include "hbinit.h"

/* ---- Parameters ---- */

static int hb_host_param_count(void* self) {
    (void)self;
    return hb_pcount();
}

/* The library's type bits for a Harbour type; timestamps, hashes, blocks, pointers and
   symbols have none and read as NIL. */
static int type_bits(HB_TYPE type) {
    if (type & HB_IT_STRING) return HOST_CHARACTER;
    if (type & HB_IT_NUMERIC) return HOST_NUMERIC;
    if (type & HB_IT_LOGICAL) return HOST_LOGICAL;
    if (type & HB_IT_DATE) return HOST_DATE;
    if (type & HB_IT_ARRAY) return HOST_ARRAY;
    return 0;
}

static int hb_host_param_type(void* self, int n) {
    (void)self;
    if (n < 1 || n > hb_pcount()) return 0;
    const HB_TYPE type = (HB_TYPE)hb_parinfo(n);
    const int bits = type_bits(type & ~HB_IT_BYREF);
    return bits && (type & HB_IT_BYREF) ? bits | HOST_BYREF : bits;
}

/* The library asks each read below only of a parameter of its type, and store_int only of an
   element within the array, so each does the one plain thing. */
static const char* hb_host_param_string(void* self, int n) {
    (void)self;
    return hb_parc(n);
}

static size_t hb_host_param_string_size(void* self, int n) {
    (void)self;
    return (size_t)hb_parclen(n);
}

/* As a double, whatever the VM holds (integers too): the library converts it itself, so a
   number gives the same integer here as on every other host. */
static double hb_host_param_number(void* self, int n) {
    (void)self;
    return hb_parnd(n);
}

static int hb_host_param_logical(void* self, int n) {
    (void)self;
    return hb_parl(n);
}

static int hb_host_param_array_length(void* self, int n) {
    (void)self;
    return (int)hb_parinfa(n, 0);
}

static void hb_host_store_int(void* self, int value, int n, int i) {
    (void)self;
    hb_storvni(value, n, (HB_SIZE)i);
}

/* ---- The return slot ---- */

static void hb_host_return_logical(void* self, int flag) {
    (void)self;
    hb_retl(flag != 0);
}

/* Only 16- and 32-bit integers come here: returned as the VM's integers, which print and
   compare as whole numbers. */
static void hb_host_return_number(void* self, double v) {
    (void)self;
    hb_retnl((long)v);
}

static void hb_host_return_bytes(void* self, const void* bytes, size_t length) {
    (void)self;
    hb_retclen((const char*)bytes, (HB_SIZE)length);
}

static void hb_host_return_nil(void* self) {
    (void)self;
    hb_ret();
}

/* ---- Memory ---- */

/* The runtime's own failure (hb_xgrab) is its error 9006; a routine that cannot have its
   memory ends the program with the host's error 5304, as the library's hosts do. */
static void* alloc_or_end(size_t size) {
    void* block = hb_xalloc((HB_SIZE)size);
    if (!block) {
        char bytes[32];
        /* HB_PFS: the runtime's own size format, as its mingw build has no %zu */
        snprintf(bytes, sizeof bytes, "%" HB_PFS "u", (HB_SIZE)size);
        hb_errInternal(HOST_ERROR_MEMORY, "Memory exhausted: a routine asked for %s bytes", bytes,
                       NULL);
    }
    return block;
}

static void* hb_host_alloc(void* self, size_t size) {
    (void)self;
    return alloc_or_end(size);
}

static void hb_host_free(void* self, void* block) {
    (void)self;
    hb_xfree(block);
}

/* ---- The screen ---- */

static void hb_host_screen_size(void* self, int* rows, int* cols) {
    (void)self;
    *rows = hb_gtMaxRow() + 1;
    *cols = hb_gtMaxCol() + 1;
}

/* The part of a rectangle on the screen; false when none is. hb_gtSave does not clip. */
static int clip(int* top, int* left, int* bottom, int* right) {
    int rows, cols;
    hb_host_screen_size(NULL, &rows, &cols);
    if (*top < 0) *top = 0;
    if (*left < 0) *left = 0;
    if (*bottom > rows - 1) *bottom = rows - 1;
    if (*right > cols - 1) *right = cols - 1;
    return *top <= *bottom && *left <= *right;
}

/* The GT's saved cells: 2 bytes (character, attribute) with HB_GTI_COMPATBUFFER on; 4 bytes
   (a UTF-16 character, little end first, the attribute, the GT's own cell flags) with it off. */
enum { COMPAT_CELL = 2, WIDE_CELL = 4 };

typedef struct SavedRect {
    int top, left, bottom, right;
    size_t cell; /* bytes a saved cell takes */
    HB_BYTE* cells;
} SavedRect;

/* Saves the on-screen part of a rectangle in the GT's format; false when none is on screen. */
static int save_rect(SavedRect* s, int top, int left, int bottom, int right) {
    if (!clip(&top, &left, &bottom, &right)) return 0;
    HB_SIZE size = 0;
    hb_gtRectSize(top, left, bottom, right, &size);
    const size_t count = (size_t)(bottom - top + 1) * (size_t)(right - left + 1);
    s->top = top, s->left = left, s->bottom = bottom, s->right = right;
    s->cell = size / count;
    if (s->cell != COMPAT_CELL && s->cell != WIDE_CELL) return 0; /* a GT of another kind */
    s->cells = alloc_or_end((size_t)size);
    hb_gtSave(top, left, bottom, right, s->cells);
    return 1;
}

static HB_UCHAR wide_to_byte(const HB_BYTE* cell) {
    const HB_WCHAR wc = (HB_WCHAR)HB_GET_LE_UINT16(cell);
    PHB_CODEPAGE cdp = (cell[3] & HB_GT_ATTR_BOX) ? hb_gtBoxCP() : hb_gtHostCP();
    return hb_cdpGetUC(cdp, wc, '?');
}

/* The CellBuffer offset of a screen cell of the rectangle top, left, ..., right. */
static size_t buffer_offset(int row, int col, int top, int left, int right) {
    return ((size_t)(row - top) * (size_t)(right - left + 1) + (size_t)(col - left)) * 2;
}

static void hb_host_screen_save(void* self, int top, int left, int bottom, int right,
                                void* buffer) {
    (void)self;
    SavedRect s;
    if (!save_rect(&s, top, left, bottom, right)) return;
    unsigned char* out = buffer;
    const HB_BYTE* cell = s.cells;
    for (int row = s.top; row <= s.bottom; ++row) {
        for (int col = s.left; col <= s.right; ++col, cell += s.cell) {
            unsigned char* to = out + buffer_offset(row, col, top, left, right);
            if (s.cell == COMPAT_CELL) {
                to[0] = cell[0], to[1] = cell[1];
            } else {
                to[0] = wide_to_byte(cell), to[1] = cell[2];
            }
        }
    }
    hb_xfree(s.cells);
}

/* A wide cell keeps its character (and the GT's flags, such as a box character's) while the
   byte written back is the one it reads as; a new byte goes through the code page. */
static void hb_host_screen_restore(void* self, int top, int left, int bottom, int right,
                                   const void* buffer) {
    (void)self;
    SavedRect s;
    if (!save_rect(&s, top, left, bottom, right)) return;
    const unsigned char* in = buffer;
    HB_BYTE* cell = s.cells;
    for (int row = s.top; row <= s.bottom; ++row) {
        for (int col = s.left; col <= s.right; ++col, cell += s.cell) {
            const unsigned char* from = in + buffer_offset(row, col, top, left, right);
            if (s.cell == COMPAT_CELL) {
                cell[0] = from[0], cell[1] = from[1];
                continue;
            }
            if (wide_to_byte(cell) != from[0]) {
                HB_PUT_LE_UINT16(cell, hb_cdpGetU16(hb_gtHostCP(), from[0]));
                cell[3] = 0;
            }
            cell[2] = from[1];
        }
    }
    hb_gtDispBegin(); /* hb_gtRest redraws on every call: one redraw for the routine */
    hb_gtRest(s.top, s.left, s.bottom, s.right, s.cells);
    hb_gtDispEnd();
    hb_xfree(s.cells);
}

/* The GT keeps its current colour as an attribute number. */
static void hb_host_standard_colour(void* self, unsigned char pair[8]) {
    (void)self;
    host_colour_from_attribute((unsigned)hb_gtGetCurrColor() & 0xFF, pair);
}

const HostRuntime xbn_hb_host = {
    sizeof(HostRuntime),
    NULL,
    hb_host_param_count,
    hb_host_param_type,
    hb_host_param_string,
    hb_host_param_string_size,
    hb_host_param_number,
    hb_host_param_logical,
    hb_host_param_array_length,
    hb_host_store_int,
    hb_host_return_logical,
    hb_host_return_number,
    hb_host_return_bytes,
    hb_host_return_nil,
    hb_host_alloc,
    hb_host_free,
    hb_host_screen_save,
    hb_host_screen_restore,
    hb_host_screen_size,
    hb_host_standard_colour,
};

/* ---- The routines ---- */

/* One call of a routine on the VM's current thread: the bindings are per thread, so threads
   of a multi-threaded VM call routines side by side. A mouse routine (ADM_*) has the GT's
   mouse read before it and written after it, outside the routine's lock. */
static void call_routine(HostRoutine routine, const char* name, int mouse) {
    if (mouse) xbn_hb_mouse_before();
    const RoutineContext context = {sizeof context, &xbn_hb_host, xbn_hb_mouse(), xbn_hb_ports()};
    RoutineContext before = {sizeof before, NULL, NULL, NULL};
    routine_bind(&context, &before);
    routine();
    routine_bind(&before, NULL);
    if (mouse) xbn_hb_mouse_after();
    xbn_hb_ports_report(name);
}

#define XBN_IS_MOUSE(name) \
    (#name[0] == 'A' && #name[1] == 'D' && #name[2] == 'M' && #name[3] == '_')
#define XBN_HB_FUNC(name)                              \
    HB_FUNC(name) {                                    \
        call_routine(name, #name, XBN_IS_MOUSE(name)); \
    }
XBN_ROUTINES(XBN_HB_FUNC)
#undef XBN_HB_FUNC
#undef XBN_IS_MOUSE

/* The routines in the VM's symbol table too, so that a macro call (&("ADM_" + cName)) finds
   every one once the application calls any. */
#define XBN_HB_SYMBOL(name) {#name, {HB_FS_PUBLIC | HB_FS_LOCAL}, {HB_FUNCNAME(name)}, NULL},
HB_INIT_SYMBOLS_BEGIN(xbn_hb_symbols)
XBN_ROUTINES(XBN_HB_SYMBOL)
HB_INIT_SYMBOLS_END(xbn_hb_symbols)
#undef XBN_HB_SYMBOL

#if defined(HB_PRAGMA_STARTUP)
#pragma startup xbn_hb_symbols
#elif defined(HB_DATASEG_STARTUP)
#define HB_DATASEG_BODY HB_DATASEG_FUNC(xbn_hb_symbols)
#include "hbiniseg.h"
#endif
