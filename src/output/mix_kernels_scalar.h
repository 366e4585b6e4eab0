#pragma once

#include "output/channel_kernels.h"
#include "output/mix_kernels.h"

namespace qelmin {

// The portable path: plain C++, run everywhere.
extern const MixKernels ScalarMixKernels;

// Its kernels for channels rendered apart, in a file of their own.
extern const ChannelKernels ScalarChannelKernels;

} // namespace qelmin
