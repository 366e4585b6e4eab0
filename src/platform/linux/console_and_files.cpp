// Console, command line and file read on a POSIX system.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "posix/write_all.h"

namespace qelmin::platform {
namespace {

std::atomic<bool> consoleLineOpen{false}; // the last byte written was not a line's end

// "--subsong N" before the file name: the option and its value.
bool asksSongPart(int argc, char** argv)
{
    return argc >= 3 && std::string_view{argv[1]} == "--subsong";
}

} // namespace

void linux_backend::writeAll(int descriptor, const char* bytes, std::size_t count)
{
    // Nowhere to write to: the player goes on regardless.
    [[maybe_unused]] const int error = posix::writeAll(descriptor, bytes, count);
}

void linux_backend::endOpenConsoleLine()
{
    if (consoleLineOpen.exchange(false) && ::isatty(STDOUT_FILENO) == 1) {
        writeAll(STDOUT_FILENO, "\n", 1);
    }
}

InformationRequest informationRequest(int argc, char** argv)
{
    if (argc != 2) {
        return InformationRequest::Play;
    }
    const std::string_view argument = argv[1];
    const InformationRequest asked = argument == "--help"      ? InformationRequest::Help
                                     : argument == "--version" ? InformationRequest::Version
                                                               : InformationRequest::Play;
    // A file of that name is played, as any other.
    struct stat status {};
    return ::lstat(argv[1], &status) != 0 && errno == ENOENT ? asked : InformationRequest::Play;
}

void openConsole() {}

void writeConsole(const char* bytes, std::size_t count)
{
    if (count == 0) {
        return;
    }
    linux_backend::clearStatusLine(); // both streams may be the one terminal
    linux_backend::writeAll(STDOUT_FILENO, bytes, count);
    consoleLineOpen = bytes[count - 1] != '\n';
}

const char* moduleFileName(int argc, char** argv)
{
    static std::string name;
    const int skipped = asksSongPart(argc, argv) ? 2 : 0;
    if (argc - skipped < 2) {
        return nullptr;
    }
    name = fileNameInArguments(argc - skipped, argv + skipped);
    return name.c_str();
}

const char* songPartArgument(int argc, char** argv)
{
    return asksSongPart(argc, argv) ? argv[2] : nullptr;
}

bool readModuleFile(const char* name, std::span<std::uint8_t> image)
{
    const int file = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        linux_backend::setFailureReason(std::strerror(errno));
        return false;
    }
    struct stat status {};
    const int statusError = ::fstat(file, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    bool readable = statusError == 0;
    linux_backend::setFailureReason(readable ? "" : std::strerror(statusError));
    std::size_t filled = 0;
    while (readable && filled < image.size()) {
        const ssize_t count = ::read(file, image.data() + filled, image.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            linux_backend::setFailureReason(std::strerror(errno));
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
