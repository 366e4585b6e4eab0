// qelmin-render and make-demo-module, run as programs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "output/song_pass.h"
#include "output/stereo_separation.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"
#include "testing/render_tool_fixture.h"
#include "testing/run_process.h"

namespace qelmin::testing {
namespace {


// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44, which is 44100. Nothing checks the
// range, so the caller must know that `at` + 4 lies within the bytes; the WAV test asserts 44
// bytes before it reads any field.
std::uint32_t little32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

// The two-byte form of the same reading, 10 00 giving 16. It returns 32 bits so that the fields
// compare with plain unsigned numbers.
std::uint32_t little16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

// Takes the four characters of a RIFF chunk name. They have no terminator in the file, so the
// length is fixed here, and `at` + 4 must not pass the end.
std::string text(const Bytes& bytes, std::size_t at)
{
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4);
}

// Frames of the demo module rendered in the test itself, through the core.
Bytes renderedFrames(const Bytes& module, std::uint64_t frames)
{
    // A player is loaded for each call, so the frames start at the beginning of the song whatever
    // was rendered before.
    const auto player = loadedPlayer(module);
    return renderBytes(*player, frames);
}


// Holds the checked-in example and its generator together: a change to either one alone fails
// here.
TEST_F(RenderTool, GeneratorReproducesTheDemoModule)
{
    const Outcome generated = run(MAKE_DEMO_MODULE, "-");
    ASSERT_EQ(generated.status, 0) << generated.err;
    // An example that could not be read would otherwise match a generator that wrote nothing.
    ASSERT_FALSE(demo.empty());
    EXPECT_TRUE(generated.out == demo) << "examples/demo.mod differs from what make-demo-module writes";
}

// Checks the header field by field, then the length against the core's own measure of one pass,
// and last that a second render over the existing file gives the same bytes.
TEST_F(RenderTool, DemoRendersToAWaveFileOfOnePass)
{
    writeFile(dir / "demo.mod", demo);
    const Outcome first = render("demo.mod --quiet");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const Bytes wav = readFile(dir / "demo.wav");
    ASSERT_GE(wav.size(), 44u);

    EXPECT_EQ(text(wav, 0), "RIFF");
    // The RIFF size leaves out the name and the size field itself, 8 bytes.
    EXPECT_EQ(little32(wav, 4), wav.size() - 8);
    EXPECT_EQ(text(wav, 8), "WAVE");
    EXPECT_EQ(text(wav, 12), "fmt ");
    EXPECT_EQ(little32(wav, 16), 16u);
    EXPECT_EQ(little16(wav, 20), 1u); // PCM
    EXPECT_EQ(little16(wav, 22), 2u);
    EXPECT_EQ(little32(wav, 24), 44100u);
    // The byte rate is 44100 frames of 4 bytes, and the block size two lines on is 2 channels of 2
    // bytes.
    EXPECT_EQ(little32(wav, 28), 176400u);
    EXPECT_EQ(little16(wav, 32), 4u);
    EXPECT_EQ(little16(wav, 34), 16u);
    EXPECT_EQ(text(wav, 36), "data");
    // The data size counts what follows the 44-byte header, so header and file length must agree
    // exactly.
    EXPECT_EQ(little32(wav, 40), wav.size() - 44);

    const std::uint64_t frames = (wav.size() - 44) / 4;
    EXPECT_EQ(frames, framesInOnePass(*loadedPlayer(demo), ~std::uint64_t{0}));
    // The demo lasts between 30 and 60 seconds. Other tests lean on its length, such as the one
    // expecting a --start of 5:00 to lie past its end.
    EXPECT_GE(frames, 30u * 44100);
    EXPECT_LE(frames, 60u * 44100);

    ASSERT_EQ(render("demo.mod --quiet").status, 0);
    EXPECT_TRUE(readFile(dir / "demo.wav") == wav) << "a second render differs";
    EXPECT_EQ(filesBesides({"demo.mod", "demo.wav"}), std::vector<std::string>{});
}

// A stream can't be rewound to fill in the header's sizes later, so equal bytes show that they
// were already right when the header went out.
TEST_F(RenderTool, StandardOutputGivesTheFileBytes)
{
    writeFile(dir / "demo.mod", demo);
    ASSERT_EQ(render("demo.mod -o out.wav --seconds 3 --quiet").status, 0);
    const Outcome piped = render("demo.mod -o - --seconds 3 --quiet");
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Three seconds are 132300 frames or 529200 bytes, and the header makes it 529244.
    EXPECT_EQ(piped.out.size(), 44 + 3u * 44100 * 4);
    EXPECT_TRUE(piped.out == readFile(dir / "out.wav"));
}

// A regular file is replaced by renaming a finished one over it. Done to a named pipe, that would
// leave its reader waiting on a pipe no longer in the folder, so the bytes must go into the pipe
// itself.
TEST_F(RenderTool, PipeIsWrittenInPlaceNotReplaced)
{
    writeFile(dir / "demo.mod", demo);
    const fs::path pipe = dir / "pipe.raw";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is open before the render, and 5000 frames fit in the
    // pipe's buffer, so nothing waits on anything.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    const Outcome result = render("demo.mod --raw --frames 5000 --quiet -o pipe.raw");
    // 5000 frames are 20000 bytes; the one byte more lets a render that wrote too much show
    // itself.
    Bytes received(20000 + 1);
    const ssize_t count = ::read(readEnd, received.data(), received.size());
    ::close(readEnd);
    // A failed read gives -1 and is turned into no bytes, so that the comparison below fails
    // instead of the resize going wild.
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    EXPECT_TRUE(received == renderedFrames(demo, 5000));
    EXPECT_EQ(filesBesides({"demo.mod", "pipe.raw"}), std::vector<std::string>{});
}

TEST_F(RenderTool, RawFramesAreThePlayersBytesCutToTheLength)
{
    writeFile(dir / "demo.mod", demo);
    // Run without --quiet on purpose: the messages go to standard error and must not mix with the
    // frames on standard output.
    const Outcome raw = render("demo.mod --raw --frames 5000 -o -");
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_TRUE(raw.out == renderedFrames(demo, 5000));

    ASSERT_EQ(render("demo.mod --seconds 1.5 --quiet").status, 0);
    // 1.5 s at 44100 is 66150 frames, after the 44-byte header.
    EXPECT_EQ(readFile(dir / "demo.wav").size(), 44 + 66150u * 4);
    // A length of zero is a valid request. It makes the file, and without a header that file is
    // empty.
    ASSERT_EQ(render("demo.mod --frames 0 --raw --quiet").status, 0);
    EXPECT_TRUE(fs::exists(dir / "demo.raw"));
    EXPECT_EQ(fs::file_size(dir / "demo.raw"), 0u);
}

TEST_F(RenderTool, PrintsThePlayersDiagnosticsAndWhatItWrote)
{
    ModuleBuilder mod;
    // The loop runs to 80 + 40 = 120 in a sample of 100, which brings out the loop diagnostic
    // expected below.
    mod.sample(1, {.length = 100, .repeatStart = 80, .repeatLength = 40});
    mod.order({0});
    writeFile(dir / "song.mod", mod.build());
    const Outcome result = render("song.mod --frames 10");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "channels: 00000004 \r\nsamples: 0000001F \r\n"
                       "(why does my loop run beyond end of sample?\?\?) 00000001 \r\n"
                       "wrote 'song.wav': 0.00 s, 10 frames\n");
}

// Status 2 stands for a command line that makes no sense by itself, and status 1 for a request
// that fails on its files or on the module's content. In both cases the folder must afterwards
// hold the same files as before.
TEST_F(RenderTool, BadRequestsFailWithAMessageAndWriteNothing)
{
    ModuleBuilder empty;
    writeFile(dir / "empty.mod", empty.build());
    // Rendering demo.wav would by default write demo.wav, so this file is input and output at
    // once. It is also the default output of demo.mod, which makes it a witness for the other
    // cases.
    writeFile(dir / "demo.wav", demo); // a module named like the default output
    writeFile(dir / "demo.mod", demo);
    fs::create_directory(dir / "folder");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // The last case is one frame over what a WAV header can count. 1073741814 frames of 4 bytes
    // plus 36 header bytes give 4294967292, which still fits 32 bits; one more frame gives
    // 4294967296, which does not.
    const Case cases[] = {
        {"", 2, "no INPUT module given"},
        {"demo.mod --loudest", 2, "unknown option '--loudest'"},
        {"demo.mod --frames", 2, "option '--frames' needs a value"},
        {"demo.mod --frames 12x", 2, "needs a number of frames, not '12x'"},
        {"demo.mod --frames -3", 2, "needs a number of frames, not '-3'"},
        {"demo.mod --seconds 1.2.3", 2, "needs a number of seconds, not '1.2.3'"},
        {"demo.mod --frames 10 --seconds 1", 2, "give the length once"},
        {"demo.mod -o", 2, "option '-o' needs a value"},
        {"demo.mod demo.mod -o x.wav", 2, "-o takes one INPUT only"},
        {"demo.mod --loops 0", 2, "needs a number of passes from 1 up, not '0'"},
        {"demo.mod --loops 2 --frames 3", 2, "give the length once"},
        {"demo.mod --separation 101", 2, "needs a percentage from 0 to 100, not '101'"},
        {"demo.mod --start 1:60", 2, "needs a time in seconds or as M:SS.sss, not '1:60'"},
        {"demo.mod --start :30", 2, "needs a time in seconds or as M:SS.sss, not ':30'"},
        {"demo.mod --start 1:2:3", 2, "needs a time in seconds or as M:SS.sss, not '1:2:3'"},
        {"demo.mod --json", 2, "--json goes with --info"},
        {"--info demo.mod -o x.txt", 2, "--info renders nothing"},
        {"demo.mod --start 5:00", 1, "before the --start of 5:00.000"},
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
        // Only a part of the message is looked for, as the wording around it may name the program
        // and the option.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
        EXPECT_EQ(filesBesides({"empty.mod", "demo.mod", "demo.wav", "folder"}), std::vector<std::string>{})
            << c.arguments;
    }
    // The list of names can't show a changed content, so the bytes are compared once after all the
    // cases.
    EXPECT_TRUE(readFile(dir / "demo.wav") == demo) << "the module named like an output was overwritten";

    const Outcome help = render("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(std::string(help.out.begin(), help.out.end()).find("Usage: qelmin-render [OPTION]... INPUT..."), std::string::npos);
}

// The forms Linux tools take options in all give the same render; the ones
// that name no option or too many are refused, naming what they could be.
TEST_F(RenderTool, OptionsTakeTheUsualForms)
{
    writeFile(dir / "demo.mod", demo);
    // A file whose name starts with a dash can be given only after "--", which ends the options.
    writeFile(dir / "-dash.mod", demo);
    const Outcome plain = render("demo.mod --raw --quiet --frames 3000 --start 1.5 -o -");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.out.size(), 3000u * BytesPerFrame);
    // Long names may be shortened while they stay unique, --sta being enough to tell --start from
    // --stems. Short options may be joined, the last of them taking the value, either attached as
    // in -o- or as the next word.
    for (const std::string forms : {"demo.mod --raw --quiet --frames=3000 --start=1.5 -o -",
                                    "--fr 3000 --sta=1.5 --raw -q demo.mod --output=-",
                                    "-qo - --raw --frames 3000 --start 1.5 demo.mod",
                                    "-q -o- --raw --frames 3000 --start 1.5 -- demo.mod",
                                    "--raw --quiet --frames 3000 --start 1.5 -o - -- -dash.mod"}) {
        const Outcome result = render(forms);
        ASSERT_EQ(result.status, 0) << forms << ": " << result.err;
        EXPECT_TRUE(result.out == plain.out) << forms;
    }
    const Outcome version = render("-V");
    EXPECT_EQ(std::string(version.out.begin(), version.out.end()), versionName() + "\n");

    struct Case {
        std::string arguments;
        std::string err;
    };
    // "--se" fits two options and is refused with both names. An empty value after "=" counts as
    // given, so it is refused as a bad number and not as a missing value.
    const Case cases[] = {
        {"demo.mod --se 3", "option '--se' is ambiguous: it may be --seconds, --separation"},
        {"demo.mod --bogus=3", "unknown option '--bogus'"},
        {"demo.mod -x", "unknown option '-x'"},
        {"demo.mod -qx", "unknown option '-x'"},
        {"demo.mod --raw=yes", "option '--raw' takes no value"},
        {"demo.mod --help=yes", "option '--help' takes no value"},
        {"demo.mod --seconds", "option '--seconds' needs a value"},
        {"demo.mod --seconds=", "option '--seconds' needs a number of seconds, not ''"},
        {"-- --raw", "cannot read '--raw': No such file or directory"},
    };
    for (const Case& c : cases) {
        const Outcome result = render("--quiet " + c.arguments);
        // The only case that begins with "--" is the last one. There --raw is a file name, so the
        // command line is sound and the failure is a missing file, status 1.
        EXPECT_EQ(result.status, c.arguments.starts_with("--") ? 1 : 2) << c.arguments;
        // Only the first line is compared, which leaves room for further lines of help after the
        // reason.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "qelmin-render: " + c.err) << c.arguments;
    }
}

// The new content must be complete before it takes the place of the old file, so a write that
// fails halfway costs nothing. It is tried for each output format because their encoders write
// through different paths.
TEST_F(RenderTool, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    writeFile(dir / "demo.mod", demo);
    for (const std::string format : {"wav", "flac", "opus", "ogg", "mp3"}) {
        const std::string name = "demo." + format;
        writeFile(dir / name, {'o', 'l', 'd'});
        // Files may grow to 64 blocks here, far less than the render.
        const Outcome result = render("demo.mod --quiet -o " + name, "ulimit -f 64 && ");
        // Going over the file size limit raises SIGXFSZ, which by default kills the process. A
        // normal exit with the system's reason shows that the failed write was handled as an
        // error.
        EXPECT_EQ(result.status, 1) << format;
        EXPECT_EQ(result.err, "qelmin-render: cannot write '" + name + "': File too large\n") << format;
        // The inner parentheses keep the commas of the braces from splitting the macro's argument.
        EXPECT_TRUE(readFile(dir / name) == (Bytes{'o', 'l', 'd'})) << format;
        EXPECT_EQ(filesBesides({"demo.mod", name}), std::vector<std::string>{}) << format;
        fs::remove(dir / name);
    }
}

// The process must still die by the signal after cleaning up, so that a shell or script that waits
// for it sees an interruption and not an ordinary exit.
TEST_F(RenderTool, InterruptedRenderRemovesItsTemporary)
{
    writeFile(dir / "demo.mod", demo);
    for (const int signal : {SIGINT, SIGTERM}) {
        // Far more frames than it can render before the signal comes.
        const pid_t child =
            startRender({"demo.mod", "-o", "out.raw", "--raw", "--frames", "100000000000", "--quiet"}, STDOUT_FILENO);
        // Wait until the temporary holds rendered bytes.
        bool writing = false;
        // Polls for up to 3000 * 10 ms, that is 30 seconds. A signal sent before the temporary
        // exists would prove nothing about its removal.
        for (int attempt = 0; attempt < 3000 && !writing; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& entry : fs::directory_iterator{dir}) {
                // The temporary is a hidden file whose name starts with a dot, the output's name
                // and another dot; rfind with position 0 tests just the beginning of the name.
                writing = writing || (entry.path().filename().string().rfind(".out.raw.", 0) == 0 && entry.file_size() > 0);
            }
        }
        // Not an ASSERT, because leaving here would let the child go on writing; it has to be
        // killed and waited for in any case.
        EXPECT_TRUE(writing);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        // start.err is let pass, as it belongs to the way the child was started and not to the
        // render.
        EXPECT_EQ(filesBesides({"demo.mod", "start.err"}), std::vector<std::string>{}) << "signal " << signal;
    }
}


// Renaming over a link would replace the link and leave its target old. The output's links must
// therefore be followed first, and the finished file put where they end.
TEST_F(RenderTool, OutputBehindLinksIsWrittenWhereTheLinksLead)
{
    writeFile(dir / "demo.mod", demo);
    const Outcome expected = render("demo.mod --frames 3000 --quiet -o -");
    ASSERT_EQ(expected.status, 0) << expected.err;
    fs::create_directory(dir / "sub");
    writeFile(dir / "target.wav", {'o', 'l', 'd'});
    writeFile(dir / "sub" / "absolute.wav", {'o', 'l', 'd'});
    struct Case {
        std::string link;
        std::vector<std::string> chain; // what each level of link points to, in turn
        fs::path target;                // where the file must land
    };
    const Case cases[] = {
        {"one.wav", {"target.wav"}, dir / "target.wav"},
        {"two.wav", {"middle.wav", "target.wav"}, dir / "target.wav"},
        {"into-sub.wav", {"sub/../sub/new.wav"}, dir / "sub" / "new.wav"},         // dangling: the target is made
        {"sub/up.wav", {"../target.wav"}, dir / "target.wav"},                      // relative to the link's folder
        {"absolute-link.wav", {(dir / "sub" / "absolute.wav").string()}, dir / "sub" / "absolute.wav"},
    };
    for (const Case& c : cases) {
        // The first link is made last, so that the chain's middle names exist.
        fs::path from = dir / c.link;
        std::vector<std::pair<fs::path, std::string>> links;
        for (const std::string& to : c.chain) {
            links.emplace_back(from, to);
            // A relative link counts from the folder that holds it, so sub/up.wav with
            // "../target.wav" leads to the test's folder. Joining an absolute path replaces what
            // stood before it, which covers the absolute case.
            from = from.parent_path() / to;
        }
        for (const auto& [link, to] : links) {
            // Removes the link itself and not what it points to, and does nothing if the name is
            // free. Making a symbolic link doesn't need its target to exist, which the dangling
            // case relies on.
            fs::remove(link);
            fs::create_symlink(to, link);
        }
        const Outcome result = render("demo.mod --frames 3000 --quiet -o " + c.link);
        ASSERT_EQ(result.status, 0) << c.link << ": " << result.err;
        for (const auto& [link, to] : links) {
            EXPECT_TRUE(fs::is_symlink(link)) << c.link << ": " << link << " is no longer a link";
            // The stored text must be unchanged too, since a link made anew with another path
            // could still lead to the same file.
            EXPECT_EQ(fs::read_symlink(link).string(), to) << c.link;
        }
        EXPECT_TRUE(readFile(c.target) == expected.out) << c.link << ": the target does not hold the render";
        for (const auto& folder : {dir, dir / "sub"}) {
            for (const auto& entry : fs::directory_iterator{folder}) {
                // Temporaries have names that start with a dot. Both folders are searched, as the
                // temporary may be made beside the target and not beside the link.
                EXPECT_NE(entry.path().filename().string().front(), '.') << c.link << ": left " << entry.path();
            }
        }
        // Puts the old content back, so that the next case with this target can't pass on the
        // bytes of this one.
        writeFile(c.target, {'o', 'l', 'd'});
    }

    // A link to an open file (as /dev/stdout is) or to a device is written in place.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout.wav");
    const Outcome throughStdout = render("demo.mod --frames 3000 --quiet -o stdout.wav");
    ASSERT_EQ(throughStdout.status, 0) << throughStdout.err;
    EXPECT_TRUE(throughStdout.out == expected.out);
    EXPECT_TRUE(fs::is_symlink(dir / "stdout.wav"));
    fs::create_symlink("/dev/null", dir / "null.wav");
    ASSERT_EQ(render("demo.mod --frames 3000 --quiet -o null.wav").status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "null.wav"));
    // Where the test runs as root, a rename over the device would succeed and leave a plain file
    // in its place.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Two links that point at each other have no end; following them must stop with the system's
    // error.
    fs::create_symlink("loop-b.wav", dir / "loop-a.wav");
    fs::create_symlink("loop-a.wav", dir / "loop-b.wav");
    const Outcome loop = render("demo.mod --frames 3000 --quiet -o loop-a.wav");
    EXPECT_EQ(loop.status, 1);
    EXPECT_NE(loop.err.find("cannot write 'loop-a.wav': Too many levels of symbolic links"), std::string::npos)
        << loop.err;
}

// A new file gets its mode from the umask and normally its group from the process, so both have to
// be carried over from the file it replaces.
TEST_F(RenderTool, ReplacedFileKeepsItsModeAndGroup)
{
    writeFile(dir / "demo.mod", demo);
    // A group this process may give a file other than its own: any one for
    // root, else one it belongs to besides its first.
    gid_t otherGroup = ::getegid();
    if (::geteuid() == 0) {
        otherGroup = 4242;
    } else {
        // Called with size 0, getgroups only returns how many groups there are; the second call
        // fills the vector.
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        for (const gid_t group : groups) {
            // Keeps the last group that differs from the process's own. If there is none, the
            // group stays the own one and the check below can only confirm that.
            otherGroup = group != ::getegid() ? group : otherGroup;
        }
    }
    // Under umask 022 a plain new file would be 0644, which is none of these. With 0444 the old
    // file can't be opened for writing by an ordinary user, yet it can be replaced, because a
    // rename needs rights on the folder only.
    for (const mode_t mode : {0640, 0600, 0755, 0444}) {
        writeFile(dir / "song.wav", {'o', 'l', 'd'});
        ASSERT_EQ(::chmod((dir / "song.wav").c_str(), mode), 0);
        // A user id of -1 leaves the owner as it is and changes the group alone.
        ASSERT_EQ(::chown((dir / "song.wav").c_str(), static_cast<uid_t>(-1), otherGroup), 0);
        const Outcome result = render("demo.mod --frames 100 --quiet -o song.wav", "umask 022 && ");
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat after {};
        ASSERT_EQ(::stat((dir / "song.wav").c_str(), &after), 0);
        // The mask drops the file type and keeps the permission bits together with set-user-id,
        // set-group-id and sticky.
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(after.st_gid, otherGroup) << std::oct << mode;
        // The old content was three bytes long, so a larger size shows that the mode and group
        // were read from the new file.
        EXPECT_GT(after.st_size, 3) << "not replaced";
    }
}

// The file itself could be written, but replacing it needs a new file in its folder. Writing in
// place instead would risk the old content, so the refusal names the folder and a way out.
TEST_F(RenderTool, WritableFileInALockedFolderIsRefusedWithTheReason)
{
    writeFile(dir / "demo.mod", demo);
    fs::create_directory(dir / "locked");
    writeFile(dir / "locked" / "song.wav", {'o', 'l', 'd'});
    fs::permissions(dir / "locked" / "song.wav", fs::perms(0666));
    fs::permissions(dir / "locked", fs::perms(0555));
    // Root may write in any folder: run it as nobody, who may only read and
    // pass through the test's folder, and write the file.
    std::string prefix;
    if (::geteuid() == 0) {
        // The test's folder has to be open to others, or the user switched to below could not even
        // reach the module.
        fs::permissions(dir, fs::perms(0755));
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
    }
    const Outcome result = render("demo.mod --frames 100 --quiet -o locked/song.wav", prefix);
    // Write access is given back before the checks, so that the folder can be cleared away
    // whatever they find.
    fs::permissions(dir / "locked", fs::perms(0755));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qelmin-render: cannot replace 'locked/song.wav' safely: its folder 'locked' is not "
                          "writable (the new file is made there, then renamed over it); name another output with -o\n");
    EXPECT_TRUE(readFile(dir / "locked" / "song.wav") == (Bytes{'o', 'l', 'd'}));
    // Counts the folder's entries, hidden ones included, so a leftover temporary would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator{dir / "locked"}, fs::directory_iterator{}), 1);
}

// A tool in a pipeline is expected to stop silently once its reader has gone, as with head. The
// process must end by SIGPIPE itself and print nothing, on standard output as on a named pipe, and
// for each encoder.
TEST_F(RenderTool, ReaderLeavingThePipeEndsItQuietlyAsSigpipeWould)
{
    writeFile(dir / "demo.mod", demo);
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    for (const auto& [output, format] : std::vector<std::pair<std::string, std::string>>{
             {"-", "wav"}, {"pipe.wav", "wav"}, {"-", "flac"}, {"-", "opus"}, {"-", "ogg"}, {"-", "mp3"}}) {
        int pipeEnds[2];
        // Were the read end inherited, the render would itself count as a reader of its own pipe
        // and would never be told that the reader had left.
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0); // the reader's end is not the render's
        int readEnd = pipeEnds[0];
        int writeEnd = pipeEnds[1];
        if (output != "-") {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            // Opened for writing too, so the open does not wait for the
            // render and reads wait for it instead of seeing the end.
            readEnd = ::open((dir / output).c_str(), O_RDWR | O_CLOEXEC);
            // The frames go to the named pipe here, so the child's standard output is sent
            // nowhere.
            writeEnd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(readEnd, 0);
        }
        // Far more than a pipe holds, so the render is still writing when the reader goes.
        const pid_t child = startRender({"demo.mod", "--quiet", "--seconds", "60", "--format", format, "-o", output}, writeEnd);
        ::close(writeEnd);
        char head[100];
        std::size_t got = 0;
        // Reading the first 100 bytes makes sure that the render is under way before the reader
        // goes. A read may return fewer bytes than asked for, hence the loop.
        while (got < sizeof head) {
            const ssize_t count = ::read(readEnd, head + got, sizeof head - got);
            ASSERT_GT(count, 0);
            got += static_cast<std::size_t>(count);
        }
        ::close(readEnd);
        const int status = waitForProcess(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << output << ", " << format << ": wait status " << status;
        EXPECT_EQ(errors(), "") << output << ", " << format;
    }
}

// Audio bytes on a terminal would show as garbage and could upset its state. Only "-o -" leads
// there, so naming a file must still work while standard output is a terminal.
TEST_F(RenderTool, StandardOutputOnATerminalIsRefused)
{
    writeFile(dir / "demo.mod", demo);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"demo.mod", "--quiet", "--frames", "100", "-o", "-"}, 2,
         "qelmin-render: will not write audio to a terminal: redirect standard output, or name a file with -o\n"},
        {{"demo.mod", "--quiet", "--frames", "100", "-o", "out.wav"}, 0, ""},
        {{"demo.mod", "--quiet", "--frames", "100", "--format", "opus", "-o", "-"}, 2,
         "qelmin-render: will not write audio to a terminal: redirect standard output, or name a file with -o\n"},
    };
    for (const Case& c : cases) {
        // O_NOCTTY keeps the new terminal from becoming the controlling one of the test. The other
        // side can be opened only after grantpt and unlockpt.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(::grantpt(terminal), 0);
        ASSERT_EQ(::unlockpt(terminal), 0);
        const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(screen, 0);
        const int status = waitForProcess(startRender(c.arguments, screen));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.arguments.back() << ": " << status;
        EXPECT_EQ(errors(), c.err) << c.arguments.back();
        pollfd shown{terminal, POLLIN, 0};
        // A result of 0 means that 200 ms went by without a byte to read on the master side, so
        // the refusal came before anything was written.
        EXPECT_EQ(::poll(&shown, 1, 200), 0) << c.arguments.back() << ": bytes reached the terminal";
        ::close(screen);
        ::close(terminal);
    }
}

// Both warnings are looked for in every case, so one that appears where it isn't wanted fails as
// well as one that is missing.
TEST_F(RenderTool, WarnsOfACutFileAndOfAMissingFormatTag)
{
    const std::string cut = "qelmin-render: 'in.mod' is cut at 1572864 bytes, the most a module can hold; the rest is not rendered\n";
    const std::string untagged = "qelmin-render: no format tag: read as a 15-sample module\n";
    Bytes longest = demo;
    // Padded with zeros to exactly the limit, which must still pass without a warning; the next
    // file is one byte over it.
    longest.resize(1572864);
    Bytes tooLong = demo;
    tooLong.resize(1572864 + 1);
    const std::string text = "These are notes, not music.\n";
    Bytes notes(text.begin(), text.end());
    // The filler also covers the place where a format tag would stand, and "xxxx" is not one, so
    // the file is taken for the old layout without a tag.
    notes.resize(2048, 'x'); // long enough to hold a song length and an order table
    struct Case {
        std::string name;
        Bytes file;
        bool quiet;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"the longest module", longest, false, {}},
        {"one byte more", tooLong, false, {cut}},
        {"one byte more, quiet", tooLong, true, {}},
        {"a text file", notes, false, {untagged}},
        {"a text file, quiet", notes, true, {}},
    };
    for (const Case& c : cases) {
        writeFile(dir / "in.mod", c.file);
        const Outcome result = render(std::string{"in.mod --frames 10 -o -"} + (c.quiet ? " --quiet" : ""));
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        for (const std::string& warning : {cut, untagged}) {
            const bool wanted = std::find(c.warnings.begin(), c.warnings.end(), warning) != c.warnings.end();
            const std::size_t at = result.err.find(warning);
            EXPECT_EQ(at != std::string::npos, wanted) << c.name << ": " << result.err;
            // Searches again from just behind the first hit, so a warning given twice is caught.
            EXPECT_TRUE(at == std::string::npos || result.err.find(warning, at + 1) == std::string::npos)
                << c.name << ": said twice";
        }
    }
}

// The bytes from a frame to the end, for a start into a render that is bounded by its passes. The
// frame must not lie past the end.
Bytes tail(const Bytes& bytes, std::uint64_t fromFrame)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(fromFrame * BytesPerFrame), bytes.end());
}

// --start, --loops and --separation against the core's own render of the
// same frames: the start is exact to the frame, passes end where the core
// says they do.
TEST_F(RenderTool, StartLoopsAndSeparationGiveTheCoresFrames)
{
    writeFile(dir / "demo.mod", demo);
    const auto loaded = loadedPlayer(demo);
    // Two passes are measured and rendered once here; most of the expected results are then cut
    // from these bytes.
    const std::uint64_t twoPasses = measurePasses(loaded->module, loaded->replay, 2, ~std::uint64_t{0}).frames;
    const Bytes full = renderedFrames(demo, twoPasses);
    Bytes narrowed = Bytes(full.begin(), full.begin() + 3000 * BytesPerFrame);
    applySeparation(narrowed, 50);

    struct Case {
        std::string arguments;
        Bytes expected;
    };
    // A start is rounded to the nearest frame. 1.50001 s is frame 66150.44 and gives 66150, while
    // 1.5000114 s is 66150.503 and gives 66151. One minute is frame 2646000, which lies within two
    // passes, and a start of 40 s without --loops still ends with the first pass.
    const Case cases[] = {
        {"--start 1.5 --frames 5000", Bytes(full.begin() + 66150 * 4, full.begin() + 71150 * 4)},
        {"--start 0:01.50001 --frames 5000", Bytes(full.begin() + 66150 * 4, full.begin() + 71150 * 4)},
        {"--start 0:01.5000114 --frames 3", Bytes(full.begin() + 66151 * 4, full.begin() + 66154 * 4)},
        {"--loops 2", full},
        {"--loops 2 --start 1:00", tail(full, 60 * 44100)},
        {"--start 40", Bytes(full.begin() + 40 * 44100 * 4, full.begin() + static_cast<std::ptrdiff_t>(
                                                                   framesInOnePass(*loaded, ~std::uint64_t{0}) * 4))},
        {"--separation 100 --frames 3000", Bytes(full.begin(), full.begin() + 3000 * 4)},
        {"--separation 50 --frames 3000", narrowed},
    };
    for (const Case& c : cases) {
        const Outcome result = render("demo.mod --raw --quiet -o out.raw " + c.arguments);
        ASSERT_EQ(result.status, 0) << c.arguments << ": " << result.err;
        const Bytes out = readFile(dir / "out.raw");
        EXPECT_EQ(out.size(), c.expected.size()) << c.arguments;
        EXPECT_TRUE(out == c.expected) << c.arguments;
    }

    ASSERT_EQ(render("demo.mod --raw --quiet -o out.raw --separation 0 --frames 3000").status, 0);
    const Bytes mono = readFile(dir / "out.raw");
    bool sounds = false;
    for (std::size_t at = 0; at < mono.size(); at += BytesPerFrame) {
        // A frame is two bytes left, then two bytes right, so with no separation bytes 0 and 2
        // agree and so do bytes 1 and 3.
        ASSERT_EQ(mono[at], mono[at + 2]) << "frame " << at / BytesPerFrame;
        ASSERT_EQ(mono[at + 1], mono[at + 3]) << "frame " << at / BytesPerFrame;
        sounds = sounds || mono[at] != 0;
    }
    // Silence would also have equal sides, so at least one frame has to sound.
    EXPECT_TRUE(sounds);
}

// Each input goes to its own file; one that fails is reported and the rest
// are still rendered.
TEST_F(RenderTool, SeveralInputsEachToTheirOwnFileAndAFailureStopsNoOther)
{
    writeFile(dir / "a.mod", demo);
    writeFile(dir / "b.mod", demo);
    const Outcome result = render("a.mod missing.mod b.mod --frames 3000");
    // One failed input makes the whole run fail, though the others were rendered.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot read 'missing.mod'"), std::string::npos) << result.err;
    // The order of the messages follows the order of the inputs, with the failure between the two
    // files written.
    EXPECT_LT(result.err.find("wrote 'a.wav'"), result.err.find("missing.mod")) << result.err;
    EXPECT_LT(result.err.find("missing.mod"), result.err.find("wrote 'b.wav'")) << result.err;
    const Bytes a = readFile(dir / "a.wav");
    EXPECT_EQ(a.size(), 44 + 3000u * 4);
    EXPECT_TRUE(readFile(dir / "b.wav") == a);
    EXPECT_EQ(filesBesides({"a.mod", "b.mod", "a.wav", "b.wav"}), std::vector<std::string>{});

    EXPECT_EQ(render("a.mod b.mod --raw --frames 10 --quiet").status, 0);
    EXPECT_EQ(readFile(dir / "b.raw").size(), 40u);

    // Two inputs of one default output: the second does not replace the first's.
    writeFile(dir / "a.xm", demo);
    // "a.raw" and "./a.raw" are spelled differently but are one file, so the clash has to be found
    // by more than comparing the names.
    const Outcome clash = render("a.mod ./a.xm --raw --frames 10 --quiet");
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.err.find("'./a.xm' would go to './a.raw', written already for another input"), std::string::npos)
        << clash.err;
}

// A pipe reads once: what was read to plan the render is what is rendered
// and measured, even where a pass is measured before the one written.
TEST_F(RenderTool, ModuleFromAPipeRendersAsFromAFile)
{
    writeFile(dir / "a.mod", demo);
    // A FLAC file carries its ReplayGain ahead of the audio, so the module is played once to
    // measure it and once more to write. A pipe can't be read a second time for that.
    ASSERT_EQ(render("a.mod -o file.flac --frames 30000 --quiet").status, 0);
    ASSERT_EQ(render("/dev/stdin -o piped.flac --frames 30000 --quiet", "cat a.mod | ").status, 0);
    EXPECT_TRUE(readFile(dir / "piped.flac") == readFile(dir / "file.flac")); // ReplayGain measured first

    const Outcome file = render("--info --loudness --json a.mod");
    const Outcome piped = render("--info --loudness --json /dev/stdin", "cat a.mod | ");
    ASSERT_EQ(piped.status, 0) << piped.err;
    std::string expected{file.out.begin(), file.out.end()};
    // The file name is the one thing that may differ between the two outputs.
    expected.replace(expected.find("a.mod"), 5, "/dev/stdin");
    EXPECT_EQ(std::string(piped.out.begin(), piped.out.end()), expected);
}

// On a terminal: one bar over all the inputs, erased for each message and
// drawn again after it, ending full on a line of its own.
TEST_F(RenderTool, OneProgressBarOverSeveralInputs)
{
    writeFile(dir / "a.mod", demo);
    writeFile(dir / "b.mod", demo);
    const ProcessResult result = runProcess(
        QELMIN_RENDER, {(dir / "a.mod").string(), (dir / "missing.mod").string(), (dir / "b.mod").string(),
                        "--seconds", "3"}, {}, true);
    EXPECT_EQ(result.exitStatus, 1);
    const std::string& shown = result.terminal;
    // The two readable modules give 3 seconds each, 6.0 in all, so the missing one must not count
    // towards the total.
    const std::string full = "] " + std::string("    6.0 s of 6.0 s 100%");
    // The first and the last place found are the same only if the full bar was drawn no more than
    // once.
    EXPECT_EQ(shown.find(full), shown.rfind(full)) << "drawn full more than once:\n" << shown;
    EXPECT_TRUE(shown.ends_with(full + "\r\n")) << shown;
    for (std::size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1)) {
        // The twelve characters are the total that the bar shows, and it must be the sum over the
        // inputs from the first drawing on.
        EXPECT_EQ(shown.substr(shown.find(" s of ", at), 12), " s of 6.0 s ") << "a bar of its own for one input";
    }
    // An input's messages come together, whole lines: the bar is erased
    // before the first, and no line starts on the bar's.
    for (const char* message : {"channels: ", "wrote '", "qelmin-render: cannot read"}) {
        for (std::size_t at = shown.find(message); at != std::string::npos; at = shown.find(message, at + 1)) {
            // Carriage return, escape, "[" and "K" are four bytes: back to the start of the line,
            // then erase to its end. A message has to follow them directly or begin after a
            // newline.
            const bool afterErase = at >= 4 && shown.compare(at - 4, 4, "\r\x1b[K") == 0;
            EXPECT_TRUE(afterErase || shown[at - 1] == '\n') << "the bar was not erased before " << message;
        }
        EXPECT_NE(shown.find(message), std::string::npos) << message;
    }
    EXPECT_NE(shown.find("\r\x1b[Kchannels: "), std::string::npos) << shown;
}

// The info table and its JSON, the JSON read back by Python's parser: names
// with quotes, backslashes, control and high bytes, a file name that is not
// UTF-8, and the untagged layout.
TEST_F(RenderTool, InfoTellsWhatTheModulesHoldAsATableAndAsJson)
{
    ModuleBuilder tagged{"6CHN"};
    tagged.title("Caf\xe9 \"q\" \\\x01");
    // Finetune is a signed half byte, so 0x0F is expected back as -1.
    tagged.sample(1, {.length = 1000, .finetune = 0x0F, .volume = 30, .repeatStart = 100, .repeatLength = 500,
                      .name = "lead\tline\xbb"});
    // Entry 2 is the highest, so the module holds patterns 0 to 2 although pattern 1 is not in the
    // order: three patterns, the same as the song's length here only by coincidence.
    tagged.order({2, 0, 2});
    ModuleBuilder untagged{""};
    untagged.title("old");
    untagged.sample(15, {.length = 64, .name = "last"});
    untagged.order({0});
    // The name needs escaping in JSON for the quote, the backslash and the newline, and its byte
    // FF is not valid UTF-8.
    const std::string oddName = "we\"ird\\\n\xff.mod";
    writeFile(dir / oddName, tagged.build());
    writeFile(dir / "old.mod", untagged.build());
    const std::uint64_t pass = framesInOnePass(*loadedPlayer(tagged.build()), ~std::uint64_t{0});

    const Outcome table = render("--info old.mod");
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string shown(table.out.begin(), table.out.end());
    for (const char* expected : {"title:       old\n", "format:      no tag: 15 samples, 4 channels\n",
                                 "order list:  0\n", "  15  last  ", "then again from entry 0\n"}) {
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
    }
    // The layout without a tag has 15 samples, so the table must end before a row 16.
    EXPECT_EQ(shown.find("  16  "), std::string::npos) << shown;

    const Outcome json = render("--info --json " + quoted(oddName) + " old.mod missing.mod");
    // The missing file makes the run fail, but the lines for the two readable modules must be on
    // standard output all the same.
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.err.find("cannot read 'missing.mod'"), std::string::npos) << json.err;
    EXPECT_EQ(filesBesides({oddName, "old.mod"}), std::vector<std::string>{});
    writeFile(dir / "info.json", json.out);
    // PYTHON3 is empty where the build found no interpreter. The checks above have run by then;
    // only the parsing is skipped.
    if (std::string{PYTHON3}.empty()) {
        GTEST_SKIP() << "no python3 to read the JSON back with";
    }
    // One JSON object is read from each line. Printing through ascii() escapes whatever is not
    // plain ASCII, so the result doesn't depend on the locale.
    const Outcome parsed = run(PYTHON3, "-c " + quoted(R"(
import json, sys
for line in open("info.json", encoding="utf-8"):
    d = json.loads(line)
    s = d["samples"]
    print(ascii(d["file"]), ascii(d["title"]), d["format_tag"], d["channels"], d["sample_count"], len(s),
          d["song_length"], d["orders"], d["patterns"], d["pass_frames"], d["pass_complete"], d["restart_order"])
    print(s[0]["number"], ascii(s[0]["name"]), s[0]["length"], s[0]["loop_start"], s[0]["loop_length"],
          s[0]["volume"], s[0]["finetune"], ascii(s[-1]["name"]), s[-1]["length"])
)"));
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    // Bytes E9 and BB come back as the characters of the same number, the tab as a space, and the
    // control byte at the title's end is gone. The file name's FF turns into the replacement
    // character U+FFFD. A module without a tag gives null, which Python prints as None.
    const std::string expected =
        "'we\"ird\\\\\\n\\ufffd.mod' 'Caf\\xe9 \"q\" \\\\' 6CHN 6 31 31 3 [2, 0, 2] 3 " + std::to_string(pass) +
        " True 0\n"
        "1 'lead line\\xbb' 1000 100 500 30 -1 '' 0\n"
        "'old.mod' 'old' None 4 15 15 1 [0] 1 " +
        std::to_string(framesInOnePass(*loadedPlayer(untagged.build()), ~std::uint64_t{0})) +
        " True 0\n"
        "1 '' 0 0 0 0 0 'last' 64\n";
    EXPECT_EQ(std::string(parsed.out.begin(), parsed.out.end()), expected);
}

// The long form must print the same line as -V, on standard output and with status 0.
TEST_F(RenderTool, VersionIsTheProjects)
{
    const Outcome version = render("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(std::string(version.out.begin(), version.out.end()), versionName() + "\n");
}

} // namespace
} // namespace qelmin::testing
