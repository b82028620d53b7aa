// The size of the calling thread's stack, for code that bounds its own depth by it.
#pragma once

#include <cstddef>

namespace xbn {

// The bytes of stack the calling thread was given; 0 when the system does not say.
size_t thread_stack_size();

}  // namespace xbn
