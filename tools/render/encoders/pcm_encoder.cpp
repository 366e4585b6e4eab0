// WAV and raw output: the samples as little-endian integers of 16 or 24 bits.

#include <vector>

#include "encoders/encoder.h"
#include "output_files/output_file.h"
#include "encoders/wav_header.h"

namespace qelmin::render {
namespace {

class PcmEncoder final : public Encoder {
public:
    PcmEncoder(OutputFile& to, unsigned sampleBits) : output(to), bytesPerSample(sampleBits / 8) {}

    std::string write(const PcmBlock& block) override
    {
        // 16 bits at the render's own rate are the frames as rendered.
        if (const auto rendered = block.rendered(); bytesPerSample == 2 && !rendered.empty()) {
            return output.write(rendered.data(), rendered.size());
        }
        const std::span<const std::int32_t> samples = block.samples();
        bytes.resize(samples.size() * bytesPerSample);
        if (bytesPerSample == 2) {
            pack<2>(samples);
        } else {
            pack<3>(samples);
        }
        return output.write(bytes.data(), bytes.size());
    }

    std::string finish() override { return {}; }

private:
    // The sample size fixed at compile time, and blocks of a fixed count
    // through pointers that alias nothing, so the compiler vectorises it at
    // -O2 too.
    template <unsigned Size>
    void pack(std::span<const std::int32_t> samples)
    {
        constexpr std::size_t Block = 64;
        const auto put = [](const std::int32_t* __restrict from, std::uint8_t* __restrict to, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k) {
                const auto value = static_cast<std::uint32_t>(from[k]);
                for (unsigned i = 0; i < Size; ++i) {
                    to[k * Size + i] = static_cast<std::uint8_t>(value >> (8 * i));
                }
            }
        };
        std::size_t done = 0;
        for (; done + Block <= samples.size(); done += Block) {
            put(samples.data() + done, bytes.data() + done * Size, Block);
        }
        put(samples.data() + done, bytes.data() + done * Size, samples.size() - done);
    }

    OutputFile& output;
    unsigned bytesPerSample;
    std::vector<std::uint8_t> bytes;
};

} // namespace

std::unique_ptr<Encoder> makeRawEncoder(const EncodeSettings& settings, const Tags& /*bare frames have none*/,
                                        std::uint64_t /*frames*/, OutputFile& output, std::string& /*error*/)
{
    return std::make_unique<PcmEncoder>(output, settings.bits);
}

std::unique_ptr<Encoder> makeWavEncoder(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames,
                                        OutputFile& output, std::string& error)
{
    // The sizes are known before the first frame, so a pipe gets them right too.
    const auto header = wavHeader(frames, settings.rate, settings.bits);
    if (error = output.write(header.data(), header.size()); !error.empty()) {
        return nullptr;
    }
    return makeRawEncoder(settings, tags, frames, output, error);
}

} // namespace qelmin::render
