#include "shell/status_line.h"

#include "module/song_info.h"
#include "output/output_volume.h"
#include "output/song_pass.h"
#include "output/stereo_separation.h"
#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::shell {
namespace {

constexpr std::uint64_t RedrawFrames = FramesPerSecond / 4;

// M:SS.s, or H:MM:SS.s from an hour on; tenths cut, not rounded, so the
// time shown has always been reached.
void appendClock(StatusText& text, std::uint64_t frames)
{
    // Tenths of a second fit 32 bits for thirteen years of play.
    const auto tenths = static_cast<std::uint32_t>(frames * 10 / FramesPerSecond);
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
}

} // namespace

StatusText statusText(const StatusFacts& facts)
{
    StatusText text;
    appendClock(text, facts.heardFrames);
    text.add(facts.passComplete ? " / " : " / > ");
    appendClock(text, facts.passFrames);
    text.add("  entry %u of %u  pattern %u  row %u", static_cast<unsigned>(facts.orderIndex),
             static_cast<unsigned>(facts.songLength), static_cast<unsigned>(facts.pattern),
             static_cast<unsigned>(facts.row));
    appendListening(text, facts.listening);
    return text;
}

TitleText titleText(const char* fileName, const char* title)
{
    TitleText text;
    text.add("Playing '%s'", fileName);
    if (*title != '\0') {
        text.add(": %s", title);
    }
    return text;
}

void startStatusLine(StatusLine& status, const Player& player, const char* fileName)
{
    status = StatusLine{};
    status.wanted = platform::statusLineWanted();
    if (!status.wanted) {
        return;
    }
    platform::writeNoticeLine(titleText(fileName, readSongInfo(player.module).title.c_str()).view());
    const SongPasses pass = measurePasses(player.module, player.replay, 1, PassLimit);
    status.passFrames = pass.frames;
    status.passComplete = pass.complete;
    startHeardReplay(status.heard, player.replay, 0);
}

void noteSkip(StatusLine& status, const Module& module, std::uint64_t frame)
{
    if (status.wanted) {
        skipAtFrame(status.heard, module, frame);
    }
}

void noteSeek(StatusLine& status, const Module& module, const ReplayState& loaded, std::uint64_t frame,
              bool fromLoad)
{
    if (!status.wanted) {
        return;
    }
    if (fromLoad || frame < status.heard.frames) {
        startHeardReplay(status.heard, loaded, 0);
    }
    followToFrame(status.heard, module, frame);
    status.drawn = false;
}

void refreshStatusLine(StatusLine& status, const Module& module, std::uint64_t heardFrame,
                       const Listening& listening, bool changed)
{
    if (!status.wanted || (status.drawn && !changed && heardFrame < status.shownFrames + RedrawFrames)) {
        return;
    }
    followToFrame(status.heard, module, heardFrame + 1); // the heard frame itself played
    const std::uint32_t rowBytes = module.song.channelCount * CellSize;
    platform::writeStatusLine(statusText({
        .heardFrames = heardFrame,
        .passFrames = status.passFrames,
        .passComplete = status.passComplete,
        .orderIndex = status.heard.orderIndex,
        .songLength = module.song.songLength,
        .pattern = status.heard.rowOffset / module.song.patternSize,
        .row = status.heard.rowOffset / rowBytes % RowsPerPattern,
        .listening = listening,
    }).view());
    status.shownFrames = heardFrame;
    status.drawn = true;
}

} // namespace qelmin::shell
