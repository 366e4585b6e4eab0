#include "console_text/info_table.h"

#include <cstdarg>
#include <cstdio>

#include "replay/audio_format.h"

namespace qelmin {
namespace {

// A line made in place and handed to the sink.
class Line {
public:
    Line(InfoLineSink sink, void* context) : sink_{sink}, context_{context} {}

    [[gnu::format(printf, 2, 3)]] Line& add(const char* format, ...)
    {
        std::va_list arguments;
        va_start(arguments, format);
        const int count = std::vsnprintf(text_ + length_, sizeof text_ - length_, format, arguments);
        va_end(arguments);
        if (count > 0) {
            length_ += static_cast<std::size_t>(count) < sizeof text_ - length_ ? static_cast<std::size_t>(count)
                                                                                 : sizeof text_ - 1 - length_;
        }
        return *this;
    }

    void end()
    {
        sink_(context_, text_, length_);
        length_ = 0;
        text_[0] = '\0';
    }

private:
    InfoLineSink sink_;
    void* context_;
    char text_[6144] = "";
    std::size_t length_ = 0;
};

// "label:       value", or the label alone for an empty value.
void labelled(Line& line, const char* label, const char* value)
{
    if (*value == '\0') {
        line.add("%s", label).end();
    } else {
        line.add("%-13s%s", label, value).end();
    }
}

// M:SS.sss, minutes as many as it takes, to the nearest millisecond.
void addSongTime(Line& line, std::uint64_t frames)
{
    const std::uint64_t milliseconds = (frames * 1000 + FramesPerSecond / 2) / FramesPerSecond;
    line.add("%llu:%02llu.%03llu", static_cast<unsigned long long>(milliseconds / 60000),
             static_cast<unsigned long long>(milliseconds / 1000 % 60),
             static_cast<unsigned long long>(milliseconds % 1000));
}

void addPass(Line& line, const PassFacts& pass)
{
    if (pass.frames == 0) {
        line.add("none: the song is empty");
        return;
    }
    if (!pass.complete) {
        line.add("over ");
    }
    addSongTime(line, pass.frames);
    line.add(" (%llu frames)", static_cast<unsigned long long>(pass.frames));
    line.add(pass.complete ? ", then again from entry %u" : ", still playing at entry %u",
             static_cast<unsigned>(pass.restartOrder));
}

} // namespace

void writeInfoTable(const char* file, const SongInfo& song, const PassFacts& pass, InfoLineSink sink,
                    void* context)
{
    Line line{sink, context};
    labelled(line, "file:", file);
    labelled(line, "title:", song.title.c_str());
    line.add("%-13s%s: %u samples, %u channels", "format:", song.tagged ? song.tag.c_str() : "no tag",
             unsigned{song.sampleCount}, unsigned{song.channelCount})
        .end();
    line.add("%-13s%u order entries", "song length:", static_cast<unsigned>(song.songLength)).end();
    line.add("%-13s%u", "patterns:", static_cast<unsigned>(song.patternCount)).end();
    if (song.songLength == 0) {
        labelled(line, "order list:", "");
    } else {
        line.add("%-13s", "order list:");
        for (std::uint32_t i = 0; i < song.songLength; ++i) {
            line.add(i == 0 ? "%u" : " %u", unsigned{song.orders[i]});
        }
        line.end();
    }
    line.add("%-13s", "one pass:");
    addPass(line, pass);
    line.end();
    line.add("   #  name                    length  loop start  loop length  volume  finetune").end();
    for (unsigned n = 1; n <= song.sampleCount; ++n) {
        const SampleInfo& sample = song.samples[n - 1];
        // Names are UTF-8: padded by characters, not bytes.
        std::size_t characters = 0;
        for (const char* c = sample.name.c_str(); *c != '\0'; ++c) {
            characters += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
        }
        line.add("  %2u  %s%*s  %6u  %10u  %11u  %6u  %8d", n, sample.name.c_str(),
                 characters < 22 ? static_cast<int>(22 - characters) : 0, "", static_cast<unsigned>(sample.length),
                 static_cast<unsigned>(sample.loopStart), static_cast<unsigned>(sample.loopLength),
                 unsigned{sample.volume}, int{sample.finetune})
            .end();
    }
    line.end();
}

} // namespace qelmin
