#pragma once

#include <chrono>
#include <cstdint>

namespace qelmin::render {

// A progress bar with the rendered time and percent, redrawn in place on
// standard error at most ten times a second. Silent unless enabled.
class Progress {
public:
    Progress(bool enabled, std::uint64_t totalFrames);

    void show(std::uint64_t framesDone);
    void finish(); // the last state, and the line ended

private:
    void draw(std::uint64_t framesDone);

    bool enabled;
    std::uint64_t totalFrames;
    std::chrono::steady_clock::time_point lastDrawn{};
};

} // namespace qelmin::render
