// The portable kernels keep each side's sums as differences: slot i holds how
// much frame i's sum exceeds the previous frame's (0 before the buffer's
// first frame). A channel then touches the sums only where its product
// changes, which at a steady volume is once per sample byte it reads: most
// notes read a byte for several frames.
#include "output/mix_kernels_scalar.h"

#include "module/module.h"
#include "output/scalar_totals.h"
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

// Two passes: the running totals alone, whose chain of adds is short, and
// then the smoothing, which the compiler vectorizes (the pointers' restrict
// lets it, once inlined).
void storeDifferences(std::uint8_t* __restrict out, SideSum* __restrict left, SideSum* __restrict right)
{
    scalar::addUp(left);
    scalar::addUp(right);
    scalar::storeTotals(out, left, right);
}

} // namespace

const MixKernels ScalarMixKernels{SumForm::Differences, {differencesSteady, differencesByFrame}, {}, storeDifferences};

} // namespace qelmin
