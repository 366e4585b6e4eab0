// The C API: loading, rendering and moving through the song in the
// caller-provided block.

#include "qelmin.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "api/player_block.h"
#include "module/song_info.h"
#include "output/output_volume.h"
#include "output/sample_bytes.h"
#include "output/stereo_separation.h"
#include "transport/transport.h"

// The player lives in memory that the caller provides, and qelmin_load must come first, because it
// builds there what the other calls read. Rendering mixes a whole block at a time, and
// `unreadBytes` counts the bytes at its end not handed out yet: qelmin_render drains them, seeking
// drops them, and a new mute mask has them mixed again. `position` is the next frame to hand out.
// The transport's heard state follows it, while the replay itself is ahead by the unread frames.
// Calls that take a player answer a null one with an error code, zero, an empty text or nothing
// done.
#define QELMIN_TEXT_OF(number) #number
// The extra level lets the preprocessor expand the version macros before # quotes them;
// QELMIN_TEXT_OF alone would quote a macro's name. From 1, 2 and 3 the adjacent literals join into
// "1.2.3".
#define QELMIN_VERSION_TEXT(major, minor, patch) QELMIN_TEXT_OF(major) "." QELMIN_TEXT_OF(minor) "." QELMIN_TEXT_OF(patch)

namespace {

using qelmin::BufferBytes;

// The build stops here when the C header's numbers part from those the core works with.
static_assert(QELMIN_IMAGE_CAPACITY == qelmin::ModuleImageSize);
static_assert(QELMIN_FRAMES_PER_SECOND == qelmin::FramesPerSecond);

// Sample `sample`'s information; that of an empty one outside 1 … count.
const qelmin::SampleInfo& sampleInfo(const qelmin_player* player, uint32_t sample)
{
    // Static, as the reference returned has to outlive the call.
    static const qelmin::SampleInfo none{};
    if (player == nullptr || sample == 0 || sample > player->info.sampleCount) {
        return none;
    }
    // Samples are numbered from 1 but stored from 0, so sample 1 is samples[0]; the check above
    // keeps 0 from wrapping round.
    return player->info.samples[sample - 1];
}

bool isAligned(const void* memory)
{
    // Placement new needs such an address: with an alignment of 8, address 4100 leaves 4 and is
    // refused.
    return reinterpret_cast<std::uintptr_t>(memory) % alignof(qelmin_player) == 0;
}

// Sets a percentage of at most `full`; refuses a null player or more.
int setPercent(qelmin_player* player, unsigned qelmin_player::*setting, uint32_t percent, unsigned full)
{
    // With `full` at 100, 100 is stored, while 101 is refused and the old setting stays.
    if (player == nullptr || percent > full) {
        return QELMIN_BAD_ARGUMENT;
    }
    player->*setting = percent;
    return 0;
}

// Renders the next block, the transport keeping the state it started from.
void renderBlock(qelmin_player& player)
{
    qelmin::renderBuffer(player.player, player.block);
    qelmin::noteRenderedBuffer(player.transport, player.player);
    // The whole block has been overwritten, so call this only when its unread part is used up or
    // given up.
    player.unreadBytes = BufferBytes;
}

} // namespace

extern "C" {

const char* qelmin_version(void)
{
    return QELMIN_VERSION_TEXT(QELMIN_VERSION_MAJOR, QELMIN_VERSION_MINOR, QELMIN_VERSION_PATCH);
}

size_t qelmin_player_size(void)
{
    // The caller reserves this many bytes, aligned as qelmin_player_alignment tells, before
    // qelmin_load.
    return sizeof(qelmin_player);
}

size_t qelmin_player_alignment(void)
{
    return alignof(qelmin_player);
}

int qelmin_load(qelmin_player* player, const void* bytes, size_t size)
{
    // Null bytes are accepted with size 0, which loads an image of zeros.
    if (player == nullptr || !isAligned(player) || (bytes == nullptr && size != 0)) {
        return QELMIN_BAD_ARGUMENT;
    }
    // Loading again in the same memory forgets the earlier song, its position and its mute mask.
    // `bytes` must not lie inside the block, since this clears it before the copy.
    player = new (player) qelmin_player{}; // the start state, zeros throughout
    qelmin::ModuleImage& image = player->player.module.image;
    if (size != 0) {
        // Input longer than the image is cut to fit; after a shorter one the rest of the image
        // stays zero.
        std::memcpy(image.bytes.data(), bytes, size < image.bytes.size() ? size : image.bytes.size());
    }
    const qelmin::ParseReport report = qelmin::loadSong(player->player);
    // The texts and the information are made in place, not assigned: a copy
    // through the stack costs the browser's build code, and the stack their size.
    new (&player->text) qelmin::ConsoleText(qelmin::diagnosticsText(report));
    // For a song that is not playable, rendering gives silence and skip and seek do nothing, but
    // its text and information can still be read.
    player->playable = report.playable;
    player->separation = qelmin::FullSeparation;
    player->volume = qelmin::FullVolume;
    new (&player->info) qelmin::SongInfo(qelmin::readSongInfo(player->player.module));
    qelmin::startTransport(player->transport, player->player, 0);
    return player->playable ? QELMIN_PLAYABLE : QELMIN_EMPTY_SONG;
}

void qelmin_render(qelmin_player* player, int16_t* frames, size_t frame_count)
{
    if (player == nullptr || frames == nullptr) {
        return;
    }
    // Counted before the check below, so that the position also advances through the silence of an
    // unplayable song.
    player->position += frame_count;
    if (!player->playable) {
        std::memset(frames, 0, frame_count * QELMIN_CHANNELS * sizeof *frames);
        return;
    }
    std::size_t samplesLeft = frame_count * QELMIN_CHANNELS;
    while (samplesLeft != 0) {
        if (player->unreadBytes == 0) {
            renderBlock(*player);
        }
        // The unread bytes are the block's last. Were BufferBytes 4096 with 1024 unread, reading
        // would start at byte 3072 with 512 samples at hand; a caller wanting 300 takes 600 bytes
        // and leaves 424.
        std::uint8_t* next = player->block.data() + (BufferBytes - player->unreadBytes);
        std::size_t count = player->unreadBytes / 2;
        count = count < samplesLeft ? count : samplesLeft;
        // Both work in place, so they get just the bytes about to leave. The waiting ones stay
        // unscaled, and a later change of either setting still reaches them.
        qelmin::applySeparation({next, 2 * count}, player->separation);
        qelmin::applyVolume({next, 2 * count}, player->volume);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(frames, next, 2 * count); // the machine's order is the block's, little-endian
            frames += count;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                *frames++ = qelmin::loadSample(next + 2 * i);
            }
        }
        player->unreadBytes -= 2 * count;
        samplesLeft -= count;
    }
    // This comes last, when the blocks up to the new position have been rendered and noted.
    qelmin::followToFrame(player->transport.heard, player->player.module, player->position);
}

const char* qelmin_skip(qelmin_player* player)
{
    if (player == nullptr || !player->playable) {
        return "";
    }
    // `unreadBytes` is left alone, so frames already mixed are still handed out before those of
    // the new entry.
    const std::uint32_t pattern = qelmin::skipEntry(player->transport, player->player);
    new (&player->text) qelmin::ConsoleText(qelmin::skipText(pattern)); // in place, as at load
    // The text replaces the one from loading, and qelmin_text returns it from now on.
    return player->text.c_str();
}

void qelmin_seek(qelmin_player* player, uint64_t frame)
{
    if (player == nullptr || !player->playable) {
        return;
    }
    // The block starts one frame early, so that a new mute mask can render
    // the frame before the next one again.
    const uint64_t early = frame != 0 ? 1 : 0;
    // For frame 1000 the transport goes to 999, while the heard state and the position below are
    // set to 1000.
    qelmin::seekTo(player->transport, player->player, frame - early, frame - early);
    qelmin::followToFrame(player->transport.heard, player->player.module, frame);
    player->position = frame;
    // What was mixed for the old place is dropped.
    player->unreadBytes = 0;
    if (early != 0) {
        renderBlock(*player);
        // Steps over the early frame, so that the next one handed out is `frame` itself. A seek to
        // 0 has no frame before it and leaves the rendering to qelmin_render.
        player->unreadBytes -= qelmin::BytesPerFrame;
    }
}

uint64_t qelmin_position(const qelmin_player* player)
{
    return player != nullptr ? player->position : 0;
}

int qelmin_set_separation(qelmin_player* player, uint32_t percent)
{
    return setPercent(player, &qelmin_player::separation, percent, qelmin::FullSeparation);
}

int qelmin_set_mute_mask(qelmin_player* player, uint32_t mask)
{
    // Refuses a bit for a channel the song lacks: with 4 channels, 15 >> 4 is 0 and passes, but 16
    // >> 4 is 1.
    if (player == nullptr || (mask >> player->player.module.song.channelCount) != 0) {
        return QELMIN_BAD_ARGUMENT;
    }
    if (mask == player->player.muted) {
        return 0;
    }
    player->player.muted = static_cast<qelmin::ChannelMask>(mask);
    // The last block, which holds the frames waiting and the one before
    // them, was mixed with the old mask.
    if (player->transport.written != 0) {
        // `unreadBytes` keeps its value, so reading goes on at the same place in the block, now
        // mixed with the new mask.
        qelmin::renderNewestAgain(player->transport, player->player, player->block);
    }
    return 0;
}

uint32_t qelmin_mute_mask(const qelmin_player* player)
{
    return player != nullptr ? player->player.muted : 0;
}

int qelmin_set_volume(qelmin_player* player, uint32_t percent)
{
    return setPercent(player, &qelmin_player::volume, percent, qelmin::FullVolume);
}

const char* qelmin_text(const qelmin_player* player)
{
    return player != nullptr ? player->text.c_str() : "";
}

uint32_t qelmin_order_index(const qelmin_player* player)
{
    // The replay's place, which runs ahead of the sound; qelmin_heard_order_index gives the one
    // being heard.
    return player != nullptr ? player->player.replay.position.orderIndex : 0;
}

uint32_t qelmin_pattern(const qelmin_player* player)
{
    return player != nullptr ? player->player.module.orderEntry(qelmin_order_index(player)) : 0;
}

uint32_t qelmin_row(const qelmin_player* player)
{
    if (player == nullptr) {
        return 0;
    }
    return qelmin::rowOfRowOffset(player->player.module.song, player->player.replay.position.rowOffset);
}

const char* qelmin_title(const qelmin_player* player)
{
    return player != nullptr ? player->info.title.c_str() : "";
}

uint32_t qelmin_channel_count(const qelmin_player* player)
{
    return player != nullptr ? player->info.channelCount : 0;
}

uint32_t qelmin_sample_count(const qelmin_player* player)
{
    return player != nullptr ? player->info.sampleCount : 0;
}

const char* qelmin_sample_name(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).name.c_str();
}

uint32_t qelmin_sample_length(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).length;
}

uint32_t qelmin_sample_loop_start(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).loopStart;
}

uint32_t qelmin_sample_loop_length(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).loopLength;
}

uint32_t qelmin_sample_volume(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).volume;
}

int32_t qelmin_sample_finetune(const qelmin_player* player, uint32_t sample)
{
    return sampleInfo(player, sample).finetune;
}

uint32_t qelmin_song_length(const qelmin_player* player)
{
    return player != nullptr ? player->info.songLength : 0;
}

uint32_t qelmin_order_entry(const qelmin_player* player, uint32_t index)
{
    // Past the end the answer is 0, which can also be a real entry, so callers should keep `index`
    // below qelmin_song_length.
    return player != nullptr && index < player->info.songLength ? player->info.orders[index] : 0;
}

uint32_t qelmin_pattern_count(const qelmin_player* player)
{
    return player != nullptr ? player->info.patternCount : 0;
}

} // extern "C"
