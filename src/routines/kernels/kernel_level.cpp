// The kernel level: read from the processor once, kept in an atomic that every kernel reads.
#include "kernels/kernel_level.h"

#include <atomic>

namespace xbn {

namespace {

KernelLevel detect() {
#if XBN_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt"))
        return KernelLevel::avx2;
    return KernelLevel::sse2;  // every x86-64 has it, and the 32-bit build asks for it
#else
    return KernelLevel::portable;
#endif
}

// Outside the enum's values 0 to 2, so it cannot be mistaken for a level.
constexpr int kUnknown = -1;
std::atomic<int> level_in_use{kUnknown};

}  // namespace

KernelLevel best_kernel_level() {
    // The static's initialisation runs detect once, even when several threads arrive together.
    static const KernelLevel best = detect();
    return best;
}

KernelLevel kernel_level() {
    // Relaxed order is enough: the number stands alone and publishes no other data.
    const int level = level_in_use.load(std::memory_order_relaxed);
    if (level != kUnknown) return KernelLevel(level);
    const KernelLevel best = best_kernel_level();
    level_in_use.store(int(best), std::memory_order_relaxed);
    return best;
}

KernelLevel force_kernel_level(KernelLevel level) {
    const KernelLevel best = best_kernel_level();
    // The lower of the two: avx2 (2) asked where the best is sse2 (1) gives sse2.
    const KernelLevel use = int(level) < int(best) ? level : best;
    level_in_use.store(int(use), std::memory_order_relaxed);
    return use;
}

const char* kernel_level_name(KernelLevel level) {
    switch (level) {
        case KernelLevel::portable:
            return "portable";
        case KernelLevel::sse2:
            return "sse2";
        case KernelLevel::avx2:
            return "avx2";
    }
    // Reached only by a value that is no enumerator.
    return "?";
}

}  // namespace xbn
