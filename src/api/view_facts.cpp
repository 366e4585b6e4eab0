// The C API's read-only facts for a player's view: the format tag, what is
// being heard, each channel's state and the patterns' cells.

#include "qelmin.h"

#include "api/player_block.h"
#include "module/pattern_cell.h"

namespace {

// The channel as the last frame handed out plays it; null past the song's channels.
const qelmin::ChannelState* heardChannel(const qelmin_player* player, uint32_t channel)
{
    if (player == nullptr || channel >= player->player.module.song.channelCount) {
        return nullptr;
    }
    return &player->transport.heard.replay.channels[channel];
}

// The cell's fields, in the order below.
enum CellField : unsigned { Period, SampleNumber, Effect, Parameter };

// A field of the cell; 0, as of an empty one, where there is none to read.
// One function for the four keeps the browser's build small.
uint32_t cellField(const qelmin_player* player, uint32_t pattern, uint32_t row, uint32_t channel, CellField field)
{
    if (player == nullptr || row >= qelmin::RowsPerPattern || channel >= player->player.module.song.channelCount) {
        return 0;
    }
    const qelmin::Cell cell = qelmin::patternCell(player->player.module, pattern, row, channel);
    switch (field) {
    case Period: return cell.period;
    case SampleNumber: return cell.sampleNumber;
    case Effect: return cell.effect;
    case Parameter: break;
    }
    return cell.param;
}

} // namespace

extern "C" {

const char* qelmin_format_tag(const qelmin_player* player)
{
    // The tag is given only when the song information marks it as present; otherwise the text is
    // empty.
    return player != nullptr && player->info.tagged ? player->info.tag.c_str() : "";
}

uint32_t qelmin_heard_order_index(const qelmin_player* player)
{
    return player != nullptr ? player->transport.heard.orderIndex : 0;
}

uint32_t qelmin_heard_pattern(const qelmin_player* player)
{
    if (player == nullptr || !player->playable) {
        return 0;
    }
    return qelmin::patternOfRowOffset(player->player.module.song, player->transport.heard.rowOffset);
}

uint32_t qelmin_heard_row(const qelmin_player* player)
{
    if (player == nullptr || !player->playable) {
        return 0;
    }
    return qelmin::rowOfRowOffset(player->player.module.song, player->transport.heard.rowOffset);
}

uint32_t qelmin_channel_sample(const qelmin_player* player, uint32_t channel)
{
    const qelmin::ChannelState* state = heardChannel(player, channel);
    return state != nullptr ? state->sampleNumber : 0;
}

uint32_t qelmin_channel_period16(const qelmin_player* player, uint32_t channel)
{
    const qelmin::ChannelState* state = heardChannel(player, channel);
    return state != nullptr ? state->period16 : 0;
}

uint32_t qelmin_channel_volume(const qelmin_player* player, uint32_t channel)
{
    const qelmin::ChannelState* state = heardChannel(player, channel);
    return state != nullptr ? state->volume : 0;
}

uint32_t qelmin_channel_mix_volume(const qelmin_player* player, uint32_t channel)
{
    // heardChannel would give the heard replay's state, so the range check is repeated here for
    // the rendering replay. The value therefore belongs to the end of the rendered block, not to
    // the frame being heard.
    if (player == nullptr || channel >= player->player.module.song.channelCount) {
        return 0;
    }
    return player->player.replay.channels[channel].mixCurrent; // the rendering replay's: the mixing sets it
}

uint32_t qelmin_frames_ahead(const qelmin_player* player)
{
    // How far the rendering replay's facts, such as qelmin_order_index and
    // qelmin_channel_mix_volume, run ahead of the heard ones: after 100 frames of a fresh
    // 2048-frame block, 1948.
    return player != nullptr ? static_cast<uint32_t>(player->unreadBytes / qelmin::BytesPerFrame) : 0;
}

uint32_t qelmin_cell_period(const qelmin_player* player, uint32_t pattern, uint32_t row, uint32_t channel)
{
    return cellField(player, pattern, row, channel, Period);
}

uint32_t qelmin_cell_sample(const qelmin_player* player, uint32_t pattern, uint32_t row, uint32_t channel)
{
    return cellField(player, pattern, row, channel, SampleNumber);
}

uint32_t qelmin_cell_effect(const qelmin_player* player, uint32_t pattern, uint32_t row, uint32_t channel)
{
    return cellField(player, pattern, row, channel, Effect);
}

uint32_t qelmin_cell_parameter(const qelmin_player* player, uint32_t pattern, uint32_t row, uint32_t channel)
{
    return cellField(player, pattern, row, channel, Parameter);
}

} // extern "C"
