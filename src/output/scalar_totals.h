#pragma once

// The portable path's steps from differences to output frames, which its
// buffer store and its kernels for channels rendered apart share.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/mix_kernels.h"
#include "replay/audio_format.h"

namespace qelmin::scalar {

// Turns sides' differences into each frame's total, in place, `Count`
// sides at once: a side's running total is a chain of adds, each waiting on
// the one before, so the chains of several channels rendered apart run side
// by side. Four frames a pass: a pass of one would wait on the loop's own
// branch. The running totals are 32 bits wide, which chains faster than 16,
// and cannot overflow: each adds up at most FramesPerBuffer 16-bit
// differences.
template <std::size_t Count>
inline void addUpTogether(SideSum* const* sides)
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

// One side alone.
inline void addUp(SideSum* sums)
{
    addUpTogether<1>(&sums);
}

// (a + b) >> 1 without leaving 16 bits, so that the compiler's vector code
// can stay in 16-bit lanes: the bits both have, plus half of those only one
// has.
inline SideSum halfSum(SideSum a, SideSum b)
{
    return static_cast<SideSum>((a & b) + ((a ^ b) >> 1));
}

// Frame i's output sample of one side, as the bits of a 16-bit word.
inline std::uint32_t sampleBits(const SideSum* sums, std::size_t i)
{
    return static_cast<std::uint16_t>(halfSum(sums[i], sums[i + 1]));
}

// Frame i of `out`, its left sample in the low 16 bits of `frame`.
inline void putFrame(std::uint8_t* out, std::size_t i, std::uint32_t frame)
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
inline void storeTotals(std::uint8_t* __restrict out, SideSum* __restrict left, SideSum* __restrict right)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        putFrame(out, i, sampleBits(left, i) | sampleBits(right, i) << 16);
    }
}

} // namespace qelmin::scalar
