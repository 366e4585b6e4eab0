"""What the suite allows of Wine's stream underflows, and no more, on small
fixtures: which underflows Wine's trace shows to be Wine's, the silence
that counts as put in, and the player's own lines apart from Wine's."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing"))

import device_trace  # noqa: E402
from captured_stream import inserted_silence, leading_silence, sound_before_silence  # noqa: E402
from play_evidence import PlayEvidence  # noqa: E402

HEADERS = ["00409040", "00409060", "00409080", "004090A0"]


def write(at, header):
    return (f"{at:.3f}:0128:012c:trace:winmm:waveOutWrite (0000C000, {header}, 32)\n"
            f"{at:.3f}:0128:012c:trace:winmm:waveOutWrite dwBufferLength: 8192\n")


def done(at, header):
    return (f"{at:.3f}:0128:0134:trace:driver:DriverCallback (00404C58, 32bit function 0003, 0000C000, 03BD,"
            f" 00000000, {header}, 00000000)\n")


def call(at, name):
    return f"{at:.3f}:0128:012c:trace:winmm:waveOut{name} (0000C000)\n"


def underflow(at):
    return f"{at:.3f}:0128:0138:warn:pulse:pulse_underflow_callback 0x7f508130: Underflow\n"


def primed(at):
    return "".join(write(at, header) for header in HEADERS)


def sound(frames, seed=1):
    """Frames of a wave that is never silent and comes round again only
    after 65521 frames."""
    return b"".join(((seed * 7919 + i * 104729) % 65521 % 30000 + 1).to_bytes(2, "little", signed=True) * 2
                    for i in range(frames))


class Played:
    """What PlayEvidence reads of a session and a player: a capture that
    came in chunks of 10 ms from `began` (seconds) on, and Wine's trace."""

    def __init__(self, captured, began, trace):
        self.captured, self.trace_text = captured, trace
        step = 441 * 4
        self.arrivals = [(began + i * 0.01, min(end, len(captured)))
                         for i, end in enumerate(range(step, len(captured) + step, step))]
        self.capture, self.audio = self, self

    def snapshot(self):
        return self.captured

    def arrived_at(self, offset):
        return next((at for at, count in self.arrivals if count >= offset), None)

    def trace(self):
        return self.trace_text


class WineUnderflowTest(unittest.TestCase):
    def test_only_underflows_while_the_device_played_buffers_of_the_players_are_wines(self):
        # (what happened, the trace, the underflows that are Wine's)
        cases = [
            ("buffers queued", primed(1.0) + done(1.05, HEADERS[0]) + underflow(1.2), [1.2]),
            ("two buffers handed back and none written again: the player falling behind",
             primed(1.0) + done(1.05, HEADERS[0]) + done(1.1, HEADERS[1]) + underflow(1.12)
             + write(1.13, HEADERS[0]), []),
            ("every buffer handed back, none written: the player was late",
             primed(1.0) + "".join(done(1.05 + i * 0.05, header) for i, header in enumerate(HEADERS))
             + underflow(1.3) + write(1.4, HEADERS[0]), []),
            ("paused", primed(1.0) + call(1.1, "Pause") + underflow(1.2), []),
            ("after a drop, before the restart", primed(1.0) + call(1.1, "Pause") + call(1.1, "Reset")
             + "".join(done(1.1, header) for header in HEADERS) + write(1.2, HEADERS[1]) + underflow(1.25), []),
            ("restarted after a drop, the ring primed again", primed(1.0) + call(1.1, "Pause") + call(1.1, "Reset")
             + "".join(done(1.1, header) for header in HEADERS) + write(1.2, HEADERS[1]) + call(1.2, "Restart")
             + "".join(write(1.2, header) for header in HEADERS[2:] + HEADERS[:1]) + underflow(1.3), [1.3]),
        ]
        for what, trace, wines in cases:
            with self.subTest(what):
                self.assertEqual(device_trace.underflows(trace), wines)

    def test_silence_counts_as_put_in_only_where_the_stream_goes_on_where_it_stopped(self):
        song = sound(4000)
        gap = bytes(400 * 4)
        at = 1000 * 4
        # (what the stream holds from the break on, the reference there, the silence put in)
        cases = [
            ("silence, then the song where it stopped", gap + song[at:], song[at:], len(gap)),
            ("silence, then the song further on: frames lost", gap + song[at + 800:], song[at:], 0),
            ("silence, then the song from before: frames repeated", gap + song[at - 800:], song[at:], 0),
            ("the song's own silence is no gap", gap + song[at:], gap + song[at:], 0),
            ("silence beyond the song's own", gap + gap + song[at:], gap + song[at:], len(gap)),
            ("silence to the end: nothing shows it put in", gap, song[at:], 0),
            ("no silence", song[at:], song[at:], 0),
        ]
        for what, stream, reference, put_in in cases:
            with self.subTest(what):
                self.assertEqual(inserted_silence(stream, reference), put_in)

    def test_only_the_silence_near_wines_underflow_and_before_a_pause_is_cut(self):
        song = sound(3 * 44100)
        second = 44100 * 4
        underflow_gap, pause = bytes(4410 * 4), bytes(39690 * 4)
        # At 1 s Wine's stream runs dry for 100 ms; 30 ms later the player pauses for 0.9 s.
        stream = song[:second] + underflow_gap + song[second:second + 5292] + pause + song[second + 5292:]
        underflowed = primed(0.5) + underflow(1.0) + call(1.13, "Pause") + call(2.03, "Restart")
        # (what Wine traced, the silence cut, the pause left)
        cases = [
            ("an underflow", underflowed, len(underflow_gap), len(pause)),
            ("no underflow", primed(0.5) + call(1.13, "Pause") + call(2.03, "Restart"), 0, 0),
            ("an underflow long before", primed(0.5) + underflow(0.6) + call(1.13, "Pause"), 0, 0),
            ("the player's ring drained", primed(0.5) + "".join(done(0.6 + i * 0.1, header)
                                                                for i, header in enumerate(HEADERS))
             + underflow(1.0) + call(1.13, "Pause"), 0, 0),
        ]
        for what, trace, cut, paused in cases:
            with self.subTest(what):
                played = Played(stream, 0.0, trace)
                evidence = PlayEvidence(played, played, 0)
                evidence.song_start = 0
                heard = evidence.stream()
                agreed = evidence.agreeing(heard, song, "the song")
                self.assertEqual(len(stream) - len(heard), cut)
                self.assertEqual(agreed, second + (5292 if cut else 0))
                if paused:
                    self.assertEqual(leading_silence(heard[agreed:]), paused)

    def test_the_sound_to_locate_ends_where_silence_begins(self):
        song = sound(3000)
        self.assertEqual(sound_before_silence(song[:4000] + bytes(64 * 4) + song[4000:], 8192), song[:4000])
        self.assertEqual(sound_before_silence(song, 8192), song[:8192])
        # A silent frame or two inside the sound is no run of silence.
        broken = song[:400] + bytes(8) + song[400:]
        self.assertEqual(sound_before_silence(broken, 8192), broken[:8192])

    def test_the_players_own_lines_are_kept_apart_from_wines_trace(self):
        traced = [write(1.0, HEADERS[0]), underflow(1.2), "1.300:0128:012c:fixme:winmm:something\n"]
        own = ["qelmin: cannot open 'x.mod': File not found\r\n", "0009:err:ntdll:not in the trace's form\n"]
        errors = traced[0] + own[0] + traced[1] + own[1] + traced[2]
        self.assertEqual(device_trace.split(errors), ("".join(own), "".join(traced)))

if __name__ == "__main__":
    unittest.main()
