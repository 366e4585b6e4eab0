// Console, command line and file read on a POSIX system.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "platform/command_line.h"

namespace qelmin::platform {

void openConsole() {}

void writeConsole(const char* bytes, std::size_t count)
{
    while (count != 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // nowhere to write to: the player goes on regardless
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

const char* moduleFileName(int argc, char** argv)
{
    static std::string name;
    if (argc < 2) {
        return nullptr;
    }
    name = fileNameInArguments(argc, argv);
    return name.c_str();
}

bool readModuleFile(const char* name, std::span<std::uint8_t> image)
{
    const int file = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat status {};
    bool readable = ::fstat(file, &status) == 0 && !S_ISDIR(status.st_mode);
    std::size_t filled = 0;
    while (readable && filled < image.size()) {
        const ssize_t count = ::read(file, image.data() + filled, image.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            readable = filled != 0; // a read error after some data keeps what was read
            break;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    ::close(file);
    return readable;
}

} // namespace qelmin::platform
