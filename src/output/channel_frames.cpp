#include "output/channel_frames.h"

#include <cstring>

#include "output/channel_kernels.h"
#include "output/mix_spans.h"
#include "output/render_buffer.h"
#include "output/tick_schedule.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// One side's sums of a buffer's frames, after the previous frame's total.
using Sums = std::array<SideSum, 1 + FramesPerBuffer + MixSlack>;
static_assert(SummedSums <= std::tuple_size_v<Sums>);

} // namespace

void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames, MixPath path)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const MixKernels& kernels = mixKernels(path);
    const ChannelKernels& apart = channelKernels(path);
    const unsigned channelCount = module.song.channelCount;
    // Every channel has sums of its own. Those of a short span are stored
    // in full, though not handed out, so they are cleared, as they are in
    // Differences form, where channels add to them; in Totals form a whole
    // buffer's are written.
    const bool whole = frames == FramesPerBuffer && kernels.form == SumForm::Totals;
    const SumUpdate mode = whole ? SumUpdate::Write
                         : kernels.form == SumForm::Differences ? SumUpdate::AddDifferences
                                                                : SumUpdate::Add;
    std::array<Sums, MaxChannelCount> sums;
    for (unsigned c = 0; c < channelCount; ++c) {
        if (!whole) {
            sums[c].fill(0);
        }
        sums[c][0] = memory[c];
    }
    walkTicks(replay, module, frames, EveryTick, [&](std::uint64_t first, TickSpan span) {
        for (unsigned c = 0; c < channelCount; ++c) {
            mixChannelSpan(replay.channels[c], module, kernels, mode, sums[c].data() + 1 + first,
                           static_cast<std::size_t>(span.frames), static_cast<std::size_t>(span.ramping));
        }
    });

    // From here on every channel's sums are totals: the mix adds them up
    // as they are, and each channel's store smooths one side alone.
    if (apart.totals != nullptr) {
        std::array<SideSum*, MaxChannelCount> sides;
        for (unsigned c = 0; c < channelCount; ++c) {
            sides[c] = sums[c].data();
        }
        apart.totals(sides.data(), channelCount);
    }
    // Written straight into `out` when it takes a whole buffer.
    std::array<std::uint8_t, BufferBytes> part;
    const auto put = [&](std::uint8_t* out, const auto& store) {
        store(frames == FramesPerBuffer ? out : part.data());
        if (frames != FramesPerBuffer) {
            std::memcpy(out, part.data(), frames * BytesPerFrame);
        }
    };
    if (mix != nullptr) {
        std::array<const SideSum*, MaxChannelCount> heard[2];
        std::array<std::size_t, 2> counts{};
        for (unsigned c = 0; c < channelCount; ++c) {
            if (!inMask(player.muted, c)) {
                const unsigned side = playsOnLeft(c) ? 0 : 1;
                heard[side][counts[side]++] = sums[c].data();
            }
        }
        Sums left;
        Sums right;
        apart.sum(left.data(), heard[0].data(), counts[0]);
        apart.sum(right.data(), heard[1].data(), counts[1]);
        put(mix, [&](std::uint8_t* out) { apart.storeTotals(out, left.data(), right.data()); });
        player.render = {left[frames], right[frames]};
    }
    for (unsigned c = 0; c < channelCount; ++c) {
        put(channels[c], [&](std::uint8_t* out) { apart.storeSide(out, sums[c].data(), playsOnLeft(c)); });
        memory[c] = sums[c][frames];
    }
}

void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames)
{
    renderChannelFrames(player, memory, channels, mix, frames, chosenMixPath());
}

} // namespace qelmin
