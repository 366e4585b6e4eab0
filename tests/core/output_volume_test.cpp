/*
 * Checks the volume scaling of 16-bit samples, first one sample at a time and then over a buffer
 * of bytes. The expected values equal (sample × percent + 50) / 100 rounded down, with the
 * percentage capped at 100. The buffer holds each sample low byte first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "output/output_volume.h"

namespace qelmin::testing {
namespace {

TEST(OutputVolume, ScalesAndRoundsHalvesUp)
{
    struct Case {
        std::int16_t sample;
        unsigned percent;
        std::int16_t expected;
    };
    // The negative cases need a division that rounds down: for −7 at 10%, −70 + 50 = −20, and −20
    // / 100 must give −1, where C++ integer division gives 0.
    const Case cases[] = {
        {12345, 100, 12345}, {-32768, 100, -32768}, {32767, 100, 32767}, // as mixed
        {12345, 0, 0},       {-32768, 0, 0},                             // silent
        {1000, 50, 500},     {-1000, 50, -500},     {999, 50, 500},      // 499.5 rounds up
        {-999, 50, -499},                                                // −499.5 rounds up
        {1, 49, 0},          {1, 50, 1},            {-1, 50, 0},         // 0.49 → 0, 0.5 → 1, −0.5 → 0
        {32767, 99, 32439},  {-32768, 99, -32440},                       // 32439.33, −32440.32
        {7, 10, 1},          {-7, 10, -1},          {5, 10, 1},          // 0.7, −0.7, 0.5
        {20000, 250, 20000},                                             // above 100 counts as 100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledSample(c.sample, c.percent), c.expected) << c.sample << " at " << c.percent << "%";
    }
}

TEST(OutputVolume, AppliesToEverySampleOfTheFramesAndLeavesFullVolumeAlone)
{
    const std::vector<std::uint8_t> frames = {0x10, 0x27, 0xF0, 0xD8, 0xFF, 0x7F, 0x00, 0x80}; // 10000, −10000, max, min
    std::vector<std::uint8_t> bytes = frames;
    applyVolume(bytes, FullVolume);
    EXPECT_EQ(bytes, frames);
    // 32767 at 25% is 8191.75, which rounds up to 8192.
    applyVolume(bytes, 25);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xC4, 0x09, 0x3C, 0xF6, 0x00, 0x20, 0x00, 0xE0})); // 2500, −2500, 8192, −8192
}

} // namespace
} // namespace qelmin::testing
