#pragma once

#include <cstdint>

namespace qelmin {

// Where the fields of a module file lie, as offsets from its start.
inline constexpr std::uint32_t TitleOffset = 0;
inline constexpr std::uint32_t TagOffset = 1080;
inline constexpr std::uint32_t FirstSampleHeader = 20;
inline constexpr std::uint32_t SampleHeaderSize = 30;
// Within a sample header, after its 22-byte name: big-endian words counted
// in two-byte units, and single bytes.
inline constexpr std::uint32_t SampleLengthField = 22;
inline constexpr std::uint32_t SampleFinetuneField = 24;
inline constexpr std::uint32_t SampleVolumeField = 25;
inline constexpr std::uint32_t SampleRepeatStartField = 26;
inline constexpr std::uint32_t SampleRepeatLengthField = 28;
// The order table, right after the song length and the unused restart byte.
inline constexpr std::uint32_t OrderTableEntries = 128;

// The header of sample slot `slot` (1 … slotCount − 1); that of slot
// slotCount is where the song length lies, right after the last header.
[[nodiscard]] constexpr std::uint32_t sampleHeaderOffset(unsigned slot)
{
    return FirstSampleHeader + SampleHeaderSize * (slot - 1);
}

} // namespace qelmin
