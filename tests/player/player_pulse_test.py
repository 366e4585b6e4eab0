#!/usr/bin/env python3
"""The player on its own PulseAudio stream, as it plays where a server runs
and SDL_AUDIODRIVER names no other audio system: what reaches the server's
sink, read from a pipe sink that plays at the system clock's pace, is the
song as qelmin-render renders it, also across a pause and a new setting."""

import os
import pty
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from end_to_end import AudioCapture, wait_for  # noqa: E402
from player_test import RENDER, TUNE, TUNE_DIAGNOSTICS, PlayerTest  # noqa: E402
from pulse_server import PulseServer  # noqa: E402

BYTES_PER_SECOND = 44100 * 4


def leading_zeros(data, start=0):
    return next((i for i in range(start, len(data)) if data[i]), len(data)) - start


def follow(played, expected, at=(0, 0)):
    """How far `played` follows `expected` from the byte positions `at`, where
    runs of silence may come between (a pause, or the sink waiting out a
    late stream on a busy machine): the positions where it stops, and the
    lengths of the runs cut out."""
    i, j = at
    gaps = []
    while i < len(played) and j < len(expected):
        if played[i] == expected[j]:
            i, j = i + 1, j + 1
            continue
        gap = leading_zeros(played, i) - leading_zeros(expected, j)
        if gap <= 0:
            break
        gaps.append(gap)
        i += gap
    return (i, j), gaps


class PulseStreamTest(PlayerTest):
    def setUp(self):
        super().setUp()
        server = PulseServer(self.directory.name, sink="pipe")
        self.addCleanup(server.stop)
        server.start()
        self.capture = AudioCapture(server.fifo)
        self.capture.start()
        self.addCleanup(self.capture.stop)
        self.env.pop("SDL_AUDIODRIVER", None)
        self.env.update(server.env)

    def render(self, seconds, *options):
        return subprocess.run([RENDER, self.path(TUNE), "--raw", "--quiet", "-o", "-", "--seconds", str(seconds),
                               *options], check=True, stdout=subprocess.PIPE).stdout

    def played_song(self, reference):
        """What the sink played from the song's first frame on: the sink
        plays silence until the stream starts."""
        played = self.capture.snapshot()
        return played[leading_zeros(played) - leading_zeros(reference):]

    def heard_seconds(self, reference):
        return len(self.played_song(reference)) / BYTES_PER_SECOND

    def test_the_stream_is_the_rendered_song(self):
        seconds = 11
        reference = self.render(seconds)
        player = self.start(TUNE, self.env)
        wait_for(lambda: self.heard_seconds(reference) >= seconds, "the song", timeout=seconds + 10)
        self.assertEqual(player.stop(15), 0, player.errors())
        self.assertEqual(player.stdout(), TUNE_DIAGNOSTICS)
        played = self.played_song(reference)[:len(reference)]
        self.assertEqual(len(played), len(reference))
        (end, _), gaps = follow(played, reference)
        self.assertEqual((end, gaps), (len(reference), []), "the stream differs from the render")

    def test_a_pause_and_a_new_setting_keep_the_stream_whole(self):
        # Paused, the sink plays silence; played on, the song from the frame
        # it stopped at; at a new separation the song goes on from the
        # frame being heard, narrowed from there on.
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        seconds = 6
        reference = self.render(seconds)
        narrowed = self.render(seconds, "--separation", "90")
        player = self.start(TUNE, self.env, stdin=slave, controlling_terminal=True)
        wait_for(lambda: not termios.tcgetattr(slave)[3] & termios.ICANON, "raw mode")
        wait_for(lambda: self.heard_seconds(reference) >= 1, "the song")
        os.write(master, b" ")
        time.sleep(0.5)
        os.write(master, b" ")
        wait_for(lambda: self.heard_seconds(reference) >= 2.5, "the song played on")
        os.write(master, b"[")
        wait_for(lambda: self.heard_seconds(reference) >= 4, "the narrowed song")
        os.write(master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())

        played = self.played_song(reference)[:len(reference)]
        (changed_at, changed_in_song), gaps = follow(played, reference)
        self.assertLess(changed_at, len(played), "the new setting was not heard")
        self.assertTrue(gaps and max(gaps) > 0.3 * BYTES_PER_SECOND, "the pause was not heard as silence")
        self.assertGreater(changed_in_song, 1.5 * BYTES_PER_SECOND, "the new setting came too early")
        # From the frame being heard on, whatever the render of the two
        # both have.
        (end, _), _ = follow(played, narrowed, (changed_at, changed_in_song))
        self.assertEqual(end, len(played), "the stream is neither song from byte %d on" % end)

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
