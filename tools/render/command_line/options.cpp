#include "command_line/options.h"

#include <getopt.h>

#include <cstdlib>

#include "command_options/option_scan.h"
#include "command_options/option_values.h"
#include "command_options/song_time.h"
#include "plan/encode_settings.h"

namespace qelmin::render {

namespace {

// What getopt_long returns for the options without a short form.
enum LongOnly : int {
    Frames = 256,
    Seconds,
    Loops,
    Start,
    Separation,
    Raw,
    Info,
    Json,
    Mute,
    Solo,
    Volume,
    Format,
    Rate,
    Bits,
    FlacLevel,
    Bitrate,
    Quality,
    Stems,
    Subsong,
    LoudnessOption,
    Events,
};

// Every option, in the order --help lists them. A short form is its own value.
constexpr option OptionTable[] = {
    {"output", required_argument, nullptr, 'o'},
    {"frames", required_argument, nullptr, Frames},
    {"seconds", required_argument, nullptr, Seconds},
    {"loops", required_argument, nullptr, Loops},
    {"start", required_argument, nullptr, Start},
    {"separation", required_argument, nullptr, Separation},
    {"mute", required_argument, nullptr, Mute},
    {"solo", required_argument, nullptr, Solo},
    {"volume", required_argument, nullptr, Volume},
    {"format", required_argument, nullptr, Format},
    {"rate", required_argument, nullptr, Rate},
    {"bits", required_argument, nullptr, Bits},
    {"flac-level", required_argument, nullptr, FlacLevel},
    {"bitrate", required_argument, nullptr, Bitrate},
    {"quality", required_argument, nullptr, Quality},
    {"raw", no_argument, nullptr, Raw},
    {"events", no_argument, nullptr, Events},
    {"stems", no_argument, nullptr, Stems},
    {"subsong", required_argument, nullptr, Subsong},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"info", no_argument, nullptr, Info},
    {"json", no_argument, nullptr, Json},
    {"loudness", no_argument, nullptr, LoudnessOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Leading ':': a missing value is told apart from an unknown option; '+'
// is left out, so options may follow the inputs, as they always could.
constexpr const char* ShortOptions = ":o:j:qhV";

// Reads the value of one option into `options`; the error, or empty.
std::string takeValue(Options& options, int code, const std::string& value)
{
    const std::string given = "option '" + spelledAs(code, OptionTable) + "' needs ";
    const auto needs = [&given](const std::string& what) { return what.empty() ? what : given + what; };
    std::uint64_t number = 0;
    switch (code) {
    case 'o':
        if (value.empty()) {
            return given + "a file name";
        }
        options.output = value;
        break;
    case Frames:
        if (!parseCount(value, number)) {
            return given + "a number of frames, not '" + value + "'";
        }
        options.frames = number;
        break;
    case Seconds:
        if (!parseSeconds(value, number)) {
            return given + "a number of seconds, not '" + value + "'";
        }
        options.frames = number;
        break;
    case Loops: return needs(readPassCount(value, options.loops, false));
    case Start: return needs(readSongTime(value, options.startFrame));
    case Separation: return needs(readPercentage(value, options.separation));
    case Mute:
    case Solo: return needs(readChannelList(value, code == Mute ? options.mute : options.solo));
    case Volume: return needs(readPercentage(value, options.volume));
    case Format:
        options.formatGiven = formatNamed(value);
        if (!options.formatGiven) {
            return given + "one of " + knownFormatNames() + ", not '" + value + "'";
        }
        break;
    case Rate:
        if (!parseCount(value, number) || number < MinRate || number > MaxRate) {
            return given + "a rate from " + std::to_string(MinRate) + " to " + std::to_string(MaxRate) +
                   " frames a second, not '" + value + "'";
        }
        options.rate = static_cast<unsigned>(number);
        break;
    case Bits:
        if (value != "16" && value != "24") {
            return given + "16 or 24, not '" + value + "'";
        }
        options.bits = value == "16" ? 16 : 24;
        break;
    case FlacLevel:
        if (!parseCount(value, number) || number > 8) {
            return given + "a compression level from 0 to 8, not '" + value + "'";
        }
        options.flacLevel = static_cast<unsigned>(number);
        break;
    case Bitrate:
        if (!parseCount(value, number) || number == 0 || number > 100000) {
            return given + "a bit rate in kb/s, not '" + value + "'";
        }
        options.bitrate = static_cast<unsigned>(number);
        break;
    case Subsong:
        options.subsong = value; // a number only once the input's songs are known
        break;
    case 'j':
        if (!parseCount(value, number) || number == 0 || number > MaxJobs) {
            return given + "a number of inputs to render at once from 1 to " + std::to_string(MaxJobs) + ", not '" +
                   value + "'";
        }
        options.jobs = static_cast<unsigned>(number);
        break;
    case Quality: {
        char* end = nullptr;
        const double quality = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(quality >= -1 && quality <= 10)) {
            return given + "a quality from -1 to 10, not '" + value + "'";
        }
        options.quality = quality;
        break;
    }
    default:
        break;
    }
    return {};
}

// Sets the flag an option without a value stands for.
void takeFlag(Options& options, int code)
{
    switch (code) {
    case Raw:
        options.raw = true;
        break;
    case Events:
        options.events = true;
        break;
    case 'q':
        options.quiet = true;
        break;
    case Stems:
        options.stems = true;
        break;
    case Info:
        options.info = true;
        break;
    case Json:
        options.json = true;
        break;
    case LoudnessOption:
        options.loudness = true;
        break;
    case 'h':
        options.help = true;
        break;
    case 'V':
        options.version = true;
        break;
    default:
        break;
    }
}

// What the options given together make no sense as; empty when they do.
std::string contradiction(const Options& options, unsigned lengthsGiven, bool outputGiven)
{
    if (lengthsGiven > 1) {
        return "give the length once: --frames, --seconds or --loops";
    }
    if (options.json && !options.info) {
        return "--json goes with --info";
    }
    if (options.loudness && !options.info) {
        return "--loudness goes with --info; FLAC, Opus and Vorbis outputs carry their ReplayGain anyway";
    }
    if (options.info && outputGiven) {
        return "--info renders nothing: it takes no -o";
    }
    if (options.inputs.empty()) {
        return "no INPUT module given";
    }
    if (outputGiven && options.inputs.size() > 1) {
        return "-o takes one INPUT only; without it each INPUT goes to its own file";
    }
    if (options.info) {
        // What only a render takes, in the order --help lists it.
        const std::pair<bool, const char*> renderOnly[] = {
            {options.formatGiven != nullptr || options.raw || options.events,
             options.raw ? "--raw" : options.events ? "--events" : "--format"},
            {options.rate.has_value(), "--rate"},
            {options.bits.has_value(), "--bits"},
            {options.flacLevel.has_value(), "--flac-level"},
            {options.bitrate.has_value(), "--bitrate"},
            {options.quality.has_value(), "--quality"},
            {options.stems, "--stems"},
            {options.subsong.has_value(), "--subsong"},
        };
        for (const auto& [given, name] : renderOnly) {
            if (given) {
                return std::string{"--info renders nothing: it takes no "} + name;
            }
        }
    }
    if (options.stems && outputGiven && options.output.find("%c") == std::string::npos) {
        return "--stems writes a file for each channel: the -o name needs a %c for the channel's number";
    }
    if (options.subsong == AllSongs && outputGiven && options.output.find("%s") == std::string::npos) {
        return "--subsong all writes a file for each song: the -o name needs a %s for the song's number";
    }
    if (options.stems && (options.mute != 0 || options.solo != 0)) {
        return "--stems renders each channel alone: it takes no --mute or --solo";
    }
    return {};
}

} // namespace

ParsedOptions parseOptions(int argc, char** argv)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    unsigned lengthsGiven = 0;
    bool outputGiven = false;
    const auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    const std::string refused = scanOptions(argc, argv, OptionTable, ShortOptions, [&](int code, const char* value) {
        if (value == nullptr) {
            takeFlag(options, code);
            return std::string{};
        }
        lengthsGiven += code == Frames || code == Seconds || code == Loops;
        outputGiven = outputGiven || code == 'o';
        return takeValue(options, code, value);
    });
    if (!refused.empty()) {
        return fail(refused);
    }
    options.inputs.assign(argv + optind, argv + argc);
    if (options.help || options.version) {
        return parsed;
    }
    if (std::string error = contradiction(options, lengthsGiven, outputGiven); !error.empty()) {
        return fail(error);
    }
    return fail(settleFormat(options));
}

} // namespace qelmin::render
