/*
 * Picks the kernel table for a mixing path by reference, copying nothing.
 */
#include "output/channel_kernels.h"

#include "output/mix_kernels_avx2.h"
#include "output/mix_kernels_scalar.h"

namespace qelmin {

const ChannelKernels& channelKernels(MixPath path)
{
#ifdef QELMIN_AVX2_PATH
    if (path == MixPath::Avx2) {
        return Avx2ChannelKernels;
    }
#endif
    (void)path;
    // Avx2 lands here too when QELMIN_AVX2_PATH is undefined.
    return ScalarChannelKernels;
}

} // namespace qelmin
