#pragma once

#include <array>
#include <cstdint>

#include "module/module_image.h"

namespace qelmin {

inline constexpr unsigned SampleSlotCount = 32;
inline constexpr unsigned MaxChannelCount = 12;
inline constexpr unsigned RowsPerPattern = 64;
inline constexpr unsigned CellSize = 4;
inline constexpr unsigned FractionBits = 12; // of sample positions, lengths and steps
inline constexpr std::uint32_t FractionOne = 1u << FractionBits; // one sample byte
inline constexpr std::uint32_t FractionMask = FractionOne - 1;

// The song's layout as read from the image.
struct SongHeader {
    std::uint8_t channelCount;  // 4, 6, 8, 10 or 12
    std::uint8_t slotCount;     // 32 tagged, 16 untagged; slot 0 is "no sample"
    std::uint32_t patternSize;  // channelCount · 256 bytes
    std::uint32_t songLength;   // order entries played
    std::uint32_t orderTable;   // image offset of the 128-byte order table
    std::uint32_t patternBase;  // image offset of pattern 0
    std::uint32_t patternCount; // 1 + the largest order-table entry
};

// Where a row offset (from pattern 0's row 0) lies: its pattern, and its row.
[[nodiscard]] constexpr std::uint32_t patternOfRowOffset(const SongHeader& song, std::uint32_t rowOffset)
{
    return rowOffset / song.patternSize;
}

[[nodiscard]] constexpr std::uint32_t rowOfRowOffset(const SongHeader& song, std::uint32_t rowOffset)
{
    return rowOffset % song.patternSize / (song.channelCount * CellSize);
}

// One sample slot; lengths and positions are bytes with 12 fractional bits.
struct SampleSlot {
    std::uint32_t start;      // image offset of the first sample byte
    std::uint32_t length;
    std::uint32_t loopLength; // meaningful only when loopEnd != 0
    std::uint32_t loopEnd;    // 0: the sample does not loop
    std::uint8_t finetune;    // 0 … 127; only the low four bits select a table entry
    std::uint8_t volume;      // 0 … 64
};

struct SampleTable {
    std::array<SampleSlot, SampleSlotCount> slots;

    // Cells can name sample numbers up to 255; those beyond the table act as
    // an empty slot, so no lookup ever leaves it.
    [[nodiscard]] const SampleSlot& operator[](unsigned sampleNumber) const
    {
        static constexpr SampleSlot emptySlot{};
        return sampleNumber < SampleSlotCount ? slots[sampleNumber] : emptySlot;
    }
};

// A loaded module: its bytes and what the parse found in them.
struct Module {
    ModuleImage image;
    SongHeader song;
    SampleTable samples;

    // Pattern number of order entry `index`; entries past the 128-byte table
    // read on into the bytes that follow it, as a long song length asks.
    [[nodiscard]] std::uint32_t orderEntry(std::uint32_t index) const
    {
        return image.byteAt(std::uint64_t{song.orderTable} + index);
    }

    // Row offset of row 0 of the pattern that order entry `index` names.
    [[nodiscard]] std::uint32_t patternStart(std::uint32_t index) const
    {
        return orderEntry(index) * song.patternSize;
    }

    // Whether the slot holds sample data a channel can play.
    [[nodiscard]] bool hasSampleData(unsigned sampleNumber) const
    {
        return sampleNumber != 0 && sampleNumber < song.slotCount;
    }
};

} // namespace qelmin
