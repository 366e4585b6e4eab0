// The C API's rendering of every channel apart, in one pass.

#include "qelmin.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "api/player_block.h"
#include "output/channel_frames.h"
#include "output/output_volume.h"
#include "output/sample_bytes.h"
#include "output/seek_ahead.h"
#include "output/stereo_separation.h"

namespace {

// Finishes frames the core wrote in place: the separation and volume, and
// the machine's byte order.
void finish(const qelmin_player& player, std::uint8_t* bytes, std::size_t frames)
{
    const std::size_t samples = frames * QELMIN_CHANNELS;
    // Both calls take bytes, hence two per sample, and both run before the loop below changes the
    // byte order they work on.
    qelmin::applySeparation({bytes, 2 * samples}, player.separation);
    qelmin::applyVolume({bytes, 2 * samples}, player.volume);
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < samples; ++i) {
            // Reads the sample from its stored bytes as a number, then writes it back in native
            // order over the same two bytes.
            const std::int16_t sample = qelmin::loadSample(bytes + 2 * i);
            std::memcpy(bytes + 2 * i, &sample, sizeof sample);
        }
    }
}

} // namespace

extern "C" {

// Play does not move: position, unreadBytes and the waiting block stay untouched. Each buffer must
// hold frame_count frames; mix may be null.
int qelmin_render_channels(qelmin_player* player, uint64_t frame, size_t frame_count, int16_t* const* channels,
                           int16_t* mix)
{
    if (player == nullptr || channels == nullptr) {
        return QELMIN_BAD_ARGUMENT;
    }
    const unsigned channelCount = qelmin_channel_count(player);
    // All pointers are checked before anything is written, so a refused call leaves every buffer
    // as it was.
    for (unsigned c = 0; c < channelCount; ++c) {
        if (channels[c] == nullptr) {
            return QELMIN_BAD_ARGUMENT;
        }
    }
    const std::size_t bytes = frame_count * qelmin::BytesPerFrame;
    // A song that can't play gives silence and still counts as success.
    if (!player->playable) {
        for (unsigned c = 0; c < channelCount; ++c) {
            std::memset(channels[c], 0, bytes);
        }
        if (mix != nullptr) {
            std::memset(mix, 0, bytes);
        }
        return 0;
    }
    // Rendered as after a seek from the song's start, with the replay and
    // render memory of play kept aside and put back after.
    qelmin::Player& core = player->player;
    // These must be copies, since core is overwritten in place just below.
    const qelmin::ReplayState playReplay = core.replay;
    const qelmin::RenderMemory playRender = core.render;
    core.replay = player->transport.partStart.replay;
    core.render = {};
    qelmin::ChannelRenderMemory memory{};
    // Brings the core and the per-channel memory to `frame` together; the loop then carries both
    // on from piece to piece.
    qelmin::seekAhead(core, frame, &memory);
    std::uint8_t* outputs[qelmin::MaxChannelCount];
    for (std::size_t done = 0; done < frame_count;) {
        // With frame_count at FramesPerBuffer + 10, the loop runs twice, for FramesPerBuffer
        // frames and then 10; with 0 it never runs.
        const std::size_t frames = frame_count - done < qelmin::FramesPerBuffer ? frame_count - done
                                                                                 : qelmin::FramesPerBuffer;
        for (unsigned c = 0; c < channelCount; ++c) {
            // `done` counts frames but the pointer steps by samples, hence the factor.
            outputs[c] = reinterpret_cast<std::uint8_t*>(channels[c] + QELMIN_CHANNELS * done);
        }
        std::uint8_t* mixOutput = mix != nullptr ? reinterpret_cast<std::uint8_t*>(mix + QELMIN_CHANNELS * done) : nullptr;
        qelmin::renderChannelFrames(core, memory, outputs, mixOutput, frames);
        // Only the piece just rendered is finished, as a second go would apply the volume twice.
        for (unsigned c = 0; c < channelCount; ++c) {
            finish(*player, outputs[c], frames);
        }
        if (mixOutput != nullptr) {
            finish(*player, mixOutput, frames);
        }
        done += frames;
    }
    // Every path that replaced the state must reach these lines, or play would go on from the
    // wrong place.
    core.replay = playReplay;
    core.render = playRender;
    return 0;
}

} // extern "C"
