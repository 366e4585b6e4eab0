/* qelmin: an embeddable player for MOD music modules (4 to 12 channels).
 *
 * The whole player lives in one block of memory that the caller provides:
 * qelmin_player_size() bytes, aligned to qelmin_player_alignment() (any
 * malloc result is). The library keeps no globals and allocates nothing, so
 * any number of players can run side by side, each on one thread at a time.
 *
 *     qelmin_player *player = malloc(qelmin_player_size());
 *     if (qelmin_load(player, file_bytes, file_size) == QELMIN_PLAYABLE) {
 *         fputs(qelmin_text(player), stderr);     // the diagnostics
 *         qelmin_render(player, frames, 44100);   // one second
 *     }
 *     free(player);
 *
 * Audio is interleaved signed 16-bit stereo (left first) at 44,100 frames per
 * second, in the machine's byte order. Rendering is exact: the same module and
 * the same number of frames give the same samples, however the frames are
 * split into calls, and the same stream the qelmin player plays.
 */
#ifndef QELMIN_H
#define QELMIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QELMIN_FRAMES_PER_SECOND 44100
#define QELMIN_CHANNELS 2
/* Module bytes beyond this many are ignored. */
#define QELMIN_IMAGE_CAPACITY 1572864

/* Results of qelmin_load. */
#define QELMIN_PLAYABLE 1
#define QELMIN_EMPTY_SONG 0 /* song length 0: loaded, but nothing to play */
#define QELMIN_BAD_ARGUMENT (-1)

typedef struct qelmin_player qelmin_player;

/* Size and alignment of the block a player lives in. */
size_t qelmin_player_size(void);
size_t qelmin_player_alignment(void);

/* Loads a module from `size` bytes at `bytes` (copied; the caller may free
 * them afterwards) into the block at `player`, replacing whatever it held,
 * and puts play at the start of the song. A file of any content loads: one
 * without a known format tag reads as a 15-sample, 4-channel module.
 * qelmin_text() then holds the diagnostics: channel count, sample count and
 * every sample loop that had to be repaired. Returns QELMIN_PLAYABLE,
 * QELMIN_EMPTY_SONG, or QELMIN_BAD_ARGUMENT (null or misaligned player, or
 * null bytes with a non-zero size; the block is then left untouched). */
int qelmin_load(qelmin_player *player, const void *bytes, size_t size);

/* Writes the next `frame_count` frames (2 samples each) to `frames`. An empty
 * song renders silence. Does nothing when either pointer is null. */
void qelmin_render(qelmin_player *player, int16_t *frames, size_t frame_count);

/* Moves play to row 0 of the next order entry (wrapping at the song's end);
 * the row being played finishes first. Returns the console line this prints,
 * the pattern number of that entry as eight hex digits, a space, CR and LF,
 * which qelmin_text() also holds until the next load or skip. For an empty
 * song, does nothing and returns "". */
const char *qelmin_skip(qelmin_player *player);

/* The console text of the last qelmin_load or qelmin_skip, zero-terminated. */
const char *qelmin_text(const qelmin_player *player);

/* The song position as the replay stands: the order entry being played, the
 * pattern it names, and the row (0 ... 63) that the next row tick plays. The
 * replay renders in blocks of 2048 frames, so it stands up to 2047 frames
 * ahead of the last frame qelmin_render handed out. */
uint32_t qelmin_order_index(const qelmin_player *player);
uint32_t qelmin_pattern(const qelmin_player *player);
uint32_t qelmin_row(const qelmin_player *player);

/* What is being heard, and what the pattern view of a player shows. All of
 * it only reads: nothing here changes what is played. */

/* The order entry, pattern and row (0 ... 63) whose row the last frame
 * qelmin_render handed out plays: the row last read, exact to the frame
 * (unlike the replay's own position above, which stands up to a block
 * ahead). Before the first row, the row that comes first. */
uint32_t qelmin_heard_order_index(const qelmin_player *player);
uint32_t qelmin_heard_pattern(const qelmin_player *player);
uint32_t qelmin_heard_row(const qelmin_player *player);

/* A channel (0 ... channel count - 1) as the last frame handed out plays it:
 * the sample number it plays (0: none yet), its period in sixteenths of the
 * pattern's period units (finetune, slides and vibrato included) and its
 * volume (0 ... 64). A channel past the song's count reads as 0. */
uint32_t qelmin_channel_sample(const qelmin_player *player, uint32_t channel);
uint32_t qelmin_channel_period16(const qelmin_player *player, uint32_t channel);
uint32_t qelmin_channel_volume(const qelmin_player *player, uint32_t channel);

/* The mix volume a channel sounds with (0 ... 64: its volume scaled for the
 * channel count, 0 once a sample without a loop has ended). The mixing sets
 * it, so it is read as the replay stands, qelmin_frames_ahead() frames ahead
 * of the last frame handed out. */
uint32_t qelmin_channel_mix_volume(const qelmin_player *player, uint32_t channel);

/* How many frames the replay has rendered beyond those handed out
 * (0 ... 2047): the frames the next qelmin_render calls hand out first. */
uint32_t qelmin_frames_ahead(const qelmin_player *player);

/* A cell of the song's patterns: the period (12 bits, 0: no note), sample
 * number, effect (0 ... 15) and effect parameter of `channel` in `row`
 * (0 ... 63) of pattern `pattern`, as the replay reads them (bytes past the
 * module's read as 0). Rows past 63 and channels past the count read as 0. */
uint32_t qelmin_cell_period(const qelmin_player *player, uint32_t pattern, uint32_t row, uint32_t channel);
uint32_t qelmin_cell_sample(const qelmin_player *player, uint32_t pattern, uint32_t row, uint32_t channel);
uint32_t qelmin_cell_effect(const qelmin_player *player, uint32_t pattern, uint32_t row, uint32_t channel);
uint32_t qelmin_cell_parameter(const qelmin_player *player, uint32_t pattern, uint32_t row, uint32_t channel);

#ifdef __cplusplus
}
#endif

#endif /* QELMIN_H */
