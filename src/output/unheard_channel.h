#pragma once

#include <cstdint>

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// Moves a channel through `ramping` frames that ramp its mix volume, then
// `quiet` frames that do not, without mixing them: afterwards it stands where
// mixing those frames would have left it (position, mix volume, a sample's
// end). Its position moves in one go over all the frames in which it sounds.
void passUnheard(ChannelState& channel, const Module& module, std::uint64_t ramping, std::uint64_t quiet);

// The mix volume after `frames` ramp frames, each one unit towards the target.
[[nodiscard]] std::uint8_t rampedVolume(std::uint8_t current, std::uint8_t target, std::uint64_t frames);

} // namespace qelmin
