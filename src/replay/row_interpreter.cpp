#include "module/pattern_cell.h"
#include "replay/channel_updates.h"
#include "replay/song_position.h"
#include "replay/tick_parts.h"

namespace qelmin {
namespace {

// Volume-slide parameter to twice the per-tick change: up wins over down.
std::int8_t slideValue(std::uint8_t x)
{
    const int up = (x >> 4) * 2;
    // With no high nibble x is the low nibble itself: 0x04 gives -8, four down per tick, while
    // 0x35 gives 6, three up.
    return static_cast<std::int8_t>(up != 0 ? up : -2 * x);
}

// Fills each zero nibble of x from the effect's memory, then remembers x.
std::uint8_t withNibbleMemory(std::uint8_t x, std::uint8_t& memory)
{
    // A memory of 0x48 and a parameter of 0x30 give 0x38.
    if ((x & 0x0F) == 0) {
        x |= memory & 0x0F;
    }
    if ((x & 0xF0) == 0) {
        x |= memory & 0xF0;
    }
    memory = x;
    return x;
}

// The rest of a row's work that reaches beyond its channel.
struct RowContext {
    ReplayState& state;
    const Module& module;
    PendingPosition& pending;
};

void setUpTonePortamento(ChannelState& channel, const Cell& cell, const Module& module)
{
    std::int8_t rate = channel.portaMemory;
    if (cell.effect == 3) {
        if (cell.param != 0) {
            rate = static_cast<std::int8_t>(cell.param > 127 ? 127 : cell.param);
        }
    } else {
        channel.volumeSlide = slideValue(cell.param);
    }
    channel.tickParam = static_cast<std::uint8_t>(rate);
    // Remembered before the sign is chosen below, so the memory holds the bare rate and each row
    // picks its own direction.
    channel.portaMemory = rate;
    if (cell.period != 0) {
        channel.targetPeriod16 = period16For(cell.period, module.samples[channel.sampleNumber].finetune);
    }
    const std::int32_t distance = std::int32_t{channel.targetPeriod16} - std::int32_t{channel.period16};
    if ((distance < 0) != (static_cast<std::int8_t>(channel.tickParam) < 0)) {
        // A falling period needs a negative rate: from 6848 to 5424 a rate of 4 becomes 252, which
        // slide reads back as -4.
        channel.tickParam = static_cast<std::uint8_t>(-channel.tickParam);
    }
    channel.tickCommand = Slide;
    channel.subState = SlideToTarget;
}

void applyPatternLoop(RowContext& row, std::uint8_t count)
{
    SongPosition& position = row.state.position;
    if (count == 0) {
        position.loopStart = position.rowOffset;
        return;
    }
    if (position.loopCounter == 0) {
        // A count of 2 stores 3; two passes lower it to 2 and then 1 and jump back, and the third
        // goes on, so the section plays three times. The counter then stays at 1, so the loop does
        // not start again until armLoopAt clears it.
        position.loopCounter = static_cast<std::uint8_t>(count + 1);
    }
    if (position.loopCounter != 1) {
        --position.loopCounter;
        row.pending.nextRowOffset = position.loopStart;
    }
}

void applyExtendedEffect(ChannelState& channel, std::uint8_t x, RowContext& row)
{
    const std::uint8_t y = x & 0x0F;
    channel.tickCommand = NoCommand;
    switch (x >> 4) {
    case 0x1: // fine portamento up
        channel.tickCommand = Slide;
        channel.tickParam = static_cast<std::uint8_t>(-y);
        channel.subState = SlideOnce;
        break;
    case 0x2: // fine portamento down
        channel.tickCommand = Slide;
        channel.tickParam = y;
        channel.subState = SlideOnce;
        break;
    case 0x6:
        applyPatternLoop(row, y);
        break;
    case 0x9:
        channel.tickCommand = Retrigger;
        channel.tickParam = y;
        break;
    case 0xA: // fine volume up
        channel.volumeSlide = static_cast<std::int8_t>(2 * y + 1);
        break;
    case 0xB: // fine volume down
        // Odd, so slideVolume applies it once: y = 3 gives -5, which halves to 3 down.
        channel.volumeSlide = static_cast<std::int8_t>(1 - 2 * y);
        break;
    case 0xC: // note cut
        if (y == 0) {
            channel.playState = Stopped;
        }
        channel.tickCommand = Cut;
        channel.tickParam = y;
        break;
    case 0xE: { // pattern delay: the current tick lasts longer
        const ReplayClock& clock = row.state.clock;
        // Adds y whole rows at the speed and tempo in force when this cell is read: at speed 6 and
        // 3528 bytes a tick, y = 2 adds 42336. processTick adds the tick's own length afterwards.
        row.state.clock.nextTickTime += std::uint64_t{clock.tickLength} * clock.speed * y;
        break;
    }
    default:
        break;
    }
}

void applySpeedOrTempo(ReplayClock& clock, std::uint8_t x)
{
    // Turning 0 into 1 keeps the speed at one tick per row or more; values from 33 up set the
    // tempo.
    const std::uint8_t value = x == 0 ? 1 : x;
    if (value < 33) {
        clock.speed = value;
    } else {
        clock.tickLength = tickLengthFor(value);
    }
}

void applyPatternBreak(std::uint8_t x, RowContext& row)
{
    // The nibbles are decimal digits: 0x32 means row 32, not 50.
    std::uint32_t breakRow = (x & 0x0Fu) + (x >> 4) * 10u;
    if (breakRow >= RowsPerPattern) {
        breakRow = 0;
    }
    // Must precede the addition below, since it sets the offset to row 0 of the next entry. It
    // counts from the entry being played, so breaks in two channels of one row advance only once.
    advanceOrder(row.state, row.module, row.pending);
    row.pending.nextRowOffset += breakRow * row.module.song.channelCount * CellSize;
}

// Returns whether the effect started the sample (a sample offset).
bool applyEffect(ChannelState& channel, const Cell& cell, RowContext& row)
{
    const std::uint8_t x = cell.param;
    if (cell.effect == 0xE) {
        applyExtendedEffect(channel, x, row);
        return false;
    }
    if (cell.effect == 0xF) { // tickParam stays as the last row left it
        channel.tickCommand = NoCommand;
        applySpeedOrTempo(row.state.clock, x);
        return false;
    }
    channel.tickCommand = cell.effect;
    channel.tickParam = x;
    switch (cell.effect) {
    case 0x1: // portamento up
        channel.tickCommand = Slide;
        channel.tickParam = static_cast<std::uint8_t>(-x);
        break;
    case 0x2: // portamento down
        channel.tickCommand = Slide;
        break;
    case 0x4:
        channel.tickCommand = Vibrato;
        channel.tickParam = withNibbleMemory(x, channel.vibratoMemory);
        break;
    case 0x6: // vibrato + volume slide
        channel.volumeSlide = slideValue(x);
        channel.tickCommand = Vibrato;
        channel.tickParam = channel.vibratoMemory;
        break;
    case 0x7:
        channel.tickCommand = Tremolo;
        channel.tickParam = withNibbleMemory(x, channel.tremoloMemory);
        break;
    case 0x9: // sample offset
        restartSample(channel, row.module, std::uint32_t{x} << 20);
        return true;
    case 0xA:
        channel.volumeSlide = slideValue(x);
        channel.tickCommand = VolumeSlideOnly;
        break;
    case 0xB: // position jump; the loop state stays as it is
        row.pending.nextOrderIndex = x;
        row.pending.nextRowOffset = row.module.patternStart(x);
        break;
    case 0xC: // set volume
        channel.volume = static_cast<std::uint8_t>((x & 0x7F) > 64 ? 64 : (x & 0x7F));
        channel.tickParam = channel.volume;
        break;
    case 0xD:
        applyPatternBreak(x, row);
        break;
    default: // 0: arpeggio, run by the effect ticks; 8: nothing
        break;
    }
    return false;
}

// Returns whether the cell started the channel's sample: a new sample
// number, a note or a sample offset, with a sample to start.
bool interpretCell(ChannelState& channel, const Cell& cell, RowContext& row)
{
    const Module& module = row.module;
    channel.volumeSlide = 0;
    channel.subState = 0;

    bool started = false;
    if (cell.sampleNumber != 0) {
        if (cell.sampleNumber != channel.sampleNumber) {
            started = true;
            const SampleSlot& slot = module.samples[cell.sampleNumber];
            channel.sampleNumber = cell.sampleNumber;
            channel.sampleStart = slot.start;
            channel.position = 0;
            channel.playState = FirstPass;
            channel.endLimit = slot.length;
            channel.mixTarget = 0; // a new sample fades in from silence
        }
        channel.volume = module.samples[cell.sampleNumber].volume;
    }

    if (cell.effect == 3 || cell.effect == 5) {
        setUpTonePortamento(channel, cell, module);
        return started;
    }
    if (cell.period >= 29) { // periods 1 … 28 are no note
        const SampleSlot& slot = module.samples[channel.sampleNumber];
        channel.period16 = period16For(cell.period, slot.finetune);
        setStepFor(channel, channel.period16);
        channel.position = 0;
        channel.endLimit = slot.length;
        if (channel.sampleNumber != 0) {
            channel.playState = FirstPass;
            started = true;
        }
    }
    const bool offset = applyEffect(channel, cell, row);
    return started || (offset && channel.sampleNumber != 0);
}

} // namespace

void interpretRow(ReplayState& state, const Module& module)
{
    const SongHeader& song = module.song;
    SongPosition& position = state.position;
    PendingPosition pending{position.orderIndex, position.rowOffset + song.channelCount * CellSize};
    RowContext row{state, module, pending};

    // Row 63 of whichever pattern is read: the order moves on before any cell.
    if (pending.nextRowOffset % song.patternSize == 0) {
        advanceOrder(state, module, pending);
    }

    const std::uint64_t rowStart = std::uint64_t{song.patternBase} + position.rowOffset;
    for (unsigned c = 0; c < song.channelCount; ++c) {
        if (interpretCell(state.channels[c], readCell(module.image, rowStart + CellSize * c), row)) {
            markSampleStart(state, c);
        }
    }

    // Only a position jump gets past the song's end; play starts over there.
    if (pending.nextOrderIndex >= song.songLength) {
        pending.nextOrderIndex = 0;
        pending.nextRowOffset = module.patternStart(0);
    }
    position.rowOffset = pending.nextRowOffset;
    position.orderIndex = pending.nextOrderIndex;
}

} // namespace qelmin
