#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "output/channel_frames.h"
#include "output/player.h"
#include "plan/pcm_stream.h"

namespace qelmin::render {

// One walk of the replay for the stems of every channel at once: each
// channel's stream takes its buffers in its own time, and the buffers
// rendered ahead of it wait here until it does.
class ChannelPass {
public:
    // From where `player` stands; `memory` is each channel's last frame,
    // as seekAhead gives it.
    ChannelPass(Player& player, const ChannelRenderMemory& memory);

    // The render of channel `channel` (from 0) alone.
    [[nodiscard]] RenderSource sourceFor(unsigned channel);

private:
    using Buffer = std::array<std::uint8_t, BufferBytes>;
    void renderNext();

    Player& player;
    ChannelRenderMemory memory;
    std::vector<std::deque<Buffer>> waiting; // for each channel
};

} // namespace qelmin::render
