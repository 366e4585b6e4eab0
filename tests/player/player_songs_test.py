#!/usr/bin/env python3
"""The songs of a module of several, in the player: --subsong starts at
one, and the < and > keys play the previous and the next from its first
frame, heard within 100 ms as the seek keys are, and nothing at the first
or the last; each checked through SDL's disk driver against qelmin-render
--subsong. The status line says which song plays; a bad number is refused.
"""

import os
import re
import signal
import subprocess
import sys
import termios
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from end_to_end import BYTES_PER_FRAME, WAIT, silent_frames, wait_for  # noqa: E402
from player_keys_test import WITHIN, first_difference, press_keys  # noqa: E402
from player_notices_test import NoticeTest  # noqa: E402
from player_test import QELMIN, RENDER, OnTerminal, file_size, start_player  # noqa: E402

SONGS = "three-songs.mod"  # three songs of two sliding patterns each, about 15 s a pass, no stretch heard twice
SONG_COUNT = 3
SONG_FRAMES = 30 * 44100   # more than the keys below play of any song
SONG_STATUS = re.compile(rb"\r\d+:\d\d\.\d / [0-9:.]+  song (\d) of (\d)  entry (\d+) of \d+")


class SongFrames:
    """What qelmin-render --subsong gives of each song from its first frame, rendered once."""

    def __init__(self, module):
        self.module = module
        self.renders = {}

    def __call__(self, song):
        if song not in self.renders:
            self.renders[song] = subprocess.run(
                [RENDER, self.module, "--subsong", str(song), "--raw", "--quiet", "-o", "-",
                 "--frames", str(SONG_FRAMES)], check=True, stdout=subprocess.PIPE, timeout=WAIT).stdout
        return self.renders[song]


class SongKeysTest(OnTerminal):
    def setUp(self):
        super().setUp()
        self.songs = SongFrames(self.path(SONGS))

    def play(self, args, keys):
        """Plays the module with `args` before it on the terminal, at half
        speed, pressing `keys` a gap apart; the stream and the marks."""
        termios.tcsetattr(self.slave, termios.TCSANOW, self.cooked)
        player = start_player([*args, self.path(SONGS)], self.audio_to("out.raw", delay_ms=100),
                              stdin=self.slave, controlling_terminal=True)
        self.addCleanup(player.end)
        wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
        marks = press_keys(self, player, keys, lambda key: os.write(self.master, key.encode()))
        os.write(self.master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())
        with open(self.path("out.raw"), "rb") as f:
            return f.read(), marks

    def test_each_song_plays_from_its_first_frame(self):
        cases = {
            "on to the last, and no further": (1, [">", ">", ">"]),
            "back to the first, and no further": (3, ["<", "<", "<"]),
            "on and back from the second": (2, [">", "<", "<"]),
        }
        for name, (first, keys) in cases.items():
            with self.subTest(name):
                stream, marks = self.play(["--subsong", str(first)], keys)
                song = first
                # SDL's device may play one period of silence before the song.
                at = silent_frames(stream) - silent_frames(self.songs(song))
                self.assertLessEqual(at, 2048, "silence came before the song")
                song_frame = 0
                for key, mark in zip(keys, marks):
                    moved = min(max(song + (1 if key == ">" else -1), 1), SONG_COUNT)
                    if moved == song:
                        continue  # nothing: the stream goes on as it was
                    changed = first_difference(stream, at, self.songs(song), song_frame)
                    self.assertGreaterEqual(changed, mark, f"{key}: the stream changed before the key")
                    self.assertLessEqual(changed - mark, WITHIN, f"{key}: heard {changed - mark} frames after the key")
                    song, at, song_frame = moved, changed, 0
                # The last song plays from its first frame to the end but the
                # last buffers, which closing the device may cut.
                end = len(stream) // BYTES_PER_FRAME - 8192
                self.assertGreater(end, at + 4096, "too little was heard after the last key")
                self.assertEqual(first_difference(stream[:end * BYTES_PER_FRAME], at, self.songs(song), song_frame),
                                 end, f"song {song} differs from its render")


class SongNoticeTest(NoticeTest):
    def test_status_line_says_which_song_plays(self):
        process, shown, reader = self.on_terminal(["--subsong", "2", self.path(SONGS)], self.silent_audio())
        wait_for(lambda: SONG_STATUS.search(shown.snapshot()), f"a status line, have {shown.snapshot()[-200:]!r}")
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=WAIT)
        reader.join(timeout=WAIT)
        song, count, entry = SONG_STATUS.search(shown.snapshot()).groups()
        self.assertEqual((int(song), int(count)), (2, SONG_COUNT))
        self.assertIn(int(entry), (2, 3))  # song 2 plays entries 2 and 3

    def test_bad_song_numbers_are_refused(self):
        cases = {
            "0": "qelmin: option '--subsong' needs a song number from 1, not '0'\n",
            "two": "qelmin: option '--subsong' needs a song number from 1, not 'two'\n",
            "4": f"qelmin: --subsong 4: '{self.path(SONGS)}' holds 3 songs\n",
        }
        for value, told in cases.items():
            with self.subTest(value):
                status, _, errors = self.run_player(["--subsong", value, self.path(SONGS)],
                                                    self.audio_to(f"out-{value}.raw"))
                self.assertEqual(status, 2)
                self.assertEqual(errors, told)
                self.assertFalse(file_size(self.path(f"out-{value}.raw")), "audio was played")


if __name__ == "__main__":
    unittest.main()
