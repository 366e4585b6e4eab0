// The C API's song parts: the songs a module holds and starting one, against
// the core's parts and its render of a part started on a fresh load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "output/song_parts.h"
#include "output/song_pass.h"
#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

constexpr std::size_t PartBuffers = 12; // of each part compared

// Orders {0, 1, 2, 3}, pattern 1 jumping back to entry 0 on its row 10: parts
// start at entries 0 and 2. Each pattern plays its own note on its own
// channel, so a part started at the wrong entry or row sounds different.
std::vector<std::uint8_t> twoPartFile()
{
    ModuleBuilder mod;
    mod.sample(1, {.length = 64, .volume = 48, .repeatStart = 0, .repeatLength = 64, .data = {100, -80, 60, -40, 20}});
    mod.order({0, 1, 2, 3});
    for (unsigned pattern = 0; pattern < 4; ++pattern) {
        mod.cell(pattern, 0, pattern, {.sample = 1, .period = static_cast<std::uint16_t>(300 + 40 * pattern)});
        mod.cell(pattern, 2, (pattern + 1) % 4, {.sample = 1, .period = 500, .effect = 0xC, .param = 20});
    }
    mod.cell(1, 10, 0, {.effect = 0xB, .param = 0});
    return mod.build();
}

struct PartModule {
    const char* what;
    std::vector<std::uint8_t> file;
};

std::vector<PartModule> partModules()
{
    return {{"two parts", twoPartFile()}, {"busy, 4 channels", busyModule("M.K.")},
            {"busy, 12 channels", busyModule("12CH")}};
}

// The core's render of part `part` (from 1) started on a fresh load with
// `mask` muted.
std::vector<std::int16_t> coreRenderOfPart(const std::vector<std::uint8_t>& file, std::uint32_t part, std::uint32_t mask)
{
    auto core = loadedPlayer(file);
    core->muted = static_cast<ChannelMask>(mask);
    startSongPart(*core, findSongParts(*core, QELMIN_PASS_LIMIT).parts[part - 1].startOrder);
    return interleavedSamples(*core, PartBuffers);
}

TEST(ApiSongParts, CountsAndFactsAreTheCoresParts)
{
    for (const PartModule& module : partModules()) {
        const SongParts expected = findSongParts(*loadedPlayer(module.file), QELMIN_PASS_LIMIT);
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), module.file.data(), module.file.size()), QELMIN_PLAYABLE);
        (void)apiStream(block.get(), {5000}); // measured from load, whatever has been played
        ASSERT_EQ(qelmin_song_part_count(block.get()), expected.count) << module.what;
        for (std::uint32_t k = 1; k <= expected.count; ++k) {
            const SongPart& part = expected.parts[k - 1];
            EXPECT_EQ(qelmin_song_part_start_order(block.get(), k), part.startOrder) << module.what << ", part " << k;
            EXPECT_EQ(qelmin_song_part_frames(block.get(), k), part.pass.frames) << module.what << ", part " << k;
            EXPECT_LT(part.pass.frames, QELMIN_PASS_LIMIT) << module.what << ", part " << k;
        }
        EXPECT_EQ(qelmin_song_part_start_order(block.get(), expected.count + 1), 0u) << module.what;
        EXPECT_EQ(qelmin_song_part_frames(block.get(), 0), 0u) << module.what;
    }
    // The small module's parts, as the rule gives them: entry 0 to row 10 of
    // entry 1, then entries 2 and 3 to the song's end, rows of 6 ticks of
    // 3528 output bytes, ending before the frame of the next row tick.
    const std::vector<std::uint8_t> file = twoPartFile();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_song_part_count(block.get()), 2u);
    EXPECT_EQ(qelmin_song_part_start_order(block.get(), 1), 0u);
    EXPECT_EQ(qelmin_song_part_start_order(block.get(), 2), 2u);
    EXPECT_EQ(qelmin_song_part_frames(block.get(), 1), (3528u * (1 + 6 * 75) + 3) / 4 - 1);
    EXPECT_EQ(qelmin_song_part_frames(block.get(), 2), (3528u * (1 + 6 * 128) + 3) / 4 - 1);
    EXPECT_EQ(qelmin_song_part_frames(block.get(), 1), qelmin_pass_frames(block.get())); // part 1 is the load's song
}

// Every part started after some play: from its first frame the stream is the
// core's part started on a fresh load, and position, song position and what
// is heard count from the part's start.
TEST(ApiSongParts, StartedPartPlaysAsAFreshLoadStartedThere)
{
    for (const PartModule& module : partModules()) {
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), module.file.data(), module.file.size()), QELMIN_PLAYABLE);
        const std::uint32_t count = qelmin_song_part_count(block.get());
        for (std::uint32_t part = count; part >= 1; --part) {
            SCOPED_TRACE(::testing::Message() << module.what << ", part " << part);
            (void)apiStream(block.get(), {3001});
            ASSERT_EQ(qelmin_start_song_part(block.get(), part), 0);
            const std::uint32_t start = qelmin_song_part_start_order(block.get(), part);
            EXPECT_EQ(qelmin_position(block.get()), 0u);
            EXPECT_EQ(qelmin_order_index(block.get()), start);
            EXPECT_EQ(qelmin_row(block.get()), 0u);
            EXPECT_EQ(qelmin_heard_order_index(block.get()), start);
            EXPECT_EQ(qelmin_pass_frames(block.get()), qelmin_song_part_frames(block.get(), part));
            EXPECT_EQ(apiStream(block.get(), {1, 2047, 700, PartBuffers * 2048 - 2748}),
                      coreRenderOfPart(module.file, part, 0));
            EXPECT_EQ(qelmin_position(block.get()), PartBuffers * 2048);
        }
    }
}

// Started mid-play after a seek and a new mute mask: the mask stays, and
// seeks (forward, back, and after a skip) count frames of the part from its
// start, as do the passes measured.
TEST(ApiSongParts, SeeksAndMaskAfterAStartCountFromThePart)
{
    constexpr std::uint32_t Mask = 0b0101;
    for (const PartModule& module : partModules()) {
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), module.file.data(), module.file.size()), QELMIN_PLAYABLE);
        const std::uint32_t count = qelmin_song_part_count(block.get());
        for (std::uint32_t part = 1; part <= count; ++part) {
            SCOPED_TRACE(::testing::Message() << module.what << ", part " << part);
            const std::vector<std::int16_t> expected = coreRenderOfPart(module.file, part, Mask);
            qelmin_seek(block.get(), 70000);
            (void)apiStream(block.get(), {1000});
            ASSERT_EQ(qelmin_set_mute_mask(block.get(), Mask), 0);
            (void)apiStream(block.get(), {500});
            ASSERT_EQ(qelmin_start_song_part(block.get(), part), 0);
            EXPECT_EQ(qelmin_mute_mask(block.get()), Mask);
            EXPECT_EQ(apiStream(block.get(), {PartBuffers * 2048}), expected);

            struct Seek {
                const char* what;
                bool skipFirst;
                std::uint64_t frame;
            };
            const Seek seeks[] = {{"back", false, 5000}, {"forward", false, 9 * 2048 + 3}, {"after a skip", true, 2048}};
            for (const Seek& seek : seeks) {
                if (seek.skipFirst) {
                    (void)qelmin_skip(block.get());
                }
                qelmin_seek(block.get(), seek.frame);
                const std::vector<std::int16_t> stream = apiStream(block.get(), {2048});
                EXPECT_TRUE(std::equal(stream.begin(), stream.end(), expected.begin() + 2 * seek.frame)) << seek.what;
            }

            auto core = loadedPlayer(module.file);
            const SongPart expectedPart = findSongParts(*core, QELMIN_PASS_LIMIT).parts[part - 1];
            EXPECT_EQ(qelmin_restart_order(block.get()), expectedPart.pass.restartOrder);
            startSongPart(*core, expectedPart.startOrder);
            EXPECT_EQ(qelmin_passes_frames(block.get(), 2),
                      measurePasses(core->module, core->replay, 2, 2 * QELMIN_PASS_LIMIT).frames);
            ASSERT_EQ(qelmin_set_mute_mask(block.get(), 0), 0);
        }
    }
}

// Separation and volume stay as set across a start, as across a seek.
TEST(ApiSongParts, SeparationAndVolumeStayAsSet)
{
    const std::vector<std::uint8_t> file = twoPartFile();
    Block setBefore;
    ASSERT_EQ(qelmin_load(setBefore.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_set_separation(setBefore.get(), 40), 0);
    ASSERT_EQ(qelmin_set_volume(setBefore.get(), 30), 0);
    (void)apiStream(setBefore.get(), {3000});
    ASSERT_EQ(qelmin_start_song_part(setBefore.get(), 2), 0);

    Block setAfter;
    ASSERT_EQ(qelmin_load(setAfter.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_start_song_part(setAfter.get(), 2), 0);
    const std::vector<std::int16_t> asMixed = apiStream(setAfter.get(), {4096});
    ASSERT_EQ(qelmin_start_song_part(setAfter.get(), 2), 0);
    ASSERT_EQ(qelmin_set_separation(setAfter.get(), 40), 0);
    ASSERT_EQ(qelmin_set_volume(setAfter.get(), 30), 0);
    const std::vector<std::int16_t> narrowAndQuiet = apiStream(setAfter.get(), {4096});
    ASSERT_NE(narrowAndQuiet, asMixed);
    EXPECT_EQ(apiStream(setBefore.get(), {4096}), narrowAndQuiet);
}

// A part that does not exist, or no song to hold one, is refused and changes
// nothing: play goes on as if the call had not been made.
TEST(ApiSongParts, BadPartsAreRefusedAndChangeNothing)
{
    const std::vector<std::uint8_t> file = twoPartFile();
    Block untouched;
    ASSERT_EQ(qelmin_load(untouched.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_start_song_part(untouched.get(), 2), 0);
    const std::vector<std::int16_t> expected = apiStream(untouched.get(), {3000, 5000});

    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_start_song_part(block.get(), 2), 0);
    EXPECT_EQ(qelmin_heard_order_index(block.get()), 2u); // started before any frame was handed out
    std::vector<std::int16_t> stream = apiStream(block.get(), {3000});
    for (const std::uint32_t part : {0u, 3u, 256u, ~0u}) {
        EXPECT_EQ(qelmin_start_song_part(block.get(), part), QELMIN_BAD_ARGUMENT) << part;
    }
    EXPECT_EQ(qelmin_position(block.get()), 3000u);
    EXPECT_EQ(qelmin_pass_frames(block.get()), qelmin_song_part_frames(block.get(), 2));
    const std::vector<std::int16_t> rest = apiStream(block.get(), {5000});
    stream.insert(stream.end(), rest.begin(), rest.end());
    EXPECT_EQ(stream, expected);

    EXPECT_EQ(qelmin_start_song_part(nullptr, 1), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_song_part_count(nullptr), 0u);
    EXPECT_EQ(qelmin_song_part_start_order(nullptr, 1), 0u);
    EXPECT_EQ(qelmin_song_part_frames(nullptr, 1), 0u);

    ModuleBuilder empty;
    empty.songLength(0);
    const std::vector<std::uint8_t> emptyFile = empty.build();
    ASSERT_EQ(qelmin_load(block.get(), emptyFile.data(), emptyFile.size()), QELMIN_EMPTY_SONG);
    EXPECT_EQ(qelmin_song_part_count(block.get()), 0u);
    EXPECT_EQ(qelmin_song_part_frames(block.get(), 1), 0u);
    EXPECT_EQ(qelmin_start_song_part(block.get(), 1), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_position(block.get()), 0u);
}

} // namespace
} // namespace qelmin::testing
