// qelmin-render's notes: --events as JSON Lines and the Standard MIDI File.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/render_tool_fixture.h"
#include "testing/module_builder.h"
#include "testing/tick_frames.h"

namespace qelmin::testing {
namespace {

// Channel 1 plays a note that the next ends; channel 2 a sample that ends by
// itself after 5279 frames (1000 bytes at 776/4096 of a byte a frame);
// channel 3 a note at a finetune, whose period is no whole number; channel 4
// a note cut on its third tick.
Bytes notesModule()
{
    ModuleBuilder mod;
    // Repeating over all 2000 bytes keeps the note sounding until something else ends it. Samples
    // 2 and 4 do the same; sample 3 gives no repeat, so it runs out by itself.
    mod.sample(1, {.length = 2000, .volume = 48, .repeatStart = 0, .repeatLength = 2000, .name = "lead"});
    // Samples 2 and 4 have neither name nor volume: the events then show volume 64, and the MIDI
    // file calls them "Sample 2" and "Sample 4".
    mod.sample(2, {.length = 2000, .repeatStart = 0, .repeatLength = 2000});
    mod.sample(3, {.length = 1000, .volume = 40, .name = "hit"});
    mod.sample(4, {.length = 2000, .finetune = 1, .repeatStart = 0, .repeatLength = 2000});
    mod.order({0});
    // The arguments are pattern, row and channel, counted from 0, while the events and MIDI tracks
    // count channels from 1.
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    mod.cell(0, 4, 0, {.sample = 2, .period = 214});
    mod.cell(0, 0, 1, {.sample = 3, .period = 428});
    mod.cell(0, 1, 2, {.sample = 4, .period = 428});
    // Effect 0xE with parameter 0xC3 cuts the note at tick 3 of row 2. At six ticks a row that is
    // tick 12 + 3, the end the events test expects.
    mod.cell(0, 2, 3, {.sample = 1, .period = 856, .effect = 0xE, .param = 0xC3});
    return mod.build();
}

std::string rowLine(std::uint64_t frame, unsigned row)
{
    // The lines are compared as whole strings, so the order of the keys and the space after each
    // colon and comma are part of what is tested.
    return "{\"kind\": \"row\", \"frame\": " + std::to_string(frame) + ", \"order\": 0, \"pattern\": 0, \"row\": " +
           std::to_string(row) + "}";
}

// The period is passed as text because it may have a fraction, as in "424.875". The end is a frame
// counted from the start of the output, not a length.
std::string noteLine(std::uint64_t frame, unsigned channel, unsigned sample, const std::string& period, unsigned note,
                     unsigned volume, std::uint64_t end)
{
    return "{\"kind\": \"note\", \"frame\": " + std::to_string(frame) + ", \"channel\": " + std::to_string(channel) +
           ", \"sample\": " + std::to_string(sample) + ", \"period\": " + period + ", \"note\": " +
           std::to_string(note) + ", \"volume\": " + std::to_string(volume) + ", \"end\": " + std::to_string(end) + "}";
}

std::vector<std::string> linesOf(const Bytes& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    // A last line without its newline fails the test here and is left out of the lines returned.
    EXPECT_EQ(line, "") << "the last line ends";
    return lines;
}

// The events of the first six rows, rendered for exactly that long.
const std::uint64_t SixRows = rowFrame(6);

TEST_F(RenderTool, EventsTellEachNoteAndRowInFrameOrder)
{
    writeFile(dir / "notes.mod", notesModule());
    // Period 428 at finetune 1 is 428 · 32532 / 32768 = 424.875 (in sixteenths, 6798).
    const std::string row0 = rowLine(rowFrame(0), 0);
    // The lead repeats for ever, so its end is the start of the next note on its channel, at row
    // 4.
    const std::string lead = noteLine(rowFrame(0), 1, 1, "428", 60, 48, rowFrame(4));
    // 1000 bytes · 4096 / 776 is 5278.35 frames, rounded up to 5279.
    const std::string hit = noteLine(rowFrame(0), 2, 3, "428", 60, 40, rowFrame(0) + 5279);
    // The exact period is 424.918, or 6798.7 sixteenths; dropping the fraction gives 6798 / 16 =
    // 424.875. Nothing ends this note, so its end is the end of the render.
    const std::string finetuned = noteLine(rowFrame(1), 3, 4, "424.875", 60, 64, SixRows);
    const std::string cut = noteLine(rowFrame(2), 4, 1, "856", 48, 48, tickFrame(12 + 3));
    const std::string octaveUp = noteLine(rowFrame(4), 1, 2, "214", 72, 64, SixRows);
    struct Case {
        std::string options;
        std::vector<std::string> lines;
    };
    // At the same frame the row comes first, then its notes by channel. Muting or soloing takes
    // away the notes of the silenced channels but leaves each row's line, and the notes that
    // remain keep their channel numbers.
    const Case cases[] = {
        {"", {row0, lead, hit, rowLine(rowFrame(1), 1), finetuned, rowLine(rowFrame(2), 2), cut,
              rowLine(rowFrame(3), 3), rowLine(rowFrame(4), 4), octaveUp, rowLine(rowFrame(5), 5)}},
        {"--mute 1,3", {row0, hit, rowLine(rowFrame(1), 1), rowLine(rowFrame(2), 2), cut, rowLine(rowFrame(3), 3),
                        rowLine(rowFrame(4), 4), rowLine(rowFrame(5), 5)}},
        {"--solo 4", {row0, rowLine(rowFrame(1), 1), rowLine(rowFrame(2), 2), cut, rowLine(rowFrame(3), 3),
                      rowLine(rowFrame(4), 4), rowLine(rowFrame(5), 5)}},
    };
    for (const Case& c : cases) {
        const Outcome result = render("notes.mod --events --quiet -o - --frames " + std::to_string(SixRows) + " " + c.options);
        ASSERT_EQ(result.status, 0) << c.options << ": " << result.err;
        EXPECT_EQ(linesOf(result.out), c.lines) << c.options;
    }

    // From a later frame (--start 0.1 is frame 4410), the frames count from
    // there, and a note sounding already is not one that starts.
    const Outcome later = render("notes.mod --events --quiet -o - --start 0.1 --frames " + std::to_string(rowFrame(2) - 4410));
    ASSERT_EQ(later.status, 0) << later.err;
    // The render stops where row 2 begins, so row 2 has no line and the note of row 1 ends at the
    // last frame rendered. The lead and the hit began at frame 0, before the start, and are left
    // out.
    EXPECT_EQ(linesOf(later.out),
              (std::vector<std::string>{rowLine(rowFrame(1) - 4410, 1),
                                        noteLine(rowFrame(1) - 4410, 3, 4, "424.875", 60, 64, rowFrame(2) - 4410)}));
}

TEST_F(RenderTool, EventsGoToEachInputsOwnFileAsAudioDoes)
{
    writeFile(dir / "notes.mod", notesModule());
    writeFile(dir / "demo.mod", demo);
    // The output to a pipe is the reference for both files written below.
    const Outcome one = render("demo.mod --events --quiet -o -");
    ASSERT_EQ(one.status, 0) << one.err;
    // Without -o each input's file takes the input's name with .events.jsonl in place of .mod,
    // here with two inputs rendered at once.
    ASSERT_EQ(render("--events --quiet -j 2 notes.mod demo.mod").status, 0);
    EXPECT_TRUE(readFile(dir / "demo.events.jsonl") == one.out);
    EXPECT_EQ(linesOf(readFile(dir / "notes.events.jsonl")).front(), rowLine(rowFrame(0), 0));
    // -o's extension chooses the format as for audio.
    ASSERT_EQ(render("demo.mod --quiet -o named.jsonl").status, 0);
    EXPECT_TRUE(readFile(dir / "named.jsonl") == one.out);
}

// JSON Lines are text, for a terminal too; the MIDI file is not.
TEST_F(RenderTool, OnlyTheEventsGoToATerminal)
{
    writeFile(dir / "notes.mod", notesModule());
    // script(1) runs the command with a terminal as its standard output.
    const auto onTerminal = [this](const std::string& format) {
        // -e passes on the exit status of the command, which both checks below depend on; -q drops
        // script's own messages and /dev/null takes the typescript.
        return run("script", "-qec " + quoted(std::string{QELMIN_RENDER} + " notes.mod -o - --frames 1000 " + format) +
                                 " /dev/null");
    };
    const Outcome events = onTerminal("--events");
    EXPECT_EQ(events.status, 0);
    // A terminal turns each newline into a carriage return and a newline, so the row is searched
    // for within the output rather than compared line by line.
    EXPECT_NE(std::string(events.out.begin(), events.out.end()).find(rowLine(rowFrame(0), 0)), std::string::npos);
    EXPECT_EQ(onTerminal("--format midi").status, 2);
}

TEST_F(RenderTool, EventsRefuseWhatOnlySoundTakes)
{
    writeFile(dir / "notes.mod", notesModule());
    // The options and the reason given for refusing them: options that shape sound, two formats at
    // once, a file name at odds with the format, and --info. The third case asks for MIDI by the
    // file name alone.
    const std::pair<const char*, const char*> cases[] = {
        {"--events --rate 48000", "--rate applies to the sound, not to events output, which holds notes"},
        {"--events --volume 50", "--volume applies to the sound, not to events output, which holds notes"},
        {"-o song.mid --separation 20", "--separation applies to the sound, not to midi output, which holds notes"},
        {"--events --stems", "--stems applies to the sound, not to events output, which holds notes"},
        {"--events --raw", "--events and --raw ask for two formats"},
        {"--events --format flac", "--events and --format flac ask for two formats"},
        {"--events -o song.wav", "'song.wav' is named as wav, not as the events asked for"},
        {"--events --info", "--info renders nothing: it takes no --events"},
    };
    for (const auto& [options, reason] : cases) {
        expectRefused("notes.mod", options, reason);
    }
}

// A Standard MIDI File read back: each track's events at their times.
struct MidiEvent {
    // Time from the start of the track: the sum of the deltas so far. A tick counts as a
    // millisecond only under the division and tempo that the MIDI test checks.
    std::uint64_t millisecond;
    std::uint8_t status; // 0xFF for a meta event
    std::uint8_t type;   // a meta event's type, else the first data byte
    // For a channel message this holds all data bytes, the first of them also kept as type, so a
    // note's velocity is data[1].
    std::vector<std::uint8_t> data;
};

struct MidiFile {
    unsigned format = 0;
    // Ticks in a quarter note.
    unsigned division = 0;
    std::vector<std::vector<MidiEvent>> tracks;
};

// Reads what the writer writes: no running status, no system exclusives.
MidiFile readMidi(const Bytes& bytes)
{
    MidiFile file;
    std::size_t at = 0;
    // Reads a big-endian number of the given size and moves past it.
    const auto number = [&](unsigned size) {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < size && at < bytes.size(); ++i) {
            value = value << 8 | bytes[at++];
        }
        return value;
    };
    // Reads a variable-length quantity: seven bits a byte, the highest first, with the top bit set
    // on every byte but the last. 0x83 0x60 is 3 · 128 + 96 = 480.
    const auto quantity = [&] {
        std::uint64_t value = 0;
        while (at < bytes.size()) {
            const std::uint8_t byte = bytes[at++];
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        return value;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
    at = 4;
    // The header holds three 16-bit numbers: format, number of tracks and division.
    EXPECT_EQ(number(4), 6u);
    file.format = number(2);
    const unsigned trackCount = number(2);
    file.division = number(2);
    for (unsigned t = 0; t < trackCount; ++t) {
        EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4), "MTrk");
        at += 4;
        const std::size_t trackBytes = number(4);
        // The length the track states is checked against where its events really end, so a wrong
        // length fails even if every event reads well.
        const std::size_t end = at + trackBytes;
        std::vector<MidiEvent>& track = file.tracks.emplace_back();
        std::uint64_t time = 0;
        while (at < end && at < bytes.size()) {
            // Each event stores the time since the one before it; adding them up gives times that
            // can be compared with the events output.
            time += quantity();
            MidiEvent event{time, bytes[at++], 0, {}};
            if (event.status == 0xFF) {
                event.type = bytes[at++];
                const std::size_t length = quantity();
                event.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                at += length;
            } else {
                // A program change has one data byte, the note messages two. A wrong count would
                // put every later event of the track out of step.
                const unsigned dataBytes = (event.status & 0xF0) == 0xC0 ? 1 : 2;
                event.type = bytes[at];
                event.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + dataBytes));
                at += dataBytes;
            }
            track.push_back(event);
        }
        EXPECT_EQ(at, end) << "track " << t;
    }
    EXPECT_EQ(at, bytes.size());
    return file;
}

std::string textOf(const MidiEvent& event)
{
    return {event.data.begin(), event.data.end()};
}

// A number in a JSON line after "key": .
std::uint64_t field(const std::string& line, const std::string& key)
{
    // The colon in the pattern keeps the key "note" apart from the kind "note", which a comma
    // follows. The 4 skips two quotes, the colon and the space: for "end": 5279 the digits start 7
    // characters in. A missing key gives the largest value, which no real time matches.
    const std::size_t at = line.find("\"" + key + "\": ");
    return at == std::string::npos ? ~std::uint64_t{0} : std::stoull(line.substr(at + key.size() + 4));
}

std::uint64_t millisecondOf(std::uint64_t frame)
{
    // Rounds to the nearest millisecond by adding half of 44100 first. Frame 5279 is 119.7 ms and
    // gives 120, where plain division would give 119.
    return (frame * 1000 + 22050) / 44100;
}

TEST_F(RenderTool, MidiHasATrackForEachChannelWithItsNotesAtTheirMilliseconds)
{
    writeFile(dir / "notes.mod", notesModule());
    writeFile(dir / "demo.mod", demo);
    for (const std::string input : {"notes.mod", "demo.mod"}) {
        // The events output of the same whole pass says what the MIDI file must hold, so the two
        // formats are checked against each other.
        const Outcome events = render(input + " --events --quiet -o -");
        ASSERT_EQ(render(input + " --quiet -o song.mid").status, 0);
        const MidiFile midi = readMidi(readFile(dir / "song.mid"));
        EXPECT_EQ(midi.format, 1u);
        EXPECT_EQ(midi.division, 500u); // with a tempo of 500,000 µs a quarter, a tick is 1 ms
        ASSERT_GE(midi.tracks.size(), 5u);
        // Track 0 carries the tempo; track c belongs to channel c.
        const unsigned channels = static_cast<unsigned>(midi.tracks.size() - 1);
        EXPECT_EQ(channels, input == "demo.mod" ? 8u : 4u);
        const std::vector<MidiEvent>& tempo = midi.tracks[0];
        ASSERT_GE(tempo.size(), 2u);
        EXPECT_EQ(tempo[1].type, 0x51);
        // 0x07A120 is 500,000.
        EXPECT_EQ(tempo[1].data, (std::vector<std::uint8_t>{0x07, 0xA1, 0x20}));

        // Each channel's notes as the events give them, as on and off times.
        std::map<unsigned, std::vector<std::pair<std::uint64_t, std::uint64_t>>> expected;
        // Runs in step with the notes expected: entry n is the sample of the channel's note n.
        std::map<unsigned, std::vector<unsigned>> samples;
        for (const std::string& line : linesOf(events.out)) {
            if (line.find("\"note\", ") != std::string::npos) {
                const auto channel = static_cast<unsigned>(field(line, "channel"));
                expected[channel].emplace_back(millisecondOf(field(line, "frame")), millisecondOf(field(line, "end")));
                samples[channel].push_back(static_cast<unsigned>(field(line, "sample")));
            }
        }
        ASSERT_FALSE(expected.empty());
        for (unsigned c = 1; c <= channels; ++c) {
            const std::vector<MidiEvent>& track = midi.tracks[c];
            ASSERT_FALSE(track.empty());
            EXPECT_EQ(track.front().type, 0x03);
            EXPECT_EQ(textOf(track.front()), "Channel " + std::to_string(c));
            // Channels 1 to 9 become 0 to 8 and channel 10 becomes 10, because 9 is General MIDI's
            // drum channel.
            const std::uint8_t midiChannel = static_cast<std::uint8_t>(c <= 9 ? c - 1 : c); // past the drums
            std::vector<std::pair<std::uint64_t, std::uint64_t>> notes;
            // Beyond any program number, so a note before the first program change fails.
            unsigned program = 0x100;
            bool named = false;
            for (const MidiEvent& event : track) {
                named = named || (event.status == 0xFF && event.type == 0x04);
                if (event.status == (0xC0 | midiChannel)) {
                    EXPECT_TRUE(named) << "an instrument name comes before the program";
                    program = event.type;
                } else if (event.status == (0x90 | midiChannel)) {
                    ASSERT_GT(event.data[1], 0) << "a note on of velocity 0 would be a note off";
                    // Programs count from 0 and samples from 1. The size of notes is the index of
                    // the note now starting, so this check must come before the note is added.
                    EXPECT_EQ(program, samples[c][notes.size()] - 1u) << "channel " << c;
                    // The end stays 0 until the note off arrives; a note never ended then differs
                    // from the one expected.
                    notes.emplace_back(event.millisecond, 0);
                } else if (event.status == (0x80 | midiChannel)) {
                    ASSERT_FALSE(notes.empty());
                    // A channel sounds one note at a time, so a note off ends the latest one. It
                    // has to come before the next note on, or it would be taken as the end of the
                    // wrong note.
                    notes.back().second = event.millisecond;
                } else {
                    EXPECT_EQ(event.status, 0xFF) << "channel " << c << " at " << event.millisecond;
                }
            }
            // A channel without notes has an empty list on both sides.
            EXPECT_EQ(notes, expected[c]) << input << " channel " << c;
        }
    }
}

TEST_F(RenderTool, MidiNamesEachInstrumentBeforeItsFirstNote)
{
    writeFile(dir / "notes.mod", notesModule());
    // Without -o the file is named after the input, with .mid as its extension.
    ASSERT_EQ(render("notes.mod --quiet --format midi").status, 0);
    const MidiFile midi = readMidi(readFile(dir / "notes.mid"));
    // One list for each channel, in the order of its notes. Channel 4 names "lead" again because
    // each track names its own instruments. The lists must match exactly, so a name given twice in
    // a track fails too.
    const std::vector<std::vector<std::string>> expected{{"lead", "Sample 2"}, {"hit"}, {"Sample 4"}, {"lead"}};
    ASSERT_EQ(midi.tracks.size(), expected.size() + 1);
    for (std::size_t c = 0; c < expected.size(); ++c) {
        std::vector<std::string> names;
        for (const MidiEvent& event : midi.tracks[c + 1]) {
            if (event.status == 0xFF && event.type == 0x04) {
                names.push_back(textOf(event));
            }
        }
        EXPECT_EQ(names, expected[c]) << "channel " << c + 1;
    }
}

} // namespace
} // namespace qelmin::testing
