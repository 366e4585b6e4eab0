// The portable kernels keep each side's sums as differences: slot i holds how
// much frame i's sum exceeds the previous frame's (0 before the buffer's
// first frame). A channel then touches the sums only where its product
// changes, which at a steady volume is once per sample byte it reads: most
// notes read a byte for several frames.
#include "output/mix_kernels_scalar.h"

#include <bit>
#include <cstring>

#include "module/module.h"
#include "replay/audio_format.h"

namespace qelmin {
namespace {

constexpr std::uint32_t ByteStep = FractionOne; // one byte a frame

std::int32_t signedByte(std::uint8_t byte)
{
    return static_cast<std::int8_t>(byte);
}

void addTo(SideSum& sum, std::int32_t value)
{
    sum = static_cast<SideSum>(sum + value);
}

// Frame by frame: for ramps, and for steps of a byte a frame or more.
void differencesByFrame(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step, std::int32_t volume,
                        std::int32_t volumeStep, SideSum* sums, std::size_t frames)
{
    std::int32_t previous = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int32_t product = volume * signedByte(sample[position >> FractionBits]);
        addTo(sums[i], product - previous);
        previous = product;
        position += step;
        volume += volumeStep;
    }
    addTo(sums[frames], -previous);
}

// The first frame to read a byte is ceil(distance / step), the distance
// being from the run's first position to the byte's start. It is worked out
// as (distance + step - 1) · reciprocal >> ReciprocalShift, with the
// reciprocal 2^ReciprocalShift / step rounded up: exact while numerator ·
// step stays within 2^ReciprocalShift, which a run of a buffer's frames at
// less than a byte a frame keeps to (and numerator · reciprocal then fits
// 64 bits).
constexpr unsigned ReciprocalShift = 40;
static_assert((std::uint64_t{FramesPerBuffer} + 2) * ByteStep * ByteStep < (std::uint64_t{1} << ReciprocalShift),
              "the frame of every byte a run reads comes out exact");

// One pass per byte read: the byte's product less the previous one's goes to
// the first frame that reads it.
void differencesByByte(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step, std::int32_t volume,
                       SideSum* sums, std::size_t frames)
{
    const std::uint32_t firstByte = position >> FractionBits;
    const std::uint32_t lastByte = (position + static_cast<std::uint32_t>(frames - 1) * step) >> FractionBits;
    std::int32_t previous = volume * signedByte(sample[firstByte]);
    addTo(sums[0], previous);
    if (lastByte != firstByte) {
        const std::uint64_t reciprocal = ((std::uint64_t{1} << ReciprocalShift) + step - 1) / step;
        const std::uint32_t distance = ByteStep - (position & (ByteStep - 1));
        std::uint64_t scaledFrame = std::uint64_t{distance + step - 1} * reciprocal;
        const std::uint64_t perByte = std::uint64_t{ByteStep} * reciprocal;
#pragma GCC unroll 2
        for (std::uint32_t byte = firstByte + 1; byte <= lastByte; ++byte) {
            const std::int32_t product = volume * signedByte(sample[byte]);
            addTo(sums[scaledFrame >> ReciprocalShift], product - previous);
            previous = product;
            scaledFrame += perByte;
        }
    }
    addTo(sums[frames], -previous);
}

void differencesSteady(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step, std::int32_t volume,
                       std::int32_t, SideSum* sums, std::size_t frames)
{
    if (frames == 0) {
        return;
    }
    if (step < ByteStep) {
        differencesByByte(sample, position, step, volume, sums, frames);
    } else {
        differencesByFrame(sample, position, step, volume, 0, sums, frames);
    }
}

// Turns sides' differences into each frame's total, in place, `Count`
// sides at once: a side's running total is a chain of adds, each waiting on
// the one before, so the chains of several channels rendered apart run side
// by side. Four frames a pass: a pass of one would wait on the loop's own
// branch. The running totals are 32 bits wide, which chains faster than 16,
// and cannot overflow: each adds up at most FramesPerBuffer 16-bit
// differences.
template <std::size_t Count>
void addUpTogether(SideSum* const* sides)
{
    constexpr std::size_t Pass = 4;
    static_assert(FramesPerBuffer % Pass == 0);
    SideSum* side[Count];
    std::int32_t total[Count]{};
    for (std::size_t k = 0; k < Count; ++k) {
        side[k] = sides[k];
    }
    // Unrolled, so that the totals stay in registers.
    for (std::size_t i = 1; i <= FramesPerBuffer; i += Pass) {
#pragma GCC unroll 4
        for (std::size_t f = i; f < i + Pass; ++f) {
#pragma GCC unroll 4
            for (std::size_t k = 0; k < Count; ++k) {
                total[k] += side[k][f];
                side[k][f] = static_cast<SideSum>(total[k]);
            }
        }
    }
}

// Four sides at a time, then the rest.
void addUp(SideSum* const* sides, std::size_t count)
{
    for (; count >= 4; count -= 4, sides += 4) {
        addUpTogether<4>(sides);
    }
    switch (count) {
    case 3:
        addUpTogether<3>(sides);
        break;
    case 2:
        addUpTogether<2>(sides);
        break;
    case 1:
        addUpTogether<1>(sides);
        break;
    default:
        break;
    }
}

// (a + b) >> 1 without leaving 16 bits, so that the compiler's vector code
// can stay in 16-bit lanes: the bits both have, plus half of those only one
// has.
SideSum halfSum(SideSum a, SideSum b)
{
    return static_cast<SideSum>((a & b) + ((a ^ b) >> 1));
}

// Frame i's output sample of one side, as the bits of a 16-bit word.
std::uint32_t sampleBits(const SideSum* sums, std::size_t i)
{
    return static_cast<std::uint16_t>(halfSum(sums[i], sums[i + 1]));
}

// Frame i of `out`, its left sample in the low 16 bits of `frame`.
void putFrame(std::uint8_t* out, std::size_t i, std::uint32_t frame)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out + BytesPerFrame * i, &frame, sizeof frame);
    } else {
        for (std::size_t b = 0; b < BytesPerFrame; ++b) {
            out[BytesPerFrame * i + b] = static_cast<std::uint8_t>(frame >> 8 * b);
        }
    }
}

// Written so that compilers turn it into vector code of their own: a fixed
// count, no aliasing, one 32-bit store a frame.
void storeTotals(std::uint8_t* __restrict out, SideSum* __restrict left, SideSum* __restrict right)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        putFrame(out, i, sampleBits(left, i) | sampleBits(right, i) << 16);
    }
}

// The same for one side, a shift apart from the left sample's place.
template <unsigned Shift>
void storeSideTotals(std::uint8_t* __restrict out, const SideSum* __restrict sums)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        putFrame(out, i, sampleBits(sums, i) << Shift);
    }
}

void storeSide(std::uint8_t* __restrict out, const SideSum* __restrict sums, bool left)
{
    if (left) {
        storeSideTotals<0>(out, sums);
    } else {
        storeSideTotals<16>(out, sums);
    }
}

// Sixteen sums at a time, kept in a block that compilers hold in vector
// registers while the sides are added to it.
void sumSides(SideSum* __restrict to, const SideSum* const* from, std::size_t count)
{
    constexpr std::size_t Block = 16;
    static_assert(SummedSums % Block == 0);
    for (std::size_t i = 0; i < SummedSums; i += Block) {
        SideSum total[Block]{};
        for (std::size_t c = 0; c < count; ++c) {
            const SideSum* side = from[c] + i;
            for (std::size_t k = 0; k < Block; ++k) {
                total[k] = static_cast<SideSum>(total[k] + side[k]);
            }
        }
        std::memcpy(to + i, total, sizeof total);
    }
}

// Two passes: the running totals alone, whose chain of adds is short, and
// then the smoothing, which the compiler vectorizes.
void storeDifferences(std::uint8_t* out, SideSum* left, SideSum* right)
{
    addUpTogether<1>(&left);
    addUpTogether<1>(&right);
    storeTotals(out, left, right);
}

} // namespace

const MixKernels ScalarMixKernels{SumForm::Differences, {differencesSteady, differencesByFrame}, {}, storeDifferences,
                                  addUp, storeTotals, storeSide, sumSides};

} // namespace qelmin
