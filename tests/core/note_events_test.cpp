/*
 * Walks small built modules with walkNotes and checks the rows, note starts and note stops it
 * tells, each with its frame. The walk calls row, start and stop on a collector passed to it and
 * moves the given replay state on, so a second walk over the same state continues where the first
 * ended, and a comparison from the beginning needs a freshly loaded player. Expected frames come
 * from rowFrame and tickFrame; expected notes are mostly compared as lines of text. The later
 * tests check that cutting a walk into pieces changes nothing and that its rows agree with the
 * heard replay.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "output/heard_replay.h"
#include "output/note_events.h"
#include "output/song_pass.h"
#include "testing/eventful_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/tick_frames.h"

namespace qelmin::testing {
namespace {

// The facts of a walk as lines, so that a failure shows them all.
struct CollectedNotes {
    // Starts and stops share one list, so a comparison also checks their order among each other.
    std::vector<std::string> notes; // starts and stops
    std::vector<RowStart> rows;

    void row(const RowStart& row) { rows.push_back(row); }
    void start(const NoteStart& start)
    {
        // Period and volume are left out of the line; a test with a collector of its own checks
        // them.
        notes.push_back("start " + std::to_string(start.frame) + " channel " + std::to_string(start.channel) +
                        " sample " + std::to_string(start.sample));
    }
    void stop(const NoteStop& stop)
    {
        notes.push_back("stop " + std::to_string(stop.frame) + " channel " + std::to_string(stop.channel));
    }
};

std::string startLine(std::uint64_t frame, unsigned channel, unsigned sample)
{
    // Must match the text CollectedNotes::start builds, letter for letter, since the tests compare
    // whole strings.
    return "start " + std::to_string(frame) + " channel " + std::to_string(channel) + " sample " +
           std::to_string(sample);
}

std::string stopLine(std::uint64_t frame, unsigned channel)
{
    return "stop " + std::to_string(frame) + " channel " + std::to_string(channel);
}

using PlacedCell = std::tuple<unsigned, unsigned, unsigned, CellDescription>; // pattern, row, channel, cell

// Samples 1 and 2 loop, so that they never end by themselves; sample 3 does
// not, and ends after 1000 bytes.
ModuleBuilder noteModule(const std::vector<std::uint8_t>& order, const std::vector<PlacedCell>& cells)
{
    ModuleBuilder mod;
    // The volume of 48 differs from the 64 that sample 2 starts with, so a test can tell whose
    // volume a start reports.
    mod.sample(1, {.length = 2000, .volume = 48, .repeatStart = 0, .repeatLength = 2000});
    mod.sample(2, {.length = 2000, .repeatStart = 1000, .repeatLength = 1000});
    mod.sample(3, {.length = 1000});
    mod.order(order);
    for (const auto& [pattern, row, channel, cell] : cells) {
        mod.cell(pattern, row, channel, cell);
    }
    return mod;
}

CollectedNotes walked(const ModuleBuilder& mod, std::uint64_t frames)
{
    auto player = loadedPlayer(mod.build());
    CollectedNotes collected;
    // The walk must cover exactly the frames asked for. This is EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(walkNotes(player->replay, player->module, frames, collected), frames);
    return collected;
}

TEST(NoteEvents, EachWayOfStartingASampleStartsOneNoteAtItsTicksFrame)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> order;
        std::vector<PlacedCell> cells;
        std::vector<std::string> notes; // in the first eight rows
    };
    const CellDescription note{.sample = 1, .period = 428};
    // At period 428 a step is 5319479 / 6848 = 776 sixteen-bit fractions of a
    // byte (12 bits), so 1000 bytes take ceil(4096000 / 776) = 5279 frames.
    const std::uint64_t sampleEnds = 5279;
    // A start on a channel that still sounds replaces its note without a stop line; stops come
    // only from a cut or a sample's end. Rows last six ticks here, so a retrigger every third tick
    // starts at ticks 0 and 3. For sample 3, frame 5278 still reads at 5278 * 776 = 4095728, below
    // 4096000, while frame 5279 would read at 4096504: the stop names the first frame without a
    // sample byte.
    const Case cases[] = {
        {"a trigger on a row, again without a sample number",
         {0},
         {{0, 0, 0, note}, {0, 2, 0, {.period = 428}}},
         {startLine(rowFrame(0), 0, 1), startLine(rowFrame(2), 0, 1)}},
        {"a sample change without a period", {0}, {{0, 0, 0, note}, {0, 1, 0, {.sample = 2}}},
         {startLine(rowFrame(0), 0, 1), startLine(rowFrame(1), 0, 2)}},
        {"the same sample number again without a period is no start", {0}, {{0, 0, 0, note}, {0, 1, 0, {.sample = 1}}},
         {startLine(rowFrame(0), 0, 1)}},
        {"a sample offset", {0}, {{0, 0, 0, note}, {0, 3, 0, {.effect = 9, .param = 1}}},
         {startLine(rowFrame(0), 0, 1), startLine(rowFrame(3), 0, 1)}},
        {"a retrigger every tick",
         {0},
         {{0, 0, 1, {.sample = 1, .period = 428, .effect = 0xE, .param = 0x91}}},
         {startLine(tickFrame(0), 1, 1), startLine(tickFrame(1), 1, 1), startLine(tickFrame(2), 1, 1),
          startLine(tickFrame(3), 1, 1), startLine(tickFrame(4), 1, 1), startLine(tickFrame(5), 1, 1)}},
        {"a retrigger every third tick",
         {0},
         {{0, 0, 1, {.sample = 1, .period = 428, .effect = 0xE, .param = 0x93}}},
         {startLine(tickFrame(0), 1, 1), startLine(tickFrame(3), 1, 1)}},
        {"a note cut on tick 2", {0}, {{0, 0, 2, {.sample = 1, .period = 428, .effect = 0xE, .param = 0xC2}}},
         {startLine(tickFrame(0), 2, 1), stopLine(tickFrame(2), 2)}},
        {"a note cut on its own row tick is no note",
         {0},
         {{0, 0, 2, {.sample = 1, .period = 428, .effect = 0xE, .param = 0xC0}}},
         {}},
        {"a sample that ends", {0}, {{0, 0, 3, {.sample = 3, .period = 428}}},
         {startLine(rowFrame(0), 3, 3), stopLine(rowFrame(0) + sampleEnds, 3)}},
        // Row 0 lasts twelve ticks.
        {"a pattern delay", {0}, {{0, 0, 1, {.effect = 0xE, .param = 0xE1}}, {0, 1, 0, note}},
         {startLine(tickFrame(12), 0, 1)}},
        {"a position jump", {0, 1, 2}, {{0, 0, 1, {.effect = 0xB, .param = 2}}, {2, 0, 0, note}},
         {startLine(rowFrame(1), 0, 1)}},
        // Rows 0 and 1 play twice.
        {"a pattern loop", {0}, {{0, 1, 0, note}, {0, 1, 1, {.effect = 0xE, .param = 0x61}}},
         {startLine(rowFrame(1), 0, 1), startLine(rowFrame(3), 0, 1)}},
        {"a trigger with a sample change on one row", {0}, {{0, 0, 0, note}, {0, 1, 0, {.sample = 2, .period = 214}}},
         {startLine(rowFrame(0), 0, 1), startLine(rowFrame(1), 0, 2)}},
        {"a trigger with a sample offset on one row", {0},
         {{0, 0, 0, {.sample = 1, .period = 428, .effect = 9, .param = 2}}}, {startLine(rowFrame(0), 0, 1)}},
        {"a channel with no sample", {0}, {{0, 0, 0, {.period = 428}}, {0, 1, 0, {.effect = 9, .param = 1}}}, {}},
    };
    for (const Case& c : cases) {
        // The window is a count of frames, eight rows of six ticks, so a delayed or repeated row
        // leaves fewer rows of the pattern within it.
        EXPECT_EQ(walked(noteModule(c.order, c.cells), rowFrame(8)).notes, c.notes) << c.what;
    }
}

TEST(NoteEvents, AStartTellsTheSampleThePeriodAndTheVolumeAsItsTickLeftThem)
{
    // Sample 1's own volume is 48; the row sets 20, then slides down by 2 a tick.
    const ModuleBuilder mod = noteModule({0}, {{0, 0, 0, {.sample = 1, .period = 428, .effect = 0xC, .param = 20}},
                                               {0, 1, 0, {.sample = 2, .period = 214, .effect = 0xA, .param = 2}},
                                               {0, 2, 0, {.period = 320, .effect = 0xE, .param = 0x92}}});
    auto player = loadedPlayer(mod.build());
    struct Starts {
        // period16 is the period times 16: 428 is told as 6848.
        std::vector<std::tuple<std::uint64_t, unsigned, unsigned, unsigned>> got; // frame, sample, period16, volume
        void row(const RowStart&) {}
        void start(const NoteStart& s) { got.emplace_back(s.frame, s.sample, s.period16, s.volume); }
        void stop(const NoteStop&) {}
    } starts;
    (void)walkNotes(player->replay, player->module, rowFrame(3), starts);
    // Row 1 starts at sample 2's 64 and slides on ticks 1 to 5, giving 64 - 5 * 2 = 54. Row 2
    // names no sample, so its trigger keeps 54, and its retrigger every second tick starts the
    // note again on ticks 14 and 16, two and four ticks after the row's own tick 12.
    const std::vector<std::tuple<std::uint64_t, unsigned, unsigned, unsigned>> expected{
        {rowFrame(0), 1, 428 * 16, 20},
        {rowFrame(1), 2, 214 * 16, 64}, // the slide starts on the next tick
        {rowFrame(2), 2, 320 * 16, 54}, // five ticks of the slide, which this row ends
        {tickFrame(14), 2, 320 * 16, 54},
        {tickFrame(16), 2, 320 * 16, 54},
    };
    EXPECT_EQ(starts.got, expected);
}

// Frames count from each walk's first; as lines, from the whole walk's.
struct OffsetNotes : CollectedNotes {
    // Frames walked before the current piece; it must stay unchanged while a piece is being
    // walked.
    std::uint64_t base = 0;
    // Hides the base's start rather than overriding it, which works because the walk gets the
    // collector as an OffsetNotes. Taking the fact by value lets the frame be shifted. Rows are
    // not shifted, so only `notes` can be compared with a whole walk.
    void start(NoteStart s)
    {
        s.frame += base;
        CollectedNotes::start(s);
    }
    void stop(NoteStop s)
    {
        s.frame += base;
        CollectedNotes::stop(s);
    }
};

TEST(NoteEvents, AWalkInPiecesTellsWhatOneWalkTells)
{
    const std::vector<std::uint8_t> file = eventfulModule("M.K.");
    // Measured on a player of its own, so that both walks below begin from an untouched one.
    const std::uint64_t pass = framesInOnePass(*loadedPlayer(file), PassLimit);
    auto whole = loadedPlayer(file);
    CollectedNotes expected;
    (void)walkNotes(whole->replay, whole->module, pass, expected);
    // Without any notes the comparisons below would hold for a walk that tells nothing.
    ASSERT_FALSE(expected.notes.empty());
    // A piece of one frame ends a sample on the last frame of a span.
    for (const std::uint64_t piece : {std::uint64_t{1}, std::uint64_t{777}, std::uint64_t{2048}}) {
        auto player = loadedPlayer(file);
        OffsetNotes pieces;
        while (pieces.base < pass) {
            // `base` grows only after the walk returns, so the collector adds the piece's first
            // frame to every note in it. The last piece is cut to what remains, or notes past the
            // pass would be told too. Only the replay state passes from piece to piece, so it
            // alone must show whether a note is still sounding.
            pieces.base += walkNotes(player->replay, player->module, std::min(piece, pass - pieces.base), pieces);
        }
        EXPECT_EQ(pieces.notes, expected.notes) << "in pieces of " << piece;
    }
}

TEST(NoteEvents, TheRowsOfAPassAreTheRowsTheHeardReplayReports)
{
    auto player = loadedPlayer(eventfulModule("M.K."));
    const std::uint64_t pass = framesInOnePass(*player, PassLimit);
    HeardReplay heard;
    // Has to come before walkNotes, which moves player->replay on to the end of the pass.
    startHeardReplay(heard, player->replay, 0);
    CollectedNotes collected;
    ASSERT_EQ(walkNotes(player->replay, player->module, pass, collected), pass);
    ASSERT_FALSE(collected.rows.empty());
    EXPECT_EQ(collected.rows.front().frame, rowFrame(0));
    for (const RowStart& row : collected.rows) {
        // A target is a count of frames: following to row.frame alone would stop just before the
        // tick that reads the row.
        followToFrame(heard, player->module, row.frame + 1); // through the row's own tick
        const SongHeader& song = player->module.song;
        EXPECT_EQ(std::make_tuple(row.orderIndex, row.pattern, row.row),
                  std::make_tuple(heard.orderIndex, patternOfRowOffset(song, heard.rowOffset),
                                  rowOfRowOffset(song, heard.rowOffset)))
            << "at frame " << row.frame;
    }
    // Every row tick of the pass is told once: the heard replay reads as many.
    std::uint64_t rowTicks = 0;
    // A copy from a fresh player, since player->replay already stands at the pass's end; the copy
    // outlives the temporary player.
    ReplayState replay = loadedPlayer(eventfulModule("M.K."))->replay;
    (void)walkTicks(replay, player->module, pass, [&](std::uint64_t) {
        // A tick that leaves the counter at 0 is taken as one that reads a row.
        rowTicks += replay.clock.tickCounter == 0 ? 1 : 0;
        return true;
    }, NoMixing);
    // The loop above checks only rows that were told; the count also catches a row left out or
    // told twice.
    EXPECT_EQ(collected.rows.size(), rowTicks);
}

} // namespace
} // namespace qelmin::testing
