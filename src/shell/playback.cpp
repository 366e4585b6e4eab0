// What the keys do to the song being heard. The device takes the frames
// written to it about 186 ms after they were rendered; a seek or a new
// setting takes effect from the frame it is taking, not from the end of what
// waits, so the waiting buffers are dropped and play is rendered again from
// that frame, from the state kept before its buffer (Transport).

#include "shell/playback.h"

#include <algorithm>

#include "console_text/console_text.h"
#include "console_text/info_table.h"
#include "module/song_info.h"
#include "output/output_volume.h"
#include "output/song_pass.h"
#include "output/stereo_separation.h"
#include "platform/platform.h"
#include "shell/information.h"

namespace qelmin::shell {
namespace {

constexpr std::int64_t ShortSeek = 5 * FramesPerSecond;
constexpr std::int64_t LongSeek = 30 * FramesPerSecond;
constexpr unsigned VolumeStep = 10;     // percent
constexpr unsigned SeparationStep = 10; // percent

Listening listeningOf(const Playback& playback)
{
    return {playback.paused, playback.player.muted, playback.volume, playback.separation, playback.loopingSong};
}

// The list being played; none where one song plays for ever, or where the
// system's player takes no list.
SongList* listOf(const Playback& playback)
{
    return platform::TakesLists ? playback.list : nullptr;
}

// Where the next song starts within a buffer, its first frames are made here.
std::array<std::uint8_t, BufferBytes> nextSongFrames;

// The song frame where the song rendered gives way to the next.
std::uint64_t turnEndOf(const Playback& playback)
{
    return playback.loopingSong ? EndlessTurn : playback.turnEnd;
}

// The song loaded is the one playing from part `part`'s start, where the
// transport has put it: its turn ends after its passes from there.
void enterSong(Playback& playback, unsigned part)
{
    SongList* list = listOf(playback);
    playback.part = part;
    playback.loopingSong = false;
    playback.turnEnd = list != nullptr
                           ? framesOfTurn(*list, playback.player.module, playback.transport.partStart.replay)
                           : EndlessTurn;
    if (list != nullptr) {
        playback.fileName = platform::songFileName(songOfTurn(list->order));
    }
}

// The title of the song playing, with its turn in the list, and its part on the status line.
void startSongStatus(Playback& playback)
{
    const SongList* list = listOf(playback);
    startStatusLine(playback.status, playback.player, playback.fileName, playback.quiet,
                    list != nullptr ? list->order.turn + 1 : 1, list != nullptr ? list->order.count : 1);
    noteSongPart(playback.status, playback.parts.parts[playback.part], playback.part + 1, playback.parts.count);
}

// Ends the song rendered within the buffer `frames` of the device's frames
// from `streamFrame`, `kept` frames into it: the list's next song follows
// there, or, after the last, silence, and play ends once it is heard.
void endTurnWithin(Playback& playback, std::span<std::uint8_t> frames, std::uint64_t streamFrame, std::uint64_t kept)
{
    SongList& list = *listOf(playback);
    const std::span<std::uint8_t> rest = frames.subspan(kept * BytesPerFrame);
    if (!moveOn(list.order) || !loadTurn(list, playback.player, playback.parts, false)) {
        std::fill(rest.begin(), rest.end(), 0);
        playback.listEnded = true;
        playback.listEnd = streamFrame + kept;
        return;
    }
    const unsigned part = list.options.song - 1;
    startPartWithin(playback.transport, playback.player, playback.parts.parts[part].startOrder, streamFrame + kept,
                    rest, nextSongFrames);
    enterSong(playback, part);
    playback.songWaits = streamFrame + kept;
}

void queueBuffer(Playback& playback, unsigned index)
{
    const std::span<std::uint8_t> frames{playback.ring.buffers[index]};
    const std::uint64_t songFrame = renderedSongEnd(playback.transport);
    const std::uint64_t streamFrame = renderedStreamEnd(playback.transport);
    noteRenderedBuffer(playback.transport, playback.player);
    const std::uint64_t end = turnEndOf(playback);
    if (playback.listEnded) {
        std::fill(frames.begin(), frames.end(), 0);
    } else if (listOf(playback) != nullptr && songFrame + FramesPerBuffer > end) {
        endTurnWithin(playback, frames, streamFrame, end > songFrame ? end - songFrame : 0);
    }
    applySeparation(frames, playback.separation);
    applyVolume(frames, playback.volume);
    platform::writeAudioBuffer(index);
}

std::uint64_t heardFrame(const Playback& playback)
{
    return heardPoint(playback.transport, platform::framesTaken()).songFrame;
}

void refreshStatus(Playback& playback, bool changed)
{
    if (playback.songWaits != 0) {
        return; // what is heard is still the song before's
    }
    refreshStatusLine(playback.status, playback.transport.heard, playback.player.module, heardFrame(playback),
                      listeningOf(playback), changed);
}

// The ring is filled and queued again from where the transport has put
// play, and the status line drawn.
void playOn(Playback& playback)
{
    startOutput(playback.ring);
    primeOutput(playback.ring, playback.player, [&playback](unsigned index) { queueBuffer(playback, index); });
    refreshStatus(playback, true);
}

// A setting changed: what follows the heard frame is made again with it.
void playAgainFromHeard(Playback& playback)
{
    const std::uint64_t taken = platform::discardAudioBuffers();
    playFrom(playback.transport, playback.player, heardPoint(playback.transport, taken), taken);
    playOn(playback);
}

// A seek by `frames` from the frame being heard (back to 0:00 when
// `toStart`), found as the device takes it; back from 0:00 it does nothing.
void seekFromHeard(Playback& playback, std::int64_t frames, bool toStart)
{
    if ((frames < 0 || toStart) && heardFrame(playback) == 0) {
        return;
    }
    const std::uint64_t taken = platform::discardAudioBuffers();
    const std::uint64_t heard = heardPoint(playback.transport, taken).songFrame;
    const auto back = static_cast<std::uint64_t>(frames < 0 ? -frames : 0);
    const std::uint64_t target = toStart      ? 0
                                 : frames >= 0 ? heard + static_cast<std::uint64_t>(frames)
                                 : heard > back ? heard - back
                                                : 0;
    seekTo(playback.transport, playback.player, target, taken);
    playOn(playback);
}

// A volume or separation one step further, within 0 … `full`.
void step(Playback& playback, unsigned& setting, unsigned stepSize, unsigned full, bool up)
{
    const unsigned moved = up ? (setting + stepSize < full ? setting + stepSize : full)
                              : (setting > stepSize ? setting - stepSize : 0);
    if (moved != setting) {
        setting = moved;
        playAgainFromHeard(playback);
    }
}

void setMuted(Playback& playback, ChannelMask muted)
{
    if (muted != playback.player.muted) {
        playback.player.muted = muted;
        playAgainFromHeard(playback);
    }
}

// Each of the text's lines above the status line.
void showLines(Playback& playback, const char* text)
{
    const char* line = text;
    for (const char* end = line; *end != '\0'; ++end) {
        if (*end == '\n') {
            platform::writeNoticeLine({line, static_cast<std::size_t>(end - line)});
            line = end + 1;
        }
    }
    refreshStatus(playback, true);
}

void showInfo(Playback& playback)
{
    const Module& module = playback.player.module;
    const SongParts& parts = playback.parts;
    showLines(playback, infoTable(playback.fileName, readSongInfo(module), parts.parts[0].pass,
                                  {parts.parts.data(), parts.count}).c_str());
}

// Part `part` from its first frame as the device's frame `streamFrame`.
void startPart(Playback& playback, unsigned part, std::uint64_t streamFrame)
{
    startPartAt(playback.transport, playback.player, playback.parts.parts[part].startOrder, streamFrame);
    enterSong(playback, part);
    noteSongPart(playback.status, playback.parts.parts[part], part + 1, playback.parts.count);
}

// Another part from its first frame, in place of what the device waits to play.
void playSongPart(Playback& playback, unsigned part)
{
    startPart(playback, part, platform::discardAudioBuffers());
    playOn(playback);
}

// The song that waited is heard now: its title and status line, and the
// keys that waited for it.
void songHeard(Playback& playback)
{
    playback.songWaits = 0;
    startSongStatus(playback);
    const unsigned skips = playback.waitingSkips;
    const unsigned keys = playback.waitingKeyCount;
    playback.waitingSkips = playback.waitingKeyCount = 0;
    for (unsigned i = 0; i < skips; ++i) {
        skipEntry(playback);
    }
    for (unsigned i = 0; i < keys; ++i) {
        act(playback, playback.waitingKeys[i]);
    }
}

// The next or the previous song of the list from its first frame, in place
// of what the device waits to play; the previous of the first song is its
// own start, and past the last play ends.
void playInList(Playback& playback, bool forward)
{
    SongList& list = *listOf(playback);
    if (!forward && list.order.turn == 0 && list.order.round == 0) {
        seekFromHeard(playback, 0, true);
        return;
    }
    const std::uint64_t taken = platform::discardAudioBuffers();
    if (!(forward ? moveOn(list.order) : moveBack(list.order)) ||
        !loadTurn(list, playback.player, playback.parts, !forward)) {
        // Back past songs none of which plays: the first that does.
        list.order.turn = list.order.round = 0;
        if (forward || !loadTurn(list, playback.player, playback.parts, false)) {
            platform::exitProcess(0);
        }
    }
    startPart(playback, list.options.song - 1, taken);
    startSongStatus(playback);
    playOn(playback);
}

// The n key while the song before is still heard: the song that waits,
// from its first frame at once, in place of the rest of the one before.
void playWaitingSong(Playback& playback)
{
    startPart(playback, listOf(playback)->options.song - 1, platform::discardAudioBuffers());
    playOn(playback);
    songHeard(playback);
}

// The l key: the song for ever, or back to the list's rule, by which it
// ends after its passes or, already past them, after the pass being rendered.
void loopOrNot(Playback& playback)
{
    playback.loopingSong = !playback.loopingSong;
    const std::uint64_t rendered = renderedSongEnd(playback.transport);
    if (!playback.loopingSong && playback.turnEnd < rendered) {
        playback.turnEnd = rendered + framesInOnePass(playback.player, PassLimit);
    }
    refreshStatus(playback, true);
}

} // namespace

void startPlayback(Playback& playback, const char* fileName, unsigned part, const platform::PlayOptions& options,
                   SongList* list)
{
    playback.fileName = fileName;
    playback.volume = options.volume != platform::NotGiven ? options.volume : FullVolume;
    playback.separation = options.separation != platform::NotGiven ? options.separation : FullSeparation;
    playback.player.muted = options.muted;
    playback.quiet = options.quiet;
    playback.list = list;
    startPart(playback, part, 0);
    startSongStatus(playback);
    if (options.startFrame != 0) {
        seekTo(playback.transport, playback.player, options.startFrame, 0);
    }
    primeOutput(playback.ring, playback.player, [&playback](unsigned index) { queueBuffer(playback, index); });
}

void refillPlayback(Playback& playback)
{
    refillPump(playback.ring, playback.player, [&playback](unsigned index) { queueBuffer(playback, index); });
    const std::uint64_t taken = platform::framesTaken();
    if (playback.listEnded && taken >= playback.listEnd) {
        platform::exitProcess(0);
    }
    if (playback.songWaits != 0 && taken > playback.songWaits) {
        songHeard(playback);
    }
    refreshStatus(playback, false);
}

void skipEntry(Playback& playback)
{
    if (playback.songWaits != 0) {
        ++playback.waitingSkips;
        return;
    }
    const ConsoleText text = skipText(qelmin::skipEntry(playback.transport, playback.player));
    platform::writeConsole(text.c_str(), text.length);
}

void act(Playback& playback, Action action)
{
    // Pausing plays nothing again, and the n key leaves the song before
    // behind: neither needs it loaded, so they act at once.
    if (playback.songWaits != 0 && action == Action::NextInList) {
        playWaitingSong(playback);
        return;
    }
    if (playback.songWaits != 0 && action != Action::PauseOrResume) {
        if (playback.waitingKeyCount < playback.waitingKeys.size()) {
            playback.waitingKeys[playback.waitingKeyCount++] = action;
        }
        return;
    }
    const unsigned channelCount = playback.player.module.song.channelCount;
    switch (action) {
    case Action::Nothing: break;
    case Action::PauseOrResume:
        playback.paused = !playback.paused;
        platform::pauseAudioDevice(playback.paused);
        refreshStatus(playback, true);
        break;
    case Action::SeekBack: seekFromHeard(playback, -ShortSeek, false); break;
    case Action::SeekForward: seekFromHeard(playback, ShortSeek, false); break;
    case Action::SeekBackFar: seekFromHeard(playback, -LongSeek, false); break;
    case Action::SeekForwardFar: seekFromHeard(playback, LongSeek, false); break;
    case Action::SeekToStart: seekFromHeard(playback, 0, true); break;
    case Action::UnmuteAll: setMuted(playback, 0); break;
    case Action::VolumeDown: step(playback, playback.volume, VolumeStep, FullVolume, false); break;
    case Action::VolumeUp: step(playback, playback.volume, VolumeStep, FullVolume, true); break;
    case Action::SeparationNarrower:
        step(playback, playback.separation, SeparationStep, FullSeparation, false);
        break;
    case Action::SeparationWider: step(playback, playback.separation, SeparationStep, FullSeparation, true); break;
    case Action::ShowInfo: showInfo(playback); break;
    case Action::ShowHelp: showLines(playback, keyHelp().c_str()); break;
    case Action::PreviousSong:
        if (playback.part > 0) {
            playSongPart(playback, playback.part - 1);
        }
        break;
    case Action::NextSong:
        if (playback.part + 1 < playback.parts.count) {
            playSongPart(playback, playback.part + 1);
        }
        break;
    case Action::PreviousInList:
    case Action::NextInList:
        if (listOf(playback) != nullptr) {
            playInList(playback, action == Action::NextInList);
        }
        break;
    case Action::LoopSong:
        if (listOf(playback) != nullptr) {
            loopOrNot(playback);
        }
        break;
    default:
        if (const unsigned channel = toggledChannel(action); channel < channelCount) {
            setMuted(playback, static_cast<ChannelMask>(playback.player.muted ^ (1u << channel)));
        }
        break;
    }
}

} // namespace qelmin::shell
