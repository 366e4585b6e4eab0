#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin::render {

inline constexpr std::size_t WavHeaderBytes = 44;

// The most frames a RIFF file's 32-bit size fields can describe.
inline constexpr std::uint64_t MaxWavFrames = (0xFFFFFFFFull - (WavHeaderBytes - 8)) / 4;

// The header of a PCM WAVE file holding `frames` frames of 16-bit stereo at
// 44,100 frames per second; `frames` is at most MaxWavFrames.
[[nodiscard]] std::array<std::uint8_t, WavHeaderBytes> wavHeader(std::uint64_t frames);

} // namespace qelmin::render
