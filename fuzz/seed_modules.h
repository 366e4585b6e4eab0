#pragma once

#include <string>
#include <vector>

#include <cstdint>

namespace qelmin::fuzzing {

// One seed of the fuzzer's corpus: a small module file made by the tests'
// module builder, named for what it exercises.
struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The whole seed corpus: one module per effect, per extended effect and per
// format, one with skips and one whose samples run far past the image.
[[nodiscard]] std::vector<Seed> seeds();

} // namespace qelmin::fuzzing
