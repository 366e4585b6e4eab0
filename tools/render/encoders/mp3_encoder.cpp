// MP3 output through LAME at a constant bit rate, with an ID3v2 tag.

#include <lame/lame.h>

#include <vector>

#include "encoders/encoder.h"
#include "output_files/output_file.h"

namespace qelmin::render {
namespace {

// UTF-8 text as the UTF-16 LAME's tag functions take, with the byte-order
// mark they expect first; characters past U+FFFF as surrogate pairs.
std::vector<unsigned short> utf16(const std::string& text)
{
    std::vector<unsigned short> units{0xFEFF};
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length, and 0x7F >> length keeps its payload bits: 0x1F for two
        // bytes, 0x0F for three, 0x07 for four. F0 9F 98 80 starts as 0 and grows by six bits a
        // byte to 0x1F600.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        // The second condition keeps a sequence cut short by the end of the text from reading past
        // it.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        // U+1F600 leaves 0xF600 after the subtraction: its upper ten bits give 0xD83D, its lower
        // ten 0xDE00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            units.push_back(static_cast<unsigned short>(0xD800 + (code >> 10)));
            units.push_back(static_cast<unsigned short>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<unsigned short>(code));
        }
    }
    // LAME is given no length with the text, so a zero unit has to close it; an empty text is just
    // the mark and this zero.
    units.push_back(0);
    return units;
}

// Expects start, then a write for each block, then finish. LAME holds samples back until it has a
// whole frame, so the bytes a write puts out may belong to earlier blocks.
class Mp3Encoder final : public Encoder {
public:
    explicit Mp3Encoder(OutputFile& to) : output(to) {}

    ~Mp3Encoder() override
    {
        if (lame != nullptr) {
            lame_close(lame);
        }
    }

    std::string start(const EncodeSettings& settings, const Tags& tags)
    {
        lame = lame_init();
        if (lame == nullptr) {
            return "cannot start the MP3 encoder: out of memory";
        }
        lame_set_in_samplerate(lame, static_cast<int>(settings.rate));
        lame_set_out_samplerate(lame, static_cast<int>(settings.rate)); // LAME would resample otherwise
        lame_set_num_channels(lame, OutputChannels);
        lame_set_mode(lame, JOINT_STEREO);
        lame_set_brate(lame, static_cast<int>(settings.bitrate));
        lame_set_quality(lame, 2);
        // The Info frame is only right once rewritten at the end, which a pipe
        // cannot take; without it every output is the same.
        lame_set_bWriteVbrTag(lame, 0);
        // LAME would otherwise put the tag into the encoded stream itself; start fetches it below
        // and writes it ahead of the audio.
        lame_set_write_id3tag_automatic(lame, 0);
        // Resets the tag, so it has to come before the calls that fill it.
        id3tag_init(lame);
        id3tag_v2_only(lame);
        id3tag_set_textinfo_utf16(lame, "TIT2", utf16(tags.title).data());
        id3tag_set_textinfo_utf16(lame, "TSSE", utf16(tags.encoder).data());
        if (!tags.comment.empty()) {
            id3tag_set_comment_utf16(lame, "eng", utf16("").data(), utf16(tags.comment).data());
        }
        // Puts the settings above into effect, so they all come before it and the encoding after
        // it.
        if (lame_init_params(lame) < 0) {
            return "the MP3 encoder takes no " + std::to_string(settings.rate) + " frames a second at " +
                   std::to_string(settings.bitrate) + " kb/s";
        }
        // Given no room, LAME only returns the size the tag needs, so the second call gets a
        // buffer that fits.
        std::vector<unsigned char> tag(lame_get_id3v2_tag(lame, nullptr, 0));
        lame_get_id3v2_tag(lame, tag.data(), tag.size());
        return output.write(tag.data(), tag.size());
    }

    std::string write(const PcmBlock& block) override
    {
        const std::span<const std::int32_t> samples = block.samples();
        const std::size_t frames = samples.size() / OutputChannels;
        // The conversion keeps the low 16 bits, so the samples must already lie within -32768 …
        // 32767.
        narrowed.assign(samples.begin(), samples.end());
        // For 1152 frames this is 1440 + 7200 = 8640 bytes.
        encoded.resize(frames * 5 / 4 + 7200); // LAME's own bound
        const int count = lame_encode_buffer_interleaved(lame, narrowed.data(), static_cast<int>(frames),
                                                         encoded.data(), static_cast<int>(encoded.size()));
        return written(count);
    }

    std::string finish() override
    {
        // A flush brings no new samples, so only the fixed part of the bound remains.
        encoded.resize(7200);
        return written(lame_encode_flush(lame, encoded.data(), static_cast<int>(encoded.size())));
    }

private:
    // Takes what a LAME call returned: an error if negative, else the number of bytes at the front
    // of `encoded`. Zero is normal while LAME is still filling a frame.
    std::string written(int count)
    {
        if (count < 0) {
            return "cannot encode MP3: LAME's error " + std::to_string(count);
        }
        return output.write(encoded.data(), static_cast<std::size_t>(count));
    }

    OutputFile& output;
    lame_t lame = nullptr;
    std::vector<short> narrowed;
    std::vector<unsigned char> encoded;
};

} // namespace

std::unique_ptr<Encoder> makeMp3Encoder(const EncodeSettings& settings, const Tags& tags,
                                        std::uint64_t /*the stream needs no length*/, OutputFile& output, std::string& error)
{
    return startedEncoder<Mp3Encoder>(output, error, settings, tags);
}

} // namespace qelmin::render
