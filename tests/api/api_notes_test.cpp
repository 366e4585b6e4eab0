// The C API's notes: the facts of the frames each render call hands out,
// against the core's walk of the same frames.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <tuple>
#include <vector>

#include "output/note_events.h"
#include "output/song_pass.h"
#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/eventful_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

using StartFact = std::tuple<std::uint64_t, unsigned, unsigned, unsigned, unsigned>; // frame, channel, sample, period16, volume
using StopFact = std::tuple<std::uint64_t, unsigned>;
using RowFact = std::tuple<std::uint64_t, unsigned, unsigned, unsigned>; // frame, order, pattern, row

// Collects facts for comparison, both those walkNotes reports through the three methods and those
// read from the API's arrays. Each kind has its own list, so the order within a kind is compared
// but not the order between kinds.
struct Facts {
    std::vector<StartFact> starts;
    std::vector<StopFact> stops;
    std::vector<RowFact> rows;

    void row(const RowStart& r) { rows.emplace_back(r.frame, r.orderIndex, r.pattern, r.row); }
    void start(const NoteStart& s) { starts.emplace_back(s.frame, s.channel, s.sample, s.period16, s.volume); }
    void stop(const NoteStop& s) { stops.emplace_back(s.frame, s.channel); }
};

// The core's facts of the first `frames` frames from load, those from
// `from` on.
Facts coreFacts(const std::vector<std::uint8_t>& file, std::uint64_t frames, std::uint64_t from = 0)
{
    auto player = loadedPlayer(file);
    // The walk begins at load even when `from` is later, because what sounds there depends on the
    // rows before it. The earlier facts are dropped afterwards.
    Facts all;
    (void)walkNotes(player->replay, player->module, frames, all);
    Facts later;
    // The frame comes first in each tuple, and a fact on frame `from` itself is kept.
    std::copy_if(all.starts.begin(), all.starts.end(), std::back_inserter(later.starts),
                 [from](const StartFact& f) { return std::get<0>(f) >= from; });
    std::copy_if(all.stops.begin(), all.stops.end(), std::back_inserter(later.stops),
                 [from](const StopFact& f) { return std::get<0>(f) >= from; });
    std::copy_if(all.rows.begin(), all.rows.end(), std::back_inserter(later.rows),
                 [from](const RowFact& f) { return std::get<0>(f) >= from; });
    return later;
}

// Room for every fact of a call of a few thousand frames.
struct NoteArrays {
    std::array<qelmin_note_start, 256> starts;
    std::array<qelmin_note_stop, 256> stops;
    std::array<qelmin_row_start, 64> rows;
    // For each kind an array, its capacity and two counters that the call fills in. The pointers
    // lead into the arrays above, so a copy of this struct would still point at the original's.
    qelmin_notes notes{starts.data(), starts.size(), 0, 0, stops.data(), stops.size(), 0, 0, rows.data(), rows.size(), 0, 0};

    void addTo(Facts& facts) const
    {
        // A fact missed for want of room would look like a wrong fact later, so it is reported
        // here first.
        EXPECT_EQ(notes.starts_missed + notes.stops_missed + notes.rows_missed, 0u);
        for (std::size_t i = 0; i < notes.start_count; ++i) {
            facts.starts.emplace_back(starts[i].frame, starts[i].channel, starts[i].sample, starts[i].period16,
                                      starts[i].volume);
        }
        for (std::size_t i = 0; i < notes.stop_count; ++i) {
            facts.stops.emplace_back(stops[i].frame, stops[i].channel);
        }
        for (std::size_t i = 0; i < notes.row_count; ++i) {
            facts.rows.emplace_back(rows[i].frame, rows[i].order_index, rows[i].pattern, rows[i].row);
        }
    }
};

// The facts of qelmin_render_noting over calls of the chunks' frame counts, in turn.
Facts apiFacts(qelmin_player* player, std::uint64_t frames, const std::vector<std::size_t>& chunks)
{
    Facts facts;
    NoteArrays arrays;
    std::vector<std::int16_t> samples;
    for (std::size_t done = 0, k = 0; done < frames; ++k) {
        // The last call is cut to what remains: 6000 frames in chunks of 700, 3 and 5000 end with
        // a call of 297.
        const std::size_t chunk = std::min<std::uint64_t>(chunks[k % chunks.size()], frames - done);
        samples.resize(2 * chunk);
        qelmin_render_noting(player, samples.data(), chunk, &arrays.notes);
        // The next call overwrites the same arrays, so they are emptied into `facts` after each
        // one.
        arrays.addTo(facts);
        done += chunk;
    }
    return facts;
}

void expectSameFacts(const Facts& got, const Facts& expected, const char* what)
{
    EXPECT_EQ(got.starts, expected.starts) << what;
    EXPECT_EQ(got.stops, expected.stops) << what;
    EXPECT_EQ(got.rows, expected.rows) << what;
}

TEST(ApiNotes, EachCallTellsTheFactsOfItsFramesAsTheCoreWalksThem)
{
    const std::vector<std::uint8_t> file = eventfulModule("M.K.");
    // One pass of the song, counted on a player of its own so that the count disturbs no other.
    const std::uint64_t pass = framesInOnePass(*loadedPlayer(file), PassLimit);
    const Facts expected = coreFacts(file, pass);
    // Empty lists would match an API that reports nothing, so the module has to yield starts and
    // stops.
    ASSERT_FALSE(expected.starts.empty());
    ASSERT_FALSE(expected.stops.empty());
    // Frames one by one put each fact in a call of its own. With 881 and 1, the first tick, on
    // frame 881, falls in the second call, and at the default tempo the next, on 1763, falls in
    // the fourth.
    const std::vector<std::size_t> chunkings[] = {{2048}, {1}, {700, 3, 5000}, {881, 1}};
    for (const std::vector<std::size_t>& chunks : chunkings) {
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        expectSameFacts(apiFacts(block.get(), pass, chunks), expected, ("from load in chunks of " + std::to_string(chunks[0])).c_str());
    }
    // From a seek, the facts of the frames from there on.
    const std::uint64_t seek = pass / 3;
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    qelmin_seek(block.get(), seek);
    Facts afterSeek = apiFacts(block.get(), pass - seek, {1000});
    // Frames are counted from load, not from the seek, so the facts compare with the core's
    // without any shift.
    expectSameFacts(afterSeek, coreFacts(file, pass, seek), "after a seek");
}

TEST(ApiNotes, WhatDoesNotFitIsCounted)
{
    const std::vector<std::uint8_t> file = eventfulModule("M.K.");
    const std::uint64_t frames = 20000;
    const Facts expected = coreFacts(file, frames);
    // With room for one start, a second is needed for anything to be missed.
    ASSERT_GE(expected.starts.size(), 2u);
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    qelmin_note_start start{};
    // The sevens stand for leftovers of an earlier call: the counters must be set anew, not added
    // to. Stops and rows get no array at all, with capacity 0.
    qelmin_notes notes{&start, 1, 7, 7, nullptr, 0, 7, 7, nullptr, 0, 7, 7};
    std::vector<std::int16_t> samples(2 * frames);
    qelmin_render_noting(block.get(), samples.data(), frames, &notes);
    EXPECT_EQ(notes.start_count, 1u);
    // The first start is kept and the later ones are counted, so stored and missed together make
    // up the core's total.
    EXPECT_EQ(notes.starts_missed, expected.starts.size() - 1);
    EXPECT_EQ(std::make_tuple(start.frame, start.channel, start.sample, start.period16, start.volume),
              expected.starts.front());
    EXPECT_EQ(std::make_pair(notes.stop_count, notes.stops_missed), std::make_pair(std::size_t{0}, expected.stops.size()));
    EXPECT_EQ(std::make_pair(notes.row_count, notes.rows_missed), std::make_pair(std::size_t{0}, expected.rows.size()));
    // The sound is qelmin_render's.
    Block plain;
    ASSERT_EQ(qelmin_load(plain.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // Compared inside EXPECT_TRUE so that a failure does not print the 40000 samples.
    EXPECT_TRUE(apiStream(plain.get(), {frames}) == samples);
}

TEST(ApiNotes, RowsAfterASkipAreTheRowsHeard)
{
    const std::vector<std::uint8_t> file = eventfulModule("M.K.");
    Block block;
    qelmin_player* player = block.get();
    ASSERT_EQ(qelmin_load(player, file.data(), file.size()), QELMIN_PLAYABLE);
    NoteArrays arrays;
    std::int16_t frame[2];
    unsigned rowsSeen = 0;
    // One frame a call, so the heard position asked for after the call belongs to exactly the
    // frame that was rendered.
    for (std::uint64_t f = 0; f < 60000; ++f) {
        if (f == 9000) {
            (void)qelmin_skip(player); // made by the replay up to a block ahead, heard later
        }
        qelmin_render_noting(player, frame, 1, &arrays.notes);
        // No two rows can begin on the same frame.
        ASSERT_LE(arrays.notes.row_count, 1u);
        if (arrays.notes.row_count == 1) {
            ++rowsSeen;
            const qelmin_row_start& row = arrays.rows[0];
            // The frame number runs on through the skip: it counts the frames handed out, not the
            // place in the song.
            EXPECT_EQ(row.frame, f);
            EXPECT_EQ(std::make_tuple(row.order_index, row.pattern, row.row),
                      std::make_tuple(qelmin_heard_order_index(player), qelmin_heard_pattern(player),
                                      qelmin_heard_row(player)))
                << "at frame " << f;
        }
    }
    // The comparisons above run only when a row begins, so this makes sure that enough did. At
    // speed 6 and the default tempo a row lasts 5292 frames, and 60000 frames hold about eleven.
    EXPECT_GT(rowsSeen, 8u);
}

TEST(ApiNotes, AnEmptySongOrNoArraysTellNothing)
{
    const std::vector<std::uint8_t> empty = [] {
        ModuleBuilder mod;
        mod.songLength(0);
        return mod.build();
    }();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), empty.data(), empty.size()), QELMIN_EMPTY_SONG);
    NoteArrays arrays;
    // Leftovers that the call has to clear even though the song has nothing to tell.
    arrays.notes.start_count = arrays.notes.rows_missed = 5;
    std::vector<std::int16_t> samples(2 * 4096);
    qelmin_render_noting(block.get(), samples.data(), 4096, &arrays.notes);
    EXPECT_EQ(arrays.notes.start_count + arrays.notes.rows_missed + arrays.notes.row_count, 0u);
    // A null player and, below, null notes must both be taken without a crash; there is no result
    // to check.
    qelmin_render_noting(nullptr, samples.data(), 4096, &arrays.notes);
    qelmin_render_noting(block.get(), samples.data(), 4096, nullptr);
}

TEST(ApiNotes, APeriodsMidiNoteIsTheNearestByOneMapping)
{
    // A period in sixteenths, as the note facts give it, and the note expected for it.
    struct Case {
        std::uint32_t period16;
        unsigned note;
    };
    // Halving the period raises the note by 12. Between octaves the distance is 12 times the
    // base-2 logarithm of the ratio: 428 / 404 gives 0.999, hence 61. The result is held within 0
    // and 127: a period16 of 1 would come out near 213, and the last case near -27.
    constexpr Case cases[] = {
        {428 * 16, 60},      // middle C
        {214 * 16, 72},      // an octave up
        {856 * 16, 48},      // an octave down
        {404 * 16, 61},      // a semitone up, to the nearest
        {1, 127},            // above the highest note
        {0, 127},            // no period: damaged data
        {0x10000 * 16, 0},   // no period a channel plays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qelmin_midi_note(c.period16), c.note) << c.period16;
    }
}

} // namespace
} // namespace qelmin::testing
