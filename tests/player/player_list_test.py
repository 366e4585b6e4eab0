#!/usr/bin/env python3
"""Lists of songs in the player: files, folders and playlists play in turn,
each song's render following the one before with no gap, through SDL's
disk driver against qelmin-render; songs that cannot play are named and
passed over; --loops, --shuffle and --repeat; the n and p keys; and the
settings of the keys carry over to the next song.
"""

import itertools
import os
import shutil
import signal
import subprocess
import sys
import termios
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from end_to_end import BYTES_PER_FRAME, WAIT, silent_frames, wait_for  # noqa: E402
from player_keys_test import WITHIN, first_difference, press_keys  # noqa: E402
from player_test import RENDER, OnTerminal, PlayerTest, file_size, start_player  # noqa: E402

SHORT = ["short-1.mod", "short-2.mod", "short-3.mod"]  # one pass each of 1.2 s, 1.7 s and 2.2 s
LONG = "little-tune.mod"  # about 31 s a pass
LEAD = 2048  # frames: the period of silence SDL's device may play before the first buffer


class Renders:
    """What qelmin-render gives of a module with some options, rendered once."""

    def __init__(self, path):
        self.path = path
        self.renders = {}

    def __call__(self, name, *options):
        key = (name, options)
        if key not in self.renders:
            self.renders[key] = subprocess.run(
                [RENDER, self.path(name), *options, "--raw", "--quiet", "-o", "-"],
                check=True, stdout=subprocess.PIPE, timeout=WAIT).stdout
        return self.renders[key]


class ListTest(PlayerTest):
    def setUp(self):
        super().setUp()
        self.render = Renders(self.path)

    def play_to_end(self, args, cwd=None):
        """Plays `args` to the player's own end; its status, its standard
        error and the stream, without the silence SDL may play first."""
        player = start_player(args, self.audio_to("out.raw"), cwd=cwd)
        self.addCleanup(player.end)
        status = player.wait(timeout=WAIT * 2)
        stream = b""
        if file_size(self.path("out.raw")):  # no file: the device never opened
            with open(self.path("out.raw"), "rb") as f:
                stream = f.read()
        return status, player.errors(), stream

    def assert_stream_is(self, stream, joined):
        """`stream` is `joined` after at most a device period of silence,
        with silence alone after it."""
        lead = max(0, silent_frames(stream) - silent_frames(joined))
        self.assertLessEqual(lead, LEAD, "silence came before the first song")
        start = lead * BYTES_PER_FRAME
        heard = stream[start:start + len(joined)]
        self.assertEqual(len(heard), len(joined), "the stream ended before the last song did")
        self.assertEqual(first_difference(heard, 0, joined, 0), len(joined) // BYTES_PER_FRAME,
                         "the stream differs from the renders joined")
        self.assertFalse(any(stream[start + len(joined):]), "sound came after the last song")

    def test_songs_play_in_turn_as_their_renders_joined(self):
        os.mkdir(self.path("folder"))
        shutil.copy(self.path(SHORT[0]), self.path("folder/A.MOD"))
        shutil.copy(self.path(SHORT[1]), self.path("folder/b.mod"))
        with open(self.path("folder/notes.txt"), "w") as f:
            f.write("not a module\n")
        os.mkdir(self.path("lists"))
        with open(self.path("lists/set.m3u"), "w") as f:
            f.write("#EXTM3U\n# the second song first\n../short-2.mod\n../short-1.mod\n")
        with open(self.path("notes.txt"), "w") as f:
            f.write("Some notes about the songs, far too short to be a module.\n" * 20)
        r = self.render
        cases = {
            "three files": (SHORT, [r(s) for s in SHORT], []),
            "a text file and a missing file in the middle are passed over":
                ([SHORT[0], "notes.txt", "missing.mod", SHORT[2]], [r(SHORT[0]), r(SHORT[2])],
                 ["'notes.txt' is no module", "cannot open 'missing.mod': No such file or directory"]),
            "two passes each": (["--loops", "2", SHORT[0], SHORT[1]],
                                [r(SHORT[0], "--loops", "2"), r(SHORT[1], "--loops", "2")], []),
            "a folder: its modules in name order, its text file left out":
                (["folder"], [r(SHORT[0]), r(SHORT[1])], []),
            "a playlist, relative to its folder, comments skipped": (["lists/set.m3u"], [r(SHORT[1]), r(SHORT[0])], []),
        }
        for name, (args, renders, told) in cases.items():
            with self.subTest(name):
                status, errors, stream = self.play_to_end(args, cwd=self.directory.name)
                self.assertEqual(status, 0, errors)
                self.assert_stream_is(stream, b"".join(renders))
                for line in told:
                    self.assertIn(line, errors)
                self.assertEqual(errors.count("qelmin: "), len(told), errors)

    def test_shuffle_plays_each_song_once(self):
        status, errors, stream = self.play_to_end(["--shuffle", *[self.path(s) for s in SHORT]])
        self.assertEqual(status, 0, errors)
        lead = silent_frames(stream) - silent_frames(self.render(SHORT[0]))
        heard = stream[max(0, lead) * BYTES_PER_FRAME:]
        orders = [order for order in itertools.permutations(SHORT)
                  if heard.startswith(b"".join(self.render(s) for s in order))]
        self.assertTrue(orders, "the stream is no order of the renders joined")

    def test_repeat_starts_the_list_over_naming_a_song_that_cannot_play_once(self):
        songs = [self.path(SHORT[0]), self.path("missing.mod"), self.path(SHORT[1])]
        round_ = self.render(SHORT[0]) + self.render(SHORT[1])
        player = start_player(["--repeat", *songs], self.audio_to("out.raw"))
        self.addCleanup(player.end)
        wait_for(lambda: file_size(self.path("out.raw")) >= 2 * len(round_) + (LEAD + 8192) * BYTES_PER_FRAME,
                 "two rounds of the list", timeout=WAIT * 2)
        self.assertEqual(player.stop(signal.SIGTERM), 0, player.errors())
        with open(self.path("out.raw"), "rb") as f:
            stream = f.read()
        lead = max(0, silent_frames(stream) - silent_frames(round_))
        self.assertLessEqual(lead, LEAD)
        heard = stream[lead * BYTES_PER_FRAME:lead * BYTES_PER_FRAME + 2 * len(round_)]
        self.assertEqual(first_difference(heard, 0, round_ * 2, 0), 2 * len(round_) // BYTES_PER_FRAME)
        self.assertEqual(player.errors().count("cannot open"), 1, player.errors())

    def test_one_file_alone_plays_past_its_pass(self):
        song = self.render(SHORT[0])
        player = start_player([self.path(SHORT[0])], self.audio_to("out.raw"))
        self.addCleanup(player.end)
        frames = 2 * len(song) // BYTES_PER_FRAME + 4096
        wait_for(lambda: file_size(self.path("out.raw")) >= (frames + LEAD + 8192) * BYTES_PER_FRAME, "two passes")
        self.assertIsNone(player.process.poll(), "the player ended by itself")
        self.assertEqual(player.stop(signal.SIGTERM), 0, player.errors())
        with open(self.path("out.raw"), "rb") as f:
            stream = f.read()
        expected = self.render(SHORT[0], "--frames", str(frames))
        lead = max(0, silent_frames(stream) - silent_frames(expected))
        self.assertEqual(first_difference(stream, lead, expected, 0), lead + frames)

    def test_none_can_play(self):
        with open(self.path("notes.txt"), "w") as f:
            f.write("text\n")
        status, errors, stream = self.play_to_end([self.path("notes.txt"), self.path("missing.mod")])
        self.assertEqual(status, 1)
        self.assertEqual(errors.count("qelmin: "), 2, errors)
        self.assertFalse(any(stream), "sound was played")


class ListKeysTest(OnTerminal):
    """The list's keys on the player's terminal, the audio through the disk
    driver at half speed, so that a busy machine cannot make the player fall
    behind."""

    def setUp(self):
        super().setUp()
        self.render = Renders(self.path)

    def play(self, args, keys, quit=True):
        """Plays `args` on the terminal, pressing `keys` a gap apart ("" for
        none: a gap only), then quitting, or without `quit` waiting for the
        player to end by itself; the stream and the frames captured at each key."""
        termios.tcsetattr(self.slave, termios.TCSANOW, self.cooked)
        player = start_player(args, self.audio_to("out.raw", delay_ms=100), stdin=self.slave,
                              controlling_terminal=True)
        self.addCleanup(player.end)
        wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
        marks = press_keys(self, player, keys, lambda key: os.write(self.master, key.encode()))
        if quit:
            os.write(self.master, b"q")
        self.assertEqual(player.wait(timeout=WAIT * 2), 0, player.errors())
        self.assertEqual(termios.tcgetattr(self.slave), self.cooked, "the terminal's modes were not restored")
        with open(self.path("out.raw"), "rb") as f:
            return f.read(), marks

    def test_n_and_p_play_the_next_and_previous_song_from_its_start(self):
        # Keys 0.8 s apart at half speed: about 0.37 s of song a gap.
        first, second = self.render(LONG), self.render(SHORT[2])
        cases = {
            "n after 3 s": ([""] * 7 + ["n"], [first, second]),
            "n, then p": (["n", "p"], [first, second, first]),
            "p on the first song: back to its start": (["p"], [first, first]),
        }
        for name, (keys, songs) in cases.items():
            with self.subTest(name):
                stream, marks = self.play([self.path(LONG), self.path(SHORT[2])], keys)
                at = max(0, silent_frames(stream) - silent_frames(first))
                self.assertLessEqual(at, LEAD)
                song_frame = 0
                pressed = [mark for key, mark in zip(keys, marks) if key]
                for mark, song in zip(pressed, songs):
                    changed = first_difference(stream, at, song, song_frame)
                    self.assertGreaterEqual(changed, mark, f"{name}: the stream changed before the key")
                    self.assertLessEqual(changed - mark, WITHIN, f"{name}: heard {changed - mark} frames after the key")
                    at = changed
                # The last song from its first frame, to the end but the last
                # buffers, which closing the device may cut.
                last = songs[-1]
                end = min(len(stream) // BYTES_PER_FRAME - 8192, at + len(last) // BYTES_PER_FRAME)
                self.assertGreater(end, at + 4096, "too little was heard after the last key")
                self.assertEqual(first_difference(stream[:end * BYTES_PER_FRAME], at, last, 0), end,
                                 f"{name}: the song after the last key does not play from its start")

    def test_n_and_pause_act_at_once_as_the_next_song_is_already_rendered(self):
        # In the last device periods of the first song the second is rendered
        # and waits in the device. n then plays it from its start within
        # 100 ms (not the third once the second is heard), and a pause holds
        # play before the second starts (not within it).
        first, second = self.render(SHORT[0]), self.render(SHORT[1])
        frames = len(second) // BYTES_PER_FRAME
        for name, keys in {"n": [b"n"], "pause and resume": [b" ", b" "]}.items():
            with self.subTest(name):
                termios.tcsetattr(self.slave, termios.TCSANOW, self.cooked)
                player = start_player([self.path(s) for s in SHORT], self.audio_to("out.raw", delay_ms=100),
                                      stdin=self.slave, controlling_terminal=True)
                self.addCleanup(player.end)
                wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
                captured = lambda: file_size(self.path("out.raw")) // BYTES_PER_FRAME  # noqa: E731
                wait_for(lambda: captured() >= len(first) // BYTES_PER_FRAME - 8192, "most of the first song")
                with open(self.path("out.raw"), "rb") as f:
                    at = max(0, silent_frames(f.read()) - silent_frames(first))
                self.assertLessEqual(at, LEAD)
                second_starts = at + len(first) // BYTES_PER_FRAME
                # Less than two device periods before it: the second song is rendered.
                wait_for(lambda: captured() >= second_starts - 3072, "the first song's last periods")
                mark = captured()
                self.assertLess(mark, second_starts, "the second song was heard before the key")
                for key in keys:
                    os.write(self.master, key)
                    pressed = captured()
                    wait_for(lambda: captured() >= pressed + 8192, "some periods after the key")
                wait_for(lambda: captured() >= mark + frames + 16384, "the song after the keys")
                os.write(self.master, b"q")
                self.assertEqual(player.wait(timeout=WAIT * 2), 0, player.errors())
                with open(self.path("out.raw"), "rb") as f:
                    stream = f.read()
                # The first song's last 5,228 frames are silent, from before the
                # key: the sound after it is the second song's first, after
                # that render's own silence.
                start = mark + silent_frames(stream, mark) - silent_frames(second)
                self.assertGreaterEqual(start, mark, "the second song started before the key")
                self.assertEqual(first_difference(stream, start, second, 0), start + frames,
                                 "the second song does not play whole from its start after the keys")
                if name == "n":
                    self.assertLessEqual(start - mark, WITHIN, f"heard {start - mark} frames after the key")
                else:
                    self.assertGreater(start, second_starts + 4096, "the pause did not hold the second song back")

    def test_l_loops_the_song_and_again_gives_it_back_to_the_list(self):
        # Held past its pass, the song plays whole passes until the one being
        # rendered when l is pressed again ends; then the next song.
        stream, _ = self.play([self.path(SHORT[0]), self.path(SHORT[1])], ["l", "", "", "", "", "", "l"], quit=False)
        first = self.render(SHORT[0])
        at = max(0, silent_frames(stream) - silent_frames(first))
        self.assertLessEqual(at, LEAD)
        heard = stream[at * BYTES_PER_FRAME:]
        passes = [count for count in range(2, 12)
                  if heard.startswith(self.render(SHORT[0], "--loops", str(count)) + self.render(SHORT[1]))]
        self.assertTrue(passes, "the stream is not some passes of the first song, then the second")

    def test_mute_volume_and_separation_carry_over_to_the_next_song(self):
        first = self.render(SHORT[2])
        stream, _ = self.play([self.path(SHORT[2]), self.path(SHORT[0])], ["1", "-", "["], quit=False)
        at = max(0, silent_frames(stream) - silent_frames(first))
        self.assertLessEqual(at, LEAD)
        # The keys act within the first song; the second is rendered with all three set.
        next_song = self.render(SHORT[0], "--mute", "1", "--volume", "90", "--separation", "90")
        start = at + len(first) // BYTES_PER_FRAME
        self.assertEqual(first_difference(stream, start, next_song, 0), start + len(next_song) // BYTES_PER_FRAME,
                         "the next song is not the render with the keys' settings")


if __name__ == "__main__":
    unittest.main()
