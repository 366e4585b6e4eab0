#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qelmin::render {
namespace {

// The temporary file to remove if a signal ends the process; read by the
// signal handler, so a lock-free atomic.
std::atomic<const char*> pendingTemporary{nullptr};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndEnd(int signal)
{
    if (const char* name = pendingTemporary.load()) {
        ::unlink(name);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal); // end as the signal would have, status and all
}

// Keeps the ending signals out while the temporary name is being changed.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : EndingSignals) {
            sigaddset(&set, signal);
        }
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous{};
};

void removeTemporaryOnSignals()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (int signal : EndingSignals) {
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

std::string systemError(const std::string& what, const std::string& name)
{
    return what + " '" + name + "': " + std::strerror(errno);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

OutputFile::~OutputFile()
{
    discard();
}

std::string OutputFile::open(const std::string& fileName)
{
    name = fileName;
    if (name == "-") {
        descriptor = STDOUT_FILENO;
        return {};
    }
    std::filesystem::path target{name};
    std::error_code error;
    const std::filesystem::file_status existing = std::filesystem::status(target, error);
    if (!error && std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing)) {
        // A device or a pipe (/dev/null, a FIFO) is written as it is: a file
        // renamed into its place would destroy it.
        descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        return descriptor < 0 ? systemError("cannot write", name) : std::string{};
    }
    // Appended rather than concatenated with "+": GCC 12 warns falsely
    // (-Wrestrict) about "." + std::string at -O3.
    std::string hiddenName{"."};
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    std::string pattern = (target.parent_path() / hiddenName).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    removeTemporaryOnSignals();
    const EndingSignalsBlocked blocked;
    descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0) {
        return systemError("cannot write", name);
    }
    temporaryName = buffer.data();
    pendingTemporary.store(temporaryName.c_str());
    ::fchmod(descriptor, 0666 & ~currentUmask()); // as a file the user creates
    return {};
}

std::string OutputFile::write(const std::uint8_t* bytes, std::size_t count)
{
    while (count != 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return systemError("cannot write", name);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

std::string OutputFile::commit()
{
    if (descriptor == STDOUT_FILENO) {
        return {};
    }
    const int file = descriptor;
    descriptor = -1;
    if (::close(file) != 0) {
        return systemError("cannot write", name);
    }
    if (temporaryName.empty()) {
        return {}; // written in place
    }
    const EndingSignalsBlocked blocked;
    if (::rename(temporaryName.c_str(), name.c_str()) != 0) {
        return systemError("cannot write", name);
    }
    pendingTemporary.store(nullptr);
    temporaryName.clear();
    return {};
}

void OutputFile::discard()
{
    if (descriptor >= 0 && descriptor != STDOUT_FILENO) {
        ::close(descriptor);
    }
    descriptor = -1;
    if (temporaryName.empty()) {
        return;
    }
    ::unlink(temporaryName.c_str());
    const EndingSignalsBlocked blocked;
    pendingTemporary.store(nullptr);
    temporaryName.clear();
}

} // namespace qelmin::render
