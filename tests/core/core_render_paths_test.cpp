// Every mixing path must give the very bytes of the frame-by-frame
// reference render (the readable statement of the arithmetic) on every
// module the suites know: the fuzzer's seeds in every format, the
// end-to-end suites' modules, the busy benchmark modules, the demo and the
// fuzzer's findings, 30 seconds each; and so must every channel rendered
// apart with the mix in one walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "output/channel_frames.h"
#include "output/render_buffer.h"
#include "testing/busy_module.h"
#include "testing/fuzz_seeds.h"
#include "testing/module_builder.h"
#include "testing/module_files.h"
#include "testing/player_fixture.h"
#include "testing/reference_render.h"
#include "testing/test_modules.h"

namespace qelmin::testing {
namespace {

constexpr unsigned PlayedBuffers = 30 * FramesPerSecond / FramesPerBuffer + 1;

// Very high notes on long samples, fading in and out: steps of up to four
// bytes a frame, beyond what one vector load covers, in runs and in ramps.
std::vector<std::uint8_t> highNotes()
{
    SampleDescription noise{.length = 60000, .repeatStart = 20000, .repeatLength = 40000};
    for (std::uint32_t i = 0; i < noise.length; ++i) {
        noise.data.push_back(static_cast<std::int8_t>(i * 2654435761u >> 24));
    }
    ModuleBuilder mod{"6CHN"};
    mod.sample(1, noise);
    mod.order({0});
    const std::uint16_t periods[] = {113, 60, 40, 32, 28, 80};
    const std::uint8_t slides[] = {0x20, 0x02}; // up, down
    for (unsigned c = 0; c < 6; ++c) {
        mod.cell(0, 0, c, {.sample = 1, .period = periods[c], .effect = 0xA, .param = slides[c % 2]});
        mod.cell(0, 8, c, {.effect = 0x1, .param = 0x01}); // portamento up: ever shorter periods
        mod.cell(0, 16, c, {.effect = 0x7, .param = 0x8F}); // tremolo: ramps every tick
    }
    return mod.build();
}

std::vector<NamedModule> everyKnownModule()
{
    std::vector<NamedModule> modules{{"high notes", highNotes()}};
    for (NamedModule& seed : fuzzSeeds()) {
        modules.push_back({"seed " + seed.name, std::move(seed.bytes)});
    }
    for (NamedModule& played : testModules()) {
        modules.push_back({"end-to-end " + played.name, std::move(played.bytes)});
    }
    for (NamedModule& busy : busyModules()) {
        modules.push_back(std::move(busy));
    }
    modules.push_back({"demo", readFileBytes(DEMO_MODULE)});
    for (NamedModule& finding : readModuleFiles(QELMIN_REGRESSIONS_DIR)) {
        modules.push_back({"regression " + finding.name, std::move(finding.bytes)});
    }
    return modules;
}

// Where the path first parts from the reference, described, or an empty text.
std::string firstDifference(const std::vector<std::uint8_t>& file, MixPath path, ChannelMask muted = 0,
                            unsigned buffers = PlayedBuffers)
{
    const auto player = loadedPlayer(file);
    if (player->module.song.songLength == 0) {
        return {}; // an empty song plays nothing
    }
    muted = static_cast<ChannelMask>(muted & ((1u << player->module.song.channelCount) - 1));
    player->muted = muted;
    ReferencePlay reference{player->replay, player->render, muted};
    std::array<std::uint8_t, BufferBytes> fast;
    std::array<std::uint8_t, BufferBytes> expected;
    for (unsigned buffer = 0; buffer < buffers; ++buffer) {
        renderBuffer(*player, fast, path);
        (void)renderReference(reference, player->module, expected);
        if (fast != expected) {
            const auto frame = (std::mismatch(fast.begin(), fast.end(), expected.begin()).first - fast.begin()) / 4;
            return "buffer " + std::to_string(buffer) + ", frame " + std::to_string(frame);
        }
    }
    for (unsigned c = 0; c < MaxChannelCount; ++c) {
        const ChannelState& mine = player->replay.channels[c];
        const ChannelState& theirs = reference.replay.channels[c];
        if (mine.position != theirs.position || mine.endLimit != theirs.endLimit || mine.mixCurrent != theirs.mixCurrent
            || mine.playState != theirs.playState) {
            return "channel " + std::to_string(c) + "'s state at the end";
        }
    }
    return {};
}

TEST(CoreRenderPaths, GiveTheReferenceBytesOnEveryKnownModule)
{
    const std::vector<NamedModule> modules = everyKnownModule();
    ASSERT_GT(modules.size(), 40u);
    for (const NamedModule& module : modules) {
        for (const MixPath path : availableMixPaths()) {
            EXPECT_EQ(firstDifference(module.bytes, path), "") << module.name << " through " << mixPathName(path);
        }
    }
}

// A muted channel plays on unheard: the other channels' bytes, and every
// channel's state, are the reference's with the channel's products left out.
// The masks take away each side's first channel (which writes the sums on
// the vector path), a whole side, every channel, or every other one.
TEST(CoreRenderPaths, LeaveMutedChannelsOutOfTheSumsOnly)
{
    const ChannelMask masks[] = {0b1, 0b10, 0b110, 0b1001'1001'1001, 0xFFFF, 0b0101'0101'0101};
    const std::vector<NamedModule> modules = everyKnownModule();
    for (const NamedModule& module : modules) {
        for (const MixPath path : availableMixPaths()) {
            for (const ChannelMask muted : masks) {
                EXPECT_EQ(firstDifference(module.bytes, path, muted, PlayedBuffers / 6), "")
                    << module.name << " through " << mixPathName(path) << ", muted " << muted;
            }
        }
    }
}

// Every channel and the mix of one walk through `path`, `buffers` buffers'
// worth, each buffer in pieces of the given lengths: frame after frame of
// each channel, and of the mix last.
std::vector<std::vector<std::uint8_t>> channelsAndMix(const std::vector<std::uint8_t>& file, MixPath path,
                                                      ChannelMask muted, unsigned buffers,
                                                      std::initializer_list<std::size_t> pieces)
{
    const auto player = loadedPlayer(file);
    player->muted = muted;
    const unsigned count = player->module.song.channelCount;
    std::vector<std::vector<std::uint8_t>> rendered(count + 1);
    std::vector<std::array<std::uint8_t, BufferBytes>> frames(count + 1);
    std::array<std::uint8_t*, MaxChannelCount> outputs{};
    for (unsigned c = 0; c < count; ++c) {
        outputs[c] = frames[c].data();
    }
    ChannelRenderMemory memory{};
    for (unsigned buffer = 0; buffer < buffers; ++buffer) {
        for (const std::size_t piece : pieces) {
            renderChannelFrames(*player, memory, outputs.data(), frames[count].data(), piece, path);
            for (unsigned c = 0; c <= count; ++c) {
                rendered[c].insert(rendered[c].end(), frames[c].begin(), frames[c].begin() + piece * BytesPerFrame);
            }
        }
    }
    return rendered;
}

// What renderBuffer gives with `muted`, `buffers` buffers.
std::vector<std::uint8_t> renderedWith(const std::vector<std::uint8_t>& file, MixPath path, ChannelMask muted,
                                       unsigned buffers)
{
    const auto player = loadedPlayer(file);
    player->muted = muted;
    std::vector<std::uint8_t> rendered;
    std::array<std::uint8_t, BufferBytes> frames;
    for (unsigned buffer = 0; buffer < buffers; ++buffer) {
        renderBuffer(*player, frames, path);
        rendered.insert(rendered.end(), frames.begin(), frames.end());
    }
    return rendered;
}

// Each channel is the render with every other one muted and the mix is the
// render with the player's mask, in whole buffers and in pieces of them.
TEST(CoreRenderPaths, RenderEachChannelApartAsItsRenderWithTheOthersMuted)
{
    std::vector<NamedModule> modules{{"high notes", highNotes()}, {"demo", readFileBytes(DEMO_MODULE)}};
    for (NamedModule& busy : busyModules()) {
        modules.push_back(std::move(busy));
    }
    constexpr unsigned Buffers = 40;
    for (const NamedModule& module : modules) {
        const unsigned count = loadedPlayer(module.bytes)->module.song.channelCount;
        const auto all = static_cast<ChannelMask>((1u << count) - 1);
        for (const MixPath path : availableMixPaths()) {
            SCOPED_TRACE(module.name + " through " + mixPathName(path));
            const ChannelMask muted = 0b1001;
            const auto whole = channelsAndMix(module.bytes, path, muted, Buffers, {FramesPerBuffer});
            EXPECT_EQ(whole, channelsAndMix(module.bytes, path, muted, Buffers, {5, 1000, FramesPerBuffer - 1005}));
            EXPECT_EQ(whole[count], renderedWith(module.bytes, path, muted, Buffers)) << "the mix";
            for (unsigned c = 0; c < count; ++c) {
                EXPECT_EQ(whole[c], renderedWith(module.bytes, path, static_cast<ChannelMask>(all & ~(1u << c)), Buffers))
                    << "channel " << c;
            }
        }
    }
}

TEST(CoreRenderPaths, TheScalarPathIsAlwaysThereAndTheChosenOneIsAvailable)
{
    const std::span<const MixPath> paths = availableMixPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), MixPath::Scalar);
    EXPECT_NE(std::find(paths.begin(), paths.end(), chosenMixPath()), paths.end());
}

} // namespace
} // namespace qelmin::testing
