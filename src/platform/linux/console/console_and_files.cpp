// Console, command line and file read on a POSIX system.

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/linux/console/console.h"
#include "platform/platform.h"
#include "platform/player_arguments.h"
#include "platform/song_inputs.h"
#include "posix/write_all.h"

namespace qelmin::platform {
namespace {

// What the command line asked, and the console's last line.
struct Console {
    std::atomic<bool> lineOpen{false}; // the last byte written was not a line's end
    // Kept for the whole run, since readCommandLine() hands out a pointer into its error text.
    PlayerArguments arguments;
    SongFiles songFiles;
};
Console console;

// Asks the kernel without blocking; if it gives fewer than eight bytes, the seed is the time in
// the low bits XORed with the process id shifted up by 32, so that two players started in the same
// second still differ.
std::uint64_t shuffleSeed()
{
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        seed = static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(::getpid()) << 32;
    }
    return seed;
}

} // namespace

void linux_backend::writeAll(int descriptor, const char* bytes, std::size_t count)
{
    // Nowhere to write to: the player goes on regardless.
    [[maybe_unused]] const int error = posix::writeAll(descriptor, bytes, count);
}

void linux_backend::endOpenConsoleLine()
{
    // The exchange comes first, so the flag is cleared even when output is no terminal, and a
    // second call adds no second line end.
    if (console.lineOpen.exchange(false) && ::isatty(STDOUT_FILENO) == 1) {
        writeAll(STDOUT_FILENO, "\n", 1);
    }
}

CommandLine readCommandLine(int argc, char** argv)
{
    console.arguments = parsePlayerArguments(argc, argv);
    PlayerArguments& asked = console.arguments;
    asked.options.seed = shuffleSeed();
    // An error outranks help, and help outranks version: with both of the latter asked, only help
    // is reported.
    const InformationRequest request = !asked.error.empty() ? InformationRequest::Refused
                                       : asked.help         ? InformationRequest::Help
                                       : asked.version      ? InformationRequest::Version
                                                            : InformationRequest::Play;
    // Other requests leave songFiles as it was, so no file notices are written for them.
    if (request == InformationRequest::Play) {
        console.songFiles = songFilesOf(asked.inputs);
        for (const std::string& refusal : console.songFiles.refusals) {
            writeNoticeLine("qelmin: " + refusal);
        }
    }
    const auto refusals = static_cast<unsigned>(console.songFiles.refusals.size());
    return {request, asked.options, asked.error.c_str(), refusals};
}

unsigned songFileCount()
{
    return static_cast<unsigned>(console.songFiles.names.size());
}

// The index must be below songFileCount(), as it is not checked; the pointer lasts only while
// songFiles is unchanged.
const char* songFileName(unsigned index)
{
    return console.songFiles.names[index].c_str();
}

void openConsole() {}

void writeConsole(const char* bytes, std::size_t count)
{
    // Nothing written leaves lineOpen as it was, and bytes[count - 1] below needs at least one
    // byte.
    if (count == 0) {
        return;
    }
    linux_backend::clearStatusLine(); // both streams may be the one terminal
    linux_backend::writeAll(STDOUT_FILENO, bytes, count);
    console.lineOpen = bytes[count - 1] != '\n';
}

bool readModuleFile(const char* name, std::span<std::uint8_t> image, std::uint64_t& fileSize)
{
    const int file = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        linux_backend::setFailureReason(std::strerror(errno));
        return false;
    }
    struct stat status {};
    // Opening a directory for reading succeeds, so it is turned away here with EISDIR.
    const int statusError = ::fstat(file, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    bool readable = statusError == 0;
    linux_backend::setFailureReason(readable ? "" : std::strerror(statusError));
    std::size_t filled = 0;
    // One read may return less than asked, so reading goes on until the image is full, the file
    // ends or an error comes.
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
    // A full image may hold only the file's start: with room for 400 bytes and a file of 1000,
    // filled is 400 and fileSize 1000. A file of 300 ends early and gives 300. The maximum keeps
    // fileSize from falling below what was read when st_size is smaller, as for a pipe.
    fileSize = filled < image.size() ? filled : std::max<std::uint64_t>(filled, static_cast<std::uint64_t>(status.st_size));
    return readable;
}

} // namespace qelmin::platform
