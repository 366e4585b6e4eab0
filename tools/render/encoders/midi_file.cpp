#include <initializer_list>
#include <string_view>
#include <vector>

#include "module/song_info.h"
#include "encoders/note_outputs.h"
#include "output/note_events.h"
#include "replay/audio_format.h"
#include "encoders/song_notes.h"

namespace qelmin::render {
namespace {

// A quarter of 500 ticks at 500,000 µs makes one tick a millisecond.
constexpr unsigned TicksPerQuarter = 500;
constexpr unsigned MicrosecondsPerQuarter = 500000;

constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t Meta = 0xFF;
constexpr std::uint8_t TrackName = 0x03;
constexpr std::uint8_t InstrumentName = 0x04;
constexpr std::uint8_t EndOfTrack = 0x2F;
constexpr std::uint8_t SetTempo = 0x51;
constexpr unsigned PercussionChannel = 9; // General MIDI's drums, which no module channel takes

std::uint64_t millisecondOf(std::uint64_t frame)
{
    return (frame * 1000 + FramesPerSecond / 2) / FramesPerSecond;
}

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, unsigned size)
{
    for (unsigned i = size; i-- != 0;) {
        bytes.push_back(static_cast<std::uint8_t>(value >> 8 * i));
    }
}

// One track's events, each after the time since the one before.
class Track {
public:
    void event(std::uint64_t millisecond, std::initializer_list<std::uint8_t> data)
    {
        delta(millisecond);
        bytes.insert(bytes.end(), data);
    }

    void meta(std::uint64_t millisecond, std::uint8_t type, std::string_view text)
    {
        delta(millisecond);
        bytes.insert(bytes.end(), {Meta, type});
        quantity(text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }

    void end(std::uint64_t millisecond) { event(millisecond, {Meta, EndOfTrack, 0}); }

    void appendTo(std::vector<std::uint8_t>& file) const
    {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(file, static_cast<std::uint32_t>(bytes.size()), 4);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }

private:
    // A variable-length quantity: seven bits a byte, the first the highest.
    void quantity(std::uint64_t value)
    {
        std::uint8_t groups[10];
        unsigned count = 0;
        do {
            groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count-- != 0) {
            bytes.push_back(static_cast<std::uint8_t>(groups[count] | (count != 0 ? 0x80 : 0)));
        }
    }

    void delta(std::uint64_t millisecond)
    {
        quantity(millisecond - last);
        last = millisecond;
    }

    std::vector<std::uint8_t> bytes;
    std::uint64_t last = 0;
};

// A module channel's MIDI channel: in order, passing over the drums'.
std::uint8_t midiChannelOf(unsigned channel)
{
    const unsigned index = channel - 1;
    return static_cast<std::uint8_t>(index < PercussionChannel ? index : index + 1);
}

// Volume 0 … 64 as a velocity 1 … 127: a velocity of 0 would end the note.
std::uint8_t velocityOf(unsigned volume)
{
    return static_cast<std::uint8_t>(volume == 0 ? 1 : (volume * 127 + 32) / 64);
}

} // namespace

std::string writeMidiFile(OutputFile& output, Player& player, std::uint64_t frames, ChannelMask muted,
                          std::atomic<std::uint64_t>& framesDone)
{
    const SongInfo info = readSongInfo(player.module);
    const unsigned channels = player.module.song.channelCount;
    std::vector<Track> tracks(1 + channels);
    tracks[0].meta(0, TrackName, info.title.c_str());
    tracks[0].event(0, {Meta, SetTempo, 3, static_cast<std::uint8_t>(MicrosecondsPerQuarter >> 16),
                        static_cast<std::uint8_t>(MicrosecondsPerQuarter >> 8 & 0xFF),
                        static_cast<std::uint8_t>(MicrosecondsPerQuarter & 0xFF)});
    std::vector<unsigned> programs(1 + channels, 0); // each track's sample; 0: none yet
    for (unsigned c = 1; c <= channels; ++c) {
        tracks[c].meta(0, TrackName, "Channel " + std::to_string(c));
    }
    const std::string error = walkSongEvents(player, frames, muted, framesDone, [&](const SongEvent& event) {
        if (event.kind != SongEvent::Note) {
            return std::string{};
        }
        Track& track = tracks[event.channel];
        const std::uint8_t midiChannel = midiChannelOf(event.channel);
        const std::uint64_t start = millisecondOf(event.frame);
        if (programs[event.channel] != event.sample) {
            programs[event.channel] = event.sample;
            const char* name = event.sample <= info.samples.size() ? info.samples[event.sample - 1].name.c_str() : "";
            track.meta(start, InstrumentName, *name != '\0' ? std::string{name} : "Sample " + std::to_string(event.sample));
            track.event(start, {static_cast<std::uint8_t>(ProgramChange | midiChannel),
                                static_cast<std::uint8_t>((event.sample - 1) & 0x7F)});
        }
        const auto note = static_cast<std::uint8_t>(midiNoteOf(event.period16));
        track.event(start, {static_cast<std::uint8_t>(NoteOn | midiChannel), note, velocityOf(event.volume)});
        track.event(millisecondOf(event.end), {static_cast<std::uint8_t>(NoteOff | midiChannel), note, 64});
        return std::string{};
    });
    if (!error.empty()) {
        return error;
    }
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    appendBigEndian(file, 1 + channels, 2);
    appendBigEndian(file, TicksPerQuarter, 2);
    for (Track& track : tracks) {
        track.end(millisecondOf(frames));
        track.appendTo(file);
    }
    return output.write(file.data(), file.size());
}

} // namespace qelmin::render
