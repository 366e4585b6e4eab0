// libFuzzer entry for the C API: any bytes are a module file, loaded through
// qelmin_load and played through qelmin_render in chunks of any size, with
// skips and, for some inputs, song parts started at the block boundaries;
// the frames, the console text, the song parts and the song position must be
// the core's own, played the same way, and what a view reads (the position
// heard, the channels, the cells) within its ranges, and the notes of each
// render call within its frames, in order, on channels and samples there are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qelmin.h"

#include "console_text/console_text.h"
#include "module/file_layout.h"
#include "module/module.h"
#include "output/render_buffer.h"
#include "output/song_parts.h"
#include "replay/replay.h"
#include "testing/api_block.h"
#include "testing/checked_play.h"

namespace {

using namespace qelmin;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "C API differs from the core: %s\n", what);
    std::abort();
}

// The chunk sizes and skips come from the input's last bytes, so libFuzzer
// can steer them along with the module.
struct Choices {
    std::uint64_t state;

    explicit Choices(std::span<const std::uint8_t> input) : state(0x9E3779B97F4A7C15u)
    {
        const std::size_t from = input.size() > testing::SkipMaskBytes ? input.size() - testing::SkipMaskBytes : 0;
        for (std::size_t i = from; i < input.size(); ++i) {
            state = (state ^ input[i]) * 0x100000001B3u;
        }
    }

    std::uint32_t next(std::uint32_t bound)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state % bound);
    }
};


constexpr std::uint32_t LoudestVolume = 64; // a channel's volume and mix volume: 0 ... 64

// A song length past the 128-entry order table reads entries from the bytes
// after it, which can name patterns past the stored ones.
bool namedPastTheTable(const qelmin_player* player, std::uint32_t pattern)
{
    for (std::uint32_t entry = OrderTableEntries; entry < qelmin_song_length(player); ++entry) {
        if (qelmin_order_entry(player, entry) == pattern) {
            return true;
        }
    }
    return false;
}

// What a view reads of any module stays in its ranges: the row heard is in
// a stored pattern or one an entry past the order table names (not always the one its order entry names: a pattern loop
// after a jump goes back into the pattern it was set in), the channels'
// volumes are volumes, and the cells of the row heard are cells.
void checkViewFacts(const qelmin_player* player, unsigned channels)
{
    const std::uint32_t pattern = qelmin_heard_pattern(player);
    const std::uint32_t row = qelmin_heard_row(player);
    if (!(pattern < qelmin_pattern_count(player) || namedPastTheTable(player, pattern)) || row >= RowsPerPattern) {
        fail("position heard");
    }
    for (unsigned c = 0; c < channels; ++c) {
        if (qelmin_channel_volume(player, c) > LoudestVolume || qelmin_channel_mix_volume(player, c) > LoudestVolume ||
            qelmin_cell_period(player, pattern, row, c) > 0xFFF || qelmin_cell_effect(player, pattern, row, c) > 0xF) {
            fail("channel facts");
        }
    }
}

// The API's parts are the core's, measured from the same load.
void checkSongParts(qelmin_player* player, const SongParts& parts)
{
    if (qelmin_song_part_count(player) != parts.count) {
        fail("song part count");
    }
    for (std::uint32_t k = 1; k <= parts.count; ++k) {
        if (qelmin_song_part_start_order(player, k) != parts.parts[k - 1].startOrder ||
            qelmin_song_part_frames(player, k) != parts.parts[k - 1].pass.frames) {
            fail("song part facts");
        }
    }
}

// The notes of one render call, and the frame each channel and the rows
// last had a fact at: a note's facts come in frame order, so each ends
// after it starts.
struct NoteCheck {
    std::array<qelmin_note_start, 256> starts;
    std::array<qelmin_note_stop, 256> stops;
    std::array<qelmin_row_start, 64> rows;
    qelmin_notes notes{starts.data(), starts.size(), 0, 0, stops.data(), stops.size(), 0, 0, rows.data(), rows.size(), 0, 0};
    std::array<std::uint64_t, MaxChannelCount> channelFrames;
    std::uint64_t startFrame;
    std::uint64_t stopFrame;
    std::uint64_t rowFrame;

    void restart()
    {
        channelFrames.fill(0);
        startFrame = stopFrame = rowFrame = 0;
    }

    // One fact at `frame`, after `last`, within the call's frames (a stop
    // may be at the frame after them: the first that no longer sounds).
    static void inOrder(std::uint64_t& last, std::uint64_t frame, std::uint64_t first, std::uint64_t end)
    {
        if (frame < last || frame < first || frame > end) {
            fail("note frames");
        }
        last = frame;
    }

    void check(std::uint64_t first, std::size_t frames, unsigned channels)
    {
        if (notes.starts_missed + notes.stops_missed + notes.rows_missed != 0) {
            fail("notes of one call did not fit");
        }
        const std::uint64_t end = first + frames;
        // Across the two arrays, a channel's facts are in order by frame.
        std::size_t stop = 0;
        for (std::size_t i = 0; i <= notes.start_count; ++i) {
            const std::uint64_t nextStart = i < notes.start_count ? starts[i].frame : end;
            for (; stop < notes.stop_count && stops[stop].frame <= nextStart; ++stop) {
                if (stops[stop].channel >= channels) {
                    fail("note stop channel");
                }
                inOrder(channelFrames[stops[stop].channel], stops[stop].frame, first, end);
                inOrder(stopFrame, stops[stop].frame, first, end);
            }
            if (i == notes.start_count) {
                break;
            }
            const qelmin_note_start& start = starts[i];
            if (start.channel >= channels || start.sample == 0 || start.sample > 0xFF || start.volume > LoudestVolume) {
                fail("note start out of range");
            }
            inOrder(channelFrames[start.channel], start.frame, first, end - 1);
            inOrder(startFrame, start.frame, first, end - 1);
        }
        for (std::size_t i = 0; i < notes.row_count; ++i) {
            inOrder(rowFrame, rows[i].frame, first, end - 1);
            if (rows[i].row >= RowsPerPattern) {
                fail("row of a row start");
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static testing::Block block;
    static auto core = std::make_unique<Player>();
    static auto muted = std::make_unique<Player>();
    qelmin_player* player = block.get();

    *core = Player{};
    std::memcpy(core->module.image.bytes.data(), data, size < ModuleImageSize ? size : ModuleImageSize);
    const ParseReport report = loadSong(*core);
    const bool playable = report.playable;
    if (qelmin_load(player, data, size) != (playable ? QELMIN_PLAYABLE : QELMIN_EMPTY_SONG)) {
        fail("load result");
    }
    if (std::strcmp(qelmin_text(player), diagnosticsText(report).c_str()) != 0) {
        fail("diagnostics");
    }
    if (!playable) {
        return 0;
    }

    Choices choices({data, size});
    // Measuring the parts steps each one's pass, up to the API's long limit,
    // so only some inputs start them.
    static SongParts parts;
    const bool startsParts = choices.next(4) == 0;
    if (startsParts) {
        parts = findSongParts(*core, QELMIN_PASS_LIMIT);
        checkSongParts(player, parts);
    }
    std::uint64_t framesSinceStart = 0;
    static NoteCheck noteCheck;
    noteCheck.restart();
    // A mute mask set through the API after some chunk of one buffer: from
    // there its frames are those of a core muted from load, skipped alike.
    *muted = *core;
    muted->muted = static_cast<ChannelMask>(choices.next(1u << core->module.song.channelCount));
    const unsigned muteBuffer = choices.next(testing::PlayedBuffers);
    bool muteSet = false;
    std::array<std::uint8_t, BufferBytes> expected{};
    std::array<std::uint8_t, BufferBytes> expectedMuted{};
    std::array<std::int16_t, 2 * FramesPerBuffer> rendered{};
    for (unsigned buffer = 0; buffer < testing::PlayedBuffers; ++buffer) {
        if (choices.next(8) == 0) {
            const ConsoleText line = skipText(skipToNextOrder(core->replay, core->module));
            (void)skipToNextOrder(muted->replay, muted->module);
            if (std::strcmp(qelmin_skip(player), line.c_str()) != 0) {
                fail("skip line");
            }
        }
        if (startsParts && choices.next(4) == 0) {
            // Past the count now and then: refused, and play goes on.
            const std::uint32_t part = 1 + choices.next(parts.count + 1);
            const bool exists = part <= parts.count;
            if (qelmin_start_song_part(player, part) != (exists ? 0 : QELMIN_BAD_ARGUMENT)) {
                fail("song part start result");
            }
            if (exists) {
                if (qelmin_pass_frames(player) != parts.parts[part - 1].pass.frames) {
                    fail("pass of the part started");
                }
                startSongPart(*core, parts.parts[part - 1].startOrder);
                startSongPart(*muted, parts.parts[part - 1].startOrder);
                framesSinceStart = 0;
                noteCheck.restart();
            }
        }
        renderBuffer(*core, expected);
        renderBuffer(*muted, expectedMuted);
        std::size_t mutedFrom = muteSet ? 0 : FramesPerBuffer;
        for (std::size_t done = 0; done < FramesPerBuffer;) {
            const std::size_t chunk = 1 + choices.next(static_cast<std::uint32_t>(FramesPerBuffer - done));
            qelmin_render_noting(player, rendered.data() + 2 * done, chunk, &noteCheck.notes);
            noteCheck.check(framesSinceStart + done, chunk, core->module.song.channelCount);
            done += chunk;
            if (buffer == muteBuffer && !muteSet) {
                if (qelmin_set_mute_mask(player, muted->muted) != 0) {
                    fail("mute mask refused");
                }
                muteSet = true;
                mutedFrom = done;
            }
        }
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            const std::uint8_t* frames = i / 2 < mutedFrom ? expected.data() : expectedMuted.data();
            if (rendered[i] != static_cast<std::int16_t>(frames[2 * i] | frames[2 * i + 1] << 8)) {
                fail("frames");
            }
        }
        framesSinceStart += FramesPerBuffer;
        if (qelmin_position(player) != framesSinceStart) {
            fail("position");
        }
        const SongPosition& position = core->replay.position;
        const SongHeader& song = core->module.song;
        // The row is the one the core reads next, to the byte.
        if (qelmin_order_index(player) != position.orderIndex ||
            qelmin_pattern(player) != core->module.orderEntry(position.orderIndex) ||
            qelmin_row(player) * song.channelCount * CellSize != position.rowOffset % song.patternSize) {
            fail("song position");
        }
        checkViewFacts(player, song.channelCount);
    }
    return 0;
}
