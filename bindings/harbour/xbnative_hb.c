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
#include "hbapiitm.h"
#include "hbgtcore.h"
#include "hbinit.h"
#include "hbstack.h"

/* ---- Parameters ---- */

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

/* Parameters whole, each its type and value in one look-up: the library reads the parameters
   of a call once (host_call), the first eight in one read. The item on the stack is a
   reference for a parameter passed by reference; its value is the item it refers to. */
static int hb_host_param_read(void* self, int first, int count, HostParam* params) {
    (void)self;
    const int total = hb_pcount();
    const int last = count < total - first + 1 ? first + count - 1 : total;
    for (int n = first; n <= last; ++n) {
        HostParam* param = &params[n - first];
        PHB_ITEM item = hb_stackItemFromBase(n);
        const int byref = HB_IS_BYREF(item);
        if (byref) item = hb_itemUnRef(item);
        const int bits = type_bits(HB_ITEM_TYPE(item));
        param->type = bits && byref ? bits | HOST_BYREF : bits;
        switch (bits) {
            case HOST_CHARACTER:
                param->string = hb_itemGetCPtr(item);
                param->size = (size_t)hb_itemGetCLen(item);
                break;
            case HOST_NUMERIC: /* a double whatever the VM holds: the library converts it */
                param->number = hb_itemGetND(item);
                break;
            case HOST_LOGICAL:
                param->logical = hb_itemGetL(item);
                break;
            case HOST_ARRAY: {
                const HB_SIZE length = hb_arrayLen(item);
                param->array_length = length > 0x7FFFFFFF ? 0x7FFFFFFF : (int)length;
                break;
            }
        }
    }
    return total;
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

/* The routine's newest block, and the one the VM took over as the result, whose release (which
   follows) does nothing. Per thread, as routines run side by side. Each is null again once its
   block is released, and every routine releases its blocks in its call (a call the binding
   ends, ends the program), so a call finds both null. */
static XBN_HB_THREAD_LOCAL void* newest;
static XBN_HB_THREAD_LOCAL size_t newest_size;
static XBN_HB_THREAD_LOCAL void* adopted;

/* A routine that returns its newest block whole (SCRCOMP, SCRDECOMP) releases it next: the VM
   takes it over as the string, shrunk to the length (the block has room for the NUL), with no
   copy. A result much shorter than its block is copied, so that it does not hold the block. */
static void hb_host_return_bytes(void* self, const void* bytes, size_t length) {
    (void)self;
    if (bytes != newest || !newest || length > newest_size || length < newest_size / 2) {
        hb_retclen((const char*)bytes, (HB_SIZE)length);
        return;
    }
    char* text = length < newest_size ? hb_xrealloc(newest, (HB_SIZE)length + 1) : newest;
    adopted = newest;
    newest = NULL;
    hb_retclen_buffer(text, (HB_SIZE)length);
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

/* One byte more than asked, for the NUL of a string the VM takes over. */
static void* hb_host_alloc(void* self, size_t size) {
    (void)self;
    newest = alloc_or_end(size + 1);
    newest_size = size;
    return newest;
}

static void hb_host_free(void* self, void* block) {
    (void)self;
    if (block == adopted) {
        adopted = NULL;
        return;
    }
    if (block == newest) newest = NULL;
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
    return host_clip_rect(rows, cols, top, left, bottom, right);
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

/* With 2-byte cells a rectangle wholly on the screen is the GT's own buffer: saved and restored
   in place, with no copy and no read-back. */
static int whole_compat_rect(int top, int left, int bottom, int right) {
    int t = top, l = left, b = bottom, r = right;
    if (!clip(&t, &l, &b, &r) || t != top || l != left || b != bottom || r != right) return 0;
    HB_SIZE size = 0;
    hb_gtRectSize(top, left, top, left, &size);
    return size == COMPAT_CELL;
}

static void hb_host_screen_save(void* self, int top, int left, int bottom, int right,
                                void* buffer) {
    (void)self;
    if (whole_compat_rect(top, left, bottom, right)) {
        hb_gtSave(top, left, bottom, right, buffer);
        return;
    }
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

/* hb_gtRest redraws on every call: one redraw for the routine. */
static void rest_rect(int top, int left, int bottom, int right, const void* cells) {
    hb_gtDispBegin();
    hb_gtRest(top, left, bottom, right, cells);
    hb_gtDispEnd();
}

/* A wide cell keeps its character (and the GT's flags, such as a box character's) while the
   byte written back is the one it reads as; a new byte goes through the code page. */
static void hb_host_screen_restore(void* self, int top, int left, int bottom, int right,
                                   const void* buffer) {
    (void)self;
    if (whole_compat_rect(top, left, bottom, right)) {
        rest_rect(top, left, bottom, right, buffer);
        return;
    }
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
    rest_rect(s.top, s.left, s.bottom, s.right, s.cells);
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
    NULL, /* param_count to param_array_length: param_read gives them all */
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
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
    hb_host_param_read,
};

/* ---- The routines ---- */

/* One call of a routine on the VM's current thread: the bindings are per thread, so threads
   of a multi-threaded VM call routines side by side. Each call binds what its routine reaches,
   as the routine list says: the mouse routines the mouse driver, with the GT's mouse read
   before and written after, outside the routine's lock; the customer display the ports, whose
   error, if opening one failed, is raised after it (under the ports' lock). A routine that
   saves and restores the screen holds the GT for the whole call, as the GT's own functions
   hold it for one of theirs, so that no other thread writes between its save and its restore.
   The other routines' calls bind the host alone and take no lock. */
static void call_routine(HostRoutine routine, const char* name, int uses) {
    if (!uses) {
        host_call(&xbn_hb_host, routine);
        return;
    }
    const int mouse = uses & ROUTINE_USES_MOUSE, ports = uses & ROUTINE_USES_PORTS;
    PHB_GT gt = uses & ROUTINE_USES_SCREEN ? hb_gt_Base() : NULL;
    if (mouse) xbn_hb_mouse_before();
    const RoutineContext context = {sizeof context, &xbn_hb_host, mouse ? xbn_hb_mouse() : NULL,
                                    ports ? xbn_hb_ports() : NULL};
    routine_call(&context, routine);
    if (ports) xbn_hb_ports_done();
    if (gt) hb_gt_BaseFree(gt);
    if (mouse) xbn_hb_mouse_after();
    if (ports) xbn_hb_ports_report(name);
}

#define XBN_HB_FUNC(name, uses)          \
    HB_FUNC(name) {                      \
        call_routine(name, #name, uses); \
    }
XBN_ROUTINES_USES(XBN_HB_FUNC)
#undef XBN_HB_FUNC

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
