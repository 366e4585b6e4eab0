#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qelmin::render {

// Where the rendered bytes go: standard output for the name "-", a device or
// a pipe as it is, otherwise a file that appears under its name only once it
// is complete. Until then the
// bytes go to a temporary file beside it, which is removed if the render
// fails, and also if the process is ended by SIGINT, SIGTERM or SIGHUP.
// Every call returns an error message, empty on success.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // removes the temporary unless committed

    [[nodiscard]] std::string open(const std::string& name);
    [[nodiscard]] std::string write(const std::uint8_t* bytes, std::size_t count);
    // Closes the file and gives it its name.
    [[nodiscard]] std::string commit();

private:
    void discard();

    std::string name;
    std::string temporaryName;
    int descriptor = -1;
};

} // namespace qelmin::render
