/* The host runtime interface: the operations a routine uses to reach the xBase runtime, and
   the HostRuntime a runtime fills to stand behind them. C99; usable from C++.

   The contract, in short:
   - A runtime fills a HostRuntime, its size first, and binds it on the thread that calls the
     routines: with routine_bind (xbnative/routines.h), the mouse driver and the ports with it,
     or alone with host_bind. Bindings are per thread: two threads may call routines at the
     same time, each through its own runtime. A routine runs on the caller's thread and never
     starts one.
   - Each operation of a runtime does one plain thing; the type gate is the library's. A
     routine's read of a parameter of another type gives what the table below says (a string
     read of a number gives null, an array-length read of a non-array its type bits) without
     asking the runtime: param_string and param_string_size are called only for a character
     parameter, param_number for a numeric one, param_logical for a logical one,
     param_array_length for an array, and store_int for an element 1 to the array's length.
     A character parameter whose bytes the runtime gives as null reads as "" (size 0), whatever
     size it claims.
   - Parameters are read by position from 1. A position past the count reads as NIL.
   - Numbers reach the library as doubles (param_number); the library itself converts them to
     the 16- and 32-bit integers the routines read (host_to_int16, host_to_int32), so every
     runtime gives the same results for the same values.
   - host_alloc never returns null. When the runtime cannot give the memory it ends the call
     (or the program) by its own means and does not return: a C runtime with longjmp, a C++
     runtime by any means that does not unwind through the library (no exception may pass
     through a routine). A runtime that ends a call frees that call's blocks itself: a routine
     may hold a block while a host_return_* copies its result, and that copy can end the call
     too.
   - A result taken over: a routine may return with host_return_bytes the bytes at the start of
     a block it took with host_alloc in the same call (length at most the block's size), and
     then releases that block with host_free. A runtime's return_bytes, seeing the start of a
     live block of its own alloc and a length within it, may keep that block as the result in
     place of a copy (shrunk to the length, if it likes); the host_free that follows must then
     leave the block alone. A routine touches a block it returned only to release it, and none
     after releasing it: one that writes into a released block is at fault, whether the block
     became a result or not (the reference host reports it).
   - Which operations a runtime must provide and which have defaults: see HostRuntime.
   - A runtime that binds per call binds, calls and binds back in one step with host_call (or
     routine_call, xbnative/routines.h): the library then reads the call's parameters from the
     runtime once, before the routine, however often the routine reads them. */
#ifndef XBNATIVE_HOST_H
#define XBNATIVE_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <xbnative/attribute.h>
#include <xbnative/version.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Type bits of host_param_type. */
enum {
    HOST_CHARACTER = 1,
    HOST_NUMERIC = 2,
    HOST_LOGICAL = 4,
    HOST_DATE = 8,
    HOST_BYREF = 32, /* added to the type of a parameter passed by reference */
    HOST_ARRAY = 512
};

/* The unrecoverable error the runtime ends the program (or the call) with when memory is
   exhausted. */
enum { HOST_ERROR_MEMORY = 5304 };

/* A routine: called by name, no native arguments. */
typedef void (*HostRoutine)(void);

/* ---- Parameters, by position from 1 ---- */

int host_param_count(void);
/* The type bits, plus HOST_BYREF when passed by reference; 0 for NIL or past the count. */
int host_param_type(int n);
/* The value's bytes with a NUL behind the last, valid until the routine returns; null when
   the parameter is not character. */
const char* host_param_string(int n);
size_t host_param_string_size(int n); /* bytes, NULs included; 0 when not character */
/* The numeric value as the runtime holds it; 0 when not numeric. */
double host_param_number(int n);
/* The numeric value as a signed 16- or 32-bit integer: host_to_int16 and host_to_int32 of
   host_param_number; 0 when not numeric. */
int16_t host_param_int(int n);
int32_t host_param_long(int n);
int host_param_logical(int n); /* nonzero for true; 0 when not logical */
/* The element count of an array parameter. Any other parameter gives its type bits without
   HOST_BYREF (0 for NIL), so a routine tells "not an array" from "an empty array" with the one
   read, as the application's own callers of it do. */
int host_param_array_length(int n);
/* Element i (from 1) of array parameter n takes the value; nothing happens for an i outside
   the array or a parameter that is not one. */
void host_store_int(int value, int n, int i);

/* The library's conversion of numbers to the integers the routines read: the fraction is cut
   toward zero, then the value wraps as two's complement to the width (65536 gives 0, 32768
   gives -32768, 2^63 + 2048 gives 2048 as a 16-bit value). NaN and the infinities give 0.
   KIJELZO is the exception: it reads its amount and port whole from host_param_number, so a
   NaN or infinite amount blanks the display (where 0 would show 0) and a NaN or infinite port
   sends nothing (where 0 would send to COM2). */
int16_t host_to_int16(double d);
int32_t host_to_int32(double d);

/* ---- The one return slot; NIL unless set ---- */

void host_return_logical(int flag);
void host_return_int(int16_t v);
void host_return_long(int32_t v);
void host_return_string(const char* text);                /* copy up to the NUL; null gives "" */
void host_return_bytes(const void* bytes, size_t length); /* null gives "" */
void host_return_nil(void);

/* ---- Memory ---- */

/* A block of size bytes, never null (see the contract above). host_alloc(0) asks the runtime
   for 1 byte, so a runtime's alloc never sees 0. */
void* host_alloc(size_t size);
/* Releases a block from host_alloc in the same call; null does nothing and never reaches the
   runtime. */
void host_free(void* block);

/* ---- The text screen ---- */

/* Screen rectangles, rows top..bottom and columns left..right inclusive, origin 0,0. The
   buffer is a CellBuffer laid out for the whole rectangle: (bottom - top + 1) rows of
   (right - left + 1) ScreenCells of 2 bytes, the character then its attribute. Cells off the
   screen are neither read nor written, and an inverted rectangle touches nothing. */
void host_screen_save(int top, int left, int bottom, int right, void* buffer);
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer);
/* The screen's rows and columns, each from 0 (no screen) to HOST_SCREEN_MOST, so that a
   routine's 16-bit coordinates reach every cell and no sum of them overflows. A runtime's
   screen_size should give sizes in that range; one outside it is taken as the nearer end. */
enum { HOST_SCREEN_MOST = 32767 };
void host_screen_size(int* rows, int* cols);
/* The part of the rectangle top..bottom, left..right on a screen of rows x cols cells, in
   place; 0 when the rectangle is inverted or holds no cell of the screen (its sides are then
   left as they fall). The one clip of the library, for runtimes too; in line, as it is short. */
static inline int host_clip_rect(int rows, int cols, int* top, int* left, int* bottom, int* right) {
    if (*bottom < *top || *right < *left) return 0;
    if (*top < 0) *top = 0;
    if (*left < 0) *left = 0;
    if (*bottom > rows - 1) *bottom = rows - 1;
    if (*right > cols - 1) *right = cols - 1;
    return *top <= *bottom && *left <= *right;
}

/* The current colour as a ColourPair of 8 bytes: the foreground ColourRecord (red, green,
   blue, each 0 or 255, then its flags), then the background ColourRecord. */
void host_standard_colour(unsigned char pair[8]);

/* Flags byte of a ColourRecord. */
enum { HOST_COLOUR_BLINK = 0x80, HOST_COLOUR_UNDERLINE = 0x40, HOST_COLOUR_INTENSITY = 0x20 };

/* Fills a ColourPair from a PC attribute byte: the foreground colour from bits 0-2 with
   intensity (bit 3) in the foreground record's flags, the background colour from bits 4-6
   with blink (bit 7) in the background record's flags. A runtime that keeps its current
   colour as an attribute number fills standard_colour with this. */
void host_colour_from_attribute(unsigned attribute, unsigned char pair[8]);

/* ---- What a runtime implements ---- */

/* A parameter as a runtime gives it in one read (HostRuntime's param_read): its type bits and
   its value. The runtime sets type and the member of that type (both string and size for a
   character value); the library reads no other member. */
typedef struct HostParam {
    int type;           /* as param_type gives it: the type bits, plus HOST_BYREF; 0 for NIL */
    int logical;        /* HOST_LOGICAL: nonzero for true */
    const char* string; /* HOST_CHARACTER: the bytes, a NUL behind the last */
    size_t size;        /* HOST_CHARACTER: the length in bytes, NULs included */
    double number;      /* HOST_NUMERIC: the value as the runtime holds it */
    int array_length;   /* HOST_ARRAY: the element count */
} HostParam;

/* Returns how many parameters the call has, and reads parameters first to first + count - 1
   (first from 1, count from 0) into params[0] to params[count - 1] as far as the call has
   them: the positions past its count are left as they are (the library takes them as NIL). */
typedef int (*HostParamRead)(void* self, int first, int count, HostParam* params);

/* The table of a runtime: one operation each, with the runtime's own context. size is
   sizeof(HostRuntime) as the runtime was compiled: the operations past it are taken as null, so
   a runtime built against an older minor version, whose table ends sooner, gets the defaults of
   the operations added since. Required: the parameter reads (param_read, or param_count to
   param_array_length) and the return operations (return_logical to return_nil); a required
   member left null reads as NIL or does nothing. A runtime that gives param_read (added in 0.3)
   has the count and the parameters read through it alone, each parameter's type and value
   together (within a host_call, the first eight of a call in one read), and may leave
   param_count to param_array_length null. Optional, with a default when null:
   - store_int: nothing is stored;
   - alloc and free: malloc and free; when malloc fails the program prints
     "unrecoverable error 5304: memory exhausted" on standard error and aborts;
   - screen_save, screen_restore, screen_size: no screen (0 rows, 0 columns; nothing is read
     or written);
   - standard_colour: white on black, as host_colour_from_attribute(0x07). */
typedef struct HostRuntime {
    size_t size; /* sizeof(HostRuntime) */
    void* self;
    int (*param_count)(void* self);
    int (*param_type)(void* self, int n); /* 0 for NIL and for n outside 1..count */
    const char* (*param_string)(void* self, int n);
    size_t (*param_string_size)(void* self, int n);
    double (*param_number)(void* self, int n);
    int (*param_logical)(void* self, int n);
    int (*param_array_length)(void* self, int n);
    void (*store_int)(void* self, int value, int n, int i);
    void (*return_logical)(void* self, int flag);
    void (*return_number)(void* self, double v); /* host_return_int and _long, as a double */
    void (*return_bytes)(void* self, const void* bytes, size_t length); /* also strings */
    void (*return_nil)(void* self);
    void* (*alloc)(void* self, size_t size); /* size is at least 1; never returns null */
    void (*free)(void* self, void* block);   /* block is never null */
    void (*screen_save)(void* self, int top, int left, int bottom, int right, void* buffer);
    void (*screen_restore)(void* self, int top, int left, int bottom, int right,
                           const void* buffer);
    void (*screen_size)(void* self, int* rows, int* cols);
    void (*standard_colour)(void* self, unsigned char pair[8]);
    HostParamRead param_read; /* 0.3: the count and the parameters, type and value together */
} HostRuntime;

/* Binds the runtime that the host_* operations of the calling thread forward to; returns the
   one bound before. With none bound every operation reads as an empty call (no parameters,
   no screen) and memory comes from the defaults. The runtime must outlive its binding. */
const HostRuntime* host_bind(const HostRuntime* runtime);
const HostRuntime* host_bound(void);

/* One call of a routine through the runtime: binds it on the calling thread, calls the routine,
   and binds back the one bound before (0.3). Before the routine runs, the library reads the
   call's count and its first eight parameters into the call's frame: with one param_read, or
   from a runtime without it a part at a time (each parameter's type, then the reads of that
   type); every read of the routine's then comes from the frame, and a parameter past the
   eighth is read afresh. A plain host_bind holds no frame: each read asks the runtime afresh,
   as a runtime bound for many calls needs. A host_call made while another runs on the thread
   (by the routine, or by the runtime from inside its reading of the parameters) keeps the
   outer call's frame aside: the outer call reads its own parameters after it. A call that the
   runtime ends without returning (longjmp) leaves the runtime bound as in the call: the
   runtime binds again (host_bind, routine_bind or its next host_call) before that thread uses
   the routines again. */
void host_call(const HostRuntime* runtime, HostRoutine routine);

#ifdef __cplusplus
}
#endif

#endif
