#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "output/player.h"

namespace qelmin::render {

// One line of --events: a note (a channel's sample sounding from a start
// to its end) or a row tick. Frames count from the first frame rendered.
struct SongEvent {
    enum Kind { Note, Row } kind = Note;
    std::uint64_t frame = 0;
    // A note's: the first frame it no longer sounds, that is the channel's
    // next start, its fall to silence, or the end of the render.
    std::uint64_t end = 0;
    unsigned channel = 0; // from 1
    unsigned sample = 0;
    std::uint16_t period16 = 0; // sixteenths of a period
    unsigned volume = 0;        // 0 … 64
    std::uint32_t order = 0;    // a row's order entry, pattern and row
    std::uint32_t pattern = 0;
    std::uint32_t row = 0;
};

// Walks `frames` frames of `player`, placed where the render starts, mixing
// nothing, and hands each event to `take`, in frame order (at one frame
// the row first, then the channels in order), each note once its end is
// known; the notes of the channels in `muted` are left out. Adds the frames
// walked to `framesDone` as it goes. Returns the first error `take` returns.
[[nodiscard]] std::string walkSongEvents(Player& player, std::uint64_t frames, ChannelMask muted,
                                         std::atomic<std::uint64_t>& framesDone,
                                         const std::function<std::string(const SongEvent&)>& take);

} // namespace qelmin::render
