#pragma once

#include <array>
#include <cstdint>

#include "module/module.h"
#include "replay/audio_format.h"

namespace qelmin {

enum PlayState : std::uint8_t {
    Stopped = 0,
    FirstPass = 1, // playing from the start towards the sample's end
    Looping = 2,   // inside the loop
};

// What the effect ticks do for a channel during the rest of the row. Effects
// 8, 9, 11, 12 and 13 store their own number, which the ticks treat like
// NoCommand.
enum TickCommand : std::uint8_t {
    Arpeggio = 0,
    Slide = 5,
    Vibrato = 6,
    Tremolo = 7,
    VolumeSlideOnly = 10,
    NoCommand = 14,
    Retrigger = 16,
    Cut = 17,
};

// Slide modes, kept in ChannelState::subState while tickCommand is Slide.
enum SlideMode : std::uint8_t {
    SlideContinuous = 0,
    SlideOnce = 1,
    SlideToTarget = 2,
};

inline constexpr std::uint16_t StartPeriod16 = 61440;

// The replay's record of one channel. Positions, lengths and steps are bytes
// with 12 fractional bits; periods are sixteenths.
struct ChannelState {
    std::uint32_t sampleStart; // image offset of the channel's sample
    std::uint32_t endLimit;    // where the sample ends or wraps
    std::uint32_t step;        // position increment per output frame
    std::uint32_t position;
    std::uint16_t period16;
    std::uint16_t targetPeriod16; // tone-portamento target
    std::uint8_t volume;          // 0 … 64
    std::uint8_t mixTarget;       // mix volume the ramp heads for
    std::uint8_t mixCurrent;      // mix volume applied to the samples
    std::uint8_t sampleNumber;    // 0: none given yet
    std::uint8_t playState;       // PlayState
    std::int8_t volumeSlide;      // twice the per-tick change; odd: once only
    std::uint8_t tickCommand;     // TickCommand, or a stored effect number
    std::uint8_t tickParam;
    std::uint8_t subState; // arpeggio phase, slide mode or retrigger count
    std::int8_t portaMemory;
    std::uint8_t tremoloMemory;
    std::uint8_t vibratoMemory;
};

struct SongPosition {
    std::uint32_t orderIndex; // order entry being played
    std::uint32_t rowOffset;  // from patternBase, of the row the next row tick reads
    std::uint32_t loopStart;  // row offset a pattern loop jumps back to
    std::uint8_t loopCounter; // repetitions still to go; 1: done, 0: not armed
};

inline constexpr unsigned DefaultTempo = 125;
inline constexpr unsigned RampFrames = 64; // a tick's mix-volume ramp: long enough for any change

// Output bytes per tick at `tempo` (33 … 255): two and a half seconds of
// output divided by the tempo, 3528 (20 ms) at the default tempo.
[[nodiscard]] constexpr std::uint32_t tickLengthFor(unsigned tempo)
{
    return BytesPerSecond * 5 / 2 / tempo;
}

// Time is counted in output bytes, BytesPerFrame per stereo frame. The clock values are
// 64-bit so that play goes on evenly past 2^32 bytes (6.8 hours).
struct ReplayClock {
    std::uint64_t outputClock;  // bytes rendered, counting the frame being made
    std::uint32_t tickLength;   // tickLengthFor(tempo)
    std::uint64_t nextTickTime; // clock value at which the next tick runs
    std::uint64_t rampEnd;      // mix volumes ramp until the clock reaches this
    std::uint8_t speed;         // ticks per row
    std::uint8_t tickCounter;   // 0: the row tick
    std::uint8_t vibratoPhase;  // 0 … 63, shared by all channels
};

// Everything the replay changes as the song plays.
struct ReplayState {
    std::array<ChannelState, MaxChannelCount> channels;
    SongPosition position;
    ReplayClock clock;
    std::uint8_t mixScale;
    // Bit c: the last tick started channel c's sample from a position (a
    // note, a new sample number, a sample offset or a retrigger), for those
    // who report the notes played; one bit however many of them did.
    std::uint16_t sampleStarts;
};

} // namespace qelmin
