#include "output_files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "output_files/output_target.h"
#include "posix/write_all.h"

namespace qelmin::render {
namespace {

// The temporary files to remove if a signal ends the process, one slot for
// each file being written at once (by the renders in parallel); read by the
// signal handler, so lock-free atomics.
constexpr std::size_t TemporarySlots = 1024;
std::array<std::atomic<const char*>, TemporarySlots> pendingTemporaries{};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removePendingTemporaries()
{
    for (std::atomic<const char*>& slot : pendingTemporaries) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
}

// A free slot for `name`, or null when every slot is taken, which the limit
// on parallel renders keeps from happening.
std::atomic<const char*>* claimSlot(const char* name)
{
    for (std::atomic<const char*>& slot : pendingTemporaries) {
        const char* free = nullptr;
        if (slot.compare_exchange_strong(free, name)) {
            return &slot;
        }
    }
    return nullptr;
}

// Ends the process as `signal` would have, whatever its disposition was,
// leaving no temporary file behind.
[[noreturn]] void endAsSignal(int signal)
{
    removePendingTemporaries();
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

extern "C" void removeTemporaryAndEnd(int signal)
{
    endAsSignal(signal); // status and all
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
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int signal : EndingSignals) {
            struct sigaction action {};
            action.sa_handler = removeTemporaryAndEnd;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    });
}

std::string systemError(const std::string& what, const std::string& name, int error = errno)
{
    return what + " '" + name + "': " + std::strerror(error);
}

// Only root may keep the owner, and a process may give the file only a group
// it belongs to; the permission bits are always kept. The mode comes last, as
// a change of owner clears the set-user-ID bit.
void keepOwnerAndMode(int file, const struct stat& existing)
{
    if (::fchown(file, existing.st_uid, existing.st_gid) != 0
        && ::fchown(file, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        // Neither is allowed: the new file is the process's own, as any file it creates.
    }
    ::fchmod(file, existing.st_mode & 07777);
}

// What mkstemp makes the temporary's name of: hidden, beside the file.
// Appended rather than concatenated with "+", which GCC 12 at -O3 warns
// about falsely (-Wrestrict).
std::string hiddenTemporaryName(const std::filesystem::path& file)
{
    std::string name{"."};
    name += file.filename().string();
    name += ".XXXXXX";
    return name;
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
    OutputTarget target;
    if (const int error = resolveOutput(name, target); error != 0) {
        return systemError("cannot write", name, error);
    }
    if (target.kind == OutputTarget::Kind::InPlace) {
        // A device or a pipe (/dev/null, a FIFO) is written as it is: a file
        // renamed into its place would destroy it.
        descriptor = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return descriptor < 0 ? systemError("cannot write", name) : std::string{};
    }
    const bool replacing = target.kind == OutputTarget::Kind::RegularFile;
    finalPath = target.path;
    const std::filesystem::path folder = folderOf(finalPath);
    std::string pattern = (folder / hiddenTemporaryName(std::filesystem::path{finalPath})).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    removeTemporaryOnSignals();
    const EndingSignalsBlocked blocked;
    descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0) {
        // Writing over the file itself would lose it if the render failed.
        if (replacing && errno == EACCES) {
            return "cannot replace '" + name + "' safely: its folder '" + folder.string() +
                   "' is not writable (the new file is made there, then renamed over it); "
                   "name another output with -o";
        }
        return systemError("cannot write", name);
    }
    temporaryName = buffer.data();
    pending = claimSlot(temporaryName.c_str());
    if (replacing) {
        keepOwnerAndMode(descriptor, target.existing);
    } else {
        ::fchmod(descriptor, 0666 & ~currentUmask()); // as a file the user creates
    }
    return {};
}

std::string OutputFile::write(const std::uint8_t* bytes, std::size_t count)
{
    const int error = posix::writeAll(descriptor, bytes, count);
    if (error == EPIPE) {
        discard();
        endAsSignal(SIGPIPE);
    }
    return error == 0 ? std::string{} : systemError("cannot write", name, error);
}

bool OutputFile::seek(std::uint64_t offset)
{
    // Standard output may be a file opened at any offset, or for appending.
    return descriptor != STDOUT_FILENO && ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool OutputFile::tell(std::uint64_t& offset) const
{
    const off_t at = descriptor == STDOUT_FILENO ? -1 : ::lseek(descriptor, 0, SEEK_CUR);
    offset = static_cast<std::uint64_t>(at);
    return at >= 0;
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
    if (::rename(temporaryName.c_str(), finalPath.c_str()) != 0) {
        return systemError("cannot write", name);
    }
    release();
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
    release();
}

void OutputFile::release()
{
    if (pending != nullptr) {
        pending->store(nullptr);
        pending = nullptr;
    }
    temporaryName.clear();
}

} // namespace qelmin::render
