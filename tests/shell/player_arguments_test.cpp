/*
 * Covers the two steps from the program's arguments to the songs it plays. parsePlayerArguments
 * sorts the words into options and inputs, or gives an error text. songFilesOf then expands the
 * inputs, folders and playlists among them, into file names, and collects a refusal for each input
 * that gives none. The first step is tested on words alone, the second on real files in a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/player_arguments.h"
#include "platform/song_inputs.h"
#include "replay/audio_format.h"

namespace qelmin::platform {
namespace {

// Builds the argument array as main receives it, with the program's name first and a null pointer
// after the last word. The pointers lead into `words`, which is this function's own copy, so the
// strings may be changed without touching the caller's.
PlayerArguments parse(std::vector<std::string> words)
{
    // This must come before any pointer is taken: inserting at the front moves the strings, and
    // earlier pointers into them would no longer hold.
    words.insert(words.begin(), "qelmin");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return parsePlayerArguments(static_cast<int>(words.size()), argv.data());
}

TEST(PlayerArguments, BadValuesAreRefusedWithTheReason)
{
    // A value may follow as the next word or after an equals sign, and the message quotes it
    // without the sign. In 1:75 the seconds go past 59, so it is no time. An option may be
    // shortened only while one name matches, so --s is answered with its five candidates.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--loops", "0", "a.mod"}, "option '--loops' needs a number of passes from 1 up or inf, not '0'"},
        {{"--loops=infinite", "a.mod"}, "option '--loops' needs a number of passes from 1 up or inf, not 'infinite'"},
        {{"--loops"}, "option '--loops' needs a value"},
        {{"--subsong", "0", "a.mod"}, "option '--subsong' needs a song number from 1, not '0'"},
        {{"--subsong", "two", "a.mod"}, "option '--subsong' needs a song number from 1, not 'two'"},
        {{"--start", "1:75", "a.mod"}, "option '--start' needs a time in seconds or as M:SS.sss, not '1:75'"},
        {{"--separation", "101", "a.mod"}, "option '--separation' needs a percentage from 0 to 100, not '101'"},
        {{"--volume", "-5", "a.mod"}, "option '--volume' needs a percentage from 0 to 100, not '-5'"},
        {{"--mute", "0", "a.mod"},
         "option '--mute' needs channels numbered from 1, as in 1-3,5: channels are numbered from 1, so there is no "
         "channel 0"},
        {{"--solo", "3-1", "a.mod"}, "option '--solo' needs channels numbered from 1, as in 1-3,5: the range 3-1 runs backwards"},
        {{"--shuffle=yes", "a.mod"}, "option '--shuffle' takes no value"},
        {{"--s", "a.mod"}, "option '--s' is ambiguous: it may be --shuffle, --subsong, --start, --separation, --solo"},
        {{"--frames", "9", "a.mod"}, "unknown option '--frames'"},
        {{"-x", "a.mod"}, "unknown option '-x'"},
    };
    for (const auto& [words, error] : cases) {
        EXPECT_EQ(parse(words).error, error) << words.front();
    }
}

TEST(PlayerArguments, OptionsAndInputsAreRead)
{
    const PlayerArguments none = parse({"one.mod"});
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(none.inputs, std::vector<std::string>{"one.mod"});
    EXPECT_FALSE(none.options.loopsGiven);
    // NotGiven keeps a volume that was left alone apart from one that was asked for.
    EXPECT_EQ(none.options.volume, NotGiven);
    EXPECT_EQ(none.options.song, 1u);

    // Options stand before, between and after the inputs. Here --sep is long enough to mean only
    // --separation, and the word after the bare -- is an input even though it looks like an
    // option, so help stays false.
    const PlayerArguments all = parse({"--loops", "inf", "a.mod", "--repeat", "--shuffle", "--subsong=2", "-q",
                                       "--start", "1:02.5", "--sep", "40", "--volume", "70", "--mute", "2",
                                       "--solo", "1-3", "my song.mod", "--", "--help"});
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.inputs, (std::vector<std::string>{"a.mod", "my song.mod", "--help"}));
    EXPECT_TRUE(all.options.loopsGiven);
    // Endless play is stored as 0. That value is free for it because a typed 0 is refused.
    EXPECT_EQ(all.options.loops, 0u);
    EXPECT_TRUE(all.options.repeat && all.options.shuffle && all.options.quiet);
    EXPECT_FALSE(all.help);
    EXPECT_EQ(all.options.song, 2u);
    // 1:02.5 is 62 whole seconds and half of another, counted in frames.
    EXPECT_EQ(all.options.startFrame, 62u * FramesPerSecond + FramesPerSecond / 2);
    EXPECT_EQ(all.options.separation, 40u);
    EXPECT_EQ(all.options.volume, 70u);
    // --mute 2 and --solo 1-3: every channel out but 1 and 3.
    EXPECT_EQ(all.options.muted, static_cast<std::uint16_t>(~0b101u));

    EXPECT_EQ(parse({"--loops", "3", "a.mod"}).options.loops, 3u);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"-V"}).version);
}

class SongInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep runs at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("qelmin-inputs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text = "")
    {
        const std::filesystem::path path = folder / name;
        // The name may hold subfolders, which are made here because opening a file for writing
        // does not create them.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream{path} << text;
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(SongInputs, FoldersGiveTheirModulesInNameOrderAndPlaylistsTheirLines)
{
    const std::string songs = (folder / "songs").string();
    // The name counts whatever its case: .mod at the end or mod. at the start. So modern.txt and
    // z.mod.bak are passed over, and Mod.tune sorts before a.mod because capitals come first.
    write("songs/b.MOD");
    write("songs/a.mod");
    write("songs/notes.txt");
    write("songs/Mod.tune");
    write("songs/sub/c.mod");
    write("songs/sub/modern.txt");
    write("songs/z.mod.bak");
    // Comment lines and blank lines give nothing, and a carriage return before the line end is
    // dropped. Relative names are taken from the playlist's folder, while absolute ones stay as
    // written.
    const std::string list = write("lists/set.m3u8", "# a comment\n../songs/a.mod\r\n\n/abs/x.mod\nsub dir/y.mod\n");
    const std::string empty = write("lists/empty.M3U", "#EXTM3U\n");
    const std::string unended = write("lists/unended.m3u", "#EXTM3U\r\nlast.mod"); // no line end after the last
    const std::string missing = (folder / "lists/missing.m3u").string();
    std::filesystem::create_directories(folder / "nothing");
    const std::string nothing = (folder / "nothing").string();

    // Plain file names pass through unchecked: this test creates neither missing.mod nor
    // readme.txt, yet both come out in their places.
    const SongFiles files = songFilesOf({songs, "missing.mod", list, "readme.txt", empty, nothing, unended, missing});
    const std::string lists = (folder / "lists").string();
    EXPECT_EQ(files.names, (std::vector<std::string>{
                               songs + "/Mod.tune", songs + "/a.mod", songs + "/b.MOD", songs + "/sub/c.mod",
                               "missing.mod", lists + "/../songs/a.mod", "/abs/x.mod", lists + "/sub dir/y.mod",
                               "readme.txt", lists + "/last.mod"}));
    // A refused input does not stop the others, whose songs are all in the list above.
    EXPECT_EQ(files.refusals,
              (std::vector<std::string>{"'" + empty + "': no song in this playlist",
                                        "'" + nothing + "': no module (*.mod or mod.*) in this folder",
                                        "cannot read the playlist '" + missing + "': No such file or directory"}));
}

} // namespace
} // namespace qelmin::platform
