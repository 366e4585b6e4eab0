/*
 * Formats the status line and the title as plain text, with no state of its own. statusText puts
 * the heard time, the pass length and the position first, and appendListening adds only those
 * settings that differ from their defaults, so an untouched player gets a short line.
 */
#include "shell/status_text.h"

#include "output/output_volume.h"
#include "output/stereo_separation.h"
#include "replay/audio_format.h"

namespace qelmin::shell {
namespace {

// M:SS.s, or H:MM:SS.s from an hour on; tenths cut, not rounded, so the
// time shown has always been reached.
void appendClock(StatusText& text, std::uint64_t frames)
{
    // Tenths of a second fit 32 bits for thirteen years of play.
    const auto tenths = static_cast<std::uint32_t>(frames * 10 / FramesPerSecond);
    // For example, 37254 tenths are 3725 seconds: the hour branch writes "1:02" and the shared
    // tail ":05.4", giving 1:02:05.4.
    const std::uint32_t seconds = tenths / 10;
    if (seconds >= 3600) {
        text.add("%u:%02u", seconds / 3600, seconds / 60 % 60);
    } else {
        text.add("%u", seconds / 60);
    }
    text.add(":%02u.%u", seconds % 60, tenths % 10);
}

void appendListening(StatusText& text, const Listening& listening)
{
    if (listening.paused) {
        text.add("  paused");
    }
    if (listening.muted != 0) {
        text.add("  muted");
        // Channels count from 0 in the mask but from 1 on the line: 1 and 3 muted read "muted 2
        // 4".
        for (unsigned c = 0; c < MaxChannelCount; ++c) {
            if (inMask(listening.muted, c)) {
                text.add(" %u", c + 1);
            }
        }
    }
    if (listening.volume != FullVolume) {
        text.add("  volume %u%%", listening.volume);
    }
    if (listening.separation != FullSeparation) {
        text.add("  separation %u%%", listening.separation);
    }
    if (listening.loopingSong) {
        text.add("  loop");
    }
}

} // namespace

StatusText statusText(const StatusFacts& facts)
{
    StatusText text;
    appendClock(text, facts.heardFrames);
    text.add(facts.passComplete ? " / " : " / > ");
    appendClock(text, facts.passFrames);
    if (facts.songCount > 1) {
        text.add("  song %u of %u", facts.song, facts.songCount);
    }
    // The casts match %u, since variadic arguments are not converted to the format's type. The
    // entry is printed as it comes, without the 1 added to channels.
    text.add("  entry %u of %u  pattern %u  row %u", static_cast<unsigned>(facts.orderIndex),
             static_cast<unsigned>(facts.songLength), static_cast<unsigned>(facts.pattern),
             static_cast<unsigned>(facts.row));
    appendListening(text, facts.listening);
    return text;
}

TitleText titleText(const char* fileName, const char* title, unsigned turn, unsigned turns)
{
    TitleText text;
    if (turns > 1) {
        text.add("[%u/%u] ", turn, turns);
    }
    text.add("Playing '%s'", fileName);
    // A module without a title gets the file name alone, with no colon left hanging.
    if (*title != '\0') {
        text.add(": %s", title);
    }
    return text;
}

} // namespace qelmin::shell
