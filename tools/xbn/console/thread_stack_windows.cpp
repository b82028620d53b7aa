// The calling thread's stack size: the span between the limits the system reserved for it.
#include <windows.h>

#include "thread_stack.h"

namespace xbn {

size_t thread_stack_size() {
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high > low ? size_t(high - low) : 0;
}

}  // namespace xbn
