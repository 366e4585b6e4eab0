/*
 * Collects samples, orders and cells in any sequence and turns them into file bytes only in build.
 * sample and cell check their indices and replace what an earlier call stored in the same place.
 * Where the data lies follows from the tag, the highest pattern in use and the sample lengths, so
 * an offset from sampleDataOffset holds only until a later call changes one of these. build uses
 * the same offsets and leaves the description untouched, so it can be called again.
 */
#include "testing/module_builder.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace qelmin::testing {
namespace {

unsigned channelsForTag(const std::string& tag)
{
    if (tag == "M.K.") return 4;
    if (tag == "6CHN") return 6;
    if (tag == "8CHN") return 8;
    if (tag == "10CH") return 10;
    if (tag == "12CH") return 12;
    return 4; // any other tag is still written, and reads as 4 channels
}

void putWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

} // namespace

// slots is one past the highest slot, so 16 means 15 samples. tag is declared before channels and
// slots and is therefore set when their initialisers read it.
ModuleBuilder::ModuleBuilder(std::string formatTag)
    : tag(std::move(formatTag)), channels(channelsForTag(tag)), slots(tag.empty() ? 16 : 32)
{
    if (!tag.empty() && tag.size() != 4) {
        throw std::invalid_argument("a tag has four bytes");
    }
}

ModuleBuilder& ModuleBuilder::sample(unsigned slot, SampleDescription described)
{
    if (slot == 0 || slot >= slots) {
        throw std::out_of_range("no such sample slot");
    }
    samples[slot] = std::move(described);
    return *this;
}

ModuleBuilder& ModuleBuilder::order(std::vector<std::uint8_t> patterns)
{
    orders = std::move(patterns);
    return *this;
}

ModuleBuilder& ModuleBuilder::songLength(std::uint8_t songLength)
{
    length = songLength;
    return *this;
}

ModuleBuilder& ModuleBuilder::cell(unsigned pattern, unsigned row, unsigned channel, CellDescription described)
{
    if (row >= 64 || channel >= channels) {
        throw std::out_of_range("no such cell");
    }
    cells[{pattern, row, channel}] = described;
    return *this;
}

ModuleBuilder& ModuleBuilder::title(std::string bytes)
{
    titleBytes = std::move(bytes);
    return *this;
}

std::uint32_t ModuleBuilder::patternBase() const
{
    // The title takes 20 bytes, each sample header 30, the length and the byte after it 2, the
    // orders 128 and a tag 4: 20 + 15 · 30 + 130 = 600, and 20 + 31 · 30 + 134 = 1084.
    return tag.empty() ? 600 : 1084;
}

unsigned ModuleBuilder::storedPatterns() const
{
    // Patterns are stored up to the highest one named: order {0, 2} stores three, and with nothing
    // set there is still one.
    unsigned highest = 0;
    for (std::uint8_t pattern : orders) {
        highest = std::max<unsigned>(highest, pattern);
    }
    for (const auto& [where, described] : cells) {
        highest = std::max(highest, std::get<0>(where));
    }
    return highest + 1;
}

std::uint32_t ModuleBuilder::sampleDataOffset(unsigned slot) const
{
    std::uint32_t offset = patternBase() + storedPatterns() * channels * 256;
    for (const auto& [number, described] : samples) {
        if (number < slot) {
            offset += described.length;
        }
    }
    return offset;
}

std::vector<std::uint8_t> ModuleBuilder::build() const
{
    // Passing `slots` counts the length of every sample, which makes the offset the file's size.
    std::vector<std::uint8_t> bytes(sampleDataOffset(slots), 0);
    for (const auto& [slot, described] : samples) {
        const std::size_t header = 20 + 30 * (slot - 1);
        std::copy_n(described.name.begin(), std::min<std::size_t>(described.name.size(), 22), bytes.begin() + header);
        putWord(bytes, header + 22, described.length / 2);
        bytes[header + 24] = described.finetune;
        bytes[header + 25] = described.volume;
        putWord(bytes, header + 26, described.repeatStart / 2);
        putWord(bytes, header + 28, described.repeatLength / 2);
        std::copy(described.data.begin(), described.data.begin() + std::min<std::size_t>(described.data.size(), described.length),
                  bytes.begin() + sampleDataOffset(slot));
    }
    std::copy_n(titleBytes.begin(), std::min<std::size_t>(titleBytes.size(), 20), bytes.begin());
    const std::size_t songLengthOffset = 20 + 30 * (slots - 1);
    bytes[songLengthOffset] = static_cast<std::uint8_t>(length >= 0 ? length : static_cast<int>(orders.size()));
    std::copy(orders.begin(), orders.begin() + std::min<std::size_t>(orders.size(), 128),
              bytes.begin() + songLengthOffset + 2);
    if (!tag.empty()) {
        std::copy(tag.begin(), tag.end(), bytes.begin() + 1080);
    }
    for (const auto& [where, described] : cells) {
        const auto [pattern, row, channel] = where;
        const std::size_t offset = patternBase() + pattern * channels * 256 + (row * channels + channel) * 4;
        // The sample number is split over two bytes: sample 18, period 428, effect 0xC and
        // parameter 0x20 become 11 AC 2C 20 in hex.
        bytes[offset] = static_cast<std::uint8_t>((described.sample & 0xF0) | ((described.period >> 8) & 0x0F));
        bytes[offset + 1] = static_cast<std::uint8_t>(described.period);
        bytes[offset + 2] = static_cast<std::uint8_t>((described.sample & 0x0F) << 4 | (described.effect & 0x0F));
        bytes[offset + 3] = described.param;
    }
    return bytes;
}

} // namespace qelmin::testing
