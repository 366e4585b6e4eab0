// FLAC output through libFLAC, with the tags as its Vorbis comment.

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include "encoder.h"
#include "output_file.h"

namespace qelmin::render {
namespace {

// libFLAC calls back into this object through the static functions below, with `this` as their
// context, so the object must stay in place while the encoder exists.
class FlacEncoder final : public Encoder {
public:
    explicit FlacEncoder(OutputFile& to) : output(to) {}

    ~FlacEncoder() override
    {
        // The encoder goes first, because it refers to `comments` until it is finished or deleted.
        if (encoder != nullptr) {
            FLAC__stream_encoder_delete(encoder);
        }
        if (comments != nullptr) {
            FLAC__metadata_object_delete(comments);
        }
    }

    std::string start(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames)
    {
        encoder = FLAC__stream_encoder_new();
        comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        if (encoder == nullptr || comments == nullptr) {
            return "cannot start the FLAC encoder: out of memory";
        }
        for (const TagField& field : vorbisComments(tags)) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            // The entry's strings are allocated by this call. The false passed to the append means
            // no copy is made: `comments` takes them over and frees them when it is deleted.
            if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, field.name.c_str(),
                                                                                field.value.c_str()) ||
                !FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false)) {
                return "cannot tag the FLAC file: out of memory";
            }
        }
        FLAC__StreamMetadata* metadata[] = {comments};
        // libFLAC accepts these settings only before the stream is initialised.
        FLAC__stream_encoder_set_channels(encoder, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder, settings.bits);
        FLAC__stream_encoder_set_sample_rate(encoder, settings.rate);
        FLAC__stream_encoder_set_compression_level(encoder, settings.flacLevel);
        // Goes into the stream's header at once, so an output that cannot seek back at the end
        // still carries a length.
        FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
        FLAC__stream_encoder_set_metadata(encoder, metadata, 1);
        // Already writes the stream's marker and metadata through writeBytes, so the output has to
        // be ready by now. The null is the metadata callback, which is not needed as libFLAC can
        // correct the header through seekTo.
        const FLAC__StreamEncoderInitStatus status =
            FLAC__stream_encoder_init_stream(encoder, writeBytes, seekTo, tellWhere, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            return std::string{"cannot start the FLAC encoder: "} + FLAC__StreamEncoderInitStatusString[status];
        }
        return {};
    }

    std::string write(std::span<const std::int32_t> samples) override
    {
        // The count is per channel: 8192 interleaved samples are 4096 frames. Each value must fit
        // the bits per sample set in start.
        if (!FLAC__stream_encoder_process_interleaved(encoder, samples.data(), static_cast<uint32_t>(samples.size() / 2))) {
            return failure();
        }
        return {};
    }

    std::string finish() override
    {
        // Writes what it holds, then goes back to fill in the stream's facts.
        if (!FLAC__stream_encoder_finish(encoder)) {
            return failure();
        }
        return writeError;
    }

private:
    // If the output failed, its own message is returned, as libFLAC's state would only name a
    // failed callback.
    std::string failure() const
    {
        return writeError.empty() ? std::string{"cannot encode FLAC: "} +
                                        FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder)]
                                  : writeError;
    }

    // Keeps the error text for failure and finish, since libFLAC takes back only a status; the
    // fatal one makes the libFLAC call under way fail.
    static FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte bytes[],
                                                     size_t count, uint32_t, uint32_t, void* self)
    {
        auto& flac = *static_cast<FlacEncoder*>(self);
        flac.writeError = flac.output.write(bytes, count);
        return flac.writeError.empty() ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                       : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    // The offset counts from the start of the stream. Unsupported, unlike an error status, lets
    // libFLAC skip the corrections and still finish, as a pipe needs.
    static FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        return static_cast<FlacEncoder*>(self)->output.seek(offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                    : FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    }

    static FLAC__StreamEncoderTellStatus tellWhere(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        // A variable of its own, since FLAC__uint64 need not be the same type as std::uint64_t;
        // `offset` is set only on success.
        std::uint64_t at = 0;
        if (!static_cast<FlacEncoder*>(self)->output.tell(at)) {
            return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
        }
        *offset = at;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    OutputFile& output;
    FLAC__StreamEncoder* encoder = nullptr;
    // Owned here, not by the encoder, and needed until the encoder is done.
    FLAC__StreamMetadata* comments = nullptr;
    std::string writeError;
};

} // namespace

std::unique_ptr<Encoder> makeFlacEncoder(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames,
                                         OutputFile& output, std::string& error)
{
    return startedEncoder<FlacEncoder>(output, error, settings, tags, frames);
}

} // namespace qelmin::render
