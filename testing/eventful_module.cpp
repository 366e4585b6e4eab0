/*
 * Two hand-written songs for tests, assembled with the module builder. eventfulModule fills four
 * sample slots, then places single cells along the path the song takes: pattern 0 is left at row
 * 10, pattern 1 is entered near its end, and pattern 2 jumps back at row 12. The cells depend on
 * each other through tempo, speed and row, so moving one can change what another does.
 * steadySidesModule instead holds each side at one constant level.
 */
#include "testing/eventful_module.h"

#include "testing/module_builder.h"

namespace qelmin::testing {

std::vector<std::uint8_t> eventfulModule(const std::string& tag)
{
    ModuleBuilder mod{tag};
    SampleDescription wave{.length = 600, .repeatStart = 200, .repeatLength = 400};
    for (int i = 0; i < 600; ++i) {
        // The values run from −125 to 125, within a signed byte.
        wave.data.push_back(static_cast<std::int8_t>(i * 37 % 251 - 125));
    }
    mod.sample(1, wave);
    SampleDescription ending{.length = 1500, .volume = 50};
    for (int i = 0; i < 1500; ++i) {
        ending.data.push_back(static_cast<std::int8_t>(i % 40 * 5 - 100));
    }
    mod.sample(2, ending);
    mod.sample(3, {.length = 2, .volume = 40, .repeatStart = 0, .repeatLength = 2, .data = {110, -110}});
    mod.sample(4, {.length = 40, .finetune = 13, .repeatStart = 8, .repeatLength = 32,
                   .data = {90, 60, 30, 0, -30, -60, -90, -60, -30, 0, 30, 60}});
    mod.order({0, 1, 2});

    const unsigned last = mod.channelCount() - 1;
    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0x4, .param = 0x36});
    mod.cell(0, 0, 1, {.sample = 2, .period = 214});
    mod.cell(0, 0, 2, {.sample = 4, .period = 113, .effect = 0xA, .param = 0x0F}); // slides to 0
    mod.cell(0, 0, 3, {.sample = 3, .period = 29});                                // steps over its loop
    mod.cell(0, 0, last, {.sample = 1, .period = 856, .effect = 0x0, .param = 0x47});
    mod.cell(0, 2, 2, {.effect = 0xA, .param = 0x40});                             // and back up
    mod.cell(0, 3, 1, {.effect = 0xF, .param = 0x61});                             // tempo 97
    mod.cell(0, 5, 0, {.effect = 0xE, .param = 0xE2});                             // pattern delay
    mod.cell(0, 6, 1, {.sample = 2, .period = 300, .effect = 0x9, .param = 2});
    // The cut falls on tick 3, so it has to come before row 9 lowers the speed to 3, which leaves
    // only ticks 0 to 2.
    mod.cell(0, 8, 3, {.sample = 1, .period = 320, .effect = 0xE, .param = 0xC3}); // cut
    mod.cell(0, 9, 0, {.effect = 0xF, .param = 3});                                // speed 3
    // The parameter's digits are read as decimal, so this goes to row 60 of the next pattern,
    // where the cells of pattern 1 begin.
    mod.cell(0, 10, 2, {.effect = 0xD, .param = 0x60});
    mod.cell(1, 60, 0, {.sample = 2, .period = 500, .effect = 0xE, .param = 0x93}); // retrigger
    mod.cell(1, 61, 1, {.sample = 1, .period = 640, .effect = 0x3, .param = 0x10});
    mod.cell(1, 62, 2, {.effect = 0xE, .param = 0x60});
    // Goes back once to the start set on row 62, so both rows play twice.
    mod.cell(1, 63, 2, {.effect = 0xE, .param = 0x61});
    mod.cell(2, 0, 0, {.effect = 0xF, .param = 0xC8}); // tempo 200
    mod.cell(2, 0, 1, {.sample = 4, .period = 150, .effect = 0x7, .param = 0x8F});
    mod.cell(2, 3, 3, {.sample = 2, .period = 170, .effect = 0x2, .param = 0x03});
    mod.cell(2, 12, 0, {.effect = 0xB, .param = 1});
    return mod.build();
}

std::vector<std::uint8_t> steadySidesModule()
{
    ModuleBuilder mod;
    // The loop covers the whole sample, so the value stays the same across every wrap.
    mod.sample(1, {.length = 4000, .repeatStart = 0, .repeatLength = 4000, .data = std::vector<std::int8_t>(4000, 100)});
    mod.sample(2, {.length = 4000, .repeatStart = 0, .repeatLength = 4000, .data = std::vector<std::int8_t>(4000, -50)});
    mod.order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428});
    mod.cell(0, 0, 1, {.sample = 2, .period = 428});
    return mod.build();
}

} // namespace qelmin::testing
