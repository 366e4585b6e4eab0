// The portable path's kernels for channels rendered apart: its differences
// turned into totals several channels at once, one side stored beside
// silence, and sides added up.
#include "output/mix_kernels_scalar.h"
#include "output/scalar_totals.h"

namespace qelmin {
namespace {

// Four sides at a time, then the rest.
void addUp(SideSum* const* sides, std::size_t count)
{
    for (; count >= 4; count -= 4, sides += 4) {
        scalar::addUpTogether<4>(sides);
    }
    switch (count) {
    case 3:
        scalar::addUpTogether<3>(sides);
        break;
    case 2:
        scalar::addUpTogether<2>(sides);
        break;
    case 1:
        scalar::addUp(sides[0]);
        break;
    default:
        break;
    }
}

// A store of one side, a shift apart from the left sample's place: a fixed
// count and no aliasing, for the compiler's vector code.
template <unsigned Shift>
void storeSideTotals(std::uint8_t* __restrict out, const SideSum* __restrict sums)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        scalar::putFrame(out, i, scalar::sampleBits(sums, i) << Shift);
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

} // namespace

const ChannelKernels ScalarChannelKernels{addUp, scalar::storeTotals, storeSide, sumSides};

} // namespace qelmin
