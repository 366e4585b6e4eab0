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
 *
 * Seeking is exact too: after qelmin_seek(player, n) the frames rendered are
 * the very ones that would have followed the first n frames after load.
 *
 * Frame counts and positions are uint64_t. Built to WebAssembly, they are
 * i64 values, which JavaScript passes and receives as BigInt: call
 * qelmin_seek(player, BigInt(frame)) and convert a result with Number(),
 * exact up to 2^53 frames (6,000 years of audio).
 */
#ifndef QELMIN_H
#define QELMIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; qelmin_version() gives that of the library
 * linked, as "MAJOR.MINOR.PATCH". A minor version only adds. */
#define QELMIN_VERSION_MAJOR 0
#define QELMIN_VERSION_MINOR 5
#define QELMIN_VERSION_PATCH 0

#define QELMIN_FRAMES_PER_SECOND 44100
#define QELMIN_CHANNELS 2
/* Module bytes beyond this many are ignored. */
#define QELMIN_IMAGE_CAPACITY 1572864

/* Results of qelmin_load. */
#define QELMIN_PLAYABLE 1
#define QELMIN_EMPTY_SONG 0 /* song length 0: loaded, but nothing to play */
#define QELMIN_BAD_ARGUMENT (-1)

typedef struct qelmin_player qelmin_player;

const char *qelmin_version(void);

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

/* Exact seeking, since 0.2. */

/* Moves play to frame `frame` of the song, counted from load (or from the
 * start of the song last started, see qelmin_start_song_part): the frames
 * rendered next are exactly those that rendering `frame` frames after
 * qelmin_load would have been followed by, across loops, jumps, breaks,
 * pattern delays and tempo changes, and the song position is where that
 * render would have left it. Going forward continues from the current
 * position; going back, or any seek after a qelmin_skip, starts from load
 * (or that song's start) again. It costs far less than rendering: under a millisecond for each
 * minute of a busy 12-channel song. Does nothing for an empty song or a null
 * player. */
void qelmin_seek(qelmin_player *player, uint64_t frame);

/* The number of the next frame qelmin_render hands out: frames handed out
 * since load (or the song last started), counting from the frame of the last
 * qelmin_seek. */
uint64_t qelmin_position(const qelmin_player *player);

/* Stereo separation, since 0.2: `percent` of the full width of the stereo
 * image, 0 (both sides the same) ... 100 (as mixed; the default after load).
 * Each side becomes its own sample weighted (100 + percent) / 200 plus the
 * other side's weighted (100 - percent) / 200, rounded to the nearest
 * integer, halves upwards; 100 leaves every sample as it is. Takes effect
 * from the next frame handed out. Returns 0, or QELMIN_BAD_ARGUMENT (null
 * player or percent above 100; nothing changes then). */
int qelmin_set_separation(qelmin_player *player, uint32_t percent);

/* Channel mute and volume, since 0.3. */

/* Leaves the channels whose bits are set in `mask` (bit c for channel c,
 * 0 ... channel count - 1) out of the mix; 0 (the default after load) mutes
 * none. A muted channel plays on unheard: its sample position, volume ramps
 * and a sample's end move exactly as if it sounded, so unmuting in the
 * middle of a note resumes the note where it now is. Takes effect from the
 * next frame handed out: those frames equal a render that had the same mask
 * from load. Returns 0, or QELMIN_BAD_ARGUMENT (null player, or a bit at or
 * above the channel count; nothing changes then). */
int qelmin_set_mute_mask(qelmin_player *player, uint32_t mask);
uint32_t qelmin_mute_mask(const qelmin_player *player);

/* Volume: `percent` (0 ... 100; 100, as mixed, is the default after load)
 * of each finished sample, after the separation: sample * percent / 100
 * rounded to the nearest integer, halves upwards; 100 leaves every sample as
 * it is. Takes effect from the next frame handed out. Returns 0, or
 * QELMIN_BAD_ARGUMENT (null player or percent above 100; nothing changes). */
int qelmin_set_volume(qelmin_player *player, uint32_t percent);

/* Song information, since 0.2, as read from the loaded module. Texts are
 * zero-terminated UTF-8: the file's bytes read as Latin-1, control bytes as
 * spaces, trailing spaces trimmed. They stay valid until the next load.
 * With a null player, numbers are 0 and texts "". */

/* The song's title: the file's first 20 bytes. */
const char *qelmin_title(const qelmin_player *player);
/* 4, 6, 8, 10 or 12. */
uint32_t qelmin_channel_count(const qelmin_player *player);
/* The samples are numbered 1 ... qelmin_sample_count(): 31 in a tagged
 * module, 15 in an untagged one. */
uint32_t qelmin_sample_count(const qelmin_player *player);
/* The name of sample `sample` (22 bytes in the file); "" outside 1 ... count. */
const char *qelmin_sample_name(const qelmin_player *player, uint32_t sample);
/* Length, loop start and loop length of sample `sample` in bytes, after the
 * repairs of loops that do not fit (a sample that does not loop has a loop
 * length of 0), its volume (0 ... 64) and finetune (-8 ... 7). All 0 outside
 * 1 ... count. */
uint32_t qelmin_sample_length(const qelmin_player *player, uint32_t sample);
uint32_t qelmin_sample_loop_start(const qelmin_player *player, uint32_t sample);
uint32_t qelmin_sample_loop_length(const qelmin_player *player, uint32_t sample);
uint32_t qelmin_sample_volume(const qelmin_player *player, uint32_t sample);
int32_t qelmin_sample_finetune(const qelmin_player *player, uint32_t sample);
/* The number of order entries the song plays, 0 ... 255. */
uint32_t qelmin_song_length(const qelmin_player *player);
/* The pattern that order entry `index` (0 ... song length - 1) plays;
 * 0 outside. */
uint32_t qelmin_order_entry(const qelmin_player *player, uint32_t index);
/* Patterns stored in the file: 1 + the highest entry of the order table.
 * A song length past the table's 128 entries reads the entries after it
 * from the bytes that follow (the stored patterns' first bytes), which can
 * name patterns at or past this count: play reads those patterns' cells
 * from the bytes where they would lie, and so do qelmin_cell_* and
 * qelmin_heard_pattern(). */
uint32_t qelmin_pattern_count(const qelmin_player *player);

/* One pass of the song from load (or from the start of the song last
 * started, see qelmin_start_song_part): the frames until play first moves back
 * to an order entry at or before the one being played (the wrap at the
 * song's end, or a jump back), and the entry it then moves to, where every
 * later pass starts: 0, or another entry for a song that jumps back. A song
 * still going after 24 hours counts as 24 hours (QELMIN_PASS_LIMIT frames)
 * with the entry it stands at. Measured with the songs below, on the first
 * call after a load, then kept; 0 for an empty song. */
#define QELMIN_PASS_LIMIT (24ull * 3600 * QELMIN_FRAMES_PER_SECOND)
uint64_t qelmin_pass_frames(qelmin_player *player);
uint32_t qelmin_restart_order(qelmin_player *player);
/* Since 0.3: the frames of `passes` passes one after the other from load,
 * each counted as qelmin_pass_frames counts the first from where the one
 * before ended (later passes start at the restart entry, so they can be
 * shorter), and each at most QELMIN_PASS_LIMIT frames. Measured at each
 * call; 0 for an empty song, a null player or no passes. */
uint64_t qelmin_passes_frames(const qelmin_player *player, uint32_t passes);

/* Songs (subsongs), since 0.4. A module can hold several songs in its one
 * order list, numbered 1 ... qelmin_song_part_count(): song 1 starts at
 * order entry 0, and each next one at the lowest entry below the song length
 * that no pass of the songs before it plays. A song's pass is counted as
 * qelmin_pass_frames counts one, from row 0 of the song's start entry with
 * play as after a load, and at most QELMIN_PASS_LIMIT frames. Measured on
 * the first of these calls or of qelmin_pass_frames' after a load (a few
 * milliseconds for each song of a long module), then kept. */

/* The number of songs: 1 or more; 0 for an empty song or a null player. */
uint32_t qelmin_song_part_count(qelmin_player *player);
/* The order entry that song `part` starts at, and the frames of one pass of
 * it: fewer than QELMIN_PASS_LIMIT when the pass ends, that many when the
 * song is still going there. Both 0 outside 1 ... count. */
uint32_t qelmin_song_part_start_order(qelmin_player *player, uint32_t part);
uint64_t qelmin_song_part_frames(qelmin_player *player, uint32_t part);
/* Starts song `part` (1 ... count) from its first frame: the frames rendered
 * next are exactly those a load that put play at row 0 of the song's start
 * entry would give (speed, tempo, channels and mixing all as after a load),
 * and the song position is that entry's row 0. The mute mask, separation and
 * volume stay as set, as across a seek. From then on the song counts from
 * there until the next load or song started: qelmin_position() is 0 right
 * after the call and counts the frames since, qelmin_seek() takes frames of
 * this song from its first, and qelmin_pass_frames(), qelmin_restart_order()
 * and qelmin_passes_frames() measure from its start. Returns 0, or
 * QELMIN_BAD_ARGUMENT (null player, empty song, or `part` outside
 * 1 ... count; nothing changes then). */
int qelmin_start_song_part(qelmin_player *player, uint32_t part);

/* What a player's view shows, since 0.2: the format, what is being heard,
 * and the patterns. All of it only reads: nothing here changes what is
 * played. */

/* The format tag the module was read by ("M.K.", "6CHN", "8CHN", "10CH" or
 * "12CH"), or "" for a module without one, read as 15 samples and 4 channels. */
const char *qelmin_format_tag(const qelmin_player *player);

/* The order entry, pattern and row (0 ... 63) whose row the last frame
 * qelmin_render handed out plays: the row last read, exact to the frame
 * (unlike the replay's own position above, which stands up to a block
 * ahead). Before the first row, the row that comes first. The pattern is the
 * one the row was read from: a pattern loop after a position jump can go
 * back into a pattern other than the one the order entry names, and an
 * order entry past the 128-entry table can name one at or past
 * qelmin_pattern_count() (see there). */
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

/* Files that are no MOD module, since 0.5.
 * Any bytes load, so a player would play another tracker's module or a text
 * file as noise; this tells, from the module last loaded and the `size`
 * given to that qelmin_load, whether the file is plainly not one, by the
 * same rule as the qelmin player's list:
 *   QELMIN_MOD_MODULE           it may be one: play it;
 *   QELMIN_OTHER_FORMAT         another tracker's module, by its signature
 *                               (an XM, S3M, IT ... file; untagged only);
 *   QELMIN_SHORTER_THAN_HEADER  too short even for the 15-sample header;
 *   QELMIN_EMPTY_SONG           song length 0 (as qelmin_load returns it);
 *   QELMIN_SHORTER_THAN_CONTENT untagged, and shorter than the patterns and
 *                               samples its header describes.
 * A tagged file counts as a module whatever its length. With a null player,
 * QELMIN_BAD_ARGUMENT. */
#define QELMIN_MOD_MODULE 1
#define QELMIN_OTHER_FORMAT 2
#define QELMIN_SHORTER_THAN_HEADER 3
#define QELMIN_SHORTER_THAN_CONTENT 4
int qelmin_file_verdict(const qelmin_player *player, uint64_t size);
/* For QELMIN_OTHER_FORMAT, the format's usual name ("XM", "S3M", "IT", ...),
 * else ""; for QELMIN_SHORTER_THAN_CONTENT, the bytes the header describes,
 * else 0. */
const char *qelmin_file_format(const qelmin_player *player, uint64_t size);
uint64_t qelmin_file_described_size(const qelmin_player *player, uint64_t size);

/* The notes played, since 0.5: the facts of the frames a render hands out,
 * for a caller that shows or keeps the notes beside the sound. Frames are
 * counted as qelmin_position() counts them; each array holds its facts in
 * frame order. A note sounds from its start to the channel's next start or
 * stop. */

/* A channel's sample started (a note, a new sample number, a sample offset
 * or a retrigger; one however many of them did), sounding from `frame`, the
 * frame of the tick that started it: the channel (0 ... channel count - 1),
 * the sample number (1 ...), the period in sixteenths and the volume
 * (0 ... 64) as that tick left them. A channel without a sample starts
 * none, nor does a start that its own tick cuts. */
typedef struct qelmin_note_start {
    uint64_t frame;
    uint32_t channel;
    uint32_t sample;
    uint32_t period16;
    uint32_t volume;
} qelmin_note_start;

/* A channel fell silent: a cut, at its tick's frame, or the end of a sample
 * that does not loop, at the first frame it no longer sounds (which can be
 * the frame after the last the call hands out). */
typedef struct qelmin_note_stop {
    uint64_t frame;
    uint32_t channel;
} qelmin_note_stop;

/* A row tick, at its frame: the order entry, pattern and row it reads, as
 * qelmin_heard_order_index() and the others tell them from that frame on. */
typedef struct qelmin_row_start {
    uint64_t frame;
    uint32_t order_index;
    uint32_t pattern;
    uint32_t row;
} qelmin_row_start;

/* The caller's arrays (each may be null with a capacity of 0) and what a
 * call put into them: the count written, from the first element, and the
 * count that did not fit, which are lost. */
typedef struct qelmin_notes {
    qelmin_note_start *starts;
    size_t start_capacity;
    size_t start_count;
    size_t starts_missed;
    qelmin_note_stop *stops;
    size_t stop_capacity;
    size_t stop_count;
    size_t stops_missed;
    qelmin_row_start *rows;
    size_t row_capacity;
    size_t row_count;
    size_t rows_missed;
} qelmin_notes;

/* qelmin_render, and into `notes` the facts of the frames it hands out
 * (every count set, 0 for an empty song). Allocates nothing. With a null
 * `notes` it is qelmin_render. */
void qelmin_render_noting(qelmin_player *player, int16_t *frames, size_t frame_count, qelmin_notes *notes);

/* The MIDI note nearest the pitch a period (in sixteenths, as a note
 * start gives it) plays at: period 428 at finetune 0 is note 60, middle C,
 * and each halving of the period an octave up; within 0 ... 127. */
unsigned qelmin_midi_note(uint32_t period16);

/* Every channel's audio in one call, since 0.5. */

/* Renders `frame_count` frames from frame `frame` of the song, counted as
 * qelmin_seek counts them (from load, or the start of the song last
 * started), in one pass over the replay: into channels[c], for each channel
 * c (0 ... channel count - 1), that channel alone, exactly the frames a
 * render with every other channel muted gives (what qelmin-render --stems
 * writes for it); and into `mix`, unless it is null, the mix of the
 * channels the mute mask leaves in, exactly the frames qelmin_render gives
 * there. Each buffer takes frame_count frames, as qelmin_render's; the
 * separation and volume set apply to each. It costs little more than
 * rendering the mix alone, and leaves play as it was: qelmin_render goes on
 * where it stood. An empty song renders silence. Returns 0, or
 * QELMIN_BAD_ARGUMENT (null player, null `channels`, or a null buffer among
 * its first channel count; nothing is written then). */
int qelmin_render_channels(qelmin_player *player, uint64_t frame, size_t frame_count, int16_t *const *channels,
                           int16_t *mix);

#ifdef __cplusplus
}
#endif

#endif /* QELMIN_H */
