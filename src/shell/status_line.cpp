/*
 * Writes a title as a song starts and redraws the status line while it plays. startStatusLine
 * resets the whole state, so noteSongPart has to come after it; refreshStatusLine then combines
 * the stored part facts with the position of the heard replay.
 */
#include "shell/status_line.h"

#include "module/song_info.h"
#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::shell {
namespace {

constexpr std::uint64_t RedrawFrames = FramesPerSecond / 4;

} // namespace

void startStatusLine(StatusLine& status, const Player& player, const char* fileName, bool quiet, unsigned turn,
                     unsigned turns)
{
    status = StatusLine{};
    status.wanted = !quiet && platform::statusLineWanted();
    if (!status.wanted) {
        return;
    }
    platform::writeNoticeLine(titleText(fileName, readSongInfo(player.module).title.c_str(), turn, turns).view());
}

void noteSongPart(StatusLine& status, const SongPart& part, unsigned song, unsigned songCount)
{
    status.passFrames = part.pass.frames;
    status.passComplete = part.pass.complete;
    status.song = song;
    status.songCount = songCount;
    // Forces the next refresh to draw: the new part's frames may start far below shownFrames,
    // which would otherwise hold the line back.
    status.drawn = false;
}

void refreshStatusLine(StatusLine& status, HeardReplay& heard, const Module& module, std::uint64_t heardFrame,
                       const Listening& listening, bool changed)
{
    // After a move back the caller must pass `changed`: with shownFrames at 100000, frame 5000
    // would otherwise count as too early to redraw.
    if (!status.wanted || (status.drawn && !changed && heardFrame < status.shownFrames + RedrawFrames)) {
        return;
    }
    // Must precede the text, which reads its order entry and row from `heard`. Calls that return
    // early leave `heard` behind, and the next drawing catches up.
    followToFrame(heard, module, heardFrame + 1); // the heard frame itself played
    platform::writeStatusLine(statusText({
        .heardFrames = heardFrame,
        .passFrames = status.passFrames,
        .passComplete = status.passComplete,
        .song = status.song,
        .songCount = status.songCount,
        .orderIndex = heard.orderIndex,
        .songLength = module.song.songLength,
        .pattern = patternOfRowOffset(module.song, heard.rowOffset),
        .row = rowOfRowOffset(module.song, heard.rowOffset),
        .listening = listening,
    }).view());
    status.shownFrames = heardFrame;
    status.drawn = true;
}

} // namespace qelmin::shell
