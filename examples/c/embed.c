/* embed: plays a module into a WAV file through the qelmin C API, and
 * tells what the module holds.
 *
 *     cc embed.c $(pkg-config --cflags --libs qelmin) -o embed
 *     ./embed song.mod song.wav 10            # the first 10 seconds
 *     ./embed song.mod song.wav 10 60.5 40    # 10 seconds from 1:00.5, 40 % wide
 */
#include <qelmin.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { ChunkFrames = 4096 };

static void put32(unsigned char *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = (unsigned char)(value >> 8 * i);
    }
}

/* A 44-byte RIFF/WAVE header for 16-bit stereo PCM at 44,100 Hz. */
static void wave_header(unsigned char header[44], uint32_t frames)
{
    const uint32_t data_bytes = frames * 4;
    memcpy(header, "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x10\0data", 40);
    put32(header + 4, 36 + data_bytes);
    put32(header + 24, QELMIN_FRAMES_PER_SECOND);
    put32(header + 28, QELMIN_FRAMES_PER_SECOND * 4);
    put32(header + 40, data_bytes);
}

/* Reads at most QELMIN_IMAGE_CAPACITY bytes: the player ignores the rest. */
static unsigned char *read_module(const char *name, size_t *size)
{
    FILE *file = fopen(name, "rb");
    unsigned char *bytes = malloc(QELMIN_IMAGE_CAPACITY);
    if (file == NULL || bytes == NULL) {
        if (file != NULL) fclose(file);
        free(bytes);
        return NULL;
    }
    *size = fread(bytes, 1, QELMIN_IMAGE_CAPACITY, file);
    const int failed = ferror(file);
    fclose(file);
    if (failed) {
        free(bytes);
        return NULL;
    }
    return bytes;
}

/* Renders `frames` frames to `out` as little-endian 16-bit samples. */
static int write_frames(qelmin_player *player, FILE *out, uint32_t frames)
{
    static int16_t chunk[ChunkFrames * QELMIN_CHANNELS];
    unsigned char bytes[sizeof chunk];
    while (frames > 0) {
        const uint32_t count = frames < ChunkFrames ? frames : ChunkFrames;
        qelmin_render(player, chunk, count);
        for (uint32_t i = 0; i < count * QELMIN_CHANNELS; ++i) {
            bytes[2 * i] = (unsigned char)chunk[i];
            bytes[2 * i + 1] = (unsigned char)((uint16_t)chunk[i] >> 8);
        }
        if (fwrite(bytes, 4, count, out) != count) {
            return 0;
        }
        frames -= count;
    }
    return 1;
}

/* The song information, on standard error. */
static void describe(qelmin_player *player)
{
    const double pass = (double)qelmin_pass_frames(player) / QELMIN_FRAMES_PER_SECOND;
    fprintf(stderr, "title: %s\n", qelmin_title(player));
    fprintf(stderr, "%u channels, %u order entries, one pass %.3f s, then again from entry %u\n",
            qelmin_channel_count(player), qelmin_song_length(player), pass, qelmin_restart_order(player));
    for (uint32_t sample = 1; sample <= qelmin_sample_count(player); ++sample) {
        if (qelmin_sample_length(player, sample) != 0) {
            fprintf(stderr, "sample %2u: %-22s %6u bytes\n", sample, qelmin_sample_name(player, sample),
                    qelmin_sample_length(player, sample));
        }
    }
}

static const char usage[] = "usage: embed MODULE OUTPUT.wav [SECONDS [START [SEPARATION]]]\n";

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printf("%s"
               "Renders SECONDS (default 5) of MODULE into a WAV file, starting START\n"
               "seconds in (default 0), with the stereo image SEPARATION percent wide\n"
               "(default 100). Built against qelmin %s.\n",
               usage, qelmin_version());
        return 0;
    }
    if (argc < 3 || argc > 6) {
        fputs(usage, stderr);
        return 2;
    }
    const double seconds = argc > 3 ? atof(argv[3]) : 5.0;
    const double start = argc > 4 ? atof(argv[4]) : 0.0;
    const int separation = argc > 5 ? atoi(argv[5]) : 100;
    if (!(seconds > 0 && seconds <= 3600) || !(start >= 0 && start <= 24 * 3600) || separation < 0 ||
        separation > 100) {
        fprintf(stderr, "embed: SECONDS lies between 0 and 3600, START between 0 and 86400 and\n"
                        "SEPARATION between 0 and 100\n");
        return 2;
    }
    const uint32_t frames = (uint32_t)(seconds * QELMIN_FRAMES_PER_SECOND + 0.5);

    size_t size = 0;
    unsigned char *bytes = read_module(argv[1], &size);
    if (bytes == NULL) {
        fprintf(stderr, "embed: cannot read '%s'\n", argv[1]);
        return 1;
    }
    qelmin_player *player = malloc(qelmin_player_size());
    const int loaded = player != NULL ? qelmin_load(player, bytes, size) : QELMIN_BAD_ARGUMENT;
    free(bytes);
    if (loaded != QELMIN_PLAYABLE) {
        fprintf(stderr, "%sembed: '%s' has no song to play\n", player ? qelmin_text(player) : "", argv[1]);
        free(player);
        return 1;
    }
    fputs(qelmin_text(player), stderr);
    describe(player);
    /* The seek is exact: the frames from here are those a render from the
     * start would give after that many frames. */
    qelmin_seek(player, (uint64_t)(start * QELMIN_FRAMES_PER_SECOND + 0.5));
    qelmin_set_separation(player, (uint32_t)separation);
    const uint64_t first = qelmin_position(player);

    /* Written under a temporary name and renamed when complete, so a failed
     * run never leaves a half-written file under the output name. */
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.part", argv[2]);
    FILE *out = fopen(temporary, "wb");
    unsigned char header[44];
    wave_header(header, frames);
    int ok = out != NULL && fwrite(header, sizeof header, 1, out) == 1 && write_frames(player, out, frames);
    ok = out != NULL && fclose(out) == 0 && ok;
    const uint64_t end = qelmin_position(player);
    free(player);
    if (!ok || rename(temporary, argv[2]) != 0) {
        remove(temporary);
        fprintf(stderr, "embed: cannot write '%s'\n", argv[2]);
        return 1;
    }
    fprintf(stderr, "wrote frames %llu to %llu\n", (unsigned long long)first, (unsigned long long)end - 1);
    return 0;
}
