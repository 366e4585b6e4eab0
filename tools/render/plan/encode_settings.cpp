/*
 * Turns the format options of the command line into complete encode settings, in three steps that
 * settleFormat runs in order. settleFrom picks the format, misfit refuses options that format
 * cannot take, and encodeSettings fills in the values. The first error ends the work, and the
 * later steps rely on the earlier ones having passed.
 */
#include "plan/encode_settings.h"

#include <algorithm>

#include "command_line/options.h"
#include "replay/audio_format.h"

namespace qelmin::render {
namespace {

std::string named(const FileFormat& format)
{
    return std::string{format.name};
}

// Which output the format comes from: --format, --raw and --events, or -o's name.
std::string settleFrom(Options& options)
{
    struct Shorthand {
        bool given;
        const FileFormat* format;
        const char* name;
    };
    // What asked for the format so far, kept only to word the message of a conflict.
    std::string givenBy = options.formatGiven ? "--format " + named(*options.formatGiven) : "";
    // Each flag acts as a --format of its own, so the second one given meets the choice of the
    // first: --raw sets the raw format, then --events differs and the error reads "--events and
    // --raw ask for two formats". Formats are compared by address, which works because formatNamed
    // returns entries of one table; --raw with --format raw therefore agrees.
    for (const Shorthand& flag : {Shorthand{options.raw, formatNamed("raw"), "--raw"},
                                  Shorthand{options.events, formatNamed("events"), "--events"}}) {
        if (!flag.given) {
            continue;
        }
        if (options.formatGiven && options.formatGiven != flag.format) {
            return std::string{flag.name} + " and " + givenBy + " ask for two formats";
        }
        options.formatGiven = flag.format;
        givenBy = flag.name;
    }
    const NamedFormat byName = options.output.empty() ? NamedFormat{} : formatOfName(options.output);
    if (options.formatGiven) {
        // Only an extension known to belong to another format conflicts. With --format wav,
        // "song.mp3" is refused but "song.xyz" is accepted.
        if (byName.format && byName.format != options.formatGiven) {
            return "'" + options.output + "' is named as " + named(*byName.format) + ", not as the " +
                   named(*options.formatGiven) + " asked for";
        }
        options.encode.format = options.formatGiven;
    } else if (byName.unknown) {
        return "'" + options.output + "' has an extension of no format known here: name it " +
               knownFormatNames(true) + ", or give --format";
    } else {
        // Reached without -o too, or with a name that has no extension, such as "-"; the table's
        // first entry, wav, is then the format.
        options.encode.format = byName.format ? byName.format : &fileFormats().front();
    }
    return {};
}

// The error of an option the format does not take or holds no such value of; empty when all apply.
std::string misfit(const Options& options, const FileFormat& format)
{
    const std::string output = named(format) + " output";
    if (format.holdsNotes()) {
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
    if (options.flacLevel && !format.flacLevel) {
        return "--flac-level applies to " + formatsTaking([](const FileFormat& f) { return f.flacLevel.has_value(); }) +
               ", not to " + output;
    }
    if (options.quality && !format.quality) {
        return "--quality applies to " + formatsTaking([](const FileFormat& f) { return f.quality.has_value(); }) +
               ", not to " + output;
    }
    // Giving --bits at all is what counts: --bits 16 is also refused for a format without 24 bits,
    // such as mp3.
    if (options.bits && !format.twentyFourBits) {
        return "--bits applies to " + formatsTaking([](const FileFormat& f) { return f.twentyFourBits; }) +
               ", which hold 16 or 24 bits, not to " + output;
    }
    if (options.bitrate) {
        if (!format.bitrate) {
            return "--bitrate applies to " + formatsTaking([](const FileFormat& f) { return f.bitrate.has_value(); }) +
                   ", not to " + output;
        }
        const BitrateRange range = *format.bitrate;
        // Both ends are allowed: for mp3, 320 passes and 321 is refused.
        if (*options.bitrate < range.lowest || *options.bitrate > range.highest) {
            return "--bitrate for " + output + " goes from " + std::to_string(range.lowest) + " to " +
                   std::to_string(range.highest) + " kb/s, not " + std::to_string(*options.bitrate);
        }
    }
    // Asking for the format's own rate is harmless: opus takes --rate 48000 and refuses 44100.
    if (options.rate && format.onlyRate != 0 && *options.rate != format.onlyRate) {
        return output + " is always made at " + std::to_string(format.onlyRate) +
               " frames a second; --rate applies to the other formats";
    }
    if (options.rate && !format.rates.empty() &&
        std::find(format.rates.begin(), format.rates.end(), *options.rate) == format.rates.end()) {
        std::vector<std::string> rates;
        for (unsigned rate : format.rates) {
            rates.push_back(std::to_string(rate));
        }
        return output + " holds " + listed(rates, "or") + " frames a second, not " + std::to_string(*options.rate);
    }
    return {};
}

// The settings the options ask for, the format's defaults where they are silent.
EncodeSettings encodeSettings(const Options& options, const FileFormat& format)
{
    EncodeSettings settings;
    settings.format = &format;
    // A fixed rate can win without a check, as misfit has already refused a different --rate.
    settings.rate = format.onlyRate != 0 ? format.onlyRate : options.rate.value_or(FramesPerSecond);
    settings.bits = options.bits.value_or(16);
    // The option comes first, then the format's default, then 0 for a format that has no such
    // setting. For flac without --flac-level that gives 5; for wav it gives 0.
    settings.flacLevel = options.flacLevel.value_or(format.flacLevel.value_or(0));
    settings.bitrate = options.bitrate.value_or(format.bitrate ? format.bitrate->byDefault : 0);
    settings.quality = options.quality.value_or(format.quality.value_or(0));
    return settings;
}

} // namespace

std::string settleFormat(Options& options)
{
    if (std::string error = settleFrom(options); !error.empty()) {
        return error;
    }
    // settleFrom sets the format on every path that returns no error, so the pointer is not null
    // here.
    const FileFormat& format = *options.encode.format;
    if (std::string error = misfit(options, format); !error.empty()) {
        return error;
    }
    // Replaces the whole of options.encode, so values put there earlier do not last.
    options.encode = encodeSettings(options, format);
    return {};
}

} // namespace qelmin::render
