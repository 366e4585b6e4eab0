#include "output/mix_spans.h"

#include <algorithm>

#include "output/frames_before_end.h"
#include "output/render_buffer.h"

namespace qelmin {
namespace {

// Runs read at most this far into a sample, which the image's padding
// covers; an endLimit beyond it (no module gives one) is reached frame by
// frame.
constexpr std::uint32_t RunLimit = MaxSampleBytes << FractionBits;

// Whether the channel's runs read sample bytes: slots without data and
// samples starting past the image read zeros.
bool readsSample(const ChannelState& channel, const Module& module)
{
    return module.hasSampleData(channel.sampleNumber) && channel.sampleStart < ModuleImageSize;
}

// How a channel's frames reach the sums, and the frames it leaves silent.
struct SumWriter {
    const VolumeKernels& kernels;
    SumUpdate mode;

    // One frame's product.
    void put(SideSum* sums, std::int32_t value) const
    {
        switch (mode) {
        case SumUpdate::Write:
            sums[0] = static_cast<SideSum>(value);
            break;
        case SumUpdate::Add:
            sums[0] = static_cast<SideSum>(sums[0] + value);
            break;
        case SumUpdate::AddDifferences:
            sums[0] = static_cast<SideSum>(sums[0] + value);
            sums[1] = static_cast<SideSum>(sums[1] - value);
            break;
        }
    }

    // Frames to which the channel adds nothing.
    void silence(SideSum* sums, std::size_t frames) const
    {
        if (mode == SumUpdate::Write) {
            std::fill(sums, sums + frames, SideSum{0});
        }
    }
};

// Mixes `frames` frames that reach no end. Each frame first moves the mix
// volume by `volumeStep`, then adds the channel's byte weighed with it.
void mixRun(ChannelState& channel, const Module& module, const SumWriter& writer, SideSum* sums, std::size_t frames,
            std::int32_t volumeStep)
{
    const std::int32_t firstVolume = channel.mixCurrent + volumeStep;
    if (readsSample(channel, module)) {
        const std::uint8_t* sample = module.image.paddedBytes() + channel.sampleStart;
        const MixKernel kernel = volumeStep == 0 ? writer.kernels.steady : writer.kernels.ramp;
        kernel(sample, channel.position, channel.step, firstVolume, volumeStep, sums, frames);
    } else {
        writer.silence(sums, frames);
    }
    channel.position += static_cast<std::uint32_t>(frames) * channel.step;
    channel.mixCurrent = static_cast<std::uint8_t>(channel.mixCurrent + volumeStep * static_cast<std::int32_t>(frames));
}

// Mixes `frames` frames whose mix volume moves by `volumeStep` each and
// stays above 0: runs between ends through the kernels, each end through
// mixChannel. A sample that ends without a loop silences the channel for
// the rest.
void mixStretch(ChannelState& channel, const Module& module, const SumWriter& writer, SideSum* sums,
                std::size_t frames, std::int32_t volumeStep)
{
    std::size_t done = 0;
    while (done < frames) {
        const std::uint32_t limit = std::min(channel.endLimit, RunLimit);
        const auto run = static_cast<std::size_t>(framesBeforeEnd(channel.position, channel.step, limit, frames - done));
        if (run != 0) {
            mixRun(channel, module, writer, sums + done, run, volumeStep);
            done += run;
        }
        if (done < frames) {
            channel.mixCurrent = static_cast<std::uint8_t>(channel.mixCurrent + volumeStep);
            std::int32_t endFrame = 0;
            mixChannel(channel, module, endFrame);
            writer.put(sums + done, endFrame);
            ++done;
            if (channel.mixCurrent == 0) {
                writer.silence(sums + done, frames - done);
                return; // stopped: its mix volumes are 0 and stay so
            }
        }
    }
}

} // namespace

void mixChannelSpan(ChannelState& channel, const Module& module, const MixKernels& kernels, SumUpdate mode,
                    SideSum* sums, std::size_t frames, std::size_t rampFrames)
{
    const SumWriter writer{mode == SumUpdate::Write ? kernels.writing : kernels.adding, mode};
    std::size_t frame = 0;
    while (frame < frames) {
        if (frame < rampFrames && channel.mixCurrent != channel.mixTarget) {
            const bool rising = channel.mixCurrent < channel.mixTarget;
            const std::int32_t volumeStep = rising ? 1 : -1;
            const unsigned distance = rising ? channel.mixTarget - channel.mixCurrent : channel.mixCurrent - channel.mixTarget;
            std::size_t stretch = std::min<std::size_t>(rampFrames - frame, distance);
            if (!rising && channel.mixTarget == 0 && stretch == channel.mixCurrent) {
                // The stretch's last frame brings the volume to 0: that frame
                // adds nothing and leaves the position where it is.
                --stretch;
                mixStretch(channel, module, writer, sums + frame, stretch, volumeStep);
                channel.mixCurrent = 0;
                writer.silence(sums + frame + stretch, frames - frame - stretch);
                return;
            }
            mixStretch(channel, module, writer, sums + frame, stretch, volumeStep);
            frame += stretch;
        } else if (channel.mixCurrent != 0) {
            mixStretch(channel, module, writer, sums + frame, frames - frame, 0);
            return;
        } else {
            writer.silence(sums + frame, frames - frame);
            return; // silent: nothing added, the position stands still
        }
    }
}

} // namespace qelmin
