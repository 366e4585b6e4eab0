#pragma once

#include <cstdint>

#include "output/heard_replay.h"
#include "output/player.h"
#include "output/song_parts.h"
#include "shell/status_text.h"

namespace qelmin::shell {

// The status line of a playing song: follows the frames the audio device
// has taken, behind the ones rendered, and redraws a few times a second.
struct StatusLine {
    bool wanted;
    bool drawn;
    std::uint64_t shownFrames; // heard when last drawn
    std::uint64_t passFrames; // of the song part playing
    bool passComplete;
    unsigned song; // that part, from 1
    unsigned songCount;
};

// After the load, before the first buffer: writes the title, when the
// system wants a status line at all and `quiet` does not say no, with the
// song's `turn` (from 1) of the list's `turns`.
void startStatusLine(StatusLine& status, const Player& player, const char* fileName, bool quiet = false,
                     unsigned turn = 1, unsigned turns = 1);

// Play starts song part `song` (from 1, of `songCount`), at `part`'s start.
void noteSongPart(StatusLine& status, const SongPart& part, unsigned song, unsigned songCount);

// Redraws the line when what is heard has moved on far enough, or at once
// when `changed` (a setting, a seek, a line written above it): `heard`
// followed to song frame `heardFrame`, the one the device is taking.
void refreshStatusLine(StatusLine& status, HeardReplay& heard, const Module& module, std::uint64_t heardFrame,
                       const Listening& listening, bool changed);

} // namespace qelmin::shell
