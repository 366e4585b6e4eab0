#include "render_job.h"

#include <filesystem>

#include "command_options/channel_list.h"
#include "console_text/console_text.h"
#include "encode_settings.h"
#include "encoder.h"
#include "loudness.h"
#include "note_outputs.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "output_file.h"
#include "pcm_stream.h"

namespace qelmin::render {
namespace {

std::string messageLine(const std::string& message)
{
    return "qelmin-render: " + message + "\n";
}

bool sameFile(const std::string& first, const std::string& second)
{
    std::error_code ignored;
    return std::filesystem::equivalent(first, second, ignored);
}

// FLAC, Opus and Vorbis carry ReplayGain tags.
bool carriesReplayGain(FileFormat format)
{
    return format == FileFormat::Flac || format == FileFormat::Opus || format == FileFormat::Vorbis;
}

// The gain that brings what was measured to the reference; none for
// silence, which has no loudness.
std::optional<ReplayGain> replayGainOf(const Loudness& loudness)
{
    if (!loudness.integrated) {
        return std::nullopt;
    }
    return ReplayGain{ReplayGainReference - *loudness.integrated, loudness.samplePeak};
}

// `module` loaded afresh into `reused`, placed where the render of `song`
// starts, with `muted` left out of the mix.
Player& placedForRender(ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted, const SongToRender& song,
                        const Options& options)
{
    (void)load(reused, module); // its report is the one checked before the first pass
    Player& player = reused.player;
    startSongPart(player, song.startOrder);
    player.muted = muted;
    seekAhead(player, options.startFrame);
    return player;
}

// One pass over the render of `song` of `module`, each block of the output
// handed to `take`, which returns an error or empty. A pass gives the same
// samples every time.
template <class Take>
std::string streamPass(ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted, const SongToRender& song,
                       const Options& options, std::atomic<std::uint64_t>& framesDone, Take take)
{
    Player& player = placedForRender(reused, module, muted, song, options);
    const EncodeSettings settings = encodeSettings(options);
    PcmStream stream{player, song.frames, {settings.rate, settings.bits, options.separation, options.volume}};
    if (!stream.error().empty()) {
        return stream.error();
    }
    std::uint64_t counted = 0;
    for (PcmBlock block = stream.next(); !block.empty(); block = stream.next()) {
        if (std::string error = take(block); !error.empty()) {
            return error;
        }
        framesDone += stream.renderFramesDone() - counted;
        counted = stream.renderFramesDone();
    }
    return {};
}

// Writes one output. Where it carries ReplayGain, that is measured on the
// samples as they are encoded and added after the audio to a FLAC file
// being written to a file; otherwise, as the tags come before the audio, on
// a pass of its own first.
std::string writeOutput(OutputFile& output, ReusedPlayer& player, const ModuleFile& module, ChannelMask muted,
                        const Prepared& prepared, const SongToRender& song, const Options& options,
                        std::atomic<std::uint64_t>& framesDone)
{
    const EncodeSettings settings = encodeSettings(options);
    const bool measured = carriesReplayGain(settings.format);
    const bool tagAfter = settings.format == FileFormat::Flac && output.temporaryFile() != nullptr;
    LoudnessMeter meter{settings.rate, settings.bits, false};
    Tags tags = prepared.tags;
    if (measured && !tagAfter) {
        const std::string error = streamPass(player, module, muted, song, options, framesDone,
                                             [&meter](const PcmBlock& block) {
                                                 meter.add(block.samples());
                                                 return std::string{};
                                             });
        if (!error.empty()) {
            return error;
        }
        tags.replayGain = replayGainOf(meter.result());
    }
    std::string error;
    const auto encoder = makeEncoder(settings, tags, framesAtRate(song.frames, settings.rate), output, error);
    if (!encoder) {
        return error;
    }
    error = streamPass(player, module, muted, song, options, framesDone, [&](const PcmBlock& block) {
        if (tagAfter) {
            meter.add(block.samples());
        }
        return encoder->write(block);
    });
    if (error.empty()) {
        error = encoder->finish();
    }
    if (const auto gain = replayGainOf(meter.result()); error.empty() && tagAfter && gain) {
        error = addFlacReplayGain(*output.temporaryFile(), *gain);
    }
    return error.empty() ? output.commit() : error;
}

// Writes the notes of one output, for the formats that hold them.
std::string writeNotes(OutputFile& output, ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted,
                       const SongToRender& song, const Options& options, std::atomic<std::uint64_t>& framesDone)
{
    Player& player = placedForRender(reused, module, muted, song, options);
    const std::string error = options.format == FileFormat::Events
                                  ? writeEventLines(output, player, song.frames, muted, framesDone)
                                  : writeMidiFile(output, player, song.frames, muted, framesDone);
    return error.empty() ? output.commit() : error;
}

std::string wroteLine(const std::string& name, std::uint64_t renderFrames, const Options& options)
{
    const unsigned rate = encodeSettings(options).rate;
    const std::uint64_t frames = framesAtRate(renderFrames, rate);
    char line[64];
    std::snprintf(line, sizeof line, "': %.2f s, %llu frames\n", static_cast<double>(frames) / rate,
                  static_cast<unsigned long long>(frames));
    return "wrote '" + name + line;
}

} // namespace

unsigned passesPerOutput(const Options& options)
{
    // FLAC takes two only where it cannot go back to its header: standard
    // output (or a device or pipe named as the output, for which the bar
    // then ends at half).
    if (options.format == FileFormat::Flac) {
        return options.output == "-" ? 2 : 1;
    }
    return carriesReplayGain(options.format) ? 2 : 1;
}

InputPlan planInput(const std::string& input, const Options& options, ReusedPlayer& player)
{
    ModuleFile file = readModuleFile(input);
    InputPlan plan{prepare(player, input, file, options), keptFor(std::move(file)), {}, 0};
    if (plan.prepared.error.empty()) {
        std::vector<unsigned> songNumbers;
        for (const SongToRender& song : plan.prepared.songs) {
            songNumbers.push_back(song.number);
        }
        plan.outputs = outputsFor(options, input, plan.prepared.report.channelCount, songNumbers);
        for (const OutputName& output : plan.outputs) {
            plan.frames += plan.prepared.songs[output.song].frames * passesPerOutput(options);
        }
    }
    return plan;
}

InputReport renderInput(const std::string& input, const Options& options, const InputPlan& plan,
                        const std::string& clash, ReusedPlayer& player, std::atomic<std::uint64_t>& framesDone)
{
    InputReport report;
    const auto fail = [&report](const std::string& message, int status = 1) {
        report.messages += messageLine(message);
        report.status = std::max(report.status, status);
        return report;
    };
    if (!clash.empty()) {
        return fail(clash);
    }
    const Prepared& prepared = plan.prepared;
    if (prepared.loaded && !options.quiet) {
        if (prepared.cut) {
            report.messages += messageLine("'" + input + "' is cut at " + std::to_string(ModuleImageSize) +
                                           " bytes, the most a module can hold; the rest is not rendered");
        }
        // The player's console lines, on standard error.
        report.messages += diagnosticsText(prepared.report).view();
        // Any file reads as a 15-sample module; a file that is no module at
        // all would otherwise give minutes of silence and success.
        if (prepared.report.slotCount != SampleSlotCount) {
            report.messages += messageLine("no format tag: read as a 15-sample module");
        }
    }
    if (!prepared.error.empty()) {
        return fail(prepared.error, prepared.status);
    }
    // The module each output's passes load afresh: read again (a pipe's
    // bytes kept from the plan), as a module image is too big to keep for
    // every input planned, and once, so that every pass plays the same.
    const ModuleFile module = readAgain(input, plan.kept);
    if (const Prepared again = load(player, module); !again.error.empty()) {
        return fail(again.error);
    } else if (again.report.channelCount != prepared.report.channelCount || !again.report.playable) {
        return fail("'" + input + "' changed while it was rendered");
    }
    const ChannelMask unheard = mutedFor(options.mute, options.solo);
    for (const OutputName& planned : plan.outputs) {
        const std::string& name = planned.name;
        if (name != "-" && sameFile(input, name)) {
            return fail("the output '" + name + "' is the input module; name another with -o");
        }
        const ChannelMask muted = planned.channel != 0 ? static_cast<ChannelMask>(~(1u << (planned.channel - 1))) : unheard;
        const SongToRender& song = prepared.songs[planned.song];
        OutputFile output;
        std::string error = output.open(name);
        if (error.empty()) {
            error = holdsNotes(options.format)
                        ? writeNotes(output, player, module, muted, song, options, framesDone)
                        : writeOutput(output, player, module, muted, prepared, song, options, framesDone);
        }
        if (!error.empty()) {
            return fail(error);
        }
        if (!options.quiet && name != "-") {
            report.messages += wroteLine(name, song.frames, options);
        }
    }
    return report;
}

} // namespace qelmin::render
