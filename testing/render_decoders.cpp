/*
 * Turns FLAC, Ogg Opus and Ogg Vorbis files into one common form, so tests can compare samples,
 * rate, bit depth and comment fields whatever the codec. The FLAC path is driven by callbacks that
 * fill the result through an untyped pointer, while the Opus and Vorbis paths pull the data in
 * their own loops. Comment fields from all three go through one helper that splits them and
 * capitalises the names. Failures are reported as text in the result, and samples decoded before a
 * failure stay there, so the error has to be looked at first.
 */
#include "testing/render_decoders.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace qelmin::testing {
namespace {

// Splits at the first '=' only, so "title=A=B" is stored as TITLE with the value "A=B"; a field
// without '=' becomes a name with an empty value. Repeated names are all kept.
void addComment(DecodedAudio& audio, const std::string& field)
{
    const std::size_t equals = field.find('=');
    std::string name = field.substr(0, equals);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // bytes above 127 would be as signed char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    audio.comments.emplace(name, equals == std::string::npos ? "" : field.substr(equals + 1));
}

// libFLAC delivers each channel in an array of its own, so the samples are interleaved here. Two
// channels are read, so the file must be stereo.
FLAC__StreamDecoderWriteStatus flacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const channels[], void* target)
{
    auto& audio = *static_cast<DecodedAudio*>(target);
    for (unsigned i = 0; i < frame->header.blocksize; ++i) {
        audio.samples.push_back(channels[0][i]);
        audio.samples.push_back(channels[1][i]);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* target)
{
    auto& audio = *static_cast<DecodedAudio*>(target);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        audio.rate = metadata->data.stream_info.sample_rate;
        audio.bits = metadata->data.stream_info.bits_per_sample;
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const auto& comments = metadata->data.vorbis_comment;
        for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
            addComment(audio, std::string(reinterpret_cast<const char*>(comments.comments[i].entry), comments.comments[i].length));
        }
    }
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* target)
{
    static_cast<DecodedAudio*>(target)->error = FLAC__StreamDecoderErrorStatusString[status];
}

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters: 10 02
// 00 00 (hex) gives 528.
std::uint32_t little32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24);
}

// The fields of an OpusTags packet: vendor, count, then each length-prefixed.
void opusComments(DecodedAudio& audio, const unsigned char* packet, long size)
{
    const unsigned char* end = packet + size;
    // Skips the eight-byte "OpusTags" signature. With a vendor text of 10 bytes, the field count
    // is then at offset 8 + 4 + 10 = 22.
    const unsigned char* at = packet + 8;
    at += 4 + little32(at);
    const std::uint32_t count = little32(at);
    at += 4;
    for (std::uint32_t i = 0; i < count && at + 4 <= end; ++i) {
        const std::uint32_t length = little32(at);
        addComment(audio, std::string(reinterpret_cast<const char*>(at + 4), length));
        at += 4 + length;
    }
}

} // namespace

DecodedAudio decodeFlac(const std::filesystem::path& file)
{
    DecodedAudio audio;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // libFLAC passes on only STREAMINFO by default; comment blocks have to be requested before the
    // decoder is initialised.
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_file(decoder, file.c_str(), flacFrame, flacMetadata, flacError, &audio) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_stream(decoder)) {
        // Replaces any text flacError left; a stream error that does not stop decoding keeps its
        // own text.
        audio.error = "cannot decode " + file.string();
    }
    FLAC__stream_decoder_delete(decoder);
    return audio;
}

DecodedAudio decodeOpus(const std::filesystem::path& file)
{
    DecodedAudio audio;
    audio.rate = 48000;
    audio.bits = 16;
    std::ifstream in{file, std::ios::binary};
    const std::vector<char> bytes{std::istreambuf_iterator<char>{in}, {}};
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_page page;
    bool streamStarted = false;
    OpusDecoder* decoder = nullptr;
    unsigned preSkip = 0;
    long packetNumber = 0;
    ogg_int64_t lastGranule = 0;
    // 5760 frames are 120 ms at 48,000 Hz, the longest an Opus packet can last, with two values
    // each.
    std::vector<opus_int16> pcm(5760 * 2);
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!streamStarted) {
            // The stream state needs the serial number, which is known only once the first page is
            // out.
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamStarted = true;
        }
        ogg_stream_pagein(&stream, &page);
        // A page on which no packet ends has granule position -1; the maximum keeps the last real
        // one.
        lastGranule = std::max(lastGranule, ogg_page_granulepos(&page));
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (packetNumber == 0) {
                // The first packet is the identification header, with the pre-skip in bytes 10 and
                // 11, low byte first: 38 01 (hex) gives 312 frames.
                preSkip = static_cast<unsigned>(packet.packet[10] | packet.packet[11] << 8);
                int status = 0;
                decoder = opus_decoder_create(48000, 2, &status);
            } else if (packetNumber == 1) {
                opusComments(audio, packet.packet, packet.bytes);
            } else {
                const int frames = opus_decode(decoder, packet.packet, static_cast<opus_int32>(packet.bytes), pcm.data(), 5760, 0);
                if (frames < 0) {
                    audio.error = opus_strerror(frames);
                    break;
                }
                // opus_decode counts frames per channel, so twice as many values are copied.
                audio.samples.insert(audio.samples.end(), pcm.begin(), pcm.begin() + 2 * frames);
            }
            ++packetNumber;
        }
    }
    if (decoder != nullptr) {
        opus_decoder_destroy(decoder);
    }
    if (streamStarted) {
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    // The granule position counts the pre-skip too. A last position of 48312 with a pre-skip of
    // 312 leaves 48000 frames, or 96000 values. The pre-skip must be erased from the front before
    // the end is cut to this count.
    const std::size_t kept = 2 * static_cast<std::size_t>(std::max<ogg_int64_t>(lastGranule - preSkip, 0));
    audio.samples.erase(audio.samples.begin(), audio.samples.begin() + std::min<std::size_t>(2 * preSkip, audio.samples.size()));
    audio.samples.resize(std::min(audio.samples.size(), kept));
    if (packetNumber < 2) {
        audio.error = "no Opus stream in " + file.string();
    }
    return audio;
}

DecodedAudio decodeVorbis(const std::filesystem::path& file)
{
    DecodedAudio audio;
    OggVorbis_File vorbis;
    if (ov_fopen(file.c_str(), &vorbis) != 0) {
        audio.error = "cannot open " + file.string();
        return audio;
    }
    audio.rate = static_cast<unsigned>(ov_info(&vorbis, -1)->rate);
    audio.bits = 16;
    const vorbis_comment* comments = ov_comment(&vorbis, -1);
    for (int i = 0; i < comments->comments; ++i) {
        addComment(audio, std::string(comments->user_comments[i], static_cast<std::size_t>(comments->comment_lengths[i])));
    }
    char buffer[8192];
    int section = 0;
    for (long got; (got = ov_read(&vorbis, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
        for (long i = 0; i + 1 < got; i += 2) {
            // The low byte is made unsigned so that its sign does not spread over the high byte:
            // 80 01 (hex) must give 384, not -128.
            audio.samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(buffer[i]) | buffer[i + 1] << 8));
        }
    }
    ov_clear(&vorbis);
    return audio;
}

// The match is exact, so `name` must be in capitals. A missing field and an empty one look the
// same.
std::string comment(const DecodedAudio& audio, const std::string& name)
{
    const auto found = audio.comments.find(name);
    return found == audio.comments.end() ? std::string{} : found->second;
}

} // namespace qelmin::testing
