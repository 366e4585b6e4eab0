/*
 * Lays out a song's facts as a table for people to read. infoTable appends line after line to one
 * fixed-size text, with labels padded to 13 columns so that the values line up, and the helpers
 * fill in the labelled lines and the pass. Whatever exceeds the text's room is cut.
 */
#include "console_text/info_table.h"

#include "replay/audio_format.h"

namespace qelmin {
namespace {

// "label:       value", or the label alone for an empty value.
void addLabelled(InfoText& text, const char* label, const char* value)
{
    // The padding is left out for an empty value, so the line does not end in spaces.
    text.add(*value == '\0' ? "%s" : "%-13s", label).add("%s\n", value);
}

// M:SS.sss, minutes as many as it takes, to the nearest millisecond. A
// measured pass is at most hours long: its milliseconds fit 32 bits.
void addSongTime(InfoText& text, std::uint64_t frames)
{
    // Adding half a second's worth of frames before the division rounds to the nearest millisecond
    // instead of down.
    const auto milliseconds = static_cast<std::uint32_t>((frames * 1000 + FramesPerSecond / 2) / FramesPerSecond);
    // 83456 milliseconds give 1:23.456.
    text.add("%u:%02u.%03u", milliseconds / 60000, milliseconds / 1000 % 60, milliseconds % 1000);
}

void addPass(InfoText& text, const PassFacts& pass)
{
    // Zero frames stand for an empty song, which has neither a time nor a restart entry to show.
    if (pass.frames == 0) {
        text.add("none: the song is empty");
        return;
    }
    // An unfinished measurement is only a lower bound, hence "over"; its entry is then where
    // measuring stopped, not where the song starts again.
    text.add(pass.complete ? "" : "over ");
    addSongTime(text, pass.frames);
    text.add(" (%llu frames)", static_cast<unsigned long long>(pass.frames));
    text.add(pass.complete ? ", then again from entry %u" : ", still playing at entry %u",
             static_cast<unsigned>(pass.restartOrder));
}

} // namespace

InfoText infoTable(const char* file, const SongInfo& song, const PassFacts& pass)
{
    InfoText text;
    addLabelled(text, "file:", file);
    addLabelled(text, "title:", song.title.c_str());
    text.add("%-13s%s: %u samples, %u channels\n", "format:", song.tagged ? song.tag.c_str() : "no tag",
             unsigned{song.sampleCount}, unsigned{song.channelCount});
    text.add("%-13s%u order entries\n", "song length:", static_cast<unsigned>(song.songLength));
    text.add("%-13s%u\n", "patterns:", static_cast<unsigned>(song.patternCount));
    text.add(song.songLength == 0 ? "%s" : "%-13s", "order list:");
    for (std::uint32_t i = 0; i < song.songLength; ++i) {
        text.add(i == 0 ? "%u" : " %u", unsigned{song.orders[i]});
    }
    // The leading line break ends the order list, whose entries are added without one.
    text.add("\n%-13s", "one pass:");
    addPass(text, pass);
    text.add("\n   #  name                    length  loop start  loop length  volume  finetune\n");
    // Rows are numbered from 1, the array from 0.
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
