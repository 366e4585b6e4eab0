#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "replay/audio_format.h"

namespace qelmin::render {

const char* const UsageText =
    "Usage: qelmin-render INPUT [-o OUTPUT] [--frames N | --seconds S] [--raw] [--quiet]\n"
    "\n"
    "Renders the MOD module INPUT into the exact audio the qelmin player plays:\n"
    "16-bit signed stereo at 44,100 frames per second.\n"
    "\n"
    "  -o OUTPUT      write to OUTPUT ('-' for standard output); by default INPUT\n"
    "                 with its extension replaced by .wav (.raw with --raw)\n"
    "  --frames N     render exactly N frames\n"
    "  --seconds S    render exactly S seconds (rounded to the nearest frame)\n"
    "                 By default one pass of the song is rendered: until play\n"
    "                 moves back to an order entry at or before the one being\n"
    "                 played (the end of the song), at most one hour.\n"
    "  --raw          write the bare frames (little-endian), no WAV header\n"
    "  --quiet        print only errors\n"
    "  -h, --help     show this help and exit\n"
    "\n"
    "The module's diagnostics and, on a terminal, the progress go to standard\n"
    "error. A file is written under a temporary name beside OUTPUT and renamed\n"
    "when it is complete.\n";

namespace {

bool parseFrames(const std::string& text, std::uint64_t& frames)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    frames = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool parseSeconds(const std::string& text, std::uint64_t& frames)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    const double count = std::round(seconds * FramesPerSecond);
    if (*end != '\0' || !std::isfinite(count) || count >= 1e18) {
        return false;
    }
    frames = static_cast<std::uint64_t>(count);
    return true;
}

} // namespace

std::string defaultOutputFor(const std::string& input, bool raw)
{
    return std::filesystem::path{input}.replace_extension(raw ? ".raw" : ".wav").string();
}

ParsedOptions parseOptions(int argc, char** argv)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    bool lengthGiven = false;
    bool onlyNames = false;
    const auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (onlyNames || argument == "-" || argument.empty() || argument[0] != '-') {
            if (!options.input.empty()) {
                return fail("one INPUT only: '" + argument + "' is one too many");
            }
            options.input = argument;
            continue;
        }
        if (argument == "--") {
            onlyNames = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "-o" || argument == "--frames" || argument == "--seconds") {
            if (i + 1 >= argc) {
                return fail("option '" + argument + "' needs a value");
            }
            const std::string value = argv[++i];
            if (argument == "-o") {
                if (value.empty()) {
                    return fail("option '-o' needs a file name");
                }
                options.output = value;
                continue;
            }
            if (lengthGiven) {
                return fail("give the length once: --frames or --seconds");
            }
            lengthGiven = true;
            std::uint64_t frames = 0;
            const bool good = argument == "--frames" ? parseFrames(value, frames) : parseSeconds(value, frames);
            if (!good) {
                return fail("option '" + argument + "' needs a number of " +
                            (argument == "--frames" ? "frames" : "seconds") + ", not '" + value + "'");
            }
            options.frames = frames;
        } else {
            return fail("unknown option '" + argument + "'");
        }
    }
    if (options.help) {
        return parsed;
    }
    if (options.input.empty()) {
        return fail("no INPUT module given");
    }
    if (options.output.empty()) {
        options.output = defaultOutputFor(options.input, options.raw);
    }
    return parsed;
}

} // namespace qelmin::render
