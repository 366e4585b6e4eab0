#pragma once

// The outputs of qelmin-render read back through the codecs' own
// libraries, for its suites.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qelmin::testing {

struct DecodedAudio {
    std::string error; // empty when the file was read
    unsigned rate = 0;
    unsigned bits = 0;
    std::vector<std::int32_t> samples;                       // interleaved stereo
    std::multimap<std::string, std::string> comments;        // Vorbis-comment fields, names in capitals
};

[[nodiscard]] DecodedAudio decodeFlac(const std::filesystem::path& file);
// At 48,000 Hz, the pre-skip dropped and the end cut as the last page says.
[[nodiscard]] DecodedAudio decodeOpus(const std::filesystem::path& file);
[[nodiscard]] DecodedAudio decodeVorbis(const std::filesystem::path& file);

// The first value of a Vorbis-comment field, or empty.
[[nodiscard]] std::string comment(const DecodedAudio& audio, const std::string& name);

} // namespace qelmin::testing
