// The kernel levels a fuzz target runs its calls at: every one this processor has, so that each
// path is checked against the same oracle and against the others.
#pragma once

#include <initializer_list>

#include "kernels/kernel_level.h"

namespace xbn::fuzzing {

// Calls body(level) for each level the processor runs, and leaves the best in use.
template <class Body>
void at_each_level(Body body) {
    for (KernelLevel level : {KernelLevel::portable, KernelLevel::sse2, KernelLevel::avx2})
        if (force_kernel_level(level) == level) body(level);
    force_kernel_level(KernelLevel::avx2);
}

}  // namespace xbn::fuzzing
