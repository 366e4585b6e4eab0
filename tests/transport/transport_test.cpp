// The rules for moving play: the state kept before each buffer handed on,
// from which play starts again at the heard frame, and a song part started
// at a given frame of the stream.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "replay/replay.h"
#include "testing/eventful_module.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"
#include "transport/transport.h"

namespace qelmin {
namespace {

// Plays a module's buffers as the shell queues them, keeping the state
// before each one, and the same from start to end in one run.
class TransportTest : public ::testing::Test {
protected:
    static constexpr unsigned Buffers = 6;

    void SetUp() override
    {
        file = testing::eventfulModule("M.K.");
        player = testing::loadedPlayer(file);
        startTransport(*transport, *player, StreamStart);
    }

    void queueBuffers(unsigned count)
    {
        std::array<std::uint8_t, BufferBytes> buffer{};
        for (unsigned i = 0; i < count; ++i) {
            renderBuffer(*player, buffer);
            noteRenderedBuffer(*transport, *player);
        }
    }

    // Puts `target` at `point`, as play starting again there does.
    static void returnTo(Player& target, const HeardPoint& point)
    {
        auto scratch = std::make_unique<Transport>();
        startTransport(*scratch, target, 0);
        playFrom(*scratch, target, point, 0);
    }

    // Each of `songFrames` of the part started at stream frame `partStream`
    // is told as that frame of it, and play started again there renders
    // the part's own frames (`partFrames`, from its start) on from it.
    void expectPartHeardAt(std::uint64_t partStream, std::initializer_list<std::uint64_t> songFrames,
                           const std::vector<std::uint8_t>& partFrames) const
    {
        for (const std::uint64_t songFrame : songFrames) {
            SCOPED_TRACE(songFrame);
            const HeardPoint point = heardPoint(*transport, partStream + songFrame);
            EXPECT_EQ(point.songFrame, songFrame);
            auto again = testing::loadedPlayer(file);
            returnTo(*again, point);
            const std::vector<std::uint8_t> frames = testing::renderBytes(*again, FramesPerBuffer);
            EXPECT_TRUE(std::equal(frames.begin(), frames.end(),
                                   partFrames.begin() + static_cast<std::ptrdiff_t>(songFrame * BytesPerFrame)));
        }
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
    std::unique_ptr<Transport> transport = std::make_unique<Transport>();
};

TEST_F(TransportTest, PlayStartsAgainAtTheHeardFrameExactly)
{
    queueBuffers(Buffers);
    // Only the newest four are kept, as the ring holds no more; the device
    // is within them.
    const std::uint64_t firstKept = (Buffers - RingBufferCount) * FramesPerBuffer;
    for (const std::uint64_t songFrame : {firstKept, firstKept + 1, firstKept + 777, firstKept + FramesPerBuffer,
                                          Buffers * FramesPerBuffer - 1, std::uint64_t{Buffers * FramesPerBuffer}}) {
        SCOPED_TRACE(songFrame);
        const HeardPoint point = heardPoint(*transport, StreamStart + songFrame);
        EXPECT_EQ(point.songFrame, songFrame);
        EXPECT_EQ(point.skipsAhead, 0u);
        auto again = testing::loadedPlayer(file);
        returnTo(*again, point);
        EXPECT_EQ(testing::renderBytes(*again, 3 * FramesPerBuffer), framesFrom(0, songFrame, 3 * FramesPerBuffer));
    }
}

TEST_F(TransportTest, AMuteFromTheHeardFrameSoundsAsPlayMutedThroughout)
{
    queueBuffers(RingBufferCount);
    // At a buffer's first frame too: it averages with the frame before,
    // which must be mixed with the new mask as well.
    for (const std::uint64_t heard : {std::uint64_t{FramesPerBuffer}, std::uint64_t{FramesPerBuffer + 300}}) {
        SCOPED_TRACE(heard);
        auto again = testing::loadedPlayer(file);
        again->muted = 0b0101;
        returnTo(*again, heardPoint(*transport, StreamStart + heard));
        EXPECT_EQ(testing::renderBytes(*again, 2 * FramesPerBuffer), framesFrom(0b0101, heard, 2 * FramesPerBuffer));
    }
    // Started again there, and a mask changed again before the device took
    // a frame (as while paused): the frame before is mixed once more.
    const std::uint64_t heard = FramesPerBuffer + 300;
    player->muted = 0b0101;
    playFrom(*transport, *player, heardPoint(*transport, StreamStart + heard), StreamStart + heard);
    queueBuffers(RingBufferCount);
    player->muted = 0b0110;
    returnTo(*player, heardPoint(*transport, StreamStart + heard));
    EXPECT_EQ(testing::renderBytes(*player, 2 * FramesPerBuffer), framesFrom(0b0110, heard, 2 * FramesPerBuffer));
}

TEST_F(TransportTest, SkipsNotYetHeardAreMadeAtTheHeardFrame)
{
    // Skips after the second buffer and after the third.
    queueBuffers(2);
    (void)skipEntry(*transport, *player);
    queueBuffers(1);
    (void)skipEntry(*transport, *player);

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
        returnTo(*again, heardPoint(*transport, StreamStart + c.heard));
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

// The two ways a new mask takes effect, play started again at the heard
// frame (a device's ring) and the newest buffer rendered again (a caller's
// block), give the same frames from that frame on.
TEST_F(TransportTest, BothWaysOfANewMaskAgree)
{
    constexpr std::uint64_t Heard = 2 * FramesPerBuffer + 1234; // in the newest buffer
    queueBuffers(3);
    auto again = testing::loadedPlayer(file);
    again->muted = 0b1001;
    auto scratch = std::make_unique<Transport>(*transport);
    playFrom(*scratch, *again, heardPoint(*scratch, StreamStart + Heard), StreamStart + Heard);
    const std::vector<std::uint8_t> restarted = testing::renderBytes(*again, 2 * FramesPerBuffer);

    player->muted = 0b1001;
    std::array<std::uint8_t, BufferBytes> block{};
    renderNewestAgain(*transport, *player, block);
    EXPECT_EQ(renderedSongEnd(*transport), 3 * FramesPerBuffer);
    std::vector<std::uint8_t> handedOn(block.begin() + (Heard - 2 * FramesPerBuffer) * BytesPerFrame, block.end());
    const std::vector<std::uint8_t> after = testing::renderBytes(*player, 2 * FramesPerBuffer);
    handedOn.insert(handedOn.end(), after.begin(), after.end());
    handedOn.resize(restarted.size());
    EXPECT_EQ(handedOn, restarted);
    EXPECT_EQ(restarted, framesFrom(0b1001, Heard, 2 * FramesPerBuffer));
}

// A part started after the buffers handed on, as play without a gap starts
// it: its frames follow in the stream, counted from its own start, and a
// seek back within it starts from that part, not from the load.
TEST_F(TransportTest, APartStartedAtAStreamFrameCountsFromItsStart)
{
    constexpr std::uint32_t PartOrder = 1;
    auto part = testing::loadedPlayer(file);
    startSongPart(*part, PartOrder);
    const std::vector<std::uint8_t> partFrames = testing::renderBytes(*part, 4 * FramesPerBuffer);

    queueBuffers(3);
    const std::uint64_t partStream = renderedStreamEnd(*transport);
    startPartAt(*transport, *player, PartOrder, partStream);
    EXPECT_EQ(renderedSongEnd(*transport), 0u);
    queueBuffers(2);
    // The frames of the part before, still to be heard, are told as its first.
    EXPECT_EQ(heardPoint(*transport, partStream - 700).songFrame, 0u);
    expectPartHeardAt(partStream, {0, 1, FramesPerBuffer + 9}, partFrames);
    // Heard well into the part, then back to its frame 100.
    const std::uint64_t heard = partStream + FramesPerBuffer + 500;
    seekTo(*transport, *player, 100, heard);
    const std::vector<std::uint8_t> frames = testing::renderBytes(*player, 2 * FramesPerBuffer);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), partFrames.begin() + 100 * BytesPerFrame));
    EXPECT_EQ(heardPoint(*transport, heard).songFrame, 100u);
}

// A part started within a buffer, as the next song of a list starts where
// the one before ends: the rest of the buffer and those after it hold the
// part's frames from its first, and a frame heard within it is its own.
TEST_F(TransportTest, APartStartedWithinABufferFollowsWithNoGap)
{
    constexpr std::uint32_t PartOrder = 1;
    auto part = testing::loadedPlayer(file);
    startSongPart(*part, PartOrder);
    const std::vector<std::uint8_t> partFrames = testing::renderBytes(*part, 4 * FramesPerBuffer);

    for (const std::size_t kept : {std::size_t{0}, std::size_t{1}, std::size_t{700}, FramesPerBuffer - 1}) {
        SCOPED_TRACE(kept);
        startTransport(*transport, *player, StreamStart);
        queueBuffers(2);
        const std::uint64_t bufferStream = renderedStreamEnd(*transport);
        std::array<std::uint8_t, BufferBytes> buffer{};
        std::array<std::uint8_t, BufferBytes> scratch{};
        renderBuffer(*player, buffer);
        noteRenderedBuffer(*transport, *player);
        const std::uint64_t partStream = bufferStream + kept;
        startPartWithin(*transport, *player, PartOrder, partStream,
                        std::span<std::uint8_t>{buffer}.subspan(kept * BytesPerFrame), scratch);
        std::vector<std::uint8_t> stream(buffer.begin() + static_cast<std::ptrdiff_t>(kept * BytesPerFrame),
                                         buffer.end());
        for (unsigned i = 0; i < 2; ++i) {
            renderBuffer(*player, buffer);
            noteRenderedBuffer(*transport, *player);
            stream.insert(stream.end(), buffer.begin(), buffer.end());
        }
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), partFrames.begin()));
        EXPECT_EQ(renderedStreamEnd(*transport), partStream + stream.size() / BytesPerFrame);
        EXPECT_EQ(heardPoint(*transport, partStream - 5).songFrame, 0u);
        expectPartHeardAt(partStream, {1, FramesPerBuffer - kept, FramesPerBuffer + 9}, partFrames);
    }
}

} // namespace
} // namespace qelmin
