/*
 * Turns a player's output bytes into signed stereo frames that tests can index and compare, and
 * makes flat samples whose level is easy to predict.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "output/player.h"
#include "output/render_buffer.h"
#include "support/module_builder.h"

namespace qelmin::testing {

struct StereoFrame {
    std::int16_t left;
    std::int16_t right;

    // Lets EXPECT_EQ compare both sides of a frame at once.
    bool operator==(const StereoFrame&) const = default;
};

// Renders `bufferCount` buffers and decodes their little-endian frames.
inline std::vector<StereoFrame> renderFrames(Player& player, std::size_t bufferCount)
{
    std::vector<StereoFrame> frames;
    std::array<std::uint8_t, BufferBytes> buffer{};
    // Each buffer continues where the player stopped, so the frames form one unbroken run, and a
    // second call goes on from there.
    for (std::size_t b = 0; b < bufferCount; ++b) {
        renderBuffer(player, buffer);
        for (std::size_t i = 0; i < BufferBytes; i += BytesPerFrame) {
            frames.push_back({
                static_cast<std::int16_t>(buffer[i] | buffer[i + 1] << 8),
                static_cast<std::int16_t>(buffer[i + 2] | buffer[i + 3] << 8),
            });
        }
    }
    return frames;
}

// A sample of `length` bytes all holding `value`, at full volume.
inline SampleSpec constantSample(std::uint32_t length, std::int8_t value)
{
    return {.length = length, .data = std::vector<std::int8_t>(length, value)};
}

} // namespace qelmin::testing
