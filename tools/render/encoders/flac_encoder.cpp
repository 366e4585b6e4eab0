// FLAC output through libFLAC, with the tags as its Vorbis comment.

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include "encoders/encoder.h"
#include "output_files/output_file.h"

namespace qelmin::render {
namespace {

// Room after the Vorbis comment for the ReplayGain fields added once the
// audio is written (some 70 bytes), and more.
constexpr unsigned PaddingBytes = 256;

class FlacEncoder final : public Encoder {
public:
    explicit FlacEncoder(OutputFile& to) : output(to) {}

    ~FlacEncoder() override
    {
        if (encoder != nullptr) {
            FLAC__stream_encoder_delete(encoder);
        }
        if (comments != nullptr) {
            FLAC__metadata_object_delete(comments);
        }
        if (padding != nullptr) {
            FLAC__metadata_object_delete(padding);
        }
    }

    std::string start(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames)
    {
        encoder = FLAC__stream_encoder_new();
        comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        padding = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);
        if (encoder == nullptr || comments == nullptr || padding == nullptr) {
            return "cannot start the FLAC encoder: out of memory";
        }
        for (const TagField& field : vorbisComments(tags)) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, field.name.c_str(),
                                                                                field.value.c_str()) ||
                !FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false)) {
                return "cannot tag the FLAC file: out of memory";
            }
        }
        padding->length = PaddingBytes;
        FLAC__StreamMetadata* metadata[] = {comments, padding};
        FLAC__stream_encoder_set_channels(encoder, OutputChannels);
        FLAC__stream_encoder_set_bits_per_sample(encoder, settings.bits);
        FLAC__stream_encoder_set_sample_rate(encoder, settings.rate);
        FLAC__stream_encoder_set_compression_level(encoder, settings.flacLevel);
        FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
        FLAC__stream_encoder_set_metadata(encoder, metadata, 2);
        const FLAC__StreamEncoderInitStatus status =
            FLAC__stream_encoder_init_stream(encoder, writeBytes, seekTo, tellWhere, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            return std::string{"cannot start the FLAC encoder: "} + FLAC__StreamEncoderInitStatusString[status];
        }
        return {};
    }

    std::string write(const PcmBlock& block) override
    {
        const std::span<const std::int32_t> samples = block.samples();
        if (!FLAC__stream_encoder_process_interleaved(encoder, samples.data(), static_cast<uint32_t>(samples.size() / OutputChannels))) {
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
    std::string failure() const
    {
        return writeError.empty() ? std::string{"cannot encode FLAC: "} +
                                        FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder)]
                                  : writeError;
    }

    static FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte bytes[],
                                                     size_t count, uint32_t, uint32_t, void* self)
    {
        auto& flac = *static_cast<FlacEncoder*>(self);
        flac.writeError = flac.output.write(bytes, count);
        return flac.writeError.empty() ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                       : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    static FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        return static_cast<FlacEncoder*>(self)->output.seek(offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                    : FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    }

    static FLAC__StreamEncoderTellStatus tellWhere(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        std::uint64_t at = 0;
        if (!static_cast<FlacEncoder*>(self)->output.tell(at)) {
            return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
        }
        *offset = at;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    OutputFile& output;
    FLAC__StreamEncoder* encoder = nullptr;
    FLAC__StreamMetadata* comments = nullptr;
    FLAC__StreamMetadata* padding = nullptr;
    std::string writeError;
};

// Adds `fields` to the Vorbis comment of the chain's file.
bool appendComments(FLAC__Metadata_Chain* chain, const std::vector<TagField>& fields)
{
    FLAC__Metadata_Iterator* blocks = FLAC__metadata_iterator_new();
    if (blocks == nullptr) {
        return false;
    }
    FLAC__metadata_iterator_init(blocks, chain);
    bool added = false;
    do {
        if (FLAC__metadata_iterator_get_block_type(blocks) == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            FLAC__StreamMetadata* comments = FLAC__metadata_iterator_get_block(blocks);
            added = true;
            for (const TagField& field : fields) {
                FLAC__StreamMetadata_VorbisComment_Entry entry;
                added = added &&
                        FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, field.name.c_str(),
                                                                                       field.value.c_str()) &&
                        FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false);
            }
        }
    } while (FLAC__metadata_iterator_next(blocks));
    FLAC__metadata_iterator_delete(blocks);
    return added;
}

} // namespace

std::string addFlacReplayGain(const std::string& file, const ReplayGain& gain)
{
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    if (chain == nullptr) {
        return "cannot tag the FLAC file: out of memory";
    }
    std::string error;
    if (!FLAC__metadata_chain_read(chain, file.c_str()) || !appendComments(chain, replayGainFields(gain)) ||
        !FLAC__metadata_chain_write(chain, true, false)) {
        error = std::string{"cannot add the ReplayGain tags: "} +
                FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)];
    }
    FLAC__metadata_chain_delete(chain);
    return error;
}

std::unique_ptr<Encoder> makeFlacEncoder(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames,
                                         OutputFile& output, std::string& error)
{
    return startedEncoder<FlacEncoder>(output, error, settings, tags, frames);
}

} // namespace qelmin::render
