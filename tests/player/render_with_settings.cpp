// render_with_settings MODULE MUTE_MASK VOLUME SEPARATION FRAMES: the first
// FRAMES frames of MODULE played from its load with those settings
// throughout, through the C API, as raw frames on standard output. The
// player's keys are checked against it from the frame each took effect at.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qelmin.h"
#include "testing/api_block.h"

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: render_with_settings MODULE MUTE_MASK VOLUME SEPARATION FRAMES\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes(QELMIN_IMAGE_CAPACITY);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);

    qelmin::testing::Block block;
    qelmin_player* player = block.get();
    if (qelmin_load(player, bytes.data(), bytes.size()) != QELMIN_PLAYABLE
        || qelmin_set_mute_mask(player, static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0))) != 0
        || qelmin_set_volume(player, static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0))) != 0
        || qelmin_set_separation(player, static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0))) != 0) {
        std::fprintf(stderr, "render_with_settings: cannot play %s so\n", argv[1]);
        return 1;
    }
    std::vector<std::int16_t> frames(2 * 4096);
    for (unsigned long long left = std::strtoull(argv[5], nullptr, 0); left != 0;) {
        const std::size_t count = left < 4096 ? left : 4096;
        qelmin_render(player, frames.data(), count);
        std::fwrite(frames.data(), 2 * sizeof(std::int16_t), count, stdout); // little-endian, as the machine
        left -= count;
    }
    return 0;
}
