#!/usr/bin/env python3
"""End-to-end tests of the qelmin player binary.

Audio goes through SDL's disk driver into a file, keys come from an Xvfb
server (through xdotool) or a pseudo-terminal. Every wait is for a condition,
bounded in time. Run by ctest through unittest's discovery, with QELMIN,
QELMIN_RENDER, PLAYER_TEST_HELPER and WRITE_TEST_MODULES set.
"""

import fcntl
import os
import pty
import signal
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from end_to_end import WAIT, RunningProgram, XServer, wait_for, write_test_modules  # noqa: E402

QELMIN = os.environ["QELMIN"]
HELPER = os.environ["PLAYER_TEST_HELPER"]
RENDER = os.environ["QELMIN_RENDER"]

TUNE_DIAGNOSTICS = (b"channels: 00000004 \r\nsamples: 0000001F \r\n"
                    b"(why does my loop run beyond end of sample???) 00000003 \r\n")
SKIP_DIAGNOSTICS = b"channels: 00000004 \r\nsamples: 0000001F \r\n"
TUNE = "repaired-tune.mod"         # four channels sounding, sample 3's loop repaired
SKIP = "silent-until-skipped.mod"  # entry 0 silent and repeating, entry 1 sounding


def file_size(name):
    try:
        return os.path.getsize(name)
    except FileNotFoundError:
        return 0


def has_sound(name):
    with open(name, "rb") as f:
        return any(f.read())


def start_player(args, env, stdin=subprocess.DEVNULL, controlling_terminal=False):
    """The player running on a module, its standard output collected."""
    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    return RunningProgram([QELMIN, *args], env, stdin=stdin,
                          preexec_fn=take_terminal if controlling_terminal else None)


class PlayerTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.path = lambda name: os.path.join(self.directory.name, name)
        write_test_modules(self.directory.name)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def audio_to(self, name, delay_ms=None):
        """Audio into file `name`, paced as the disk driver does by itself or
        `delay_ms` per device period (DEVICE_PERIOD_BYTES)."""
        env = dict(self.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.path(name))
        if delay_ms is not None:
            env["SDL_DISKAUDIODELAY"] = str(delay_ms)
        return env

    def silent_audio(self):
        return dict(self.env, SDL_AUDIODRIVER="dummy")

    def start(self, module, env, **options):
        player = start_player([self.path(module)], env, **options)
        self.addCleanup(player.end)
        return player


DEVICE_PERIOD_BYTES = 2048 * 4  # the SDL device's frames per callback


class AudioTest(PlayerTest):
    def test_audio_is_the_rendered_song(self):
        # Four turns of the ring. The device is paced at less than half of
        # real time, so that a busy machine cannot make the player fall behind.
        length = 16 * 8192
        player = self.start(TUNE, self.audio_to("out.raw", delay_ms=100))
        wait_for(lambda: file_size(self.path("out.raw")) >= length, "the audio")
        self.assertEqual(player.stop(signal.SIGTERM), 0, player.errors())
        self.assertEqual(player.stdout(), TUNE_DIAGNOSTICS)

        reference = subprocess.run([RENDER, self.path(TUNE), "--raw", "--quiet", "-o", "-",
                                    "--frames", str(length // 4)], check=True, stdout=subprocess.PIPE).stdout
        with open(self.path("out.raw"), "rb") as f:
            played = f.read()
        self.assertTrue(any(reference), "the tune should not be silent")
        # SDL starts every device paused, and its device thread plays one
        # period of silence if it runs before the player's unpause; at most
        # that much may come before the song.
        lead = self.extra_leading_silence(played, reference)
        self.assertLessEqual(lead, DEVICE_PERIOD_BYTES, "silence came before the song")
        played = played[lead:lead + length]
        self.assertEqual(len(played), length)
        mismatch = next((i for i in range(length) if played[i] != reference[i]), None)
        self.assertIsNone(mismatch, "the audio differs from byte %s on" % mismatch)

    @staticmethod
    def extra_leading_silence(played, reference):
        def leading_zeros(data):
            return next((i for i, byte in enumerate(data) if byte), len(data))
        return max(0, leading_zeros(played) - leading_zeros(reference)) // 4 * 4


class FailureTest(PlayerTest):
    def run_player(self, args, env):
        result = subprocess.run([QELMIN, *args], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=WAIT)
        return result.returncode, result.stdout

    def test_unopenable_audio_device(self):
        cases = {
            "no such driver": dict(self.env, SDL_AUDIODRIVER="no-such-driver"),
            "device cannot open": self.audio_to(os.path.join("missing", "out.raw")),
        }
        for name, env in cases.items():
            with self.subTest(name):
                self.assertEqual(self.run_player([self.path(TUNE)], env),
                                 (1, b"Couldn't open audio device"))


class WindowTest(PlayerTest):
    """Under an X server of the test's own."""

    def setUp(self):
        super().setUp()
        self.env["DISPLAY"] = self.enterContext(XServer())

    def window_of(self, player):
        search = subprocess.run(["xdotool", "search", "--sync", "--name", "^qelmin$"], env=self.env,
                                stdout=subprocess.PIPE, timeout=WAIT, check=True)
        self.assertIsNone(player.process.poll())
        return search.stdout.split()[0].decode()

    def key(self, window, name):
        subprocess.run(["xdotool", "key", "--window", window, name], env=self.env, timeout=WAIT, check=True)

    def test_skip_key_moves_play_to_the_next_entry_and_escape_ends_play(self):
        # Entry 0 is silent and repeats itself; sound comes only once play is at entry 1.
        player = self.start(SKIP, self.audio_to("out.raw"))
        window = self.window_of(player)
        player.wait_for_output(SKIP_DIAGNOSTICS)
        wait_for(lambda: file_size(self.path("out.raw")) >= 16384, "the audio")
        self.assertFalse(has_sound(self.path("out.raw")))

        self.key(window, "z")
        player.wait_for_output(SKIP_DIAGNOSTICS + b"00000001 \r\n")
        wait_for(lambda: has_sound(self.path("out.raw")), "the sound of entry 1")
        self.key(window, "shift+z")  # the key, not the character: upper case skips the same
        player.wait_for_output(SKIP_DIAGNOSTICS + b"00000001 \r\n00000000 \r\n")

        self.key(window, "Escape")
        self.assertEqual(player.wait(), 0, player.errors())
        self.assertEqual(player.stdout(), SKIP_DIAGNOSTICS + b"00000001 \r\n00000000 \r\n")

    def test_closing_the_window_ends_play(self):
        player = self.start(TUNE, self.silent_audio())
        window = self.window_of(player)
        player.wait_for_output(TUNE_DIAGNOSTICS)
        subprocess.run([HELPER, window], env=self.env, timeout=WAIT, check=True)
        self.assertEqual(player.wait(), 0, player.errors())


class TerminalTest(PlayerTest):
    """Standard input is a pseudo-terminal, the player's controlling one."""

    def setUp(self):
        super().setUp()
        self.master, self.slave = pty.openpty()
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.cooked = termios.tcgetattr(self.slave)

    def start_on_terminal(self):
        player = self.start(SKIP, self.silent_audio(), stdin=self.slave, controlling_terminal=True)
        wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
        player.wait_for_output(SKIP_DIAGNOSTICS)
        return player

    def assert_modes_restored(self):
        self.assertEqual(termios.tcgetattr(self.slave), self.cooked)

    def test_keys_and_the_modes_come_back(self):
        player = self.start_on_terminal()
        os.write(self.master, b"z")
        player.wait_for_output(SKIP_DIAGNOSTICS + b"00000001 \r\n")
        # A cursor key's escape sequence is not the Escape key.
        os.write(self.master, b"\x1b[A")
        os.write(self.master, b"Z")
        player.wait_for_output(SKIP_DIAGNOSTICS + b"00000001 \r\n00000000 \r\n")
        os.write(self.master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())
        self.assertEqual(player.stdout(), SKIP_DIAGNOSTICS + b"00000001 \r\n00000000 \r\n")
        self.assert_modes_restored()

    def test_escape_and_signals_restore_the_modes(self):
        endings = {
            "Escape": lambda player: os.write(self.master, b"\x1b") and player.wait(),
            "SIGTERM": lambda player: player.stop(signal.SIGTERM),
            "SIGINT": lambda player: player.stop(signal.SIGINT),
        }
        for name, end in endings.items():
            with self.subTest(name):
                player = self.start_on_terminal()
                self.assertEqual(end(player), 0, player.errors())
                self.assert_modes_restored()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
