// Seeking must land exactly where rendering from load would have been: the
// frames after seekAhead(N) are the full render's frames from N, byte for
// byte, whatever N is.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "output/seek_ahead.h"
#include "testing/eventful_module.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"
#include "testing/seek_cases.h"

namespace qelmin::testing {
namespace {

constexpr std::size_t Window = 3000; // frames compared after each seek

TEST(SeekAhead, GivesTheFullRendersFramesFromAnyFrame)
{
    for (const SeekModule& module : seekModules(DEMO_MODULE)) {
        const std::set<std::uint64_t> seeks = seekFrames(module.file);
        auto full = loadedPlayer(module.file);
        const std::vector<std::uint8_t> expected = renderBytes(*full, *seeks.rbegin() + Window);
        for (const std::uint64_t frame : seeks) {
            auto seeking = loadedPlayer(module.file);
            seekAhead(*seeking, frame);
            const std::vector<std::uint8_t> after = renderBytes(*seeking, Window);
            const auto from = expected.begin() + static_cast<std::ptrdiff_t>(frame * BytesPerFrame);
            ASSERT_TRUE(std::equal(after.begin(), after.end(), from)) << module.what << ": seek to frame " << frame;
        }
    }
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
