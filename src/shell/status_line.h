#pragma once

#include <cstdint>
#include <string>

#include "output/heard_replay.h"
#include "output/player.h"

namespace qelmin::shell {

// What the status line shows, of the frames being heard.
struct StatusFacts {
    std::uint64_t heardFrames; // since play started
    std::uint64_t passFrames;
    bool passComplete; // false: the pass is longer than it was measured for
    std::uint32_t orderIndex;
    std::uint32_t songLength;
    std::uint32_t pattern;
    std::uint32_t row;
};

// "1:02.4 / 2:15.0  entry 3 of 12  pattern 7  row 42"; a pass measured no
// further than its limit shows as "> 1:00:00.0".
[[nodiscard]] std::string statusText(const StatusFacts& facts);

// The title line written once above the status line.
[[nodiscard]] std::string titleText(const char* fileName, const char* title);

// The status line of a playing song: follows the frames the audio device
// is playing, behind the ones rendered, and redraws a few times a second.
struct StatusLine {
    bool wanted;
    HeardReplay heard;
    std::uint64_t renderedFrames; // queued on the device so far
    bool drawn;
    std::uint64_t shownFrames; // heard when last drawn
    std::uint64_t passFrames;
    bool passComplete;
};

// After the load, before the first buffer: writes the title and measures the
// pass, when the system wants a status line at all.
void startStatusLine(StatusLine& status, const Player& player, const char* fileName);

// A buffer of the song rendered and queued on the device.
void noteQueuedBuffer(StatusLine& status);

// The skip key moved the rendering replay on to the next order entry.
void noteSkip(StatusLine& status, const Module& module);

// Redraws the line when what is heard has moved on far enough.
void refreshStatusLine(StatusLine& status, const Module& module);

} // namespace qelmin::shell
