#include "testing/test_modules.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

// `length` bytes of a square wave that repeats every `period` bytes.
std::vector<std::int8_t> squareWave(std::size_t length, std::size_t period, std::int8_t height)
{
    std::vector<std::int8_t> wave(length);
    for (std::size_t i = 0; i < length; ++i) {
        wave[i] = i % period < period / 2 ? height : static_cast<std::int8_t>(-height);
    }
    return wave;
}

// `length` bytes of a saw wave from -100 up to 100 every `period` bytes.
std::vector<std::int8_t> sawWave(std::size_t length, std::size_t period)
{
    std::vector<std::int8_t> wave(length);
    for (std::size_t i = 0; i < length; ++i) {
        wave[i] = static_cast<std::int8_t>(static_cast<int>(i % period * 200 / period) - 100);
    }
    return wave;
}

// One period of a sine wave of amplitude 100, over `length` bytes.
std::vector<std::int8_t> sineWave(std::size_t length)
{
    std::vector<std::int8_t> wave(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length);
        wave[i] = static_cast<std::int8_t>(std::floor(100 * std::sin(phase) + 0.5));
    }
    return wave;
}

// The Linux player's: four channels sounding from the first row, with
// effects running, and one sample whose loop needs repairing.
std::vector<std::uint8_t> repairedTune()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 64, .volume = 48, .repeatStart = 0, .repeatLength = 64, .data = squareWave(64, 64, 100)});
    mod.sample(2, {.length = 32, .volume = 64, .repeatStart = 0, .repeatLength = 32, .data = squareWave(32, 32, 60)});
    mod.sample(3, {.length = 100, .repeatStart = 80, .repeatLength = 40, .data = squareWave(100, 100, 90)});
    mod.order({0, 1});
    const std::uint16_t periods[] = {428, 381, 339, 320};
    for (unsigned row = 0; row < 64; row += 4) {
        mod.cell(0, row, 0, {.sample = 1, .period = periods[(row / 4) % 4], .effect = 0x4, .param = 0x46});
        mod.cell(0, row + 2, 1, {.sample = 2, .period = 214, .effect = 0x0, .param = 0x37});
        mod.cell(1, row, 2, {.sample = 3, .period = periods[(row / 8) % 4], .effect = 0xA, .param = 0x02});
        mod.cell(1, row + 1, 3, {.sample = 2, .period = 856, .effect = 0x1, .param = 0x03});
    }
    return mod.build();
}

// The Linux player's: order entry 0 is a silent pattern that jumps back to
// itself forever, one tick per row; entry 1 sounds a note. Only a skip gets
// play to entry 1.
std::vector<std::uint8_t> silentUntilSkipped()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 64, .repeatStart = 0, .repeatLength = 64, .data = squareWave(64, 64, 100)});
    mod.order({0, 1});
    mod.cell(0, 0, 0, {.effect = 0xF, .param = 0x01});
    mod.cell(0, 63, 0, {.effect = 0xB, .param = 0x00});
    mod.cell(1, 0, 0, {.sample = 1, .period = 428});
    return mod.build();
}

// The Windows player's: one pattern of two looping waves on all four
// channels, with slides and an arpeggio, so the stream changes all the time.
std::vector<std::uint8_t> slidingWaves()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 1024, .volume = 48, .repeatStart = 0, .repeatLength = 1024, .data = sawWave(1024, 64)});
    mod.sample(2, {.length = 1000, .repeatStart = 200, .repeatLength = 800, .data = squareWave(1000, 50, 90)});
    mod.order({0});
    mod.cell(0, 0, 0, {.effect = 0xF, .param = 3});
    const std::uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (unsigned row = 0; row < 64; row += 2) {
        const std::uint16_t period = periods[row / 2 % 8];
        mod.cell(0, row, 1 + row / 2 % 2,
                 {.sample = static_cast<std::uint8_t>(1 + row / 4 % 2), .period = period,
                  .param = static_cast<std::uint8_t>(row % 8 == 0 ? 0x37 : 0)});
        if (row % 16 == 4) {
            mod.cell(0, row, 3, {.sample = 2, .period = static_cast<std::uint16_t>(period * 2), .effect = 0x1, .param = 3});
        }
        if (row % 16 == 12) {
            mod.cell(0, row, 0, {.sample = 1, .period = 856, .effect = 0xA, .param = 0x04});
        }
    }
    return mod.build();
}

// The Windows player's: orders 0, 2, 1, 3, where pattern 0 is silent for
// 40 s (speed 31) and every other pattern sounds at once, so the skip key's
// move shows in the audio.
std::vector<std::uint8_t> skipToSound()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 512, .repeatStart = 0, .repeatLength = 512, .data = squareWave(512, 32, 90)});
    mod.order({0, 2, 1, 3});
    mod.cell(0, 0, 0, {.effect = 0xF, .param = 31});
    for (unsigned pattern = 1; pattern <= 3; ++pattern) {
        mod.cell(pattern, 0, 0, {.sample = 1, .period = static_cast<std::uint16_t>(214 * pattern)});
    }
    return mod.build();
}

// Patterns (about 7.6 s each) in which all four channels sound from the
// first frame to the last, each sliding its pitch all the time at a rate and
// from a note of its own in every pattern, so that no stretch of the audio
// comes twice and a frame's place in the song can be found from the frames
// themselves.
ModuleBuilder slidingPatterns(unsigned patterns)
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 1024, .volume = 48, .repeatStart = 0, .repeatLength = 1024, .data = sawWave(1024, 64)});
    mod.sample(2, {.length = 1000, .volume = 56, .repeatStart = 0, .repeatLength = 1000, .data = squareWave(1000, 40, 90)});
    for (unsigned pattern = 0; pattern < patterns; ++pattern) {
        for (unsigned channel = 0; channel < 4; ++channel) {
            // Up (period falling) in even patterns, down in odd ones; at one
            // to four a tick, 64 rows of five effect ticks stay within 113 … 856.
            const bool up = (pattern + channel) % 2 == 0;
            const auto rate = static_cast<std::uint8_t>(1 + (pattern + channel) % 3);
            const auto start = static_cast<std::uint16_t>(up ? 840 - 20 * pattern - 7 * channel
                                                             : 200 + 15 * pattern + 5 * channel);
            for (unsigned row = 0; row < 64; ++row) {
                mod.cell(pattern, row, channel,
                         {.sample = static_cast<std::uint8_t>(row == 0 ? 1 + channel % 2 : 0),
                          .period = static_cast<std::uint16_t>(row == 0 ? start : 0),
                          .effect = static_cast<std::uint8_t>(up ? 0x1 : 0x2), .param = rate});
            }
        }
    }
    return mod;
}

// The Linux player's seeks: eight sliding patterns, about a minute.
std::vector<std::uint8_t> everSliding()
{
    ModuleBuilder mod = slidingPatterns(8);
    mod.order({0, 1, 2, 3, 4, 5, 6, 7});
    return mod.build();
}

// The players' songs: six sliding patterns (as ever-sliding's) in three
// songs of two patterns each, about 15 s a pass: entry 1 jumps back to 0,
// entry 3 back to 2, and entries 4 and 5 wrap to the song's start.
std::vector<std::uint8_t> threeSongs()
{
    ModuleBuilder mod = slidingPatterns(6);
    mod.order({0, 1, 2, 3, 4, 5});
    mod.cell(1, 63, 3, {.effect = 0xB, .param = 0});
    mod.cell(3, 63, 3, {.effect = 0xB, .param = 2});
    return mod.build();
}

// The lists': a short song of `rows` rows (a pattern break ends its one
// pattern there, about 0.12 s a row), a note a row on two channels, one on
// each side, at pitches of its own, so that no two such songs sound alike.
std::vector<std::uint8_t> shortSong(unsigned rows, std::uint16_t period)
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 64, .repeatStart = 0, .repeatLength = 64, .data = sawWave(64, 64)});
    mod.sample(2, {.length = 32, .volume = 40, .repeatStart = 0, .repeatLength = 32, .data = squareWave(32, 32, 90)});
    mod.order({0});
    for (unsigned row = 0; row < rows; ++row) {
        mod.cell(0, row, 0, {.sample = 1, .period = static_cast<std::uint16_t>(period + 4 * row)});
        mod.cell(0, row, 1, {.sample = 2, .period = static_cast<std::uint16_t>(2 * period - 6 * row)});
    }
    mod.cell(0, rows - 1, 2, {.effect = 0xD, .param = 0});
    return mod.build();
}

// Song length 0, and a sample slot for each loop repair and one for both.
std::vector<std::uint8_t> emptyWithRepairs()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 100, .repeatLength = 200});
    mod.sample(2, {.length = 100, .repeatStart = 80, .repeatLength = 40});
    mod.sample(3, {.length = 100, .repeatStart = 50, .repeatLength = 200});
    mod.order({0}).songLength(0);
    return mod.build();
}

// The browser player's: a little tune over three patterns, orders 0 1 2 1,
// with notes on each of the first four channels so that both sides sound.
// In a wider layout each further channel plays the part of one of the first
// four a row later, at a volume of its own.
std::vector<std::uint8_t> littleTune(const std::string& tag)
{
    enum : std::uint16_t { C2 = 428, F2 = 320, G2 = 285, A2 = 254, C3 = 214, E3 = 170, G3 = 143 };
    const std::uint16_t melody[] = {C3, E3, G3, E3, A2, C3, E3, C3};
    const std::uint16_t bass[] = {C2, C2, A2, F2, G2, G2, C2, C2};
    ModuleBuilder mod{tag};
    mod.sample(1, {.length = 64, .repeatStart = 0, .repeatLength = 64, .data = sineWave(64)});
    mod.sample(2, {.length = 32, .volume = 40, .repeatStart = 0, .repeatLength = 32, .data = squareWave(32, 32, 90)});
    mod.order({0, 1, 2, 1});
    const auto part = [&](unsigned pattern, unsigned row, unsigned channel, CellDescription cell) {
        for (unsigned copy = channel; copy < mod.channelCount(); copy += 4) {
            if (copy != channel) {
                cell.effect = 0xC;
                cell.param = static_cast<std::uint8_t>(8 * copy);
            }
            mod.cell(pattern, copy == channel ? row : row + 1, copy, cell);
        }
    };
    for (unsigned pattern = 0; pattern < 3; ++pattern) {
        for (unsigned step = 0; step < 16; ++step) {
            const unsigned row = step * 4;
            part(pattern, row, 1, {.sample = 1, .period = melody[(step + pattern * 3) % 8]});
            part(pattern, row, 2, {.sample = 2, .period = static_cast<std::uint16_t>(bass[step % 8] * 2)});
            if (step % 2 == 0) {
                part(pattern, row, 0, {.sample = 2, .period = G2});
            }
            if (step % 4 == 2) {
                part(pattern, row, 3, {.sample = 1, .period = E3});
            }
        }
    }
    return mod.build();
}

// The browser player's: a title and sample names with control bytes,
// Latin-1 letters, DEL, 0x80, a no-break space, trailing spaces and NULs;
// slot 3 has a name and no sample.
std::vector<std::uint8_t> oddNames()
{
    using namespace std::string_literals;
    ModuleBuilder mod{"M.K."};
    mod.title("Hi\t\xE9t\xE9\x01!  "s);
    mod.sample(1, {.length = 64, .data = std::vector<std::int8_t>(64, 20), .name = "greets\n\xFF \0 "s});
    mod.sample(3, {.name = "\x7F\x80" "A\xA0\xBF"s});
    mod.order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 214});
    return mod.build();
}

} // namespace

std::vector<NamedModule> testModules()
{
    return {
        {"repaired-tune", repairedTune()},   {"silent-until-skipped", silentUntilSkipped()},
        {"sliding-waves", slidingWaves()},   {"skip-to-sound", skipToSound()},
        {"empty-with-repairs", emptyWithRepairs()}, {"little-tune", littleTune("M.K.")},
        {"wide-tune", littleTune("12CH")},       {"untagged-tune", littleTune("")},
        {"odd-names", oddNames()},         {"ever-sliding", everSliding()},
        {"three-songs", threeSongs()},
        {"short-1", shortSong(10, 254)},         {"short-2", shortSong(14, 320)},
        {"short-3", shortSong(18, 214)},
    };
}

} // namespace qelmin::testing
