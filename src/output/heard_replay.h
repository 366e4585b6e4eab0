#pragma once

#include <array>
#include <cstdint>

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// The replay as the frames handed out so far have played it. renderBuffer
// runs ahead by up to a buffer; this copy of the replay is stepped tick by
// tick to exactly the last frame handed out, so what is being heard is known
// to the frame. No tick depends on the mixing, so the ticks alone follow the
// render: the song position, and each channel's sample number, period and
// volume, are exact. (The mixing's own changes, a sample's end and the
// volume ramps, are not followed.)
struct HeardReplay {
    static constexpr unsigned SkipCapacity = 8;

    ReplayState replay;
    std::uint64_t frames;      // frames followed so far
    std::uint32_t orderIndex;  // of the row last read by a row tick
    std::uint32_t rowOffset;
    // Skips made to the rendering replay, at the frames where it stood, not
    // yet reached here.
    std::array<std::uint64_t, SkipCapacity> skipFrames;
    unsigned skipCount;
};

// Starts following at `frame` from `replay`, the rendering replay standing
// exactly there with no row of the frame read yet.
void startHeardReplay(HeardReplay& heard, const ReplayState& replay, std::uint64_t frame);

// Runs the ticks of the frames up to `frames` (counted as in startHeardReplay).
void followToFrame(HeardReplay& heard, const Module& module, std::uint64_t frames);

// Repeats a skip that the rendering replay made standing at `frame` (not
// before the frames already followed). When more skips wait than fit, the
// oldest is made at once.
void skipAtFrame(HeardReplay& heard, const Module& module, std::uint64_t frame);

} // namespace qelmin
