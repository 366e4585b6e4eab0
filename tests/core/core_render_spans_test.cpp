// The renderer mixes whole stretches of frames at once; here it must give
// the very bytes of the frame-by-frame reference render (the fuzzer's), on a
// module full of edge cases.
#include <gtest/gtest.h>

#include "output/render_buffer.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/reference_render.h"

namespace qelmin::testing {
namespace {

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

TEST(CoreRenderSpans, GiveTheFramesOfTheFrameByFrameDefinition)
{
    auto spans = loadedPlayer(edgeCaseModule());
    // Channel 11 plays across the end of the image, whose last bytes are loud.
    std::fill_n(spans->module.image.bytes.end() - 100, 100, std::uint8_t{0x7F});
    ChannelState& channel = spans->replay.channels[11];
    channel.sampleNumber = 1;
    channel.sampleStart = ModuleImageSize - 300;
    channel.endLimit = 1000u << 12;
    channel.step = 4096; // lands exactly on the image end
    channel.playState = FirstPass;
    channel.volume = 64;

    testing::ReferencePlay reference{spans->replay, spans->render};
    std::array<std::uint8_t, BufferBytes> fast;
    std::array<std::uint8_t, BufferBytes> expected;
    for (unsigned buffer = 0; buffer < 200; ++buffer) {
        renderBuffer(*spans, fast);
        ASSERT_EQ(testing::renderReference(reference, spans->module, expected), "") << "buffer " << buffer;
        ASSERT_EQ(fast, expected) << "buffer " << buffer;
    }
    for (unsigned c = 0; c < MaxChannelCount; ++c) {
        EXPECT_EQ(spans->replay.channels[c].position, reference.replay.channels[c].position) << "channel " << c;
    }
}

} // namespace
} // namespace qelmin::testing
