#pragma once

#include <cstdint>

#include "module/module.h"
#include "replay/replay_state.h"
#include "replay/tables.h"

namespace qelmin {

// A pattern period played at a finetune, in sixteenths (16 bits, wrapping).
// Finetunes above 15 use their low four bits.
[[nodiscard]] inline std::uint16_t period16For(std::uint32_t period, std::uint8_t finetune)
{
    return static_cast<std::uint16_t>(period * FinetuneTable[finetune & 0x0F] >> 11);
}

// Sets the step for a divisor in sixteenths; a divisor of 0 (reachable only
// through damaged data) has no pitch, so the step stays as it was.
inline void setStepFor(ChannelState& channel, std::uint32_t divisor)
{
    if (divisor != 0) {
        channel.step = StepDividend / divisor;
    }
}

// Sends the channel back to the first pass of its sample, at `position`.
inline void restartSample(ChannelState& channel, const Module& module, std::uint32_t position)
{
    channel.position = position;
    channel.playState = FirstPass;
    channel.endLimit = module.samples[channel.sampleNumber].length;
}

} // namespace qelmin
