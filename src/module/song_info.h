#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "module/module.h"

namespace qelmin {

inline constexpr std::size_t TitleBytes = 20;
inline constexpr std::size_t SampleNameBytes = 22;
inline constexpr std::size_t FormatTagBytes = 4;
inline constexpr std::size_t MaxSongLength = 255; // the song-length byte

// A text field of the module file as UTF-8: its bytes read as Latin-1, with
// control bytes (NUL included) as spaces and trailing spaces trimmed.
template <std::size_t FieldBytes>
struct ModuleText {
    std::array<char, 2 * FieldBytes + 1> utf8; // zero-terminated; two bytes at most a character

    [[nodiscard]] const char* c_str() const { return utf8.data(); }
};

struct SampleInfo {
    ModuleText<SampleNameBytes> name;
    // In bytes, after the loop repairs; a sample that does not loop has a
    // loop start and length of 0.
    std::uint32_t length;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t volume;  // 0 … 64
    std::int8_t finetune; // −8 … 7, the table entry the finetune byte selects
};

// What the module file says about itself, as the player reads it.
struct SongInfo {
    ModuleText<TitleBytes> title;
    ModuleText<FormatTagBytes> tag; // the four bytes where the format tag lies
    bool tagged;                    // false: read as the untagged 15-sample layout
    std::uint8_t channelCount;
    std::uint8_t sampleCount; // samples 1 … sampleCount
    std::uint32_t songLength;
    std::uint32_t patternCount;
    std::array<std::uint8_t, MaxSongLength> orders; // the first songLength are played
    std::array<SampleInfo, SampleSlotCount - 1> samples; // sample n at n − 1
};

// Reads the song information out of a parsed module: the texts from its
// image, the numbers as the parse left them.
[[nodiscard]] SongInfo readSongInfo(const Module& module);

} // namespace qelmin
