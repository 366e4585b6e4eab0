#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin {

inline constexpr std::size_t ModuleImageSize = 0x180000; // 1,572,864 bytes

// The longest sample a module can describe: 65,535 words.
inline constexpr std::size_t MaxSampleBytes = 2 * 0xFFFF;

// Zero bytes behind the image, as far as the renderer's spans read: a whole
// sample starting at the image's last byte, and a vector's width beyond it.
inline constexpr std::size_t ImageReadPadding = MaxSampleBytes + 64;

// The module file's bytes, zero beyond what the file supplied. Written once by
// the file read, then only read. Offsets in a module can point past the image
// (damaged files, runaway positions), so every read through byteAt, wordAt
// and sampleAt checks its bound and reads 0 outside; only the renderer's runs
// read unchecked, through paddedBytes, within the padding.
struct ModuleImage {
    std::array<std::uint8_t, ModuleImageSize> bytes;
    // Never written: they stay zero, so that the renderer can read a whole
    // run of a sample without testing each byte against the image's end.
    std::array<std::uint8_t, ImageReadPadding> padding;

    // The image's bytes followed by the padding, ModuleImageSize +
    // ImageReadPadding bytes in all, for the renderer's unchecked reads.
    [[nodiscard]] const std::uint8_t* paddedBytes() const { return reinterpret_cast<const std::uint8_t*>(this); }

    [[nodiscard]] std::uint8_t byteAt(std::uint64_t offset) const
    {
        return offset < ModuleImageSize ? bytes[offset] : 0;
    }

    // Big-endian 16-bit word, as the module format stores its numbers.
    [[nodiscard]] std::uint32_t wordAt(std::uint64_t offset) const
    {
        return static_cast<std::uint32_t>(byteAt(offset) << 8 | byteAt(offset + 1));
    }

    // Signed 8-bit PCM sample byte.
    [[nodiscard]] std::int32_t sampleAt(std::uint64_t offset) const
    {
        return static_cast<std::int8_t>(byteAt(offset));
    }
};

static_assert(offsetof(ModuleImage, padding) == ModuleImageSize && sizeof(ModuleImage) == ModuleImageSize + ImageReadPadding,
              "the padding follows the image's bytes without a gap");

} // namespace qelmin
