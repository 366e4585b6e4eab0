#include "output/render_buffer.h"

#include <array>
#include <cstddef>

#include "output/mix_spans.h"
#include "output/tick_schedule.h"
#include "output/unheard_channel.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// The raw sums of one buffer's frames, per side, in the path's form, before
// the smoothing, after the previous buffer's last total.
struct SideSums {
    std::array<SideSum, 1 + FramesPerBuffer + MixSlack> left;
    std::array<SideSum, 1 + FramesPerBuffer + MixSlack> right;
};

// The sums of the buffer's frames on the channel's side.
SideSum* sideOf(SideSums& sums, unsigned channel)
{
    return 1 + (playsOnLeft(channel) ? sums.left.data() : sums.right.data());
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

// The lowest channel on the side that is not muted, or NoChannel.
unsigned firstHeardOnSide(const Player& player, bool left)
{
    for (unsigned c = 0; c < player.module.song.channelCount; ++c) {
        if (playsOnLeft(c) == left && !inMask(player.muted, c)) {
            return c;
        }
    }
    return NoChannel;
}

} // namespace

void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum)
{
    const std::int32_t mixVolume = channel.mixCurrent;
    if (mixVolume == 0) {
        return; // silent: the position stands still until the volume returns
    }
    if (module.hasSampleData(channel.sampleNumber)) {
        sideSum += mixVolume * module.image.sampleAt(std::uint64_t{channel.sampleStart} + (channel.position >> FractionBits));
    }
    (void)stepChannel(channel, module);
}

bool stepChannel(ChannelState& channel, const Module& module)
{
    const std::uint32_t next = channel.position + channel.step;
    if (next < channel.endLimit) {
        channel.position = next;
        return true;
    }
    const SampleSlot& slot = module.samples[channel.sampleNumber];
    if (channel.playState == Looping) {
        channel.position = wrapIntoLoop(next, channel.endLimit, slot.loopLength);
    } else if (slot.loopEnd == 0) {
        channel.playState = Stopped;
        channel.mixTarget = 0;
        channel.mixCurrent = 0;
        return false;
    } else {
        channel.playState = Looping;
        channel.endLimit = slot.loopEnd;
        channel.position = slot.loopEnd - slot.loopLength; // the loop start, no fraction
    }
    return true;
}

void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination)
{
    renderBuffer(player, destination, chosenMixPath());
}

// The frames run in spans from one tick to the next: a tick's frame starts
// a span, whose first frames ramp the mix volumes. Within a span every
// channel is mixed on its own, through all its frames at once.
void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination, MixPath path)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const MixKernels& kernels = mixKernels(path);
    const unsigned channelCount = module.song.channelCount;
    // In Totals form each side's first channel that sounds writes the sums;
    // a side whose channels are all muted is written as silence here.
    const std::array<unsigned, 2> firstHeard{firstHeardOnSide(player, true), firstHeardOnSide(player, false)};
    SideSums sums;
    if (kernels.form == SumForm::Differences || firstHeard[0] == NoChannel) {
        sums.left.fill(0);
    }
    if (kernels.form == SumForm::Differences || firstHeard[1] == NoChannel) {
        sums.right.fill(0);
    }
    sums.left[0] = player.render.prevLeft;
    sums.right[0] = player.render.prevRight;

    walkTicks(replay, module, FramesPerBuffer, EveryTick, [&](std::uint64_t first, TickSpan span) {
        const auto frame = static_cast<std::size_t>(first);
        const auto frames = static_cast<std::size_t>(span.frames);
        const auto rampFrames = static_cast<std::size_t>(span.ramping);
        for (unsigned c = 0; c < channelCount; ++c) {
            if (inMask(player.muted, c)) {
                passUnheard(replay.channels[c], module, rampFrames, frames - rampFrames);
                continue;
            }
            const SumUpdate mode = kernels.form == SumForm::Differences       ? SumUpdate::AddDifferences
                                 : c == firstHeard[playsOnLeft(c) ? 0 : 1] ? SumUpdate::Write
                                                                           : SumUpdate::Add;
            mixChannelSpan(replay.channels[c], module, kernels, mode, sideOf(sums, c) + frame, frames, rampFrames);
        }
    });

    kernels.store(destination.data(), sums.left.data(), sums.right.data());
    player.render.prevLeft = sums.left[FramesPerBuffer];
    player.render.prevRight = sums.right[FramesPerBuffer];
}

} // namespace qelmin
