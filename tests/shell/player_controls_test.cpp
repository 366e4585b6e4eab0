// The player's controls that need no device: the keys' actions, the status
// line's text and the shell's in-place formatting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_text/text_line.h"
#include "platform/key_actions.h"
#include "shell/status_text.h"

namespace qelmin {
namespace {

TEST(KeyActions, EveryCharacterAndNamedKeyAsksItsAction)
{
    // Channels are counted from 0 here, so '1' is channel 0 and '0' is channel 9, the tenth. The
    // letters 'e' and 't' continue the row with the eleventh and twelfth.
    const std::vector<std::pair<char, Action>> characters = {
        {' ', Action::PauseOrResume},   {'1', toggleOfChannel(0)},         {'9', toggleOfChannel(8)},
        {'0', toggleOfChannel(9)},      {'e', toggleOfChannel(10)},        {'t', toggleOfChannel(11)},
        {'!', Action::UnmuteAll},       {'-', Action::VolumeDown},         {'+', Action::VolumeUp},
        {'=', Action::VolumeUp},        {'[', Action::SeparationNarrower}, {']', Action::SeparationWider},
        {'i', Action::ShowInfo},        {'h', Action::ShowHelp},           {'?', Action::ShowHelp},
        {'<', Action::PreviousSong},    {'>', Action::NextSong},
        {'p', Action::PreviousInList},  {'n', Action::NextInList},         {'l', Action::LoopSong},
    };
    for (const auto& [character, action] : characters) {
        EXPECT_EQ(actionOfCharacter(character), action) << character;
    }
    // Every other byte asks nothing: the skip and quit keys stay the backends' own.
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes from 128 up become negative where char is signed, so the lookup is tried with
        // those values too.
        const char character = static_cast<char>(byte);
        const bool listed = std::any_of(characters.begin(), characters.end(),
                                        [character](const auto& entry) { return entry.first == character; });
        // The table lists only some digits. The others are left out of this check because they do
        // ask for something, and the next loop tests them.
        const bool digit = character >= '0' && character <= '9';
        if (!listed && !digit) {
            EXPECT_EQ(actionOfCharacter(character), Action::Nothing) << byte;
        }
    }
    for (char digit = '1'; digit <= '9'; ++digit) {
        EXPECT_EQ(toggledChannel(actionOfCharacter(digit)), static_cast<unsigned>(digit - '1'));
    }
    // ToggledChannels is the answer for an action that toggles no channel, so a caller must
    // compare with it before using the result as an index.
    EXPECT_EQ(toggledChannel(Action::UnmuteAll), ToggledChannels);
    EXPECT_EQ(toggledChannel(Action::PauseOrResume), ToggledChannels);

    const std::vector<std::pair<NamedKey, Action>> named = {
        {NamedKey::Left, Action::SeekBack},          {NamedKey::Right, Action::SeekForward},
        {NamedKey::ShiftLeft, Action::SeekBackFar},  {NamedKey::ShiftRight, Action::SeekForwardFar},
        {NamedKey::PageUp, Action::SeekBackFar},     {NamedKey::PageDown, Action::SeekForwardFar},
        {NamedKey::Home, Action::SeekToStart},
    };
    for (const auto& [key, action] : named) {
        EXPECT_EQ(actionOfNamedKey(key), action) << static_cast<int>(key);
    }
}

TEST(StatusText, ShowsWhereItIsAndWhatIsSetWhereNotTheDefault)
{
    // In order: paused, the mask of muted channels, volume and separation in percent. A fifth
    // value, used in some cases below, turns the loop on.
    const shell::Listening defaults{false, 0, 100, 100};
    const shell::StatusFacts facts{.heardFrames = 62 * 44100 + 17640, // 1:02.4
                                   .passFrames = 135 * 44100,
                                   .passComplete = true,
                                   .orderIndex = 3,
                                   .songLength = 12,
                                   .pattern = 7,
                                   .row = 42,
                                   .listening = defaults};
    const std::string where = "1:02.4 / 2:15.0  entry 3 of 12  pattern 7  row 42";
    struct Case {
        shell::Listening listening;
        std::string added;
    };
    // Bit 0 is channel 1, so the mask with bits 1, 3 and 11 set reads as 2 4 12. Volume and
    // separation are left out at 100, not at 0, which is why volume 0% is shown.
    const std::vector<Case> cases = {
        {defaults, ""},
        {{true, 0, 100, 100}, "  paused"},
        {{false, 0b1000'0000'1010, 100, 100}, "  muted 2 4 12"},
        {{false, 0, 0, 100}, "  volume 0%"},
        {{false, 0, 100, 40}, "  separation 40%"},
        {{false, 0, 100, 100, true}, "  loop"},
        {{true, 0b1, 70, 0, true}, "  paused  muted 1  volume 70%  separation 0%  loop"},
    };
    for (const Case& c : cases) {
        shell::StatusFacts set = facts;
        set.listening = c.listening;
        EXPECT_EQ(std::string{shell::statusText(set).view()}, where + c.added);
    }
    // From an hour on, and a pass measured no further than its limit; tenths cut.
    shell::StatusFacts long_ = facts;
    // An hour and 61 seconds give 1:01:01, and 44099 of 44100 frames are just short of another
    // second. Rounding would show 1:01:02.0, cutting keeps the .9.
    long_.heardFrames = 3600ull * 44100 + 61 * 44100 + 44099;
    long_.passFrames = 3600ull * 44100;
    // With the pass not measured to its end, its length is only a lower bound, shown by the >
    // before it.
    long_.passComplete = false;
    EXPECT_EQ(std::string{shell::statusText(long_).view()},
              "1:01:01.9 / > 1:00:00.0  entry 3 of 12  pattern 7  row 42");
    // A module of several songs says which plays; of one, nothing.
    shell::StatusFacts songs = facts;
    songs.song = 2;
    songs.songCount = 4;
    EXPECT_EQ(std::string{shell::statusText(songs).view()}, "1:02.4 / 2:15.0  song 2 of 4  entry 3 of 12  pattern 7  row 42");
    // The count decides: with one song the line is the same as when neither number was set.
    songs.song = songs.songCount = 1;
    EXPECT_EQ(std::string{shell::statusText(songs).view()}, where);
}

TEST(TitleText, SaysTheSongsTurnWhereTheListHoldsSeveral)
{
    EXPECT_EQ(std::string{shell::titleText("a.mod", "Tune", 1, 1).view()}, "Playing 'a.mod': Tune");
    // An empty title takes the colon with it, and the turn in brackets appears only when the list
    // holds more than one song.
    EXPECT_EQ(std::string{shell::titleText("b.mod", "", 2, 14).view()}, "[2/14] Playing 'b.mod'");
}

TEST(TextLine, FormatsItsConversionsAsSnprintfDoes)
{
    // Formats the same values with snprintf and with TextLine, so the C library supplies the
    // expected text. It suits only cases where both agree, which leaves out UTF-8 widths and cut
    // text.
    const auto both = [](const char* format, auto... values) {
        char expected[256];
        std::snprintf(expected, sizeof expected, format, values...);
        TextLine<256> line;
        line.add(format, values...);
        EXPECT_EQ(std::string{line.view()}, expected) << format;
        EXPECT_EQ(line.size(), std::strlen(expected));
    };
    both("plain %% text");
    // A width is a minimum: 1234 in a field of three keeps all its digits.
    both("%u|%6u|%02u|%03u|%-5u|", 0u, 42u, 7u, 1234u, 9u);
    both("%llu %llu", 0ull, 18446744073709551615ull);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. It has no
    // positive counterpart in that type, which makes it the hard case for printing a sign and
    // digits.
    both("%d|%8d|%8d|%-4d|", -8, 7, -2147483647 - 1, -3);
    both("%s|%-13s|%6s|%c", "abc", "label:", "xy", 'q');
    // Widths count characters: a name of UTF-8 takes the columns it shows in.
    TextLine<64> name;
    // The first name is 5 bytes but 3 characters, so it gets three spaces to fill six columns. The
    // second is 3 bytes and one character, also padded by three. snprintf would count bytes and
    // add one space to each.
    name.add("[%-6s][%4s]", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC");
    EXPECT_EQ(std::string{name.view()}, "[\xC3\xA9t\xC3\xA9   ][   \xE2\x82\xAC]");
    // Cut where it is full, never written past, always terminated.
    TextLine<8> small;
    // The whole text would be 16 characters. Eight places hold seven and the terminator, so the
    // cut falls right after the first space.
    small.add("%s and %u", "abcdef", 12345u);
    EXPECT_EQ(std::string{small.view()}, "abcdef ");
    EXPECT_EQ(small.c_str()[7], '\0');
}

} // namespace
} // namespace qelmin
