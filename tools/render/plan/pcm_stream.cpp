#include "plan/pcm_stream.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "output/output_volume.h"
#include "output/render_buffer.h"
#include "output/stereo_separation.h"

namespace qelmin::render {
namespace {

// At the render's own rate a chunk is 32,768 frames (128 KB rendered): a
// long render's writes are fewer, which it notices. Resampled, 8,192: the
// chunk, its resampled doubles and its samples stay in a core's own cache,
// which matters with every core rendering.
constexpr std::size_t RenderedChunkFrames = 16 * FramesPerBuffer;
constexpr std::size_t ResampledChunkFrames = 4 * FramesPerBuffer;

// A whole chunk's 16-bit samples to integers scaled by `scale`. Its count
// fixed and its pointers aliasing nothing, the compiler vectorises it at -O2
// too, which counts where the samples are only written out.
void widenChunkSamples(const std::uint8_t* __restrict bytes, std::int32_t* __restrict samples, int scale)
{
    for (std::size_t i = 0; i < RenderedChunkFrames * OutputChannels; ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8) * scale;
    }
}

} // namespace

struct PcmStream::Resampler {
    soxr_t soxr = nullptr;
    bool flushed = false;
    ~Resampler()
    {
        if (soxr != nullptr) {
            soxr_delete(soxr);
        }
    }
};

std::uint64_t framesAtRate(std::uint64_t frames, unsigned rate)
{
    return (frames * rate + FramesPerSecond / 2) / FramesPerSecond;
}

PcmStream::PcmStream(Player& player, std::uint64_t frameCount, const PcmSettings& pcm)
    : PcmStream([&player](std::span<std::uint8_t, BufferBytes> buffer) { renderBuffer(player, buffer); }, frameCount,
                pcm)
{
}

PcmStream::PcmStream(RenderSource renderNext, std::uint64_t frameCount, const PcmSettings& pcm)
    : source(std::move(renderNext)), settings(pcm), renderFrames(frameCount), outputFrames(framesAtRate(frameCount, pcm.rate)),
      chunkFrames(pcm.rate == FramesPerSecond ? RenderedChunkFrames : ResampledChunkFrames),
      rendered(chunkFrames * BytesPerFrame)
{
    if (settings.rate == FramesPerSecond) {
        return;
    }
    resampler = std::make_unique<Resampler>();
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    resampler->soxr = soxr_create(FramesPerSecond, settings.rate, 2, &error, &io, &quality, nullptr);
    if (error != nullptr) {
        failure = std::string{"cannot start the resampler: "} + error;
    }
}

PcmStream::~PcmStream() = default;

void PcmStream::renderChunk()
{
    std::size_t filled = 0;
    for (; filled < chunkFrames && renderDone + filled < renderFrames; filled += FramesPerBuffer) {
        source(std::span<std::uint8_t, BufferBytes>{rendered.data() + filled * BytesPerFrame, BufferBytes});
    }
    // The last buffer is cut to the length asked for.
    filled = static_cast<std::size_t>(std::min<std::uint64_t>(filled, renderFrames - renderDone));
    const std::span<std::uint8_t> bytes{rendered.data(), filled * BytesPerFrame};
    applySeparation(bytes, settings.separation);
    applyVolume(bytes, settings.volume);
    renderDone += filled;
}

// Triangular dither of one step: the difference of two uniform draws.
void PcmStream::quantise(const double* values, std::size_t count)
{
    const double scale = std::ldexp(1.0, static_cast<int>(settings.bits) - 1);
    const auto highest = static_cast<std::int32_t>(scale - 1);
    const auto uniform = [this] {
        // xorshift32: fixed, so the dither is the same on every machine.
        ditherState ^= ditherState << 13;
        ditherState ^= ditherState >> 17;
        ditherState ^= ditherState << 5;
        return static_cast<double>(ditherState) / 4294967296.0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const double dithered = values[i] * scale + uniform() - uniform();
        const auto value = static_cast<std::int32_t>(std::floor(dithered + 0.5));
        samples.push_back(std::clamp(value, -highest - 1, highest));
    }
}

// The block's samples widened from its rendered frames, shifted up for 24
// bits, once a block.
std::span<const std::int32_t> PcmStream::widened()
{
    if (!samplesMade) {
        // Always the whole chunk; a short last chunk's stale tail is not handed out.
        samples.resize(RenderedChunkFrames * OutputChannels);
        widenChunkSamples(rendered.data(), samples.data(), 1 << (settings.bits - 16));
        samplesMade = true;
    }
    return samples;
}

// The render resampled and quantised; returns the frames made.
std::size_t PcmStream::resampleChunk()
{
    samples.clear();
    while (samples.empty() && given < outputFrames) {
        std::size_t inputFrames = 0;
        if (renderDone < renderFrames) {
            const std::uint64_t before = renderDone;
            renderChunk();
            inputFrames = static_cast<std::size_t>(renderDone - before);
        }
        const bool last = renderDone >= renderFrames;
        resampled.resize((inputFrames + 64) * 2 * settings.rate / FramesPerSecond + 4096);
        std::size_t made = 0;
        if (inputFrames != 0) {
            soxr_process(resampler->soxr, rendered.data(), inputFrames, nullptr, resampled.data(), resampled.size() / OutputChannels,
                         &made);
        } else if (!resampler->flushed) {
            // No more input: what the filter still holds.
            soxr_process(resampler->soxr, nullptr, 0, nullptr, resampled.data(), resampled.size() / OutputChannels, &made);
            resampler->flushed = made == 0;
        }
        if (last && made == 0 && resampler->flushed) {
            // The resampler gave all it had; the rest of the length is silence.
            const std::size_t silent = static_cast<std::size_t>(std::min<std::uint64_t>(outputFrames - given, chunkFrames));
            samples.assign(silent * 2, 0);
            break;
        }
        quantise(resampled.data(), made * 2);
    }
    return samples.size() / OutputChannels;
}

PcmBlock PcmStream::next()
{
    if (given >= outputFrames) {
        return {this, 0};
    }
    std::size_t made = 0;
    if (resampler) {
        made = resampleChunk();
    } else {
        const std::uint64_t before = renderDone;
        renderChunk();
        samplesMade = false;
        made = static_cast<std::size_t>(renderDone - before);
    }
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(made, outputFrames - given));
    given += frames;
    return {this, frames};
}

std::span<const std::uint8_t> PcmBlock::rendered() const
{
    if (stream->resampler) {
        return {};
    }
    return {stream->rendered.data(), count * BytesPerFrame};
}

std::span<const std::int32_t> PcmBlock::samples() const
{
    const std::span<const std::int32_t> all = stream->resampler ? stream->samples : stream->widened();
    return all.first(count * OutputChannels);
}

} // namespace qelmin::render
