#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qelmin.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {

// The caller's block, as a C program would allocate it: zeros, padding and
// all, with one spare unit past the player's size to misalign it by.
struct Block {
    struct alignas(std::max_align_t) Unit {
        unsigned char bytes[alignof(std::max_align_t)];
    };
    Block() : units(qelmin_player_size() / sizeof(Unit) + 2), memory(std::make_unique<Unit[]>(units)) {}
    qelmin_player* get() { return reinterpret_cast<qelmin_player*>(memory.get()); }
    std::span<const unsigned char> bytes() const
    {
        return {reinterpret_cast<const unsigned char*>(memory.get()), units * sizeof(Unit)};
    }
    std::size_t units;
    std::unique_ptr<Unit[]> memory;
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
