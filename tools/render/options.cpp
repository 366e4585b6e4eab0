/*
 * Turns the command line into an Options value or one error message, touching no files.
 * parseOptions() walks the arguments once, handing those that need a value to takeValue(), and
 * stops at the first bad one. Only after the walk does contradiction() judge the options together,
 * so their order on the command line doesn't matter to it. outputFor() later derives an input's
 * file name from the result.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "song_time.h"

namespace qelmin::render {

// The extern declaration in the header lets other files link to this; a const at namespace scope
// would otherwise be local to this one.
const char* const UsageText =
    "Usage: qelmin-render [OPTION]... INPUT...\n"
    "       qelmin-render --info [--json] INPUT...\n"
    "\n"
    "Renders each MOD module INPUT into the exact audio the qelmin player plays:\n"
    "16-bit signed stereo at 44,100 frames per second.\n"
    "\n"
    "  -o OUTPUT         write to OUTPUT ('-' for standard output); only with one\n"
    "                    INPUT. By default each INPUT goes to its own name with the\n"
    "                    extension replaced by .wav (.raw with --raw)\n"
    "  --frames N        render exactly N frames\n"
    "  --seconds S       render exactly S seconds (rounded to the nearest frame)\n"
    "  --loops N         render N passes of the song (default 1). A pass lasts\n"
    "                    until play moves back to an order entry at or before the\n"
    "                    one being played (the end of the song), at most one hour\n"
    "  --start TIME      start at TIME into the song, in seconds or as M:SS.sss,\n"
    "                    rounded to the nearest frame: the output is exactly the\n"
    "                    full render's from that frame on\n"
    "  --separation P    narrow the stereo image to P percent of its width, from\n"
    "                    0 (both sides the same) to 100 (as mixed, the default)\n"
    "  --raw             write the bare frames (little-endian), no WAV header\n"
    "  --quiet           print only errors\n"
    "  --info            print what each INPUT holds and render nothing: title,\n"
    "                    format, channels, order list, samples, one pass's length\n"
    "  --json            with --info: one JSON object a line, for scripts\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "The modules' diagnostics and, on a terminal, one progress bar over all the\n"
    "INPUTs go to standard error. A file is written under a temporary name beside\n"
    "OUTPUT and renamed when it is complete. An INPUT that fails is reported and\n"
    "the others are still rendered; the exit status is then 1.\n";

namespace {

// Accepts plain decimal digits that fit 64 bits. The digits are checked first because strtoull
// also takes blanks and signs, and would turn "-1" into 18446744073709551615.
bool parseCount(const std::string& text, std::uint64_t& count)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // strtoull sets errno on overflow but never clears it, so an older error would make a good
    // number look bad.
    errno = 0;
    count = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// Keep this list in step with the branches of takeValue(): an option named here but not handled
// there would swallow its value and report nothing. Names must match whole, so "--frames=100" is
// an unknown option.
bool takesValue(const std::string& option)
{
    for (const char* name : {"-o", "--frames", "--seconds", "--loops", "--start", "--separation"}) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

// Reads the value of one option into `options`; the error, or empty.
std::string takeValue(Options& options, const std::string& option, const std::string& value)
{
    const std::string given = "option '" + option + "' needs ";
    std::uint64_t number = 0;
    if (option == "-o") {
        // Refused because outputFor() reads an empty output as no -o given.
        if (value.empty()) {
            return given + "a file name";
        }
        options.output = value;
    } else if (option == "--frames") {
        if (!parseCount(value, number)) {
            return given + "a number of frames, not '" + value + "'";
        }
        options.frames = number;
    } else if (option == "--seconds") {
        if (!parseSeconds(value, number)) {
            return given + "a number of seconds, not '" + value + "'";
        }
        // Shares the field of --frames, already converted to frames, so code that uses the length
        // needn't know which option set it.
        options.frames = number;
    } else if (option == "--loops") {
        // The upper bound protects the cast below: 4294967296 would wrap to 0 passes.
        if (!parseCount(value, number) || number == 0 || number > 0xFFFFFFFFu) {
            return given + "a number of passes from 1 up, not '" + value + "'";
        }
        options.loops = static_cast<unsigned>(number);
    } else if (option == "--start") {
        if (!parseSongTime(value, options.startFrame)) {
            return given + "a time in seconds or as M:SS.sss, not '" + value + "'";
        }
    } else if (option == "--separation") {
        if (!parseCount(value, number) || number > FullSeparation) {
            return given + "a percentage from 0 to 100, not '" + value + "'";
        }
        options.separation = static_cast<unsigned>(number);
    }
    return {};
}

// What the options given together make no sense as; empty when they do.
std::string contradiction(const Options& options, unsigned lengthsGiven, bool outputGiven)
{
    // Counts uses, not different options, so --frames given twice is refused as well.
    if (lengthsGiven > 1) {
        return "give the length once: --frames, --seconds or --loops";
    }
    if (options.json && !options.info) {
        return "--json goes with --info";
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
    return {};
}

} // namespace

// Only the last extension is replaced, and the directory stays: "a/song.mod" gives "a/song.wav".
// Names such as "mod.one" and "mod.two" therefore both give "mod.wav", and the caller has to
// handle that clash.
std::string outputFor(const Options& options, const std::string& input)
{
    if (!options.output.empty()) {
        return options.output;
    }
    return std::filesystem::path{input}.replace_extension(options.raw ? ".raw" : ".wav").string();
}

ParsedOptions parseOptions(int argc, char** argv)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    unsigned lengthsGiven = 0;
    bool outputGiven = false;
    // Set by "--", after which even arguments that begin with a dash are inputs.
    bool onlyNames = false;
    // Returns a copy of everything parsed so far with the message set; an empty message makes it
    // the successful result.
    const auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" and an empty argument count as inputs, not as options.
        if (onlyNames || argument == "-" || argument.empty() || argument[0] != '-') {
            options.inputs.push_back(argument);
        } else if (argument == "--") {
            onlyNames = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--info") {
            options.info = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (takesValue(argument)) {
            if (i + 1 >= argc) {
                return fail("option '" + argument + "' needs a value");
            }
            // The next argument is taken whatever it looks like, which lets "-o -" work but also
            // makes "-o --raw" name a file "--raw". Moving the index on keeps the value from being
            // read again as an argument.
            if (std::string error = takeValue(options, argument, argv[++i]); !error.empty()) {
                return fail(error);
            }
            // The comparison adds 1 or 0, giving contradiction() the number of length options
            // used.
            lengthsGiven += argument == "--frames" || argument == "--seconds" || argument == "--loops";
            outputGiven = outputGiven || argument == "-o";
        } else {
            return fail("unknown option '" + argument + "'");
        }
    }
    // Help and version need no input, so they skip the checks on combinations. An unknown option
    // or a bad value anywhere has already failed by now, even after --help.
    if (options.help || options.version) {
        return parsed;
    }
    return fail(contradiction(options, lengthsGiven, outputGiven));
}

} // namespace qelmin::render
