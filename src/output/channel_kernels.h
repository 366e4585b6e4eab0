#pragma once

#include <cstddef>
#include <cstdint>

#include "output/mix_kernels.h"
#include "replay/audio_format.h"

namespace qelmin {

// Turns each of `count` sides' sums, in the path's form, into each frame's
// total, in place: [1] … [FramesPerBuffer], as a store reads them.
using TotalsKernel = void (*)(SideSum* const* sides, std::size_t count);

// Writes one buffer's stereo frames as a store does, from one side's totals
// (its form's sums turned into totals), the other side silent: `left` says
// which side the sums are.
using SideStoreKernel = void (*)(std::uint8_t* out, const SideSum* sums, bool left);

// The sums a sum kernel writes: every one a store reads, rounded up to whole
// vectors within the slack.
inline constexpr std::size_t SummedSums = FramesPerBuffer + MixSlack;

// Sets to[i], for i < SummedSums, to from[0][i] + … + from[count - 1][i]
// (0 when count is 0), modulo 2^16: sides' sums add up in either form.
using SumKernel = void (*)(SideSum* to, const SideSum* const* from, std::size_t count);

// A mixing path's kernels for channels rendered apart: the turning of sums
// into totals (none in Totals form), the smoothing from totals of both sides
// or of one beside silence, and the adding up of sides. Apart from the
// path's MixKernels, so that the programs that render no channels apart
// (the small Windows player, the page's core) link none of them.
struct ChannelKernels {
    TotalsKernel totals;
    StoreKernel storeTotals;
    SideStoreKernel storeSide;
    SumKernel sum;
};

[[nodiscard]] const ChannelKernels& channelKernels(MixPath path);

} // namespace qelmin
