// qelmin-render and make-demo-module, run as programs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "output/song_pass.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A file that is missing or can't be opened gives an empty result, not an error, because the
// iterators are then equal from the start. Tests that depend on the content must therefore check
// the size or emptiness first.
Bytes readFile(const fs::path& path)
{
    std::ifstream file{path, std::ios::binary};
    return Bytes{std::istreambuf_iterator<char>{file}, {}};
}

// Replaces any existing content. The stream is flushed and closed when the function returns, so a
// program started afterwards sees the whole file. Write errors are not reported.
void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file{path, std::ios::binary};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Makes one shell word of any text. Single quotes keep everything literal except a single quote
// itself, so each of those closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string{"'\\''"} : std::string{c};
    }
    return result + "'";
}

struct Outcome {
    int status; // the exit status, or -1 when a signal ended the program
    Bytes out;
    std::string err;
};

// Puts the lowest byte first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. There is no bounds
// check, so the caller must make sure that at + 3 lies inside the bytes.
std::uint32_t little32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

std::uint32_t little16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

// Takes four bytes, the length of a RIFF chunk name, and like the number readers relies on the
// caller for the bounds.
std::string text(const Bytes& bytes, std::size_t at)
{
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4);
}

// Frames of the demo module rendered in the test itself, through the core.
Bytes renderedFrames(const Bytes& module, std::uint64_t frames)
{
    const auto player = loadedPlayer(module);
    return renderBytes(*player, frames);
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X characters in place, so it needs a writable buffer, and the
        // folder's real name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "qelmin-render-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override { fs::remove_all(dir); }

    // Runs the command in the test's folder; `arguments` are shell words.
    Outcome run(const std::string& program, const std::string& arguments, const std::string& prefix = "") const
    {
        const fs::path out = dir / "run.out";
        const fs::path err = dir / "run.err";
        // The cd lets tests use bare names such as demo.mod. The prefix runs in the same shell
        // before the program, so a limit set there holds for the program but ends with that shell.
        // Only the program path and the folder paths are quoted; the arguments are split by the
        // shell.
        const std::string command = "cd " + quoted(dir.string()) + " && " + prefix + quoted(program) + " " +
                                    arguments + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        const int status = std::system(command.c_str());
        Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), {}};
        const Bytes errBytes = readFile(err);
        result.err.assign(errBytes.begin(), errBytes.end());
        // The two capture files lie in the test's folder, so they must go before filesBesides
        // looks for leftovers there.
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    Outcome render(const std::string& arguments, const std::string& prefix = "") const
    {
        return run(QELMIN_RENDER, arguments, prefix);
    }

    // The names in the test's folder, other than those given.
    std::vector<std::string> filesBesides(std::initializer_list<std::string> expected) const
    {
        // Reports only names that are extra; an expected file that is absent goes unnoticed. Tests
        // compare the result with an empty list, so that a failure prints the stray names.
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator{dir}) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                others.push_back(name);
            }
        }
        return others;
    }

    const Bytes demo = readFile(DEMO_MODULE);
    fs::path dir;
};

TEST_F(RenderTool, GeneratorReproducesTheDemoModule)
{
    const Outcome generated = run(MAKE_DEMO_MODULE, "-");
    ASSERT_EQ(generated.status, 0) << generated.err;
    // Without this, a demo file that could not be read would equal a generator that wrote nothing.
    ASSERT_FALSE(demo.empty());
    EXPECT_TRUE(generated.out == demo) << "examples/demo.mod differs from what make-demo-module writes";
}

TEST_F(RenderTool, DemoRendersToAWaveFileOfOnePass)
{
    writeFile(dir / "demo.mod", demo);
    const Outcome first = render("demo.mod --quiet");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const Bytes wav = readFile(dir / "demo.wav");
    // Must stop the test here, since the header reads below do not check bounds.
    ASSERT_GE(wav.size(), 44u);

    EXPECT_EQ(text(wav, 0), "RIFF");
    // The RIFF size leaves out its own name and size field, 8 bytes; the data size further down
    // leaves out the whole 44-byte header.
    EXPECT_EQ(little32(wav, 4), wav.size() - 8);
    EXPECT_EQ(text(wav, 8), "WAVE");
    EXPECT_EQ(text(wav, 12), "fmt ");
    EXPECT_EQ(little32(wav, 16), 16u);
    EXPECT_EQ(little16(wav, 20), 1u); // PCM
    EXPECT_EQ(little16(wav, 22), 2u);
    EXPECT_EQ(little32(wav, 24), 44100u);
    // Bytes per second: 44100 frames of 4 bytes, each frame being two channels of 16 bits.
    EXPECT_EQ(little32(wav, 28), 176400u);
    EXPECT_EQ(little16(wav, 32), 4u);
    EXPECT_EQ(little16(wav, 34), 16u);
    EXPECT_EQ(text(wav, 36), "data");
    EXPECT_EQ(little32(wav, 40), wav.size() - 44);

    const std::uint64_t frames = (wav.size() - 44) / 4;
    EXPECT_EQ(frames, framesInOnePass(*loadedPlayer(demo), ~std::uint64_t{0}));
    EXPECT_GE(frames, 30u * 44100);
    EXPECT_LE(frames, 60u * 44100);

    // Writes over the first result, which is still held in memory for the comparison.
    ASSERT_EQ(render("demo.mod --quiet").status, 0);
    EXPECT_TRUE(readFile(dir / "demo.wav") == wav) << "a second render differs";
    EXPECT_EQ(filesBesides({"demo.mod", "demo.wav"}), std::vector<std::string>{});
}

TEST_F(RenderTool, StandardOutputGivesTheFileBytes)
{
    writeFile(dir / "demo.mod", demo);
    ASSERT_EQ(render("demo.mod -o out.wav --seconds 3 --quiet").status, 0);
    const Outcome piped = render("demo.mod -o - --seconds 3 --quiet");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), 44 + 3u * 44100 * 4);
    EXPECT_TRUE(piped.out == readFile(dir / "out.wav"));
}

TEST_F(RenderTool, PipeIsWrittenInPlaceNotReplaced)
{
    writeFile(dir / "demo.mod", demo);
    const fs::path pipe = dir / "pipe.raw";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is open before the render, and 5000 frames fit in the
    // pipe's buffer, so nothing waits on anything.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for reading succeeds with no writer present. The descriptor has to stay
    // open until after the read, or the writer would have no reader and the bytes would be lost.
    ASSERT_GE(readEnd, 0);
    const Outcome result = render("demo.mod --raw --frames 5000 --quiet -o pipe.raw");
    // 5000 frames of 4 bytes are 20000 bytes; the spare byte makes surplus output show up as a
    // difference in size.
    Bytes received(20000 + 1);
    const ssize_t count = ::read(readEnd, received.data(), received.size());
    ::close(readEnd);
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    EXPECT_TRUE(received == renderedFrames(demo, 5000));
    EXPECT_EQ(filesBesides({"demo.mod", "pipe.raw"}), std::vector<std::string>{});
}

TEST_F(RenderTool, RawFramesAreThePlayersBytesCutToTheLength)
{
    writeFile(dir / "demo.mod", demo);
    // Runs without --quiet, so the comparison also shows that no message gets mixed into the
    // frames on standard output.
    const Outcome raw = render("demo.mod --raw --frames 5000 -o -");
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_TRUE(raw.out == renderedFrames(demo, 5000));

    // 1.5 seconds are 66150 frames. With no -o, the output takes the module's name with .wav, or
    // .raw under --raw.
    ASSERT_EQ(render("demo.mod --seconds 1.5 --quiet").status, 0);
    EXPECT_EQ(readFile(dir / "demo.wav").size(), 44 + 66150u * 4);
    ASSERT_EQ(render("demo.mod --frames 0 --raw --quiet").status, 0);
    EXPECT_TRUE(fs::exists(dir / "demo.raw"));
    EXPECT_EQ(fs::file_size(dir / "demo.raw"), 0u);
}

TEST_F(RenderTool, PrintsThePlayersDiagnosticsAndWhatItWrote)
{
    ModuleBuilder mod;
    // The loop ends at 80 + 40 = 120, beyond the length of 100, which brings out the loop
    // diagnostic with a count of 1.
    mod.sample(1, {.length = 100, .repeatStart = 80, .repeatLength = 40});
    mod.order({0});
    writeFile(dir / "song.mod", mod.build());
    const Outcome result = render("song.mod --frames 10");
    ASSERT_EQ(result.status, 0) << result.err;
    // The backslashes keep two question marks and a parenthesis from being read as a trigraph. Ten
    // frames last about 0.0002 s, hence 0.00.
    EXPECT_EQ(result.err, "channels: 00000004 \r\nsamples: 0000001F \r\n"
                       "(why does my loop run beyond end of sample?\?\?) 00000001 \r\n"
                       "wrote 'song.wav': 0.00 s, 10 frames\n");
}

TEST_F(RenderTool, BadRequestsFailWithAMessageAndWriteNothing)
{
    ModuleBuilder empty;
    writeFile(dir / "empty.mod", empty.build());
    writeFile(dir / "demo.wav", demo); // a module named like the default output
    writeFile(dir / "demo.mod", demo);
    fs::create_directory(dir / "folder");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 2 marks a command line that makes no sense, 1 a request that fails on its files or
    // song. The frame limit comes from the 32-bit RIFF size, 36 + 4 * frames: 1073741814 frames
    // give 4294967292, which fits, and one more gives 4294967296, which does not.
    const Case cases[] = {
        {"", 2, "no INPUT module given"},
        {"demo.mod --loud", 2, "unknown option '--loud'"},
        {"demo.mod --frames", 2, "option '--frames' needs a value"},
        {"demo.mod --frames 12x", 2, "needs a number of frames, not '12x'"},
        {"demo.mod --frames -3", 2, "needs a number of frames, not '-3'"},
        {"demo.mod --seconds 1.2.3", 2, "needs a number of seconds, not '1.2.3'"},
        {"demo.mod --frames 10 --seconds 1", 2, "give the length once"},
        {"demo.mod -o", 2, "option '-o' needs a value"},
        {"demo.mod other.mod", 2, "one INPUT only"},
        {"missing.mod", 1, "cannot read 'missing.mod': No such file or directory"},
        {"folder", 1, "cannot read 'folder': Is a directory"},
        {"empty.mod", 1, "'empty.mod' holds an empty song (song length 0): nothing to render"},
        {"demo.mod -o nowhere/x.wav", 1, "cannot write 'nowhere/x.wav': No such file or directory"},
        {"demo.mod -o folder", 1, "cannot write 'folder': Is a directory"},
        {"demo.wav", 1, "the output 'demo.wav' is the input module"},
        {"demo.mod --frames 1073741815", 1, "a WAV file holds at most 1073741814 frames"},
    };
    for (const Case& c : cases) {
        const Outcome result = render("--quiet " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
        // Checked in every round so that the first failure names the arguments that left a file.
        // It can't see an overwritten file, so demo.wav is compared after the loop.
        EXPECT_EQ(filesBesides({"empty.mod", "demo.mod", "demo.wav", "folder"}), std::vector<std::string>{})
            << c.arguments;
    }
    EXPECT_TRUE(readFile(dir / "demo.wav") == demo) << "the module named like an output was overwritten";

    const Outcome help = render("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(std::string(help.out.begin(), help.out.end()).find("Usage: qelmin-render INPUT"), std::string::npos);
}

TEST_F(RenderTool, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    writeFile(dir / "demo.mod", demo);
    writeFile(dir / "demo.wav", {'o', 'l', 'd'});
    // Files may grow to 64 blocks here, far less than the render.
    const Outcome result = render("demo.mod --quiet", "ulimit -f 64 && ");
    // Going over the size limit raises SIGXFSZ, which by default kills the process. An exit status
    // of 1 with a message shows that the program got the write error and handled it.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write 'demo.wav': File too large"), std::string::npos) << result.err;
    EXPECT_TRUE(readFile(dir / "demo.wav") == (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(filesBesides({"demo.mod", "demo.wav"}), std::vector<std::string>{});
}

TEST_F(RenderTool, InterruptedRenderRemovesItsTemporary)
{
    writeFile(dir / "demo.mod", demo);
    for (const int signal : {SIGINT, SIGTERM}) {
        // Started directly instead of through run(), because the test needs the program's own
        // process id and wait status, not those of a shell.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child keeps the test's working directory, so its paths are absolute. If the exec
        // fails it must leave at once, or it would carry on running tests as a second process.
        if (child == 0) {
            // Far more frames than it can render before the signal comes.
            const std::string input = (dir / "demo.mod").string();
            const std::string output = (dir / "out.raw").string();
            ::execl(QELMIN_RENDER, QELMIN_RENDER, input.c_str(), "-o", output.c_str(), "--raw", "--frames",
                    "100000000000", "--quiet", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the temporary holds rendered bytes.
        bool writing = false;
        // Waits at most 3000 * 10 ms, about 30 seconds.
        for (int attempt = 0; attempt < 3000 && !writing; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& entry : fs::directory_iterator{dir}) {
                writing = writing || (entry.path().filename().string().rfind(".out.raw.", 0) == 0 && entry.file_size() > 0);
            }
        }
        // Does not stop the test, so that the child is still killed and waited for below.
        EXPECT_TRUE(writing);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The program must end by the signal itself; cleaning up and then exiting with an ordinary
        // status would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        // Also keeps the rounds apart, as a temporary left by SIGINT would end the wait for
        // SIGTERM too early.
        EXPECT_EQ(filesBesides({"demo.mod"}), std::vector<std::string>{}) << "signal " << signal;
    }
}

} // namespace
} // namespace qelmin::testing
