#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin::render {

// What the output's samples are made of the render: its rate and sample
// size, and the separation, volume applied to the 16-bit frames first.
struct PcmSettings {
    unsigned rate;
    unsigned bits;
    unsigned separation;
    unsigned volume;
};

// The frames at `rate` that stand for `frames` frames of the render: the
// nearest whole number.
[[nodiscard]] std::uint64_t framesAtRate(std::uint64_t frames, unsigned rate);

// Where a stream's render comes from: each call makes its next
// FramesPerBuffer frames.
using RenderSource = std::function<void(std::span<std::uint8_t, BufferBytes>)>;

class PcmStream;

// One block of a stream's output, valid until the stream's next block.
class PcmBlock {
public:
    [[nodiscard]] std::size_t frames() const { return count; }
    [[nodiscard]] bool empty() const { return count == 0; }
    // At the render's own rate, the frames as the render made them (16-bit
    // little-endian), which an output of 16 bits takes with no conversion;
    // empty at any other rate.
    [[nodiscard]] std::span<const std::uint8_t> rendered() const;
    // The interleaved samples as integers within the stream's bits; at the
    // render's own rate widened from the rendered frames on the first call,
    // so that only the outputs that need them pay for them.
    [[nodiscard]] std::span<const std::int32_t> samples() const;

private:
    friend class PcmStream;
    PcmBlock(PcmStream* of, std::size_t frameCount) : stream(of), count(frameCount) {}
    PcmStream* stream;
    std::size_t count;
};

// The samples of one render as the output holds them, in blocks. At the
// render's own 44,100 Hz they are its exact samples (shifted up for 24
// bits); at any other rate the render resampled by libsoxr's very high
// quality recipe and rounded to the sample size with triangular dither of
// one step, from a fixed seed: a stream is the same every time it is made.
class PcmStream {
public:
    PcmStream(Player& player, std::uint64_t renderFrames, const PcmSettings& settings); // the player's mix
    PcmStream(RenderSource source, std::uint64_t renderFrames, const PcmSettings& settings);
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;
    ~PcmStream();

    [[nodiscard]] const std::string& error() const { return failure; } // the resampler's, when it could not start
    [[nodiscard]] std::uint64_t frames() const { return outputFrames; }
    // The next block; empty at the end.
    [[nodiscard]] PcmBlock next();
    // Frames of the render consumed so far, for the progress bar.
    [[nodiscard]] std::uint64_t renderFramesDone() const { return renderDone; }

private:
    friend class PcmBlock;
    struct Resampler;

    void renderChunk();
    std::span<const std::int32_t> widened();
    std::size_t resampleChunk();
    void quantise(const double* samples, std::size_t count);

    RenderSource source;
    PcmSettings settings;
    std::uint64_t renderFrames;
    std::uint64_t outputFrames;
    std::uint64_t renderDone = 0;
    std::uint64_t given = 0;
    std::size_t chunkFrames; // rendered at once
    std::vector<std::uint8_t> rendered; // 16-bit frames of the render
    std::vector<double> resampled;
    std::vector<std::int32_t> samples; // the block handed out, as integers
    bool samplesMade = false;          // for this block, at the render's own rate
    std::unique_ptr<Resampler> resampler;
    std::uint32_t ditherState = 0x12345678;
    std::string failure;
};

} // namespace qelmin::render
