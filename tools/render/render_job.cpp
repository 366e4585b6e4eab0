#include "render_job.h"

#include <filesystem>
#include <memory>

#include "console_text/console_text.h"
#include "encode_settings.h"
#include "encoder.h"
#include "module_input.h"
#include "output/seek_ahead.h"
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

// The passes each output takes over the render.
unsigned passesPerOutput()
{
    return 1;
}

// Encodes one pass over the render from `start` (loaded, not yet played),
// with `muted` left out of the mix, into `output`.
std::string encodePass(OutputFile& output, Player& player, const Player& start, ChannelMask muted,
                       const Prepared& prepared, const Options& options, std::atomic<std::uint64_t>& framesDone)
{
    player = start;
    player.muted = muted;
    seekAhead(player, options.startFrame);
    const EncodeSettings settings = encodeSettings(options);
    PcmStream stream{player, prepared.frames, {settings.rate, settings.bits, options.separation, options.volume}};
    if (!stream.error().empty()) {
        return stream.error();
    }
    std::string error;
    const auto encoder = makeEncoder(settings, prepared.tags, stream.frames(), output, error);
    if (!encoder) {
        return error;
    }
    std::uint64_t counted = 0;
    for (auto samples = stream.next(); !samples.empty(); samples = stream.next()) {
        if (error = encoder->write(samples); !error.empty()) {
            return error;
        }
        framesDone += stream.renderFramesDone() - counted;
        counted = stream.renderFramesDone();
    }
    if (error = encoder->finish(); !error.empty()) {
        return error;
    }
    return output.commit();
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

InputPlan planInput(const std::string& input, const Options& options)
{
    const auto player = std::make_unique<Player>();
    const Prepared prepared = prepare(*player, input, options);
    if (!prepared.error.empty()) {
        return {};
    }
    InputPlan plan{outputsFor(options, input, prepared.report.channelCount), 0};
    plan.frames = prepared.frames * plan.outputs.size() * passesPerOutput();
    return plan;
}

InputReport renderInput(const std::string& input, const Options& options, const std::string& clash,
                        std::atomic<std::uint64_t>& framesDone)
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
    // The loaded module, from which each output's passes start afresh.
    const auto start = std::make_unique<Player>();
    const Prepared prepared = prepare(*start, input, options);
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
    const std::vector<std::string> outputs = outputsFor(options, input, prepared.report.channelCount);
    const auto player = std::make_unique<Player>();
    for (std::size_t channel = 0; channel < outputs.size(); ++channel) {
        const std::string& name = outputs[channel];
        if (name != "-" && sameFile(input, name)) {
            return fail("the output '" + name + "' is the input module; name another with -o");
        }
        const ChannelMask muted = options.stems ? static_cast<ChannelMask>(~(1u << channel)) : start->muted;
        OutputFile output;
        std::string error = output.open(name);
        if (error.empty()) {
            error = encodePass(output, *player, *start, muted, prepared, options, framesDone);
        }
        if (!error.empty()) {
            return fail(error);
        }
        if (!options.quiet && name != "-") {
            report.messages += wroteLine(name, prepared.frames, options);
        }
    }
    return report;
}

} // namespace qelmin::render
