// Runs a test body once at each kernel level, so that every path of the kernels is tested on
// the same cases. A level the processor lacks is skipped, and said so once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "kernels/kernel_level.h"

namespace xbn::testing {

template <class Body>
void at_every_kernel_level(Body body) {
    const KernelLevel before = kernel_level();
    for (KernelLevel level : {KernelLevel::portable, KernelLevel::sse2, KernelLevel::avx2}) {
        if (force_kernel_level(level) != level) {
            static bool told = false;
            if (!told)
                std::printf("note: the %s kernels are not tested: this processor lacks them\n",
                            kernel_level_name(level));
            told = true;
            continue;
        }
        SCOPED_TRACE(kernel_level_name(level));
        body();
    }
    force_kernel_level(before);
}

}  // namespace xbn::testing
