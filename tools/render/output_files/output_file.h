#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qelmin::render {

// Where the rendered bytes go: standard output for the name "-"; otherwise
// the name's links are followed to what they end at. A device, a pipe or an
// open file is written as it is. A file appears under its name only once it
// is complete: until then the bytes go to a temporary file beside it (beside
// the link's target, so that a link stays a link), which is removed if the
// render fails, and also if the process is ended by SIGINT, SIGTERM or
// SIGHUP. A file it replaces keeps its permissions and its group.
// A reader that has gone from a pipe ends the process as SIGPIPE would,
// quietly: that is how a pipeline ends early.
// Every call returns an error message, empty on success.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // removes the temporary unless committed

    [[nodiscard]] std::string open(const std::string& name);
    [[nodiscard]] std::string write(const std::uint8_t* bytes, std::size_t count);
    // Moves where the next write goes, for a format that fills in its
    // header once the rest is written; false where the output cannot
    // (standard output, a pipe).
    [[nodiscard]] bool seek(std::uint64_t offset);
    [[nodiscard]] bool tell(std::uint64_t& offset) const;
    // The temporary file the bytes go to until the commit, which may be
    // opened by its name meanwhile; null when they go straight to the output
    // (standard output, a device, a pipe).
    [[nodiscard]] const std::string* temporaryFile() const { return temporaryName.empty() ? nullptr : &temporaryName; }
    // Closes the file and gives it its name.
    [[nodiscard]] std::string commit();

private:
    void discard();
    void release(); // the temporary's name, no longer to remove


    std::string name;      // as the user gave it, for messages
    std::string finalPath; // the file the temporary becomes
    std::string temporaryName;
    std::atomic<const char*>* pending = nullptr; // where the signal handler finds the temporary's name
    int descriptor = -1;
};

} // namespace qelmin::render
