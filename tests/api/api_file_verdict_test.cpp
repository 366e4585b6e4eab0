// The C API's verdict on files that are no MOD module: each of the core's
// reasons, with the other format's name and the size a header describes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

// With no tag to go by, the module is recognised by its contents, and the size its header
// describes can be held against the file's.
std::vector<std::uint8_t> untaggedModule()
{
    ModuleBuilder mod{""};
    mod.sample(1, {.length = 400});
    mod.order({0, 1});
    return mod.build();
}

std::vector<std::uint8_t> withSignature(std::uint32_t offset, const std::string& signature)
{
    // Zeros apart from the signature, which has to end within the 2000 bytes.
    std::vector<std::uint8_t> file(2000);
    std::memcpy(file.data() + offset, signature.data(), signature.size());
    return file;
}

TEST(ApiFileVerdict, TellsWhatTheCoreTellsOfEachFile)
{
    std::vector<std::uint8_t> cut = untaggedModule();
    // One byte short of the size the header describes, which the case below therefore expects as
    // cut.size() + 1.
    cut.pop_back();
    ModuleBuilder empty{"M.K."};
    empty.order({0}).songLength(0);
    // A file and the three answers expected for it. `format` is empty unless another format is
    // recognised, and `described` is zero except for the file that is cut short.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int verdict;
        const char* format;
        std::uint64_t described;
    };
    const Case cases[] = {
        {"a tagged module", ModuleBuilder{"M.K."}.order({0}).build(), QELMIN_MOD_MODULE, "", 0},
        {"an untagged one, whole", untaggedModule(), QELMIN_MOD_MODULE, "", 0},
        {"an untagged one, a byte short", cut, QELMIN_SHORTER_THAN_CONTENT, "", cut.size() + 1},
        {"an empty song", empty.build(), QELMIN_EMPTY_SONG, "", 0},
        {"a few bytes", std::vector<std::uint8_t>(30, 'x'), QELMIN_SHORTER_THAN_HEADER, "", 0},
        {"an XM module", withSignature(0, "Extended Module: song"), QELMIN_OTHER_FORMAT, "XM", 0},
        {"an S3M module", withSignature(44, "SCRM"), QELMIN_OTHER_FORMAT, "S3M", 0},
    };
    for (const Case& c : cases) {
        Block block;
        // The result is left unchecked because several of these files cannot play; the verdict has
        // to be there all the same.
        qelmin_load(block.get(), c.file.data(), c.file.size());
        // All three questions are given the file's full size again, along with the player that
        // loaded it.
        EXPECT_EQ(qelmin_file_verdict(block.get(), c.file.size()), c.verdict) << c.what;
        EXPECT_STREQ(qelmin_file_format(block.get(), c.file.size()), c.format) << c.what;
        EXPECT_EQ(qelmin_file_described_size(block.get(), c.file.size()), c.described) << c.what;
    }
    // Without a player each question has an answer of its own: no size, a bad argument, and an
    // empty name rather than a null pointer.
    EXPECT_EQ(qelmin_file_described_size(nullptr, 0), 0u);
    EXPECT_EQ(qelmin_file_verdict(nullptr, 0), QELMIN_BAD_ARGUMENT);
    EXPECT_STREQ(qelmin_file_format(nullptr, 0), "");
}

} // namespace
} // namespace qelmin::testing
