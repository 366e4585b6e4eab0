#pragma once

#include <cstdint>

#include "output/heard_replay.h"
#include "output/player.h"
#include "replay/audio_format.h"
#include "console_text/text_line.h"

namespace qelmin::shell {

// What the listener has set, as the status line shows it where it is not
// the default.
struct Listening {
    bool paused;
    ChannelMask muted;
    unsigned volume;     // percent
    unsigned separation; // percent
};

// What the status line shows, of the frames being heard.
struct StatusFacts {
    std::uint64_t heardFrames; // the song's frame, as seeks move it
    std::uint64_t passFrames;
    bool passComplete; // false: the pass is longer than it was measured for
    std::uint32_t orderIndex;
    std::uint32_t songLength;
    std::uint32_t pattern;
    std::uint32_t row;
    Listening listening;
};

// How far a pass is measured: a few milliseconds of ticks for an hour of
// song, as far as qelmin-render measures it.
inline constexpr std::uint64_t PassLimit = 3600ull * FramesPerSecond;

using StatusText = TextLine<160>;

// "1:02.4 / 2:15.0  entry 3 of 12  pattern 7  row 42"; a pass measured no
// further than its limit shows as "> 1:00:00.0". Then, where they are not
// the default: "  paused", "  muted 2 4", "  volume 70%", "  separation 40%".
[[nodiscard]] StatusText statusText(const StatusFacts& facts);

// The title line written once above the status line.
using TitleText = TextLine<4200>; // a file name as long as the system allows
[[nodiscard]] TitleText titleText(const char* fileName, const char* title);

// The status line of a playing song: follows the frames the audio device
// has taken, behind the ones rendered, and redraws a few times a second.
struct StatusLine {
    bool wanted;
    HeardReplay heard;
    bool drawn;
    std::uint64_t shownFrames; // heard when last drawn
    std::uint64_t passFrames;
    bool passComplete;
};

// After the load, before the first buffer: writes the title and measures the
// pass, when the system wants a status line at all.
void startStatusLine(StatusLine& status, const Player& player, const char* fileName);

// The skip key moved the rendering replay on to the next order entry,
// standing at song frame `frame`.
void noteSkip(StatusLine& status, const Module& module, std::uint64_t frame);

// Play jumped to song frame `frame`: the heard replay follows from `loaded`
// (the replay as loaded) when it goes back or `fromLoad` says so.
void noteSeek(StatusLine& status, const Module& module, const ReplayState& loaded, std::uint64_t frame,
              bool fromLoad);

// Redraws the line when what is heard has moved on far enough, or at once
// when `changed` (a setting, a seek, a line written above it).
void refreshStatusLine(StatusLine& status, const Module& module, std::uint64_t heardFrame,
                       const Listening& listening, bool changed);

} // namespace qelmin::shell
