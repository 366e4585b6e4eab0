/* Renders a module through the C API with a channel mute mask and a volume,
 * which qelmin-render has no options for: the frames the page must match.
 * Usage: api-render MODULE FRAMES MASK SEPARATION VOLUME > raw frames */
#include <stdio.h>
#include <stdlib.h>

#include "qelmin.h"

int main(int argc, char **argv)
{
    if (argc != 6) {
        fputs("usage: api-render MODULE FRAMES MASK SEPARATION VOLUME\n", stderr);
        return 2;
    }
    static unsigned char bytes[QELMIN_IMAGE_CAPACITY];
    FILE *file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    qelmin_player *player = malloc(qelmin_player_size());
    if (player == NULL || qelmin_load(player, bytes, size) != QELMIN_PLAYABLE ||
        qelmin_set_mute_mask(player, (uint32_t)strtoul(argv[3], NULL, 0)) != 0 ||
        qelmin_set_separation(player, (uint32_t)strtoul(argv[4], NULL, 10)) != 0 ||
        qelmin_set_volume(player, (uint32_t)strtoul(argv[5], NULL, 10)) != 0) {
        fprintf(stderr, "api-render: %s cannot be rendered with these settings\n", argv[1]);
        return 1;
    }
    static int16_t frames[2 * 4096];
    for (unsigned long left = strtoul(argv[2], NULL, 10); left > 0;) {
        size_t count = left < 4096 ? left : 4096;
        qelmin_render(player, frames, count);
        fwrite(frames, 4, count, stdout);
        left -= count;
    }
    free(player);
    return 0;
}
