// What the keys do to the song being heard. The device takes the frames
// written to it about 186 ms after they were rendered; a seek or a new
// setting takes effect from the frame it is taking, not from the end of what
// waits, so the waiting buffers are dropped and play is rendered again from
// that frame, from the state kept before its buffer (Transport).

#include "shell/playback.h"

#include "console_text/console_text.h"
#include "console_text/info_table.h"
#include "module/song_info.h"
#include "output/output_volume.h"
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
    return {playback.paused, playback.player.muted, playback.volume, playback.separation};
}

void queueBuffer(Playback& playback, unsigned index)
{
    const std::span<std::uint8_t> frames{playback.ring.buffers[index]};
    applySeparation(frames, playback.separation);
    applyVolume(frames, playback.volume);
    noteRenderedBuffer(playback.transport, playback.player);
    platform::writeAudioBuffer(index);
}

std::uint64_t heardFrame(const Playback& playback)
{
    return heardPoint(playback.transport, platform::framesTaken()).songFrame;
}

void refreshStatus(Playback& playback, bool changed)
{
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
    playback.part = part;
    startPartAt(playback.transport, playback.player, playback.parts.parts[part].startOrder, streamFrame);
    noteSongPart(playback.status, playback.parts.parts[part], part + 1, playback.parts.count);
}

// Another part from its first frame, in place of what the device waits to play.
void playSongPart(Playback& playback, unsigned part)
{
    startPart(playback, part, platform::discardAudioBuffers());
    playOn(playback);
}

} // namespace

void startPlayback(Playback& playback, const char* fileName, unsigned part)
{
    playback.fileName = fileName;
    playback.volume = FullVolume;
    playback.separation = FullSeparation;
    startStatusLine(playback.status, playback.player, fileName);
    startPart(playback, part, 0);
    primeOutput(playback.ring, playback.player, [&playback](unsigned index) { queueBuffer(playback, index); });
}

void refillPlayback(Playback& playback)
{
    refillPump(playback.ring, playback.player, [&playback](unsigned index) { queueBuffer(playback, index); });
    refreshStatus(playback, false);
}

void skipEntry(Playback& playback)
{
    const ConsoleText text = skipText(qelmin::skipEntry(playback.transport, playback.player));
    platform::writeConsole(text.c_str(), text.length);
}

void act(Playback& playback, Action action)
{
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
    case Action::ShowHelp: showLines(playback, KeyHelpText); break;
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
    default:
        if (const unsigned channel = toggledChannel(action); channel < channelCount) {
            setMuted(playback, static_cast<ChannelMask>(playback.player.muted ^ (1u << channel)));
        }
        break;
    }
}

} // namespace qelmin::shell
