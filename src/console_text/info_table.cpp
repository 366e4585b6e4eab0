#include "console_text/info_table.h"

#include "console_text/text_line.h"
#include "replay/audio_format.h"

namespace qelmin {
namespace {

using Line = TextLine<6144>;

// Lines handed to the sink as they are ended.
struct Lines {
    InfoLineSink sink;
    void* context;
    Line line;

    void end()
    {
        sink(context, line.c_str(), line.size());
        line.clear();
    }
};

// "label:       value", or the label alone for an empty value.
void labelled(Lines& lines, const char* label, const char* value)
{
    lines.line.add(*value == '\0' ? "%s" : "%-13s", label).add("%s", value);
    lines.end();
}

// M:SS.sss, minutes as many as it takes, to the nearest millisecond. A
// measured pass is at most hours long: its milliseconds fit 32 bits.
void addSongTime(Line& line, std::uint64_t frames)
{
    const auto milliseconds = static_cast<std::uint32_t>((frames * 1000 + FramesPerSecond / 2) / FramesPerSecond);
    line.add("%u:%02u.%03u", milliseconds / 60000, milliseconds / 1000 % 60, milliseconds % 1000);
}

void addPass(Line& line, const PassFacts& pass)
{
    if (pass.frames == 0) {
        line.add("none: the song is empty");
        return;
    }
    line.add(pass.complete ? "" : "over ");
    addSongTime(line, pass.frames);
    line.add(" (%llu frames)", static_cast<unsigned long long>(pass.frames));
    line.add(pass.complete ? ", then again from entry %u" : ", still playing at entry %u",
             static_cast<unsigned>(pass.restartOrder));
}

} // namespace

void writeInfoTable(const char* file, const SongInfo& song, const PassFacts& pass, InfoLineSink sink,
                    void* context)
{
    Lines lines{sink, context, {}};
    Line& line = lines.line;
    labelled(lines, "file:", file);
    labelled(lines, "title:", song.title.c_str());
    line.add("%-13s%s: %u samples, %u channels", "format:", song.tagged ? song.tag.c_str() : "no tag",
             unsigned{song.sampleCount}, unsigned{song.channelCount});
    lines.end();
    line.add("%-13s%u order entries", "song length:", static_cast<unsigned>(song.songLength));
    lines.end();
    line.add("%-13s%u", "patterns:", static_cast<unsigned>(song.patternCount));
    lines.end();
    line.add(song.songLength == 0 ? "%s" : "%-13s", "order list:");
    for (std::uint32_t i = 0; i < song.songLength; ++i) {
        line.add(i == 0 ? "%u" : " %u", unsigned{song.orders[i]});
    }
    lines.end();
    line.add("%-13s", "one pass:");
    addPass(line, pass);
    lines.end();
    line.add("   #  name                    length  loop start  loop length  volume  finetune");
    lines.end();
    for (unsigned n = 1; n <= song.sampleCount; ++n) {
        const SampleInfo& sample = song.samples[n - 1];
        // The name's width counts characters, as TextLine's widths do.
        line.add("  %2u  %-22s  %6u  %10u  %11u  %6u  %8d", n, sample.name.c_str(),
                 static_cast<unsigned>(sample.length), static_cast<unsigned>(sample.loopStart),
                 static_cast<unsigned>(sample.loopLength), unsigned{sample.volume}, int{sample.finetune});
        lines.end();
    }
    lines.end();
}

} // namespace qelmin
