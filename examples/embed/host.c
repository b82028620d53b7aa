/* A host of its own for the routine library, in C99: the smallest runtime that calls routines
   by name. It holds its values, fills a HostRuntime with the operations through which the
   routines read their parameters and set their result, binds it with routine_bind for each call,
   and finds the routines with routine_find. It prints what the xBase statement
       ? COUNTSTR("aa", "aaaa"), PARSESTR(2, ",", "a,,b,c")
   prints in the application: "2 b".

   Build it against an installed library:
       cc -std=c99 host.c $(pkg-config --cflags --libs --static xbnative) -o host */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xbnative/host.h>
#include <xbnative/routines.h>

/* A value of this runtime: NIL, logical, numeric or character. */
typedef struct Value {
    int type;         /* 0 for NIL, else HOST_LOGICAL, HOST_NUMERIC or HOST_CHARACTER */
    double number;    /* numeric; logical: 1 for true */
    const char* text; /* character: the bytes with a NUL behind the last */
    size_t size;      /* character: the byte count, NULs included */
} Value;

static const Value nil = {0, 0, NULL, 0};
static Value logical(int flag) {
    return (Value){HOST_LOGICAL, flag != 0, NULL, 0};
}
static Value numeric(double d) {
    return (Value){HOST_NUMERIC, d, NULL, 0};
}
static Value character(const char* s) {
    return (Value){HOST_CHARACTER, 0, s, strlen(s)};
}

/* One call: its parameters and its return slot. A character result is the runtime's own copy:
   the routine's buffers are gone once it returns. */
typedef struct Call {
    const Value* params;
    int count;
    Value result;
    char* copy; /* the bytes of a character result */
} Call;

/* ---- The runtime's operations; self is the Call ---- */

/* A position past the count reads as NIL. */
static Value param(void* self, int n) {
    const Call* call = self;
    return n >= 1 && n <= call->count ? call->params[n - 1] : nil;
}
static int param_count(void* self) {
    return ((const Call*)self)->count;
}
static int param_type(void* self, int n) {
    return param(self, n).type;
}
/* The library asks for a value's bytes, number or flag only when the parameter has that type,
   so each read is one plain thing. This runtime has no arrays: the array-length read, which
   the library asks only of an array, is left out. */
static const char* param_string(void* self, int n) {
    return param(self, n).text;
}
static size_t param_string_size(void* self, int n) {
    return param(self, n).size;
}
static double param_number(void* self, int n) {
    return param(self, n).number;
}
static int param_logical(void* self, int n) {
    return param(self, n).number != 0;
}

static void set_result(Call* call, Value v) {
    free(call->copy);
    call->copy = NULL;
    call->result = v;
}
static void return_logical(void* self, int flag) {
    set_result(self, logical(flag));
}
static void return_number(void* self, double d) {
    set_result(self, numeric(d));
}
static void return_nil(void* self) {
    set_result(self, nil);
}
static void return_bytes(void* self, const void* bytes, size_t length) {
    Call* call = self;
    char* copy = malloc(length + 1);
    if (!copy) { /* out of memory: the runtime ends the program, as the interface requires */
        fprintf(stderr, "unrecoverable error %d: memory exhausted\n", HOST_ERROR_MEMORY);
        exit(EXIT_FAILURE);
    }
    memcpy(copy, bytes, length);
    copy[length] = '\0';
    set_result(call, (Value){HOST_CHARACTER, 0, copy, length});
    call->copy = copy;
}

/* Calls the routine named name with count parameters and leaves its result in call; 0 when
   there is no such routine. */
static int call_routine(const char* name, const Value* params, int count, Call* call) {
    /* Only the required operations a runtime without arrays needs: the optional ones
       (store_int, alloc and free, the screen, the current colour) are left null, and the
       library's defaults stand in for them. */
    const HostRuntime runtime = {
        .size = sizeof(HostRuntime),
        .self = call,
        .param_count = param_count,
        .param_type = param_type,
        .param_string = param_string,
        .param_string_size = param_string_size,
        .param_number = param_number,
        .param_logical = param_logical,
        .return_logical = return_logical,
        .return_number = return_number,
        .return_bytes = return_bytes,
        .return_nil = return_nil,
    };
    /* No mouse driver and no ports: the mouse routines find no mouse installed and the
       customer display an empty bus. */
    const RoutineContext context = {sizeof(RoutineContext), &runtime, NULL, NULL};
    RoutineContext before = {sizeof(RoutineContext), NULL, NULL, NULL};
    const RoutineEntry* entry = routine_find(name, strlen(name));
    if (!entry) return 0;
    call->params = params;
    call->count = count;
    set_result(call, nil);           /* the return slot is NIL unless the routine sets it */
    routine_bind(&context, &before); /* the routine runs on this thread, through this runtime */
    entry->routine();
    routine_bind(&before, NULL);
    return 1;
}

/* Prints a value as the statement ? does: numbers without trailing zeros, text as its bytes. */
static void print_value(const Value* v) {
    switch (v->type) {
        case HOST_NUMERIC:
            printf("%g", v->number);
            break;
        case HOST_CHARACTER:
            fwrite(v->text, 1, v->size, stdout);
            break;
        case HOST_LOGICAL:
            fputs(v->number != 0 ? ".T." : ".F.", stdout);
            break;
        default:
            fputs("NIL", stdout);
    }
}

int main(void) {
    const Value countstr_args[] = {character("aa"), character("aaaa")};
    const Value parsestr_args[] = {numeric(2), character(","), character("a,,b,c")};
    Call call = {NULL, 0, {0, 0, NULL, 0}, NULL};

    if (!call_routine("COUNTSTR", countstr_args, 2, &call)) return EXIT_FAILURE;
    print_value(&call.result);
    putchar(' ');
    if (!call_routine("PARSESTR", parsestr_args, 3, &call)) return EXIT_FAILURE;
    print_value(&call.result);
    putchar('\n');
    set_result(&call, nil);
    return EXIT_SUCCESS;
}
