#pragma once

#include <cstdint>

namespace qelmin {

// Where the fields of a module file lie, as offsets from its start.
inline constexpr std::uint32_t TitleOffset = 0;
inline constexpr std::uint32_t TagOffset = 1080;
inline constexpr std::uint32_t FirstSampleHeader = 20;
inline constexpr std::uint32_t SampleHeaderSize = 30;
// The order table, right after the song length and the unused restart byte.
inline constexpr std::uint32_t OrderTableEntries = 128;

// The header of sample slot `slot` (1 … slotCount − 1); that of slot
// slotCount is where the song length lies, right after the last header.
[[nodiscard]] constexpr std::uint32_t sampleHeaderOffset(unsigned slot)
{
    return FirstSampleHeader + SampleHeaderSize * (slot - 1);
}

} // namespace qelmin
