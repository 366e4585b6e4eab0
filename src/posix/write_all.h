#pragma once

#include <cstddef>

namespace qelmin::posix {

// Writes all `count` bytes to `descriptor`, writing again where a signal cut
// a write short. Returns 0, or the errno of the write that failed (EIO where
// a write took nothing). Safe in a signal handler.
[[nodiscard]] int writeAll(int descriptor, const void* bytes, std::size_t count);

} // namespace qelmin::posix
