// The calling thread's stack: the limits the system reserved for it.
#include <windows.h>

#include "thread_stack.h"

namespace xbn {

ThreadStack thread_stack() {
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    ThreadStack stack;
    if (high > low) {
        stack.size = size_t(high - low);
        stack.top = uintptr_t(high);
    }
    return stack;
}

}  // namespace xbn
