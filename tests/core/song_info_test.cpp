/*
 * Builds small modules in memory, loads them as the player does and checks the summary that
 * readSongInfo makes of the loaded module. Each test goes through infoOf, so the values checked
 * are those left after loading, with loops already repaired. The tests cover the layouts with
 * their numeric fields, the conversion of texts to UTF-8, and an order list longer than its table.
 * In the summary sample slot 1 has index 0.
 */
#include <gtest/gtest.h>

#include "module/song_info.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

// The player is destroyed before this returns, so the tests see only what SongInfo holds without
// it.
SongInfo infoOf(const ModuleBuilder& mod)
{
    return readSongInfo(loadedPlayer(mod.build())->module);
}

TEST(SongInfo, ReadsEveryLayout)
{
    struct Case {
        std::string tag;
        unsigned channels;
        unsigned samples;
        bool tagged;
        const char* shownTag;
    };
    const Case cases[] = {
        {"M.K.", 4, 31, true, "M.K."}, {"6CHN", 6, 31, true, "6CHN"},  {"8CHN", 8, 31, true, "8CHN"},
        {"10CH", 10, 31, true, "10CH"}, {"12CH", 12, 31, true, "12CH"}, {"", 4, 15, false, ""},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod{c.tag};
        const std::string title = "Song " + (c.tag.empty() ? "untagged" : c.tag);
        mod.title(title);
        // Both values go past what the format uses: volume 0x50 is 80 and is limited to 64, and
        // finetune 0x0E is a signed four-bit number, 14 - 16 = -2.
        mod.sample(1, {.length = 1000, .finetune = 0x0E, .volume = 0x50, .repeatStart = 200, .repeatLength = 400,
                       .name = "first"});
        // The last slot of the layout, 15 or 31. Only the low four bits of the finetune count, so
        // 0x85 reads as 5.
        mod.sample(c.samples, {.length = 100, .finetune = 0x85, .volume = 20, .repeatStart = 80,
                               .repeatLength = 40, .name = "last"}); // the loop is repaired to 60 … 99
        mod.sample(2, {.length = 50, .repeatStart = 10, .repeatLength = 2}); // 2 bytes: no loop
        mod.order({3, 0, 7, 1});
        const SongInfo info = infoOf(mod);
        EXPECT_EQ(info.title.c_str(), title) << c.tag;
        EXPECT_STREQ(info.tag.c_str(), c.shownTag) << c.tag;
        EXPECT_EQ(info.tagged, c.tagged) << c.tag;
        EXPECT_EQ(info.channelCount, c.channels) << c.tag;
        EXPECT_EQ(info.sampleCount, c.samples) << c.tag;
        EXPECT_EQ(info.songLength, 4u) << c.tag;
        // The highest entry counts, not the number of entries: pattern 7 makes 8 patterns.
        EXPECT_EQ(info.patternCount, 8u) << c.tag;
        EXPECT_EQ(std::vector<std::uint8_t>(info.orders.begin(), info.orders.begin() + 4),
                  (std::vector<std::uint8_t>{3, 0, 7, 1})) << c.tag;

        const SampleInfo& first = info.samples[0];
        EXPECT_STREQ(first.name.c_str(), "first") << c.tag;
        EXPECT_EQ(std::tuple(first.length, first.loopStart, first.loopLength, first.volume, first.finetune),
                  std::tuple(1000u, 200u, 400u, std::uint8_t{64}, std::int8_t{-2})) << c.tag;
        const SampleInfo& second = info.samples[1];
        // Without a loop the start is reported as 0 too, not as the 10 in the header.
        EXPECT_EQ(std::tuple(second.length, second.loopStart, second.loopLength), std::tuple(50u, 0u, 0u)) << c.tag;
        const SampleInfo& last = info.samples[c.samples - 1];
        EXPECT_STREQ(last.name.c_str(), "last") << c.tag;
        EXPECT_EQ(std::tuple(last.length, last.loopStart, last.loopLength, last.volume, last.finetune),
                  std::tuple(100u, 60u, 40u, std::uint8_t{20}, std::int8_t{5})) << c.tag;
    }
}

TEST(SongInfo, TextsAreLatin1WithControlBytesAsSpacesAndTrailingOnesTrimmed)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* utf8;
    };
    // Strings with a NUL inside are given a length, since the constructor would otherwise stop
    // there. The literals are split after \x1b and \x7f because a hex escape would take the
    // following d or e as another digit.
    const Case cases[] = {
        {"plain", "song", "song"},
        {"trailing spaces and NULs", std::string("tune  \0 \0", 9), "tune"},
        {"inside NUL and controls", std::string("a\0b\tc\x1b" "d\x7f" "e", 9), "a b c d e"},
        {"C1 controls", "x\x80\x9fy", "x  y"},
        {"high Latin-1 bytes", "caf\xe9 \xa0\xff", "caf\xc3\xa9 \xc2\xa0\xc3\xbf"},
        {"leading spaces kept", "  lead", "  lead"},
        {"only controls", std::string("\0\x01\x02 ", 4), ""},
        {"every byte used", "01234567890123456789", "01234567890123456789"},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod;
        mod.title(c.bytes);
        // The same bytes go through the title field of 20 bytes and the name field of 22. The
        // 20-character case fills the title and leaves no room for a terminator.
        mod.sample(31, {.length = 2, .name = c.bytes});
        mod.order({0});
        const SongInfo info = infoOf(mod);
        EXPECT_STREQ(info.title.c_str(), c.utf8) << c.what;
        EXPECT_STREQ(info.samples[30].name.c_str(), c.utf8) << c.what;
    }
}

// 22 bytes all above 127 take 44 bytes of UTF-8; nothing is cut.
TEST(SongInfo, LongestNameFits)
{
    ModuleBuilder mod;
    mod.sample(1, {.length = 2, .name = std::string(22, '\xe4')});
    mod.order({0});
    std::string expected;
    for (int i = 0; i < 22; ++i) {
        // Latin-1 byte E4 becomes the two bytes C3 A4.
        expected += "\xc3\xa4";
    }
    EXPECT_EQ(infoOf(mod).samples[0].name.c_str(), expected);
}

TEST(SongInfo, OrderListFollowsASongLengthPastTheTable)
{
    ModuleBuilder mod;
    mod.order({1, 2});
    // Overrides the length of 2 that the order list implies, so the list runs 72 entries past the
    // 128-byte table.
    mod.songLength(200);
    const SongInfo info = infoOf(mod);
    EXPECT_EQ(info.songLength, 200u);
    EXPECT_EQ(info.orders[0], 1);
    EXPECT_EQ(info.orders[1], 2);
    // The table starts at byte 952, so entry 128 is byte 1080, where the tag begins.
    EXPECT_EQ(info.orders[128], 'M'); // entry 128 reads the tag's first byte, as the replay does
}

} // namespace
} // namespace qelmin::testing
