/*
 * Turns the play options into a list of songs and brings the next playable one into the player.
 * loadTurn takes the index from songOfTurn, clears the player, reads that file and has
 * whyNotPlayable parse and judge it. An empty text from there means the song can play; any other
 * text is the reason to step the order and try again. The order and the count of image bytes
 * written live in SongList, so they carry over from one load to the next.
 */
#include "shell/song_list.h"

#include "console_text/console_text.h"
#include "console_text/text_line.h"
#include "module/not_a_module.h"
#include "output/song_pass.h"

namespace qelmin::shell {
namespace {

using Told = TextLine<4400>; // a file name as long as the system allows

// Why the song file `name`, read into `player`, cannot play; "" when it can.
Told whyNotPlayable(const char* name, Player& player, SongParts& parts, std::uint64_t fileSize, unsigned song)
{
    Told told;
    const ParseReport report = loadSong(player);
    const ModuleVerdict verdict = judgeModuleFile(player.module, report, fileSize);
    switch (verdict.reason) {
    case NotAModule::None: break;
    case NotAModule::OtherFormat:
        return told.add("'%s' is a module of another format (%s), not MOD", name, verdict.format);
    case NotAModule::ShorterThanHeader:
        return told.add("'%s' is too short for a module (%llu bytes)", name, static_cast<unsigned long long>(fileSize));
    case NotAModule::EmptySong: return told.add("'%s' holds an empty song (song length 0): nothing to play", name);
    case NotAModule::ShorterThanContent:
        return told.add("'%s' is no module: %llu bytes, where its header asks for %llu", name,
                        static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(verdict.neededSize));
    }
    parts = findSongParts(player, PassLimit);
    // The parts are counted only once the module is accepted. `parts` is already overwritten when
    // the song is refused here.
    if (song > parts.count) {
        return told.add("--subsong %u: '%s' holds %u song%s", song, name, parts.count, parts.count == 1 ? "" : "s");
    }
    // Reached only by a song that plays, so a refused one gives its single reason and no parse
    // diagnostics.
    const ConsoleText diagnostics = diagnosticsText(report);
    platform::writeConsole(diagnostics.c_str(), diagnostics.length);
    return told;
}

} // namespace

SongList songListOf(const platform::PlayOptions& options)
{
    return {{platform::songFileCount(), options.shuffle, options.repeat, options.seed, 0, 0}, options, 0};
}

bool playsInTurn(const SongList& list)
{
    return list.order.count > 1 || list.options.loopsGiven;
}

unsigned passesOfEachSong(const SongList& list)
{
    return playsInTurn(list) ? list.options.loops : 0;
}

std::uint64_t framesOfTurn(const SongList& list, const Module& module, const ReplayState& start)
{
    const unsigned passes = passesOfEachSong(list);
    // Zero passes means for ever, so it is tested before measuring. The frame limit grows with the
    // passes: 3 passes may take up to 3 * PassLimit frames.
    return passes == 0 ? EndlessTurn : measurePasses(module, start, passes, passes * PassLimit).frames;
}

bool loadTurn(SongList& list, Player& player, SongParts& parts, bool backwards)
{
    // A whole round of failures in a row: none of the list can play.
    for (unsigned failures = 0; failures < list.order.count; ++failures) {
        const char* name = platform::songFileName(songOfTurn(list.order));
        std::uint64_t fileSize = 0;
        Told told;
        const ChannelMask muted = player.muted; // set by the keys, carried over
        // Uses the count left by the previous load, so it must run before imageBytesWritten is set
        // for this file.
        clearPlayer(player, list.imageBytesWritten);
        player.muted = muted;
        const bool read = platform::readModuleFile(name, player.module.image.bytes, fileSize);
        const std::size_t imageSize = player.module.image.bytes.size();
        // A failed read may have left bytes anywhere in the image, so the whole image then counts
        // as written, as it does for a file that fills it.
        list.imageBytesWritten = read && fileSize < imageSize ? static_cast<std::size_t>(fileSize) : imageSize;
        if (!read) {
            told.add("cannot open '%s'", name);
            if (const char* reason = platform::failureReason(); *reason != '\0') {
                told.add(": %s", reason);
            }
        } else {
            told = whyNotPlayable(name, player, parts, fileSize, list.options.song);
        }
        if (told.size() == 0) {
            return true;
        }
        // Named in the first round only: a repeated list would tell it again every round.
        if (list.order.round == 0) {
            platform::writeNoticeLine(Told{}.add("qelmin: %s; skipped", told.c_str()).view());
        }
        // Runs after the last allowed failure too: with 3 unplayable songs and repeat, starting at
        // turn 0 of round 0, the order ends at turn 0 of round 1.
        if (!(backwards ? moveBack(list.order) : moveOn(list.order))) {
            return false;
        }
    }
    return false;
}

} // namespace qelmin::shell
