// The host_* operations: each forwards to the runtime bound for the call.
#include <xbnative/host.h>

#include <cstdio>
#include <cstdlib>

namespace {

const HostRuntime* bound = nullptr;

// With no runtime bound every operation reads as an empty call and memory comes from malloc.
void* fallback_alloc(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        std::fprintf(stderr, "unrecoverable error %d: out of memory\n", HOST_ERROR_MEMORY);
        std::abort();
    }
    return block;
}

}  // namespace

extern "C" {

const HostRuntime* host_bind(const HostRuntime* runtime) {
    const HostRuntime* before = bound;
    bound = runtime;
    return before;
}

const HostRuntime* host_bound(void) {
    return bound;
}

int host_param_count(void) {
    return bound ? bound->param_count(bound->self) : 0;
}
int host_param_type(int n) {
    return bound ? bound->param_type(bound->self, n) : 0;
}
const char* host_param_string(int n) {
    return bound ? bound->param_string(bound->self, n) : nullptr;
}
size_t host_param_string_size(int n) {
    return bound ? bound->param_string_size(bound->self, n) : 0;
}
int16_t host_param_int(int n) {
    return bound ? bound->param_int(bound->self, n) : 0;
}
int32_t host_param_long(int n) {
    return bound ? bound->param_long(bound->self, n) : 0;
}
int host_param_logical(int n) {
    return bound ? bound->param_logical(bound->self, n) : 0;
}
int host_param_array_length(int n) {
    return bound ? bound->param_array_length(bound->self, n) : 0;
}
void host_store_int(int value, int n, int i) {
    if (bound) bound->store_int(bound->self, value, n, i);
}
void host_return_logical(int flag) {
    if (bound) bound->return_logical(bound->self, flag);
}
void host_return_int(int16_t v) {
    if (bound) bound->return_int(bound->self, v);
}
void host_return_long(int32_t v) {
    if (bound) bound->return_long(bound->self, v);
}
void host_return_string(const char* text) {
    if (bound) bound->return_string(bound->self, text);
}
void host_return_bytes(const void* bytes, size_t length) {
    if (bound) bound->return_bytes(bound->self, bytes, length);
}
void host_return_nil(void) {
    if (bound) bound->return_nil(bound->self);
}
void* host_alloc(size_t size) {
    return bound ? bound->alloc(bound->self, size) : fallback_alloc(size);
}
void host_free(void* block) {
    if (bound)
        bound->free(bound->self, block);
    else
        std::free(block);
}
void host_screen_save(int top, int left, int bottom, int right, void* buffer) {
    if (bound) bound->screen_save(bound->self, top, left, bottom, right, buffer);
}
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer) {
    if (bound) bound->screen_restore(bound->self, top, left, bottom, right, buffer);
}
void host_screen_size(int* rows, int* cols) {
    int r = 0, c = 0;
    if (bound) bound->screen_size(bound->self, &r, &c);
    if (rows) *rows = r;
    if (cols) *cols = c;
}
void host_standard_colour(unsigned char pair[8]) {
    static const unsigned char white_on_black[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    if (bound) {
        bound->standard_colour(bound->self, pair);
        return;
    }
    for (int i = 0; i < 8; ++i) pair[i] = white_on_black[i];
}

}  // extern "C"
