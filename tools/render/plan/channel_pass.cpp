/*
 * Renders one buffer for every channel at a time and queues them, so a source that finds its queue
 * empty advances the replay for all.
 */
#include "plan/channel_pass.h"

#include <algorithm>

namespace qelmin::render {

ChannelPass::ChannelPass(Player& playing, const ChannelRenderMemory& last)
    : player(playing), memory(last), waiting(playing.module.song.channelCount)
{
}

// The source captures `this`, so the pass must outlive it and stay where it is.
RenderSource ChannelPass::sourceFor(unsigned channel)
{
    return [this, channel](std::span<std::uint8_t, BufferBytes> out) {
        if (waiting[channel].empty()) {
            renderNext();
        }
        std::copy(waiting[channel].front().begin(), waiting[channel].front().end(), out.begin());
        waiting[channel].pop_front();
    };
}

void ChannelPass::renderNext()
{
    std::array<std::uint8_t*, MaxChannelCount> outputs{};
    for (std::size_t c = 0; c < waiting.size(); ++c) {
        outputs[c] = waiting[c].emplace_back().data();
    }
    renderChannelFrames(player, memory, outputs.data(), nullptr, FramesPerBuffer);
}

} // namespace qelmin::render
