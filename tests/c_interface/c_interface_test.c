/* The installed C interface from C99: every header of include/xbnative, used through the
   archive alone. A runtime of the test's own calls the routines by name; the simulated mouse,
   the UART bus, a bus port on a pseudo-terminal and a port back-end of the test's own stand
   behind the device routines. */
#define _XOPEN_SOURCE 600

#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xbnative/host.h>
#include <xbnative/mouse_device.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/port_io.h>
#include <xbnative/routines.h>
#include <xbnative/serial.h>
#include <xbnative/sim.h>
#include <xbnative/uart.h>
#include <xbnative/version.h>

/* ---- Checks ---- */

static int passed, failed;

static int check(int ok, const char* what, int line) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "c_interface_test.c:%d: failed: %s\n", line, what);
    }
    return ok;
}
#define CHECK(cond) check((cond) != 0, #cond, __LINE__)

static void check_long(long got, long want, const char* what, int line) {
    if (!check(got == want, what, line)) fprintf(stderr, "    got %ld, want %ld\n", got, want);
}
#define CHECK_EQ(got, want) check_long((long)(got), (long)(want), #got " == " #want, __LINE__)

static void check_bytes(const void* got, size_t got_size, const void* want, size_t want_size,
                        const char* what, int line) {
    size_t i;
    if (check(got_size == want_size && memcmp(got, want, want_size) == 0, what, line)) return;
    fputs("    got", stderr);
    for (i = 0; i < got_size; ++i) fprintf(stderr, " %02X", ((const unsigned char*)got)[i]);
    fputs(", want", stderr);
    for (i = 0; i < want_size; ++i) fprintf(stderr, " %02X", ((const unsigned char*)want)[i]);
    fputc('\n', stderr);
}
#define CHECK_BYTES(got, got_size, want, want_size) \
    check_bytes((got), (got_size), (want), (want_size), #got " == " #want, __LINE__)

/* ---- A runtime of the test's own ---- */

/* A value: NIL (type 0), logical, numeric, character or array, perhaps passed by reference. */
typedef struct Value {
    int type;
    double number; /* numeric; logical: 1 for true */
    const char* text;
    size_t size;         /* character: bytes, NULs included */
    struct Value* items; /* array */
    int length;
} Value;

static Value nil(void) {
    Value v = {0, 0, NULL, 0, NULL, 0};
    return v;
}
static Value num(double d) {
    Value v = nil();
    v.type = HOST_NUMERIC;
    v.number = d;
    return v;
}
static Value logic(int flag) {
    Value v = num(flag != 0);
    v.type = HOST_LOGICAL;
    return v;
}
static Value bin(const char* bytes, size_t size) {
    Value v = nil();
    v.type = HOST_CHARACTER;
    v.text = bytes;
    v.size = size;
    return v;
}
static Value str(const char* s) {
    return bin(s, strlen(s));
}
static Value arr(Value* items, int length) {
    Value v = nil();
    v.type = HOST_ARRAY;
    v.items = items;
    v.length = length;
    return v;
}
static Value byref(Value v) {
    v.type |= HOST_BYREF;
    return v;
}

enum { SCREEN_ROWS = 3, SCREEN_COLS = 10 };

typedef struct Runtime {
    HostRuntime ops;
    Value* params;
    int count;
    Value result;
    char* result_bytes;
    long live_blocks, allocs;
    size_t last_alloc_size;
    int rows, cols;
    unsigned char cells[SCREEN_ROWS * SCREEN_COLS * 2];
    unsigned attribute; /* the current colour */
    /* A call the runtime makes from inside its reading of the parameters, once (as a runtime
       whose parameter is an expression may), or null. */
    const HostRuntime* call_inside_read;
} Runtime;

static void call_inside(Runtime* rt) {
    const HostRuntime* inner = rt->call_inside_read;
    rt->call_inside_read = NULL;
    if (inner) host_call(inner, COUNTSTR);
}

static Runtime* rt_of(void* self) {
    return self;
}
static const Value* param(void* self, int n) {
    static const Value nil_value = {0, 0, NULL, 0, NULL, 0};
    const Runtime* rt = self;
    return n >= 1 && n <= rt->count ? &rt->params[n - 1] : &nil_value;
}

static int op_param_count(void* self) {
    call_inside(self);
    return rt_of(self)->count;
}
static long type_reads; /* param_type's answers, counted */
static int op_param_type(void* self, int n) {
    ++type_reads;
    return param(self, n)->type;
}
/* The library's type gate stands before the reads: each is asked only of a parameter of its
   type, store_int only of an element within the array. */
static const char* op_param_string(void* self, int n) {
    return param(self, n)->text;
}
static size_t op_param_string_size(void* self, int n) {
    return param(self, n)->size;
}
static double op_param_number(void* self, int n) {
    return param(self, n)->number;
}
static int op_param_logical(void* self, int n) {
    return param(self, n)->number != 0;
}
static int op_param_array_length(void* self, int n) {
    return param(self, n)->length;
}
/* Every parameter in one read, as a runtime of 0.3 may give them; the reads are counted. */
static long param_reads;
static int op_param_read(void* self, int first, int count, HostParam* params) {
    Runtime* rt = self;
    int n;
    ++param_reads;
    for (n = first; n < first + count && n <= rt->count; ++n) {
        const Value* v = param(self, n);
        HostParam* p = &params[n - first];
        p->type = v->type;
        switch (v->type & ~HOST_BYREF) {
            case HOST_CHARACTER:
                p->string = v->text, p->size = v->size;
                break;
            case HOST_NUMERIC:
                p->number = v->number;
                break;
            case HOST_LOGICAL:
                p->logical = v->number != 0;
                break;
            case HOST_ARRAY:
                p->array_length = v->length;
                break;
        }
    }
    call_inside(rt); /* after the outer parameters are written */
    return rt->count;
}
static void op_store_int(void* self, int value, int n, int i) {
    param(self, n)->items[i - 1] = num(value);
}

static void set_result(Runtime* rt, Value v) {
    free(rt->result_bytes);
    rt->result_bytes = NULL;
    rt->result = v;
}
static void op_return_logical(void* self, int flag) {
    set_result(self, logic(flag));
}
static void op_return_number(void* self, double d) {
    set_result(self, num(d));
}
static void op_return_nil(void* self) {
    set_result(self, nil());
}
static void op_return_bytes(void* self, const void* bytes, size_t length) {
    Runtime* rt = self;
    char* copy = malloc(length + 1);
    if (!copy) abort();
    memcpy(copy, bytes, length);
    copy[length] = '\0';
    set_result(rt, bin(copy, length));
    rt->result_bytes = copy;
}

static void* op_alloc(void* self, size_t size) {
    Runtime* rt = self;
    void* block = malloc(size);
    if (!block) abort();
    ++rt->live_blocks, ++rt->allocs;
    rt->last_alloc_size = size;
    return block;
}
static void op_free(void* self, void* block) {
    --rt_of(self)->live_blocks;
    free(block);
}

/* The screen's cells in the rectangle's CellBuffer, or back; off-screen cells are skipped. */
static void copy_rect(Runtime* rt, int top, int left, int bottom, int right, unsigned char* buf,
                      int save) {
    int r, c;
    const int width = right - left + 1;
    for (r = top; r <= bottom; ++r) {
        for (c = left; c <= right; ++c) {
            unsigned char* cell;
            unsigned char* in_buf;
            if (r < 0 || c < 0 || r >= rt->rows || c >= rt->cols) continue;
            cell = &rt->cells[(r * SCREEN_COLS + c) * 2];
            in_buf = &buf[((r - top) * width + (c - left)) * 2];
            memcpy(save ? in_buf : cell, save ? cell : in_buf, 2);
        }
    }
}
static void op_screen_save(void* self, int top, int left, int bottom, int right, void* buffer) {
    copy_rect(self, top, left, bottom, right, buffer, 1);
}
static void op_screen_restore(void* self, int top, int left, int bottom, int right,
                              const void* buffer) {
    copy_rect(self, top, left, bottom, right, (unsigned char*)buffer, 0);
}
static void op_screen_size(void* self, int* rows, int* cols) {
    *rows = rt_of(self)->rows;
    *cols = rt_of(self)->cols;
}
static void op_standard_colour(void* self, unsigned char pair[8]) {
    host_colour_from_attribute(rt_of(self)->attribute, pair);
}

/* How the tests reach the routines: every test runs in each of the ways in turn. */
typedef enum Way {
    BIND_READS, /* routine_bind, the parameters through param_count to param_array_length */
    CALL_READS, /* routine_call, the same reads */
    CALL_WHOLE, /* routine_call, the parameters through param_read alone */
    BIND_WHOLE, /* routine_bind, param_read alone */
    WAYS
} Way;
static Way way;
static const char* const way_names[WAYS] = {
    "routine_bind and one read a part", "routine_call and one read a part",
    "routine_call and param_read", "routine_bind and param_read"};

/* The parameter reads of a runtime: param_read alone, or param_count to param_array_length. */
static void runtime_reads(Runtime* rt, int whole) {
    rt->ops.param_read = whole ? op_param_read : NULL;
    rt->ops.param_count = whole ? NULL : op_param_count;
    rt->ops.param_type = whole ? NULL : op_param_type;
    rt->ops.param_string = whole ? NULL : op_param_string;
    rt->ops.param_string_size = whole ? NULL : op_param_string_size;
    rt->ops.param_number = whole ? NULL : op_param_number;
    rt->ops.param_logical = whole ? NULL : op_param_logical;
    rt->ops.param_array_length = whole ? NULL : op_param_array_length;
}

/* A runtime with the required operations (its parameter reads as the way of the tests has
   them); with optional, the optional ones too, over a screen of SCREEN_ROWS x SCREEN_COLS cells
   "a".."j" in white on black. */
static void runtime_init(Runtime* rt, int optional) {
    int i;
    memset(rt, 0, sizeof *rt);
    rt->ops.size = sizeof rt->ops;
    rt->ops.self = rt;
    runtime_reads(rt, way == CALL_WHOLE || way == BIND_WHOLE);
    rt->ops.return_logical = op_return_logical;
    rt->ops.return_number = op_return_number;
    rt->ops.return_bytes = op_return_bytes;
    rt->ops.return_nil = op_return_nil;
    if (!optional) return;
    rt->ops.store_int = op_store_int;
    rt->ops.alloc = op_alloc;
    rt->ops.free = op_free;
    rt->ops.screen_save = op_screen_save;
    rt->ops.screen_restore = op_screen_restore;
    rt->ops.screen_size = op_screen_size;
    rt->ops.standard_colour = op_standard_colour;
    rt->rows = SCREEN_ROWS, rt->cols = SCREEN_COLS;
    rt->attribute = 0x07;
    for (i = 0; i < SCREEN_ROWS * SCREEN_COLS; ++i) {
        rt->cells[2 * i] = (unsigned char)('a' + i % SCREEN_COLS);
        rt->cells[2 * i + 1] = 0x07;
    }
}

static void runtime_done(Runtime* rt) {
    set_result(rt, nil());
}

/* Calls the routine named name as the application does: found by name, the runtime bound
   for the call in one step with the mouse driver and the ports the test has bound, and the
   bindings before put back. */
static const Value* call(Runtime* rt, const char* name, Value* params, int count) {
    const RoutineEntry* entry = routine_find(name, strlen(name));
    RoutineContext context, before;
    set_result(rt, nil());
    if (!check(entry != NULL, name, __LINE__)) return &rt->result;
    rt->params = params;
    rt->count = count;
    context.size = sizeof context;
    context.host = &rt->ops;
    context.mouse = mouse_driver_bound();
    context.ports = port_bound();
    before.size = sizeof before;
    if (way == CALL_READS || way == CALL_WHOLE) {
        const HostRuntime* outer = host_bound();
        routine_call(&context, entry->routine);
        CHECK(host_bound() == outer);
        CHECK(mouse_driver_bound() == context.mouse && port_bound() == context.ports);
        return &rt->result;
    }
    routine_bind(&context, &before);
    entry->routine();
    routine_bind(&before, NULL);
    CHECK(host_bound() == before.host);
    return &rt->result;
}
#define CALL(rt, name) call((rt), (name), NULL, 0)
#define CALL_WITH_COUNT(rt, name, params, count) call((rt), (name), (params), (count))
#define CALL_WITH(rt, name, params) call((rt), (name), (params), sizeof(params) / sizeof *(params))

static void check_value(const Value* got, Value want, const char* what, int line) {
    int same = got->type == want.type;
    if (same && (want.type == HOST_NUMERIC || want.type == HOST_LOGICAL))
        same = got->number == want.number;
    if (same && want.type == HOST_CHARACTER)
        same = got->size == want.size && memcmp(got->text, want.text, want.size) == 0;
    if (!check(same, what, line))
        fprintf(stderr, "    got type %d number %g size %lu, want type %d number %g size %lu\n",
                got->type, got->number, (unsigned long)got->size, want.type, want.number,
                (unsigned long)want.size);
}
#define CHECK_VALUE(got, want) check_value((got), (want), #got " is " #want, __LINE__)
static int check_same(const Value* got, Value want, int line) {
    const int failed_before = failed;
    check_value(got, want, "the same answer as for \"\"", line);
    return failed == failed_before;
}

/* ---- The routine table ---- */

static void test_routine_table(void) {
    size_t count = 0, i;
    const RoutineEntry* table = routine_table(&count);
    size_t listed = 0;
#define XBN_COUNT(name) ++listed;
    XBN_ROUTINES(XBN_COUNT)
#undef XBN_COUNT
    CHECK_EQ(count, listed);
    /* Every listed routine is found by its name, in any case, and is the declared function. */
#define XBN_FIND(name) CHECK(routine_find(#name, strlen(#name))->routine == name);
    XBN_ROUTINES(XBN_FIND)
#undef XBN_FIND
    for (i = 0; i < count; ++i)
        CHECK(routine_find(table[i].name, strlen(table[i].name)) == &table[i]);
    CHECK(routine_find("parsestr", 8)->routine == PARSESTR);
    CHECK(routine_find("Adm_Column", 10)->routine == ADM_COLUMN);
    /* Names are significant to 10 characters: what follows them does not count. */
    CHECK(routine_find("ADM_COLUMNS_X", 13)->routine == ADM_COLUMN);
    CHECK(routine_find("COUNTSTRX", 9) == NULL);
    CHECK(routine_find("COUNTST", 7) == NULL);
    CHECK(routine_find("COUNTSTR", 0) == NULL);
    CHECK(routine_find(NULL, 3) == NULL);
    /* Every byte in every place of every name, and a byte more: found exactly when the name
       is still the entry's with a-z read as A-Z (the bytes around the letters, and those
       above 0x7F, are no letters). */
    for (i = 0; i < count; ++i) {
        const size_t length = strlen(table[i].name);
        size_t at;
        int byte;
        for (at = 0; at <= length; ++at) {
            for (byte = 0; byte < 256; ++byte) {
                char name[12];
                const RoutineEntry* found;
                const RoutineEntry* want;
                int same;
                memcpy(name, table[i].name, length + 1);
                name[at] = (char)byte;
                same = at == length
                           ? length == 10 /* past the significant ten */
                           : byte == table[i].name[at] || (byte >= 'a' && byte <= 'z' &&
                                                           byte - 'a' + 'A' == table[i].name[at]);
                want = same ? &table[i] : NULL;
                found = routine_find(name, at == length ? length + 1 : length);
                if (!same && found && found != &table[i]) continue; /* another entry's name */
                if (!CHECK(found == want))
                    fprintf(stderr, "    %s with byte %02X at %u\n", table[i].name, byte,
                            (unsigned)at);
            }
        }
    }
}

/* ---- The text routines through the runtime ---- */

static void test_text_routines(void) {
    Runtime rt;
    int optional;
    for (optional = 0; optional <= 1; ++optional) {
        Value countstr[] = {str("aa"), str("aaaa")};
        Value parsestr[] = {num(2), str(","), str("a,,b,c")};
        Value parsestr_wrapped[] = {num(65538.7), str(","), str("a,,b,c")}; /* 65538 is 2 */
        Value parsestr_past[] = {num(9), str(","), str("a,b")};
        Value one[] = {str("aa")};
        Value by_reference[] = {byref(str("a")), byref(str("aaa"))};
        runtime_init(&rt, optional);
        CHECK_VALUE(CALL_WITH(&rt, "COUNTSTR", countstr), num(2));
        CHECK_VALUE(CALL_WITH(&rt, "countstr", by_reference), num(3));
        CHECK_VALUE(CALL_WITH(&rt, "COUNTSTR", one), logic(0));
        CHECK_VALUE(CALL_WITH(&rt, "PARSESTR", parsestr), str("b"));
        CHECK_VALUE(CALL_WITH(&rt, "PARSESTR", parsestr_wrapped), str("b"));
        CHECK_VALUE(CALL_WITH(&rt, "PARSESTR", parsestr_past), str(""));
        CHECK_VALUE(CALL(&rt, "PARSESTR"), logic(0));
        if (optional) { /* PARSESTR works on a copy from the runtime's memory, given back */
            CHECK(rt.allocs > 0);
            CHECK_EQ(rt.live_blocks, 0);
        }
        runtime_done(&rt);
    }
}

/* The one clip, on a screen of 3 x 10: inverted, partly off, wholly off, an empty screen. */
static void test_clip_rect(void) {
    static const struct {
        int rows, cols, in[4], on, out[4];
    } cases[] = {
        {3, 10, {0, 0, 2, 9}, 1, {0, 0, 2, 9}},
        {3, 10, {-5, -5, 1, 20}, 1, {0, 0, 1, 9}},
        {3, 10, {2, 3, 1, 3}, 0, {0}},
        {3, 10, {3, 0, 5, 9}, 0, {0}},
        {3, 10, {0, 10, 2, 12}, 0, {0}},
        {0, 0, {0, 0, 0, 0}, 0, {0}},
        {3, 10, {-40000, 2, 40000, 2}, 1, {0, 2, 2, 2}},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof *cases; ++c) {
        int r[4];
        memcpy(r, cases[c].in, sizeof r);
        CHECK_EQ(host_clip_rect(cases[c].rows, cases[c].cols, &r[0], &r[1], &r[2], &r[3]) != 0,
                 cases[c].on);
        if (cases[c].on) CHECK(memcmp(r, cases[c].out, sizeof r) == 0);
    }
}

static unsigned attribute_at(const Runtime* rt, int row, int col);

/* A call made from inside the runtime's reading of the outer call's parameters: the outer
   call still reads its own. */
static void test_call_inside_read(void) {
    Runtime rt, inner;
    Value outer[] = {num(2), str(","), str("a,b,c")};
    Value inner_params[] = {str("a"), str("aaa")};
    Value rect[] = {num(0), num(0), num(0), num(1), num(0x1E)};
    runtime_init(&rt, 1);
    runtime_init(&inner, 0);
    inner.params = inner_params;
    inner.count = 2;
    rt.call_inside_read = &inner.ops;
    CHECK_VALUE(CALL_WITH(&rt, "PARSESTR", outer), str("b"));
    CHECK_VALUE(&inner.result, num(3));
    rt.call_inside_read = &inner.ops;
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", rect), logic(1));
    CHECK(attribute_at(&rt, 0, 0) == 0x1E && attribute_at(&rt, 0, 1) == 0x1E);
    runtime_done(&rt);
    runtime_done(&inner);
}

/* A character parameter given as a null pointer, whatever size it claims, gives each routine's
   answer for "". */
static void test_null_strings(void) {
    static const size_t sizes[] = {0, 5, (size_t)-1};
    static const struct {
        const char* name;
        int count, at; /* the parameters, and which of them is the null one */
        Value params[5];
    } calls[] = {
        {"COUNTSTR",
         2,
         0,
         {{HOST_CHARACTER, 0, "", 0, NULL, 0}, {HOST_CHARACTER, 0, "abc", 3, NULL, 0}}},
        {"COUNTSTR",
         2,
         1,
         {{HOST_CHARACTER, 0, "a", 1, NULL, 0}, {HOST_CHARACTER, 0, "", 0, NULL, 0}}},
        {"PARSESTR",
         3,
         1,
         {{HOST_NUMERIC, 1, NULL, 0, NULL, 0},
          {HOST_CHARACTER, 0, "", 0, NULL, 0},
          {HOST_CHARACTER, 0, "a,b", 3, NULL, 0}}},
        {"PARSESTR",
         3,
         2,
         {{HOST_NUMERIC, 1, NULL, 0, NULL, 0},
          {HOST_CHARACTER, 0, ",", 1, NULL, 0},
          {HOST_CHARACTER, 0, "", 0, NULL, 0}}},
        {"SCRCOMP", 1, 0, {{HOST_CHARACTER, 0, "", 0, NULL, 0}}},
        {"SCRDECOMP", 1, 0, {{HOST_CHARACTER, 0, "", 0, NULL, 0}}},
        {"SET_ATTRI",
         5,
         4,
         {{HOST_NUMERIC, 0, NULL, 0, NULL, 0},
          {HOST_NUMERIC, 0, NULL, 0, NULL, 0},
          {HOST_NUMERIC, 0, NULL, 0, NULL, 0},
          {HOST_NUMERIC, 1, NULL, 0, NULL, 0},
          {HOST_CHARACTER, 0, "", 0, NULL, 0}}},
    };
    size_t c, z;
    for (c = 0; c < sizeof calls / sizeof *calls; ++c) {
        for (z = 0; z < sizeof sizes / sizeof *sizes; ++z) {
            Runtime rt;
            Value params[5], want;
            char* want_bytes;
            unsigned char want_cells[sizeof rt.cells];
            memcpy(params, calls[c].params, sizeof params);
            runtime_init(&rt, 1);
            want = *CALL_WITH_COUNT(&rt, calls[c].name, params, calls[c].count);
            want_bytes = rt.result_bytes; /* the answer for "", kept */
            rt.result_bytes = NULL;
            memcpy(want_cells, rt.cells, sizeof want_cells);
            runtime_init(&rt, 1);
            params[calls[c].at].text = NULL;
            params[calls[c].at].size = sizes[z];
            if (!check_same(CALL_WITH_COUNT(&rt, calls[c].name, params, calls[c].count), want,
                            __LINE__) ||
                !CHECK(memcmp(rt.cells, want_cells, sizeof want_cells) == 0))
                fprintf(stderr, "    %s, parameter %d null with size %lu\n", calls[c].name,
                        calls[c].at + 1, (unsigned long)sizes[z]);
            free(want_bytes);
            runtime_done(&rt);
        }
    }
}

/* ---- Parameters, results and memory, straight through host_* ---- */

static void test_host_operations(void) {
    Runtime rt;
    Value items[2];
    Value params[5];
    unsigned char pair[8], want[8];
    int rows = -1, cols = -1;
    void* block;
    runtime_init(&rt, 1);
    items[0] = items[1] = nil();
    params[0] = byref(num(70000.9));
    params[1] = bin("x\0y", 3);
    params[2] = logic(1);
    params[3] = arr(items, 2);
    params[4] = nil();
    rt.params = params;
    rt.count = 5;
    CHECK(host_bind(&rt.ops) == NULL);
    CHECK(host_bound() == &rt.ops);

    CHECK_EQ(host_param_count(), 5);
    CHECK_EQ(host_param_type(1), HOST_NUMERIC | HOST_BYREF);
    CHECK_EQ(host_param_type(6), 0); /* past the count: NIL */
    CHECK(host_param_number(1) == 70000.9);
    CHECK_EQ(host_param_int(1), 70000 - 65536); /* the library's conversion, not the runtime's */
    CHECK_EQ(host_param_long(1), 70000);
    CHECK_EQ(host_param_int(2), 0);
    CHECK_EQ(host_param_string_size(2), 3);
    CHECK(memcmp(host_param_string(2), "x\0y", 4) == 0);
    CHECK(host_param_logical(3));
    CHECK_EQ(host_param_array_length(4), 2);
    CHECK_EQ(host_param_array_length(1), HOST_NUMERIC);
    host_store_int(-7, 4, 2);
    CHECK_VALUE(&items[1], num(-7));

    host_return_int(-5);
    CHECK_VALUE(&rt.result, num(-5));
    host_return_long(100000);
    CHECK_VALUE(&rt.result, num(100000));
    host_return_logical(42);
    CHECK_VALUE(&rt.result, logic(1));
    host_return_string("abc");
    CHECK_VALUE(&rt.result, str("abc"));
    host_return_string(NULL);
    CHECK_VALUE(&rt.result, str(""));
    host_return_bytes("a\0b", 3);
    CHECK_VALUE(&rt.result, bin("a\0b", 3));
    host_return_bytes(NULL, 5);
    CHECK_VALUE(&rt.result, str(""));
    host_return_nil();
    CHECK_VALUE(&rt.result, nil());

    block = host_alloc(0); /* reaches the runtime as 1 byte */
    CHECK(block != NULL);
    CHECK_EQ(rt.last_alloc_size, 1);
    host_free(block);
    host_free(NULL); /* never reaches the runtime */
    CHECK_EQ(rt.live_blocks, 0);

    host_screen_size(&rows, &cols);
    CHECK(rows == SCREEN_ROWS && cols == SCREEN_COLS);
    rt.attribute = 0x1E;
    host_standard_colour(pair);
    host_colour_from_attribute(0x1E, want);
    CHECK(memcmp(pair, want, 8) == 0);

    /* Unbound: an empty call, no screen, white on black, memory from the defaults. */
    CHECK(host_bind(NULL) == &rt.ops);
    CHECK(host_bound() == NULL);
    CHECK_EQ(host_param_count(), 0);
    CHECK_EQ(host_param_type(1), 0);
    CHECK(host_param_string(1) == NULL);
    CHECK(host_param_number(1) == 0);
    host_return_int(1); /* goes nowhere */
    host_screen_size(&rows, &cols);
    CHECK(rows == 0 && cols == 0);
    host_standard_colour(pair);
    host_colour_from_attribute(0x07, want); /* white on black */
    CHECK(memcmp(pair, want, 8) == 0);
    block = host_alloc(16);
    CHECK(block != NULL);
    memset(block, 0, 16);
    host_free(block);
    runtime_done(&rt);
}

/* ---- The library's number conversions ---- */

static void test_number_conversions(void) {
    static const struct {
        double d;
        int16_t i16;
        int32_t i32;
    } cases[] = {
        {0, 0, 0},
        {1.9, 1, 1}, /* the fraction is cut toward zero */
        {-1.9, -1, -1},
        {-0.5, 0, 0},
        {32767, 32767, 32767},
        {32768, -32768, 32768},
        {-32769, 32767, -32769},
        {65536, 0, 65536},
        {70000.9, 4464, 70000},
        {2147483647.5, -1, 2147483647},
        {2147483648.0, 0, -2147483647 - 1},
        {4294967301.0, 5, 5},                   /* 2^32 + 5 */
        {9223372036854777856.0, 2048, 2048},    /* 2^63 + 2048 */
        {-9223372036854777856.0, -2048, -2048}, /* -(2^63 + 2048) */
        {1e300, 0, 0},                          /* a multiple of 2^32 */
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof *cases; ++i) {
        if (!check(host_to_int16(cases[i].d) == cases[i].i16 &&
                       host_to_int32(cases[i].d) == cases[i].i32,
                   "host_to_int16 and host_to_int32", __LINE__))
            fprintf(stderr, "    %.17g gave %d and %ld\n", cases[i].d, host_to_int16(cases[i].d),
                    (long)host_to_int32(cases[i].d));
    }
    CHECK(host_to_int16(NAN) == 0 && host_to_int32(NAN) == 0);
    CHECK(host_to_int16(INFINITY) == 0 && host_to_int32(INFINITY) == 0);
    CHECK(host_to_int16(-INFINITY) == 0 && host_to_int32(-INFINITY) == 0);
}

/* ---- Colours ---- */

static void test_colour_from_attribute(void) {
    static const struct {
        unsigned attribute;
        unsigned char pair[8];
    } cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x07, {255, 255, 255, 0, 0, 0, 0, 0}},
        {0x1F, {255, 255, 255, HOST_COLOUR_INTENSITY, 0, 0, 255, 0}},
        {0xCE, {255, 255, 0, HOST_COLOUR_INTENSITY, 255, 0, 0, HOST_COLOUR_BLINK}},
        {0x71, {0, 0, 255, 0, 255, 255, 255, 0}},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof *cases; ++i) {
        unsigned char pair[8];
        memset(pair, 0xAA, sizeof pair);
        host_colour_from_attribute(cases[i].attribute, pair);
        CHECK_BYTES(pair, 8, cases[i].pair, 8);
    }
}

/* ---- The screen routines through the runtime's screen ---- */

static unsigned attribute_at(const Runtime* rt, int row, int col) {
    return rt->cells[(row * SCREEN_COLS + col) * 2 + 1];
}

static void test_screen_routines(void) {
    Runtime rt;
    Value rect[] = {num(0), num(1), num(1), num(2), str("W+/B")};
    Value clipped[] = {num(2), num(8), num(5), num(20), num(0x14E)}; /* the low 8 bits */
    Value current_inverse[] = {num(2), num(0), num(2), num(0)};
    Value inverted[] = {num(1), num(0), num(0), num(0), num(7)};
    Value cells[] = {bin("a\007a\007a\007b\007", 8)}; /* three equal cells and one */
    Value packed[1];
    runtime_init(&rt, 1);

    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", rect), logic(1));
    CHECK(attribute_at(&rt, 0, 1) == 0x1F && attribute_at(&rt, 1, 2) == 0x1F);
    CHECK(attribute_at(&rt, 0, 0) == 0x07 && attribute_at(&rt, 0, 3) == 0x07);
    CHECK(attribute_at(&rt, 2, 1) == 0x07);
    CHECK(rt.cells[(0 * SCREEN_COLS + 1) * 2] == 'b'); /* the text stays */
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", clipped), logic(1));
    CHECK(attribute_at(&rt, 2, 8) == 0x4E && attribute_at(&rt, 2, 9) == 0x4E);
    CHECK(attribute_at(&rt, 2, 7) == 0x07);
    rt.attribute = 0x1E; /* yellow on blue, inverted: blue on yellow's colours, intensity kept */
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", current_inverse), logic(1));
    CHECK_EQ(attribute_at(&rt, 2, 0), 0x69);
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", inverted), logic(0));
    CHECK_EQ(rt.live_blocks, 0);

    /* A run element and a cell element, and back. */
    CHECK_VALUE(CALL_WITH(&rt, "SCRCOMP", cells), bin("\377\003a\007b\007", 6));
    packed[0] = bin(rt.result_bytes, rt.result.size);
    rt.result_bytes = NULL; /* packed[0] holds it now */
    CHECK_VALUE(CALL_WITH(&rt, "SCRDECOMP", packed), cells[0]);
    free((void*)packed[0].text);
    CHECK_EQ(rt.live_blocks, 0);
    runtime_done(&rt);

    /* Without the screen operations there is no screen to recolour. */
    runtime_init(&rt, 0);
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", rect), logic(0));
    runtime_done(&rt);
}

/* ---- The simulated mouse behind the mouse routines ---- */

static void test_simulated_mouse(void) {
    Runtime rt;
    SimMouseState s;
    Value status[3];
    Value status_param[1];
    Value move[] = {num(3), num(4)};
    Value limit[] = {num(1), num(2), num(10), num(20)};
    Value off[] = {logic(0)};
    Value on[] = {logic(1)};
    SimMouse* mouse = sim_mouse_create(25, 80, 2);
    runtime_init(&rt, 1);
    if (!CHECK(mouse != NULL)) return;
    CHECK(mouse_driver_bind(sim_mouse_driver(mouse)) == NULL);
    CHECK(mouse_driver_bound() == sim_mouse_driver(mouse));

    sim_mouse_state(mouse, &s);
    CHECK(s.show_counter < 0); /* hidden after the reset */
    CHECK(adm_init() != 0);
    sim_mouse_state(mouse, &s);
    CHECK(s.x == 0 && s.y == 0 && s.show_counter == 0);
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(0));

    sim_mouse_move(mouse, 10 * 8 + 3, 5 * 8 + 7); /* within cell row 5, column 10 */
    sim_mouse_set_buttons(mouse, 1);
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(5));
    CHECK_VALUE(CALL(&rt, "adm_column"), num(10));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(1));
    status[0] = status[1] = status[2] = nil();
    status_param[0] = byref(arr(status, 3));
    CHECK_VALUE(CALL_WITH(&rt, "ADM_STATUS", status_param), num(1));
    CHECK_VALUE(&status[0], num(1));
    CHECK_VALUE(&status[1], num(5));
    CHECK_VALUE(&status[2], num(10));

    CHECK_VALUE(CALL_WITH(&rt, "ADM_MOVE", move), nil());
    sim_mouse_state(mouse, &s);
    CHECK(s.x == 4 * 8 && s.y == 3 * 8);
    CHECK_VALUE(CALL_WITH(&rt, "ADM_LIMIT", limit), nil());
    sim_mouse_state(mouse, &s);
    CHECK(s.min_x == 16 && s.max_x == 160 && s.min_y == 8 && s.max_y == 80);
    sim_mouse_move(mouse, 0, 1000); /* kept within the limits */
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(10));
    CHECK_VALUE(CALL(&rt, "ADM_COLUMN"), num(2));

    CALL(&rt, "ADM_HIDE");
    sim_mouse_state(mouse, &s);
    CHECK_EQ(s.show_counter, -1);
    CALL(&rt, "ADM_SHOW");
    sim_mouse_state(mouse, &s);
    CHECK_EQ(s.show_counter, 0);

    /* Mouse use switched off: neutral answers and no driver call; the query changes nothing. */
    CHECK_VALUE(CALL_WITH(&rt, "ADM_ENABLE", off), logic(1));
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(-1));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(0));
    CHECK_VALUE(CALL(&rt, "ADM_ENABLE"), logic(0));
    CHECK_VALUE(CALL_WITH(&rt, "ADM_ENABLE", on), logic(0));
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(10));

    /* No driver bound: no mouse. */
    CHECK(mouse_driver_bind(NULL) == sim_mouse_driver(mouse));
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(-1));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(0));
    sim_mouse_destroy(mouse);
    runtime_done(&rt);
}

/* The library's driver fed as an event source feeds it, from C: a quick click between two
   status calls is seen by the next two, a source compiled with a shorter MouseEvent (no time)
   is read as far as it goes, and the view says what the driver holds. */
static void test_mouse_device(void) {
    Runtime rt;
    MouseDeviceView view;
    MouseEvent press = {sizeof(MouseEvent), 30 * 8, 12 * 8, 1, 1000};
    MouseEvent release = {offsetof(MouseEvent, time_us), 30 * 8, 12 * 8, 0, 0};
    MouseDevice* device = mouse_device_create(25, 80, 2);
    runtime_init(&rt, 1);
    if (!CHECK(device != NULL)) return;
    mouse_driver_bind(mouse_device_driver(device));
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(12)); /* the middle of the screen after load */
    CHECK(mouse_device_feed(device, &press) == 1);
    CHECK(mouse_device_feed(device, &release) == 2);
    CHECK(mouse_device_unread(device, 1) && mouse_device_unread(device, 2));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(1));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(0));
    CHECK(!mouse_device_unread(device, 2));
    CHECK(mouse_device_feed(device, &press) == 3);
    mouse_device_keys_read(device); /* a key ended a wait for ever: the press stays held */
    CHECK(!mouse_device_unread(device, 3));
    CHECK_VALUE(CALL(&rt, "ADM_BUTTON"), num(1));
    CHECK(mouse_device_feed(NULL, &press) == 0 && mouse_device_feed(device, NULL) == 0);
    memset(&view, 0, sizeof view);
    view.size = sizeof view;
    mouse_device_view(device, &view);
    CHECK(view.buttons == 1 && view.x == 240 && view.y == 96 && !view.visible);
    mouse_device_resize(device, 50, 80);
    mouse_device_view(device, &view);
    CHECK(view.max_y == 399);
    mouse_driver_bind(NULL);
    mouse_device_destroy(device);
    runtime_done(&rt);
}

/* A driver of the test's own around the simulation: counts the calls and keeps the last AX. */
typedef struct Tracer {
    SimMouse* mouse;
    int calls;
    uint16_t last_ax;
} Tracer;

static void traced_interrupt(void* self, MouseRegisters* regs) {
    Tracer* t = self;
    ++t->calls;
    t->last_ax = regs->ax;
    sim_mouse_interrupt(t->mouse, regs);
}

static void test_mouse_driver(void) {
    Runtime rt;
    Tracer tracer = {NULL, 0, 0};
    MouseRegisters regs;
    MouseDriver* traced;
    MouseDriver* none = mouse_driver_create(NULL, NULL);
    tracer.mouse = sim_mouse_create(25, 80, 3);
    traced = mouse_driver_create(traced_interrupt, &tracer);
    runtime_init(&rt, 1);
    if (!CHECK(tracer.mouse && traced && none)) return;

    mouse_driver_bind(traced);
    regs.ax = MOUSE_RESET, regs.bx = regs.cx = regs.dx = 0;
    mouse_interrupt(&regs);
    CHECK(regs.ax == MOUSE_INSTALLED && regs.bx == 3);
    sim_mouse_move(tracer.mouse, 17, 9);
    regs.ax = MOUSE_GET_STATUS;
    mouse_interrupt(&regs);
    CHECK(regs.cx == 16 && regs.dx == 8); /* the first pixel of the cell */
    tracer.calls = 0;
    CHECK_VALUE(CALL(&rt, "ADM_COLUMN"), num(2));
    CHECK(tracer.calls == 1 && tracer.last_ax == MOUSE_GET_STATUS);

    /* A driver without a handler: no call is made, registers come back as they went. */
    mouse_driver_bind(none);
    regs.ax = MOUSE_GET_STATUS, regs.bx = 1, regs.cx = 2, regs.dx = 3;
    mouse_interrupt(&regs);
    CHECK(regs.ax == MOUSE_GET_STATUS && regs.bx == 1 && regs.cx == 2 && regs.dx == 3);
    CHECK_EQ(adm_init(), 0);
    CHECK_VALUE(CALL(&rt, "ADM_ROW"), num(-1));

    mouse_driver_bind(NULL);
    mouse_driver_destroy(none);
    mouse_driver_destroy(traced);
    sim_mouse_destroy(tracer.mouse);
    runtime_done(&rt);
}

/* ---- The customer display on the UART bus ---- */

static void test_display_frames(void) {
    static const struct {
        double amount, port;
        int com; /* where the frame goes; 0 for nowhere */
        unsigned char frame[4];
    } cases[] = {
        /* F1 23 45: six digits two to a byte, the leading zero blanked; AA ^ F1 ^ 23 ^ 45 */
        {12345, 2, 2, {0xF1, 0x23, 0x45, 0x3D}},
        {1234, 1, 1, {0xFF, 0x12, 0x34, 0x73}},
        {0, 0, 2, {0xFF, 0xFF, 0x00, 0xAA}}, /* port 0 is COM2; tens and units always shown */
        {999999.9, 2, 2, {0x99, 0x99, 0x99, 0x33}},
        {1000000, 2, 2, {0xFF, 0xFF, 0xFF, 0x55}}, /* does not fit: blank */
        {-1, 1, 1, {0xFF, 0xFF, 0xFF, 0x55}},
        {12345, 65538, 0, {0}}, /* the whole port, not a 16-bit wrap of it: none */
        {12345, 1.5, 1, {0xF1, 0x23, 0x45, 0x3D}}, /* the fraction dropped: COM1 */
        {12345, 3, 0, {0}},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof *cases; ++i) {
        Runtime rt;
        Value args[2];
        unsigned char sent[8];
        UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 0);
        const int other = cases[i].com == 1 ? 2 : 1;
        if (!CHECK(bus != NULL)) return;
        runtime_init(&rt, 1);
        args[0] = num(cases[i].amount);
        args[1] = num(cases[i].port);
        CHECK(port_bind(uart_bus_backend(bus)) == NULL);
        CHECK_VALUE(CALL_WITH(&rt, "KIJELZO", args), nil());
        CHECK(port_bind(NULL) == uart_bus_backend(bus));
        if (cases[i].com) {
            const size_t n = uart_bus_sent(bus, cases[i].com, sent, sizeof sent);
            CHECK_BYTES(sent, n, cases[i].frame, 4);
        } else {
            CHECK_EQ(uart_bus_sent(bus, 2, NULL, 0), 0);
        }
        CHECK_EQ(uart_bus_sent(bus, other, NULL, 0), 0);
        if (i == 0) { /* a short buffer: the count of all, the first bytes copied */
            memset(sent, 0, sizeof sent);
            CHECK_EQ(uart_bus_sent(bus, 2, sent, 2), 4);
            CHECK(sent[0] == 0xF1 && sent[1] == 0x23 && sent[2] == 0);
            CHECK_EQ(uart_bus_sent(bus, 3, sent, sizeof sent), 0);
        }
        uart_bus_destroy(bus);
        runtime_done(&rt);
    }
}

static void test_port_io(void) {
    UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 9600);
    const PortBackend* backend = uart_bus_backend(bus);
    uint64_t before;
    if (!CHECK(bus && backend)) return;
    CHECK(port_bound() == NULL);
    CHECK_EQ(port_in(UART_COM2_BASE + UART_LSR), 0xFF); /* an empty bus */
    before = port_monotonic_clock();
    CHECK(port_clock() >= before); /* the library's own clock */

    port_bind(backend);
    CHECK(port_bound() == backend);
    CHECK_EQ(port_in(0x100), 0xFF); /* no device at the address */
    CHECK((port_in(UART_COM1_BASE + UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT)) ==
          (UART_LSR_THRE | UART_LSR_TEMT));
    before = port_clock();
    port_out(UART_COM1_BASE + UART_THR, 0x42);
    CHECK(port_clock() > before); /* the simulated clock moves with each access */
    CHECK_EQ(port_wait_limit(), PORT_WAIT_LIMIT_DEFAULT);
    before = port_clock();
    port_pause();
    CHECK(port_clock() - before >= PORT_PAUSE_DEFAULT); /* slept on the simulated clock */
    uart_bus_set_times(bus, 0, 5);
    CHECK_EQ(port_wait_limit(), 5);
    before = port_clock();
    port_pause(); /* a pause of 0: nothing slept */
    CHECK(port_clock() == before);
    port_bind(NULL);
    {
        unsigned char b = 0;
        CHECK_EQ(uart_bus_sent(bus, 1, &b, 1), 1);
        CHECK_EQ(b, 0x42);
    }
    uart_bus_destroy(bus);
}

/* A port back-end of the test's own: every address reads as ready (or, stuck, as never
   ready); the clock moves 100 microseconds a read. */
typedef struct Ports {
    PortBackend backend;
    int stuck;
    uint64_t now;
    unsigned char out[8];
    uint16_t out_address[8];
    int outs;
    uint32_t slept;
} Ports;

static uint8_t ports_in(void* self, uint16_t address) {
    Ports* p = self;
    (void)address;
    p->now += 100;
    return p->stuck ? 0 : UART_LSR_THRE | UART_LSR_TEMT;
}
static void ports_out(void* self, uint16_t address, uint8_t byte) {
    Ports* p = self;
    if (p->outs < 8) p->out_address[p->outs] = address, p->out[p->outs] = byte;
    ++p->outs;
}
static uint64_t ports_clock(void* self) {
    return ((Ports*)self)->now;
}
static void ports_sleep(void* self, uint32_t microseconds) {
    ((Ports*)self)->slept += microseconds;
    ((Ports*)self)->now += microseconds;
}
static uint32_t ports_pause(void* self) {
    (void)self;
    return 300;
}
static uint32_t ports_wait_limit(void* self) {
    (void)self;
    return 1000;
}

/* A clock that never moves. */
static uint64_t ports_clock_still(void* self) {
    (void)self;
    return 7;
}

static void test_own_port_backend(void) {
    /* The back-end's clock as it has it: its own, none, a table that ends before it (the wait
       limit then the default second: tried in one way alone), one that stands still. */
    enum { OWN, NONE, ENDS_BEFORE, STILL, CLOCKS };
    int stuck, clock;
    for (stuck = 0; stuck <= 1; ++stuck) {
        for (clock = OWN; clock < CLOCKS; ++clock) {
            static const unsigned char frame[4] = {0xF1, 0x23, 0x45, 0x3D};
            Runtime rt;
            Value args[] = {num(12345), num(2)};
            Ports p;
            if (clock != OWN && !stuck) continue;
            if (clock == ENDS_BEFORE && way != BIND_READS) continue;
            memset(&p, 0, sizeof p);
            p.backend.size = clock == ENDS_BEFORE ? offsetof(PortBackend, clock) : sizeof p.backend;
            p.backend.self = &p;
            p.backend.in = ports_in;
            p.backend.out = ports_out;
            p.backend.clock = clock == NONE    ? NULL
                              : clock == STILL ? ports_clock_still
                                               : ports_clock;
            p.backend.sleep = ports_sleep;
            p.backend.pause = ports_pause;
            p.backend.wait_limit = ports_wait_limit;
            p.stuck = stuck;
            runtime_init(&rt, 1);
            port_bind(&p.backend);
            CALL_WITH(&rt, "KIJELZO", args);
            port_bind(NULL);
            if (!stuck) {
                int i;
                CHECK_BYTES(p.out, (size_t)p.outs, frame, 4);
                for (i = 0; i < 4; ++i) CHECK_EQ(p.out_address[i], UART_COM2_BASE + UART_THR);
                CHECK_EQ(p.slept, 4 * 300); /* the pause after each byte */
            } else { /* a transmitter that never empties: the frame is dropped, the call ends */
                if (!CHECK(p.outs == 0)) fprintf(stderr, "    clock %d\n", clock);
                if (clock == OWN) CHECK(p.now >= 1000 && p.now < 10000);
            }
            runtime_done(&rt);
        }
    }
}

/* ---- A pseudo-terminal as COM2 ---- */

/* Reads want bytes from fd, waiting at most a few seconds in all; returns how many came. */
static size_t read_some(int fd, unsigned char* buf, size_t want) {
    size_t got = 0;
    int waits = 0;
    while (got < want && waits < 50) {
        struct pollfd p;
        ssize_t n;
        p.fd = fd, p.events = POLLIN, p.revents = 0;
        if (poll(&p, 1, 100) <= 0) {
            ++waits;
            continue;
        }
        n = read(fd, buf + got, want - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    return got;
}

static void test_serial_port(void) {
    static const unsigned char frame[4] = {0xF1, 0x23, 0x45, 0x3D};
    char slave[256], error[256];
    unsigned char got[8];
    const char* name;
    Runtime rt;
    Value args[] = {num(12345), num(2)};
    UartBus* bus;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (!CHECK(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)) return;
    name = ptsname(master);
    if (!CHECK(name != NULL && strlen(name) < sizeof slave)) return;
    strcpy(slave, name);
    bus = uart_bus_create(UART_BUS_SYSTEM_TIME, 9600);
    if (!CHECK(bus != NULL)) return;

    /* Refusals name the reason; the message is cut to the buffer. */
    CHECK_EQ(uart_bus_open_serial(bus, 3, slave, 9600, error, sizeof error), -1);
    CHECK(strstr(error, "COM3") != NULL);
    CHECK_EQ(uart_bus_open_serial(bus, 2, "/nonexistent/tty", 9600, error, sizeof error), -1);
    CHECK(strstr(error, "/nonexistent/tty") != NULL);
    CHECK_EQ(uart_bus_open_serial(bus, 2, "/dev/null", 9600, error, sizeof error), -1);
    CHECK(strstr(error, "/dev/null") != NULL);
    CHECK_EQ(uart_bus_open_serial(bus, 2, slave, 12345, error, sizeof error), -1);
    CHECK(strstr(error, "12345") != NULL);
    CHECK_EQ(uart_bus_open_serial(bus, 2, "/nonexistent/tty", 9600, error, 5), -1);
    CHECK_EQ(strlen(error), 4);
    CHECK_EQ(uart_bus_open_serial(bus, 2, "/nonexistent/tty", 9600, NULL, 0), -1);

    error[0] = '\0';
    if (!check(uart_bus_open_serial(bus, 2, slave, 9600, error, sizeof error) == 0, error,
               __LINE__))
        return;
    runtime_init(&rt, 1);
    port_bind(uart_bus_backend(bus));
    CALL_WITH(&rt, "KIJELZO", args);
    port_bind(NULL);
    CHECK_BYTES(got, read_some(master, got, 4), frame, 4); /* every byte unaltered */
    CHECK_EQ(uart_bus_sent(bus, 2, got, sizeof got), 4);
    CHECK_EQ(uart_bus_sent(bus, 1, NULL, 0), 0);
    uart_bus_destroy(bus);
    close(master);
    runtime_done(&rt);
}

/* ---- Bindings are per thread ---- */

typedef struct Seen {
    const HostRuntime* host;
    MouseDriver* mouse;
    const PortBackend* port;
    Value result;
} Seen;

static void* other_thread(void* arg) {
    Seen* seen = arg;
    Runtime rt;
    Value params[] = {str("ab"), str("abab ab")};
    const RoutineEntry* countstr = routine_find("COUNTSTR", 8);
    seen->host = host_bound();
    seen->mouse = mouse_driver_bound();
    seen->port = port_bound();
    runtime_init(&rt, 1);
    rt.params = params;
    rt.count = 2;
    host_bind(&rt.ops);
    countstr->routine();
    host_bind(NULL);
    seen->result = rt.result;
    return NULL;
}

static void test_bindings_per_thread(void) {
    Runtime rt;
    Seen seen;
    pthread_t thread;
    SimMouse* mouse = sim_mouse_create(25, 80, 2);
    UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 0);
    if (!CHECK(mouse && bus)) return;
    runtime_init(&rt, 1);
    {
        RoutineContext context, before;
        context.size = sizeof context;
        context.host = &rt.ops;
        context.mouse = sim_mouse_driver(mouse);
        context.ports = uart_bus_backend(bus);
        memset(&before, 0xFF, sizeof before);
        before.size = sizeof before;
        routine_bind(&context, &before);
        CHECK(before.host == NULL && before.mouse == NULL && before.ports == NULL);
    }
    memset(&seen, 0xFF, sizeof seen);
    if (CHECK(pthread_create(&thread, NULL, other_thread, &seen) == 0)) {
        pthread_join(thread, NULL);
        CHECK(seen.host == NULL && seen.mouse == NULL && seen.port == NULL);
        CHECK_VALUE(&seen.result, num(3));
    }
    CHECK(host_bound() == &rt.ops); /* this thread's bindings stay */
    CHECK(mouse_driver_bound() == sim_mouse_driver(mouse));
    CHECK(port_bound() == uart_bus_backend(bus));
    {
        /* A context of an older caller, which ends before the mouse driver: only what it holds
           is filled in. A null context binds none of the three. */
        RoutineContext before;
        memset(&before, 0, sizeof before);
        before.size = offsetof(RoutineContext, mouse);
        routine_bind(NULL, &before);
        CHECK(before.host == &rt.ops && before.mouse == NULL && before.ports == NULL);
        CHECK(host_bound() == NULL && mouse_driver_bound() == NULL && port_bound() == NULL);
    }
    uart_bus_destroy(bus);
    sim_mouse_destroy(mouse);
    runtime_done(&rt);
}

/* ---- The type gate is the library's ---- */

/* A runtime whose reads answer whatever is asked, of any type: the library must not ask them
   of a parameter of another type. The one parameter has the type bits in careless_type. */
static int careless_type;
static int careless_count(void* self) {
    (void)self;
    return 1;
}
static int careless_param_type(void* self, int n) {
    (void)self;
    return n == 1 ? careless_type : 0;
}
static const char* careless_string(void* self, int n) {
    (void)self, (void)n;
    return "junk";
}
static size_t careless_string_size(void* self, int n) {
    (void)self, (void)n;
    return 4;
}
static double careless_number(void* self, int n) {
    (void)self, (void)n;
    return 7.9;
}
static int careless_logical(void* self, int n) {
    (void)self, (void)n;
    return 1;
}
static int careless_array_length(void* self, int n) {
    (void)self, (void)n;
    return 3;
}
static int careless_stores;
static void careless_store(void* self, int value, int n, int i) {
    (void)self, (void)value, (void)n, (void)i;
    ++careless_stores;
}

/* The same careless answers in one read, for every position asked, past the count too. */
static int careless_read(void* self, int first, int count, HostParam* params) {
    int i;
    (void)self, (void)first;
    for (i = 0; i < count; ++i) {
        params[i].type = careless_type;
        params[i].logical = 1;
        params[i].string = "junk";
        params[i].size = 4;
        params[i].number = 7.9;
        params[i].array_length = 3;
    }
    return 1;
}

/* What each read gives for a parameter of the type; stores of elements 0 to 4 of 3. */
static const struct {
    int type;
    int is_string, number, logical, array_length, stores;
} gate_cases[] = {
    {0, 0, 0, 0, 0, 0},
    {HOST_CHARACTER, 1, 0, 0, HOST_CHARACTER, 0},
    {HOST_CHARACTER | HOST_BYREF, 1, 0, 0, HOST_CHARACTER, 0},
    {HOST_NUMERIC, 0, 7, 0, HOST_NUMERIC, 0},
    {HOST_NUMERIC | HOST_BYREF, 0, 7, 0, HOST_NUMERIC, 0},
    {HOST_LOGICAL, 0, 0, 1, HOST_LOGICAL, 0},
    {HOST_DATE, 0, 0, 0, HOST_DATE, 0},
    {HOST_ARRAY, 0, 0, 0, 3, 3},
    {HOST_ARRAY | HOST_BYREF, 0, 0, 0, 3, 3},
};
static size_t gate_case;

/* Every read of the one parameter, as a routine would make them. */
static void gate_reads(void) {
    int i;
    CHECK_EQ(host_param_count(), 1);
    CHECK_EQ(host_param_type(1), gate_cases[gate_case].type);
    CHECK_EQ(host_param_string(1) != NULL, gate_cases[gate_case].is_string);
    CHECK_EQ(host_param_string_size(1), gate_cases[gate_case].is_string ? 4 : 0);
    CHECK_EQ(host_param_int(1), gate_cases[gate_case].number);
    CHECK_EQ(host_param_long(1), gate_cases[gate_case].number);
    CHECK_EQ(host_param_logical(1), gate_cases[gate_case].logical);
    CHECK_EQ(host_param_array_length(1), gate_cases[gate_case].array_length);
    for (i = 0; i <= 4; ++i) host_store_int(i, 1, i);
    CHECK_EQ(careless_stores, gate_cases[gate_case].stores);
    CHECK_EQ(host_param_type(2), 0); /* past the count: NIL */
    CHECK_EQ(host_param_array_length(2), 0);
    CHECK(host_param_string(2) == NULL);
}

static void test_type_gate(void) {
    HostRuntime ops;
    const HostRuntime* outer;
    int whole, per_call;
    memset(&ops, 0, sizeof ops);
    ops.size = sizeof ops;
    ops.store_int = careless_store;
    for (whole = 0; whole <= 1; ++whole) {
        ops.param_read = whole ? careless_read : NULL;
        ops.param_count = whole ? NULL : careless_count;
        ops.param_type = whole ? NULL : careless_param_type;
        ops.param_string = whole ? NULL : careless_string;
        ops.param_string_size = whole ? NULL : careless_string_size;
        ops.param_number = whole ? NULL : careless_number;
        ops.param_logical = whole ? NULL : careless_logical;
        ops.param_array_length = whole ? NULL : careless_array_length;
        for (per_call = 0; per_call <= 1; ++per_call) {
            for (gate_case = 0; gate_case < sizeof gate_cases / sizeof *gate_cases; ++gate_case) {
                const int failed_before = failed;
                careless_type = gate_cases[gate_case].type;
                careless_stores = 0;
                if (per_call) {
                    host_call(&ops, gate_reads);
                } else {
                    outer = host_bind(&ops);
                    gate_reads();
                    host_bind(outer);
                }
                if (failed > failed_before)
                    fprintf(stderr, "    type %d, %s, %s\n", gate_cases[gate_case].type,
                            whole ? "param_read" : "a read a part",
                            per_call ? "host_call" : "host_bind");
            }
        }
    }
}

/* ---- Each parameter read once a call ---- */

/* A routine of the test's own: reads parameters as a routine does, and checks them against the
   values of probe_runtime. */
static Runtime* probe_runtime;
static void probe_all(void) {
    const Runtime* rt = probe_runtime;
    int n, k;
    CHECK_EQ(host_param_count(), rt->count);
    for (k = 0; k < 2; ++k) { /* twice: what is kept reads as what was read */
        for (n = 1; n <= rt->count + 2; ++n) {
            const Value* v = param(probe_runtime, n);
            CHECK_EQ(host_param_type(n), v->type);
            CHECK_EQ(host_param_string_size(n), v->type & HOST_CHARACTER ? v->size : 0);
            CHECK(host_param_number(n) == (v->type & HOST_NUMERIC ? v->number : 0));
        }
    }
}

/* Reads the outer call's parameters before and after a call made inside it, of a runtime of
   its own. */
static Runtime* probe_inner;
static void probe_inner_call(void) {
    CHECK(host_param_string(1) != NULL && host_param_string(1)[0] == 'x');
    CHECK_EQ(host_param_count(), 1);
}
static void probe_nested(void) {
    const HostRuntime* self = host_bound();
    CHECK(host_param_string(1)[0] == 'o');
    host_call(&probe_inner->ops, probe_inner_call);
    CHECK(host_bound() == self);
    CHECK_EQ(host_param_count(), 2);
    CHECK(host_param_string(1)[0] == 'o' && host_param_number(2) == 5);
}

/* A runtime that ends the call it is in when memory is asked for, as a C runtime does. */
static jmp_buf ended;
static void* op_alloc_ends(void* self, size_t size) {
    (void)self, (void)size;
    longjmp(ended, 1);
}

/* SCRCOMP through a runtime whose alloc ends the call: true when it ended. */
static int call_ended(Runtime* rt) {
    static Value cells[] = {{HOST_CHARACTER, 0, "a\x07", 2, NULL, 0}};
    rt->ops.alloc = op_alloc_ends;
    rt->params = cells;
    rt->count = 1;
    if (setjmp(ended) != 0) return 1;
    host_call(&rt->ops, SCRCOMP);
    return 0;
}

static void test_reads_per_call(void) {
    Runtime rt, inner;
    Value many[11];
    Value two[] = {str("ab"), str("abab ab")};
    Value outer_params[] = {str("outer"), num(5)};
    Value inner_params[] = {str("x")};
    int whole, n;
    for (n = 0; n < 11; ++n) many[n] = n % 3 == 0 ? num(n) : n % 3 == 1 ? str("ab") : nil();
    for (whole = 0; whole <= 1; ++whole) {
        const RoutineContext context = {sizeof context, &rt.ops, NULL, NULL};
        runtime_init(&rt, 1);
        runtime_reads(&rt, whole);
        rt.params = two;
        rt.count = 2;
        /* Through routine_call, one read of the call's parameters (param_read), or one of each
           parameter's type; through routine_bind, a read for each of the routine's. */
        param_reads = type_reads = 0;
        routine_call(&context, COUNTSTR);
        CHECK_VALUE(&rt.result, num(3));
        CHECK_EQ(whole ? param_reads : type_reads, whole ? 1 : 2);
        param_reads = type_reads = 0;
        host_bind(&rt.ops);
        COUNTSTR();
        host_bind(NULL);
        CHECK_VALUE(&rt.result, num(3));
        CHECK((whole ? param_reads : type_reads) > (whole ? 1 : 2));

        /* More parameters than a call keeps, and reads past the count. */
        rt.params = many;
        rt.count = 11;
        probe_runtime = &rt;
        host_call(&rt.ops, probe_all);
        rt.count = 0;
        host_call(&rt.ops, probe_all);

        /* A call inside a call: the outer one reads its own parameters after it. */
        runtime_init(&inner, 0);
        runtime_reads(&inner, whole);
        inner.params = inner_params;
        inner.count = 1;
        probe_inner = &inner;
        rt.params = outer_params;
        rt.count = 2;
        host_call(&rt.ops, probe_nested);
        CHECK(host_bound() == NULL);

        /* A call the runtime ends leaves its runtime bound; the next bind keeps nothing of it. */
        CHECK(call_ended(&rt));
        CHECK(host_bound() == &rt.ops);
        host_bind(&inner.ops);
        inner.count = 0;
        CHECK_EQ(host_param_count(), 0);
        CHECK_EQ(host_param_type(1), 0);
        host_bind(NULL);
        runtime_done(&rt);
        runtime_done(&inner);
    }
}

/* ---- Tables of an older minor version ---- */

static int never_read(void* self, int first, int count, HostParam* params) {
    (void)self, (void)first, (void)count, (void)params;
    CHECK(!"a read past the table's end");
    return 0;
}

static void test_older_tables(void) {
    /* A runtime compiled before standard_colour was added: its table ends there, and the
       current colour is the default white on black, whatever lies past the table's end. */
    Runtime rt;
    Value cells[] = {num(0), num(0), num(0), num(1), str("W+")};
    unsigned char saved[4];
    CHECK(xbnative_version() >= XBNATIVE_VERSION_NUMBER);
    CHECK_EQ(XBNATIVE_VERSION_NUMBER, XBNATIVE_VERSION_MAJOR * 10000 +
                                          XBNATIVE_VERSION_MINOR * 100 + XBNATIVE_VERSION_PATCH);
    runtime_init(&rt, 1);
    runtime_reads(&rt, 0); /* param_read came after standard_colour */
    rt.attribute = 0x1E;   /* yellow on blue, which the full table would give */
    rt.ops.size = offsetof(HostRuntime, standard_colour);
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", cells), logic(1));
    host_bind(&rt.ops);
    host_screen_save(0, 0, 0, 1, saved);
    host_bind(NULL);
    CHECK(saved[1] == 0x0F && saved[3] == 0x0F); /* W+ on the default black */
    rt.ops.size = sizeof rt.ops;
    CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", cells), logic(1));
    host_bind(&rt.ops);
    host_screen_save(0, 0, 0, 1, saved);
    host_bind(NULL);
    CHECK(saved[1] == 0x1F && saved[3] == 0x1F); /* W+ on the runtime's blue */
    runtime_done(&rt);

    {
        /* A runtime compiled against 0.2, whose table ends before param_read: its reads a part
           at a time serve both binds, whatever lies past the table's end. */
        Value two[] = {str("ab"), str("abab ab")};
        runtime_init(&rt, 1);
        runtime_reads(&rt, 0);
        rt.ops.param_read = never_read;
        rt.ops.size = offsetof(HostRuntime, param_read);
        CHECK_VALUE(CALL_WITH(&rt, "COUNTSTR", two), num(3));
        CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", cells), logic(1));
        runtime_done(&rt);
    }
    {
        /* A port back-end whose table ends before its two times: the defaults stand in. */
        UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 9600);
        PortBackend older;
        uint64_t start;
        if (!CHECK(bus != NULL)) return;
        uart_bus_set_times(bus, 0, 5);
        older = *uart_bus_backend(bus);
        older.size = offsetof(PortBackend, pause);
        port_bind(&older);
        CHECK_EQ(port_wait_limit(), PORT_WAIT_LIMIT_DEFAULT);
        start = port_clock();
        port_pause();
        CHECK(port_clock() - start >= PORT_PAUSE_DEFAULT);
        port_bind(NULL);
        uart_bus_destroy(bus);
    }
}

/* ---- Rules of the contract that only another host shows ---- */

static unsigned char current_pair[8];
static void op_current_pair(void* self, unsigned char pair[8]) {
    (void)self;
    memcpy(pair, current_pair, 8);
}

static void test_contract_rules(void) {
    /* A runtime may keep blink in the foreground record of its current colour (the reference
       host keeps it in the background record): a specification's foreground part replaces that
       record, blink included. White with blink on blue below, or 0x97 as the attribute
       gives it. */
    static const unsigned char blink_in_fore[8] = {255, 255, 255, HOST_COLOUR_BLINK, 0, 0, 255, 0};
    static const struct {
        int blink_in_fore;
        const char* spec;
        unsigned attribute;
    } colours[] = {
        {1, "W", 0x17}, {1, "", 0x97}, {1, "W/R", 0x47}, {1, "I", 0xF1},
        {0, "W", 0x97}, {0, "", 0x97}, {0, "W/R", 0x47}, {0, "I", 0xF1},
    };
    /* KIJELZO reads its numbers whole, not through the library's conversion to 0: a NaN or
       infinite amount blanks the display, a NaN or infinite port sends nowhere. */
    static const unsigned char blank[4] = {0xFF, 0xFF, 0xFF, 0x55};
    const struct {
        double amount, port;
        int com; /* where the frame goes; 0: nowhere */
    } displays[] = {
        {NAN, 2, 2}, {INFINITY, 2, 2}, {-INFINITY, 1, 1},
        {5, NAN, 0}, {5, INFINITY, 0}, {5, -INFINITY, 0},
    };
    Runtime rt;
    size_t c;
    runtime_init(&rt, 1);
    rt.ops.standard_colour = op_current_pair;
    for (c = 0; c < sizeof colours / sizeof *colours; ++c) {
        Value args[5];
        unsigned char cell[2] = {0, 0};
        args[0] = num(1), args[1] = num(2), args[2] = num(1), args[3] = num(2);
        args[4] = str(colours[c].spec);
        if (colours[c].blink_in_fore)
            memcpy(current_pair, blink_in_fore, 8);
        else
            host_colour_from_attribute(0x97, current_pair);
        CHECK_VALUE(CALL_WITH(&rt, "SET_ATTRI", args), logic(1));
        host_bind(&rt.ops);
        host_screen_save(1, 2, 1, 2, cell);
        host_bind(NULL);
        if (!CHECK(cell[1] == colours[c].attribute))
            fprintf(stderr, "    '%s' painted %02X, not %02X\n", colours[c].spec, cell[1],
                    colours[c].attribute);
    }
    for (c = 0; c < sizeof displays / sizeof *displays; ++c) {
        UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 0);
        Value args[2];
        unsigned char sent[8];
        int com;
        if (!CHECK(bus != NULL)) break;
        args[0] = num(displays[c].amount), args[1] = num(displays[c].port);
        port_bind(uart_bus_backend(bus));
        CHECK_VALUE(CALL_WITH(&rt, "KIJELZO", args), nil());
        port_bind(NULL);
        for (com = 1; com <= 2; ++com) {
            const size_t n = uart_bus_sent(bus, com, sent, sizeof sent);
            if (com == displays[c].com)
                CHECK_BYTES(sent, n, blank, 4);
            else
                CHECK_EQ(n, 0);
        }
        uart_bus_destroy(bus);
    }
    runtime_done(&rt);
}

int main(void) {
    test_routine_table();
    test_number_conversions();
    test_colour_from_attribute();
    test_clip_rect();
    test_port_io();
    test_type_gate();
    test_reads_per_call();
    /* The routines through a runtime, in each way it may give its parameters and bind. */
    for (way = BIND_READS; way < WAYS; ++way) {
        const int failed_before = failed;
        test_text_routines();
        test_call_inside_read();
        test_null_strings();
        test_host_operations();
        test_screen_routines();
        test_simulated_mouse();
        test_mouse_driver();
        test_mouse_device();
        test_display_frames();
        test_own_port_backend();
        test_serial_port();
        test_bindings_per_thread();
        test_older_tables();
        test_contract_rules();
        if (failed > failed_before)
            fprintf(stderr, "  (%d failed by %s)\n", failed - failed_before, way_names[way]);
    }
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
