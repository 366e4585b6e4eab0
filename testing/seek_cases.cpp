/*
 * Supplies modules and the frame numbers at which to test seeking in them. The frames combine
 * fixed positions, the edges of the first and second pass, positions around events found by
 * stepping a separate player through the song, and pseudo-random ones. They are gathered in a set,
 * so duplicates merge and the order is ascending.
 */
#include "testing/seek_cases.h"

#include <fstream>
#include <iterator>
#include <random>

#include "output/seek_ahead.h"
#include "output/song_pass.h"
#include "testing/eventful_module.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

constexpr std::uint64_t NoLimit = ~std::uint64_t{0};

// Found by stepping a probe one frame at a time.
void addEventFrames(std::set<std::uint64_t>& frames, const std::vector<std::uint8_t>& file, std::uint64_t until)
{
    auto probe = loadedPlayer(file);
    unsigned ticks = 0;
    unsigned wraps = 0;
    // Stops early once four ticks and four loop events are found; a song with fewer is stepped all
    // the way to until.
    for (std::uint64_t frame = 0; frame < until && (ticks < 4 || wraps < 4); ++frame) {
        const ChannelState before = probe->replay.channels[0];
        const std::uint64_t tickTime = probe->replay.clock.nextTickTime;
        seekAhead(*probe, 1);
        const ChannelState& after = probe->replay.channels[0];
        // A changed nextTickTime shows that a tick ran in this step. For one at frame 100 the set
        // gains 100, 101, 102, 133, 163, 164 and 165.
        if (probe->replay.clock.nextTickTime != tickTime && ticks++ < 4) {
            frames.insert({frame, frame + 1, frame + 2, frame + 33, frame + 63, frame + 64, frame + 65});
        }
        const bool wrapped = after.playState == Looping && after.position < before.position;
        if ((wrapped || after.playState != before.playState) && wraps++ < 4) {
            frames.insert({frame, frame + 1});
        }
    }
}

} // namespace

std::vector<SeekModule> seekModules(const char* demoPath)
{
    std::vector<SeekModule> modules;
    for (const char* tag : {"M.K.", "6CHN", "8CHN", "10CH", "12CH", ""}) {
        modules.push_back({*tag ? tag : "untagged", eventfulModule(tag)});
    }
    std::ifstream demo{demoPath, std::ios::binary};
    modules.push_back({"demo", {std::istreambuf_iterator<char>{demo}, std::istreambuf_iterator<char>{}}});
    return modules;
}

std::set<std::uint64_t> seekFrames(const std::vector<std::uint8_t>& file)
{
    const auto loaded = loadedPlayer(file);
    const std::uint64_t twoPasses = measurePasses(loaded->module, loaded->replay, 2, NoLimit).frames;
    const std::uint64_t firstPass = framesInOnePass(*loaded, NoLimit);
    std::set<std::uint64_t> frames{0, 1, 2, 2047, 2048, 2049, firstPass - 1, firstPass, firstPass + 1, twoPasses - 1};
    addEventFrames(frames, file, twoPasses);
    // Seeding with the pass length gives the same picks on each run for the same file.
    std::mt19937_64 random{firstPass};
    for (int i = 0; i < 12; ++i) {
        frames.insert(random() % twoPasses);
    }
    return frames;
}

} // namespace qelmin::testing
