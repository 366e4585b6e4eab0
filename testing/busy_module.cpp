/*
 * Builds test songs in memory that keep every channel busy. One running counter over all cells
 * picks effects and periods by remainder, so a given tag gives the same bytes each time. The
 * builder derives the channel count from the tag and the cell loop asks it for that count, so
 * wider formats get more cells without further code. busyModules then wraps one such song per tag
 * with a name.
 */
#include "testing/busy_module.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

constexpr unsigned PatternCount = 4;

// A looping waveform with a few harmonics, different for each slot.
SampleDescription waveSample(unsigned slot)
{
    constexpr std::uint32_t Length = 4096;
    // One wave is 64 bytes long, so the loop from 1024 to 3072 holds exactly 32 waves and closes
    // without a jump.
    SampleDescription sample{.length = Length, .volume = 64, .repeatStart = 1024, .repeatLength = 2048};
    const double harmonic = 1.0 + slot % 5;
    for (std::uint32_t i = 0; i < Length; ++i) {
        const double phase = 2.0 * std::numbers::pi * i / 64.0;
        // The two amplitudes add up to at most 120, which keeps the rounded value inside a signed
        // byte.
        const double value = 80.0 * std::sin(phase) + 40.0 * std::sin(harmonic * phase);
        sample.data.push_back(static_cast<std::int8_t>(std::lround(value)));
    }
    return sample;
}

// Effects that keep a channel audible: arpeggio, portamento up and down,
// tone portamento, vibrato, tremolo, gentle volume slides and set volume.
constexpr CellDescription Effects[] = {
    {.effect = 0x0, .param = 0x37}, {.effect = 0x1, .param = 0x02}, {.effect = 0x2, .param = 0x02},
    {.effect = 0x3, .param = 0x08}, {.effect = 0x4, .param = 0x46}, {.effect = 0x7, .param = 0x34},
    {.effect = 0xA, .param = 0x01}, {.effect = 0xA, .param = 0x10}, {.effect = 0xC, .param = 0x30},
};

constexpr std::uint16_t Periods[] = {856, 762, 678, 640, 570, 508, 453, 428, 381, 339, 320, 285, 254, 226, 214, 190};

} // namespace

std::vector<std::uint8_t> busyModule(const std::string& tag)
{
    ModuleBuilder mod{tag};
    for (unsigned slot = 1; slot <= 8; ++slot) {
        mod.sample(slot, waveSample(slot));
    }
    mod.order({0, 1, 2, 3});
    unsigned n = 0;
    for (unsigned pattern = 0; pattern < PatternCount; ++pattern) {
        for (unsigned row = 0; row < 64; ++row) {
            for (unsigned c = 0; c < mod.channelCount(); ++c, ++n) {
                CellDescription cell = Effects[n % std::size(Effects)];
                if ((row + c) % 4 == 0) { // a new note every four rows, staggered
                    cell.sample = static_cast<std::uint8_t>(1 + (c + pattern) % 8);
                    // 7 shares no factor with the 16 periods, so the steps can reach them all:
                    // cell 7 takes 49 % 16 = 1, period 762.
                    cell.period = Periods[(n * 7) % std::size(Periods)];
                }
                mod.cell(pattern, row, c, cell);
            }
        }
    }
    return mod.build();
}

std::vector<NamedModule> busyModules()
{
    std::vector<NamedModule> modules;
    // The count here only goes into the name; the first entry is spelled as a pair to fix the
    // list's element type.
    for (const auto& [tag, channels] : {std::pair{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10}, {"12CH", 12}}) {
        modules.push_back({"busy-" + std::to_string(channels) + "-channels", busyModule(tag)});
    }
    return modules;
}

} // namespace qelmin::testing
