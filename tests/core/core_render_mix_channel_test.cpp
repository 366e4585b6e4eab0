// One channel's read and advance, frame by frame.
#include <gtest/gtest.h>

#include "output/render_buffer.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

constexpr std::uint32_t Bytes(std::uint32_t count) { return count << 12; }

// Sample byte i of the looping sample, distinct enough to show which byte was read.
std::int8_t loopingByte(unsigned i) { return static_cast<std::int8_t>(i % 251 - 125); }

// Slot 1: 1000 bytes looping over 200 … 599. Slot 2: 100 bytes, no loop.
// Slot 3: 100 bytes looping over 50 … 53, which hold 1; the rest holds -100.
class CoreRenderMixChannel : public ::testing::Test {
protected:
    CoreRenderMixChannel()
    {
        ModuleBuilder mod;
        SampleDescription looping{.length = 1000, .repeatStart = 200, .repeatLength = 400};
        for (unsigned i = 0; i < 1000; ++i) {
            looping.data.push_back(loopingByte(i));
        }
        SampleDescription shortLoop{.length = 100, .repeatStart = 50, .repeatLength = 4, .data = std::vector<std::int8_t>(100, -100)};
        std::fill_n(shortLoop.data.begin() + 50, 4, std::int8_t{1});
        mod.sample(1, looping).sample(2, {.length = 100, .data = std::vector<std::int8_t>(100, 7)}).sample(3, shortLoop);
        player = loadedPlayer(mod.order({0}).build());
    }

    // A channel sounding at full mix volume on its sample's first pass.
    [[nodiscard]] ChannelState sounding(unsigned sampleNumber, std::uint32_t step) const
    {
        const SampleSlot& slot = module().samples[sampleNumber];
        ChannelState channel{};
        channel.sampleNumber = static_cast<std::uint8_t>(sampleNumber);
        channel.sampleStart = slot.start;
        channel.endLimit = slot.length;
        channel.step = step;
        channel.playState = FirstPass;
        channel.volume = 64;
        channel.mixTarget = 64;
        channel.mixCurrent = 64;
        return channel;
    }

    [[nodiscard]] const Module& module() const { return player->module; }

    std::unique_ptr<Player> player;
};

TEST_F(CoreRenderMixChannel, PlaysTheWholeSampleOnceThenRepeatsTheLoop)
{
    ChannelState channel = sounding(1, Bytes(1));
    std::vector<unsigned> expected;
    for (unsigned i = 0; i < 1000; ++i) {
        expected.push_back(i);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned i = 200; i < 600; ++i) {
            expected.push_back(i);
        }
    }

    std::vector<unsigned> read;
    for (unsigned byte : expected) {
        std::int32_t sum = 0;
        read.push_back(channel.position >> 12);
        mixChannel(channel, module(), sum);
        ASSERT_EQ(sum, 64 * loopingByte(byte)) << "reading byte " << byte;
    }
    EXPECT_EQ(read, expected);
}

struct EndCase {
    const char* name;
    std::uint8_t playState;
    std::uint32_t endLimit;
    std::uint32_t position;
    std::uint32_t step;
    std::uint8_t nextState;
    std::uint32_t nextEndLimit;
    std::uint32_t nextPosition;

    friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class CoreRenderMixChannelEnds : public CoreRenderMixChannel, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CoreRenderMixChannelEnds, MovesThePositionOnAndWrapsAtTheEnd)
{
    const EndCase& c = GetParam();
    ChannelState channel = sounding(1, c.step);
    channel.playState = c.playState;
    channel.endLimit = c.endLimit;
    channel.position = c.position;
    std::int32_t sum = 0;

    mixChannel(channel, module(), sum);

    EXPECT_EQ(sum, 64 * loopingByte(c.position >> 12));
    EXPECT_EQ(channel.playState, c.nextState);
    EXPECT_EQ(channel.endLimit, c.nextEndLimit);
    EXPECT_EQ(channel.position, c.nextPosition);
}

// Step 3 + 1000/4096 bytes; the loop runs from 819200 (byte 200) to 2457600 (byte 600).
constexpr std::uint32_t FractionStep = Bytes(3) + 1000;
INSTANTIATE_TEST_SUITE_P(
    Positions, CoreRenderMixChannelEnds,
    ::testing::Values(
        EndCase{"WithinTheFirstPass", FirstPass, Bytes(1000), Bytes(700), FractionStep, FirstPass, Bytes(1000),
                Bytes(700) + FractionStep},
        // Past byte 999 the loop starts exactly at byte 200, the fraction dropped.
        EndCase{"FirstPassEnd", FirstPass, Bytes(1000), Bytes(999) + 4000, FractionStep, Looping, Bytes(600),
                Bytes(200)},
        // A stopped channel still fading out enters the loop as well.
        EndCase{"StoppedEnd", Stopped, Bytes(1000), Bytes(999), Bytes(1), Looping, Bytes(600), Bytes(200)},
        // 2457504 + 13288 − 1638400: byte 203 and 904/4096, the fraction kept.
        EndCase{"LoopWrap", Looping, Bytes(600), Bytes(599) + 4000, FractionStep, Looping, Bytes(600), 832392}),
    [](const auto& end) { return std::string(end.param.name); });

TEST_F(CoreRenderMixChannel, StopsANonLoopingSampleAtItsEnd)
{
    ChannelState channel = sounding(2, Bytes(1));
    channel.position = Bytes(99) + 100;
    std::int32_t sum = 0;

    mixChannel(channel, module(), sum);

    EXPECT_EQ(sum, 64 * 7);
    EXPECT_EQ(channel.playState, Stopped);
    EXPECT_EQ(channel.mixTarget, 0);
    EXPECT_EQ(channel.mixCurrent, 0);
    EXPECT_EQ(channel.position, Bytes(99) + 100);

    mixChannel(channel, module(), sum); // silent now: adds nothing, stands still
    EXPECT_EQ(sum, 64 * 7);
    EXPECT_EQ(channel.position, Bytes(99) + 100);
}

TEST_F(CoreRenderMixChannel, KeepsAStepLongerThanTheLoopInsideTheLoop)
{
    ChannelState channel = sounding(3, Bytes(10) + 123);
    channel.playState = Looping;
    channel.endLimit = Bytes(54);
    channel.position = Bytes(52);
    std::int32_t sum = 0;

    mixChannel(channel, module(), sum);
    // 52 + 10 bytes and 123/4096 is 2 bytes and 123/4096 past the loop's
    // end: two loop lengths back.
    EXPECT_EQ(channel.position, Bytes(50) + 123);

    for (int frame = 0; frame < 10000; ++frame) {
        mixChannel(channel, module(), sum);
        ASSERT_GE(channel.position, Bytes(50));
        ASSERT_LT(channel.position, Bytes(54));
    }
    EXPECT_EQ(sum, 64 * 10001); // every byte read lay inside the loop
}

TEST_F(CoreRenderMixChannel, ReadsZeroPastTheEndOfTheImage)
{
    player->module.image.bytes.back() = 50;
    ChannelState channel = sounding(1, Bytes(1));
    channel.sampleStart = ModuleImageSize - 1;
    std::int32_t sum = 0;

    mixChannel(channel, module(), sum);
    EXPECT_EQ(sum, 64 * 50);
    mixChannel(channel, module(), sum);
    mixChannel(channel, module(), sum);
    EXPECT_EQ(sum, 64 * 50);
    EXPECT_EQ(channel.position, Bytes(3));
}

// Slot 0 and the sample numbers from slotCount (32) on have no data; their
// channels play silence yet move, end and stop like a channel with data.
TEST_F(CoreRenderMixChannel, PlaysSilenceWithoutSampleDataButMovesAsUsual)
{
    std::fill_n(player->module.image.bytes.begin(), 20, std::uint8_t{100});
    for (unsigned sampleNumber : {0u, 32u, 255u}) {
        ChannelState withData = sounding(2, Bytes(1) + 700);
        ChannelState without = withData;
        without.sampleNumber = static_cast<std::uint8_t>(sampleNumber);
        without.sampleStart = 0; // the empty slot's start

        std::int32_t withDataSum = 0;
        std::int32_t withoutSum = 0;
        for (int frame = 0; frame < 120; ++frame) {
            mixChannel(withData, module(), withDataSum);
            mixChannel(without, module(), withoutSum);
            ASSERT_EQ(without.position, withData.position) << "sample " << sampleNumber << ", frame " << frame;
            ASSERT_EQ(without.playState, withData.playState);
            ASSERT_EQ(without.endLimit, withData.endLimit);
            ASSERT_EQ(without.mixCurrent, withData.mixCurrent);
            ASSERT_EQ(without.mixTarget, withData.mixTarget);
        }
        EXPECT_EQ(withoutSum, 0) << "sample " << sampleNumber;
        EXPECT_EQ(withData.playState, Stopped); // the 120 frames ran past its 100 bytes
        EXPECT_NE(withDataSum, 0);
    }
}

} // namespace
} // namespace qelmin::testing
