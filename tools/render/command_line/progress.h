#pragma once

#include <chrono>
#include <cstdint>

namespace qelmin::render {

// One progress bar over everything to render, with the rendered time and
// percent, redrawn in place on standard error at most ten times a second.
// Silent unless enabled. Frames are counted as rendered, `passes` times for
// each frame of output, and shown as output.
class Progress {
public:
    Progress(bool enabled, std::uint64_t totalFrames, unsigned passes = 1);

    void reach(std::uint64_t framesDone);
    void clear();  // erases the bar, for a message to take its line
    void finish(); // the last state, and the line ended

private:
    void draw();

    bool enabled;
    std::uint64_t totalFrames;
    unsigned passes;
    std::uint64_t done = 0;
    bool shown = false;
    std::uint64_t drawnDone = 0; // as last drawn
    std::chrono::steady_clock::time_point lastDrawn{};
};

} // namespace qelmin::render
