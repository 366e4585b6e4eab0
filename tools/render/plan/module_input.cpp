/*
 * Reads a module's bytes, loads them into a player that is used again and again, and works out
 * which songs to render, how many frames each takes and how they are tagged. A failure travels as
 * text in the `error` of the file or of the prepared result, with a status beside it, and each
 * step stops at the first one. Loading comes before everything else that uses the player, since it
 * clears what the last module left; choosing and measuring songs then work on that same player.
 */
#include "plan/module_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include <sys/stat.h>

#include "command_options/channel_list.h"
#include "plan/encode_settings.h"
#include "console_text/info_table.h"
#include "module/song_info.h"
#include "output/song_parts.h"
#include "output/song_pass.h"
#include "plan/pcm_stream.h"
#include "plan/song_choice.h"
#include "command_options/song_time.h"

namespace qelmin::render {
namespace {

// What every output of `input` says of itself.
Tags tagsFor(const Module& module, const std::string& input)
{
    const SongInfo song = readSongInfo(module);
    Tags tags;
    tags.title = song.title.c_str();
    if (tags.title.empty()) {
        tags.title = std::filesystem::path{input}.filename().string();
    }
    tags.encoder = "qelmin-render " QELMIN_VERSION_TEXT;
    // Unnamed samples are skipped but still counted, so a name keeps its slot's number: with slots
    // 1 and 3 named, the comment's lines start with 1 and 3.
    for (unsigned i = 0; i < song.sampleCount; ++i) {
        if (song.samples[i].name.utf8[0] != '\0') {
            if (!tags.comment.empty()) {
                tags.comment += '\n';
            }
            tags.comment += std::to_string(i + 1);
            tags.comment += ' ';
            tags.comment += song.samples[i].name.c_str();
        }
    }
    return tags;
}

// The songs of the module loaded into `player` that the options ask for,
// each still to be measured; none, with the reason, where --subsong names
// none it holds.
std::vector<SongToRender> songsAsked(const Player& player, const std::string& input, const Options& options,
                                     std::string& error)
{
    // Without --subsong the one default entry stands for the whole song: number 0, from order 0.
    if (!options.subsong) {
        return {SongToRender{}};
    }
    const SongParts parts = findSongParts(player, PassLimit);
    SongChoice choice = chooseSongs(*options.subsong, parts.count, input);
    error = std::move(choice.error);
    std::vector<SongToRender> songs;
    for (const unsigned number : choice.numbers) {
        // Song numbers start at 1 and the parts at 0. The frames stay 0 until measureSong sets
        // them.
        songs.push_back({number, parts.parts[number - 1].startOrder, 0});
    }
    return songs;
}

// Sets the frames of `song`'s render as the options ask, measuring its
// passes with `player` from the song's start; the reason where it has none.
std::string measureSong(Player& player, const std::string& input, const Options& options, SongToRender& song)
{
    // A length given in frames is taken as it is: nothing is measured, and the start frame is not
    // taken off it.
    if (options.frames) {
        song.frames = *options.frames;
        return {};
    }
    startSongPart(player, song.startOrder);
    const std::uint64_t end = measurePasses(player.module, player.replay, options.loops, options.loops * PassLimit).frames;
    // A start exactly at the end fails too, as it would leave 0 frames. With an end of 441,000, a
    // start of 44,100 leaves 396,900.
    if (options.startFrame >= end) {
        std::string which = "'" + input + "'";
        if (song.number != 0) {
            which += " song " + std::to_string(song.number);
        }
        return which + " ends at " + songTimeText(end).c_str() + " (" + std::to_string(end) +
               " frames), before the --start of " + songTimeText(options.startFrame).c_str();
    }
    song.frames = end - options.startFrame;
    return {};
}

} // namespace

ModuleFile readModuleFile(const std::string& name)
{
    ModuleFile file;
    std::FILE* stream = std::fopen(name.c_str(), "rb");
    if (stream == nullptr) {
        file.error = "cannot read '" + name + "': " + std::strerror(errno);
        return file;
    }
    // In steps, as a file's size is not known before it is read (a pipe),
    // and most are far smaller than an image.
    constexpr std::size_t ReadStep = 64 * 1024;
    // A full step means there may be more; a short one ends the loop. A file of 100,000 bytes is
    // read as 65,536 and then 34,464.
    for (std::size_t read = ReadStep; read == ReadStep && file.bytes.size() < ModuleImageSize;) {
        const std::size_t had = file.bytes.size();
        file.bytes.resize(std::min(had + ReadStep, ModuleImageSize));
        read = std::fread(file.bytes.data() + had, 1, file.bytes.size() - had, stream);
        // Drops the part of the step that fread did not fill, so that the size is the count of
        // bytes read.
        file.bytes.resize(had + read);
    }
    // Cut at the image's capacity, as the player does.
    file.cut = file.bytes.size() == ModuleImageSize && std::fgetc(stream) != EOF;
    struct stat status {};
    // Asked of the open stream, not the name, so it describes the file these bytes came from. If
    // fstat fails, the file counts as one that cannot be read again and its bytes are kept.
    file.again = ::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
    // A failed read ends the loop with a short count just as the end of the file does; ferror
    // tells the two apart.
    if (std::ferror(stream) != 0) {
        file.error = "cannot read '" + name + "': " + std::strerror(errno);
    }
    std::fclose(stream);
    return file;
}

std::unique_ptr<ReusedPlayer, FreeMemory> makeReusedPlayer()
{
    // All zeros is the fresh state: calloc's pages are, without writing them.
    auto* const reused = static_cast<ReusedPlayer*>(std::calloc(1, sizeof(ReusedPlayer)));
    if (reused == nullptr) {
        throw std::bad_alloc{};
    }
    // The memory came from calloc, so it must go back through free, which FreeMemory does; the
    // default deleter would call delete on it.
    return std::unique_ptr<ReusedPlayer, FreeMemory>{reused};
}

Prepared load(ReusedPlayer& reused, const ModuleFile& file)
{
    Player& player = reused.player;
    // Needs the extent the last load wrote, so imageWritten may be reset only after this call. It
    // stays 0 when the file has an error, as nothing is copied then.
    clearPlayer(player, reused.imageWritten);
    reused.imageWritten = 0;
    Prepared loaded;
    loaded.error = file.error;
    loaded.cut = file.cut;
    loaded.loaded = loaded.error.empty();
    if (loaded.loaded) {
        // Relies on the bytes fitting the image, which readModuleFile ensures by stopping at
        // ModuleImageSize.
        std::copy(file.bytes.begin(), file.bytes.end(), player.module.image.bytes.begin());
        reused.imageWritten = file.bytes.size();
        loaded.report = loadSong(player);
    }
    return loaded;
}

std::optional<ModuleFile> keptFor(ModuleFile&& file)
{
    // Where the bytes are kept they are moved out of `file`, so whoever calls this must have
    // prepared the module from it already.
    if (file.again) {
        return std::nullopt;
    }
    return std::move(file);
}

ModuleFile readAgain(const std::string& name, const std::optional<ModuleFile>& kept)
{
    // The kept bytes are copied, so the plan still holds them afterwards.
    return kept ? *kept : readModuleFile(name);
}

Prepared prepare(ReusedPlayer& reused, const std::string& input, const ModuleFile& file, const Options& options)
{
    Prepared prepared = load(reused, file);
    Player& player = reused.player;
    if (!prepared.loaded) {
        return prepared;
    }
    if (!prepared.report.playable) {
        prepared.error = "'" + input + "' holds an empty song (song length 0): nothing to render";
        return prepared;
    }
    const unsigned channels = prepared.report.channelCount;
    // Checking the highest channel named in either mask is enough. On a module of 4 channels,
    // soloing 6 fails here; channels count from 1 in the message and from 0 in the mask. A channel
    // in both masks is reported as muted.
    if (const unsigned named = highestChannel(options.mute | options.solo); named > channels) {
        prepared.error = "'" + input + "' has " + std::to_string(channels) + " channels: it has no channel " +
                         std::to_string(named) + " to " + (inMask(options.mute, named - 1) ? "mute" : "solo");
        prepared.status = 2;
        return prepared;
    }
    // Set after the load, which clears the player.
    player.muted = mutedFor(options.mute, options.solo);
    prepared.songs = songsAsked(player, input, options, prepared.error);
    if (!prepared.error.empty()) {
        prepared.status = 2;
        return prepared;
    }
    const EncodeSettings& settings = options.encode;
    const FileFormat& format = *settings.format;
    // The format is asked with the bytes of one stereo frame: 4 at 16 bits, 6 at 24. A format
    // without a limit gets the largest count there is.
    const std::uint64_t most = format.mostFrames ? format.mostFrames(2 * settings.bits / 8) : UINT64_MAX;
    for (SongToRender& song : prepared.songs) {
        prepared.error = measureSong(player, input, options, song);
        // The limit applies to frames at the output's rate, not the render's: 441,000 rendered
        // frames are 480,000 at 48,000 Hz.
        if (prepared.error.empty() && framesAtRate(song.frames, settings.rate) > most) {
            std::string kind{format.name}; // a file is called by its format's name in capitals: "a WAV file"
            std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
            prepared.error = "a " + kind + " file holds at most " + std::to_string(most) + " frames; use --raw for more";
        }
        // One song that fails stops the whole input, and the songs after it are left unmeasured.
        if (!prepared.error.empty()) {
            return prepared;
        }
    }
    prepared.tags = tagsFor(player.module, input);
    return prepared;
}

} // namespace qelmin::render
