// The C API: one caller-provided block holds a Player, the console text and
// the block of frames being handed out.

#include "qelmin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "console_text/console_text.h"
#include "output/player.h"
#include "output/render_buffer.h"
#include "replay/replay.h"

struct qelmin_player {
    qelmin::Player player;
    qelmin::ConsoleText text; // of the last load or skip
    // renderBuffer makes 2048 frames at a time; callers ask for any count, so
    // the rest of the last block waits here for the next call.
    std::array<std::uint8_t, qelmin::BufferBytes> block;
    std::size_t unreadBytes; // at the end of `block`
    bool playable;
};

namespace {

using qelmin::BufferBytes;

static_assert(QELMIN_IMAGE_CAPACITY == qelmin::ModuleImageSize);
static_assert(QELMIN_FRAMES_PER_SECOND == qelmin::FramesPerSecond);

bool isAligned(const void* memory)
{
    return reinterpret_cast<std::uintptr_t>(memory) % alignof(qelmin_player) == 0;
}

std::int16_t sampleAt(const std::uint8_t* littleEndian)
{
    return static_cast<std::int16_t>(littleEndian[0] | littleEndian[1] << 8);
}

} // namespace

extern "C" {

size_t qelmin_player_size(void)
{
    return sizeof(qelmin_player);
}

size_t qelmin_player_alignment(void)
{
    return alignof(qelmin_player);
}

int qelmin_load(qelmin_player* player, const void* bytes, size_t size)
{
    if (player == nullptr || !isAligned(player) || (bytes == nullptr && size != 0)) {
        return QELMIN_BAD_ARGUMENT;
    }
    player = new (player) qelmin_player{}; // the start state, zeros throughout
    qelmin::ModuleImage& image = player->player.module.image;
    if (size != 0) {
        std::memcpy(image.bytes.data(), bytes, size < image.bytes.size() ? size : image.bytes.size());
    }
    const qelmin::ParseReport report = qelmin::loadSong(player->player);
    player->text = qelmin::diagnosticsText(report);
    player->playable = report.playable;
    return player->playable ? QELMIN_PLAYABLE : QELMIN_EMPTY_SONG;
}

void qelmin_render(qelmin_player* player, int16_t* frames, size_t frame_count)
{
    if (player == nullptr || frames == nullptr) {
        return;
    }
    if (!player->playable) {
        std::memset(frames, 0, frame_count * QELMIN_CHANNELS * sizeof *frames);
        return;
    }
    std::size_t samplesLeft = frame_count * QELMIN_CHANNELS;
    while (samplesLeft != 0) {
        if (player->unreadBytes == 0) {
            qelmin::renderBuffer(player->player, player->block);
            player->unreadBytes = BufferBytes;
        }
        const std::uint8_t* next = player->block.data() + (BufferBytes - player->unreadBytes);
        std::size_t count = player->unreadBytes / 2;
        count = count < samplesLeft ? count : samplesLeft;
        for (std::size_t i = 0; i < count; ++i) {
            *frames++ = sampleAt(next + 2 * i);
        }
        player->unreadBytes -= 2 * count;
        samplesLeft -= count;
    }
}

const char* qelmin_skip(qelmin_player* player)
{
    if (player == nullptr || !player->playable) {
        return "";
    }
    player->text = qelmin::skipText(qelmin::skipToNextOrder(player->player.replay, player->player.module));
    return player->text.c_str();
}

const char* qelmin_text(const qelmin_player* player)
{
    return player != nullptr ? player->text.c_str() : "";
}

uint32_t qelmin_order_index(const qelmin_player* player)
{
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
    const qelmin::Module& module = player->player.module;
    const std::uint32_t rowBytes = module.song.channelCount * qelmin::CellSize;
    return player->player.replay.position.rowOffset / rowBytes % qelmin::RowsPerPattern;
}

} // extern "C"
