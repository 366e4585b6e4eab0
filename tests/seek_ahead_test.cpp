// Seeking must land exactly where rendering from load would have been: the
// frames after seekAhead(N) are the full render's frames from N, byte for
// byte, whatever N is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "output/seek_ahead.h"
#include "output/song_pass.h"
#include "support/eventful_module.h"
#include "support/player_fixture.h"
#include "support/rendered_frames.h"

namespace qelmin::testing {
namespace {

constexpr std::uint64_t NoLimit = ~std::uint64_t{0};
constexpr std::size_t Window = 3000; // frames compared after each seek

std::vector<std::uint8_t> demoModule()
{
    std::ifstream file{DEMO_MODULE, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// Frames at which something happens, found by stepping a probe one frame at
// a time: a tick's frame and the ones around it, frames inside the ramp
// after it, and the frames on which channel 0 enters its loop or wraps.
std::set<std::uint64_t> eventFrames(const std::vector<std::uint8_t>& file, std::uint64_t until)
{
    std::set<std::uint64_t> frames;
    auto probe = loadedPlayer(file);
    unsigned ticks = 0;
    unsigned wraps = 0;
    for (std::uint64_t frame = 0; frame < until && (ticks < 4 || wraps < 4); ++frame) {
        const ChannelState before = probe->replay.channels[0];
        const std::uint64_t tickTime = probe->replay.clock.nextTickTime;
        seekAhead(*probe, 1);
        const ChannelState& after = probe->replay.channels[0];
        if (probe->replay.clock.nextTickTime != tickTime && ticks++ < 4) {
            frames.insert({frame, frame + 1, frame + 2, frame + 33, frame + 63, frame + 64, frame + 65});
        }
        const bool wrapped = after.playState == Looping && after.position < before.position;
        if ((wrapped || after.playState != before.playState) && wraps++ < 4) {
            frames.insert({frame, frame + 1});
        }
    }
    return frames;
}

void expectSeeksMatchTheRender(const char* what, const std::vector<std::uint8_t>& file)
{
    const auto loaded = loadedPlayer(file);
    const SongPasses passes = measurePasses(loaded->module, loaded->replay, 2, NoLimit);
    const std::uint64_t firstPass = framesInOnePass(*loaded, NoLimit);
    ASSERT_TRUE(passes.complete) << what;

    std::set<std::uint64_t> seeks = eventFrames(file, passes.frames);
    seeks.insert({0, 1, 2, 2047, 2048, 2049, firstPass - 1, firstPass, firstPass + 1, passes.frames - 1});
    std::mt19937_64 random{firstPass};
    for (int i = 0; i < 12; ++i) {
        seeks.insert(random() % passes.frames);
    }
    const std::uint64_t lastSeek = *seeks.rbegin();
    auto full = loadedPlayer(file);
    const std::vector<std::uint8_t> expected = renderBytes(*full, lastSeek + Window);

    for (const std::uint64_t frame : seeks) {
        auto seeking = loadedPlayer(file);
        seekAhead(*seeking, frame);
        const std::vector<std::uint8_t> after = renderBytes(*seeking, Window);
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(frame * BytesPerFrame);
        ASSERT_TRUE(std::equal(after.begin(), after.end(), from)) << what << ": seek to frame " << frame;
    }
}

TEST(SeekAhead, GivesTheFullRendersFramesFromAnyFrame)
{
    for (const char* tag : {"M.K.", "6CHN", "8CHN", "10CH", "12CH", ""}) {
        expectSeeksMatchTheRender(*tag ? tag : "untagged", eventfulModule(tag));
    }
    expectSeeksMatchTheRender("demo", demoModule());
}

// Seeking in steps, whatever their sizes, lands where one seek does.
TEST(SeekAhead, InStepsEqualsInOne)
{
    const std::vector<std::uint8_t> file = eventfulModule("8CHN");
    auto once = loadedPlayer(file);
    seekAhead(*once, 400000);
    auto steps = loadedPlayer(file);
    std::mt19937_64 random{7};
    std::uint64_t done = 0;
    while (done < 400000) {
        const std::uint64_t step = std::min<std::uint64_t>(400000 - done, random() % 9000);
        seekAhead(*steps, step);
        done += step;
    }
    EXPECT_EQ(renderBytes(*steps, 5000), renderBytes(*once, 5000));
}

// Across buffers that the render itself made: seeking from the middle of a
// song, not from load, also continues it exactly.
TEST(SeekAhead, ContinuesARenderedSong)
{
    const std::vector<std::uint8_t> file = eventfulModule("12CH");
    auto full = loadedPlayer(file);
    const std::vector<std::uint8_t> expected = renderBytes(*full, 40 * FramesPerBuffer + 12345 + Window);
    auto player = loadedPlayer(file);
    (void)renderBytes(*player, 40 * FramesPerBuffer);
    seekAhead(*player, 12345);
    const std::vector<std::uint8_t> after = renderBytes(*player, Window);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), expected.end() - static_cast<std::ptrdiff_t>(after.size())));
}

} // namespace
} // namespace qelmin::testing
