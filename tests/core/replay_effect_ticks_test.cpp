#include <gtest/gtest.h>

#include "replay/tables.h"
#include "testing/replay_driver.h"

namespace qelmin::testing {
namespace {

using Values = std::vector<unsigned>;
using Snapshots = std::vector<ChannelState>;

// Runs the rest of the row's effect ticks and keeps channel `c` as each
// leaves it.
Snapshots restOfRow(Player& player, unsigned c)
{
    Snapshots snapshots;
    while (player.replay.clock.tickCounter != 0) {
        runTicks(player, 1);
        snapshots.push_back(player.replay.channels[c]);
    }
    return snapshots;
}

// The same for the next row, from its row tick.
Snapshots afterEachEffectTick(Player& player, unsigned c)
{
    runTicks(player, 1);
    return restOfRow(player, c);
}

// One field of every snapshot.
template <typename Field>
Values field(const Snapshots& snapshots, Field ChannelState::*member)
{
    Values values;
    for (const ChannelState& channel : snapshots) {
        values.push_back(channel.*member);
    }
    return values;
}

// A song whose row 0 plays sample 3 (volume `volume`) at `period` with the effect.
std::unique_ptr<Player> rowZeroPlayer(CellDescription cell, std::uint8_t volume = 48)
{
    ModuleBuilder mod = twoSampleSong();
    mod.sample(3, {.length = 1000, .volume = volume});
    cell.sample = 3;
    mod.cell(0, 0, 0, cell);
    return loadedPlayer(mod.build());
}

TEST(EffectTicks, Arpeggio47PlaysFourAndSevenSemitonesUp)
{
    auto player = rowZeroPlayer({.period = 428, .effect = 0x0, .param = 0x47});

    EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::step), (Values{978, 1163, 776, 978, 1163}));
    EXPECT_EQ(player->replay.channels[0].period16, 6848);
    // The next row has no note: nothing restores the step.
    EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::step), (Values{1163, 1163, 1163, 1163, 1163}));
}

TEST(EffectTicks, SlidesMovePeriodWithinLimits)
{
    struct Case {
        const char* name;
        CellDescription cell;
        Values period16;
    };
    const Case cases[] = {
        {"102 up", {.period = 428, .effect = 0x1, .param = 0x02}, {6816, 6784, 6752, 6720, 6688}},
        {"1FF goes down", {.period = 428, .effect = 0x1, .param = 0xFF}, {6864, 6880, 6896, 6912, 6928}},
        {"180 up by 2048", {.period = 428, .effect = 0x1, .param = 0x80}, {4800, 2752, 912, 912, 912}},
        {"202 down", {.period = 428, .effect = 0x2, .param = 0x02}, {6880, 6912, 6944, 6976, 7008}},
        {"280 up by 2048", {.period = 428, .effect = 0x2, .param = 0x80}, {4800, 2752, 912, 912, 912}},
        {"2FF up by 16", {.period = 428, .effect = 0x2, .param = 0xFF}, {6832, 6816, 6800, 6784, 6768}},
        {"27F stops at 61440", {.period = 3800, .effect = 0x2, .param = 0x7F}, {61440, 61440, 61440, 61440, 61440}},
        {"102 stops at 912", {.period = 60, .effect = 0x1, .param = 0x02}, {928, 912, 912, 912, 912}},
        {"101 below 912 lowers the pitch", {.period = 40, .effect = 0x1, .param = 0x01}, {912, 912, 912, 912, 912}},
        {"100 only limits", {.period = 40, .effect = 0x1, .param = 0x00}, {912, 912, 912, 912, 912}},
        {"E13 once", {.period = 428, .effect = 0xE, .param = 0x13}, {6800, 6800, 6800, 6800, 6800}},
        {"E23 once", {.period = 428, .effect = 0xE, .param = 0x23}, {6896, 6896, 6896, 6896, 6896}},
    };
    for (const Case& c : cases) {
        auto player = rowZeroPlayer(c.cell);
        runTicks(*player, 1);
        EXPECT_EQ(player->replay.channels[0].period16, c.cell.period * 16u) << c.name; // not on the row tick
        const Snapshots ticks = restOfRow(*player, 0);
        EXPECT_EQ(field(ticks, &ChannelState::period16), c.period16) << c.name;
        Values steps;
        for (const unsigned period16 : c.period16) {
            steps.push_back(StepDividend / period16);
        }
        EXPECT_EQ(field(ticks, &ChannelState::step), steps) << c.name;
    }
}

// 100 has no memory, but it recomputes the step from the period, which undoes
// an arpeggio's step.
TEST(EffectTicks, SlideOfZeroRestoresTheStepOfThePeriod)
{
    ModuleBuilder mod = twoSampleSong();
    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0x0, .param = 0x47});
    mod.cell(0, 1, 0, {.effect = 0x1});
    auto player = loadedPlayer(mod.build());
    runRows(*player, 1);
    ASSERT_EQ(player->replay.channels[0].step, 1163u);

    EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::step), (Values{776, 776, 776, 776, 776}));
}

// Rows in turn on one channel, from period 4000 (p 250): towards 3008 (p 188)
// at rate 8, on with the remembered rate until it lands, back up, at the
// limited rate 127, and with effect 5 sliding the volume besides.
TEST(EffectTicks, TonePortamentoDirectionMemoryAndLanding)
{
    struct Row {
        CellDescription cell;
        std::uint8_t tickParam; // after the row tick
        Values period16;
        std::uint8_t tickCommand; // after the row
    };
    const Row rows[] = {
        {{.sample = 1, .period = 250}, 0, {4000, 4000, 4000, 4000, 4000}, Arpeggio},
        {{.period = 188, .effect = 0x3, .param = 0x08}, 0xF8, {3872, 3744, 3616, 3488, 3360}, Slide},
        {{.effect = 0x3}, 0xF8, {3232, 3104, 3008, 3008, 3008}, VolumeSlideOnly},
        {{.period = 250, .effect = 0x3}, 0x08, {3136, 3264, 3392, 3520, 3648}, Slide},
        {{.effect = 0x3, .param = 0x90}, 127, {4000, 4000, 4000, 4000, 4000}, VolumeSlideOnly},
        {{.period = 250, .effect = 0x3}, 127, {4000, 4000, 4000, 4000, 4000}, VolumeSlideOnly}, // distance 0 counts as up
        {{.period = 188, .effect = 0x5, .param = 0x02}, 0x81, {3008, 3008, 3008, 3008, 3008}, VolumeSlideOnly},
        {{.period = 20, .effect = 0x3, .param = 0x01}, 0xFF, {2992, 2976, 2960, 2944, 2928}, Slide},
    };
    ModuleBuilder mod = twoSampleSong();
    for (unsigned r = 0; r < std::size(rows); ++r) {
        mod.cell(0, r, 0, rows[r].cell);
    }
    auto player = loadedPlayer(mod.build());
    ChannelState& channel = player->replay.channels[0];
    for (unsigned r = 0; r < std::size(rows); ++r) {
        const std::uint16_t periodBefore = channel.period16;
        channel.position = 0x5000;
        runTicks(*player, 1);
        if (rows[r].cell.effect == 0x3 || rows[r].cell.effect == 0x5) {
            // A tone portamento never triggers its note.
            EXPECT_EQ(channel.position, 0x5000u) << "row " << r;
            EXPECT_EQ(channel.period16, periodBefore) << "row " << r;
            EXPECT_EQ(channel.subState, SlideToTarget) << "row " << r;
        }
        EXPECT_EQ(channel.tickParam, rows[r].tickParam) << "row " << r;
        EXPECT_EQ(field(restOfRow(*player, 0), &ChannelState::period16), rows[r].period16) << "row " << r;
        EXPECT_EQ(channel.step, StepDividend / channel.period16) << "row " << r;
        EXPECT_EQ(channel.tickCommand, rows[r].tickCommand) << "row " << r;
    }
    EXPECT_EQ(channel.portaMemory, 1);
    EXPECT_EQ(channel.targetPeriod16, 320); // periods 1 … 28 still set a target
    EXPECT_EQ(channel.volume, 38);          // 48, slid down by 2 on the five ticks of row 6
}

// Landing ends the portamento for the row. Going down, reaching the target
// exactly lands; going up, only passing it does, one tick later.
TEST(EffectTicks, TonePortamentoLandsOnTarget)
{
    struct Case {
        const char* name;
        std::uint16_t from;
        std::uint16_t to;
        std::uint8_t rate;
        Values period16;
        Values tickCommand;
    };
    constexpr unsigned Landed = VolumeSlideOnly;
    const Case cases[] = {
        {"down, overshooting", 250, 188, 0x20, {3488, 3008, 3008, 3008, 3008}, {Slide, Landed, Landed, Landed, Landed}},
        {"down, exactly", 250, 188, 0x1F, {3504, 3008, 3008, 3008, 3008}, {Slide, Landed, Landed, Landed, Landed}},
        {"up, overshooting", 188, 250, 0x20, {3520, 4000, 4000, 4000, 4000}, {Slide, Landed, Landed, Landed, Landed}},
        {"up, exactly", 188, 250, 0x1F, {3504, 4000, 4000, 4000, 4000}, {Slide, Slide, Landed, Landed, Landed}},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, {.sample = 1, .period = c.from});
        mod.cell(0, 1, 0, {.period = c.to, .effect = 0x3, .param = c.rate});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        const Snapshots ticks = afterEachEffectTick(*player, 0);
        EXPECT_EQ(field(ticks, &ChannelState::period16), c.period16) << c.name;
        EXPECT_EQ(field(ticks, &ChannelState::tickCommand), c.tickCommand) << c.name;
    }
}

TEST(EffectTicks, VibratoReadsTheWaveAtTheSharedPhase)
{
    struct Case {
        std::uint8_t param;
        Values steps; // of period 428 on the effect ticks of row 0 (phases 2 … 6)
    };
    for (const Case& c : {Case{0x48, {753, 742, 731, 742, 753}}, Case{0xFF, {765, 858, 800, 718, 744}},
                          Case{0x40, {776, 776, 776, 776, 776}}}) {
        auto player = rowZeroPlayer({.period = 428, .effect = 0x4, .param = c.param});
        EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::step), c.steps) << int{c.param};
        EXPECT_EQ(player->replay.channels[0].period16, 6848) << int{c.param};
    }
}

// A note does not reset the phase: a vibrato started on row 1 moves in step
// with one running since row 0.
TEST(EffectTicks, VibratoPhaseIsSharedByAllChannels)
{
    ModuleBuilder mod = twoSampleSong();
    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0x4, .param = 0x48});
    mod.cell(0, 1, 0, {.effect = 0x4});
    mod.cell(0, 1, 1, {.sample = 1, .period = 428, .effect = 0x4, .param = 0x48});
    auto player = loadedPlayer(mod.build());
    runRows(*player, 1);

    Values first;
    Values second;
    runTicks(*player, 1);
    while (player->replay.clock.tickCounter != 0) {
        runTicks(*player, 1);
        first.push_back(player->replay.channels[0].step);
        second.push_back(player->replay.channels[1].step);
    }
    EXPECT_EQ(first, (Values{776, 789, 801, 814, 828})); // phases 8 … 12
    EXPECT_EQ(second, first);
}

TEST(EffectTicks, VibratoAndTremoloFillZeroNibblesFromTheirOwnMemory)
{
    struct Row {
        std::uint8_t effect;
        std::uint8_t param;
        std::uint8_t tickCommand;
        std::uint8_t tickParam;
    };
    const Row rows[] = {
        {0x4, 0x34, Vibrato, 0x34}, {0x4, 0x00, Vibrato, 0x34}, {0x4, 0x50, Vibrato, 0x54},
        {0x4, 0x07, Vibrato, 0x57}, {0x6, 0x02, Vibrato, 0x57}, {0x7, 0x00, Tremolo, 0x00},
        {0x7, 0x21, Tremolo, 0x21}, {0x7, 0x00, Tremolo, 0x21}, {0x7, 0x30, Tremolo, 0x31},
        {0x4, 0x00, Vibrato, 0x57},
    };
    ModuleBuilder mod = twoSampleSong();
    for (unsigned r = 0; r < std::size(rows); ++r) {
        mod.cell(0, r, 0, {.effect = rows[r].effect, .param = rows[r].param});
    }
    auto player = loadedPlayer(mod.build());
    const ChannelState& channel = player->replay.channels[0];
    for (unsigned r = 0; r < std::size(rows); ++r) {
        runTicks(*player, 1);
        EXPECT_EQ(channel.tickCommand, rows[r].tickCommand) << "row " << r;
        EXPECT_EQ(channel.tickParam, rows[r].tickParam) << "row " << r;
        runRows(*player, 1);
    }
    EXPECT_EQ(channel.vibratoMemory, 0x57);
    EXPECT_EQ(channel.tremoloMemory, 0x31);
}

// The change accumulates in the stored volume, held within 0 … 64.
TEST(EffectTicks, TremoloAccumulatesWithinLimits)
{
    struct Case {
        std::uint8_t param;
        std::uint8_t volume;
        Values volumes; // on the effect ticks of row 0 (phases 2 … 6)
    };
    const Case cases[] = {
        {0x48, 32, {36, 42, 50, 56, 60}}, {0xFF, 32, {33, 20, 16, 26, 31}}, {0xFF, 64, {64, 51, 47, 57, 62}},
        {0xFF, 2, {3, 0, 0, 10, 15}},     {0xF0, 32, {32, 32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        auto player = rowZeroPlayer({.period = 428, .effect = 0x7, .param = c.param}, c.volume);
        EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::volume), c.volumes) << int{c.param} << '@' << int{c.volume};
    }
}

TEST(EffectTicks, VolumeSlides)
{
    struct Case {
        const char* name;
        std::uint8_t effect;
        std::uint8_t param;
        Values volumes; // from 32, on the effect ticks
    };
    const Case cases[] = {
        {"A0F down 15", 0xA, 0x0F, {17, 2, 0, 0, 0}},  {"AF0 up 15", 0xA, 0xF0, {47, 62, 64, 64, 64}},
        {"A32 up wins", 0xA, 0x32, {35, 38, 41, 44, 47}}, {"A01 down 1", 0xA, 0x01, {31, 30, 29, 28, 27}},
        {"EA3 once", 0xE, 0xA3, {35, 35, 35, 35, 35}}, {"EB3 once", 0xE, 0xB3, {29, 29, 29, 29, 29}},
        {"EBF once", 0xE, 0xBF, {17, 17, 17, 17, 17}}, {"EAF once, held", 0xE, 0xAF, {47, 47, 47, 47, 47}},
        {"602 with vibrato", 0x6, 0x02, {30, 28, 26, 24, 22}}, {"520 with portamento", 0x5, 0x20, {34, 36, 38, 40, 42}},
    };
    for (const Case& c : cases) {
        auto player = rowZeroPlayer({.period = 428, .effect = c.effect, .param = c.param}, 32);
        runTicks(*player, 1);
        EXPECT_EQ(player->replay.channels[0].volume, 32) << c.name; // not on the row tick
        EXPECT_EQ(field(restOfRow(*player, 0), &ChannelState::volume), c.volumes) << c.name;
    }
}

// Before every effect tick the channel is stopped and moved on, so each
// restart shows, on stopped channels too.
TEST(EffectTicks, RetriggerRestartsEveryParamTicks)
{
    struct Case {
        std::uint8_t param;
        Values restarts; // 1: restarted on that effect tick
    };
    for (const Case& c : {Case{0x90, {1, 1, 1, 1, 1}}, Case{0x91, {1, 1, 1, 1, 1}}, Case{0x92, {0, 1, 0, 1, 0}},
                          Case{0x93, {0, 0, 1, 0, 0}}, Case{0x9F, {0, 0, 0, 0, 0}}}) {
        auto player = rowZeroPlayer({.period = 428, .effect = 0xE, .param = c.param});
        ChannelState& channel = player->replay.channels[0];
        runTicks(*player, 1);
        Values restarts;
        while (player->replay.clock.tickCounter != 0) {
            channel.position = 0x5000;
            channel.playState = Stopped;
            channel.endLimit = 7;
            runTicks(*player, 1);
            const bool restarted = channel.position == 0 && channel.playState == FirstPass &&
                                   channel.endLimit == 1000 * Fixed;
            restarts.push_back(restarted ? 1 : 0);
        }
        EXPECT_EQ(restarts, c.restarts) << int{c.param};
    }
}

TEST(EffectTicks, CutStopsTheChannelOnTickY)
{
    struct Case {
        std::uint8_t param;
        unsigned stopTick; // 0: the row tick; 6: not within the row
    };
    for (const Case& c : {Case{0xC0, 0}, Case{0xC1, 1}, Case{0xC3, 3}, Case{0xC5, 5}, Case{0xC7, 6}}) {
        auto player = rowZeroPlayer({.period = 428, .effect = 0xE, .param = c.param});
        const ChannelState& channel = player->replay.channels[0];
        unsigned tick = 0;
        runTicks(*player, 1);
        while (channel.playState != Stopped && player->replay.clock.tickCounter != 0) {
            runTicks(*player, 1);
            ++tick;
        }
        if (channel.playState != Stopped) {
            tick = 6;
        }
        EXPECT_EQ(tick, c.stopTick) << int{c.param};
        if (c.stopTick < 6) {
            EXPECT_EQ(channel.mixTarget, 0) << int{c.param};
            // Once the cut has acted on an effect tick, only the volume slide is left.
            while (player->replay.clock.tickCounter != 0) {
                runTicks(*player, 1);
            }
            EXPECT_EQ(channel.tickCommand, VolumeSlideOnly) << int{c.param};
        }
    }
}

// With speed 1 every tick is a row tick: no effect tick ever runs, but EC0
// acts on the row tick itself.
TEST(EffectTicks, SpeedOneLeavesNoEffectTicks)
{
    ModuleBuilder mod = twoSampleSong();
    const CellDescription effects[] = {
        {.effect = 0x1, .param = 0x02}, {.effect = 0xA, .param = 0x0F},
        {.effect = 0xE, .param = 0xC1}, {.effect = 0xF, .param = 0x01},
    };
    for (unsigned row = 0; row < 4; ++row) {
        for (unsigned c = 0; c < 4; ++c) {
            CellDescription cell = effects[c];
            if (row == 0) {
                cell.sample = 1;
                cell.period = 428;
            }
            mod.cell(0, row, c, cell);
        }
    }
    mod.cell(0, 4, 3, {.effect = 0xE, .param = 0xC0});
    auto player = loadedPlayer(mod.build());
    runTicks(*player, 4);

    const auto& channels = player->replay.channels;
    EXPECT_EQ(nextRow(*player), (RowAddress{0, 4}));
    EXPECT_EQ(channels[0].period16, 6848);
    EXPECT_EQ(channels[1].volume, 48);
    EXPECT_EQ(channels[2].playState, FirstPass);
    runTicks(*player, 1);
    EXPECT_EQ(channels[3].playState, Stopped);
}

// Pitch effects run whatever the play state: here on a channel that has a
// note but no sample, so it never left Stopped.
TEST(EffectTicks, PitchEffectsRunOnStoppedChannels)
{
    struct Case {
        CellDescription cell;
        unsigned period16;
        unsigned step; // after effect tick 1
    };
    const Case cases[] = {
        {{.period = 428, .effect = 0x1, .param = 0x02}, 6816, 780},
        {{.period = 428, .effect = 0x0, .param = 0x47}, 6848, 978},
        {{.period = 428, .effect = 0x4, .param = 0x48}, 6848, 753},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, c.cell);
        auto player = loadedPlayer(mod.build());
        runTicks(*player, 2);
        const ChannelState& channel = player->replay.channels[0];
        EXPECT_EQ(channel.playState, Stopped) << int{c.cell.effect};
        EXPECT_EQ(channel.period16, c.period16) << int{c.cell.effect};
        EXPECT_EQ(channel.step, c.step) << int{c.cell.effect};
    }
}

// A pitch whose divisor comes out 0 keeps the step it had; the rest of the
// action still happens. Row 0 plays p 428 (step 776); row 1 slides with rate 0
// to a target never set, which lands on period 0; vibrato and arpeggio on
// period 0 follow, and a slide lifts the period back to 912.
TEST(EffectTicks, ZeroDivisorLeavesTheStep)
{
    struct Row {
        CellDescription cell;
        unsigned period16;
        unsigned step;
    };
    const Row rows[] = {
        {{.sample = 1, .period = 428}, 6848, 776},
        {{.effect = 0x3}, 0, 776},
        {{.effect = 0x4, .param = 0x48}, 0, 776},
        {{.effect = 0x0, .param = 0x47}, 0, 776},
        {{.effect = 0x1, .param = 0x01}, 912, 5832},
    };
    ModuleBuilder mod = twoSampleSong();
    for (unsigned r = 0; r < std::size(rows); ++r) {
        mod.cell(0, r, 0, rows[r].cell);
    }
    auto player = loadedPlayer(mod.build());
    const ChannelState& channel = player->replay.channels[0];
    for (unsigned r = 0; r < std::size(rows); ++r) {
        runRows(*player, 1);
        EXPECT_EQ(channel.period16, rows[r].period16) << "row " << r;
        EXPECT_EQ(channel.step, rows[r].step) << "row " << r;
    }
}

// Period 3951 at finetune 11 wraps the 16 bits to period 2; an arpeggio of 13
// semitones above it has divisor 0, 12 semitones divisor 1.
TEST(EffectTicks, ArpeggioOnTinyPeriodKeepsTheStepWhereTheDivisorIsZero)
{
    ModuleBuilder mod = twoSampleSong();
    mod.sample(3, {.length = 1000, .finetune = 11});
    mod.cell(0, 0, 0, {.sample = 3, .period = 3951, .effect = 0x0, .param = 0xDC});
    auto player = loadedPlayer(mod.build());

    EXPECT_EQ(field(afterEachEffectTick(*player, 0), &ChannelState::step), (Values{2659739, 5319479, 2659739, 2659739, 5319479}));
    EXPECT_EQ(player->replay.channels[0].period16, 2);
}

} // namespace
} // namespace qelmin::testing
