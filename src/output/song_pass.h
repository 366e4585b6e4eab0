#pragma once

#include <array>
#include <cstdint>

#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin {

// How far the player and qelmin-render measure a pass: an hour of song, a
// few milliseconds of ticks. (The C API states its own, longer limit, which
// its callers may rely on.)
inline constexpr std::uint64_t PassLimit = 3600ull * FramesPerSecond;

// How many frames renderBuffer makes, from the player's state as it stands,
// before play moves to an order entry at or before the one being played: the
// wrap at the song's end, a backward position jump, or a jump to that entry
// itself. That is one pass of the song. It takes in the whole last row (its
// effect ticks and any pattern delay) and ends right before the frame whose
// row tick reads the first row at the entry moved to. At most `frameLimit`.
// The player is left as it is: the replay is stepped on a copy of its state.
[[nodiscard]] std::uint64_t framesInOnePass(const Player& player, std::uint64_t frameLimit);

struct SongPasses {
    std::uint64_t frames;      // of all the passes together, at most the limit
    bool complete;             // false: the limit came first
    std::uint32_t restartOrder; // the order entry the last pass moves back to
};

// The order entries a song can have: its length is one byte.
inline constexpr unsigned MaxOrderEntries = 256;
using OrderSet = std::array<bool, MaxOrderEntries>; // by entry

// Steps the ticks of one pass on `replay` from its clock, leaving it as the
// render leaves it after the pass (the next pass's first tick not yet run);
// marks in `reached`, where given, each order entry a row tick of the pass
// reads a row of.
SongPasses stepOnePass(ReplayState& replay, const Module& module, std::uint64_t frameLimit, OrderSet* reached);

// `passes` passes one after the other from the replay state `from`, each as
// framesInOnePass counts it from where the one before ended. The song need
// not start again at entry 0, so later passes can be shorter than the first.
[[nodiscard]] SongPasses measurePasses(const Module& module, const ReplayState& from, unsigned passes,
                                       std::uint64_t frameLimit);

} // namespace qelmin
