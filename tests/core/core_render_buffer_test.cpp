// Whole buffers rendered from small modules, checked frame by frame.
#include <gtest/gtest.h>

#include <cstddef>

#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

// After the start-up reset the clock reaches the first tick time (3528
// bytes) on frame 882, index 881.
constexpr std::size_t FirstTickFrame = 881;
constexpr std::size_t TickFrames = 882; // 3528 bytes at tempo 125
// Period 428 (finetune 0) is period16 6848: step 5319479 / 6848.
constexpr std::uint32_t Step428 = 776;

TEST(CoreRenderBuffer, IsSilentUntilTheFirstTickThenRampsInOver64Frames)
{
    ModuleBuilder mod;
    mod.sample(1, constantSample(2000, 100)).order({0}).cell(0, 0, 0, {.sample = 1, .period = 428});
    auto player = loadedPlayer(mod.build());

    const auto frames = renderFrames(*player, 1);

    for (std::size_t i = 0; i < FirstTickFrame; ++i) {
        ASSERT_EQ(frames[i], (StereoFrame{0, 0})) << "frame " << i;
    }
    // Ramp frame k mixes at k + 1; each output averages it with the frame before.
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(frames[FirstTickFrame + k], (StereoFrame{static_cast<std::int16_t>(100 * k + 50), 0}))
            << "ramp frame " << k;
    }
    EXPECT_EQ(frames[FirstTickFrame + 64], (StereoFrame{6400, 0}));
    EXPECT_EQ(frames[2047], (StereoFrame{6400, 0}));
}

struct SidesCase {
    const char* tag;
    std::int16_t left;
    std::int16_t right;

    friend void PrintTo(const SidesCase& c, std::ostream* out) { *out << c.tag; }
};

class CoreRenderSides : public ::testing::TestWithParam<SidesCase> {};

// Channel c plays a constant byte 2^c (the eighth -128), so each side's sum
// tells exactly which channels went into it.
TEST_P(CoreRenderSides, PutChannelsZeroAndThreeOfEveryFourOnTheLeft)
{
    constexpr std::int8_t Values[] = {1, 2, 4, 8, 16, 32, 64, -128};
    ModuleBuilder mod{GetParam().tag};
    mod.order({0});
    for (unsigned c = 0; c < mod.channelCount(); ++c) {
        mod.sample(c + 1, constantSample(2000, Values[c]));
        mod.cell(0, 0, c, {.sample = static_cast<std::uint8_t>(c + 1), .period = 428});
    }
    auto player = loadedPlayer(mod.build());

    const auto frames = renderFrames(*player, 1);

    EXPECT_EQ(frames[1000], (StereoFrame{GetParam().left, GetParam().right}));
}

INSTANTIATE_TEST_SUITE_P(ChannelCounts, CoreRenderSides,
                         ::testing::Values(SidesCase{"M.K.", 64 * (1 + 8), 64 * (2 + 4)},
                                           SidesCase{"6CHN", 64 * (1 + 8 + 16), 64 * (2 + 4 + 32)},
                                           SidesCase{"8CHN", 64 * (1 + 8 + 16 - 128), 64 * (2 + 4 + 32 + 64)}));

// Puts channel `c` on sample 1 at one byte per frame, already sounding at
// mix volume `mix` (which the tick end keeps, given that volume).
void startChannel(Player& player, unsigned c, std::uint8_t volume, std::uint8_t mix)
{
    ChannelState& channel = player.replay.channels[c];
    const SampleSlot& slot = player.module.samples[1];
    channel.sampleNumber = 1;
    channel.sampleStart = slot.start;
    channel.endLimit = slot.length;
    channel.step = 4096;
    channel.playState = FirstPass;
    channel.volume = volume;
    channel.mixTarget = mix;
    channel.mixCurrent = mix;
}

TEST(CoreRenderBuffer, AveragesEachSideWithThePreviousFrameRoundingDown)
{
    ModuleBuilder mod;
    mod.sample(1, {.length = 6, .data = {3, -6, -1, -2, 0, 5}}).order({0});
    auto player = loadedPlayer(mod.build());
    startChannel(*player, 0, 1, 1); // volume 1: mix volume 1, so the sums are the bytes
    player->render.prevLeft = 1001; // as if the buffer before had ended on these sums
    player->render.prevRight = -7;

    const auto frames = renderFrames(*player, 1);

    const std::vector<StereoFrame> expected = {
        {(1001 + 3) / 2, -4}, // -7 >> 1
        {-2, 0},              // -3 >> 1
        {-4, 0},              // -7 >> 1
        {-2, 0},              // -3 >> 1
        {-1, 0},              // -2 >> 1
        {2, 0},               // 5 >> 1; the sample ends here
        {2, 0},               // (5 + 0) >> 1
        {0, 0},
    };
    EXPECT_EQ(std::vector<StereoFrame>(frames.begin(), frames.begin() + 8), expected);
    EXPECT_EQ(player->render.prevLeft, 0);
    EXPECT_EQ(player->render.prevRight, 0);
}

TEST(CoreRenderBuffer, StopsANonLoopingSampleAtItsEndWithoutARamp)
{
    ModuleBuilder mod;
    mod.sample(1, constantSample(100, 100)).order({0}).cell(0, 0, 0, {.sample = 1, .period = 428});
    auto player = loadedPlayer(mod.build());

    const auto frames = renderFrames(*player, 2);

    // 527 · 776 is the last position before byte 100 (409600).
    constexpr std::size_t LastFrame = FirstTickFrame + 527;
    EXPECT_EQ(frames[LastFrame], (StereoFrame{6400, 0}));
    EXPECT_EQ(frames[LastFrame + 1], (StereoFrame{3200, 0}));
    for (std::size_t i = LastFrame + 2; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], (StereoFrame{0, 0})) << "frame " << i;
    }
    const ChannelState& channel = player->replay.channels[0];
    EXPECT_EQ(channel.playState, Stopped);
    EXPECT_EQ(channel.mixCurrent, 0);
    EXPECT_EQ(channel.position, 527 * Step428);
}

TEST(CoreRenderBuffer, KeepsThePositionOfAChannelWhileItsVolumeIsZero)
{
    ModuleBuilder mod;
    mod.sample(1, constantSample(4000, 100)).order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    mod.cell(0, 0, 1, {.effect = 0xF, .param = 1}); // one tick per row
    mod.cell(0, 1, 0, {.effect = 0xC, .param = 0});
    mod.cell(0, 2, 0, {.effect = 0xC, .param = 64});
    auto player = loadedPlayer(mod.build());
    const ChannelState& channel = player->replay.channels[0];

    const auto first = renderFrames(*player, 1);

    // Row 1 ramps the mix volume from 64 down to 0 in 64 frames.
    constexpr std::size_t SecondTick = FirstTickFrame + TickFrames;
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(first[SecondTick + k].left, 6350 - 100 * k) << "ramp frame " << k;
    }
    EXPECT_EQ(first[SecondTick + 64].left, 0);
    // Frames 881 … 1825 advanced the channel; from 1826 on it stands still.
    EXPECT_EQ(channel.position, 945 * Step428);
    EXPECT_EQ(first[2047], (StereoFrame{0, 0}));

    const auto later = renderFrames(*player, 2);

    // Row 2 (frame 2645) brings the volume back; the position goes on from
    // where it stood, for the 6144 − 2645 frames rendered since.
    EXPECT_EQ(later[2645 - 2048], (StereoFrame{50, 0}));
    EXPECT_EQ(channel.position, (945 + 6144 - 2645) * Step428);
}

// A muted channel plays on unheard through its loop: unmuted a buffer later
// it is heard exactly where the loop has brought it meanwhile.
TEST(CoreRenderBuffer, UnmutedInTheMiddleOfALoopTheChannelSoundsWhereTheLoopIsNow)
{
    ModuleBuilder mod;
    mod.sample(1, {.length = 10, .repeatStart = 4, .repeatLength = 6, .data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    mod.order({0});
    auto player = loadedPlayer(mod.build());
    startChannel(*player, 0, 1, 1); // the sums are the bytes, one a frame
    player->muted = 0b1;

    const auto muted = renderFrames(*player, 1);
    player->muted = 0;
    const auto heard = renderFrames(*player, 1);

    for (std::size_t i = 0; i < muted.size(); ++i) {
        ASSERT_EQ(muted[i], (StereoFrame{0, 0})) << "frame " << i;
    }
    // Bytes 0 … 9 once, then 4 … 9 over and over.
    const auto byteAt = [](std::size_t frame) { return frame < 10 ? frame + 1 : 4 + (frame - 10) % 6 + 1; };
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::size_t frame = 2048 + i;
        const int previous = i == 0 ? 0 : static_cast<int>(byteAt(frame - 1)); // muted: the sum was 0
        ASSERT_EQ(heard[i], (StereoFrame{static_cast<std::int16_t>((previous + static_cast<int>(byteAt(frame))) >> 1), 0}))
            << "frame " << frame;
    }
}

// Muted half way through a ramp of its mix volume, a channel's ramp goes on
// unheard: unmuted after it, it sounds at the volume the ramp reached, from
// the position it would have reached sounding.
TEST(CoreRenderBuffer, MutedDuringARampTheRampAndThePositionGoOn)
{
    ModuleBuilder mod;
    mod.sample(1, constantSample(8000, 100)).order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0xC, .param = 0});
    mod.cell(0, 0, 1, {.effect = 0xF, .param = 1});  // one tick per row
    mod.cell(0, 0, 2, {.effect = 0xF, .param = 96}); // tempo 96: the next tick comes late in the buffer
    mod.cell(0, 1, 0, {.effect = 0xC, .param = 64});
    auto player = loadedPlayer(mod.build());

    const auto first = renderFrames(*player, 1);
    player->muted = 0b1;
    const auto muted = renderFrames(*player, 1);
    player->muted = 0;
    const auto heard = renderFrames(*player, 1);

    // Row 1's tick: the clock reaches 3528 + 441000 / 96 bytes on this frame.
    constexpr std::size_t RowOneTick = (3528 + 4593 + 3) / 4 - 1;
    static_assert(RowOneTick == 2030);
    for (std::size_t i = 0; i < RowOneTick; ++i) {
        ASSERT_EQ(first[i], (StereoFrame{0, 0})) << "frame " << i;
    }
    for (std::size_t k = 0; RowOneTick + k < 2048; ++k) {
        EXPECT_EQ(first[RowOneTick + k].left, 100 * k + 50) << "ramp frame " << k;
    }
    EXPECT_EQ(muted[0], (StereoFrame{(1800 + 0) / 2, 0})); // ramp frame 17's sum, then none
    for (std::size_t i = 1; i < muted.size(); ++i) {
        ASSERT_EQ(muted[i], (StereoFrame{0, 0})) << "frame " << 2048 + i;
    }
    EXPECT_EQ(heard[0], (StereoFrame{3200, 0})); // the sum before it was left out
    EXPECT_EQ(heard[1], (StereoFrame{6400, 0})); // the whole ramp went by unheard
    EXPECT_EQ(heard[2047], (StereoFrame{6400, 0}));
    EXPECT_EQ(player->replay.channels[0].position, (3 * 2048 - RowOneTick) * Step428);
}

struct LowVolumeCase {
    const char* tag;
    std::uint8_t mixTarget;

    friend void PrintTo(const LowVolumeCase& c, std::ostream* out) { *out << c.tag; }
};

class CoreRenderLowVolume : public ::testing::TestWithParam<LowVolumeCase> {};

TEST_P(CoreRenderLowVolume, GivesVolumeOneAMixVolumeOnlyBelowTenChannels)
{
    ModuleBuilder mod{GetParam().tag};
    SampleDescription quiet = constantSample(2000, 100);
    quiet.volume = 1;
    mod.sample(1, quiet).order({0}).cell(0, 0, 0, {.sample = 1, .period = 428});
    auto player = loadedPlayer(mod.build());

    const auto frames = renderFrames(*player, 1);

    const unsigned mix = GetParam().mixTarget;
    const ChannelState& channel = player->replay.channels[0];
    EXPECT_EQ(channel.mixTarget, mix);
    EXPECT_EQ(frames[2047].left, 100 * mix);
    EXPECT_EQ(channel.position, mix * (2048 - FirstTickFrame) * Step428);
}

INSTANTIATE_TEST_SUITE_P(ChannelCounts, CoreRenderLowVolume,
                         ::testing::Values(LowVolumeCase{"M.K.", 1}, LowVolumeCase{"6CHN", 1},
                                           LowVolumeCase{"8CHN", 1}, LowVolumeCase{"10CH", 0},
                                           LowVolumeCase{"12CH", 0}));

// Sample 20 of a 15-sample module has no data; its empty slot starts at
// image offset 0, which here holds non-zero title bytes.
TEST(CoreRenderBuffer, PlaysSilenceForASampleNumberWithoutData)
{
    ModuleBuilder mod{""};
    mod.order({0}).cell(0, 0, 0, {.sample = 20, .period = 428, .effect = 0xC, .param = 64});
    std::vector<std::uint8_t> file = mod.build();
    std::fill_n(file.begin(), 20, std::uint8_t{100});
    auto player = loadedPlayer(file);

    const auto frames = renderFrames(*player, 1);

    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], (StereoFrame{0, 0})) << "frame " << i;
    }
    EXPECT_EQ(player->replay.channels[0].playState, Stopped); // its length 0 ends it at once
}

// A cleared player that played a longer module plays the next as a fresh one
// does: here a module cut inside its sample, which reads zeros past its end
// where the image still held the longer one's sample bytes, and the mute and
// the replay it left are gone too.
TEST(CoreRenderBuffer, ClearedPlayerPlaysTheNextModuleAsAFreshOne)
{
    ModuleBuilder mod;
    mod.sample(1, constantSample(20000, 100)).order({0}).cell(0, 0, 0, {.sample = 1, .period = 428});
    const std::vector<std::uint8_t> longer = mod.build();
    const std::vector<std::uint8_t> cut(longer.begin(), longer.end() - 19000);
    auto reused = loadedPlayer(longer);
    reused->muted = 0b0001;
    (void)renderFrames(*reused, 4);

    clearPlayer(*reused, longer.size());
    std::copy(cut.begin(), cut.end(), reused->module.image.bytes.begin());
    (void)loadSong(*reused);
    auto fresh = loadedPlayer(cut);

    EXPECT_EQ(renderFrames(*reused, 8), renderFrames(*fresh, 8));
}

} // namespace
} // namespace qelmin::testing
