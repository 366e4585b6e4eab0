/*
 * Composes an eight-channel module and returns its bytes. Each part function fills one pattern
 * through the shared Composer: chords, drums and bass go straight into its ModuleBuilder, while
 * the lead is first collected in a map by row and reaches the pattern, together with its echo,
 * only when writeMelody is called. Notes are given by name and become periods on the way.
 * demoModule sets the samples, runs the parts, orders the patterns, builds the file and puts the
 * title in last.
 */
#include "song.h"

#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "instruments.h"

namespace qelmin::demo {
namespace {

using testing::CellDescription;
using testing::ModuleBuilder;

// Channels: the left side plays 0, 3, 4, 7 and the right 1, 2, 5, 6, so the
// bass, doubled, sits in the middle and the lead's echo answers from the right.
enum Channel : unsigned { KickChannel, SnareChannel, HatChannel, BassLeft, LeadChannel, BassRight, EchoChannel, PadChannel };
// Numbering starts at 1 because 0 in a cell means no sample; writeMelody relies on this to tell
// struck notes from effects.
enum Sample : std::uint8_t { Kick = 1, Snare, Hat, Bass, Lead, Pad };

enum Effect : std::uint8_t {
    Arpeggio = 0x0,
    TonePortamento = 0x3,
    Vibrato = 0x4,
    VibratoAndVolumeSlide = 0x6,
    VolumeSlide = 0xA,
    SetVolume = 0xC,
    Extended = 0xE,
    SpeedOrTempo = 0xF,
};
// These share the Extended effect: the high four bits choose the command and the low four carry
// its argument, so Retrigger | 3 is 0x93.
constexpr std::uint8_t PatternLoop = 0x60;
constexpr std::uint8_t Retrigger = 0x90;
constexpr std::uint8_t FineVolumeDown = 0xB0;

constexpr unsigned RowsPerBar = 16;
constexpr unsigned EchoDelayRows = 3;
constexpr std::uint8_t EchoVolume = 18;

// Note names as trackers write them ("C-2", "F#3"), octaves 1 … 3.
std::uint16_t period(const char* note)
{
    // One line per octave. A period halves with each octave up: C is 856, 428, 214.
    static constexpr std::uint16_t Periods[3][12] = {
        {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
        {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
        {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    };
    static constexpr const char* Names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (unsigned semitone = 0; semitone < 12; ++semitone) {
        // The tests run left to right, so a name that is too short stops the check at its
        // terminator before anything behind it is read.
        if (std::strncmp(note, Names[semitone], 2) == 0 && note[2] >= '1' && note[2] <= '3' && note[3] == '\0') {
            return Periods[note[2] - '1'][semitone];
        }
    }
    // A mistyped note stops the composition instead of putting a wrong pitch into the file.
    throw std::invalid_argument(std::string{"no such note: "} + note);
}

struct Chord {
    const char* bassRoot;
    const char* bassOctave;
    const char* bassFifth;
    const char* padRoot;
    // Each half is a number of semitones above the root: 0x37 adds 3 and 7, which makes A, C and E
    // of an A.
    std::uint8_t arpeggio; // 0x37 minor, 0x47 major
};

const Chord Am{"A-1", "A-2", "E-2", "A-1", 0x37};
const Chord F{"F-1", "F-2", "C-2", "F-1", 0x47};
const Chord C{"C-1", "C-2", "G-1", "C-2", 0x47};
const Chord G{"G-1", "G-2", "D-2", "G-1", 0x47};
const Chord Dm{"D-1", "D-2", "A-1", "D-2", 0x37};
const Chord E{"E-1", "E-2", "B-1", "E-2", 0x47};

enum class Drums { None, KickAndHats, Groove, Busy, Fill, Roll };

// Holds the module being written and the lead of the current pattern. A part must end its lead
// with writeMelody, or the notes stay in the map and turn up in the next pattern written.
class Composer {
public:
    // Eight channels, numbered 0 to 7 as in Channel.
    Composer() : mod("8CHN") {}

    ModuleBuilder mod;

    void put(unsigned pattern, unsigned row, unsigned channel, CellDescription cell) { mod.cell(pattern, row, channel, cell); }

    void drums(unsigned pattern, unsigned bar, Drums style)
    {
        const unsigned r = bar * RowsPerBar;
        if (style == Drums::None) {
            return;
        }
        for (unsigned beat = 0; beat < RowsPerBar; beat += 2) {
            // Off-beat hats softer than those on the beat.
            put(pattern, r + beat, HatChannel,
                beat % 4 == 0 ? CellDescription{.sample = Hat, .period = 214}
                              : CellDescription{.sample = Hat, .period = 214, .effect = SetVolume, .param = 16});
        }
        put(pattern, r, KickChannel, {.sample = Kick, .period = 214});
        put(pattern, r + 8, KickChannel, {.sample = Kick, .period = 214});
        if (style == Drums::KickAndHats) {
            return;
        }
        put(pattern, r + 4, SnareChannel, {.sample = Snare, .period = 214});
        // Fill takes the extra hits of Busy and then adds its own on rows 13 and 14.
        if (style == Drums::Busy || style == Drums::Fill) {
            put(pattern, r + 10, KickChannel, {.sample = Kick, .period = 214});
            put(pattern, r + 15, SnareChannel, {.sample = Snare, .period = 214, .effect = SetVolume, .param = 20});
        }
        // Returns before the plain hit on row 12, which would otherwise be written to the same
        // cell as the retriggered one.
        if (style == Drums::Roll) {
            // Retriggered every 3 ticks, then every 2: a roll into the next part.
            put(pattern, r + 8, SnareChannel, {.sample = Snare, .period = 214, .effect = SetVolume, .param = 28});
            put(pattern, r + 10, SnareChannel, {.sample = Snare, .period = 214, .effect = SetVolume, .param = 36});
            put(pattern, r + 12, SnareChannel, {.sample = Snare, .period = 214, .effect = Extended, .param = Retrigger | 3});
            put(pattern, r + 14, SnareChannel, {.sample = Snare, .period = 214, .effect = Extended, .param = Retrigger | 2});
            return;
        }
        put(pattern, r + 12, SnareChannel, {.sample = Snare, .period = 214});
        if (style == Drums::Fill) {
            put(pattern, r + 13, SnareChannel, {.sample = Snare, .period = 214, .effect = SetVolume, .param = 24});
            put(pattern, r + 14, SnareChannel, {.sample = Snare, .period = 214, .effect = Extended, .param = Retrigger | 3});
        }
    }

    // A syncopated line on root, octave and fifth, on both sides.
    void bassLine(unsigned pattern, unsigned bar, const Chord& chord)
    {
        const unsigned r = bar * RowsPerBar;
        // The steps between the notes are 3, 3, 2, 3, 3 and 2 rows, which puts four of the six off
        // the beat.
        const std::pair<unsigned, const char*> notes[] = {
            {0, chord.bassRoot},  {3, chord.bassRoot},   {6, chord.bassOctave},
            {8, chord.bassRoot}, {11, chord.bassFifth}, {14, chord.bassOctave},
        };
        for (const auto& [row, note] : notes) {
            bassNote(pattern, r + row, {.sample = Bass, .period = period(note)});
        }
    }

    void bassNote(unsigned pattern, unsigned row, CellDescription cell)
    {
        put(pattern, row, BassLeft, cell);
        put(pattern, row, BassRight, cell);
    }

    // The chord as a fast arpeggio of root, third and fifth, struck twice a bar.
    void chordArpeggio(unsigned pattern, unsigned bar, const Chord& chord)
    {
        const unsigned r = bar * RowsPerBar;
        for (unsigned row = 0; row < RowsPerBar; ++row) {
            // The effect works only on the row that carries it, so every row repeats it; otherwise
            // the chord would fall back to its bare root between strikes.
            CellDescription cell{.effect = Arpeggio, .param = chord.arpeggio};
            if (row % 8 == 0) {
                cell.sample = Pad;
                cell.period = period(chord.padRoot);
            }
            put(pattern, r + row, PadChannel, cell);
        }
    }

    // Chords, drums and (from bar `bassFrom` on) bass for the four bars of a pattern.
    void backing(unsigned pattern, const std::array<const Chord*, 4>& chords, const std::array<Drums, 4>& drumStyles,
                 unsigned bassFrom = 0)
    {
        for (unsigned bar = 0; bar < 4; ++bar) {
            chordArpeggio(pattern, bar, *chords[bar]);
            drums(pattern, bar, drumStyles[bar]);
            if (bar >= bassFrom) {
                bassLine(pattern, bar, *chords[bar]);
            }
        }
    }

    // The lead's part of one pattern, kept until it is written with its echo.
    std::map<unsigned, CellDescription> melody;

    // Replaces the whole cell, so when two calls name the same row the later one wins.
    void note(unsigned row, const char* name) { melody[row] = {.sample = Lead, .period = period(name)}; }
    // Names no sample: the sounding note slides to the new pitch instead of being struck again.
    void glide(unsigned row, const char* name, std::uint8_t speed)
    {
        melody[row] = {.period = period(name), .effect = TonePortamento, .param = speed};
    }
    // Both ends are included.
    void effect(unsigned firstRow, unsigned lastRow, std::uint8_t number, std::uint8_t param)
    {
        for (unsigned row = firstRow; row <= lastRow; ++row) {
            melody[row] = {.effect = number, .param = param};
        }
    }
    // 0x43 is speed 4 and depth 3.
    void vibrato(unsigned firstRow, unsigned lastRow) { effect(firstRow, lastRow, Vibrato, 0x43); }

    // Writes the lead and, three rows later and softer, its echo.
    void writeMelody(unsigned pattern)
    {
        for (const auto& [row, cell] : melody) {
            put(pattern, row, LeadChannel, cell);
            // Rows 61 to 63 get no echo, since 61 + 3 = 64 already lies outside the pattern.
            if (row + EchoDelayRows >= RowsPerPattern) {
                continue;
            }
            // A struck note gives up its own effect for the echo's volume, 18 against the lead's
            // 38. Other cells are copied as they are, so the echo bends and fades along with the
            // lead.
            const bool struck = cell.sample != 0;
            put(pattern, row + EchoDelayRows, EchoChannel,
                struck ? CellDescription{.sample = Lead, .period = cell.period, .effect = SetVolume, .param = EchoVolume}
                       : cell);
        }
        melody.clear();
    }

    static constexpr unsigned RowsPerPattern = 64;
};

void intro(Composer& song, unsigned p)
{
    // The same effect sets the speed below 32 and the tempo from 32 up, so 6 and 125 need two
    // cells. When the song starts over, they also undo the slow tempo the outro ends on. Both
    // channels are free on this row.
    song.put(p, 0, SnareChannel, {.effect = SpeedOrTempo, .param = 6});
    song.put(p, 0, EchoChannel, {.effect = SpeedOrTempo, .param = 125});
    // The bass waits until the second bar.
    song.backing(p, {&Am, &F, &C, &G}, {Drums::KickAndHats, Drums::KickAndHats, Drums::Groove, Drums::Roll}, 1);
}

void theme(Composer& song, unsigned p)
{
    song.backing(p, {&Am, &F, &C, &G}, {Drums::Groove, Drums::Groove, Drums::Groove, Drums::Fill});
    song.note(0, "A-2"), song.note(2, "C-3"), song.note(4, "E-3"), song.vibrato(6, 9);
    song.note(10, "D-3"), song.note(12, "C-3"), song.vibrato(13, 15);
    song.note(16, "A-2"), song.note(18, "C-3"), song.note(20, "F-3"), song.vibrato(21, 25);
    song.note(26, "E-3"), song.note(28, "C-3"), song.vibrato(29, 31);
    song.note(32, "G-2"), song.note(34, "C-3"), song.note(36, "E-3"), song.note(40, "G-3"), song.vibrato(41, 43);
    song.note(44, "E-3"), song.vibrato(45, 47);
    song.note(48, "D-3"), song.vibrato(49, 51), song.note(52, "B-2"), song.note(54, "G-2");
    // At speed 6 the slide acts on 5 ticks a row, 2 down each, so three rows take the lead from 38
    // to 8.
    song.note(56, "B-2"), song.vibrato(57, 60), song.effect(61, 63, VolumeSlide, 0x02);
    song.writeMelody(p);
}

void variation(Composer& song, unsigned p)
{
    song.backing(p, {&Am, &F, &C, &G}, {Drums::Busy, Drums::Groove, Drums::Busy, Drums::Fill});
    song.note(0, "E-3"), song.glide(4, "A-3", 0x10), song.effect(5, 7, TonePortamento, 0);
    song.note(8, "G-3"), song.note(10, "E-3"), song.note(12, "D-3"), song.note(14, "E-3");
    song.note(16, "F-3"), song.vibrato(17, 19), song.note(20, "E-3"), song.note(22, "D-3");
    song.note(24, "C-3"), song.vibrato(25, 27), song.note(28, "A-2"), song.note(30, "C-3");
    song.note(32, "E-3"), song.vibrato(33, 35), song.glide(36, "G-3", 0x08), song.effect(37, 39, TonePortamento, 0);
    song.note(40, "E-3"), song.note(42, "D-3"), song.note(44, "C-3"), song.note(46, "D-3");
    // D-3 to B-2 is 190 to 226. Row 52 covers 5 ticks · 6 = 30 of these 36, and row 53 finishes;
    // parameter 0 keeps the target and speed.
    song.note(48, "D-3"), song.vibrato(49, 51), song.glide(52, "B-2", 0x06), song.effect(53, 55, TonePortamento, 0);
    song.note(56, "D-3"), song.note(58, "B-2"), song.note(60, "G-2"), song.vibrato(61, 63);
    song.writeMelody(p);
}

void bridge(Composer& song, unsigned p)
{
    song.backing(p, {&Dm, &Am, &F, &E}, {Drums::Groove, Drums::Groove, Drums::Busy, Drums::Roll});
    // The third bar plays twice.
    song.put(p, 32, SnareChannel, {.effect = Extended, .param = PatternLoop | 0});
    // Jumps back once to the start marked on row 32, in the same channel because loops are kept
    // per channel. Busy also writes a snare with an effect to this cell, so this must come after
    // backing().
    song.put(p, 47, SnareChannel, {.effect = Extended, .param = PatternLoop | 1});

    song.note(0, "F-3"), song.vibrato(2, 7), song.note(8, "E-3"), song.note(10, "D-3");
    song.note(12, "A-2"), song.vibrato(13, 15);
    song.note(16, "C-3"), song.vibrato(17, 23), song.note(24, "B-2"), song.note(26, "A-2");
    song.note(28, "E-2"), song.vibrato(29, 31);
    song.note(32, "F-2"), song.note(34, "A-2"), song.note(36, "C-3"), song.note(38, "F-3"), song.vibrato(39, 43);
    song.note(44, "E-3"), song.effect(45, 47, VolumeSlide, 0x02);
    song.note(48, "E-3"), song.vibrato(49, 51), song.note(52, "D-3"), song.note(54, "C-3");
    song.note(56, "B-2"), song.vibrato(57, 59), song.note(60, "G#2"), song.vibrato(61, 63);
    song.writeMelody(p);
}

void outro(Composer& song, unsigned p)
{
    song.chordArpeggio(p, 0, Am);
    song.chordArpeggio(p, 1, F);
    song.chordArpeggio(p, 2, Am);
    song.drums(p, 0, Drums::Groove);
    song.drums(p, 1, Drums::KickAndHats);
    song.bassLine(p, 0, Am);
    song.bassLine(p, 1, F);
    song.bassNote(p, 32, {.sample = Bass, .period = period("A-1")});
    // The last chord and bass die away while the tempo slows: 110, 100, 90, 80.
    for (unsigned row = 48; row < 64; ++row) {
        // One step down a row, 16 in all: the pad goes from 22 to 6.
        song.put(p, row, PadChannel, {.effect = Extended, .param = FineVolumeDown | 1});
    }
    // Seven rows of 5 steps each lower the bass from 46 to 11.
    for (unsigned row = 36; row < 64; row += 4) {
        song.bassNote(p, row, {.effect = VolumeSlide, .param = 0x01});
    }
    const std::uint8_t tempos[] = {110, 100, 90, 80};
    // On rows 32, 40, 48 and 56; the snare channel is free there, as the drums stop after the
    // second bar.
    for (unsigned i = 0; i < 4; ++i) {
        song.put(p, 32 + 8 * i, SnareChannel, {.effect = SpeedOrTempo, .param = tempos[i]});
    }

    song.note(0, "E-3"), song.vibrato(1, 7), song.note(8, "D-3"), song.note(10, "C-3");
    song.note(12, "B-2"), song.note(14, "C-3");
    song.note(16, "A-2"), song.vibrato(17, 31);
    song.note(32, "A-2"), song.vibrato(33, 39);
    // Sliding on every other row halves the pace of the fade: 5 steps per two rows, so the lead's
    // 38 is used up on row 54. The plain vibrato between keeps its earlier speed and depth through
    // parameter 0.
    for (unsigned row = 40; row < 64; row += 2) {
        song.melody[row] = {.effect = VibratoAndVolumeSlide, .param = 0x01};
        song.melody[row + 1] = {.effect = Vibrato, .param = 0};
    }
    song.writeMelody(p);
}

} // namespace

std::vector<std::uint8_t> demoModule()
{
    Composer song;
    song.mod.sample(Kick, kickDrum());
    song.mod.sample(Snare, snareDrum());
    song.mod.sample(Hat, hiHat());
    song.mod.sample(Bass, bass());
    song.mod.sample(Lead, lead());
    song.mod.sample(Pad, pad());

    intro(song, 0);
    theme(song, 1);
    variation(song, 2);
    bridge(song, 3);
    outro(song, 4);
    // The theme, pattern 1, is stored once and returns between bridge and outro.
    song.mod.order({0, 1, 2, 3, 1, 4});

    std::vector<std::uint8_t> file = song.mod.build();
    const char title[] = "quarter to nine";
    // The title field is the first 20 bytes of the file. These 15 characters fit, and the
    // terminator is left out.
    std::memcpy(file.data(), title, sizeof title - 1);
    return file;
}

} // namespace qelmin::demo
