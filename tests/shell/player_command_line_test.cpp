// The player's command line and file read, through the real binary.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/module_builder.h"
#include "testing/run_process.h"

namespace qelmin::testing {
namespace {

// No audio device is needed for these cases, and none may be played to.
const std::vector<std::string> QuietAudio{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                                          "SDL_DISKAUDIODELAY=0", "DISPLAY="};

class PlayerCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("qelmin-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A module whose song is empty: the player reports it and ends at once.
    std::string writeEmptySong(const std::string& name)
    {
        // The loop starts at 8 and is 4 long, so it ends at 12, past the sample's length of 10.
        // That earns the one repair line in the expected report.
        ModuleBuilder mod;
        mod.sample(1, {.length = 10, .repeatStart = 8, .repeatLength = 4}).songLength(0);
        const std::vector<std::uint8_t> bytes = mod.build();
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Starts the player as a process of its own, with the quiet audio settings in its environment,
    // and gives back its output and exit status.
    ProcessResult run(const std::vector<std::string>& arguments)
    {
        return runProcess(QELMIN_PLAYER, arguments, QuietAudio);
    }

    std::filesystem::path folder;
};

// The counts are 4 channels and 31 samples, and the last number is the slot of the repaired
// sample.
const std::string EmptySongReport = "channels: 00000004 \r\n"
                                    "samples: 0000001F \r\n"
                                    "(why does my loop run beyond end of sample??\?) 00000001 \r\n";

TEST_F(PlayerCommandLine, FailuresToOpenTheFileSayCouldntOpenFileAndExitWithOne)
{
    // An empty name is still an argument, yet it must end just as no argument does.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {(folder / "missing.mod").string()},
        {folder.string()},
        {""},
    };
    for (const auto& arguments : cases) {
        const ProcessResult result = run(arguments);
        // Compared whole, so a line end or any further output would fail here.
        EXPECT_EQ(result.standardOutput, "Couldn't open file") << (arguments.empty() ? "(none)" : arguments[0]);
        EXPECT_EQ(result.exitStatus, 1);
    }
}

TEST_F(PlayerCommandLine, UnreadableFileCannotBeOpened)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    // The file must be written before its permissions are taken away. TearDown can still delete
    // it, since removal depends on the folder's permissions, not the file's.
    const std::string path = writeEmptySong("locked.mod");
    ::chmod(path.c_str(), 0);
    const ProcessResult result = run({path});
    EXPECT_EQ(result.standardOutput, "Couldn't open file");
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(PlayerCommandLine, EmptySongPrintsItsDiagnosticsAndExitsWithZero)
{
    const ProcessResult result = run({writeEmptySong("empty.mod")});
    EXPECT_EQ(result.standardOutput, EmptySongReport);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(PlayerCommandLine, EachArgumentIsOneInputSoANameWithSpacesIsQuoted)
{
    // The two spaces matter: a name split into words and joined again with single spaces would no
    // longer match the file.
    const std::string path = writeEmptySong("my  song.mod");
    const ProcessResult quoted = run({path});
    EXPECT_EQ(quoted.standardOutput, EmptySongReport);
    EXPECT_EQ(quoted.exitStatus, 0);

    // Split, its words are three inputs, none of them a file: none can play.
    const ProcessResult split = run({folder.string() + "/my", "", "song.mod"});
    // A single input that cannot be opened is reported on standard output, but with several inputs
    // that stream stays empty and only the exit status tells of the failure.
    EXPECT_EQ(split.standardOutput, "");
    EXPECT_EQ(split.exitStatus, 1);
}

} // namespace
} // namespace qelmin::testing
