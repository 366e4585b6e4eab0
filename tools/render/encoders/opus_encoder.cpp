// Ogg Opus output through libopusenc, given 48,000 Hz frames so that it
// resamples nothing itself.

#include <opus/opusenc.h>

#include <vector>

#include "encoders/encoder.h"
#include "output_files/output_file.h"

namespace qelmin::render {
namespace {


// libopusenc does the Ogg framing and hands finished bytes to writeBytes, which passes them to
// `output`. Its callbacks carry a plain pointer to this object, so the object must stay where it
// is while the encoder exists.
class OpusEncoder final : public Encoder {
public:
    explicit OpusEncoder(OutputFile& to) : output(to) {}

    ~OpusEncoder() override
    {
        // Either pointer is still null if start failed before creating it.
        if (encoder != nullptr) {
            ope_encoder_destroy(encoder);
        }
        if (comments != nullptr) {
            ope_comments_destroy(comments);
        }
    }

    std::string start(const EncodeSettings& settings, const Tags& tags)
    {
        // The tags have to be complete before the encoder is created, since it takes them at
        // creation.
        comments = ope_comments_create();
        if (comments == nullptr) {
            return "cannot start the Opus encoder: out of memory";
        }
        for (const TagField& field : vorbisComments(tags)) {
            if (ope_comments_add(comments, field.name.c_str(), field.value.c_str()) != OPE_OK) {
                return "cannot tag the Opus file: out of memory";
            }
        }
        const OpusEncCallbacks callbacks{writeBytes, closeStream};
        int status = OPE_OK;
        // The 0 is the channel mapping family, the one for mono and stereo. A null result leaves
        // the reason in `status`.
        encoder = ope_encoder_create_callbacks(&callbacks, this, comments, static_cast<opus_int32>(settings.rate), OutputChannels, 0,
                                               &status);
        if (encoder == nullptr) {
            return std::string{"cannot start the Opus encoder: "} + ope_strerror(status);
        }
        // libopusenc would otherwise pick a random serial number, and two equal renders would
        // differ in their bytes.
        ope_encoder_ctl(encoder, OPE_SET_SERIALNO(OggSerialNumber));
        // The setting is in kilobits and libopusenc takes bits a second: 128 becomes 128,000.
        if (const int set = ope_encoder_ctl(encoder, OPUS_SET_BITRATE(static_cast<opus_int32>(settings.bitrate * 1000)));
            set != OPE_OK) {
            return std::string{"cannot set the Opus bit rate: "} + ope_strerror(set);
        }
        return {};
    }

    std::string write(const PcmBlock& block) override
    {
        const std::span<const std::int32_t> samples = block.samples();
        narrowed.assign(samples.begin(), samples.end());
        // The count is per channel, so 1920 interleaved stereo samples are passed as 960 frames.
        if (const int status = ope_encoder_write(encoder, narrowed.data(), static_cast<int>(samples.size() / OutputChannels));
            status != OPE_OK) {
            return failure(status);
        }
        return {};
    }

    std::string finish() override
    {
        // Encodes what is still buffered and ends the stream, so no write may follow.
        if (const int status = ope_encoder_drain(encoder); status != OPE_OK) {
            return failure(status);
        }
        return writeError;
    }

private:
    // An error of the output itself comes first, as libopusenc's status would only say that a
    // callback failed.
    std::string failure(int status) const
    {
        return writeError.empty() ? std::string{"cannot encode Opus: "} + ope_strerror(status) : writeError;
    }

    // Called by libopusenc from inside its own calls. A C callback can return only a number, so
    // the message waits in `writeError`, and nonzero tells libopusenc that the write failed.
    static int writeBytes(void* self, const unsigned char* bytes, opus_int32 count)
    {
        auto& opus = *static_cast<OpusEncoder*>(self);
        opus.writeError = opus.output.write(bytes, static_cast<std::size_t>(count));
        return opus.writeError.empty() ? 0 : 1;
    }

    static int closeStream(void*) { return 0; } // the file is the caller's to close

    OutputFile& output;
    OggOpusComments* comments = nullptr;
    OggOpusEnc* encoder = nullptr;
    std::vector<opus_int16> narrowed;
    // The last writeBytes result, empty if it succeeded; failure and finish read it.
    std::string writeError;
};

} // namespace

std::unique_ptr<Encoder> makeOpusEncoder(const EncodeSettings& settings, const Tags& tags,
                                         std::uint64_t /*the stream needs no length*/, OutputFile& output, std::string& error)
{
    return startedEncoder<OpusEncoder>(output, error, settings, tags);
}

} // namespace qelmin::render
