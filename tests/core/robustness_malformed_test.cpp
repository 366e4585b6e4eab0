// Damaged and hostile module files, loaded and played as the player does:
// each one plays for three seconds without a fault and with every invariant
// holding after every buffer, and where the outcome is known, it is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>

#include "output/render_buffer.h"
#include "testing/checked_play.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

// What one played file leaves behind for its case to check. The player is kept alive so that a
// case can look at the state after the last buffer. A file that is not playable leaves samples
// empty and loudestBuffer at -1.
struct Outcome {
    std::unique_ptr<Player> player;
    std::string console;
    bool playable = false;
    std::vector<std::int16_t> samples; // left, right, left, …
    int loudestBuffer = -1;            // the last buffer with a sample not 0
    std::uint32_t highestPattern = 0;  // of the rows played, at the buffers' ends
    // Tells a channel that runs over missing data, and so gives only zeros, from one that was
    // never started.
    bool channelSounded = false;       // some channel had a mix volume at a buffer's end
};

// Loads the file and renders PlayedBuffers buffers, checking the invariants after each one. The
// checks are EXPECTs, so a broken invariant is reported and the case's own checks still run.
Outcome play(const std::vector<std::uint8_t>& file)
{
    Outcome outcome;
    outcome.player = playerWithImage(file);
    const ParseReport report = loadSong(*outcome.player);
    outcome.playable = report.playable;
    // The assignment copies the text into the string while the temporary that view() looks into
    // still exists.
    outcome.console = diagnosticsText(report).view();
    if (!outcome.playable) {
        return outcome;
    }
    std::array<std::uint8_t, BufferBytes> buffer;
    for (unsigned b = 0; b < testing::PlayedBuffers; ++b) {
        renderBuffer(*outcome.player, buffer);
        EXPECT_EQ(testing::checkInvariants(*outcome.player, b + 1), "");
        for (std::size_t i = 0; i < BufferBytes; i += 2) {
            // Samples are stored low byte first. The cast brings back the sign: bytes 00 80 join
            // to 0x8000, which is -32768.
            const auto sample = static_cast<std::int16_t>(buffer[i] | buffer[i + 1] << 8);
            outcome.samples.push_back(sample);
            outcome.loudestBuffer = sample != 0 ? static_cast<int>(b) : outcome.loudestBuffer;
        }
        const SongHeader& song = outcome.player->module.song;
        // rowOffset counts bytes from the start of the pattern data, so whole patterns divide out:
        // with 1024-byte patterns, offset 2064 lies in pattern 2.
        outcome.highestPattern =
            std::max(outcome.highestPattern, outcome.player->replay.position.rowOffset / song.patternSize);
        for (unsigned c = 0; c < song.channelCount; ++c) {
            outcome.channelSounded |= outcome.player->replay.channels[c].mixCurrent != 0;
        }
    }
    return outcome;
}

// An outcome without samples counts as silent too, so this alone does not show that the file was
// played.
bool silent(const Outcome& outcome)
{
    return std::all_of(outcome.samples.begin(), outcome.samples.end(), [](std::int16_t s) { return s == 0; });
}

// The console's number format: 31 gives "0000001F", a space, CR and LF. That is 11 characters and
// the terminator, which fits the 16 bytes.
std::string hexLine(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X \r\n", value);
    return text;
}

// The console text expected before any repair message. A file whose tag is not recognised is
// reported with this one, even when it is too short to play.
const std::string UntaggedHeader = "channels: " + hexLine(4) + "samples: " + hexLine(15);
const std::string TaggedHeader = "channels: " + hexLine(4) + "samples: " + hexLine(31);

// With a constant value that is not 0, a zero in the output points to missing data and not to a
// quiet spot in the sample.
std::vector<std::int8_t> constant(std::uint32_t length, std::int8_t value)
{
    return std::vector<std::int8_t>(length, value);
}

// A tagged song of two patterns whose note on row 0 plays sample 1, a
// 2000-byte sample of constant value 64 that loops over its last 500 bytes.
ModuleBuilder songWithLoudSample()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 2000, .volume = 64, .repeatStart = 1500, .repeatLength = 500, .data = constant(2000, 64)});
    // The second entry adds an empty pattern between the note and the sample data, which therefore
    // starts at 1084 + 2 * 1024 = 3132. A cut can then remove all sample data and leave the note.
    mod.order({0, 1});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    return mod;
}

// The song title is the first thing a channel without sample data would
// read if it read the image at all; make it loud.
std::vector<std::uint8_t> withLoudTitle(std::vector<std::uint8_t> file)
{
    // The file must hold at least the 20 title bytes.
    std::fill(file.begin(), file.begin() + 20, 0x40);
    return file;
}

// The size must not exceed the file's own, because resize would then append zeros and not cut.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> file, std::size_t size)
{
    file.resize(size);
    return file;
}

// One row of the table. The file is built only when its case runs, so checks inside the builder
// are reported under that case's name.
struct MalformedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    std::function<void(const Outcome&)> expect;
};

const MalformedCase MalformedCases[] = {
    {"empty file", [] { return std::vector<std::uint8_t>{}; },
     [](const Outcome& o) {
         EXPECT_FALSE(o.playable);
         EXPECT_EQ(o.console, UntaggedHeader);
     }},
    {"one byte", [] { return std::vector<std::uint8_t>{0x2A}; },
     [](const Outcome& o) {
         EXPECT_FALSE(o.playable);
         EXPECT_EQ(o.console, UntaggedHeader);
     }},
    {"cut inside the sample headers: no tag left, the song length byte is gone",
     [] { return cut(songWithLoudSample().build(), 300); },
     [](const Outcome& o) {
         // Byte 300 lies in the tenth sample header. Without the tag at 1080 the 15-sample layout
         // applies, and its song length byte would be at 470.
         EXPECT_FALSE(o.playable);
         EXPECT_EQ(o.console, UntaggedHeader);
     }},
    {"untagged, cut inside the order table: plays empty patterns",
     [] {
         ModuleBuilder mod{""};
         mod.sample(1, {.length = 200, .data = constant(200, 64)});
         mod.order({0, 1, 2});
         mod.cell(0, 0, 0, {.sample = 1, .period = 428});
         // With 15 samples the song length is at byte 470 and the order table starts at 472. Size
         // 474 keeps the length of 3 and two order entries, but drops the third entry, the
         // patterns and the sample.
         return cut(mod.build(), 474);
     },
     [](const Outcome& o) {
         EXPECT_TRUE(o.playable);
         EXPECT_EQ(o.player->module.song.songLength, 3u);
         EXPECT_TRUE(silent(o));
     }},
    {"cut inside the patterns: the note plays silence where the sample is missing",
     [] { return cut(songWithLoudSample().build(), 1084 + 1024 + 100); },
     [](const Outcome& o) {
         EXPECT_TRUE(o.playable);
         // The cut at 2208 lies in the second pattern, so the note in the first one survives and
         // starts the channel. This check shows that the silence comes from the missing data.
         EXPECT_TRUE(o.channelSounded);
         EXPECT_TRUE(silent(o));
     }},
    {"cut inside the sample data: sound up to the cut, silence in the missing loop",
     [] {
         const ModuleBuilder mod = songWithLoudSample();
         return cut(mod.build(), mod.sampleDataOffset(1) + 1000);
     },
     [](const Outcome& o) {
         // At period 428 the first 1000 bytes last about 5000 frames, the
         // first pass about 10,000; the loop lies wholly past the cut.
         EXPECT_GE(o.loudestBuffer, 1);
         // Buffers count from 0: the sound must reach the second buffer and must have ended by the
         // fifth, since the data stops halfway through the first pass.
         EXPECT_LE(o.loudestBuffer, 4);
         // Running into missing data does not stop the channel; it goes on looping over silence.
         EXPECT_EQ(o.player->replay.channels[0].playState, Looping);
         EXPECT_TRUE(o.channelSounded);
     }},
    {"larger than the image: file bytes past it are not played",
     [] {
         // Samples 1 … 12 fill the image so that sample 13 starts 100 bytes
         // before its end after a sample offset of FF.
         ModuleBuilder mod{"M.K."};
         // 131070 is the longest sample a header can state: 65535 words of two bytes.
         for (unsigned slot = 1; slot <= 11; ++slot) {
             mod.sample(slot, {.length = 131070});
         }
         mod.sample(12, {.length = 63606});
         mod.sample(13, {.length = 131070, .volume = 64});
         mod.order({0});
         mod.cell(0, 0, 0, {.sample = 13, .period = 113, .effect = 9, .param = 0xFF});
         std::vector<std::uint8_t> file = mod.build();
         // Sample 13 starts at 2108 + 11 * 131070 + 63606 = 1507484. The offset of 0xFF00 = 65280
         // bytes and the last 100 bytes bring that to 1572864, the image size. A change to any
         // length above breaks this sum.
         EXPECT_EQ(mod.sampleDataOffset(13) + 0xFF00 + 100, ModuleImageSize);
         // Leaves 64 KiB of file behind the image. The fill makes it loud, so playing any of it
         // would be heard.
         file.resize(ModuleImageSize + 0x10000);
         std::fill(file.begin() + mod.sampleDataOffset(1), file.end(), 0x40);
         return file;
     },
     [](const Outcome& o) {
         // The first row tick comes on frame 882; the 100 bytes left take
         // about 140 frames at period 113, the rest reads as 0.
         EXPECT_NE(o.samples[2 * 900], 0);
         // Index 2 * frame is the left sample. The step is 5319479 / (113 * 16) = 2942, or 0.72
         // bytes a frame in 12-bit fixed point, so 100 bytes end near frame 882 + 140 = 1022,
         // between the two frames checked.
         EXPECT_EQ(o.samples[2 * 1200], 0);
         EXPECT_EQ(o.loudestBuffer, 0);
     }},
    {"all bytes 0xFF",
     [] { return std::vector<std::uint8_t>(ModuleImageSize, 0xFF); },
     [](const Outcome& o) {
         // Every slot's loop starts at its full length and is moved back;
         // cells name sample 255, an empty slot, so nothing sounds.
         std::string expected = UntaggedHeader;
         // The unrecognised tag selects the 15-slot layout, and the messages come in slot order.
         for (unsigned slot = 1; slot <= 15; ++slot) {
             // The backslash keeps the question marks and the parenthesis from forming a trigraph,
             // which older language modes replace with a bracket.
             expected += "(why does my loop run beyond end of sample??\?) " + hexLine(slot);
         }
         EXPECT_EQ(o.console, expected);
         EXPECT_EQ(o.player->module.song.songLength, 255u);
         // The count is the highest order entry plus one: 255 + 1.
         EXPECT_EQ(o.player->module.song.patternCount, 256u);
         EXPECT_EQ(o.player->replay.channels[0].sampleNumber, 255);
         EXPECT_TRUE(silent(o));
     }},
    {"order table naming pattern 255",
     [] {
         ModuleBuilder mod{"M.K."};
         mod.sample(1, {.length = 2000, .data = constant(2000, 64)});
         mod.order({0, 255});
         mod.cell(0, 0, 0, {.effect = 0xD, .param = 0});
         // Speed 1 together with the break ends pattern 0 after a single tick, so pattern 255 is
         // reached at once.
         mod.cell(0, 0, 1, {.effect = 0xF, .param = 1});
         mod.cell(255, 0, 2, {.sample = 1, .period = 428});
         return mod.build();
     },
     [](const Outcome& o) {
         EXPECT_EQ(o.player->module.song.patternCount, 256u);
         // The only note stands in pattern 255, so this number can come only from there.
         EXPECT_EQ(o.player->replay.channels[2].sampleNumber, 1);
         EXPECT_FALSE(silent(o));
     }},
    {"sample lengths adding up far past the image: their data reads as silence",
     [] {
         ModuleBuilder mod{"M.K."};
         for (unsigned slot = 1; slot <= 31; ++slot) {
             mod.sample(slot, {.length = 131070, .volume = 64, .repeatStart = 0, .repeatLength = 131070});
         }
         mod.order({0});
         mod.cell(0, 0, 0, {.sample = 20, .period = 113});
         mod.cell(0, 0, 1, {.sample = 31, .period = 113});
         std::vector<std::uint8_t> file = mod.build();
         file.resize(ModuleImageSize); // what lies inside the image is loud
         std::fill(file.begin() + mod.sampleDataOffset(1), file.end(), 0x40);
         return file;
     },
     [](const Outcome& o) {
         // Nineteen samples come before this one: 2108 + 19 * 131070 = 2492438, well past the
         // image end at 1572864.
         EXPECT_GT(o.player->module.samples[20].start, ModuleImageSize);
         EXPECT_TRUE(o.channelSounded);
         EXPECT_TRUE(silent(o));
     }},
    {"tone portamento with speed 0 and no target: the step stays",
     [] {
         ModuleBuilder mod{"M.K."};
         mod.sample(1, {.length = 2000, .volume = 64, .repeatStart = 0, .repeatLength = 2000,
                        .data = constant(2000, 64)});
         mod.order({0});
         mod.cell(0, 0, 0, {.sample = 1, .period = 428});
         // With no target set, this effect leaves the channel at period 0. The next two rows then
         // work on that period, where computing a step would divide by zero.
         mod.cell(0, 1, 0, {.effect = 3, .param = 0});
         mod.cell(0, 2, 0, {.effect = 0, .param = 0x47}); // arpeggio on period 0
         mod.cell(0, 3, 0, {.effect = 4, .param = 0x88}); // vibrato on period 0
         return mod.build();
     },
     [](const Outcome& o) {
         const ChannelState& channel = o.player->replay.channels[0];
         EXPECT_EQ(channel.period16, 0);
         // The step still comes from the note on row 0: 5319479 / 6848 = 776, about 0.19 bytes a
         // frame.
         EXPECT_EQ(channel.step, 5319479u / (428 * 16));
         EXPECT_FALSE(silent(o));
     }},
    {"sample number above the slot count of an untagged module, given a volume",
     [] {
         ModuleBuilder mod{""};
         mod.sample(1, {.length = 2000, .data = constant(2000, 64)});
         mod.order({0});
         // An untagged module has 15 slots, so 20 names none. The volume command rules out a
         // volume of 0 as the reason for the silence.
         mod.cell(0, 0, 0, {.sample = 20, .period = 428, .effect = 0xC, .param = 64});
         return withLoudTitle(mod.build());
     },
     [](const Outcome& o) {
         // The channel remembers the number as written in the cell, although no slot belongs to
         // it.
         EXPECT_EQ(o.player->replay.channels[0].sampleNumber, 20);
         EXPECT_EQ(o.player->replay.channels[0].playState, Stopped);
         EXPECT_TRUE(silent(o));
     }},
    {"sample numbers above 31 act as an empty slot",
     [] {
         ModuleBuilder mod{"M.K."};
         mod.sample(1, {.length = 2000, .data = constant(2000, 64)});
         mod.order({0});
         mod.cell(0, 0, 0, {.sample = 32, .period = 428});
         mod.cell(0, 0, 1, {.sample = 0xFF, .period = 428, .effect = 0xC, .param = 64});
         return withLoudTitle(mod.build());
     },
     [](const Outcome& o) {
         for (unsigned c : {0u, 1u}) {
             const ChannelState& channel = o.player->replay.channels[c];
             // Start and end are both 0, so there is no range to play, and the loud title at
             // offset 0 must not be heard.
             EXPECT_EQ(channel.sampleStart, 0u) << c;
             EXPECT_EQ(channel.endLimit, 0u) << c;
         }
         // Checked on channel 0 alone, because the cell on channel 1 sets a volume of its own.
         EXPECT_EQ(o.player->replay.channels[0].volume, 0);
         EXPECT_TRUE(silent(o));
     }},
    {"sample offset and volume on a channel that never had a sample",
     [] {
         ModuleBuilder mod{"M.K."};
         mod.sample(1, {.length = 2000, .data = constant(2000, 64)});
         mod.order({0});
         // Gives a period and an offset of 256 bytes but no sample number, so there is nothing the
         // offset could apply to.
         mod.cell(0, 0, 0, {.period = 428, .effect = 9, .param = 0x01});
         mod.cell(0, 1, 0, {.effect = 0xC, .param = 64});
         return withLoudTitle(mod.build());
     },
     [](const Outcome& o) {
         EXPECT_EQ(o.player->replay.channels[0].sampleNumber, 0);
         // The volume command takes effect without a sample, yet it does not start the channel.
         EXPECT_EQ(o.player->replay.channels[0].volume, 64);
         EXPECT_EQ(o.player->replay.channels[0].playState, Stopped);
         EXPECT_TRUE(silent(o));
     }},
    {"a loop shorter than the step stays inside the loop",
     [] {
         ModuleBuilder mod{"M.K."};
         mod.sample(1, {.length = 100, .volume = 64, .repeatStart = 96, .repeatLength = 4, .data = constant(100, 9)});
         mod.order({0});
         // period 29, arpeggio up to 15 semitones: 2.8 to 6.7 bytes a frame
         mod.cell(0, 0, 0, {.sample = 1, .period = 29, .effect = 0, .param = 0xFF});
         return mod.build();
     },
     [](const Outcome& o) {
         const ChannelState& channel = o.player->replay.channels[0];
         EXPECT_EQ(channel.playState, Looping);
         // Positions carry 12 fraction bits, so the loop is bytes 96 to 99. One step can be longer
         // than the whole loop: 99 + 6.7 = 105.7 needs the 4 bytes taken off twice to land on
         // 97.7.
         EXPECT_GE(channel.position, 96u << 12);
         EXPECT_LT(channel.position, 100u << 12);
         EXPECT_FALSE(silent(o));
     }},
    {"a pattern loop after a jump, back into another pattern, ends at that pattern's last row",
     [] {
         // The break arms the loop at entry 1 (pattern 2), the jump goes to
         // entry 2 (pattern 1), whose loop returns to pattern 2, row 0.
         ModuleBuilder mod{"M.K."};
         // Pattern 2 is the last of the three, so playing on past its row 63 would show up as
         // pattern 3 in highestPattern.
         mod.order({0, 2, 1});
         // At one tick a row, the 64 rows of pattern 2 take 64 * 882 = 56448 frames, about 1.3
         // seconds, so its end is reached within the time played.
         mod.cell(0, 0, 0, {.effect = 0xF, .param = 1});
         mod.cell(0, 0, 1, {.effect = 0xD, .param = 0});
         mod.cell(0, 0, 2, {.effect = 0xB, .param = 2});
         mod.cell(1, 0, 0, {.effect = 0xE, .param = 0x61});
         return mod.build();
     },
     [](const Outcome& o) { EXPECT_EQ(o.highestPattern, 2u); }},
    {"repaired loops play inside their sample",
     [] {
         ModuleBuilder mod{"M.K."};
         // loops 60 … 99, then 0 … 99 after both repairs
         mod.sample(1, {.length = 100, .volume = 64, .repeatStart = 80, .repeatLength = 40, .data = constant(100, 9)});
         // Sample 1 ends its loop at 80 + 40 = 120, so the start moves back by 20 to 60. Here the
         // length is first cut from 150 to 100, then the start moves from 10 to 0.
         mod.sample(2, {.length = 100, .volume = 64, .repeatStart = 10, .repeatLength = 150, .data = constant(100, 9)});
         mod.order({0});
         mod.cell(0, 0, 0, {.sample = 1, .period = 113});
         mod.cell(0, 0, 1, {.sample = 2, .period = 113});
         return mod.build();
     },
     [](const Outcome& o) {
         // The order matters: slot by slot, and for slot 2 the length repair before the start
         // repair that it makes necessary.
         EXPECT_EQ(o.console, TaggedHeader + "(why does my loop run beyond end of sample??\?) " + hexLine(1) +
                                  "(why is my loop longer than the sample??\?) " + hexLine(2) +
                                  "(why does my loop run beyond end of sample??\?) " + hexLine(2));
         const ChannelState& first = o.player->replay.channels[0];
         const ChannelState& second = o.player->replay.channels[1];
         EXPECT_EQ(first.playState, Looping);
         EXPECT_GE(first.position, 60u << 12);
         EXPECT_LT(first.position, 100u << 12);
         EXPECT_EQ(second.playState, Looping);
         // No lower bound is needed, since this loop starts at 0.
         EXPECT_LT(second.position, 100u << 12);
         EXPECT_FALSE(silent(o));
     }},
};

TEST(MalformedFiles, PlayWithoutFaultAndAsTheRepairsSay)
{
    for (const MalformedCase& c : MalformedCases) {
        SCOPED_TRACE(c.name);
        // The outcome lives until expect returns, so the cases may hold references into its
        // player.
        c.expect(play(c.file()));
    }
}

} // namespace
} // namespace qelmin::testing
