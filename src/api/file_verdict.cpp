// The C API's word on files that are no MOD module: the core's rule, applied
// to the module a player loaded.

#include "qelmin.h"

#include "api/player_block.h"
#include "module/not_a_module.h"

namespace {

// The block keeps what the rule reads of the load's report: the layout's
// sample count and whether the song plays.
qelmin::ModuleVerdict verdictOf(const qelmin_player& player, uint64_t size)
{
    const qelmin::Module& module = player.player.module;
    const qelmin::ParseReport report{module.song.channelCount, module.song.slotCount, {}, player.playable};
    return qelmin::judgeModuleFile(module, report, size);
}

} // namespace

extern "C" {

int qelmin_file_verdict(const qelmin_player* player, uint64_t size)
{
    if (player == nullptr) {
        return QELMIN_BAD_ARGUMENT;
    }
    switch (verdictOf(*player, size).reason) {
    case qelmin::NotAModule::None:
        return QELMIN_MOD_MODULE;
    case qelmin::NotAModule::OtherFormat:
        return QELMIN_OTHER_FORMAT;
    case qelmin::NotAModule::ShorterThanHeader:
        return QELMIN_SHORTER_THAN_HEADER;
    case qelmin::NotAModule::EmptySong:
        return QELMIN_EMPTY_SONG;
    case qelmin::NotAModule::ShorterThanContent:
        return QELMIN_SHORTER_THAN_CONTENT;
    }
    return QELMIN_MOD_MODULE;
}

const char* qelmin_file_format(const qelmin_player* player, uint64_t size)
{
    const char* format = player != nullptr ? verdictOf(*player, size).format : nullptr;
    return format != nullptr ? format : "";
}

uint64_t qelmin_file_described_size(const qelmin_player* player, uint64_t size)
{
    return player != nullptr ? verdictOf(*player, size).neededSize : 0;
}

} // extern "C"
