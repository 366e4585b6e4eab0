#pragma once

#include <cstdint>

namespace qelmin::shell {

// The order the songs of a list play in: the list's own, or with `shuffle`
// a new random one each round, every song once; after the last song play
// ends, or with `repeat` a new round starts.
struct SongOrder {
    unsigned count; // songs in the list
    bool shuffle;
    bool repeat;
    std::uint64_t seed; // of the shuffled rounds
    unsigned round;     // from 0
    unsigned turn;      // within the round, from 0
};

// The song (an index into the list) whose turn it is.
[[nodiscard]] unsigned songOfTurn(const SongOrder& order);

// The next turn; false, the order left as it was, after the last song of a
// round that does not repeat.
bool moveOn(SongOrder& order);

// The turn before; false, left as it was, at the first song of round 0.
bool moveBack(SongOrder& order);

} // namespace qelmin::shell
