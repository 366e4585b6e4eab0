// Each mixing path's kernels, run by themselves on one run of one channel,
// must give each frame's product (volume times signed sample byte) in the
// path's form of sums: across the steps at which the kernels change how
// they read (one window for sixteen or thirty-two frames, one byte or more a
// frame), at run lengths around their passes, steady and ramping. And the
// kernels that render channels apart must agree with the store: totals then
// their store, one side beside silence, and sides added up.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "output/channel_kernels.h"
#include "output/mix_kernels.h"
#include "replay/audio_format.h"

namespace qelmin {
namespace {

struct KernelRun {
    std::uint32_t position;
    std::uint32_t step;
    std::int32_t volume;
    std::int32_t volumeStep;
    std::size_t frames;
};

std::string describe(const KernelRun& run)
{
    return "position " + std::to_string(run.position) + ", step " + std::to_string(run.step) + ", volume " +
           std::to_string(run.volume) + (run.volumeStep > 0 ? " rising" : run.volumeStep < 0 ? " falling" : "") +
           ", " + std::to_string(run.frames) + " frames";
}

std::vector<KernelRun> runs()
{
    const std::uint32_t steps[] = {0, 1, 385, 1000, 1920, 1921, 1981, 1982, 3000, 4095, 4096, 4097, 8192, 8193, 70000};
    const std::uint32_t fractions[] = {0, 1, 0xFFF};
    const std::size_t lengths[] = {1, 15, 16, 17, 31, 32, 33, 47, 64, 500, FramesPerBuffer};
    std::vector<KernelRun> all;
    for (const std::uint32_t step : steps) {
        for (const std::uint32_t fraction : fractions) {
            const std::uint32_t position = (3u << 12) + fraction;
            for (const std::size_t frames : lengths) {
                all.push_back({position, step, 37, 0, frames});
                if (frames <= 64) { // a ramp lasts at most 64 frames, the volume within 1 … 64
                    all.push_back({position, step, 1, 1, frames});
                    all.push_back({position, step, 64, -1, frames});
                }
            }
        }
    }
    return all;
}

std::int16_t product(const std::vector<std::uint8_t>& sample, const KernelRun& run, std::size_t frame)
{
    const auto byte = static_cast<std::int8_t>(sample[(run.position + frame * run.step) >> 12]);
    return static_cast<std::int16_t>((run.volume + static_cast<std::int32_t>(frame) * run.volumeStep) * byte);
}

// Where the path's adding kernel first parts from the products, or an empty
// text. Totals are added to sums that hold something already; differences
// start from 0 and must add up to the products, then to 0 past the run.
std::string firstDifference(const MixKernels& kernels, const std::vector<std::uint8_t>& sample, const KernelRun& run,
                            bool write)
{
    std::mt19937 random{run.step * 7919u + static_cast<unsigned>(run.frames)};
    std::vector<std::int16_t> base(run.frames + MixSlack + 1);
    for (std::int16_t& value : base) {
        value = kernels.form == SumForm::Totals ? static_cast<std::int16_t>(random()) : 0;
    }
    std::vector<std::int16_t> sums = base;
    const VolumeKernels& chosen = write ? kernels.writing : kernels.adding;
    const MixKernel kernel = run.volumeStep == 0 ? chosen.steady : chosen.ramp;
    kernel(sample.data(), run.position, run.step, run.volume, run.volumeStep, sums.data(), run.frames);
    std::int16_t total = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::int16_t got = sums[i];
        if (kernels.form == SumForm::Differences) {
            total = static_cast<std::int16_t>(total + sums[i]);
            got = total;
        }
        const std::int16_t added = i < run.frames ? product(sample, run, i) : 0;
        const auto expected = static_cast<std::int16_t>(write ? added : base[i] + added);
        if (got != expected && (i < run.frames || !write)) { // writing may leave the slack as it was
            return describe(run) + ": frame " + std::to_string(i) + " holds " + std::to_string(got) + ", not " +
                   std::to_string(expected);
        }
    }
    return {};
}

TEST(MixKernels, GiveEveryFramesProductInTheirFormOfSums)
{
    std::vector<std::uint8_t> sample(40000 + 64);
    std::mt19937 random{17};
    for (std::uint8_t& byte : sample) {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::vector<KernelRun> cases = runs();
    for (const MixPath path : availableMixPaths()) {
        const MixKernels& kernels = mixKernels(path);
        for (const KernelRun& run : cases) {
            ASSERT_EQ(firstDifference(kernels, sample, run, false), "") << mixPathName(path);
            if (kernels.form == SumForm::Totals) {
                ASSERT_EQ(firstDifference(kernels, sample, run, true), "") << mixPathName(path) << ", writing";
            }
        }
    }
}

using BufferSums = std::array<SideSum, 1 + FramesPerBuffer + MixSlack>;
using Frames = std::array<std::uint8_t, BufferBytes>;

// Sums that a mix could give in the path's form: in Differences form any
// values, in Totals form too, since totals may wrap.
BufferSums randomSums(std::mt19937& random)
{
    BufferSums sums;
    for (SideSum& sum : sums) {
        sum = static_cast<SideSum>(random());
    }
    return sums;
}

TEST(MixKernels, StoreTotalsOfOneSideOrOfSidesAddedUpAsTheStoreDoes)
{
    std::mt19937 random{29};
    for (const MixPath path : availableMixPaths()) {
        SCOPED_TRACE(mixPathName(path));
        const MixKernels& kernels = mixKernels(path);
        const ChannelKernels& apart = channelKernels(path);
        const BufferSums left = randomSums(random);
        const BufferSums right = randomSums(random);
        BufferSums stored[2] = {left, right};
        Frames expected;
        kernels.store(expected.data(), stored[0].data(), stored[1].data());

        BufferSums totals[2] = {left, right};
        if (apart.totals != nullptr) {
            SideSum* const sides[2]{totals[0].data(), totals[1].data()};
            apart.totals(sides, 2);
        }
        EXPECT_EQ(totals[0][FramesPerBuffer], stored[0][FramesPerBuffer]);
        EXPECT_EQ(totals[1][FramesPerBuffer], stored[1][FramesPerBuffer]);
        Frames frames;
        apart.storeTotals(frames.data(), totals[0].data(), totals[1].data());
        EXPECT_EQ(frames, expected);

        // Each side alone: its samples where they were, the other's 0.
        for (const bool isLeft : {true, false}) {
            apart.storeSide(frames.data(), totals[isLeft ? 0 : 1].data(), isLeft);
            Frames side = expected;
            for (std::size_t i = 0; i < BufferBytes; i += BytesPerFrame) {
                side[i + (isLeft ? 2 : 0)] = 0;
                side[i + (isLeft ? 3 : 1)] = 0;
            }
            EXPECT_EQ(frames, side) << (isLeft ? "left" : "right");
        }
    }
}

// Differences become running totals from frame 1 on, for any count of
// sides turned at once; the previous buffer's total and the slack stay.
TEST(MixKernels, TotalsAreTheRunningSumsOfDifferences)
{
    std::mt19937 random{37};
    for (const MixPath path : availableMixPaths()) {
        const TotalsKernel totals = channelKernels(path).totals;
        if (mixKernels(path).form == SumForm::Totals) {
            EXPECT_EQ(totals, nullptr) << mixPathName(path);
            continue;
        }
        for (std::size_t count = 1; count <= 6; ++count) {
            std::vector<BufferSums> sides;
            std::vector<SideSum*> pointers;
            for (std::size_t c = 0; c < count; ++c) {
                sides.push_back(randomSums(random));
            }
            const std::vector<BufferSums> before = sides;
            for (BufferSums& side : sides) {
                pointers.push_back(side.data());
            }
            totals(pointers.data(), count);
            for (std::size_t c = 0; c < count; ++c) {
                SideSum total = 0;
                for (std::size_t i = 0; i < sides[c].size(); ++i) {
                    const bool frame = i >= 1 && i <= FramesPerBuffer;
                    total = static_cast<SideSum>(total + (frame ? before[c][i] : 0));
                    ASSERT_EQ(sides[c][i], frame ? total : before[c][i])
                        << mixPathName(path) << ", " << count << " sides, side " << c << ", sum " << i;
                }
            }
        }
    }
}

TEST(MixKernels, SumAddsUpEverySideGivenModulo65536)
{
    std::mt19937 random{31};
    std::vector<BufferSums> sides;
    for (int i = 0; i < 6; ++i) {
        sides.push_back(randomSums(random));
    }
    std::vector<const SideSum*> from;
    for (const BufferSums& side : sides) {
        from.push_back(side.data());
    }
    for (const MixPath path : availableMixPaths()) {
        for (std::size_t count = 0; count <= sides.size(); ++count) {
            BufferSums to = randomSums(random);
            const BufferSums before = to;
            channelKernels(path).sum(to.data(), from.data(), count);
            for (std::size_t i = 0; i < to.size(); ++i) {
                SideSum expected = 0;
                for (std::size_t c = 0; c < count; ++c) {
                    expected = static_cast<SideSum>(expected + sides[c][i]);
                }
                ASSERT_EQ(to[i], i < SummedSums ? expected : before[i])
                    << mixPathName(path) << ", " << count << " sides, sum " << i;
            }
        }
    }
}

} // namespace
} // namespace qelmin
