/*
 * Keeps the table of output formats and answers questions about it: lookups by name or by
 * extension, and lists of names for messages. The pointers handed out lead into this one constant
 * table, so they stay valid for the whole run and can be compared by address. The table's order is
 * also the order in messages, and its first entry serves as the default.
 */
#include "plan/file_format.h"

#include <array>
#include <filesystem>
#include <vector>

#include "encoders/encoder.h"
#include "encoders/note_outputs.h"
#include "encoders/wav_header.h"

namespace qelmin::render {

// The encoders the table names, each defined in its file in encoders/.
MakeEncoder makeWavEncoder;
// MakeEncoder is a function type, so these lines declare functions whose addresses the table can
// hold.
MakeEncoder makeRawEncoder;
MakeEncoder makeFlacEncoder;
MakeEncoder makeOpusEncoder;
MakeEncoder makeVorbisEncoder;
MakeEncoder makeMp3Encoder;

namespace {

// The mp3 entry holds only a span over this array, which therefore needs static storage like the
// table's.
constexpr std::array<unsigned, 9> Mp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// A new format is a line here and its encoder.
constexpr std::array<FileFormat, 8> Formats{{
    {.name = "wav", .extension = "wav", .encoder = makeWavEncoder, .twentyFourBits = true,
     .mostFrames = maxWavFrames},
    {.name = "flac", .extension = "flac", .encoder = makeFlacEncoder, .twentyFourBits = true, .flacLevel = 5,
     .replayGain = true, .gainAfter = addFlacReplayGain},
    {.name = "opus", .extension = "opus", .encoder = makeOpusEncoder, .bitrate = BitrateRange{6, 510, 160},
     .onlyRate = 48000, .replayGain = true},
    {.name = "ogg", .extension = "ogg", .gloss = " (Vorbis)", .encoder = makeVorbisEncoder, .quality = 5,
     .replayGain = true},
    {.name = "mp3", .extension = "mp3", .encoder = makeMp3Encoder, .bitrate = BitrateRange{8, 320, 192},
     .rates = Mp3Rates},
    {.name = "raw", .extension = "raw", .encoder = makeRawEncoder, .twentyFourBits = true},
    {.name = "events", .extension = "events.jsonl", .notes = writeEventLines, .text = true},
    {.name = "midi", .extension = "mid", .notes = writeMidiFile},
}};

// The part of an extension that an -o name ends in.
std::string_view lastPart(std::string_view extension)
{
    // Without a dot, rfind gives npos and adding 1 wraps to 0, so "wav" is returned whole;
    // "events.jsonl" gives "jsonl".
    return extension.substr(extension.rfind('.') + 1);
}

} // namespace

std::string listed(const std::vector<std::string>& items, std::string_view last)
{
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The test for i > 0 keeps a single item free of the joining word.
        if (i + 1 == items.size() && i > 0) {
            list.append(" ").append(last).append(" ");
        } else if (i > 0) {
            list.append(", ");
        }
        list.append(items[i]);
    }
    return list;
}

std::span<const FileFormat> fileFormats()
{
    return Formats;
}

const FileFormat* formatNamed(std::string_view name)
{
    for (const FileFormat& format : Formats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

std::string knownFormatNames(bool extensions)
{
    std::vector<std::string> names;
    for (const FileFormat& format : Formats) {
        std::string name{extensions ? "." : ""};
        names.push_back(name.append(extensions ? lastPart(format.extension) : format.name));
    }
    return listed(names, "or");
}

std::string formatsTaking(bool (*takes)(const FileFormat& format))
{
    std::vector<std::string> names;
    for (const FileFormat& format : Formats) {
        if (takes(format)) {
            // For --bits the result is "wav, flac and raw output"; for --quality the gloss makes
            // it "ogg (Vorbis) output".
            names.push_back(std::string{format.name} + std::string{format.gloss});
        }
    }
    return listed(names, "and") + " output";
}

NamedFormat formatOfName(const std::string& output)
{
    const std::string extension = std::filesystem::path{output}.extension().string();
    // A name ending in a bare dot has the extension ".", which counts as none.
    if (extension.size() <= 1) {
        return {};
    }
    for (const FileFormat& format : Formats) {
        // The comparison is case-sensitive, so "song.WAV" ends up as unknown.
        if (lastPart(format.extension) == std::string_view{extension}.substr(1)) {
            return {&format, false};
        }
    }
    return {nullptr, true};
}

} // namespace qelmin::render
