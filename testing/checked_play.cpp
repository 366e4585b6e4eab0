/*
 * Plays a module through renderBuffer and a reference renderer side by side and describes the
 * first thing that goes wrong as text; an empty text means that all held. playChecked loads the
 * song once, copies that state to one player per mixing path and to the reference, then drives
 * them in lockstep: mutes and skips, the reference's buffer, each path's buffer with its
 * comparison, and last the invariants. Mutes and skips must reach all of them, or their states
 * part for reasons that are not the renderer's. A final pass starts again from the saved load
 * state to compare seeking with rendering.
 */
#include "testing/checked_play.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "testing/reference_render.h"

#include "output/player.h"
#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "replay/replay.h"

namespace qelmin::testing {
namespace {

// Reads the last eight bytes with the lowest byte first. The hex bytes 10 00 01 00 00 01 00 00 set
// bits 4, 16 and 40, so the skips come before those buffers. A shorter input yields 0: no skips,
// no mutes and a seek to frame 0.
std::uint64_t skipMask(std::span<const std::uint8_t> input)
{
    if (input.size() < SkipMaskBytes) {
        return 0;
    }
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < SkipMaskBytes; ++i) {
        mask |= std::uint64_t{input[input.size() - SkipMaskBytes + i]} << (8 * i);
    }
    return mask;
}

// The largest sample offset a 9xx command can ask for: 255 · 256 bytes.
constexpr std::uint32_t LargestSampleOffset = 0xFFu << 20;

// Collects the first broken invariant of one buffer.
class Checker {
public:
    Checker(const Player& checked, unsigned buffersRendered) : player(checked), buffers(buffersRendered) {}

    // Keeps only the first failure, as the stream's write position leaves 0 with the first text.
    // The order of the checks therefore decides which one is reported.
    void fail(const char* what, unsigned channel, std::uint64_t value)
    {
        if (report.tellp() == 0) {
            report << "after " << buffers << " buffers: " << what << " (channel " << channel << ", value " << value
                   << ")";
        }
    }

    void checkChannel(unsigned c)
    {
        const ChannelState& channel = player.replay.channels[c];
        const SampleSlot& slot = player.module.samples[channel.sampleNumber];
        const std::uint8_t mixScale = player.replay.mixScale;
        if (channel.volume > 64) fail("channel volume above 64", c, channel.volume);
        if (channel.mixCurrent > mixScale) fail("mixCurrent above mixScale", c, channel.mixCurrent);
        if (channel.mixTarget > mixScale) fail("mixTarget above mixScale", c, channel.mixTarget);
        if (channel.playState > Looping) fail("unknown play state", c, channel.playState);
        if (channel.sampleStart != slot.start) fail("sample start is not its slot's", c, channel.sampleStart);

        // Reads are bounded by the image, so check where the next one would
        // come from: inside the sample's first pass or its loop, or at a
        // sample offset the song asked for.
        if (channel.playState == Looping) {
            // The loop is the half-open range from loopEnd − loopLength up to loopEnd, so a
            // position equal to loopEnd must already have been wrapped back.
            const bool insideLoop = slot.loopEnd != 0 && channel.endLimit == slot.loopEnd &&
                                    channel.position >= slot.loopEnd - slot.loopLength &&
                                    channel.position < slot.loopEnd;
            if (!insideLoop) fail("looping position outside the loop", c, channel.position);
        } else {
            if (channel.endLimit != slot.length && channel.endLimit != slot.loopEnd) {
                fail("end limit is neither the sample's end nor its loop's", c, channel.endLimit);
            }
            // Positions carry 12 fraction bits, so a multiple of 256 bytes has its low 20 bits
            // clear: parameter 2 gives 512 bytes, or 0x200000. Position 0 passes as well, which
            // lets through a channel whose end limit is 0.
            const bool atSampleOffset = channel.position <= LargestSampleOffset && (channel.position & 0xFFFFF) == 0;
            if (channel.position >= channel.endLimit && !atSampleOffset) {
                fail("position past the sample's end", c, channel.position);
            }
        }
    }

    // Each side's sum is at most the mix volumes on that side times 128 (the
    // largest sample byte); the ramp moves between mixCurrent and mixTarget.
    // Channels 0 and 3 of every four play on the left, 1 and 2 on the right.
    void checkSide(bool left)
    {
        std::uint32_t largest = 0;
        for (unsigned c = 0; c < player.module.song.channelCount; ++c) {
            const ChannelState& channel = player.replay.channels[c];
            if ((c % 4 == 0 || c % 4 == 3) == left) {
                largest += std::max(channel.mixCurrent, channel.mixTarget) * 128u;
            }
        }
        // The mix volumes of one side may add up to 256: times −128 that is −32768, the lowest
        // 16-bit value, and times 127 it is 32512, so a bound of exactly 32768 still passes.
        if (largest > 32768) fail(left ? "left sum can leave 16 bits" : "right sum can leave 16 bits", 0, largest);
    }

    void checkSongPosition()
    {
        const SongHeader& song = player.module.song;
        const SongPosition& position = player.replay.position;
        const std::uint32_t rowSize = song.channelCount * CellSize;
        if (position.orderIndex >= song.songLength) fail("order index past the song", 0, position.orderIndex);
        for (const std::uint32_t offset : {position.rowOffset, position.loopStart}) {
            if (offset % rowSize != 0) fail("row offset not on a row", 0, offset);
            if (offset / song.patternSize > 255) fail("row offset past pattern 255", 0, offset);
            // The 64-bit sum cannot wrap, so a huge offset fails here instead of passing as a
            // small one. The whole row has to fit, not just its first cell.
            if (std::uint64_t{song.patternBase} + offset + rowSize > ModuleImageSize) {
                fail("row outside the image", 0, offset);
            }
        }
    }

    void checkClock()
    {
        const ReplayClock& clock = player.replay.clock;
        if (clock.speed == 0 || clock.tickCounter >= clock.speed) fail("tick counter not below speed", 0, clock.tickCounter);
        if (clock.nextTickTime <= clock.outputClock) fail("a due tick did not run", 0, clock.nextTickTime);
        // A higher tempo gives a shorter tick, so tempo 255 sets the lower bound and 33 the upper.
        if (clock.tickLength < tickLengthFor(255) || clock.tickLength > tickLengthFor(33)) {
            fail("tick length not a tempo's", 0, clock.tickLength);
        }
    }

    std::string result() const { return report.str(); }

private:
    const Player& player;
    unsigned buffers;
    std::ostringstream report;
};

// Where the player's state and the reference's part, if they do.
std::string compareState(const Player& player, const ReferencePlay& reference)
{
    // The channel records have no padding, so their bytes are their fields.
    static_assert(sizeof(ChannelState) == 32);
    // The channels are compared as whole records, but position, clock and side sums field by
    // field, so a field added to those needs a line here to be covered. Mute masks are not
    // compared.
    const ReplayState& a = player.replay;
    const ReplayState& b = reference.replay;
    if (std::memcmp(a.channels.data(), b.channels.data(), sizeof a.channels) != 0) {
        return "a channel differs from the reference";
    }
    if (a.position.orderIndex != b.position.orderIndex || a.position.rowOffset != b.position.rowOffset ||
        a.position.loopStart != b.position.loopStart || a.position.loopCounter != b.position.loopCounter) {
        return "the song position differs from the reference";
    }
    if (a.clock.outputClock != b.clock.outputClock || a.clock.nextTickTime != b.clock.nextTickTime ||
        a.clock.rampEnd != b.clock.rampEnd || a.clock.tickLength != b.clock.tickLength ||
        a.clock.speed != b.clock.speed || a.clock.tickCounter != b.clock.tickCounter ||
        a.clock.vibratoPhase != b.clock.vibratoPhase) {
        return "the clock differs from the reference";
    }
    if (player.render.prevLeft != reference.render.prevLeft || player.render.prevRight != reference.render.prevRight) {
        return "the previous side sums differ from the reference";
    }
    return {};
}

// Where the fast renderer and the reference part, if they do.
std::string compareWithReference(const Player& player, const ReferencePlay& reference,
                                 const std::array<std::uint8_t, BufferBytes>& fast,
                                 const std::array<std::uint8_t, BufferBytes>& expected)
{
    if (std::memcmp(fast.data(), expected.data(), BufferBytes) != 0) {
        const auto [fastEnd, expectedEnd] = std::mismatch(fast.begin(), fast.end(), expected.begin());
        return "frame " + std::to_string((fastEnd - fast.begin()) / BytesPerFrame) + " differs from the reference";
    }
    return compareState(player, reference);
}

// Seeking to frame `frame` from load must give the render's frames from
// there on, and, moved on to the next buffer boundary but one, the very
// state the render reached there.
std::string checkSeek(Player& player, const ReplayState& loaded, std::uint64_t frame)
{
    // Two buffers past the frame's own index leave room for a whole buffer after the seek. For a
    // frame 2.25 buffers in, four are rendered, the buffer after the seek covers 2.25 to 3.25, and
    // the second seek moves the remaining 0.75 to the same end.
    const std::size_t buffers = static_cast<std::size_t>(frame / FramesPerBuffer) + 2;
    std::vector<std::uint8_t> rendered(buffers * BufferBytes);
    // The player may already have played, so both passes put back the replay state and clear the
    // render state. The mute mask is left alone and is thus the same in both.
    player.replay = loaded;
    player.render = {};
    for (std::size_t b = 0; b < buffers; ++b) {
        renderBuffer(player, std::span<std::uint8_t, BufferBytes>{rendered.data() + b * BufferBytes, BufferBytes});
    }
    const ReferencePlay renderedState{player.replay, player.render};

    player.replay = loaded;
    player.render = {};
    seekAhead(player, frame);
    std::array<std::uint8_t, BufferBytes> afterSeek;
    std::array<std::uint8_t, BufferBytes> expected;
    renderBuffer(player, afterSeek);
    std::copy_n(rendered.begin() + static_cast<std::ptrdiff_t>(frame * BytesPerFrame), BufferBytes, expected.begin());
    if (afterSeek != expected) {
        return "the frames after a seek to frame " + std::to_string(frame) + " differ from the render's";
    }
    seekAhead(player, buffers * FramesPerBuffer - frame - FramesPerBuffer);
    if (std::string broken = compareState(player, renderedState); !broken.empty()) {
        return "after a seek to frame " + std::to_string(frame) + " and on, " + broken;
    }
    return {};
}

} // namespace

// Runs the scale check first: checkChannel measures mix volumes against mixScale, so a wrong scale
// has to be the failure that gets reported.
std::string checkInvariants(const Player& player, unsigned buffersRendered)
{
    Checker checker{player, buffersRendered};
    const unsigned channelCount = player.module.song.channelCount;
    if (player.replay.mixScale != mixScaleFor(channelCount)) {
        checker.fail("mix scale is not the channel count's", 0, player.replay.mixScale);
    }
    for (unsigned c = 0; c < channelCount; ++c) {
        checker.checkChannel(c);
    }
    checker.checkSide(true);
    checker.checkSide(false);
    checker.checkSongPosition();
    checker.checkClock();
    return checker.result();
}

std::string playChecked(std::span<const std::uint8_t> input)
{
    auto player = std::make_unique<Player>();
    std::copy_n(input.begin(), std::min(input.size(), player->module.image.bytes.size()),
                player->module.image.bytes.begin());
    if (!loadSong(*player).playable) {
        return {}; // an empty song: nothing is played
    }
    // Saved before anything plays, because checkSeek has to start again from here.
    const ReplayState loaded = player->replay;
    auto reference = std::make_unique<ReferencePlay>(ReferencePlay{player->replay, player->render});
    // One player for each mixing path this processor runs, each held to the reference.
    const std::span<const MixPath> paths = availableMixPaths();
    std::vector<std::unique_ptr<Player>> players;
    // From here on `player` is empty and players.front() stands for it. The copies are made before
    // the first buffer, so all start from the same loaded state.
    players.push_back(std::move(player));
    while (players.size() < paths.size()) {
        players.push_back(std::make_unique<Player>(*players.front()));
    }
    const std::uint64_t skips = skipMask(input);
    std::array<std::uint8_t, BufferBytes> fast;
    std::array<std::uint8_t, BufferBytes> expected;
    for (unsigned b = 0; b < PlayedBuffers; ++b) {
        // Bits 48 and up serve twice: bit 48 mutes channel 0 from here on and also asks for the
        // skip before buffer 48. The mask is cut to the song's channels, so a song with four reads
        // bits 48 to 51.
        if (b == MuteFromBuffer) {
            // Channels muted half-way, in the middle of their notes and ramps.
            const auto muted = static_cast<ChannelMask>((skips >> 48) & ((1u << players.front()->module.song.channelCount) - 1));
            for (const auto& each : players) {
                each->muted = muted;
            }
            reference->muted = muted;
        }
        if ((skips >> b & 1) != 0) {
            for (const auto& each : players) {
                (void)skipToNextOrder(each->replay, each->module);
            }
            (void)skipToNextOrder(reference->replay, players.front()->module);
        }
        // The reference renders once per buffer, with the first player's module passed in. If it
        // reports a fault itself, the loop below does not run any path.
        std::string broken = renderReference(*reference, players.front()->module, expected);
        for (std::size_t p = 0; p < paths.size() && broken.empty(); ++p) {
            renderBuffer(*players[p], fast, paths[p]);
            broken = compareWithReference(*players[p], *reference, fast, expected);
            if (!broken.empty() && paths.size() > 1) {
                broken = std::string{"through the "} + mixPathName(paths[p]) + " path, " + broken;
            }
        }
        if (!broken.empty()) {
            return "in buffer " + std::to_string(b) + ", " + broken;
        }
        for (const auto& each : players) {
            if (broken = checkInvariants(*each, b + 1); !broken.empty()) {
                return broken;
            }
        }
    }
    // The seek's frame comes from the same last bytes as the skips.
    const std::uint64_t seekFrame = (skips * 0x9E3779B97F4A7C15u >> 16) % (PlayedBuffers * FramesPerBuffer);
    // The remainder keeps the frame within the played buffers, so checkSeek renders at most one
    // buffer more than was played here.
    return checkSeek(*players.front(), loaded, seekFrame);
}

} // namespace qelmin::testing
