#include "plan/encode_settings.h"

#include <algorithm>
#include <array>

#include "command_line/options.h"
#include "replay/audio_format.h"

namespace qelmin::render {
namespace {

constexpr unsigned DefaultOpusBitrate = 160;
constexpr unsigned DefaultMp3Bitrate = 192;
constexpr std::array<unsigned, 9> Mp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

struct BitrateRange {
    unsigned lowest;
    unsigned highest;
};

std::string named(FileFormat format)
{
    return std::string{formatName(format)};
}

// Which output the format comes from: --format, --raw and --events, or -o's name.
std::string settleFrom(Options& options)
{
    struct Shorthand {
        bool given;
        FileFormat format;
        const char* name;
    };
    std::string givenBy = options.formatGiven ? "--format " + named(*options.formatGiven) : "";
    for (const Shorthand& flag : {Shorthand{options.raw, FileFormat::Raw, "--raw"},
                                  Shorthand{options.events, FileFormat::Events, "--events"}}) {
        if (!flag.given) {
            continue;
        }
        if (options.formatGiven && *options.formatGiven != flag.format) {
            return std::string{flag.name} + " and " + givenBy + " ask for two formats";
        }
        options.formatGiven = flag.format;
        givenBy = flag.name;
    }
    const NamedFormat byName = options.output.empty() ? NamedFormat{} : formatOfName(options.output);
    if (options.formatGiven) {
        if (byName.format && *byName.format != *options.formatGiven) {
            return "'" + options.output + "' is named as " + named(*byName.format) + ", not as the " +
                   named(*options.formatGiven) + " asked for";
        }
        options.encode.format = *options.formatGiven;
    } else if (byName.unknown) {
        return "'" + options.output + "' has an extension of no format known here: name it " +
               knownFormatNames(true) + ", or give --format";
    } else {
        options.encode.format = byName.format.value_or(FileFormat::Wav);
    }
    return {};
}

// The settings the options ask for, the formats' defaults where they are silent.
EncodeSettings encodeSettings(const Options& options)
{
    EncodeSettings settings;
    settings.format = options.encode.format;
    settings.rate = options.encode.format == FileFormat::Opus ? OpusRate : options.rate.value_or(FramesPerSecond);
    settings.bits = options.bits.value_or(16);
    settings.flacLevel = options.flacLevel.value_or(settings.flacLevel);
    settings.bitrate = options.bitrate.value_or(options.encode.format == FileFormat::Opus ? DefaultOpusBitrate : DefaultMp3Bitrate);
    settings.quality = options.quality.value_or(settings.quality);
    return settings;
}

} // namespace

std::string settleFormat(Options& options)
{
    if (std::string error = settleFrom(options); !error.empty()) {
        return error;
    }
    const FileFormat format = options.encode.format;
    const std::string output = named(format) + " output";
    if (holdsNotes(format)) {
        // The notes are facts of the replay, which only the song's choice,
        // its span and the channels heard change.
        const std::pair<bool, const char*> soundOnly[] = {
            {options.rate.has_value(), "--rate"},
            {options.separation != FullSeparation, "--separation"},
            {options.volume != FullVolume, "--volume"},
            {options.stems, "--stems"},
        };
        for (const auto& [given, name] : soundOnly) {
            if (given) {
                return std::string{name} + " applies to the sound, not to " + output + ", which holds notes";
            }
        }
    }
    if (options.flacLevel && format != FileFormat::Flac) {
        return "--flac-level applies to flac output, not to " + output;
    }
    if (options.quality && format != FileFormat::Vorbis) {
        return "--quality applies to ogg (Vorbis) output, not to " + output;
    }
    if (options.bits && !holdsTwentyFourBits(format)) {
        return "--bits applies to wav, flac and raw output, which hold 16 or 24 bits, not to " + output;
    }
    if (options.bitrate) {
        if (format != FileFormat::Opus && format != FileFormat::Mp3) {
            return "--bitrate applies to opus and mp3 output, not to " + output;
        }
        const BitrateRange range = format == FileFormat::Opus ? BitrateRange{6, 510} : BitrateRange{8, 320};
        if (*options.bitrate < range.lowest || *options.bitrate > range.highest) {
            return "--bitrate for " + output + " goes from " + std::to_string(range.lowest) + " to " +
                   std::to_string(range.highest) + " kb/s, not " + std::to_string(*options.bitrate);
        }
    }
    if (options.rate && format == FileFormat::Opus && *options.rate != OpusRate) {
        return "opus output is always made at 48000 frames a second; --rate applies to the other formats";
    }
    if (options.rate && format == FileFormat::Mp3 &&
        std::find(Mp3Rates.begin(), Mp3Rates.end(), *options.rate) == Mp3Rates.end()) {
        return "mp3 output holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 frames a "
               "second, not " + std::to_string(*options.rate);
    }
    options.encode = encodeSettings(options);
    return {};
}

} // namespace qelmin::render
