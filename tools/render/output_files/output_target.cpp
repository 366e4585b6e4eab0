#include "output_files/output_target.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace qelmin::render {
namespace {

constexpr int MaxLinkLevels = 40; // as the kernel allows in one path
constexpr long ProcFilesystemMagic = 0x9fa0;

// The links in /proc/PID/fd name open files, pipes and sockets; what
// readlink gives for them is a description, not always a path.
bool isOpenFileLink(const std::string& link)
{
    struct statfs folder {};
    return ::statfs(folderOf(link).c_str(), &folder) == 0 && folder.f_type == ProcFilesystemMagic;
}

int readLink(const std::string& link, std::string& destination)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            destination.assign(buffer.data(), static_cast<std::size_t>(length));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::filesystem::path folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path{path}.parent_path();
    return parent.empty() ? std::filesystem::path{"."} : parent;
}

int resolveOutput(const std::string& name, OutputTarget& target)
{
    std::string path = name;
    for (int level = 0;; ++level) {
        target.path = path;
        if (::lstat(path.c_str(), &target.existing) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            // A new name, or a link to a file still to be made.
            target.kind = OutputTarget::Kind::NewFile;
            return 0;
        }
        if (S_ISREG(target.existing.st_mode)) {
            target.kind = OutputTarget::Kind::RegularFile;
            return 0;
        }
        if (!S_ISLNK(target.existing.st_mode) || isOpenFileLink(path)) {
            target.kind = OutputTarget::Kind::InPlace;
            return 0;
        }
        if (level == MaxLinkLevels) {
            return ELOOP;
        }
        std::string destination;
        if (const int error = readLink(path, destination); error != 0) {
            return error;
        }
        // A relative link is read from the folder it lies in.
        path = std::filesystem::path{destination}.is_absolute() ? destination : (folderOf(path) / destination).string();
    }
}

} // namespace qelmin::render
