/*
 * Keeps calling write until the whole count is taken, resuming after partial writes, repeating
 * interrupted calls, and returning an error on a zero-byte result so that the loop cannot spin.
 */
#include "posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace qelmin::posix {

int writeAll(int descriptor, const void* bytes, std::size_t count)
{
    const auto* next = static_cast<const char*>(bytes);
    while (count != 0) {
        const ssize_t written = ::write(descriptor, next, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace qelmin::posix
