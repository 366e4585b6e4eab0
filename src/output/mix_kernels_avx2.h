#pragma once

#include "output/channel_kernels.h"
#include "output/mix_kernels.h"

// The AVX2 path is built for x86-64 with GCC or clang; elsewhere (the 32-bit
// Windows build, WebAssembly) only the scalar path exists.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define QELMIN_AVX2_PATH 1

namespace qelmin {

extern const MixKernels Avx2MixKernels;
extern const ChannelKernels Avx2ChannelKernels;

[[nodiscard]] bool processorHasAvx2();

} // namespace qelmin

#endif
