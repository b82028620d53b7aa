// The calling thread's stack, for code that bounds its own depth by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xbn {

struct ThreadStack {
    size_t size = 0;    // the bytes the thread was given
    uintptr_t top = 0;  // the address just above it (the stack grows down from there)
};
// Each 0 when the system does not say.
ThreadStack thread_stack();

}  // namespace xbn
