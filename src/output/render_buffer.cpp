#include "output/render_buffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "replay/replay.h"

namespace qelmin {
namespace {

// The raw sums of one buffer's frames, per side, before the smoothing.
struct SideSums {
    std::array<std::int32_t, FramesPerBuffer> left;
    std::array<std::int32_t, FramesPerBuffer> right;
};

// Channels 0, 3, 4, 7, 8, 11 play on the left, 1, 2, 5, 6, 9, 10 on the right.
std::int32_t* sideOf(SideSums& sums, unsigned channel)
{
    const unsigned lane = channel % 4;
    return lane == 0 || lane == 3 ? sums.left.data() : sums.right.data();
}

// A position that ran past the loop's end goes back by whole loop lengths
// until it is inside the loop again, so even a step longer than the loop
// never leaves it.
std::uint32_t wrapIntoLoop(std::uint32_t position, std::uint32_t loopEnd, std::uint32_t loopLength)
{
    position -= loopLength;
    if (position >= loopEnd) {
        position -= ((position - loopEnd) / loopLength + 1) * loopLength;
    }
    return position;
}

void rampMixVolumes(ReplayState& replay, unsigned channelCount)
{
    for (unsigned c = 0; c < channelCount; ++c) {
        ChannelState& channel = replay.channels[c];
        if (channel.mixCurrent < channel.mixTarget) {
            ++channel.mixCurrent;
        } else if (channel.mixCurrent > channel.mixTarget) {
            --channel.mixCurrent;
        }
    }
}

// How many frames from now on neither ramp nor tick, at most `limit`.
// Mix volumes stand still across them, so each channel can be mixed through
// them in one go.
std::size_t quietFrames(const ReplayClock& clock, std::size_t limit)
{
    const std::uint64_t next = clock.outputClock + BytesPerFrame;
    if (next < clock.rampEnd || next >= clock.nextTickTime) {
        return 0;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(limit, (clock.nextTickTime - clock.outputClock - 1) / BytesPerFrame));
}

// Frames that read and advance before the one that reaches `endLimit`.
std::size_t framesBeforeEnd(const ChannelState& channel)
{
    if (channel.position >= channel.endLimit) {
        return 0;
    }
    if (channel.step == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    return (channel.endLimit - 1 - channel.position) / channel.step;
}

// Of the next frames, how many read a byte inside the image; those after
// them read 0. A slot without sample data reads nothing at all.
std::size_t framesInsideImage(const ChannelState& channel, const Module& module)
{
    if (!module.hasSampleData(channel.sampleNumber) || channel.sampleStart >= ModuleImageSize) {
        return 0;
    }
    const std::uint64_t limit = std::uint64_t{ModuleImageSize - channel.sampleStart} << 12;
    if (channel.position >= limit) {
        return 0;
    }
    if (channel.step == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>((limit - channel.position - 1) / channel.step + 1);
}

// Mixes `count` frames that reach no end: the frames inside the image add
// their bytes, and the position moves on by `count` steps.
void mixRun(ChannelState& channel, const Module& module, std::int32_t* sums, std::size_t count)
{
    const std::size_t audible = std::min(count, framesInsideImage(channel, module));
    const std::uint8_t* bytes = module.image.bytes.data();
    const std::size_t start = channel.sampleStart;
    const std::int32_t mixVolume = channel.mixCurrent;
    const std::uint32_t step = channel.step;
    std::uint32_t position = channel.position;
    for (std::size_t i = 0; i < audible; ++i) {
        sums[i] += mixVolume * static_cast<std::int8_t>(bytes[start + (position >> 12)]);
        position += step;
    }
    channel.position = position + static_cast<std::uint32_t>(count - audible) * step;
}

// Mixes `count` frames of a channel whose mix volume is not ramping: runs
// without an end in one go, each end through mixChannel.
void mixSpan(ChannelState& channel, const Module& module, std::int32_t* sums, std::size_t count)
{
    std::size_t frame = 0;
    while (frame < count && channel.mixCurrent != 0) {
        const std::size_t run = std::min(count - frame, framesBeforeEnd(channel));
        mixRun(channel, module, sums + frame, run);
        frame += run;
        if (frame < count) {
            mixChannel(channel, module, sums[frame]);
            ++frame;
        }
    }
}

// The output sample is the average of this frame's and the previous frame's sums.
void storeSide(std::uint8_t* out, const std::array<std::int32_t, FramesPerBuffer>& sums, std::int16_t& previous)
{
    for (const std::int32_t sum : sums) {
        const auto bits = static_cast<std::uint16_t>((previous + sum) >> 1);
        out[0] = static_cast<std::uint8_t>(bits);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        previous = static_cast<std::int16_t>(sum);
        out += BytesPerFrame;
    }
}

} // namespace

void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum)
{
    const std::int32_t mixVolume = channel.mixCurrent;
    if (mixVolume == 0) {
        return; // silent: the position stands still until the volume returns
    }
    if (module.hasSampleData(channel.sampleNumber)) {
        sideSum += mixVolume * module.image.sampleAt(std::uint64_t{channel.sampleStart} + (channel.position >> 12));
    }
    const std::uint32_t next = channel.position + channel.step;
    if (next < channel.endLimit) {
        channel.position = next;
        return;
    }
    const SampleSlot& slot = module.samples[channel.sampleNumber];
    if (channel.playState == Looping) {
        channel.position = wrapIntoLoop(next, channel.endLimit, slot.loopLength);
    } else if (slot.loopEnd == 0) {
        channel.playState = Stopped;
        channel.mixTarget = 0;
        channel.mixCurrent = 0;
    } else {
        channel.playState = Looping;
        channel.endLimit = slot.loopEnd;
        channel.position = slot.loopEnd - slot.loopLength; // the loop start, no fraction
    }
}

void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination)
{
    ReplayState& replay = player.replay;
    ReplayClock& clock = replay.clock;
    const Module& module = player.module;
    const unsigned channelCount = module.song.channelCount;
    SideSums sums{};

    std::size_t frame = 0;
    while (frame < FramesPerBuffer) {
        if (const std::size_t quiet = quietFrames(clock, FramesPerBuffer - frame); quiet != 0) {
            for (unsigned c = 0; c < channelCount; ++c) {
                mixSpan(replay.channels[c], module, sideOf(sums, c) + frame, quiet);
            }
            clock.outputClock += BytesPerFrame * quiet;
            frame += quiet;
            continue;
        }
        clock.outputClock += BytesPerFrame;
        if (clock.outputClock >= clock.rampEnd) { // not quiet, not ramping: a tick is due
            processTick(replay, module);
        }
        rampMixVolumes(replay, channelCount);
        for (unsigned c = 0; c < channelCount; ++c) {
            mixChannel(replay.channels[c], module, sideOf(sums, c)[frame]);
        }
        ++frame;
    }

    storeSide(destination.data(), sums.left, player.render.prevLeft);
    storeSide(destination.data() + 2, sums.right, player.render.prevRight);
}

} // namespace qelmin
