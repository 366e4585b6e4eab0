// The renderer mixes whole stretches of frames at once; here it must give
// the very frames of the frame-by-frame definition, on a module full of
// edge cases.
#include <gtest/gtest.h>

#include "replay/replay.h"
#include "support/module_builder.h"
#include "support/player_fixture.h"
#include "support/rendered_frames.h"

namespace qelmin::testing {
namespace {

// Each frame: clock, tick or ramp, then every channel into its side and the
// two-point average.
std::vector<StereoFrame> renderFrameByFrame(Player& player, std::size_t count)
{
    ReplayState& replay = player.replay;
    ReplayClock& clock = replay.clock;
    const unsigned channelCount = player.module.song.channelCount;
    std::vector<StereoFrame> frames;
    for (std::size_t f = 0; f < count; ++f) {
        clock.outputClock += 4;
        bool ramp = true;
        if (clock.outputClock < clock.rampEnd) {
        } else if (clock.outputClock < clock.nextTickTime) {
            ramp = false;
        } else {
            processTick(replay, player.module);
        }
        std::int32_t left = 0;
        std::int32_t right = 0;
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            if (ramp && channel.mixCurrent != channel.mixTarget) {
                channel.mixCurrent += channel.mixCurrent < channel.mixTarget ? 1 : -1;
            }
            mixChannel(channel, player.module, c % 4 == 0 || c % 4 == 3 ? left : right);
        }
        RenderMemory& memory = player.render;
        frames.push_back({static_cast<std::int16_t>((memory.prevLeft + left) >> 1),
                          static_cast<std::int16_t>((memory.prevRight + right) >> 1)});
        memory.prevLeft = static_cast<std::int16_t>(left);
        memory.prevRight = static_cast<std::int16_t>(right);
    }
    return frames;
}

std::vector<std::uint8_t> edgeCaseModule()
{
    SampleDescription looping{.length = 2000, .repeatStart = 1000, .repeatLength = 1000};
    for (int i = 0; i < 2000; ++i) {
        looping.data.push_back(static_cast<std::int8_t>(i * 37 % 256 - 128));
    }
    ModuleBuilder mod{"12CH"};
    mod.sample(1, looping);
    mod.sample(2, {.length = 300, .data = std::vector<std::int8_t>(300, -90)});
    // Repaired to a 2-byte loop, shorter than any step a note gives.
    mod.sample(3, {.length = 2, .repeatStart = 2, .repeatLength = 10, .data = {120, -120}});
    mod.order({0, 1, 0});

    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0x4, .param = 0x48});
    mod.cell(0, 0, 1, {.sample = 2, .period = 214});                       // ends, no loop
    mod.cell(0, 0, 2, {.sample = 3, .period = 29});                        // steps over its loop
    mod.cell(0, 0, 3, {.sample = 2, .period = 300, .effect = 0x9, .param = 2}); // offset past the end
    mod.cell(0, 0, 4, {.sample = 1});                                      // no period yet: step 0
    mod.cell(0, 0, 5, {.sample = 1, .period = 113, .effect = 0xA, .param = 0x0F});
    mod.cell(0, 0, 6, {.sample = 1, .period = 856, .effect = 0x0, .param = 0x47});
    mod.cell(0, 0, 7, {.sample = 2, .period = 500, .effect = 0xE, .param = 0x93}); // retrigger
    mod.cell(0, 0, 8, {.sample = 20, .period = 400, .effect = 0xC, .param = 64});  // slot without data
    mod.cell(0, 0, 9, {.effect = 0xF, .param = 0x61}); // tempo 97: ticks of 4546 bytes
    mod.cell(0, 1, 0, {.effect = 0xE, .param = 0xE2}); // pattern delay
    mod.cell(0, 2, 5, {.effect = 0xA, .param = 0xF0});
    mod.cell(0, 3, 6, {.sample = 3, .period = 113, .effect = 0x1, .param = 0x40});
    mod.cell(0, 4, 10, {.sample = 1, .period = 320, .effect = 0xE, .param = 0xC3}); // cut
    mod.cell(0, 6, 1, {.sample = 2, .period = 640, .effect = 0x3, .param = 0x10});
    mod.cell(0, 8, 9, {.effect = 0xF, .param = 2});
    mod.cell(1, 0, 0, {.sample = 2, .period = 170, .effect = 0x7, .param = 0x8F});
    mod.cell(1, 0, 9, {.effect = 0xF, .param = 0xFF});
    mod.cell(1, 1, 4, {.effect = 0xC, .param = 1});
    mod.cell(1, 5, 4, {.effect = 0xC, .param = 40});
    mod.cell(1, 9, 2, {.effect = 0xD, .param = 0});
    return mod.build();
}

TEST(RenderSpans, GiveTheFramesOfTheFrameByFrameDefinition)
{
    const std::vector<std::uint8_t> file = edgeCaseModule();
    auto spans = loadedPlayer(file);
    auto reference = loadedPlayer(file);
    // Channel 11 plays across the end of the image, whose last bytes are loud.
    for (Player* player : {spans.get(), reference.get()}) {
        std::fill_n(player->module.image.bytes.end() - 100, 100, std::uint8_t{0x7F});
        ChannelState& channel = player->replay.channels[11];
        channel.sampleNumber = 1;
        channel.sampleStart = ModuleImageSize - 300;
        channel.endLimit = 1000u << 12;
        channel.step = 4096; // lands exactly on the image end
        channel.playState = FirstPass;
        channel.volume = 64;
    }

    constexpr std::size_t Buffers = 200;
    const auto expected = renderFrameByFrame(*reference, Buffers * FramesPerBuffer);
    const auto frames = renderFrames(*spans, Buffers);

    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], expected[i]) << "frame " << i;
    }
    for (unsigned c = 0; c < MaxChannelCount; ++c) {
        EXPECT_EQ(spans->replay.channels[c].position, reference->replay.channels[c].position) << "channel " << c;
    }
}

} // namespace
} // namespace qelmin::testing
