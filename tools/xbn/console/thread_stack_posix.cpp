// The calling thread's stack from its attributes.
#include <pthread.h>

#include "thread_stack.h"

namespace xbn {

ThreadStack thread_stack() {
    ThreadStack stack;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            stack.size = size;
            // The attributes give the stack's lowest address, so adding the size reaches its top:
            // 0x10000 and 0x8000 bytes give 0x18000.
            if (low) stack.top = reinterpret_cast<uintptr_t>(low) + size;
        }
        // Needed also when pthread_attr_getstack fails, since pthread_getattr_np may have
        // allocated memory in attr.
        pthread_attr_destroy(&attr);
    }
    return stack;
}

}  // namespace xbn
