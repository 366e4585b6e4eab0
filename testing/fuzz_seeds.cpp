#include "testing/fuzz_seeds.h"

#include <string>

#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

// A sample with some shape, so that mixing it gives non-zero sums.
std::vector<std::int8_t> wave(std::uint32_t length)
{
    std::vector<std::int8_t> data(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        data[i] = static_cast<std::int8_t>((i * 37) % 256 - 128);
    }
    return data;
}

// Two patterns; a looping, a one-shot and a chip-like sample with a loop of
// four bytes; notes in every channel.
ModuleBuilder baseModule(const std::string& tag)
{
    ModuleBuilder mod{tag};
    mod.sample(1, {.length = 64, .volume = 64, .repeatStart = 16, .repeatLength = 32, .data = wave(64)});
    mod.sample(2, {.length = 32, .finetune = 3, .volume = 40, .data = wave(32)});
    mod.sample(3, {.length = 8, .volume = 50, .repeatStart = 4, .repeatLength = 4, .data = wave(8)});
    mod.order({0, 1});
    for (unsigned c = 0; c < mod.channelCount(); ++c) {
        const auto sample = static_cast<std::uint8_t>(1 + c % 3);
        mod.cell(0, 0, c, {.sample = sample, .period = static_cast<std::uint16_t>(214 + 40 * c)});
        mod.cell(1, 8, c, {.sample = sample, .period = 428});
    }
    return mod;
}

// A parameter that makes each effect do something audible.
constexpr std::uint8_t EffectParams[16] = {0x47, 0x08, 0x08, 0x10, 0x48, 0x04, 0x02, 0x48,
                                           0x00, 0x01, 0x0F, 0x01, 0x20, 0x12, 0x00, 0x03};

// Appends the eight bytes that choose the skip-key presses (bit b: before
// buffer b); they lie past the module's data, so they do not change it.
NamedModule withSkips(std::string name, const ModuleBuilder& mod, std::uint64_t skips)
{
    std::vector<std::uint8_t> bytes = mod.build();
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(skips >> (8 * i)));
    }
    return {std::move(name), std::move(bytes)};
}

} // namespace

std::vector<NamedModule> fuzzSeeds()
{
    std::vector<NamedModule> all;
    for (std::uint8_t effect = 0; effect < 16; ++effect) {
        if (effect == 0xE) {
            continue; // its sub-effects get seeds of their own below
        }
        ModuleBuilder mod = baseModule("M.K.");
        mod.cell(0, 1, 0, {.sample = 1, .period = 320, .effect = effect, .param = EffectParams[effect]});
        mod.cell(0, 2, 1, {.effect = effect, .param = 0xF1});
        all.push_back(withSkips("effect-" + std::to_string(effect), mod, 0));
    }
    for (std::uint8_t sub = 0; sub < 16; ++sub) {
        ModuleBuilder mod = baseModule("M.K.");
        const auto param = static_cast<std::uint8_t>(sub << 4 | 2);
        mod.cell(0, 1, 0, {.sample = 1, .period = 320, .effect = 0xE, .param = param});
        mod.cell(0, 3, 2, {.effect = 0xE, .param = static_cast<std::uint8_t>(sub << 4)});
        all.push_back(withSkips("extended-" + std::to_string(sub), mod, 0));
    }
    for (const char* tag : {"M.K.", "6CHN", "8CHN", "10CH", "12CH", ""}) {
        ModuleBuilder mod = baseModule(tag);
        mod.cell(1, 9, 0, {.effect = 0xF, .param = 0x01});
        all.push_back(withSkips(std::string{"format-"} + (*tag != 0 ? tag : "untagged"), mod, 0));
    }
    all.push_back(withSkips("skips", baseModule("M.K."), 0x0000'0100'0001'0010));

    // Sample lengths that add up to far past the image, the file cut after
    // the first bytes of sample data.
    ModuleBuilder longSamples = baseModule("M.K.");
    for (unsigned slot = 4; slot < 32; ++slot) {
        longSamples.sample(slot, {.length = 131070, .repeatStart = 0, .repeatLength = 131070});
    }
    longSamples.cell(0, 2, 0, {.sample = 30, .period = 113});
    longSamples.cell(0, 2, 1, {.sample = 12, .period = 113, .effect = 9, .param = 0xF0});
    std::vector<std::uint8_t> cutShort = longSamples.build();
    cutShort.resize(longSamples.sampleDataOffset(1) + 4096); // its last bytes, 0, ask for no skips
    all.push_back({"long-samples", std::move(cutShort)});
    return all;
}

} // namespace qelmin::testing
