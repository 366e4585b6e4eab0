/*
 * Checks what the parser makes of module images assembled by ModuleBuilder, some with a byte
 * patched afterwards. The parse helper puts an image into a player, runs the parser on that
 * player's module and turns the report into console text, so a test can compare the printed lines,
 * the report and the parsed slots. Lengths and loop points are expected in units of 1/4096 byte,
 * but sample starts in whole bytes.
 */
#include <gtest/gtest.h>

#include "console_text/console_text.h"
#include "module/parse_module.h"
#include "output/render_buffer.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

struct Parsed {
    // Owns the module the tests look into, so references taken from it hold only while this Parsed
    // lives.
    std::unique_ptr<Player> player;
    ParseReport report;
    std::string console; // as the player prints the report
    bool playable;
};

Parsed parse(const std::vector<std::uint8_t>& file)
{
    Parsed parsed{playerWithImage(file), {}, {}, false};
    parsed.report = parseModule(parsed.player->module);
    parsed.console = diagnosticsText(parsed.report).view();
    parsed.playable = parsed.report.playable;
    return parsed;
}

std::string header(unsigned channels, unsigned samples)
{
    char text[64];
    // Both numbers print as eight hex digits: 10 channels read 0000000A and 31 samples 0000001F.
    std::snprintf(text, sizeof text, "channels: %08X \r\nsamples: %08X \r\n", channels, samples);
    return text;
}

TEST(ParseModule, TagDecidesChannelsAndSampleSlots)
{
    struct Case {
        std::string tag;
        unsigned channels;
        unsigned slots;
        std::uint8_t mixScale;
    };
    const Case cases[] = {
        {"M.K.", 4, 32, 64}, {"6CHN", 6, 32, 64}, {"8CHN", 8, 32, 64}, {"10CH", 10, 32, 51},
        {"12CH", 12, 32, 42}, {"", 4, 16, 64},    {"M!K!", 4, 16, 64}, {"FLT4", 4, 16, 64},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod{c.tag};
        mod.order({0});
        std::vector<std::uint8_t> file = mod.build();
        // The title's 20 bytes and 15 sample headers of 30 bytes put the song length at byte 470.
        // Left at 0 there, the song would count as empty and the check for playable would fail.
        if (c.tag.size() == 4 && c.slots == 16) {
            file[470] = 1; // a bogus tag reads the song length where the 15-sample layout has it
        }
        const Parsed parsed = parse(file);
        const SongHeader& song = parsed.player->module.song;
        EXPECT_EQ(parsed.console, header(c.channels, c.slots - 1)) << c.tag;
        EXPECT_EQ(song.channelCount, c.channels) << c.tag;
        EXPECT_EQ(song.slotCount, c.slots) << c.tag;
        EXPECT_EQ(parsed.report.channelCount, c.channels) << c.tag;
        EXPECT_EQ(parsed.report.slotCount, c.slots) << c.tag;
        EXPECT_EQ(song.patternSize, c.channels * 256) << c.tag;
        // With 31 samples, 950 bytes of title and headers, 2 more, 128 orders and the 4-byte tag
        // make 1084; with 15 it is 470 + 2 + 128 = 600, without a tag.
        EXPECT_EQ(song.patternBase, c.slots == 32 ? 1084u : 600u) << c.tag;
        EXPECT_EQ(song.orderTable, c.slots == 32 ? 952u : 472u) << c.tag;
        EXPECT_EQ(mixScaleFor(song.channelCount), c.mixScale) << c.tag;
        EXPECT_TRUE(parsed.playable) << c.tag;
    }
}

TEST(ParseModule, EmptyFileIsAnEmptyUntaggedSong)
{
    const Parsed parsed = parse({});
    EXPECT_EQ(parsed.console, header(4, 15));
    EXPECT_FALSE(parsed.playable);
}

TEST(ParseModule, BogusTagWithZeroAtByte470IsAnEmptySong)
{
    ModuleBuilder mod{"M!K!"};
    mod.order({0});
    const Parsed parsed = parse(mod.build());
    EXPECT_EQ(parsed.console, header(4, 15));
    EXPECT_FALSE(parsed.playable);
}

TEST(ParseModule, LoopRepairsAndTheirWarnings)
{
    // The backslash keeps the two question marks and the bracket from being read as a trigraph;
    // the text itself has plain question marks.
    const std::string longer = "(why is my loop longer than the sample??\?) 00000001 \r\n";
    const std::string beyond = "(why does my loop run beyond end of sample??\?) 00000001 \r\n";
    struct Case {
        const char* name;
        SampleDescription sample;
        std::string warnings;
        std::uint32_t loopEnd;    // bytes; 0: no loop
        std::uint32_t loopLength; // bytes
    };
    // The length is cut to the sample first, then the end is checked: 150 becomes 100, and 10 +
    // 100 still runs past 100, so both warnings print. Whether a loop exists depends on the length
    // in the file: a stored 2 is none, but 10 cut to 2 stays a loop. The end is checked even
    // without a loop, hence the warning for 120 + 0.
    const Case cases[] = {
        {"fits", {.length = 100, .repeatStart = 20, .repeatLength = 40}, "", 60, 40},
        {"two-byte loop is none", {.length = 100, .repeatStart = 20, .repeatLength = 2}, "", 0, 0},
        {"no loop", {.length = 100, .repeatStart = 20, .repeatLength = 0}, "", 0, 0},
        {"runs beyond", {.length = 100, .repeatStart = 80, .repeatLength = 40}, beyond, 100, 40},
        {"both, in order", {.length = 100, .repeatStart = 10, .repeatLength = 150}, longer + beyond, 100, 100},
        {"no loop but start past the end", {.length = 100, .repeatStart = 120, .repeatLength = 0}, beyond, 0, 0},
        {"repair leaves a two-byte loop", {.length = 2, .repeatStart = 2, .repeatLength = 10}, longer + beyond, 2, 2},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod;
        mod.sample(1, c.sample).order({0});
        const Parsed parsed = parse(mod.build());
        const SampleSlot& slot = parsed.player->module.samples[1];
        EXPECT_EQ(parsed.console, header(4, 31) + c.warnings) << c.name;
        EXPECT_EQ(slot.loopEnd, c.loopEnd * 4096) << c.name;
        // Without a loop only the zero end is checked, not the length.
        if (c.loopEnd != 0) {
            EXPECT_EQ(slot.loopLength, c.loopLength * 4096) << c.name;
        }
        EXPECT_EQ(slot.length, c.sample.length * 4096) << c.name;
    }
}

TEST(ParseModule, WarningsNameTheirSlotAndComeInSlotOrder)
{
    ModuleBuilder mod;
    mod.sample(3, {.length = 10, .repeatStart = 8, .repeatLength = 4});
    mod.sample(31, {.length = 10, .repeatLength = 12});
    mod.order({0});
    const Parsed parsed = parse(mod.build());
    EXPECT_EQ(parsed.console, header(4, 31) +
                                  "(why does my loop run beyond end of sample??\?) 00000003 \r\n"
                                  "(why is my loop longer than the sample??\?) 0000001F \r\n");
    // Slot 3 would end at 8 + 4 = 12, past 10, and is only moved. Slot 31 is cut from 12 to 10 and
    // then ends exactly at 10, so it needs no move.
    for (unsigned slot = 0; slot < SampleSlotCount; ++slot) {
        const unsigned expected = slot == 3 ? LoopMovedInside : slot == 31 ? LoopShortened : 0;
        EXPECT_EQ(parsed.report.loopRepairs[slot], expected) << slot;
    }
}

TEST(ParseModule, EmptySongStillPrintsItsLoopWarnings)
{
    ModuleBuilder mod;
    mod.sample(2, {.length = 10, .repeatStart = 8, .repeatLength = 4}).order({}).songLength(0);
    const Parsed parsed = parse(mod.build());
    EXPECT_EQ(parsed.console, header(4, 31) + "(why does my loop run beyond end of sample??\?) 00000002 \r\n");
    EXPECT_FALSE(parsed.playable);
}

TEST(ParseModule, VolumeAndFinetuneMasks)
{
    // The top bit is dropped before the cap at 64: 0xBF becomes 0x3F, which is 63, where capping
    // first would give 64.
    const std::pair<std::uint8_t, std::uint8_t> volumes[] = {
        {0x7F, 64}, {0x41, 64}, {0xC0, 64}, {0xBF, 63}, {0x40, 64}, {0x00, 0}, {0x20, 32},
    };
    for (const auto& [byte, volume] : volumes) {
        ModuleBuilder mod;
        mod.sample(1, {.length = 2, .finetune = 0x8F, .volume = byte}).order({0});
        const Parsed parsed = parse(mod.build());
        EXPECT_EQ(parsed.player->module.samples[1].volume, volume) << int{byte};
        EXPECT_EQ(parsed.player->module.samples[1].finetune, 0x0F);
        EXPECT_EQ(parsed.player->module.samples[0].volume, 0);
    }
}

TEST(ParseModule, PatternCountCountsEveryOrderEntryAndSamplesFollowThePatterns)
{
    ModuleBuilder mod{"6CHN"};
    mod.order({0, 3, 1}).songLength(2);
    mod.sample(1, {.length = 10}).sample(2, {.length = 0}).sample(3, {.length = 6});
    std::vector<std::uint8_t> file = mod.build();
    file[952 + 100] = 9; // beyond the song length, still counted

    const Parsed parsed = parse(file);
    const Module& module = parsed.player->module;
    EXPECT_EQ(module.song.songLength, 2u);
    EXPECT_EQ(module.song.patternCount, 10u);
    // The highest order entry, 9, makes 10 patterns, so the data starts at 1084 + 15360 = 16444.
    // Samples follow one another, and the empty sample 2 leaves sample 3 at the same start, 16454.
    const std::uint32_t dataStart = 1084 + 10 * 6 * 256;
    EXPECT_EQ(module.samples[1].start, dataStart);
    EXPECT_EQ(module.samples[2].start, dataStart + 10);
    EXPECT_EQ(module.samples[3].start, dataStart + 10);
    EXPECT_EQ(module.samples[4].start, dataStart + 16);
    EXPECT_EQ(module.samples[31].start, dataStart + 16);
}

TEST(ParseModule, SlotsBeyondTheLayoutStayEmpty)
{
    ModuleBuilder mod{""};
    mod.sample(15, {.length = 8, .volume = 40}).order({0});
    const Parsed parsed = parse(mod.build());
    const Module& module = parsed.player->module;
    EXPECT_EQ(module.samples[15].volume, 40);
    // One pattern of 4 × 256 bytes follows the 600 bytes of header.
    EXPECT_EQ(module.samples[15].start, 600u + 1024u);
    for (unsigned slot : {0u, 16u, 31u, 32u, 200u}) {
        const SampleSlot& empty = module.samples[slot];
        EXPECT_EQ(empty.start | empty.length | empty.loopEnd | empty.loopLength | empty.volume, 0u) << slot;
    }
}

} // namespace
} // namespace qelmin::testing
