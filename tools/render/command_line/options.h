#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/encode_settings.h"
#include "output/output_volume.h"
#include "output/player.h"
#include "output/stereo_separation.h"

namespace qelmin::render {

struct Options {
    std::vector<std::string> inputs;
    std::string output;                  // empty: each input's default; "-": standard output
    std::optional<std::uint64_t> frames; // unset: `loops` passes of the song
    std::uint64_t startFrame = 0;
    unsigned loops = 1;
    unsigned separation = FullSeparation; // percent
    ChannelMask mute = 0;                  // the channels of --mute
    ChannelMask solo = 0;                  // the channels of --solo; none: no --solo
    unsigned volume = FullVolume;          // percent
    bool raw = false;    // --raw, which is --format raw
    bool events = false; // --events, which is --format events
    const FileFormat* formatGiven = nullptr; // by --format or --raw
    std::optional<unsigned> rate;          // frames per second of --rate
    std::optional<unsigned> bits;          // 16 or 24
    std::optional<unsigned> flacLevel;     // 0 … 8
    std::optional<unsigned> bitrate;       // kb/s
    std::optional<double> quality;         // Vorbis's, −1 … 10
    // The output's format (from --format, --raw or -o's extension; WAV when
    // none says) and its settings, worked out once from the options above
    // when the command line is read: what every render of it uses.
    EncodeSettings encode;
    bool stems = false; // one output for each channel
    // --subsong's value as given: a song's number from 1, or AllSongs;
    // checked against the songs of each input.
    std::optional<std::string> subsong;
    std::optional<unsigned> jobs; // inputs rendered at once; unset: one for each processor
    bool quiet = false;
    bool info = false;
    bool json = false;
    bool loudness = false; // with --info: measure one pass
    bool help = false;
    bool version = false;
};

// What the command line asks for, or the reason it makes no sense.
struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line is good
};

[[nodiscard]] ParsedOptions parseOptions(int argc, char** argv);

inline constexpr const char* AllSongs = "all"; // --subsong's value for every song

inline constexpr unsigned MaxJobs = 256;

extern const char* const UsageText;

} // namespace qelmin::render
