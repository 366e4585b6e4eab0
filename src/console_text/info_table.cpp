/*
 * Lays out a module's facts as text: labelled lines first, then a table with a row for each
 * sample. infoTable adds the parts from top to bottom, leaving the wording of play lengths to
 * addPass, which has songTimeText turn frames into minutes and seconds.
 */
#include "console_text/info_table.h"

#include "replay/audio_format.h"

namespace qelmin {
namespace {

// "label:       value", or the label alone for an empty value.
void addLabelled(InfoText& text, const char* label, const char* value)
{
    // The label is padded only when a value follows, so that an empty one leaves no spaces at the
    // line's end.
    text.add(*value == '\0' ? "%s" : "%-13s", label).add("%s\n", value);
}

void addPass(InfoText& text, const SongPasses& pass)
{
    if (pass.frames == 0) {
        text.add("none: the song is empty");
        return;
    }
    // An incomplete pass has only a lower bound for its length, hence "over" and the entry it had
    // reached.
    text.add(pass.complete ? "" : "over ");
    text.add("%s", songTimeText(pass.frames).c_str());
    text.add(" (%llu frames)", static_cast<unsigned long long>(pass.frames));
    text.add(pass.complete ? ", then again from entry %u" : ", still playing at entry %u",
             static_cast<unsigned>(pass.restartOrder));
}

} // namespace

SongTimeText songTimeText(std::uint64_t frames)
{
    // Adding half of FramesPerSecond rounds to the nearest millisecond. Rounding before the split
    // lets it carry: 59.9996 seconds become 60000 ms and print as 1:00.000.
    const std::uint64_t milliseconds = (frames * 1000 + FramesPerSecond / 2) / FramesPerSecond;
    SongTimeText text;
    text.add("%llu:%02u.%03u", static_cast<unsigned long long>(milliseconds / 60000),
             static_cast<unsigned>(milliseconds / 1000 % 60), static_cast<unsigned>(milliseconds % 1000));
    return text;
}

InfoText infoTable(const char* file, const SongInfo& song, const SongPasses& pass, std::span<const SongPart> songs,
                   std::span<const InfoLine> extra)
{
    InfoText text;
    addLabelled(text, "file:", file);
    addLabelled(text, "title:", song.title.c_str());
    text.add("%-13s%s: %u samples, %u channels\n", "format:", song.tagged ? song.tag.c_str() : "no tag",
             unsigned{song.sampleCount}, unsigned{song.channelCount});
    text.add("%-13s%u order entries\n", "song length:", static_cast<unsigned>(song.songLength));
    text.add("%-13s%u\n", "patterns:", static_cast<unsigned>(song.patternCount));
    // The line break comes with "one pass:" below, so an empty list still ends its line.
    text.add(song.songLength == 0 ? "%s" : "%-13s", "order list:");
    for (std::uint32_t i = 0; i < song.songLength; ++i) {
        text.add(i == 0 ? "%u" : " %u", unsigned{song.orders[i]});
    }
    text.add("\n%-13s", "one pass:");
    addPass(text, pass);
    text.add("\n");
    // With a single song the loop does not run, as the "one pass:" line has already told its
    // length.
    for (std::size_t k = 0; songs.size() > 1 && k < songs.size(); ++k) {
        TextLine<16> label;
        label.add("song %u:", static_cast<unsigned>(k + 1));
        text.add("%-13sfrom entry %u, ", label.c_str(), static_cast<unsigned>(songs[k].startOrder));
        addPass(text, songs[k].pass);
        text.add("\n");
    }
    for (const InfoLine& line : extra) {
        addLabelled(text, line.label, line.value);
    }
    text.add("   #  name                    length  loop start  loop length  volume  finetune\n");
    // Rows are numbered from 1, as the C API numbers samples, so row n shows samples[n - 1].
    for (unsigned n = 1; n <= song.sampleCount; ++n) {
        const SampleInfo& sample = song.samples[n - 1];
        // The name's width counts characters, as TextLine's widths do.
        text.add("  %2u  %-22s  %6u  %10u  %11u  %6u  %8d\n", n, sample.name.c_str(),
                 static_cast<unsigned>(sample.length), static_cast<unsigned>(sample.loopStart),
                 static_cast<unsigned>(sample.loopLength), unsigned{sample.volume}, int{sample.finetune});
    }
    text.add("\n");
    return text;
}

} // namespace qelmin
