#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace qelmin::render {

// What an output name stands for once every symbolic link on it is followed.
struct OutputTarget {
    enum class Kind {
        NewFile,     // nothing there yet: a file is created at `path`
        RegularFile, // a file to replace at `path`, whose status is `existing`
        InPlace,     // a device, a pipe, a terminal or an open file: written as it is
    };
    Kind kind = Kind::NewFile;
    std::string path;
    struct stat existing {};
};

// Follows the links of `name` to what they end at. A link into /proc/PID/fd
// (as /dev/stdout is) stands for an open file rather than a name, so it is
// written in place whatever it reaches. Returns 0, or the errno of the
// failure.
[[nodiscard]] int resolveOutput(const std::string& name, OutputTarget& target);

// The folder a path lies in: "." for a bare name.
[[nodiscard]] std::filesystem::path folderOf(const std::string& path);

} // namespace qelmin::render
