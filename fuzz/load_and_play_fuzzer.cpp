// libFuzzer entry: any bytes are a module file; play them and stop at the
// first broken invariant (the sanitizers stop at any fault).
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "testing/checked_play.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken = qelmin::testing::playChecked({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "invariant broken %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
