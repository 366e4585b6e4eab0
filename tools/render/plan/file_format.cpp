#include "plan/file_format.h"

#include <array>
#include <filesystem>

#include "encoders/encoder.h"

namespace qelmin::render {
namespace {

// What each format is, in the order messages name them: a new format is a
// line here and its encoder.
struct Named {
    FileFormat format;
    std::string_view name;
    std::string_view extension;
    MakeEncoder* encoder;         // null: the notes, not the sound
    bool twentyFourBits = false;  // can hold --bits 24
    bool replayGain = false;      // its tags carry ReplayGain
};

constexpr std::array<Named, 8> Formats{{
    {FileFormat::Wav, "wav", "wav", makePcmEncoder, true},
    {FileFormat::Flac, "flac", "flac", makeFlacEncoder, true, true},
    {FileFormat::Opus, "opus", "opus", makeOpusEncoder, false, true},
    {FileFormat::Vorbis, "ogg", "ogg", makeVorbisEncoder, false, true},
    {FileFormat::Mp3, "mp3", "mp3", makeMp3Encoder},
    {FileFormat::Raw, "raw", "raw", makePcmEncoder, true},
    {FileFormat::Events, "events", "events.jsonl", nullptr},
    {FileFormat::Midi, "midi", "mid", nullptr},
}};

const Named& entry(FileFormat format)
{
    for (const Named& named : Formats) {
        if (named.format == format) {
            return named;
        }
    }
    return Formats.front(); // not reached: every format has its line
}

// The part of an extension that an -o name ends in.
std::string_view lastPart(std::string_view extension)
{
    return extension.substr(extension.rfind('.') + 1);
}

} // namespace

std::string_view formatExtension(FileFormat format)
{
    return entry(format).extension;
}

bool holdsNotes(FileFormat format)
{
    return entry(format).encoder == nullptr;
}

MakeEncoder* formatEncoder(FileFormat format)
{
    return entry(format).encoder;
}

bool carriesReplayGain(FileFormat format)
{
    return entry(format).replayGain;
}

std::string_view formatName(FileFormat format)
{
    return entry(format).name;
}

std::optional<FileFormat> formatNamed(std::string_view name)
{
    for (const Named& named : Formats) {
        if (named.name == name) {
            return named.format;
        }
    }
    return std::nullopt;
}

std::string knownFormatNames(bool extensions)
{
    std::string names;
    for (std::size_t i = 0; i < Formats.size(); ++i) {
        names += i == 0 ? "" : i + 1 == Formats.size() ? " or " : ", ";
        if (extensions) {
            names += ".";
            names += lastPart(Formats[i].extension);
        } else {
            names += Formats[i].name;
        }
    }
    return names;
}

NamedFormat formatOfName(const std::string& output)
{
    const std::string extension = std::filesystem::path{output}.extension().string();
    if (extension.size() <= 1) {
        return {};
    }
    for (const Named& named : Formats) {
        if (lastPart(named.extension) == std::string_view{extension}.substr(1)) {
            return {named.format, false};
        }
    }
    return {std::nullopt, true};
}

bool holdsTwentyFourBits(FileFormat format)
{
    return entry(format).twentyFourBits;
}

} // namespace qelmin::render
