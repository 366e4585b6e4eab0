"""One run of the player as the capture heard it (a play, or a start that
fails), and what a failure keeps of it: the captured stream from the
player's start on, past any break, and when each piece of it came; Wine's
trace of the device and its timeline; the renderings it was compared with;
and notes of how the run ended and of where the test found what, in bytes
of the stream (from the song's first frame) and on the trace's clock.

It also tells apart the one fault of the system's that the comparisons
allow. When a stall of the machine holds up Wine's threads, the server's
copy of Wine's stream (about 45 ms here) runs dry and the server plays
silence until Wine fills it again: the stream then has silence put in, and
goes on exactly where it stopped. Wine traces that as an Underflow of its
stream, and the device then still held the player's ring but for the
buffer it refills next (the player was not late: device_trace.underflows).
Such a silence, and only near such an underflow traced, is cut out of the
stream before it is compared on."""

import shutil
import sys

import device_trace
from captured_stream import BYTES_PER_FRAME, agreeing_bytes, inserted_silence

BYTES_PER_SECOND = 44100 * BYTES_PER_FRAME
# How far from an underflow's trace line the capture may hold silence of
# its: the stall that ran the stream dry holds up the capture's reader and
# Wine's report of the underflow alike (here up to 0.17 s apart), and the
# server may run the stream dry once more as it starts it again (here 1 ms
# of silence 20 ms after 90 ms of it, with one underflow traced). Such a
# silence has come whole before the player next pauses or drops: silence
# still coming then is the player's.
UNDERFLOW_WINDOW = 0.25  # seconds


class PlayEvidence:
    def __init__(self, session, player, started_at):
        self.session, self.player, self.started_at = session, player, started_at
        self.song_start = None  # the song's first frame, in bytes of the capture from started_at
        self.references = {}
        self.notes = []
        self.cuts = []  # (byte of the stream, bytes of silence cut out there)
        self._underflows = self._stops = None

    def stream(self):
        """The captured stream from the song's first frame, to be cut where
        `agreeing` finds Wine's silence."""
        return bytearray(self.session.capture.snapshot()[self.started_at + self.song_start:])

    def uncut(self, offset):
        """The stream's byte `offset` as a byte of the capture from the
        song's first frame: with the silences cut before it."""
        return offset + sum(length for at, length in self.cuts if at <= offset)

    def heard_at(self, offset):
        """When the stream had come from the sink as far as its byte
        `offset`, on the trace's clock; None if not yet."""
        captured = self.started_at + (self.song_start or 0) + self.uncut(offset)
        return self.session.capture.audio.arrived_at(captured)

    def note(self, what, offset):
        at = self.heard_at(offset)
        self.notes.append(f"{what}: byte {offset} ({offset / BYTES_PER_SECOND:.3f} s) of the stream,"
                          f" came at {'?' if at is None else f'{at:.3f}'}")

    def wine_underflow(self, offset, length, through_a_drop=False):
        """Whether Wine traced an underflow of its own (device_trace.underflows)
        near the `length` bytes of silence at the stream's byte `offset`,
        and the silence came whole before the player paused or dropped
        after it (unless it is the silence `through_a_drop` of a key)."""
        if self._underflows is None:
            trace = self.player.trace()
            self._underflows, self._stops = device_trace.underflows(trace), device_trace.stops(trace)
        began, ended = self.heard_at(offset), self.heard_at(offset + length)
        if began is None or ended is None:
            return False
        underflow = next((at for at in self._underflows if abs(at - began) <= UNDERFLOW_WINDOW and (
            through_a_drop or not any(at < stop <= ended for stop in self._stops))), None)
        if underflow is not None:
            self.notes.append(f"Wine's stream underflowed at {underflow:.3f}: {length} bytes of silence")
        return underflow is not None

    def agreeing(self, stream, reference, what, at=0):
        """How many bytes `stream` from byte `at` on shares with `reference`
        from its start, cutting out of `stream` each silence of Wine's
        underflows that breaks it there; where they part is noted."""
        agreed = agreeing_bytes(stream[at:], reference)
        while (gap := inserted_silence(stream[at + agreed:], reference[agreed:])) \
                and self.wine_underflow(at + agreed, gap):
            self.note(f"cut {gap} bytes of silence from Wine's underflow", at + agreed)
            # Said even when the test passes: how often the system stalls so.
            print(f"\n  {self.notes[-2]}; cut out", file=sys.stderr, flush=True)
            del stream[at + agreed:at + agreed + gap]
            self.cuts.append((at + agreed, gap))
            agreed += agreeing_bytes(stream[at + agreed:], reference[agreed:])
        self.note(f"{what} from byte {at} agrees until", at + agreed)
        return agreed

    def keep(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        capture = self.session.capture
        captured = capture.snapshot()[self.started_at:]
        (folder / "capture.raw").write_bytes(captured)
        arrivals = capture.audio.arrivals_between(self.started_at, self.started_at + len(captured))
        (folder / "capture-arrivals.txt").write_text("".join(f"{at:.3f} {count - self.started_at}\n"
                                                             for at, count in arrivals))
        trace = self.player.trace()
        (folder / "wine-trace.txt").write_text(trace)
        (folder / "device-timeline.txt").write_text(device_trace.timeline(trace))
        for name, audio in self.references.items():
            (folder / f"{name}.raw").write_bytes(audio)
        server_log = self.session.root / "pulseaudio.log"
        if server_log.is_file():
            shutil.copy(server_log, folder / "pulseaudio.log")
        lines = ["raw audio: 16-bit stereo at 44100 Hz; capture.raw from the player's start"]
        if self.song_start is not None:
            lines += [f"the song's first frame: byte {self.song_start} of capture.raw",
                      "stream bytes below count from there, less the silences cut before them:",
                      *(f"  {length} bytes cut at byte {at}" for at, length in self.cuts)]
        lines += self.notes
        (folder / "notes.txt").write_text("\n".join(lines) + "\n")
