#pragma once

#include <cstdint>

#include "module/module.h"

namespace qelmin {

// One channel's four bytes of a pattern row, unpacked.
struct Cell {
    std::uint8_t sampleNumber;
    std::uint32_t period; // 12 bits
    std::uint8_t effect;  // 0 … 15
    std::uint8_t param;
};

[[nodiscard]] inline Cell readCell(const ModuleImage& image, std::uint64_t offset)
{
    const std::uint8_t b0 = image.byteAt(offset);
    const std::uint8_t b1 = image.byteAt(offset + 1);
    const std::uint8_t b2 = image.byteAt(offset + 2);
    const std::uint8_t b3 = image.byteAt(offset + 3);
    return Cell{
        static_cast<std::uint8_t>((b0 & 0xF0) | b2 >> 4),
        static_cast<std::uint32_t>((b0 & 0x0F) << 8 | b1),
        static_cast<std::uint8_t>(b2 & 0x0F),
        b3,
    };
}

// The cell of `channel` in `row` of pattern `pattern`, as stored in the image
// (patterns past the file read as empty cells).
[[nodiscard]] inline Cell patternCell(const Module& module, std::uint32_t pattern, std::uint32_t row,
                                      std::uint32_t channel)
{
    const SongHeader& song = module.song;
    const std::uint64_t offset = std::uint64_t{song.patternBase} + std::uint64_t{pattern} * song.patternSize +
                                 (std::uint64_t{row} * song.channelCount + channel) * CellSize;
    return readCell(module.image, offset);
}

} // namespace qelmin
