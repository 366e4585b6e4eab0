#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qelmin.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {

// The caller's block, as a C program would allocate it: zeros, with one
// spare unit past the player's size to misalign it by.
struct Block {
    Block() : units(qelmin_player_size() / sizeof(std::max_align_t) + 2), memory(std::make_unique<std::max_align_t[]>(units)) {}
    qelmin_player* get() { return reinterpret_cast<qelmin_player*>(memory.get()); }
    std::span<const unsigned char> bytes() const
    {
        return {reinterpret_cast<const unsigned char*>(memory.get()), units * sizeof(std::max_align_t)};
    }
    std::size_t units;
    std::unique_ptr<std::max_align_t[]> memory;
};

// The samples qelmin_render hands out over calls of the given frame counts.
inline std::vector<std::int16_t> apiStream(qelmin_player* player, const std::vector<std::size_t>& chunks)
{
    std::vector<std::int16_t> samples;
    for (std::size_t frames : chunks) {
        std::vector<std::int16_t> chunk(frames * 2, 0x5555);
        qelmin_render(player, chunk.data(), frames);
        samples.insert(samples.end(), chunk.begin(), chunk.end());
    }
    return samples;
}

} // namespace qelmin::testing
