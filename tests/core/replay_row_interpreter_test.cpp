/*
 * Tests how the replay state is reset and how the first tick of a row turns pattern cells into
 * channel, clock and mix state. The tests build a module, load it into a player, step it and read
 * the replay state directly. runTicks and runRows process ticks without mixing, so the output
 * clock and sample positions stand still. runRows counts the rest of a row already begun as one
 * row. framesToNextTick does move the output clock, up to the next tick. Clock times are in bytes,
 * four to a frame, so 882 frames are 3528 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "replay/replay.h"
#include "testing/replay_driver.h"

namespace qelmin::testing {
namespace {

TEST(ResetReplay, StartsAtEntryZeroWithQuietChannels)
{
    ModuleBuilder mod = twoSampleSong();
    // Entry 0 names pattern 3, so an order index mistaken for a pattern number would give the row
    // offset of pattern 0 and fail.
    mod.order({3, 1});
    auto player = loadedPlayer(mod.build());
    const ReplayState& replay = player->replay;

    EXPECT_EQ(replay.position.orderIndex, 0u);
    EXPECT_EQ(replay.position.rowOffset, rowOffsetOf(*player, 3, 0));
    EXPECT_EQ(replay.position.loopStart, rowOffsetOf(*player, 3, 0));
    EXPECT_EQ(replay.position.loopCounter, 0);
    for (const ChannelState& channel : replay.channels) {
        // The whole struct is compared byte by byte, so a field added to ChannelState is covered
        // without a new check. It must then reset to its value-initialized state or be set here,
        // as period16 is.
        ChannelState expected{};
        expected.period16 = 61440;
        EXPECT_EQ(std::memcmp(&channel, &expected, sizeof channel), 0);
    }
    EXPECT_EQ(replay.clock.tickLength, 3528u);
    EXPECT_EQ(replay.clock.nextTickTime, 3528u);
    EXPECT_EQ(replay.clock.speed, 6);
    EXPECT_EQ(replay.clock.tickCounter, 0);
}

TEST(ResetReplay, KeepsClockTimePhaseAndRampEnd)
{
    auto player = loadedPlayer(twoSampleSong().build());
    ReplayState& replay = player->replay;
    // Set after loading, so nextTickTime still counts from 0. The three ticks take it from 3528 to
    // 14112, and only the reset can bring it to 10000 + 3528 = 13528.
    replay.clock.outputClock = 10000;
    runTicks(*player, 3);
    replay.clock.speed = 2;

    resetReplay(replay, player->module);

    // The phase has gone up by one for each of the three ticks. A reset that cleared it would give
    // 0 here.
    EXPECT_EQ(replay.clock.vibratoPhase, 3);
    // The last tick put the ramp end 256 bytes after the output clock, and the reset leaves it
    // there.
    EXPECT_EQ(replay.clock.rampEnd, 10256u);
    EXPECT_EQ(replay.clock.nextTickTime, 13528u);
    EXPECT_EQ(replay.clock.speed, 6);
    EXPECT_EQ(replay.clock.tickCounter, 0);
}

// The clock is 64 bits wide, so a start just below 2^32 bytes (6.8 hours of
// play) must not make the next tick look due at once.
TEST(ReplayClock, FirstRowTickRunsInFrame882)
{
    // From 2^32 - 8 the first tick already crosses the 32-bit limit. A clock cut to 32 bits would
    // read 3520 instead of 2^32 + 3520.
    for (const std::uint64_t start : {std::uint64_t{0}, (std::uint64_t{1} << 32) - 8}) {
        auto player = playerWithImage(twoSampleSong().build());
        // The start must be set before loadSong, which schedules the first tick one tick length
        // after the current output clock.
        player->replay.clock.outputClock = start;
        ASSERT_TRUE(loadSong(*player).playable);
        const ReplayClock& clock = player->replay.clock;

        EXPECT_EQ(framesToNextTick(*player), 882u) << start;
        EXPECT_EQ(clock.outputClock, start + 3528) << start;
        EXPECT_EQ(clock.rampEnd, start + 3528 + 256) << start;
        EXPECT_EQ(clock.nextTickTime, start + 2 * 3528) << start;
        EXPECT_EQ(clock.tickCounter, 1) << start;
        EXPECT_EQ(framesToNextTick(*player), 882u) << start;
    }
}

// A tempo set on the row already lengthens its own tick; a pattern delay adds
// whole rows to the tick, with speed and tick length as its channel finds them.
TEST(ReplayClock, TempoAndPatternDelayLengthenTheRowTick)
{
    struct Case {
        const char* name;
        CellDescription channel0;
        CellDescription channel1;
        std::uint64_t nextTickTime;
    };
    // Every sum starts with the 3528 bytes before the row tick. A tempo gives 441000 / tempo
    // bytes, rounded down: 441000 / 33 = 13363. A delay adds rows * speed * tick length, using the
    // values in force when its channel is read, and the tick's own length is added last. So a
    // tempo before the delay scales both parts, 13363 * 6 + 13363, while a tempo after it changes
    // only the last part, 3528 * 6 + 13363.
    const Case cases[] = {
        {"tempo 33", {.effect = 0xF, .param = 0x21}, {}, 3528 + 13363},
        {"tempo 255", {.effect = 0xF, .param = 0xFF}, {}, 3528 + 1729},
        {"delay 2 rows", {.effect = 0xE, .param = 0xE2}, {}, 3528 + 3528 * 6 * 2 + 3528},
        {"tempo, then delay", {.effect = 0xF, .param = 0x21}, {.effect = 0xE, .param = 0xE1}, 3528 + 13363 * 7},
        {"delay, then tempo", {.effect = 0xE, .param = 0xE1}, {.effect = 0xF, .param = 0x21}, 3528 + 3528 * 6 + 13363},
        {"speed, then delay", {.effect = 0xF, .param = 0x03}, {.effect = 0xE, .param = 0xE3}, 3528 + 3528 * 3 * 3 + 3528},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, c.channel0).cell(0, 0, 1, c.channel1);
        auto player = loadedPlayer(mod.build());

        EXPECT_EQ(framesToNextTick(*player), 882u) << c.name;
        // The second wait below is rounded up to whole frames, so the tick never runs early: 13363
        // bytes are 3340.75 frames and take 3341.
        EXPECT_EQ(player->replay.clock.nextTickTime, c.nextTickTime) << c.name;
        // However long it lasts, the delayed tick is one tick: the next is effect tick 1.
        EXPECT_EQ(framesToNextTick(*player), (c.nextTickTime - 3528 + 3) / 4) << c.name;
        EXPECT_EQ(player->replay.clock.tickCounter, 2) << c.name;
    }
}

// Row 0 starts sample 1 at period 428; row 1 holds the cell under test.
// Before row 1 the channel is stopped and given a position, volume and end
// limit of its own, so every field the cell does not write shows.
TEST(RowInterpreter, NoteTriggerAndSampleChange)
{
    // Expected channel state after the row tick of row 1. The step is 5319479 / period16, rounded
    // down: 5319479 / 6848 = 776.
    struct Case {
        const char* name;
        CellDescription cell;
        std::uint8_t sampleNumber;
        std::uint32_t position;
        std::uint32_t endLimit;
        std::uint16_t period16;
        std::uint32_t step;
        std::uint8_t volume;
        std::uint8_t playState;
        std::uint8_t mixCurrent; // 0: the new sample fades in from silence
    };
    // Sample 1 has length 1000, volume 48 and no finetune, so period 856 becomes 856 * 16 = 13696.
    // Sample 2 has length 2000, volume 32 and a finetune that makes it 13597. Repeating the
    // current sample number only reloads the volume; a different number also restarts the sample
    // but keeps the old pitch until a period comes. A period alone restarts the sample and keeps
    // volume 10.
    const Case cases[] = {
        {"same sample, period", {.sample = 1, .period = 856}, 1, 0, 1000 * Fixed, 13696, 388, 48, FirstPass, 48},
        {"same sample alone", {.sample = 1}, 1, 0x5000, 7, 6848, 776, 48, Stopped, 48},
        {"other sample alone", {.sample = 2}, 2, 0, 2000 * Fixed, 6848, 776, 32, FirstPass, 0},
        {"other sample, period", {.sample = 2, .period = 856}, 2, 0, 2000 * Fixed, 13597, 391, 32, FirstPass, 0},
        {"period alone", {.period = 856}, 1, 0, 1000 * Fixed, 13696, 388, 10, FirstPass, 48},
        {"lowest note", {.period = 29}, 1, 0, 1000 * Fixed, 464, 11464, 10, FirstPass, 48},
        {"period 28 is no note", {.period = 28}, 1, 0x5000, 7, 6848, 776, 10, Stopped, 48},
    };
    ModuleBuilder song = twoSampleSong();
    song.cell(0, 0, 0, {.sample = 1, .period = 428});
    // Slot 0 is a filler, so that a sample number can be used as the index.
    const std::uint32_t sampleStarts[] = {0, song.sampleDataOffset(1), song.sampleDataOffset(2)};
    for (const Case& c : cases) {
        ModuleBuilder mod = song;
        mod.cell(0, 1, 0, c.cell);
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        ChannelState& channel = player->replay.channels[0];
        // These values differ from what row 0 left and from what a trigger writes. The mix target
        // stays at 48, which is why mixCurrent becomes 48 and not 10 when the sample is kept.
        channel.position = 0x5000;
        channel.volume = 10;
        channel.endLimit = 7;
        channel.playState = Stopped;

        runTicks(*player, 1);

        EXPECT_EQ(channel.sampleNumber, c.sampleNumber) << c.name;
        EXPECT_EQ(channel.sampleStart, sampleStarts[c.sampleNumber]) << c.name;
        EXPECT_EQ(channel.position, c.position) << c.name;
        EXPECT_EQ(channel.endLimit, c.endLimit) << c.name;
        EXPECT_EQ(channel.period16, c.period16) << c.name;
        EXPECT_EQ(channel.step, c.step) << c.name;
        EXPECT_EQ(channel.volume, c.volume) << c.name;
        EXPECT_EQ(channel.playState, c.playState) << c.name;
        EXPECT_EQ(channel.mixCurrent, c.mixCurrent) << c.name;
    }
}

TEST(RowInterpreter, NoteWithoutSampleNumberSetsPitchButLeavesChannelStopped)
{
    ModuleBuilder mod = twoSampleSong();
    // No sample has been set on this channel yet, so there is nothing to start, but the pitch is
    // still worked out: 428 * 16 = 6848.
    mod.cell(0, 0, 0, {.period = 428});
    auto player = loadedPlayer(mod.build());
    runTicks(*player, 1);

    const ChannelState& noted = player->replay.channels[0];
    EXPECT_EQ(noted.period16, 6848);
    EXPECT_EQ(noted.step, 776u);
    EXPECT_EQ(noted.playState, Stopped);
    EXPECT_EQ(noted.mixTarget, 0);
    const ChannelState& untouched = player->replay.channels[1];
    EXPECT_EQ(untouched.period16, 61440);
    EXPECT_EQ(untouched.playState, Stopped);
}

// The tick end: mixCurrent takes the previous target, the target follows the
// volume (0 when stopped), scaled for the channel count.
TEST(ProcessTick, TickEndTurnsVolumesIntoMixTargets)
{
    struct Case {
        const char* tag;
        std::uint8_t target48; // mix target of volume 48
        std::uint8_t target16;
    };
    // With twelve channels the targets are lower than with four, while the channel volumes are the
    // same.
    for (const Case& c : {Case{"M.K.", 48, 16}, Case{"12CH", 31, 10}}) {
        ModuleBuilder mod = twoSampleSong(c.tag);
        mod.cell(0, 0, 0, {.sample = 1, .period = 428});
        mod.cell(0, 1, 0, {.effect = 0xC, .param = 16});
        // EC0 cuts the note on tick 0, so the volume is already 0 when the row tick computes its
        // target.
        mod.cell(0, 2, 0, {.effect = 0xE, .param = 0xC0});
        auto player = loadedPlayer(mod.build());
        const ChannelState& channel = player->replay.channels[0];

        runTicks(*player, 1);
        EXPECT_EQ(channel.mixCurrent, 0) << c.tag;
        EXPECT_EQ(channel.mixTarget, c.target48) << c.tag;
        // Finishes row 0. Its later ticks see an unchanged volume, so mixCurrent catches up with
        // the target and the next row starts from a settled level.
        runRows(*player, 1);
        EXPECT_EQ(channel.mixCurrent, c.target48) << c.tag;
        // On the row tick the new volume reaches only the target; mixCurrent still holds the old
        // level, and the mix can ramp from one to the other.
        runTicks(*player, 1);
        EXPECT_EQ(channel.mixCurrent, c.target48) << c.tag;
        EXPECT_EQ(channel.mixTarget, c.target16) << c.tag;
        runRows(*player, 1);
        EXPECT_EQ(channel.mixCurrent, c.target16) << c.tag;
        runTicks(*player, 1);
        EXPECT_EQ(channel.mixCurrent, c.target16) << c.tag;
        EXPECT_EQ(channel.mixTarget, 0) << c.tag;
    }
}

// Row 0 leaves tickParam at 0x5A; row 1 holds the speed or tempo command.
TEST(RowInterpreter, SpeedAndTempoCommands)
{
    struct Case {
        std::uint8_t param;
        std::uint8_t speed;
        std::uint32_t tickLength;
    };
    // Parameters up to 0x20 set the speed, with 0 taken as 1; from 0x21 on they set the tempo and
    // leave the speed at 6. The boundary is therefore between 0x20, speed 32, and 0x21, tempo 33.
    const Case cases[] = {
        {0x00, 1, 3528}, {0x01, 1, 3528}, {0x1F, 31, 3528}, {0x20, 32, 3528}, {0x21, 6, 13363}, {0xFF, 6, 1729},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod = twoSampleSong();
        // Effect 8 changes nothing audible but stores its parameter, so the 0x5A still there after
        // row 1 shows that the speed command did not write tickParam.
        mod.cell(0, 0, 0, {.effect = 0x8, .param = 0x5A});
        mod.cell(0, 1, 0, {.effect = 0xF, .param = c.param});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        runTicks(*player, 1);

        const ChannelState& channel = player->replay.channels[0];
        EXPECT_EQ(player->replay.clock.speed, c.speed) << int{c.param};
        EXPECT_EQ(player->replay.clock.tickLength, c.tickLength) << int{c.param};
        EXPECT_EQ(channel.tickCommand, NoCommand) << int{c.param};
        EXPECT_EQ(channel.tickParam, 0x5A) << int{c.param};
        // A new speed already decides whether the row tick just run was the row's last.
        EXPECT_EQ(player->replay.clock.tickCounter, c.speed == 1 ? 0 : 1) << int{c.param};
    }
}

TEST(RowInterpreter, SetVolumeIsLimitedTo64)
{
    struct Case {
        std::uint8_t param;
        std::uint8_t volume;
    };
    // The top bit is dropped before the limit is applied: 0x90 becomes 0x10 = 16, while 0xFF
    // becomes 127 and is cut to 64.
    for (const Case& c : {Case{0x00, 0}, Case{0x20, 32}, Case{0x40, 64}, Case{0x41, 64}, Case{0x7F, 64},
                          Case{0x90, 16}, Case{0xFF, 64}}) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0xC, .param = c.param});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);

        const ChannelState& channel = player->replay.channels[0];
        EXPECT_EQ(channel.volume, c.volume) << int{c.param};
        EXPECT_EQ(channel.tickCommand, 12) << int{c.param};
        // The stored parameter is the limited volume, not the byte from the cell.
        EXPECT_EQ(channel.tickParam, c.volume) << int{c.param};
    }
}

// The offset restarts the sample's first pass, even on a stopped channel and
// without a note; there is no offset memory.
TEST(RowInterpreter, SampleOffsetRestartsFirstPass)
{
    // With length 1000, offsets 0x10 and 0xFF (4096 and 65280) lie past the sample's end. The row
    // tick stores them unclamped. Parameter 0 goes to the start instead of reusing the 0x20 of row
    // 0.
    for (const std::uint8_t param : {0x00, 0x01, 0x10, 0xFF}) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0x9, .param = 0x20});
        mod.cell(0, 1, 0, {.effect = 0x9, .param = param});
        auto player = loadedPlayer(mod.build());
        ChannelState& channel = player->replay.channels[0];
        runRows(*player, 1);
        EXPECT_EQ(channel.position, 0x20u * 256 * Fixed);
        channel.playState = Stopped;
        channel.endLimit = 7;

        runTicks(*player, 1);

        EXPECT_EQ(channel.position, param * 256u * Fixed) << int{param};
        EXPECT_EQ(channel.playState, FirstPass) << int{param};
        EXPECT_EQ(channel.endLimit, 1000 * Fixed) << int{param};
        EXPECT_EQ(channel.tickCommand, 9) << int{param};
        EXPECT_EQ(channel.tickParam, param) << int{param};
    }
}

// These do nothing but trigger the note: over the whole row the channel keeps
// the note's pitch, volume and position.
TEST(RowInterpreter, InertEffectsOnlyTriggerTheNote)
{
    struct Case {
        std::uint8_t effect;
        std::uint8_t param;
        std::uint8_t tickCommand;
    };
    // The listed subcommands of effect 0xE leave NoCommand, while the other three effects store a
    // command that has no effect with these parameters.
    const Case cases[] = {
        {0xE, 0x03, NoCommand}, {0xE, 0x35, NoCommand}, {0xE, 0x41, NoCommand}, {0xE, 0x57, NoCommand},
        {0xE, 0x72, NoCommand}, {0xE, 0x8F, NoCommand}, {0xE, 0xD3, NoCommand}, {0xE, 0xF1, NoCommand},
        {0x8, 0x47, 8},         {0x0, 0x00, Arpeggio},  {0xA, 0x00, VolumeSlideOnly},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod = twoSampleSong();
        mod.cell(0, 0, 0, {.sample = 1, .period = 428});
        mod.cell(0, 1, 0, {.sample = 1, .period = 856, .effect = c.effect, .param = c.param});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        ChannelState& channel = player->replay.channels[0];
        // A position the trigger must overwrite; without it a missed restart would go unnoticed,
        // as the position is already 0.
        channel.position = 0x5000;
        runRows(*player, 1);

        EXPECT_EQ(channel.period16, 13696) << int{c.effect} << '/' << int{c.param};
        EXPECT_EQ(channel.step, 388u) << int{c.effect} << '/' << int{c.param};
        EXPECT_EQ(channel.volume, 48) << int{c.effect} << '/' << int{c.param};
        EXPECT_EQ(channel.position, 0u) << int{c.effect} << '/' << int{c.param};
        EXPECT_EQ(channel.playState, FirstPass) << int{c.effect} << '/' << int{c.param};
        EXPECT_EQ(channel.tickCommand, c.tickCommand) << int{c.effect} << '/' << int{c.param};
        // The first tick is due at 3528 and the two rows add 12 ticks, hence 13. A row lengthened
        // by its effect would give more.
        EXPECT_EQ(player->replay.clock.nextTickTime, 3528u * 13) << int{c.effect} << '/' << int{c.param};
    }
}

// Finetune values 16 … 127 (after the top bit is dropped) use their low four
// bits, so they pick one of the 16 table entries.
TEST(RowInterpreter, FinetuneUsesItsLowFourBits)
{
    struct Case {
        std::uint8_t finetuneByte;
        std::uint16_t period16; // of period 428
    };
    // 0x95 loses its top bit to become 0x15, and its low digit 5 picks the same entry as 0x05. In
    // the same way 0xF1 becomes 0x71 and picks entry 1.
    for (const Case& c : {Case{0x05, 6605}, Case{0x15, 6605}, Case{0x95, 6605}, Case{0x0F, 6897}, Case{0x3F, 6897},
                          Case{0x7F, 6897}, Case{0x10, 6848}, Case{0x70, 6848}, Case{0x18, 7254}, Case{0xF1, 6798}}) {
        ModuleBuilder mod = twoSampleSong();
        mod.sample(3, {.length = 100, .finetune = c.finetuneByte});
        mod.cell(0, 0, 0, {.sample = 3, .period = 428});
        // Channel 1 gets its sample, and so its finetune, on row 0. The note on row 1 comes with
        // effect 3, so its period goes to targetPeriod16, which checks the finetune on that path
        // too.
        mod.cell(0, 0, 1, {.sample = 3, .effect = 0x3, .param = 1});
        mod.cell(0, 1, 1, {.period = 428, .effect = 0x3});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        runTicks(*player, 1);

        // Loading drops only the top bit. The cut to four bits happens where the finetune is used,
        // so code that indexes the table with this field must mask it first.
        EXPECT_EQ(player->module.samples[3].finetune, c.finetuneByte & 0x7F) << int{c.finetuneByte};
        EXPECT_EQ(player->replay.channels[0].period16, c.period16) << int{c.finetuneByte};
        EXPECT_EQ(player->replay.channels[0].step, 5319479u / c.period16) << int{c.finetuneByte};
        EXPECT_EQ(player->replay.channels[1].targetPeriod16, c.period16) << int{c.finetuneByte};
    }
}

// Sample numbers 32 … 255 lie beyond the sample table and act as an empty
// slot: nothing to play, volume 0, zero length.
TEST(RowInterpreter, SampleNumberBeyondTheTableActsAsEmptySlot)
{
    for (const std::uint8_t number : {32, 33, 0x9F, 0xFF}) {
        ModuleBuilder mod = twoSampleSong();
        // Sample 1 plays first, with volume 48 and a length of 1000, so the zeros checked below
        // must come from row 1.
        mod.cell(0, 0, 0, {.sample = 1, .period = 428});
        mod.cell(0, 1, 0, {.sample = number, .period = 856, .effect = 0xE, .param = 0x91});
        auto player = loadedPlayer(mod.build());
        runRows(*player, 1);
        // The second tick is effect tick 1, where E91 retriggers the note, so the retrigger must
        // treat the number as an empty slot as well.
        runTicks(*player, 2);

        const ChannelState& channel = player->replay.channels[0];
        EXPECT_EQ(channel.sampleNumber, number);
        EXPECT_EQ(channel.sampleStart, 0u) << int{number};
        EXPECT_EQ(channel.endLimit, 0u) << int{number};
        EXPECT_EQ(channel.volume, 0) << int{number};
        EXPECT_EQ(channel.mixTarget, 0) << int{number};
        EXPECT_EQ(channel.period16, 13696) << int{number}; // finetune 0
    }
}

} // namespace
} // namespace qelmin::testing
