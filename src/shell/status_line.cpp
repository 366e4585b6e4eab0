#include "shell/status_line.h"

#include <cstdio>

#include "module/song_info.h"
#include "replay/audio_format.h"
#include "output/song_pass.h"
#include "platform/platform.h"

namespace qelmin::shell {
namespace {

// Measuring a pass steps its ticks before play starts: a few milliseconds
// for an hour of song.
constexpr std::uint64_t PassLimit = 3600ull * FramesPerSecond;
constexpr std::uint64_t RedrawFrames = FramesPerSecond / 4;
// The device plays the oldest of the ring's buffers, the rest wait rendered.
constexpr std::uint64_t FramesQueuedAhead = std::uint64_t{RingBufferCount} * FramesPerBuffer;

// M:SS.s, or H:MM:SS.s from an hour on; tenths cut, not rounded, so the
// time shown has always been reached.
std::string clockText(std::uint64_t frames)
{
    const auto tenths = static_cast<unsigned long long>(frames * 10 / FramesPerSecond);
    const unsigned long long seconds = tenths / 10;
    char text[40];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%llu", seconds / 3600, seconds / 60 % 60, seconds % 60,
                      tenths % 10);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu.%llu", seconds / 60, seconds % 60, tenths % 10);
    }
    return text;
}

} // namespace

std::string statusText(const StatusFacts& facts)
{
    const std::string pass = (facts.passComplete ? "" : "> ") + clockText(facts.passFrames);
    return clockText(facts.heardFrames) + " / " + pass + "  entry " + std::to_string(facts.orderIndex) + " of " +
           std::to_string(facts.songLength) + "  pattern " + std::to_string(facts.pattern) + "  row " +
           std::to_string(facts.row);
}

std::string titleText(const char* fileName, const char* title)
{
    const std::string playing = std::string{"Playing '"} + fileName + "'";
    return *title == '\0' ? playing : playing + ": " + title;
}

void startStatusLine(StatusLine& status, const Player& player, const char* fileName)
{
    status = StatusLine{};
    status.wanted = platform::statusLineWanted();
    if (!status.wanted) {
        return;
    }
    platform::writeNoticeLine(titleText(fileName, readSongInfo(player.module).title.c_str()));
    const SongPasses pass = measurePasses(player.module, player.replay, 1, PassLimit);
    status.passFrames = pass.frames;
    status.passComplete = pass.complete;
    startHeardReplay(status.heard, player.replay, 0);
}

void noteQueuedBuffer(StatusLine& status)
{
    status.renderedFrames += FramesPerBuffer;
}

void noteSkip(StatusLine& status, const Module& module)
{
    if (status.wanted) {
        skipAtFrame(status.heard, module, status.renderedFrames);
    }
}

void refreshStatusLine(StatusLine& status, const Module& module)
{
    const std::uint64_t heard = status.renderedFrames > FramesQueuedAhead ? status.renderedFrames - FramesQueuedAhead : 0;
    if (!status.wanted || (status.drawn && heard < status.shownFrames + RedrawFrames)) {
        return;
    }
    followToFrame(status.heard, module, heard + 1); // the heard frame itself played
    const std::uint32_t rowBytes = module.song.channelCount * CellSize;
    platform::writeStatusLine(statusText({
        .heardFrames = heard,
        .passFrames = status.passFrames,
        .passComplete = status.passComplete,
        .orderIndex = status.heard.orderIndex,
        .songLength = module.song.songLength,
        .pattern = status.heard.rowOffset / module.song.patternSize,
        .row = status.heard.rowOffset / rowBytes % RowsPerPattern,
    }));
    status.shownFrames = heard;
    status.drawn = true;
}

} // namespace qelmin::shell
