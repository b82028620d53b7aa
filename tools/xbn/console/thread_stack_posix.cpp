// The calling thread's stack size from its attributes.
#include <pthread.h>

#include "thread_stack.h"

namespace xbn {

size_t thread_stack_size() {
    size_t size = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

}  // namespace xbn
