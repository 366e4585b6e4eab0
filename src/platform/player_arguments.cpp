/*
 * Turns the player's argument vector into a PlayerArguments. scanOptions hands each option to a
 * callback, which passes flags to takeFlag and values to takeValue; both write straight into the
 * result. The callback answers with an empty text, or with one saying what the option needs. The
 * channel masks and the inputs are settled only after a scan that ends without an error.
 */
#include "platform/player_arguments.h"

#include <getopt.h>

#include "command_options/channel_list.h"
#include "command_options/option_scan.h"
#include "command_options/option_values.h"
#include "output/song_pass.h"

namespace qelmin::platform {
namespace {

// Numbered from 256, beyond any 8-bit character, so that no long-only code can equal a short
// option's letter: Repeat is 257, while 'q' is 113.
enum LongOnly : int { Loops = 256, Repeat, Shuffle, Subsong, Start, Separation, Volume, Mute, Solo };

// Every option, in the order --help lists them. A short form is its own value.
constexpr option OptionTable[] = {
    {"loops", required_argument, nullptr, Loops},
    {"repeat", no_argument, nullptr, Repeat},
    {"shuffle", no_argument, nullptr, Shuffle},
    {"subsong", required_argument, nullptr, Subsong},
    {"start", required_argument, nullptr, Start},
    {"separation", required_argument, nullptr, Separation},
    {"volume", required_argument, nullptr, Volume},
    {"mute", required_argument, nullptr, Mute},
    {"solo", required_argument, nullptr, Solo},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// As qelmin-render's: a missing value told apart, options among the inputs.
constexpr const char* ShortOptions = ":qhV";

std::string readSongNumber(const std::string& value, unsigned& song)
{
    std::uint64_t number = 0;
    // Zero is refused because songs count from 1. The bound is checked on the 64-bit number,
    // before the cast narrows it, and a refusal leaves `song` as it was.
    if (!parseCount(value, number) || number == 0 || number > MaxOrderEntries) {
        return "a song number from 1, not '" + value + "'";
    }
    song = static_cast<unsigned>(number);
    return {};
}

// Reads one option's value; what it needs, or empty.
std::string takeValue(PlayOptions& options, ChannelMask& mute, ChannelMask& solo, int code, const std::string& value)
{
    switch (code) {
    case Loops: options.loopsGiven = true; return readPassCount(value, options.loops, true);
    case Subsong: return readSongNumber(value, options.song);
    case Start: return readSongTime(value, options.startFrame);
    case Separation: return readPercentage(value, options.separation);
    case Volume: return readPercentage(value, options.volume);
    case Mute: return readChannelList(value, mute);
    case Solo: return readChannelList(value, solo);
    default: return {};
    }
}

void takeFlag(PlayerArguments& parsed, int code)
{
    switch (code) {
    case Repeat: parsed.options.repeat = true; break;
    case Shuffle: parsed.options.shuffle = true; break;
    case 'q': parsed.options.quiet = true; break;
    case 'h': parsed.help = true; break;
    case 'V': parsed.version = true; break;
    default: break;
    }
}

} // namespace

PlayerArguments parsePlayerArguments(int argc, char** argv)
{
    PlayerArguments parsed;
    ChannelMask mute = 0;
    ChannelMask solo = 0;
    parsed.error = scanOptions(argc, argv, OptionTable, ShortOptions, [&](int code, const char* value) {
        if (value == nullptr) {
            takeFlag(parsed, code);
            return std::string{};
        }
        const std::string needs = takeValue(parsed.options, mute, solo, code, value);
        // For --subsong=0, readSongNumber gives "a song number from 1, not '0'", and the option's
        // spelling is put in front of it here.
        return needs.empty() ? needs : "option '" + spelledAs(code, OptionTable) + "' needs " + needs;
    });
    if (!parsed.error.empty()) {
        return parsed;
    }
    // Combined only now, so --mute and --solo may come in either order.
    parsed.options.muted = mutedFor(mute, solo);
    // getopt's global optind is meaningful only after the scan: with argc 5 and optind 3, argv[3]
    // and argv[4] become the inputs.
    parsed.inputs.assign(argv + optind, argv + argc);
    return parsed;
}

} // namespace qelmin::platform
