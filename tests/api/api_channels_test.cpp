/*
 * Renders each channel into a buffer of its own through qelmin_render_channels and holds the
 * result against ordinary renders made with the other channels muted. The expected sound comes
 * from a fresh player that is given the same settings and sought to the same frame, so nothing
 * carries over from the player under test. Further tests check that such a call leaves the running
 * play where it was, that it writes nothing when it refuses its arguments, and that an empty song
 * fills the buffers with zeros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

// Four channels whose notes end: a sample without a loop that runs out in
// the middle of a block, and one sliding down to silence, two on the left
// side, besides a loop on the right.
std::vector<std::uint8_t> endingNotesFile()
{
    // The values climb by 5 and wrap in eight bits, 125 being followed by -126, so the sample is a
    // saw wave.
    std::vector<std::int8_t> ramp(300);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<std::int8_t>(i * 5);
    }
    ModuleBuilder mod;
    // Without a repeat the note ends by itself once its 300 bytes are played.
    mod.sample(1, {.length = 300, .volume = 64, .data = ramp});
    mod.sample(2, {.length = 64, .volume = 40, .repeatStart = 0, .repeatLength = 64, .data = {90, -90, 30, -30}});
    mod.order({0, 0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    mod.cell(0, 2, 3, {.sample = 1, .period = 214, .effect = 0xA, .param = 0x0F});
    mod.cell(0, 4, 2, {.sample = 2, .period = 300});
    // Strikes the sample anew on channel 0, long after the note of row 0 has run out.
    mod.cell(0, 9, 0, {.sample = 1, .period = 113});
    return mod.build();
}

// One stretch to compare and the settings it is played with. Bit c of `muted` silences channel c.
struct Span {
    std::uint64_t frame;
    std::size_t frames;
    unsigned separation;
    unsigned volume;
    std::uint32_t muted;
};

// What qelmin_render hands out after a seek to `span`'s frame with `muted`.
std::vector<std::int16_t> renderedWith(const std::vector<std::uint8_t>& file, const Span& span, std::uint32_t muted)
{
    // The checks here are EXPECT and not ASSERT because a fatal assertion can only stand in a
    // function that returns void.
    Block block;
    EXPECT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    EXPECT_EQ(qelmin_set_separation(block.get(), span.separation), 0);
    EXPECT_EQ(qelmin_set_volume(block.get(), span.volume), 0);
    EXPECT_EQ(qelmin_set_mute_mask(block.get(), muted), 0);
    qelmin_seek(block.get(), span.frame);
    return apiStream(block.get(), {span.frames});
}

// One stereo buffer per channel, with the array of pointers that the API takes. The pointers lead
// into `frames`, so neither it nor its buffers may be resized afterwards, and a copy of this
// struct would still point into the original's buffers.
struct Channels {
    std::vector<std::vector<std::int16_t>> frames;
    std::vector<std::int16_t*> pointers;
    explicit Channels(unsigned count, std::size_t frameCount) : frames(count, std::vector<std::int16_t>(2 * frameCount, 0x5555))
    {
        for (auto& channel : frames) {
            pointers.push_back(channel.data());
        }
    }
};

TEST(ApiChannels, EachChannelIsItsRenderWithEveryOtherMutedAndTheMixIsTheRender)
{
    std::vector<NamedModule> modules = busyModules();
    modules.push_back({"ending-notes", endingNotesFile()});
    // The first stretch runs five frames past three times 2048, the second starts far into the
    // play with channels 0 and 2 muted, and the third covers frames 1 to 2047 with no separation.
    const std::vector<Span> spans = {
        {0, 3 * 2048 + 5, 100, 100, 0},
        {70001, 5000, 40, 77, 0b101},
        {1, 2047, 0, 100, 0b1},
    };
    for (const NamedModule& module : modules) {
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), module.bytes.data(), module.bytes.size()), QELMIN_PLAYABLE);
        const unsigned count = qelmin_channel_count(block.get());
        for (const Span& span : spans) {
            SCOPED_TRACE(module.name + " from frame " + std::to_string(span.frame));
            ASSERT_EQ(qelmin_set_separation(block.get(), span.separation), 0);
            ASSERT_EQ(qelmin_set_volume(block.get(), span.volume), 0);
            ASSERT_EQ(qelmin_set_mute_mask(block.get(), span.muted), 0);
            Channels channels{count, span.frames};
            std::vector<std::int16_t> mix(2 * span.frames, 0x5555);
            ASSERT_EQ(qelmin_render_channels(block.get(), span.frame, span.frames, channels.pointers.data(), mix.data()),
                      0);
            // The mix obeys the mute mask in force.
            EXPECT_EQ(mix, renderedWith(module.bytes, span, span.muted));
            // One bit per channel: with four channels this is 0b1111, and taking out channel 1
            // leaves 0b1101 as the mask that lets it sound alone. The shift needs a count below
            // 32.
            const std::uint32_t all = (1u << count) - 1;
            for (unsigned c = 0; c < count; ++c) {
                // The expected mask leaves out span.muted, so a channel muted in the mix must
                // still sound in its own buffer.
                EXPECT_EQ(channels.frames[c], renderedWith(module.bytes, span, all & ~(1u << c))) << "channel " << c;
            }
            // Silence would equal silence, so at least one channel has to hold a sample other than
            // zero for the comparisons to mean anything.
            const bool someSound = std::any_of(channels.frames.begin(), channels.frames.end(), [](const auto& frames) {
                return std::any_of(frames.begin(), frames.end(), [](std::int16_t s) { return s != 0; });
            });
            EXPECT_TRUE(someSound);
        }
    }
}

TEST(ApiChannels, PlayGoesOnWhereItStood)
{
    const std::vector<std::uint8_t> file = busyModule("6CHN");
    Block reference;
    ASSERT_EQ(qelmin_load(reference.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    const std::vector<std::int16_t> whole = apiStream(reference.get(), {3000, 5000});

    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    const std::vector<std::int16_t> first = apiStream(block.get(), {3000});
    Channels channels{6, 9000};
    // Starts before the play's position and ends at frame 9100, beyond the last frame compared, so
    // a position or state left changed would show in the next 5000 frames. Passing no mix buffer
    // is allowed.
    ASSERT_EQ(qelmin_render_channels(block.get(), 100, 9000, channels.pointers.data(), nullptr), 0);
    EXPECT_EQ(qelmin_position(block.get()), 3000u);
    std::vector<std::int16_t> both = first;
    const std::vector<std::int16_t> then = apiStream(block.get(), {5000});
    both.insert(both.end(), then.begin(), then.end());
    EXPECT_EQ(both, whole);
}

TEST(ApiChannels, RefusesMissingBuffersAndGivesSilenceForAnEmptySong)
{
    const std::vector<std::uint8_t> file = busyModule("M.K.");
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    Channels channels{4, 10};
    EXPECT_EQ(qelmin_render_channels(nullptr, 0, 10, channels.pointers.data(), nullptr), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_render_channels(block.get(), 0, 10, nullptr, nullptr), QELMIN_BAD_ARGUMENT);
    std::vector<std::int16_t*> oneMissing = channels.pointers;
    // The last pointer is the missing one, so a call that wrote channel by channel and checked as
    // it went would already have filled channel 0.
    oneMissing[3] = nullptr;
    EXPECT_EQ(qelmin_render_channels(block.get(), 0, 10, oneMissing.data(), nullptr), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(channels.frames[0], std::vector<std::int16_t>(20, 0x5555)) << "written on a refusal";

    ModuleBuilder empty;
    const std::vector<std::uint8_t> emptyFile = empty.build();
    ASSERT_EQ(qelmin_load(block.get(), emptyFile.data(), emptyFile.size()), QELMIN_EMPTY_SONG);
    std::vector<std::int16_t> mix(20, 0x5555);
    // The buffers still hold 0x5555 from the refusals, so the zeros below prove that silence was
    // written.
    ASSERT_EQ(qelmin_render_channels(block.get(), 0, 10, channels.pointers.data(), mix.data()), 0);
    for (const auto& frames : channels.frames) {
        EXPECT_EQ(frames, std::vector<std::int16_t>(20, 0));
    }
    EXPECT_EQ(mix, std::vector<std::int16_t>(20, 0));
}

} // namespace
} // namespace qelmin::testing
