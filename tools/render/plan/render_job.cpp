#include "plan/render_job.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "command_options/channel_list.h"
#include "plan/channel_pass.h"
#include "console_text/console_text.h"
#include "plan/encode_settings.h"
#include "encoders/encoder.h"
#include "loudness/loudness.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "output_files/output_file.h"
#include "plan/pcm_stream.h"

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
// starts, with `muted` left out of the mix (and each channel's last frame
// before it in `lastFrame`, where asked).
Player& placedForRender(ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted, const SongToRender& song,
                        const Options& options, ChannelRenderMemory* lastFrame = nullptr)
{
    (void)load(reused, module); // its report is the one checked before the first pass
    Player& player = reused.player;
    startSongPart(player, song.startOrder);
    player.muted = muted;
    seekAhead(player, options.startFrame, lastFrame);
    return player;
}

// One pass over the render of `song` of `module`, loaded afresh into
// `reused`: without `stems`, one stream, the mix with `muted` left out of
// it; with them (channel numbers from 1), one stream for each, that channel
// alone, all from one walk of the replay. Each block of stream k is handed
// to `take(k, block)`, which returns an error or empty, a block of each
// stream in turn. A pass gives the same samples every time.
template <class Take>
std::string streamPass(ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted,
                       const std::vector<unsigned>& stems, const SongToRender& song, const Options& options,
                       std::atomic<std::uint64_t>& framesDone, Take take)
{
    ChannelRenderMemory lastFrame{};
    Player& player = placedForRender(reused, module, muted, song, options, &lastFrame);
    const EncodeSettings& settings = options.encode;
    const PcmSettings pcm{settings.rate, settings.bits, options.separation, options.volume};
    std::optional<ChannelPass> pass;
    std::vector<std::unique_ptr<PcmStream>> streams;
    if (stems.empty()) {
        streams.push_back(std::make_unique<PcmStream>(player, song.frames, pcm));
    } else {
        pass.emplace(player, lastFrame);
        for (unsigned channel : stems) {
            streams.push_back(std::make_unique<PcmStream>(pass->sourceFor(channel - 1), song.frames, pcm));
        }
    }
    for (const auto& stream : streams) {
        if (!stream->error().empty()) {
            return stream->error();
        }
    }
    std::vector<std::uint64_t> counted(streams.size(), 0);
    for (bool going = true; going;) {
        going = false;
        for (std::size_t k = 0; k < streams.size(); ++k) {
            const PcmBlock block = streams[k]->next();
            if (block.empty()) {
                continue;
            }
            going = true;
            if (std::string error = take(k, block); !error.empty()) {
                return error;
            }
            framesDone += streams[k]->renderFramesDone() - counted[k];
            counted[k] = streams[k]->renderFramesDone();
        }
    }
    return {};
}

// Writes the outputs of one pass: the mix to one output, or each of `stems`
// to its own. Where an output carries ReplayGain, that is measured on the
// samples as they are encoded and added after the audio where the format
// can take it so (FLAC) and the output is a file; otherwise, as the tags come before the audio, on
// a pass of its own first.
std::string writeOutputs(std::vector<OutputFile>& outputs, const std::vector<unsigned>& stems, ReusedPlayer& player,
                         const ModuleFile& module, ChannelMask muted, const Prepared& prepared,
                         const SongToRender& song, const Options& options, std::atomic<std::uint64_t>& framesDone)
{
    const EncodeSettings& settings = options.encode;
    const bool measured = settings.format->replayGain;
    std::vector<bool> tagAfter;
    std::vector<std::unique_ptr<LoudnessMeter>> meters;
    std::vector<Tags> tags(outputs.size(), prepared.tags);
    for (const OutputFile& output : outputs) {
        tagAfter.push_back(settings.format->gainAfter != nullptr && output.temporaryFile() != nullptr);
        meters.push_back(std::make_unique<LoudnessMeter>(settings.rate, settings.bits, false));
    }
    if (measured && std::find(tagAfter.begin(), tagAfter.end(), false) != tagAfter.end()) {
        std::vector<std::unique_ptr<LoudnessMeter>> first;
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            first.push_back(std::make_unique<LoudnessMeter>(settings.rate, settings.bits, false));
        }
        const std::string error = streamPass(player, module, muted, stems, song, options, framesDone,
                                             [&first](std::size_t k, const PcmBlock& block) {
                                                 first[k]->add(block.samples());
                                                 return std::string{};
                                             });
        if (!error.empty()) {
            return error;
        }
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (!tagAfter[k]) {
                tags[k].replayGain = replayGainOf(first[k]->result());
            }
        }
    }
    std::vector<std::unique_ptr<Encoder>> encoders;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        std::string error;
        encoders.push_back(settings.format->encoder(settings, tags[k], framesAtRate(song.frames, settings.rate), outputs[k], error));
        if (!encoders.back()) {
            return error;
        }
    }
    std::string error = streamPass(player, module, muted, stems, song, options, framesDone,
                                   [&](std::size_t k, const PcmBlock& block) {
                                       if (tagAfter[k]) {
                                           meters[k]->add(block.samples());
                                       }
                                       return encoders[k]->write(block);
                                   });
    for (std::size_t k = 0; k < outputs.size() && error.empty(); ++k) {
        error = encoders[k]->finish();
        if (const auto gain = replayGainOf(meters[k]->result()); error.empty() && tagAfter[k] && gain) {
            error = settings.format->gainAfter(*outputs[k].temporaryFile(), *gain);
        }
    }
    for (std::size_t k = 0; k < outputs.size() && error.empty(); ++k) {
        error = outputs[k].commit();
    }
    return error;
}

// Writes the notes of one output, for the formats that hold them.
std::string writeNotes(OutputFile& output, ReusedPlayer& reused, const ModuleFile& module, ChannelMask muted,
                       const SongToRender& song, const Options& options, std::atomic<std::uint64_t>& framesDone)
{
    Player& player = placedForRender(reused, module, muted, song, options);
    const std::string error = options.encode.format->notes(output, player, song.frames, muted, framesDone);
    return error.empty() ? output.commit() : error;
}

std::string wroteLine(const std::string& name, std::uint64_t renderFrames, const Options& options)
{
    const unsigned rate = options.encode.rate;
    const std::uint64_t frames = framesAtRate(renderFrames, rate);
    char line[64];
    std::snprintf(line, sizeof line, "': %.2f s, %llu frames\n", static_cast<double>(frames) / rate,
                  static_cast<unsigned long long>(frames));
    return "wrote '" + name + line;
}

} // namespace

unsigned passesPerOutput(const Options& options)
{
    // ReplayGain is measured on a pass of its own, but for a format that
    // takes it after the audio, which needs a file to go back to: not
    // standard output (nor a device or pipe named as the output, for which
    // the bar then ends at half).
    const FileFormat& format = *options.encode.format;
    if (!format.replayGain) {
        return 1;
    }
    return format.gainAfter != nullptr && options.output != "-" ? 1 : 2;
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
    // A song's stems are written together, from one pass over its replay.
    for (std::size_t first = 0; first < plan.outputs.size();) {
        std::size_t end = first + 1;
        while (plan.outputs[first].channel != 0 && end < plan.outputs.size() && plan.outputs[end].channel != 0 &&
               plan.outputs[end].song == plan.outputs[first].song) {
            ++end;
        }
        std::vector<OutputFile> outputs(end - first);
        std::vector<unsigned> stems;
        for (std::size_t k = first; k < end; ++k) {
            const std::string& name = plan.outputs[k].name;
            if (name != "-" && sameFile(input, name)) {
                return fail("the output '" + name + "' is the input module; name another with -o");
            }
            if (std::string error = outputs[k - first].open(name); !error.empty()) {
                return fail(error);
            }
            if (plan.outputs[k].channel != 0) {
                stems.push_back(plan.outputs[k].channel);
            }
        }
        const SongToRender& song = prepared.songs[plan.outputs[first].song];
        const ChannelMask muted = stems.empty() ? unheard : 0;
        const std::string error =
            options.encode.format->holdsNotes()
                ? writeNotes(outputs.front(), player, module, muted, song, options, framesDone)
                : writeOutputs(outputs, stems, player, module, muted, prepared, song, options, framesDone);
        if (!error.empty()) {
            return fail(error);
        }
        for (std::size_t k = first; k < end; ++k) {
            if (!options.quiet && plan.outputs[k].name != "-") {
                report.messages += wroteLine(plan.outputs[k].name, song.frames, options);
            }
        }
        first = end;
    }
    return report;
}

} // namespace qelmin::render
