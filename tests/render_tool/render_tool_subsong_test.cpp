// qelmin-render's songs of one module: --subsong and the songs --info tells.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "console_text/info_table.h"
#include "output/output_volume.h"
#include "output/song_parts.h"
#include "output/song_pass.h"
#include "output/stereo_separation.h"
#include "testing/render_decoders.h"
#include "testing/render_tool_fixture.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/reference_render.h"

namespace qelmin::testing {
namespace {

// All 64 bits set is the largest frame count there is, so a measurement given this bound ends
// where the music does and not at the bound.
constexpr std::uint64_t NoLimit = ~std::uint64_t{0};

// Three songs, each sounding: entry 0, at speed 3, jumps to itself; entry 1
// breaks to entry 2, which jumps back to 1; entries 3 and 4, at tempo 144,
// run to the song's end and wrap. A song after the first must not take
// the speed of one before it.
Bytes threeSongs()
{
    std::vector<std::int8_t> saw;
    for (int i = 0; i < 3000; ++i) {
        // The remainder runs 0 to 49, so the values climb from -75 to 72 in steps of 3 and fit a
        // signed byte; 3000 of them make 60 whole ramps.
        saw.push_back(static_cast<std::int8_t>(i % 50 * 3 - 75));
    }
    ModuleBuilder mod;
    // The loop ends exactly at the sample's end, 1000 + 2000 = 3000, so it stays inside the data.
    mod.sample(1, {.length = 3000, .repeatStart = 1000, .repeatLength = 2000, .data = saw});
    mod.sample(2, {.length = 2000, .volume = 48, .data = std::vector<std::int8_t>(2000, -70)});
    // Entry n plays pattern n, so the pattern numbers in the cells below can be read as order
    // entries.
    mod.order({0, 1, 2, 3, 4});
    mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0xF, .param = 3});
    // Row 5 is the last row played of entry 0, which makes song 1 six rows long.
    mod.cell(0, 5, 0, {.effect = 0xB, .param = 0});
    mod.cell(1, 0, 1, {.sample = 2, .period = 320, .effect = 0x4, .param = 0x46});
    // The break after row 7 goes on to entry 2, whose row 9 jumps back here: song 2 is 8 + 10
    // rows.
    mod.cell(1, 7, 1, {.effect = 0xD, .param = 0});
    mod.cell(2, 0, 2, {.sample = 1, .period = 254, .effect = 0xA, .param = 0x02});
    mod.cell(2, 9, 0, {.effect = 0xB, .param = 1});
    // Effect F sets the speed for small values and the tempo from 0x20 up, so 0x90 is tempo 144.
    mod.cell(3, 0, 3, {.sample = 2, .period = 570, .effect = 0xF, .param = 0x90});
    mod.cell(3, 2, 0, {.sample = 1, .period = 190, .effect = 0x1, .param = 0x03});
    mod.cell(3, 11, 0, {.effect = 0xD, .param = 0});
    // Entry 4 is the last in the order table, so the break after row 15 leads past the table's end
    // and makes the song wrap.
    mod.cell(4, 15, 0, {.effect = 0xD, .param = 0});
    return mod.build();
}

// The busy 4-channel module made two songs: entry 1's last row jumps back
// to entry 0, so entries 2 and 3 play only as a song of their own.
Bytes busyTwoSongs()
{
    Bytes file = busyModule("M.K.");
    constexpr std::size_t PatternBase = 1084;
    // Four channels of four bytes make a row, so the offset is 1084 + 127 * 16 = 3116.
    constexpr std::size_t Cell = PatternBase + (64 + 63) * 4 * 4; // pattern 1, row 63, channel 1
    // The third byte holds the sample number's low half above the effect number. Only the effect
    // becomes B, the position jump; the sample bits stay, so the note still sounds as before. The
    // parameter byte is then zeroed to name entry 0.
    file[Cell + 2] = static_cast<std::uint8_t>((file[Cell + 2] & 0xF0) | 0xB);
    file[Cell + 3] = 0;
    return file;
}

// Finds the songs through the core on a player loaded for this call, so no caller's player is
// moved. Only the first `count` elements of the parts are filled with songs, and only those are
// copied into the vector, whose size is then the number of songs.
std::vector<SongPart> songsOf(const Bytes& file)
{
    const SongParts found = findSongParts(*loadedPlayer(file), PassLimit);
    return {found.parts.begin(), found.parts.begin() + found.count};
}

// `frames` frames from frame `from` of the frame-by-frame reference render
// of a fresh load placed at order entry `entry`, with `muted` unheard.
Bytes referenceFrames(const Bytes& file, std::uint32_t entry, std::uint64_t from, std::uint64_t frames,
                      ChannelMask muted = 0)
{
    // The player is held for the whole function, because its module is read again for each buffer
    // rendered below.
    const auto fresh = loadedPlayer(file);
    ReferencePlay reference{fresh->replay, {}, muted};
    // The entry, the row offset and the loop start are set together. Moving the entry alone would
    // leave the row offset at the place the load gave it, and the first rows would come from
    // another pattern.
    reference.replay.position.orderIndex = entry;
    reference.replay.position.rowOffset = fresh->module.patternStart(entry);
    reference.replay.position.loopStart = reference.replay.position.rowOffset;
    Bytes bytes;
    std::array<std::uint8_t, BufferBytes> buffer{};
    // Whole buffers are rendered until the wanted end is covered, so the last one may run past it.
    // The frames before `from` must be rendered too, since the sound at `from` depends on what was
    // played earlier.
    while (bytes.size() < (from + frames) * BytesPerFrame) {
        // An empty string means the buffer was rendered without complaint. EXPECT is used because
        // gtest's fatal ASSERT can't stand in a function that returns a value.
        EXPECT_EQ(renderReference(reference, fresh->module, buffer), "");
        bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    }
    // Cuts off the lead-in and the surplus of the last buffer. With `from` 22050 and 4 bytes to a
    // frame, the result starts at byte 88200.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from * BytesPerFrame),
                 bytes.begin() + static_cast<std::ptrdiff_t>((from + frames) * BytesPerFrame));
}

TEST_F(RenderTool, EachSongRendersAsTheReferenceFromItsEntry)
{
    for (const auto& [name, file, count] : {std::tuple{"three.mod", threeSongs(), 3u}, {"busy.mod", busyTwoSongs(), 2u}}) {
        writeFile(dir / name, file);
        const std::vector<SongPart> songs = songsOf(file);
        // A wrong count must stop the test here, because the loop below indexes the songs up to
        // `count`.
        ASSERT_EQ(songs.size(), count) << name;
        for (unsigned k = 1; k <= count; ++k) {
            const SongPart& song = songs[k - 1];
            const std::string which = std::string{name} + " song " + std::to_string(k);
            const Outcome result = render(std::string{name} + " --subsong " + std::to_string(k) + " --raw --quiet -o -");
            ASSERT_EQ(result.status, 0) << which << ": " << result.err;
            // A pass that was cut by the limit would have no true length to compare the render
            // with.
            ASSERT_TRUE(song.pass.complete) << which;
            // The size is compared apart from the bytes, so a failure tells the two lengths; the
            // byte comparison is wrapped in EXPECT_TRUE to keep whole renders out of the log.
            EXPECT_EQ(result.out.size(), song.pass.frames * BytesPerFrame) << which;
            EXPECT_TRUE(result.out == referenceFrames(file, song.startOrder, 0, song.pass.frames)) << which;
        }
    }
}

// The other options apply within the song: its passes counted from its
// start, a start into it, a length, the mix, each channel alone, and the
// formats.
TEST_F(RenderTool, SongTakesTheRendersOptions)
{
    const Bytes file = threeSongs();
    writeFile(dir / "three.mod", file);
    // Song 2 starts at entry 1, so an option counted from the module's start instead of the song's
    // would give other frames.
    const SongPart song = songsOf(file)[1];
    const auto loaded = loadedPlayer(file);
    // The player must stand at the song's entry before the measurement, which counts passes from
    // the position it is given.
    startSongPart(*loaded, song.startOrder);
    const std::uint64_t twoPasses = measurePasses(loaded->module, loaded->replay, 2, NoLimit).frames;
    // Without a longer second pass, --loops 2 would look the same as no option.
    ASSERT_GT(twoPasses, song.pass.frames);
    // `from` and `frames` are counted from the song's start, and bit n of `muted` silences channel
    // n + 1.
    struct Case {
        std::string options;
        std::uint64_t from;
        std::uint64_t frames;
        ChannelMask muted = 0;
        unsigned separation = FullSeparation;
        unsigned volume = FullVolume;
    };
    // Times become frames at 44100 a second: 0.5 s is 22050, 0.1 s is 4410 and 0.25 s is 11025. A
    // start shortens a render that is bounded by passes, but not one with a length of its own.
    // --mute 2 sets bit 1 alone, while --solo 3 sets the bits of channels 1, 2 and 4.
    const Case cases[] = {
        {"--loops 2", 0, twoPasses},
        {"--start 0.5", 22050, song.pass.frames - 22050},
        {"--start 0.5 --loops 2", 22050, twoPasses - 22050},
        {"--frames 3000", 0, 3000},
        {"--seconds 0.25 --start 0:00.1", 4410, 11025},
        {"--mute 2", 0, song.pass.frames, 0b0010},
        {"--solo 3 --frames 5000", 0, 5000, 0b1011},
        {"--separation 40 --volume 70", 0, song.pass.frames, 0, 40, 70},
        {"-j 2 --frames 4000", 0, 4000},
    };
    for (const Case& c : cases) {
        const Outcome result = render("three.mod --subsong 2 --raw --quiet -o - " + c.options);
        ASSERT_EQ(result.status, 0) << c.options << ": " << result.err;
        Bytes expected = referenceFrames(file, song.startOrder, c.from, c.frames, c.muted);
        // The reference is mixed at full separation and volume, so the two options are applied to
        // its bytes afterwards, separation first.
        applySeparation(expected, c.separation);
        applyVolume(expected, c.volume);
        EXPECT_EQ(result.out.size(), expected.size()) << c.options;
        EXPECT_TRUE(result.out == expected) << c.options;
    }

    const Bytes whole = referenceFrames(file, song.startOrder, 0, song.pass.frames);
    ASSERT_EQ(render("three.mod --subsong 2 --stems --raw --quiet").status, 0);
    for (unsigned channel = 1; channel <= 4; ++channel) {
        const Bytes stem = readFile(dir / ("three.s02.ch0" + std::to_string(channel) + ".raw"));
        // Every bit but the channel's own is set. For channel 3 the low four bits are 1011, the
        // same mask as for --solo 3 above.
        const auto alone = static_cast<ChannelMask>(~(1u << (channel - 1)));
        EXPECT_TRUE(stem == referenceFrames(file, song.startOrder, 0, song.pass.frames, alone)) << "channel " << channel;
    }
    ASSERT_EQ(render("three.mod --subsong 2 --quiet -o song.flac").status, 0);
    const DecodedAudio flac = decodeFlac(dir / "song.flac");
    ASSERT_EQ(flac.error, "");
    // Two bytes make one 16-bit sample. The sizes must agree before the loop, which reads `whole`
    // by the decoded index.
    ASSERT_EQ(flac.samples.size(), whole.size() / 2);
    for (std::size_t i = 0; i < flac.samples.size(); ++i) {
        // The low byte comes first, and the shift binds tighter than the or: bytes BA FF give
        // 0xFFBA, which the cast turns into -70.
        ASSERT_EQ(flac.samples[i], static_cast<std::int16_t>(whole[2 * i] | whole[2 * i + 1] << 8)) << "sample " << i;
    }
}

// A module of one song renders the same with --subsong 1 as without, byte
// for byte, in every output.
TEST_F(RenderTool, SongOneOfAModuleOfOneIsTheWholeSong)
{
    writeFile(dir / "demo.mod", demo);
    ASSERT_EQ(songsOf(demo).size(), 1u);
    struct Case {
        std::string options; // % stands for the output's name
        std::size_t outputs;
    };
    const Case cases[] = {
        {"-o %.wav", 1},
        {"-o %.flac --loops 2 --start 40", 1},
        {"-o %.opus --seconds 4", 1},
        {"-o %-%c.raw --stems --frames 20000", 8},
    };
    for (const Case& c : cases) {
        std::string plain = c.options;
        std::string song = c.options;
        // Only the first % is replaced, so the %c of the stems case survives for the renderer to
        // fill in.
        plain.replace(plain.find('%'), 1, "plain");
        song.replace(song.find('%'), 1, "song");
        ASSERT_EQ(render("demo.mod --quiet " + plain).status, 0) << c.options;
        ASSERT_EQ(render("demo.mod --quiet --subsong 1 " + song).status, 0) << c.options;
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator{dir}) {
            if (const std::string name = entry.path().filename().string(); name.starts_with("plain")) {
                // Keeps what follows the five letters of "plain", which is the part that both
                // renders' names share. The names are gathered first, so no file is removed while
                // the folder is being read.
                written.push_back(name.substr(5));
            }
        }
        // With no outputs the comparison loop would pass without comparing anything.
        EXPECT_EQ(written.size(), c.outputs) << c.options;
        for (const std::string& name : written) {
            EXPECT_TRUE(readFile(dir / ("plain" + name)) == readFile(dir / ("song" + name))) << name;
            fs::remove(dir / ("plain" + name));
            fs::remove(dir / ("song" + name));
        }
    }
    // The pairs have been removed, so an output that only the --subsong run wrote would still be
    // lying here.
    EXPECT_EQ(filesBesides({"demo.mod"}), std::vector<std::string>{});
}

// --subsong all: each song to its own output, named by its number, as
// --subsong of that number renders it.
TEST_F(RenderTool, AllSongsGoEachToItsOwnNumberedOutput)
{
    writeFile(dir / "three.mod", threeSongs());
    struct Case {
        std::string options;
        std::vector<std::string> outputs; // song by song, and with --stems channel by channel
    };
    // A mark may stand twice in a name and is filled in both times. With --stems the channel
    // changes fastest, whatever order the marks have in the name.
    const Case cases[] = {
        {"--raw", {"three.s01.raw", "three.s02.raw", "three.s03.raw"}},
        {"--raw -o 'out-%s-%s.pcm'", {"out-01-01.pcm", "out-02-02.pcm", "out-03-03.pcm"}},
        {"--raw --stems", {"three.s01.ch01.raw", "three.s01.ch02.raw", "three.s01.ch03.raw", "three.s01.ch04.raw",
                           "three.s02.ch01.raw", "three.s02.ch02.raw", "three.s02.ch03.raw", "three.s02.ch04.raw",
                           "three.s03.ch01.raw", "three.s03.ch02.raw", "three.s03.ch03.raw", "three.s03.ch04.raw"}},
        {"--format raw --stems -o 'x/%c of %s'", {"x/01 of 01", "x/02 of 01", "x/03 of 01", "x/04 of 01",
                                                  "x/01 of 02", "x/02 of 02", "x/03 of 02", "x/04 of 02",
                                                  "x/01 of 03", "x/02 of 03", "x/03 of 03", "x/04 of 03"}},
    };
    // The folder has to be there beforehand, because an output into a missing folder is an error.
    fs::create_directory(dir / "x");
    for (const Case& c : cases) {
        const Outcome result = render("three.mod --subsong all " + c.options);
        ASSERT_EQ(result.status, 0) << c.options << ": " << result.err;
        const std::size_t perSong = c.outputs.size() / 3; // 4 stems, or the song alone
        std::string wrote;
        for (std::size_t k = 0; k < c.outputs.size(); ++k) {
            // With four stems to a song, k = 5 gives song 5 / 4 + 1 = 2 and channel 5 % 4 + 1 = 2,
            // matching 'three.s02.ch02.raw'.
            const std::string song = std::to_string(k / perSong + 1);
            const std::string channel = perSong == 1 ? "" : " --solo " + std::to_string(k % perSong + 1);
            const Outcome alone = render("three.mod --raw --quiet -o - --subsong " + song + channel);
            ASSERT_EQ(alone.status, 0) << alone.err;
            EXPECT_TRUE(readFile(dir / c.outputs[k]) == alone.out) << c.options << ": " << c.outputs[k];
            wrote += "wrote '" + c.outputs[k] + "'";
            fs::remove(dir / c.outputs[k]);
        }
        std::string said;
        for (std::size_t at = result.err.find("wrote '"); at != std::string::npos; at = result.err.find("wrote '", at + 1)) {
            // Takes the text up to and including the closing quote: "wrote 'three.s01.raw': ..."
            // gives "wrote 'three.s01.raw'". The joined string therefore checks the order of the
            // messages and that none is missing or repeated.
            said += result.err.substr(at, result.err.find("':", at) + 1 - at);
        }
        EXPECT_EQ(said, wrote) << c.options;
        EXPECT_EQ(filesBesides({"three.mod", "x"}), std::vector<std::string>{}) << c.options;
    }
}

TEST_F(RenderTool, SongThatIsNotThereIsRefusedWithTheCount)
{
    writeFile(dir / "three.mod", threeSongs());
    struct Case {
        std::string options;
        std::string reason;
    };
    const std::string notANumber = ": not a song's number (from 1) nor 'all'; 'three.mod' holds 3 songs";
    const std::string needsMark = "--subsong all writes a file for each song: the -o name needs a %s for the song's number";
    // The twenty-digit number exceeds 64 bits, yet it is answered as a number too high and not as
    // text. The quoted ' 2' shows that a leading space is not skipped. An empty value leaves
    // nothing between the option's name and the reason.
    const Case cases[] = {
        {"--subsong 0", "--subsong 0: songs are numbered from 1; 'three.mod' holds 3 songs"},
        {"--subsong 4", "--subsong 4: 'three.mod' holds 3 songs"},
        {"--subsong 99999999999999999999", "--subsong 99999999999999999999: 'three.mod' holds 3 songs"},
        {"--subsong two", "--subsong two" + notANumber},
        {"--subsong -1", "--subsong -1" + notANumber},
        {"--subsong=", "--subsong " + notANumber},
        {"--subsong ' 2'", "--subsong  2" + notANumber},
        {"--subsong all -o one.wav", needsMark},
        {"--subsong all -o -", needsMark},
        {"--subsong all --stems -o '%s.wav'",
         "--stems writes a file for each channel: the -o name needs a %c for the channel's number"},
        {"--info --subsong 1", "--info renders nothing: it takes no --subsong"},
    };
    for (const Case& c : cases) {
        expectRefused("three.mod", "--quiet " + c.options, c.reason);
    }
    // The module's refusal is its one line.
    EXPECT_EQ(render("three.mod --subsong 4 --quiet").err, "qelmin-render: --subsong 4: 'three.mod' holds 3 songs\n");
    writeFile(dir / "demo.mod", demo);
    fs::remove(dir / "three.mod");
    expectRefused("demo.mod", "--quiet --subsong 2 --stems", "--subsong 2: 'demo.mod' holds 1 song");

    // A start past a song's end stops that input, before any song is written.
    writeFile(dir / "three.mod", threeSongs());
    // Three seconds lie past the end of song 1, and the single message expected below shows that
    // the input is given up there.
    const Outcome late = render("three.mod --quiet --subsong all --start 3");
    EXPECT_EQ(late.status, 1);
    // Song 1 is six rows at speed 3.
    EXPECT_EQ(late.err, "qelmin-render: 'three.mod' song 1 ends at 0:00.380 (16757 frames), before the --start of 0:03.000\n");
    EXPECT_EQ(filesBesides({"three.mod", "demo.mod"}), std::vector<std::string>{});
}

// --info: a line for each song where there are several, and the JSON's
// songs always, the first being the pass the top-level fields tell.
TEST_F(RenderTool, InfoTellsEachSong)
{
    const Bytes file = threeSongs();
    writeFile(dir / "three.mod", file);
    writeFile(dir / "demo.mod", demo);
    const std::vector<SongPart> songs = songsOf(file);
    ASSERT_EQ(songs.size(), 3u);

    const Outcome table = render("--info three.mod demo.mod");
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string shown(table.out.begin(), table.out.end());
    // demo.mod is the second input, so everything from its file line to the end of the text
    // belongs to it.
    const std::string demoShown = shown.substr(shown.find("file:        demo.mod"));
    for (unsigned k = 0; k < 3; ++k) {
        const SongPasses& pass = songs[k].pass;
        const std::string line = "song " + std::to_string(k + 1) + ":      from entry " + std::to_string(songs[k].startOrder) +
                                 ", " + songTimeText(pass.frames).c_str() + " (" + std::to_string(pass.frames) +
                                 " frames), then again from entry " + std::to_string(pass.restartOrder) + "\n";
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
    }
    EXPECT_NE(shown.find("one pass:    " + std::string{songTimeText(songs[0].pass.frames).c_str()}), std::string::npos);
    EXPECT_EQ(demoShown.find("song 1:"), std::string::npos) << "a song's line for a module of one:\n" << demoShown;

    const Outcome json = render("--info --json three.mod demo.mod");
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string lines(json.out.begin(), json.out.end());
    // Spells out one song's object with its keys in the printed order, because the output is
    // searched as plain text and not parsed.
    const auto songJson = [](unsigned number, const SongPart& song) {
        return "{\"number\":" + std::to_string(number) + ",\"start_order\":" + std::to_string(song.startOrder) +
               ",\"pass_frames\":" + std::to_string(song.pass.frames) + ",\"pass_complete\":true,\"restart_order\":" +
               std::to_string(song.pass.restartOrder) + "}";
    };
    const std::string threeLine = lines.substr(0, lines.find('\n'));
    // The top-level pass, its restart entry 0 and the songs array must follow one another
    // directly. Song 1 jumps to its own entry, hence the 0.
    EXPECT_NE(threeLine.find("\"pass_frames\":" + std::to_string(framesInOnePass(*loadedPlayer(file), NoLimit)) +
                             ",\"pass_complete\":true,\"restart_order\":0,\"subsongs\":[" + songJson(1, songs[0]) + "," +
                             songJson(2, songs[1]) + "," + songJson(3, songs[2]) + "],"),
              std::string::npos)
        << threeLine;
    const std::uint64_t demoPass = framesInOnePass(*loadedPlayer(demo), NoLimit);
    // The one song of demo.mod is written by hand: it starts at entry 0, plays a complete pass of
    // `demoPass` frames and begins again at entry 0.
    EXPECT_NE(lines.find("\"subsongs\":[" + songJson(1, {0, {demoPass, true, 0}}) + "]"), std::string::npos) << lines;

    // A module built without an order table holds no song, and its list is then empty but still
    // present.
    ModuleBuilder empty;
    writeFile(dir / "empty.mod", empty.build());
    const Outcome none = render("--info --json empty.mod");
    EXPECT_NE(std::string(none.out.begin(), none.out.end()).find("\"subsongs\":[],"), std::string::npos);
}

} // namespace
} // namespace qelmin::testing
