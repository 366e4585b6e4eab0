#pragma once

#include <cstdint>

#include "console_text/text_line.h"
#include "output/player.h"

namespace qelmin::shell {

// What the listener has set, as the status line shows it where it is not
// the default.
struct Listening {
    bool paused;
    ChannelMask muted;
    unsigned volume;     // percent
    unsigned separation; // percent
    bool loopingSong;    // the l key: the song plays for ever
};

// What the status line shows, of the frames being heard.
struct StatusFacts {
    std::uint64_t heardFrames; // the song's frame, as seeks move it
    std::uint64_t passFrames;
    bool passComplete; // false: the pass is longer than it was measured for
    unsigned song;     // the song part heard, from 1
    unsigned songCount;
    std::uint32_t orderIndex;
    std::uint32_t songLength;
    std::uint32_t pattern;
    std::uint32_t row;
    Listening listening;
};

using StatusText = TextLine<160>;

// "1:02.4 / 2:15.0  entry 3 of 12  pattern 7  row 42"; a pass measured no
// further than its limit shows as "> 1:00:00.0", and a module of several
// songs says "  song 2 of 4" after the times. Then, where they are not the
// default: "  paused", "  muted 2 4", "  volume 70%", "  separation 40%",
// "  loop".
[[nodiscard]] StatusText statusText(const StatusFacts& facts);

// The title line written above the status line as each song starts,
// "[2/14] " before it when the list holds several songs (`turn` from 1 of
// `turns`).
using TitleText = TextLine<4200>; // a file name as long as the system allows
[[nodiscard]] TitleText titleText(const char* fileName, const char* title, unsigned turn, unsigned turns);

} // namespace qelmin::shell
