/*
 * Checks the narrowing of stereo at two levels: first the arithmetic on single samples, then its
 * use on a rendered byte buffer. The sample cases feed one side and the opposite side to
 * separatedSample and compare the result with hand-worked values. The buffer test renders once,
 * narrows copies of those bytes in place, and decodes the first and last frames to see that
 * silence stays silent and steady sides land on the same weighted values.
 */
#include <gtest/gtest.h>

#include "output/stereo_separation.h"
#include "testing/eventful_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

TEST(StereoSeparation, WeighsTheSidesAndRoundsHalvesUp)
{
    struct Case {
        std::int16_t own;
        std::int16_t other;
        unsigned percent;
        std::int16_t expected;
    };
    // Most inputs appear with own and other swapped, so a mix-up of the two weights shows. For 1
    // with −1 at 50 the sum is (150 − 50) / 200 = 0.5, giving 1; swapped it is −0.5, giving 0.
    const Case cases[] = {
        {6400, -3200, 100, 6400},     {-3200, 6400, 100, -3200},   // as mixed
        {6400, -3200, 0, 1600},       {-3200, 6400, 0, 1600},      // both the mean
        {6400, -3200, 50, 4000},      {-3200, 6400, 50, -800},     // 3/4 of one and 1/4 of the other
        {1, 0, 0, 1},                 {0, 1, 0, 1},                // mean 0.5 rounds up
        {-1, 0, 0, 0},                {0, -1, 0, 0},               // mean −0.5 rounds up to 0
        {1, -1, 50, 1},               {-1, 1, 50, 0},              // 0.5 and −0.5 round up
        {32767, 32767, 37, 32767},    {-32768, -32768, 63, -32768}, // the extremes stay inside 16 bits
        {32767, -32768, 0, 0},        {-32768, 32767, 100, -32768},
        {1000, 0, 1, 505},            {0, 1000, 1, 495},            // 1000 · 101 / 200 = 505, · 99 / 200 = 495
        {7, 0, 50, 5},                {0, 7, 50, 2},                // 5.25 → 5, 1.75 → 2
        {6400, 0, 150, 6400},                                       // above 100 counts as 100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(separatedSample(c.own, c.other, c.percent), c.expected)
            << c.own << " with " << c.other << " at " << c.percent << "%";
    }
}

TEST(StereoSeparation, NarrowsRenderedFrames)
{
    const std::vector<std::uint8_t> file = steadySidesModule();
    auto player = loadedPlayer(file);
    const std::vector<std::uint8_t> asMixed = renderBytes(*player, 2048);

    struct Case {
        unsigned percent;
        StereoFrame steady;
    };
    // Left: (100 + S) · 6400 + (100 − S) · −3200, over 200, halves up.
    const Case cases[] = {{100, {6400, -3200}}, {50, {4000, -800}}, {0, {1600, 1600}}};
    for (const Case& c : cases) {
        // applySeparation changes its buffer, so each case needs a fresh copy; otherwise the
        // narrowings would add up.
        std::vector<std::uint8_t> bytes = asMixed;
        applySeparation(bytes, c.percent);
        const std::size_t at = bytes.size() - BytesPerFrame;
        // Samples lie low byte first, left before right; the cast to 16 bits brings back the sign.
        const StereoFrame last{static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8),
                               static_cast<std::int16_t>(bytes[at + 2] | bytes[at + 3] << 8)};
        EXPECT_EQ(last, c.steady) << c.percent << "%";
        const StereoFrame silent{static_cast<std::int16_t>(bytes[0] | bytes[1] << 8),
                                 static_cast<std::int16_t>(bytes[2] | bytes[3] << 8)};
        EXPECT_EQ(silent, (StereoFrame{0, 0})) << c.percent << "%";
    }
    // The loop looks at two frames only; here every byte must survive full separation.
    std::vector<std::uint8_t> full = asMixed;
    applySeparation(full, FullSeparation);
    EXPECT_EQ(full, asMixed);
}

} // namespace
} // namespace qelmin::testing
