#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin {

inline constexpr std::size_t ModuleImageSize = 0x180000; // 1,572,864 bytes

// The module file's bytes, zero beyond what the file supplied. Written once by
// the file read, then only read. Offsets in a module can point past the image
// (damaged files, runaway positions), so every read goes through a bound check
// and reads 0 outside.
struct ModuleImage {
    std::array<std::uint8_t, ModuleImageSize> bytes;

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

} // namespace qelmin
