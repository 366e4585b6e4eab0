#include "encoders/encoder.h"

#include <cstdio>

namespace qelmin::render {

std::vector<TagField> vorbisComments(const Tags& tags)
{
    std::vector<TagField> fields{{"TITLE", tags.title}, {"ENCODER", tags.encoder}};
    if (!tags.comment.empty()) {
        fields.push_back({"COMMENT", tags.comment});
    }
    if (tags.replayGain) {
        for (TagField& field : replayGainFields(*tags.replayGain)) {
            fields.push_back(std::move(field));
        }
    }
    return fields;
}

std::vector<TagField> replayGainFields(const ReplayGain& gain)
{
    char decibels[32];
    char peak[32];
    std::snprintf(decibels, sizeof decibels, "%.2f dB", gain.gainDb);
    std::snprintf(peak, sizeof peak, "%.6f", gain.peak);
    return {{"REPLAYGAIN_TRACK_GAIN", decibels}, {"REPLAYGAIN_TRACK_PEAK", peak}};
}

} // namespace qelmin::render
