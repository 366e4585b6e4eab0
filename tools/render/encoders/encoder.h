#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plan/encode_settings.h"
#include "plan/pcm_stream.h"
#include "replay/audio_format.h"

namespace qelmin::render {

class OutputFile;

// ReplayGain 2.0 track values: the gain that brings the track to −18 LUFS,
// and its peak as a fraction of full scale.
struct ReplayGain {
    double gainDb;
    double peak;
};

// What every output file says of itself.
struct Tags {
    std::string title;   // the module's, or the file name where it has none
    std::string encoder; // "qelmin-render 0.3.0"
    std::string comment; // the sample names, a line each
    std::optional<ReplayGain> replayGain;
};

// The ReplayGain 2.0 track fields of Vorbis comments.
struct TagField;
[[nodiscard]] std::vector<TagField> replayGainFields(const ReplayGain& gain);

// Writes one output file in one format from a render's blocks, at the
// settings' rate and bits.
class Encoder {
public:
    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    virtual ~Encoder() = default;

    // The error, or empty; so for each call.
    [[nodiscard]] virtual std::string write(const PcmBlock& block) = 0;
    // Ends the stream: what the codec holds back, and the header's sizes.
    [[nodiscard]] virtual std::string finish() = 0;
};

// The Ogg streams' serial number: fixed, so that one render always gives
// the same bytes.
inline constexpr int OggSerialNumber = 0x71656C6D;

// An encoder of the class `Codec` on `output`, started with `facts`, or
// null with the reason in `error`.
template <class Codec, class... Facts>
[[nodiscard]] std::unique_ptr<Encoder> startedEncoder(OutputFile& output, std::string& error, const Facts&... facts)
{
    auto encoder = std::make_unique<Codec>(output);
    if (error = encoder->start(facts...); !error.empty()) {
        return nullptr;
    }
    return encoder;
}

// A Vorbis-comment field, as name and value.
struct TagField {
    std::string name;
    std::string value;
};

// Adds ReplayGain fields to a finished FLAC file's Vorbis comment, into the
// padding every FLAC output keeps after it for this, so the file is
// rewritten in place: a file can carry its gain from the one pass that
// encoded it. The error, or empty.
[[nodiscard]] std::string addFlacReplayGain(const std::string& file, const ReplayGain& gain);

// The Vorbis-comment fields of `tags` (FLAC, Opus and Vorbis carry them).
[[nodiscard]] std::vector<TagField> vorbisComments(const Tags& tags);

} // namespace qelmin::render
