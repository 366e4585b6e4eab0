// Ogg Vorbis output through libvorbisenc and libogg, at the quality asked for.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include "encoders/encoder.h"
#include "output_files/output_file.h"

namespace qelmin::render {
namespace {

// Maps 16-bit samples to the floats libvorbis takes: -32768 becomes -1.0 and 16384 becomes 0.5.
constexpr float SampleScale = 1.0f / 32768.0f;

// Samples go through `dsp` into `block`, come out as packets and are gathered into pages by
// `stream`. libvorbis keeps pointers from `block` to `dsp` and from `dsp` to `info`, so the object
// must not be moved once started.
class VorbisEncoder final : public Encoder {
public:
    explicit VorbisEncoder(OutputFile& to) : output(to)
    {
        // Done here rather than in start, so that the destructor can clear both even if start
        // fails at its first step.
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }

    ~VorbisEncoder() override
    {
        // The three states exist only once start got past the rate and quality check. They are
        // cleared in reverse order of their making, and `info`, which `dsp` points to, goes last.
        if (started) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    std::string start(const EncodeSettings& settings, const Tags& tags)
    {
        // libvorbis counts quality up to 1.0, hence the tenth of the setting.
        if (vorbis_encode_init_vbr(&info, OutputChannels, static_cast<long>(settings.rate), static_cast<float>(settings.quality / 10)) != 0) {
            return "the Vorbis encoder takes no " + std::to_string(settings.rate) + " frames a second at quality " +
                   std::to_string(settings.quality);
        }
        for (const TagField& field : vorbisComments(tags)) {
            vorbis_comment_add_tag(&comment, field.name.c_str(), field.value.c_str());
        }
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, OggSerialNumber);
        started = true;
        ogg_packet identification;
        ogg_packet comments;
        ogg_packet codebooks;
        // A decoder needs these three packets first and in this order, so they go into the stream
        // just as they are returned.
        vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream, &identification);
        ogg_stream_packetin(&stream, &comments);
        ogg_stream_packetin(&stream, &codebooks);
        // The headers end their pages, so the audio starts on a page of its own.
        return writePages(true);
    }

    std::string write(const PcmBlock& pcm) override
    {
        const std::span<const std::int32_t> samples = pcm.samples();
        const std::size_t frames = samples.size() / 2;
        // The buffer belongs to libvorbis and has one array per channel, so the loop splits the
        // interleaved pairs: samples 0, 2, 4 go left and 1, 3, 5 right.
        float** channels = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            channels[0][i] = static_cast<float>(samples[2 * i]) * SampleScale;
            channels[1][i] = static_cast<float>(samples[2 * i + 1]) * SampleScale;
        }
        // The count must not be 0 here, as that is how finish marks the end of the stream.
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
        return encodeBlocks();
    }

    std::string finish() override
    {
        // Zero frames mean the end: libvorbis then releases the remaining blocks and marks the
        // last packet, which makes ogg_stream_pageout give out the final page even if it is not
        // full.
        vorbis_analysis_wrote(&dsp, 0);
        return encodeBlocks();
    }

private:
    // Drains all that libvorbis can encode so far. It holds samples back until a block is full, so
    // a short write may yield no packet at all.
    std::string encodeBlocks()
    {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, since the blocks go through the bitrate calls below, which
            // hand out the packets.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                if (std::string error = writePages(false); !error.empty()) {
                    return error;
                }
            }
        }
        return {};
    }

    // Writes the pages complete so far, or with `flush` every packet held.
    std::string writePages(bool flush)
    {
        ogg_page page;
        // The page points into memory of `stream`, so header and body are both written before the
        // next page is asked for.
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            if (std::string error = output.write(page.header, static_cast<std::size_t>(page.header_len)); !error.empty()) {
                return error;
            }
            if (std::string error = output.write(page.body, static_cast<std::size_t>(page.body_len)); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    OutputFile& output;
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool started = false;
};

} // namespace

std::unique_ptr<Encoder> makeVorbisEncoder(const EncodeSettings& settings, const Tags& tags,
                                           std::uint64_t /*the stream needs no length*/, OutputFile& output, std::string& error)
{
    return startedEncoder<VorbisEncoder>(output, error, settings, tags);
}

} // namespace qelmin::render
