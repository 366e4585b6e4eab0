/*
 * Turns a named file into a loaded player plus the facts a render needs: its length in frames, its
 * tags, or the reason it can't be rendered. load() reads the bytes into the player's own image and
 * parses them only if the read went well. prepare() builds on it, checking the options against the
 * module before it sets the length.
 */
#include "module_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "channel_list.h"
#include "encode_settings.h"
#include "console_text/info_table.h"
#include "module/song_info.h"
#include "output/song_pass.h"
#include "pcm_stream.h"
#include "song_time.h"
#include "wav_header.h"

namespace qelmin::render {
namespace {

struct ModuleRead {
    std::string error; // empty when the file was read
    bool cut = false;  // the file holds more than the image
};

// Reads the file into the image, cut at the image's capacity as the player does.
ModuleRead readModule(const std::string& name, std::span<std::uint8_t> image)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return {"cannot read '" + name + "': " + std::strerror(errno)};
    }
    ModuleRead result;
    // One byte more is tried only when the image is full, so a file of exactly its size isn't
    // called cut.
    const bool filled = std::fread(image.data(), 1, image.size(), file) == image.size();
    result.cut = filled && std::fgetc(file) != EOF;
    // Checked after both reads, since a short count alone doesn't tell a read error from the end
    // of the file.
    if (std::ferror(file) != 0) {
        result.error = "cannot read '" + name + "': " + std::strerror(errno);
    }
    std::fclose(file);
    return result;
}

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
    for (unsigned i = 0; i < song.sampleCount; ++i) {
        if (song.samples[i].name.utf8[0] != '\0') {
            if (!tags.comment.empty()) {
                tags.comment += '\n';
            }
            // Numbered by place in the module, not among the named: if only samples 1 and 3 have
            // names, the lines start with 1 and 3.
            tags.comment += std::to_string(i + 1);
            tags.comment += ' ';
            tags.comment += song.samples[i].name.c_str();
        }
    }
    return tags;
}

} // namespace

Prepared load(Player& player, const std::string& input)
{
    // Starting over keeps the module, mutes and replay state of an earlier input out of this one.
    player = Player{};
    Prepared loaded;
    const ModuleRead read = readModule(input, player.module.image.bytes);
    loaded.error = read.error;
    loaded.cut = read.cut;
    loaded.loaded = loaded.error.empty();
    if (loaded.loaded) {
        loaded.report = loadSong(player);
    }
    return loaded;
}

// Failures after loading leave `loaded` true, so `error` is what tells whether there is something
// to render.
Prepared prepare(Player& player, const std::string& input, const Options& options)
{
    Prepared prepared = load(player, input);
    if (!prepared.loaded) {
        return prepared;
    }
    if (!prepared.report.playable) {
        prepared.error = "'" + input + "' holds an empty song (song length 0): nothing to render";
        return prepared;
    }
    const unsigned channels = prepared.report.channelCount;
    // Checking the highest channel named covers them all: with 4 channels, --mute 5 fails here. A
    // channel in both masks is reported under mute.
    if (const unsigned named = highestChannel(options.mute | options.solo); named > channels) {
        prepared.error = "'" + input + "' has " + std::to_string(channels) + " channels: it has no channel " +
                         std::to_string(named) + " to " + (inMask(options.mute, named - 1) ? "mute" : "solo");
        prepared.status = 2;
        return prepared;
    }
    player.muted = mutedFor(options.mute, options.solo);
    // An explicit length is taken as it is, without measuring the song, so it may run past the
    // song's end and isn't shortened by the start.
    if (options.frames) {
        prepared.frames = *options.frames;
    } else {
        // The limit grows with the passes asked for, so each has its own allowance.
        const std::uint64_t end = measurePasses(player.module, player.replay, options.loops, options.loops * PassLimit).frames;
        // A start right at the end is refused too, as it would leave no frames.
        if (options.startFrame >= end) {
            prepared.error = "'" + input + "' ends at " + songTimeText(end).c_str() + " (" + std::to_string(end) +
                             " frames), before the --start of " + songTimeText(options.startFrame).c_str();
            return prepared;
        }
        prepared.frames = end - options.startFrame;
    }
    const EncodeSettings settings = encodeSettings(options);
    // Two channels of 16 bits make 4 bytes a frame. The length is converted to the output rate
    // first, because the file holds frames at that rate.
    if (const std::uint64_t most = maxWavFrames(2 * settings.bits / 8);
        settings.format == FileFormat::Wav && framesAtRate(prepared.frames, settings.rate) > most) {
        prepared.error = "a WAV file holds at most " + std::to_string(most) + " frames; use --raw for more";
    }
    prepared.tags = tagsFor(player.module, input);
    return prepared;
}

} // namespace qelmin::render
