#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qelmin::testing {

// A sample as a test describes it; all sizes in bytes (even, as the file
// stores words).
struct SampleDescription {
    std::uint32_t length = 0;
    std::uint8_t finetune = 0;
    std::uint8_t volume = 64;
    std::uint32_t repeatStart = 0;
    std::uint32_t repeatLength = 0;
    std::vector<std::int8_t> data; // padded with zeros up to length
    std::string name;              // raw bytes, at most 22
};

struct CellDescription {
    std::uint8_t sample = 0;
    std::uint16_t period = 0; // 12 bits
    std::uint8_t effect = 0;  // 0 … 15
    std::uint8_t param = 0;
};

// Builds module files in memory from a readable description:
//
//   ModuleBuilder mod{"M.K."};
//   mod.sample(1, {.length = 1000, .volume = 48});
//   mod.order({0, 1});
//   mod.cell(0, 0, 2, {.sample = 1, .period = 428, .effect = 0xC, .param = 32});
//   std::vector<std::uint8_t> file = mod.build();
//
// An empty tag builds the untagged 15-sample layout.
class ModuleBuilder {
public:
    explicit ModuleBuilder(std::string tag = "M.K.");

    ModuleBuilder& sample(unsigned slot, SampleDescription described);
    // The title field's raw bytes, at most 20.
    ModuleBuilder& title(std::string bytes);
    // The order table's first entries; the song length is their count unless set.
    ModuleBuilder& order(std::vector<std::uint8_t> patterns);
    ModuleBuilder& songLength(std::uint8_t length);
    ModuleBuilder& cell(unsigned pattern, unsigned row, unsigned channel, CellDescription described);

    [[nodiscard]] unsigned channelCount() const { return channels; }
    // File offset of the first byte of `slot`'s sample data.
    [[nodiscard]] std::uint32_t sampleDataOffset(unsigned slot) const;

    [[nodiscard]] std::vector<std::uint8_t> build() const;

private:
    [[nodiscard]] std::uint32_t patternBase() const;
    [[nodiscard]] unsigned storedPatterns() const;

    std::string tag;
    std::string titleBytes;
    unsigned channels;
    unsigned slots;
    std::map<unsigned, SampleDescription> samples;
    std::vector<std::uint8_t> orders;
    int length = -1;
    std::map<std::tuple<unsigned, unsigned, unsigned>, CellDescription> cells;
};

} // namespace qelmin::testing
