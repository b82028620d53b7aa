/* The host runtime interface: the operations a routine uses to reach the xBase runtime.
   Usable from C and C++. A runtime stands behind them by filling a HostRuntime and binding it. */
#ifndef XBNATIVE_HOST_H
#define XBNATIVE_HOST_H

#include <stddef.h>
#include <stdint.h>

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

/* The unrecoverable error the runtime ends the program with when memory is exhausted. */
enum { HOST_ERROR_MEMORY = 5304 };

/* A routine: called by name, no native arguments. */
typedef void (*HostRoutine)(void);

/* Parameters, by position from 1. A position beyond the count reads as NIL. */
int host_param_count(void);
int host_param_type(int n);
const char* host_param_string(int n); /* NUL behind the last byte; null when not character */
size_t host_param_string_size(int n); /* 0 when not character */
int16_t host_param_int(int n);        /* truncated toward zero; 0 when not numeric */
int32_t host_param_long(int n);
int host_param_logical(int n);      /* nonzero for true */
int host_param_array_length(int n); /* element count; other parameters: their type bits less 32 */
void host_store_int(int value, int n, int i); /* element i (from 1) of array parameter n */

/* The one return slot; NIL unless set. */
void host_return_logical(int flag);
void host_return_int(int16_t v);
void host_return_long(int32_t v);
void host_return_string(const char* text); /* copy up to the NUL; null gives "" */
void host_return_bytes(const void* bytes, size_t length);
void host_return_nil(void);

/* Memory: never null. Exhaustion ends the program with HOST_ERROR_MEMORY. */
void* host_alloc(size_t size);
void host_free(void* block);

/* Screen rectangles, rows top..bottom and columns left..right inclusive, origin 0,0.
   The buffer is a CellBuffer laid out for the whole rectangle; cells off the screen are
   neither read nor written, and an inverted rectangle touches nothing. */
void host_screen_save(int top, int left, int bottom, int right, void* buffer);
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer);
void host_screen_size(int* rows, int* cols);

/* The current colour as a ColourPair: foreground record, then background record. */
void host_standard_colour(unsigned char pair[8]);

/* What a runtime implements: one operation each, with its own context. */
typedef struct HostRuntime {
    void* self;
    int (*param_count)(void* self);
    int (*param_type)(void* self, int n);
    const char* (*param_string)(void* self, int n);
    size_t (*param_string_size)(void* self, int n);
    int16_t (*param_int)(void* self, int n);
    int32_t (*param_long)(void* self, int n);
    int (*param_logical)(void* self, int n);
    int (*param_array_length)(void* self, int n);
    void (*store_int)(void* self, int value, int n, int i);
    void (*return_logical)(void* self, int flag);
    void (*return_int)(void* self, int16_t v);
    void (*return_long)(void* self, int32_t v);
    void (*return_string)(void* self, const char* text);
    void (*return_bytes)(void* self, const void* bytes, size_t length);
    void (*return_nil)(void* self);
    void* (*alloc)(void* self, size_t size);
    void (*free)(void* self, void* block);
    void (*screen_save)(void* self, int top, int left, int bottom, int right, void* buffer);
    void (*screen_restore)(void* self, int top, int left, int bottom, int right,
                           const void* buffer);
    void (*screen_size)(void* self, int* rows, int* cols);
    void (*standard_colour)(void* self, unsigned char pair[8]);
} HostRuntime;

/* Binds the runtime that the host_* operations forward to; returns the one bound before.
   With none bound the operations read as an empty call. */
const HostRuntime* host_bind(const HostRuntime* runtime);
const HostRuntime* host_bound(void);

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

#ifdef __cplusplus
}
#endif

#endif
