/*
 * Builds small files in memory, whole, cut short, untagged or bearing another format's signature,
 * and checks the verdict on each. A case's file becomes a player's image, parseModule reads it,
 * and its report goes to judgeModuleFile together with the file's size. The cases also fix which
 * finding wins: a tag outweighs a foreign signature and missing bytes, and a signature outweighs a
 * file too short for a header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module/not_a_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

std::vector<std::uint8_t> moduleFile(const std::string& tag, std::uint8_t songLength = 1)
{
    ModuleBuilder mod{tag};
    mod.sample(1, {.length = 400});
    mod.order({0, 2});
    mod.songLength(songLength);
    return mod.build();
}

std::vector<std::uint8_t> shortened(std::vector<std::uint8_t> file, std::size_t by)
{
    // `by` must not exceed the file's size, or the unsigned difference wraps to a huge length.
    file.resize(file.size() - by);
    return file;
}

// `size` bytes of zeros with `signature` written at `offset`.
std::vector<std::uint8_t> withSignature(std::uint32_t offset, const std::string& signature, std::size_t size = 2000)
{
    std::vector<std::uint8_t> file(size);
    // memcpy checks no bounds, so offset and signature together must fit in `size`: "IMP" at 0
    // just fills its 3 bytes.
    std::memcpy(file.data() + offset, signature.data(), signature.size());
    return file;
}

std::vector<std::uint8_t> text(std::size_t size)
{
    const std::string line = "Some notes about the songs in this folder.\n";
    std::vector<std::uint8_t> file;
    while (file.size() < size) {
        // Indexed by the length so far, so the 43-byte line starts over at byte 43, at 86 and so
        // on.
        file.push_back(static_cast<std::uint8_t>(line[file.size() % line.size()]));
    }
    return file;
}

TEST(NotAModule, JudgesFilesByTagSignatureAndSize)
{
    const std::vector<std::uint8_t> untagged = moduleFile("");
    std::vector<std::uint8_t> taggedTitledImpm = moduleFile("M.K.");
    std::memcpy(taggedTitledImpm.data(), "IMPM", 4);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        NotAModule reason;
        const char* format;
        // With ShorterThanContent, 0 stands for a size not worked out here, which need only exceed
        // the file's.
        std::uint64_t neededSize;
    };
    const Case cases[] = {
        {"tagged", moduleFile("M.K."), NotAModule::None, nullptr, 0},
        {"tagged, cut inside its patterns", shortened(moduleFile("8CHN"), 3000), NotAModule::None, nullptr, 0},
        {"tagged, titled like another format", taggedTitledImpm, NotAModule::None, nullptr, 0},
        {"untagged, whole", untagged, NotAModule::None, nullptr, 0},
        {"untagged, one byte short", shortened(untagged, 1), NotAModule::ShorterThanContent, nullptr, untagged.size()},
        {"untagged, longer than it needs", [&] { auto f = untagged; f.resize(f.size() + 99); return f; }(),
         NotAModule::None, nullptr, 0},
        {"tagged, empty song", moduleFile("M.K.", 0), NotAModule::EmptySong, nullptr, 0},
        {"untagged, empty song", moduleFile("", 0), NotAModule::EmptySong, nullptr, 0},
        {"no bytes", {}, NotAModule::ShorterThanHeader, nullptr, 0},
        {"one byte short of a header", std::vector<std::uint8_t>(599, 1), NotAModule::ShorterThanHeader, nullptr, 0},
        {"a text file", text(5000), NotAModule::ShorterThanContent, nullptr, 0},
        {"XM", withSignature(0, "Extended Module: tune"), NotAModule::OtherFormat, "XM", 0},
        {"S3M", withSignature(44, "SCRM"), NotAModule::OtherFormat, "S3M", 0},
        {"IT", withSignature(0, "IMPM"), NotAModule::OtherFormat, "IT", 0},
        {"MED", withSignature(0, "MMD1"), NotAModule::OtherFormat, "MED", 0},
        {"short IT", withSignature(0, "IMPM", 100), NotAModule::OtherFormat, "IT", 0},
        {"signature cut off by the file's end", withSignature(0, "IMP", 3), NotAModule::ShorterThanHeader, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto player = playerWithImage(c.file);
        const ParseReport report = parseModule(player->module);
        const ModuleVerdict verdict = judgeModuleFile(player->module, report, c.file.size());
        EXPECT_EQ(verdict.reason, c.reason) << c.name;
        // STREQ accepts null pointers: two nulls are equal, a null and a text are not.
        EXPECT_STREQ(verdict.format, c.format) << c.name;
        if (c.neededSize != 0 || c.reason != NotAModule::ShorterThanContent) {
            EXPECT_EQ(verdict.neededSize, c.neededSize) << c.name;
        } else {
            // Text read as a header gives lengths that depend on its letters, so only the lower
            // bound is checked.
            EXPECT_GT(verdict.neededSize, c.file.size()) << c.name;
        }
    }
}

} // namespace
} // namespace qelmin::testing
