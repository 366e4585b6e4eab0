// The player's controls that need no device: the keys' actions, the status
// line's text, the shell's in-place formatting, and the state kept before
// each queued buffer, from which play starts again at the heard frame.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_text/text_line.h"
#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "platform/key_actions.h"
#include "replay/replay.h"
#include "shell/queued_stream.h"
#include "shell/status_text.h"
#include "testing/eventful_module.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin {
namespace {

TEST(KeyActions, EveryCharacterAndNamedKeyAsksItsAction)
{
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
        const char character = static_cast<char>(byte);
        const bool listed = std::any_of(characters.begin(), characters.end(),
                                        [character](const auto& entry) { return entry.first == character; });
        const bool digit = character >= '0' && character <= '9';
        if (!listed && !digit) {
            EXPECT_EQ(actionOfCharacter(character), Action::Nothing) << byte;
        }
    }
    for (char digit = '1'; digit <= '9'; ++digit) {
        EXPECT_EQ(toggledChannel(actionOfCharacter(digit)), static_cast<unsigned>(digit - '1'));
    }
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
    long_.heardFrames = 3600ull * 44100 + 61 * 44100 + 44099;
    long_.passFrames = 3600ull * 44100;
    long_.passComplete = false;
    EXPECT_EQ(std::string{shell::statusText(long_).view()},
              "1:01:01.9 / > 1:00:00.0  entry 3 of 12  pattern 7  row 42");
    // A module of several songs says which plays; of one, nothing.
    shell::StatusFacts songs = facts;
    songs.song = 2;
    songs.songCount = 4;
    EXPECT_EQ(std::string{shell::statusText(songs).view()}, "1:02.4 / 2:15.0  song 2 of 4  entry 3 of 12  pattern 7  row 42");
    songs.song = songs.songCount = 1;
    EXPECT_EQ(std::string{shell::statusText(songs).view()}, where);
}

TEST(TitleText, SaysTheSongsTurnWhereTheListHoldsSeveral)
{
    EXPECT_EQ(std::string{shell::titleText("a.mod", "Tune", 1, 1).view()}, "Playing 'a.mod': Tune");
    EXPECT_EQ(std::string{shell::titleText("b.mod", "", 2, 14).view()}, "[2/14] Playing 'b.mod'");
}

TEST(TextLine, FormatsItsConversionsAsSnprintfDoes)
{
    const auto both = [](const char* format, auto... values) {
        char expected[256];
        std::snprintf(expected, sizeof expected, format, values...);
        TextLine<256> line;
        line.add(format, values...);
        EXPECT_EQ(std::string{line.view()}, expected) << format;
        EXPECT_EQ(line.size(), std::strlen(expected));
    };
    both("plain %% text");
    both("%u|%6u|%02u|%03u|%-5u|", 0u, 42u, 7u, 1234u, 9u);
    both("%llu %llu", 0ull, 18446744073709551615ull);
    both("%d|%8d|%8d|%-4d|", -8, 7, -2147483647 - 1, -3);
    both("%s|%-13s|%6s|%c", "abc", "label:", "xy", 'q');
    // Widths count characters: a name of UTF-8 takes the columns it shows in.
    TextLine<64> name;
    name.add("[%-6s][%4s]", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC");
    EXPECT_EQ(std::string{name.view()}, "[\xC3\xA9t\xC3\xA9   ][   \xE2\x82\xAC]");
    // Cut where it is full, never written past, always terminated.
    TextLine<8> small;
    small.add("%s and %u", "abcdef", 12345u);
    EXPECT_EQ(std::string{small.view()}, "abcdef ");
    EXPECT_EQ(small.c_str()[7], '\0');
}

// Plays a module's buffers as the shell queues them, keeping the state
// before each one, and the same from start to end in one run.
class QueuedStreamTest : public ::testing::Test {
protected:
    static constexpr unsigned Buffers = 6;

    void SetUp() override
    {
        file = testing::eventfulModule("M.K.");
        player = testing::loadedPlayer(file);
        const shell::QueuedBuffer loaded{player->replay, player->render, 0, 0, 0};
        shell::restartStream(stream, *player, {&loaded, 0, 0, 0}, StreamStart);
    }

    void queueBuffers(unsigned count)
    {
        std::array<std::uint8_t, BufferBytes> buffer{};
        for (unsigned i = 0; i < count; ++i) {
            renderBuffer(*player, buffer);
            shell::noteRenderedBuffer(stream, *player);
        }
    }

    // Puts `target` at `point`, as play starting again there does.
    static void returnTo(Player& target, const shell::HeardPoint& point)
    {
        shell::QueuedStream scratch{};
        shell::restartStream(scratch, target, point, 0);
    }

    // `count` frames from frame `from` of one render from load, muting `muted` throughout.
    std::vector<std::uint8_t> framesFrom(ChannelMask muted, std::uint64_t from, std::size_t count) const
    {
        auto reference = testing::loadedPlayer(file);
        reference->muted = muted;
        const std::vector<std::uint8_t> all = testing::renderBytes(*reference, from + count);
        return {all.begin() + static_cast<std::ptrdiff_t>(from * BytesPerFrame), all.end()};
    }

    static constexpr std::uint64_t StreamStart = 5000; // the device's count when play started

    std::vector<std::uint8_t> file;
    std::unique_ptr<Player> player;
    shell::QueuedStream stream{};
};

TEST_F(QueuedStreamTest, PlayStartsAgainAtTheHeardFrameExactly)
{
    queueBuffers(Buffers);
    // Only the newest four are kept, as the ring holds no more; the device
    // is within them.
    const std::uint64_t firstKept = (Buffers - RingBufferCount) * FramesPerBuffer;
    for (const std::uint64_t songFrame : {firstKept, firstKept + 1, firstKept + 777, firstKept + FramesPerBuffer,
                                          Buffers * FramesPerBuffer - 1, std::uint64_t{Buffers * FramesPerBuffer}}) {
        SCOPED_TRACE(songFrame);
        const shell::HeardPoint point = shell::heardPoint(stream, StreamStart + songFrame);
        EXPECT_EQ(point.songFrame, songFrame);
        EXPECT_EQ(point.skipsAhead, 0u);
        auto again = testing::loadedPlayer(file);
        returnTo(*again, point);
        EXPECT_EQ(testing::renderBytes(*again, 3 * FramesPerBuffer), framesFrom(0, songFrame, 3 * FramesPerBuffer));
    }
}

TEST_F(QueuedStreamTest, AMuteFromTheHeardFrameSoundsAsPlayMutedThroughout)
{
    queueBuffers(RingBufferCount);
    // At a buffer's first frame too: it averages with the frame before,
    // which must be mixed with the new mask as well.
    for (const std::uint64_t heard : {std::uint64_t{FramesPerBuffer}, std::uint64_t{FramesPerBuffer + 300}}) {
        SCOPED_TRACE(heard);
        auto again = testing::loadedPlayer(file);
        again->muted = 0b0101;
        returnTo(*again, shell::heardPoint(stream, StreamStart + heard));
        EXPECT_EQ(testing::renderBytes(*again, 2 * FramesPerBuffer), framesFrom(0b0101, heard, 2 * FramesPerBuffer));
    }
    // Started again there, and a mask changed again before the device took
    // a frame (as while paused): the frame before is mixed once more.
    const std::uint64_t heard = FramesPerBuffer + 300;
    player->muted = 0b0101;
    shell::restartStream(stream, *player, shell::heardPoint(stream, StreamStart + heard), StreamStart + heard);
    queueBuffers(RingBufferCount);
    player->muted = 0b0110;
    returnTo(*player, shell::heardPoint(stream, StreamStart + heard));
    EXPECT_EQ(testing::renderBytes(*player, 2 * FramesPerBuffer), framesFrom(0b0110, heard, 2 * FramesPerBuffer));
}

TEST_F(QueuedStreamTest, SkipsNotYetHeardAreMadeAtTheHeardFrame)
{
    // Skips after the second buffer and after the third.
    queueBuffers(2);
    (void)skipToNextOrder(player->replay, player->module);
    shell::noteSkippedEntry(stream, *player);
    queueBuffers(1);
    (void)skipToNextOrder(player->replay, player->module);
    shell::noteSkippedEntry(stream, *player);

    // Heard at each frame: the skips made before it as they were, those
    // still ahead at once. The core's exact seek (its own tests show it)
    // moves the reference between them.
    struct Case {
        std::uint64_t heard;
        unsigned skipsHeard; // made at 2 and 3 buffers' frames
    };
    for (const Case c : {Case{FramesPerBuffer / 2, 0}, Case{2 * FramesPerBuffer, 1}, Case{2 * FramesPerBuffer + 5, 1},
                         Case{3 * FramesPerBuffer, 2}}) {
        SCOPED_TRACE(c.heard);
        auto again = testing::loadedPlayer(file);
        returnTo(*again, shell::heardPoint(stream, StreamStart + c.heard));
        auto reference = testing::loadedPlayer(file);
        std::uint64_t at = 0;
        for (unsigned skip = 1; skip <= 2; ++skip) {
            const std::uint64_t skipFrame = (skip + 1) * FramesPerBuffer;
            if (skip <= c.skipsHeard) {
                seekAhead(*reference, skipFrame - at);
                at = skipFrame;
            } else if (at < c.heard) {
                seekAhead(*reference, c.heard - at);
                at = c.heard;
            }
            (void)skipToNextOrder(reference->replay, reference->module);
        }
        seekAhead(*reference, c.heard - at);
        EXPECT_EQ(testing::renderBytes(*again, FramesPerBuffer), testing::renderBytes(*reference, FramesPerBuffer));
    }
}

} // namespace
} // namespace qelmin
