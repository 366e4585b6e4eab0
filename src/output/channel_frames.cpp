#include "output/channel_frames.h"

#include <bit>
#include <cstring>

#include "output/mix_spans.h"
#include "output/render_buffer.h"
#include "output/tick_schedule.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// One side's sums of a buffer's frames, after the previous frame's total.
using Sums = std::array<SideSum, 1 + FramesPerBuffer + MixSlack>;

// A fixed count of whole vectors and no aliasing, so that compilers make
// vector code of it: every sum from the previous frame's, and some slack.
constexpr std::size_t AddedSums = FramesPerBuffer + MixSlack;
static_assert(AddedSums % 16 == 0 && AddedSums <= std::tuple_size_v<Sums>);

void addSums(SideSum* __restrict to, const SideSum* __restrict from)
{
    for (std::size_t i = 0; i < AddedSums; ++i) {
        to[i] = static_cast<SideSum>(to[i] + from[i]);
    }
}

// The left sample's bits, in a frame read as one 32-bit word.
constexpr std::uint32_t LeftBits = std::endian::native == std::endian::little ? 0x0000FFFFu : 0xFFFF0000u;

// A buffer's frames with only `bits` of each kept, the other side silent.
// A fixed count and no aliasing, for vector code.
void keepSide(std::uint8_t* __restrict out, const std::uint8_t* __restrict frames, std::uint32_t bits)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        std::uint32_t frame;
        std::memcpy(&frame, frames + BytesPerFrame * i, sizeof frame);
        frame &= bits;
        std::memcpy(out + BytesPerFrame * i, &frame, sizeof frame);
    }
}

} // namespace

void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames, MixPath path)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const MixKernels& kernels = mixKernels(path);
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

    // Stores straight into `out` when it takes a whole buffer.
    std::array<std::uint8_t, BufferBytes> part;
    const auto store = [&](std::uint8_t* out, SideSum* left, SideSum* right) {
        kernels.store(frames == FramesPerBuffer ? out : part.data(), left, right);
        if (frames != FramesPerBuffer) {
            std::memcpy(out, part.data(), frames * BytesPerFrame);
        }
    };
    if (mix != nullptr) {
        // Added up before the channels are stored: a store may turn
        // differences into totals in place.
        Sums left{};
        Sums right{};
        for (unsigned c = 0; c < channelCount; ++c) {
            if (!inMask(player.muted, c)) {
                addSums(playsOnLeft(c) ? left.data() : right.data(), sums[c].data());
            }
        }
        store(mix, left.data(), right.data());
        player.render = {left[frames], right[frames]};
    }
    // The channels go in pairs, one of each side; one left without a
    // partner goes beside silence. In Differences form a store first adds
    // each side's differences up, a chain of adds, so a pair shares one and
    // each takes its side out of it; in Totals form a store of each beside
    // silence, straight into its buffer, costs less than that.
    Sums silent{};
    std::array<std::uint8_t, BufferBytes> stored;
    std::array<unsigned, MaxChannelCount> sides[2];
    std::array<unsigned, 2> counts{};
    for (unsigned c = 0; c < channelCount; ++c) {
        const unsigned side = playsOnLeft(c) ? 0 : 1;
        sides[side][counts[side]++] = c;
    }
    const auto sumsOf = [&](unsigned c) { return c != NoChannel ? sums[c].data() : silent.data(); };
    for (unsigned k = 0; k < counts[0] || k < counts[1]; ++k) {
        const unsigned left = k < counts[0] ? sides[0][k] : NoChannel;
        const unsigned right = k < counts[1] ? sides[1][k] : NoChannel;
        if (kernels.form == SumForm::Differences) {
            kernels.store(stored.data(), sumsOf(left), sumsOf(right));
        }
        for (unsigned c : {left, right}) {
            if (c == NoChannel) {
                continue;
            }
            if (kernels.form == SumForm::Totals) {
                store(channels[c], sumsOf(c == left ? c : NoChannel), sumsOf(c == right ? c : NoChannel));
            } else if (frames == FramesPerBuffer) {
                keepSide(channels[c], stored.data(), c == left ? LeftBits : ~LeftBits);
            } else {
                keepSide(part.data(), stored.data(), c == left ? LeftBits : ~LeftBits);
                std::memcpy(channels[c], part.data(), frames * BytesPerFrame);
            }
            memory[c] = sums[c][frames];
        }
    }
}

void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames)
{
    renderChannelFrames(player, memory, channels, mix, frames, chosenMixPath());
}

} // namespace qelmin
