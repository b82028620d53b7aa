// Which kernels the text and screen routines run: chosen once from the processor's features,
// and forced to a lower level by tests, fuzzers and benchmarks so that every path is run.
#pragma once

#include <cstdint>

// The vector kernels of a level are built with per-function target attributes, so the library
// runs on any x86-64 and picks the best level the processor has when it first needs one. A
// 32-bit x86 build has them when it is built for SSE2 (-msse2). XBN_NO_X86_KERNELS builds the
// portable level alone, as on any other processor.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__)) && !defined(XBN_NO_X86_KERNELS)
#define XBN_X86_KERNELS 1
// A _Pragma takes one string literal, which must not be split.
// clang-format off
#if defined(__clang__)
#define XBN_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,popcnt\"))), apply_to = function)")
#define XBN_AVX2_END _Pragma("clang attribute pop")
#else
#define XBN_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt\")")
#define XBN_AVX2_END _Pragma("GCC pop_options")
#endif
// clang-format on
#else
#define XBN_X86_KERNELS 0
#endif

namespace xbn {

enum class KernelLevel { portable = 0, sse2 = 1, avx2 = 2 };

// The level in use: the best this processor runs, unless one was forced.
KernelLevel kernel_level();
// The best level this processor runs.
KernelLevel best_kernel_level();
// Makes the kernels of level (or the best below it that the processor runs) the ones in use,
// for every thread; returns the level now in use.
KernelLevel force_kernel_level(KernelLevel level);
// "portable", "sse2", "avx2".
const char* kernel_level_name(KernelLevel level);

// The bits set in m, eight at a time, for processors that may lack a population count
// instruction. Not std::popcount: built for such processors (no -mpopcnt), GCC makes that a
// call into its runtime library, which the portable and SSE2 kernels would pay in their loops.
inline unsigned count_bits(uint32_t m) {
    m = m - ((m >> 1) & 0x55555555u);
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    return (((m + (m >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

}  // namespace xbn

// How every family of kernels is picked: its operations gathered in a table (a struct of
// function pointers), one for each level, made with XBN_KERNEL_LEVELS so that a build without
// the x86 kernels names none of theirs; kernels_in_use gives the table of the level in use.
//   constexpr PackOps kPackOps[] = XBN_KERNEL_LEVELS(PackOps{...portable}, ..., ...);
//   kernels_in_use(kPackOps).pack(...)
// A level with no kernels of its own in a family puts the table of the level below in its place.
#if XBN_X86_KERNELS
#define XBN_KERNEL_LEVELS(portable, sse2, avx2) \
    { portable, sse2, avx2 }
#else
#define XBN_KERNEL_LEVELS(portable, sse2, avx2) \
    { portable, portable, portable }
#endif

namespace xbn {

template <class Ops>
const Ops& kernels_in_use(const Ops (&by_level)[3]) {
    return by_level[int(kernel_level())];
}

}  // namespace xbn
