/*
 * Selects the mixing kernels by build, processor and environment. The path list and the choice
 * from it are each settled once, on first use, so later environment changes have no effect.
 * mixKernels then maps a path to its kernels.
 */
#include "output/mix_kernels.h"

#include <array>

#include "output/mix_kernels_avx2.h"
#include "output/mix_kernels_scalar.h"

#ifdef QELMIN_AVX2_PATH
#include <cstdlib>
#include <cstring>
#endif

namespace qelmin {
namespace {

#ifdef QELMIN_AVX2_PATH
bool simdForbidden()
{
    const char* setting = std::getenv("QELMIN_NO_SIMD");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

struct Paths {
    // Scalar stays first: a count of 1 hides AVX2, and back() gives the fastest path.
    std::array<MixPath, 2> paths{MixPath::Scalar, MixPath::Avx2};
    std::size_t count = processorHasAvx2() ? 2 : 1;
};

const Paths& paths()
{
    static const Paths available;
    return available;
}
#else
constexpr std::array<MixPath, 1> ScalarOnly{MixPath::Scalar};
#endif

} // namespace

std::span<const MixPath> availableMixPaths()
{
#ifdef QELMIN_AVX2_PATH
    return {paths().paths.data(), paths().count};
#else
    return ScalarOnly;
#endif
}

MixPath chosenMixPath()
{
#ifdef QELMIN_AVX2_PATH
    static const MixPath chosen = simdForbidden() ? MixPath::Scalar : availableMixPaths().back();
    return chosen;
#else
    return MixPath::Scalar;
#endif
}

const MixKernels& mixKernels(MixPath path)
{
#ifdef QELMIN_AVX2_PATH
    // The processor is not checked here, so pass only a path that availableMixPaths lists.
    if (path == MixPath::Avx2) {
        return Avx2MixKernels;
    }
#endif
    (void)path;
    return ScalarMixKernels;
}

const char* mixPathName(MixPath path)
{
    return path == MixPath::Avx2 ? "avx2" : "scalar";
}

} // namespace qelmin
