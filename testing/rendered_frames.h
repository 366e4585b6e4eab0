#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/player.h"
#include "output/render_buffer.h"
#include "testing/module_builder.h"

namespace qelmin::testing {

struct StereoFrame {
    std::int16_t left;
    std::int16_t right;

    bool operator==(const StereoFrame&) const = default;
};

// The bytes the renderer makes for the next `frameCount` frames: whole
// buffers, the last one cut to the count.
inline std::vector<std::uint8_t> renderBytes(Player& player, std::size_t frameCount)
{
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, BufferBytes> buffer{};
    while (bytes.size() < frameCount * BytesPerFrame) {
        renderBuffer(player, buffer);
        bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    }
    bytes.resize(frameCount * BytesPerFrame);
    return bytes;
}

// Renders `bufferCount` buffers and decodes their little-endian frames.
inline std::vector<StereoFrame> renderFrames(Player& player, std::size_t bufferCount)
{
    const std::vector<std::uint8_t> bytes = renderBytes(player, bufferCount * FramesPerBuffer);
    std::vector<StereoFrame> frames;
    for (std::size_t i = 0; i < bytes.size(); i += BytesPerFrame) {
        frames.push_back({
            static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8),
            static_cast<std::int16_t>(bytes[i + 2] | bytes[i + 3] << 8),
        });
    }
    return frames;
}

// The core's own stream of `bufferCount` buffers, its frames' samples
// interleaved as the C API hands them out.
inline std::vector<std::int16_t> interleavedSamples(Player& player, std::size_t bufferCount)
{
    std::vector<std::int16_t> samples;
    for (const StereoFrame& frame : renderFrames(player, bufferCount)) {
        samples.push_back(frame.left);
        samples.push_back(frame.right);
    }
    return samples;
}

// A sample of `length` bytes all holding `value`, at full volume.
inline SampleDescription constantSample(std::uint32_t length, std::int8_t value)
{
    return {.length = length, .data = std::vector<std::int8_t>(length, value)};
}

} // namespace qelmin::testing
