#pragma once

#include "output/mix_kernels.h"

namespace qelmin {

// The portable path: plain C++, run everywhere.
extern const MixKernels ScalarMixKernels;

} // namespace qelmin
