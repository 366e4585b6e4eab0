#pragma once

#include <cstddef>
#include <cstdint>

#include "module/module.h"
#include "output/mix_kernels.h"
#include "replay/replay_state.h"

namespace qelmin {

// No channel: a side with none heard, or past the last of a side's.
inline constexpr unsigned NoChannel = MaxChannelCount;

// How a channel's frames reach the sums: in Totals form adding to them or,
// as the side's first channel, writing them (its silent frames as 0); in
// Differences form adding where its product changes.
enum class SumUpdate : std::uint8_t {
    Add,
    Write,
    AddDifferences,
};

// Mixes one channel through `frames` frames in which no tick runs, the first
// `rampFrames` of which ramp its mix volume, giving the sums and the state
// that ramping and mixChannel frame by frame would give. Between the frames
// on which the sample ends, whole runs go through the kernels.
void mixChannelSpan(ChannelState& channel, const Module& module, const MixKernels& kernels, SumUpdate mode,
                    SideSum* sums, std::size_t frames, std::size_t rampFrames);

} // namespace qelmin
