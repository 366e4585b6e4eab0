#pragma once

#include <array>
#include <cstdint>

#include "module/module.h"
#include "output/tick_schedule.h"
#include "output/unheard_channel.h"
#include "replay/replay_state.h"

namespace qelmin {

// The MIDI note nearest the pitch a period (in sixteenths) plays at: period
// 428 at finetune 0 is note 60, middle C, and each halving of the period an
// octave up; within 0 ... 127.
[[nodiscard]] unsigned midiNoteOf(std::uint16_t period16);

// The facts of the notes a song plays, each at the frame it happens on,
// counted from the first frame walked.

// A channel's sample started (a note, a new sample number, a sample offset
// or a retrigger): it sounds from the frame of the tick that started it,
// with the channel's sample number, period (sixteenths) and volume as that
// tick left them. A start that the same tick cut never sounds and is none.
struct NoteStart {
    std::uint64_t frame;
    std::uint8_t channel; // from 0
    std::uint8_t sample;
    std::uint16_t period16;
    std::uint8_t volume; // 0 … 64
};

// A channel fell silent without a start: a cut, at its tick's frame, or the
// end of a sample that does not loop, at the first frame it no longer sounds.
struct NoteStop {
    std::uint64_t frame;
    std::uint8_t channel;
};

// A row tick, at its frame, with the order entry and the row it reads.
struct RowStart {
    std::uint64_t frame;
    std::uint32_t orderIndex;
    std::uint32_t pattern;
    std::uint32_t row;
};

inline constexpr std::uint64_t NoSampleEnd = ~std::uint64_t{0};

// Moves `channel` through a span unheard, as the renderer's walk does; if
// its sample ends there, returns the first frame (counted from the span's)
// that no longer sounds, which is the span's length where its last frame
// was the last to sound; otherwise NoSampleEnd.
[[nodiscard]] std::uint64_t passSpanUnheard(ChannelState& channel, const Module& module, TickSpan span);

// Walks the replay over `frames` frames after its clock's, mixing nothing,
// as the renderer plays them, and tells `sink` the facts above in frame
// order (a tick's row, then its channels' facts in channel order, then the
// ends of samples up to the next tick): `sink.row(RowStart)`,
// `sink.start(NoteStart)`, `sink.stop(NoteStop)`.
// Returns the frames walked.
template <class Sink>
std::uint64_t walkNotes(ReplayState& replay, const Module& module, std::uint64_t frames, Sink& sink)
{
    const unsigned channelCount = module.song.channelCount;
    std::uint64_t tickFrame = ~std::uint64_t{0};
    std::uint16_t soundingBefore = 0;
    const auto beforeTick = [&](std::uint64_t walked) {
        tickFrame = walked;
        soundingBefore = 0;
        for (unsigned c = 0; c < channelCount; ++c) {
            soundingBefore = static_cast<std::uint16_t>(soundingBefore | (replay.channels[c].playState != Stopped) << c);
        }
        if (replay.clock.tickCounter == 0) {
            const std::uint32_t offset = replay.position.rowOffset;
            sink.row(RowStart{walked, replay.position.orderIndex, patternOfRowOffset(module.song, offset),
                              rowOfRowOffset(module.song, offset)});
        }
        return true;
    };
    const auto onSpan = [&](std::uint64_t first, TickSpan span) {
        const bool ticked = first == tickFrame;
        std::array<NoteStop, MaxChannelCount> ends; // within the span, told after its tick's facts
        unsigned endCount = 0;
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            const auto number = static_cast<std::uint8_t>(c);
            if (ticked && channel.playState != Stopped && (replay.sampleStarts >> c & 1u) != 0) {
                sink.start(NoteStart{first, number, channel.sampleNumber, channel.period16, channel.volume});
            } else if (ticked && channel.playState == Stopped && (soundingBefore >> c & 1u) != 0) {
                sink.stop(NoteStop{first, number});
            }
            if (channel.playState == Stopped) {
                passUnheard(channel, module, span.ramping, span.frames - span.ramping);
            } else if (const std::uint64_t silentFrom = passSpanUnheard(channel, module, span);
                       silentFrom != NoSampleEnd) {
                // In frame order: few channels end in one span.
                unsigned at = endCount++;
                for (; at != 0 && ends[at - 1].frame > first + silentFrom; --at) {
                    ends[at] = ends[at - 1];
                }
                ends[at] = NoteStop{first + silentFrom, number};
            }
        }
        for (unsigned e = 0; e < endCount; ++e) {
            sink.stop(ends[e]);
        }
    };
    return walkTicks(replay, module, frames, beforeTick, onSpan);
}

} // namespace qelmin
