#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin {

// Period factor per finetune value (8 … 15 are −8 … −1), in 1/32768.
inline constexpr std::array<std::uint16_t, 16> FinetuneTable{
    32768, 32532, 32298, 32065, 31835, 31606, 31378, 31152,
    34715, 34466, 34218, 33972, 33728, 33485, 33244, 33005,
};

// Entry k is about 32768 · 2^(−k/12): the period factor k semitones up.
inline constexpr std::array<std::uint16_t, 16> SemitoneTable{
    32768, 30928, 29193, 27554, 26008, 24548, 23170, 21870,
    20642, 19484, 18390, 17358, 16384, 15464, 14596, 13777,
};

// One period of a triangle between −16 and 16, for vibrato and tremolo.
inline constexpr std::array<std::int8_t, 64> TriangleWave = [] {
    std::array<std::int8_t, 64> wave{};
    for (int k = 0; k < 64; ++k) {
        wave[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(k <= 16 ? k : k <= 48 ? 32 - k : k - 64);
    }
    return wave;
}();

// 3,579,545 · 65,536 / 44,100: a period's step per output frame is this / period16.
inline constexpr std::uint32_t StepDividend = 5319479;

} // namespace qelmin
