// qelmin-render -j: inputs rendered at once give the files of one at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/render_tool_fixture.h"
#include "testing/busy_module.h"

namespace qelmin::testing {
namespace {

// The files written with one job are the reference, and those written with four must equal them
// byte for byte.
TEST_F(RenderTool, FourJobsWriteTheFilesOfOne)
{
    std::string inputs;
    std::vector<std::string> names;
    for (const NamedModule& module : busyModules()) {
        writeFile(dir / (module.name + ".mod"), module.bytes);
        inputs += module.name + ".mod ";
        names.push_back(module.name);
    }
    writeFile(dir / "demo.mod", demo);
    inputs += "demo.mod";
    // Holds one name for each input that can be read; the count of --info lines and the files
    // compared below both rely on that.
    names.push_back("demo");
    // --info too, its lines in the inputs' order.
    const Outcome infoAtOnce = render("-j 4 --info --json --loudness missing.mod " + inputs);
    const Outcome infoOneByOne = render("-j 1 --info --json --loudness missing.mod " + inputs);
    EXPECT_EQ(infoAtOnce.status, 1);
    EXPECT_EQ(infoAtOnce.err, "qelmin-render: cannot read 'missing.mod': No such file or directory\n");
    EXPECT_TRUE(infoAtOnce.out == infoOneByOne.out);
    EXPECT_EQ(std::count(infoAtOnce.out.begin(), infoAtOnce.out.end(), '\n'), static_cast<long>(names.size()));
    for (const std::string format : {"wav", "flac", "opus"}) {
        std::vector<Bytes> oneAtATime;
        ASSERT_EQ(render("-j 1 --quiet --seconds 4 --format " + format + " " + inputs).status, 0) << format;
        for (const std::string& name : names) {
            oneAtATime.push_back(readFile(dir / (name + "." + format)));
            // Removed so that the run with four jobs has to write the file anew; a file left over
            // would compare equal to itself.
            fs::remove(dir / (name + "." + format));
        }
        // The number is joined to the option here and stands apart elsewhere, so both spellings
        // are used.
        ASSERT_EQ(render("-j4 --quiet --seconds 4 --format " + format + " " + inputs).status, 0) << format;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Bytes atOnce = readFile(dir / (names[i] + "." + format));
            // Two empty files would pass the comparison below.
            EXPECT_FALSE(atOnce.empty()) << names[i] << "." << format;
            EXPECT_TRUE(atOnce == oneAtATime[i]) << names[i] << "." << format << " differs under -j 4";
        }
    }
}

// A failing input stops none of the others, and every input's lines come
// whole and in the inputs' order, whichever finishes first.
TEST_F(RenderTool, MessagesComeInTheInputsOrderAndAFailureStopsNoOther)
{
    writeFile(dir / "long.mod", demo);
    writeFile(dir / "short.mod", busyModule("6CHN"));
    // --frames holds for the inputs on both sides of it: 200000 / 44100 is 4.54 s for each. The
    // second long.mod is refused because its output would replace that of the first.
    const Outcome result = render("-j 3 long.mod missing.mod short.mod --frames 200000 long.mod");
    EXPECT_EQ(result.status, 1);
    // The channel counts tell the inputs apart: 8 for long.mod and 6 for short.mod.
    const std::string expected =
        "channels: 00000008 \r\nsamples: 0000001F \r\n"
        "wrote 'long.wav': 4.54 s, 200000 frames\n"
        "qelmin-render: cannot read 'missing.mod': No such file or directory\n"
        "channels: 00000006 \r\nsamples: 0000001F \r\n"
        "wrote 'short.wav': 4.54 s, 200000 frames\n"
        "qelmin-render: 'long.mod' would go to 'long.wav', written already for another input\n";
    EXPECT_EQ(result.err, expected);
    EXPECT_TRUE(fs::exists(dir / "short.wav"));

    // Just below the range, just above it, and no number at all. A wrong option exits with 2, an
    // input that fails with 1.
    for (const std::string jobs : {"0", "257", "x"}) {
        const Outcome refused = render("-j " + jobs + " short.mod");
        EXPECT_EQ(refused.status, 2);
        // Only the first line of the message is compared.
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
                  "qelmin-render: option '-j' needs a number of inputs to render at once from 1 to 256, not '" + jobs + "'");
    }
}

} // namespace
} // namespace qelmin::testing
