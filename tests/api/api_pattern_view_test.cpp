/*
 * Checks what the C API reports as heard against a second player stepped one tick at a time, and
 * what it reports of cells and mix volumes against modules built with known contents. The API's
 * replay renders ahead in blocks, so the heard values have to be those of the last frame handed
 * out, not those at the replay's own position. The stepped player runs just the ticks before that
 * frame. It cannot go back and uses up its list of skips, so a seek calls for a new one.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "qelmin.h"
#include "replay/replay.h"
#include "testing/api_block.h"
#include "testing/eventful_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"
#include "testing/replay_driver.h"

namespace qelmin::testing {
namespace {

// What the frames up to a given one play, read off a second player whose
// ticks are run one at a time, frame by frame.
struct Heard {
    // The order is an index into the order list; the pattern is the number found at that entry.
    std::uint32_t order, pattern, row;
    // Three slots in a row per channel: channel 2 has 6, 7 and 8. Slots past the module's channels
    // stay zero on both sides, so the defaulted comparison can cover the whole array.
    std::array<std::uint32_t, 3 * MaxChannelCount> channels; // sample, period16, volume
    bool operator==(const Heard&) const = default;
};

class TickByTick {
public:
    explicit TickByTick(const std::vector<std::uint8_t>& file) : player(loadedPlayer(file))
    {
        // The row about to play counts as heard before any tick has run, so the starting state is
        // read here; asked for 0 frames, upTo returns it without running a tick.
        readRow();
        readChannels();
    }

    // Runs every tick that falls on frames before `frames`, with the skips
    // made at the frames they name.
    Heard upTo(std::uint64_t frames, std::vector<std::uint64_t>& skips)
    {
        // Each pass does one thing, a skip or a tick, and then works out the next tick's frame
        // again. Frame counts passed to successive calls must not fall, since ticks already run
        // are not undone.
        for (;;) {
            const std::uint64_t tickFrame = nextTickFrame();
            // A skip comes before a tick that falls on the same frame. It leaves the heard values
            // alone: they change when the next row tick reads the new position, so a skip taken a
            // little early does not show.
            if (!skips.empty() && skips.front() <= tickFrame) {
                (void)skipToNextOrder(player->replay, player->module);
                skips.erase(skips.begin());
                continue;
            }
            // Frames are numbered from 0, so a tick on frame 881 is still to come after 881 frames
            // and is run once 882 are asked for.
            if (tickFrame >= frames) {
                return heard;
            }
            // A counter of 0 means that the coming tick starts a row. The row has to be read
            // before the tick runs, while nextRow still names it; the channels are read
            // afterwards, when the tick has changed them.
            if (player->replay.clock.tickCounter == 0) {
                readRow();
            }
            (void)framesToNextTick(*player);
            readChannels();
        }
    }

private:
    // Ticks fall on the frame whose clock reaches the tick time.
    std::uint64_t nextTickFrame() const
    {
        const ReplayClock& clock = player->replay.clock;
        // Four units of tick time make one frame, rounded up, less one for numbering from 0: a
        // tick time of 3528 gives 3531 / 4 - 1 = 881, and 3529 gives 882.
        return (clock.nextTickTime + 3) / 4 - 1;
    }

    void readRow()
    {
        const RowAddress row = nextRow(*player);
        heard.order = player->replay.position.orderIndex;
        heard.pattern = row.pattern;
        heard.row = row.row;
    }

    void readChannels()
    {
        for (unsigned c = 0; c < player->module.song.channelCount; ++c) {
            const ChannelState& channel = player->replay.channels[c];
            heard.channels[3 * c] = channel.sampleNumber;
            heard.channels[3 * c + 1] = channel.period16;
            heard.channels[3 * c + 2] = channel.volume;
        }
    }

    std::unique_ptr<Player> player;
    Heard heard{};
};

Heard apiHeard(const qelmin_player* player, unsigned channels)
{
    // Zeroed first, so that channels from `channels` on match the zeros the stepped player leaves
    // there.
    Heard h{};
    h.order = qelmin_heard_order_index(player);
    h.pattern = qelmin_heard_pattern(player);
    h.row = qelmin_heard_row(player);
    for (unsigned c = 0; c < channels; ++c) {
        h.channels[3 * c] = qelmin_channel_sample(player, c);
        h.channels[3 * c + 1] = qelmin_channel_period16(player, c);
        h.channels[3 * c + 2] = qelmin_channel_volume(player, c);
    }
    return h;
}

TEST(ApiPatternView, HeardRowAndChannelsAreThoseOfTheLastFrameHandedOutInAnyChunks)
{
    const std::vector<std::uint8_t> file = eventfulModule("6CHN");
    struct Case {
        bool skipping, seeking;
    };
    // One generator with a fixed seed serves all three cases, so each case draws a different run
    // of chunk sizes.
    std::mt19937 random{16};
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        auto reference = std::make_unique<TickByTick>(file);
        std::vector<std::uint64_t> referenceSkips;
        std::vector<std::int16_t> frames(2 * 5000);
        std::uint64_t handedOut = 0;
        std::set<std::uint32_t> rowsSeen;
        for (int step = 0; step < 1500; ++step) {
            // Zero is a possible count: such a call must leave the heard values as they were. The
            // buffer holds two samples for each of up to 5000 frames.
            const std::size_t count = std::uniform_int_distribution<std::size_t>{0, 5000}(random);
            qelmin_render(block.get(), frames.data(), count);
            handedOut += count;
            // Checked only without seeks, where blocks are counted from load: 5000 frames handed
            // out mean 6144 rendered and 1144 ahead.
            if (!c.seeking) {
                // The replay renders whole blocks of 2048 frames.
                const std::uint64_t rendered = (handedOut + 2047) / 2048 * 2048;
                ASSERT_EQ(qelmin_frames_ahead(block.get()), rendered - handedOut);
            }
            if (c.skipping && random() % 16 == 0) {
                (void)qelmin_skip(block.get());
                // The skip acts where the replay has rendered to, not where the listener is: with
                // 5000 frames handed out and 1144 ahead, it is noted at frame 6144.
                referenceSkips.push_back(handedOut + qelmin_frames_ahead(block.get()));
            }
            if (c.seeking && random() % 16 == 0) {
                // Either way, and after skips too: as if rendered from load.
                handedOut = std::uniform_int_distribution<std::uint64_t>{0, 60 * 44100}(random);
                qelmin_seek(block.get(), handedOut);
                // The target may lie behind the stepped player, so it starts again from load, and
                // skips made before the seek no longer count.
                reference = std::make_unique<TickByTick>(file);
                referenceSkips.clear();
            }
            const Heard expected = reference->upTo(handedOut, referenceSkips);
            ASSERT_EQ(apiHeard(block.get(), 6), expected) << "after " << handedOut << " frames, row " << expected.row
                                                          << " of pattern " << expected.pattern;
            // Packs the three numbers into one key, 8 bits each for pattern and row: order 1,
            // pattern 2, row 3 gives 0x010203.
            rowsSeen.insert(expected.order << 16 | expected.pattern << 8 | expected.row);
        }
        EXPECT_GT(rowsSeen.size(), 50u) << "the song moves on";
    }
}

TEST(ApiPatternView, FormatTagAndCellsReadAsTheFileHoldsThemInEveryLayout)
{
    struct Case {
        std::string tag;
        unsigned pattern, row, channel;
        CellDescription cell;
    };
    // The values reach the edges of their fields: the last row and channel of a pattern, a 12-bit
    // period of 0xFFF, and samples 31 and 0x10, which need a fifth bit.
    const Case cases[] = {
        {"M.K.", 0, 0, 0, {.sample = 1, .period = 428, .effect = 0xA, .param = 0x0F}},
        {"M.K.", 3, 63, 3, {.sample = 31, .period = 0xFFF, .effect = 0xF, .param = 0xFF}},
        {"12CH", 1, 17, 11, {.sample = 0x10, .period = 113, .effect = 0, .param = 0x37}},
        {"8CHN", 2, 40, 5, {.sample = 0, .period = 856, .effect = 0xE, .param = 0xC3}},
        {"", 1, 5, 2, {.sample = 15, .period = 214, .effect = 0xC, .param = 0x40}},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod{c.tag};
        mod.order({0, static_cast<std::uint8_t>(c.pattern)});
        mod.cell(c.pattern, c.row, c.channel, c.cell);
        const std::vector<std::uint8_t> file = mod.build();
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        qelmin_player* player = block.get();
        const std::string where = "'" + c.tag + "' pattern " + std::to_string(c.pattern);
        EXPECT_EQ(qelmin_format_tag(player), c.tag);
        EXPECT_EQ(qelmin_cell_period(player, c.pattern, c.row, c.channel), c.cell.period) << where;
        EXPECT_EQ(qelmin_cell_sample(player, c.pattern, c.row, c.channel), c.cell.sample) << where;
        EXPECT_EQ(qelmin_cell_effect(player, c.pattern, c.row, c.channel), c.cell.effect) << where;
        EXPECT_EQ(qelmin_cell_parameter(player, c.pattern, c.row, c.channel), c.cell.param) << where;
        // Its neighbours are empty; past the rows, the channels and the image nothing is read.
        const unsigned other = (c.row + 1) % 64;
        EXPECT_EQ(qelmin_cell_period(player, c.pattern, other, c.channel), 0u) << where;
        EXPECT_EQ(qelmin_cell_parameter(player, c.pattern, 64 + c.row, c.channel), 0u) << where;
        EXPECT_EQ(qelmin_cell_sample(player, c.pattern, c.row, mod.channelCount() + c.channel), 0u) << where;
        EXPECT_EQ(qelmin_cell_effect(player, 0xFFFFFFFF, c.row, c.channel), 0u) << where;
    }
}

TEST(ApiPatternView, MixVolumeIsTheRenderersAndGoesToZeroWhenASampleEnds)
{
    // Channel 0 loops at volume 40; channel 1 plays 200 bytes once at volume 64.
    ModuleBuilder mod;
    mod.sample(1, {.length = 100, .volume = 40, .repeatStart = 0, .repeatLength = 100,
                   .data = std::vector<std::int8_t>(100, 50)});
    mod.sample(2, {.length = 200, .volume = 64, .data = std::vector<std::int8_t>(200, 50)});
    mod.order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    mod.cell(0, 0, 1, {.sample = 2, .period = 113}); // about 3.5 bytes a frame: done in 60 frames
    const std::vector<std::uint8_t> file = mod.build();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    std::vector<std::int16_t> frames(2 * 4000);
    EXPECT_EQ(qelmin_channel_mix_volume(block.get(), 0), 0u);
    // One frame is enough to make the replay render a block of 2048, which puts the mixer 2047
    // frames ahead of what is heard.
    qelmin_render(block.get(), frames.data(), 1);
    // The replay has rendered the whole first block: the first row's notes
    // have sounded, ramped up, and the one-shot sample has ended.
    EXPECT_EQ(qelmin_frames_ahead(block.get()), 2047u);
    // The product is taken before the shift, so this is 40/64 of the scale for four channels,
    // rounded down.
    EXPECT_EQ(qelmin_channel_mix_volume(block.get(), 0), 40u * mixScaleFor(4) >> 6);
    EXPECT_EQ(qelmin_channel_mix_volume(block.get(), 1), 0u);
    EXPECT_EQ(qelmin_channel_mix_volume(block.get(), 4), 0u) << "no such channel";
    // What is heard after one frame is still the silence before the first row.
    EXPECT_EQ(qelmin_channel_volume(block.get(), 1), 0u);
    // Now 2001 frames are handed out, still inside the first block but past the first row's tick,
    // so the heard values catch up without further rendering.
    qelmin_render(block.get(), frames.data(), 2000);
    EXPECT_EQ(qelmin_channel_volume(block.get(), 1), 64u) << "the sample ended, its volume stands";
    EXPECT_EQ(qelmin_channel_sample(block.get(), 1), 2u);
    // The period is reported in sixteenths: 113 * 16 = 1808.
    EXPECT_EQ(qelmin_channel_period16(block.get(), 1), 113u * 16);
}

} // namespace
} // namespace qelmin::testing
