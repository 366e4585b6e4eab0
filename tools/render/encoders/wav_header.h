#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin::render {

inline constexpr std::size_t WavHeaderBytes = 44;

// The most frames of `frameBytes` bytes a RIFF file's 32-bit size fields
// can describe.
[[nodiscard]] constexpr std::uint64_t maxWavFrames(unsigned frameBytes)
{
    return (0xFFFFFFFFull - (WavHeaderBytes - 8)) / frameBytes;
}

// The header of a PCM WAVE file holding `frames` frames of stereo samples
// of `bits` bits at `rate` frames per second; `frames` is at most
// maxWavFrames of their size.
[[nodiscard]] std::array<std::uint8_t, WavHeaderBytes> wavHeader(std::uint64_t frames, unsigned rate, unsigned bits);

} // namespace qelmin::render
