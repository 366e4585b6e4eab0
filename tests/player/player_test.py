#!/usr/bin/env python3
"""End-to-end tests of the qelmin player binary.

Audio goes through SDL's disk driver into a file, or to a PulseAudio server
of the test's own; keys come from an Xvfb server (through xdotool) or a
pseudo-terminal. Every wait is for a condition,
bounded in time. Run by ctest through unittest's discovery, with QELMIN,
QELMIN_RENDER, PLAYER_TEST_HELPER and WRITE_TEST_MODULES set.
"""

import fcntl
import os
import pty
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from end_to_end import WAIT, RunningProgram, XServer, wait_for, write_test_modules  # noqa: E402
from pulse_server import PulseServer  # noqa: E402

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


def start_player(args, env, stdin=subprocess.DEVNULL, controlling_terminal=False, ignored_signals=(), **options):
    """The player running on a module, its standard output collected unless
    `options` send it elsewhere; on a terminal, with `ignored_signals`
    ignored as whoever starts it may have them."""
    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # Signals that end a process with a core dump are among those sent.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for number in ignored_signals:
            signal.signal(number, signal.SIG_IGN)

    return RunningProgram([QELMIN, *args], env, stdin=stdin,
                          preexec_fn=take_terminal if controlling_terminal else None, **options)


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
        # One period more, for the silence the device may play before the song.
        wait_for(lambda: file_size(self.path("out.raw")) >= length + DEVICE_PERIOD_BYTES, "the audio")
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

    def test_a_display_that_cannot_be_reached_plays_without_a_window(self):
        # A display number no server listens on: the window cannot open,
        # and the player plays on all the same.
        env = dict(self.audio_to("out.raw"), DISPLAY=":%d" % (os.getpid() % 30000 + 30000))
        player = self.start(SKIP, env)
        player.wait_for_output(SKIP_DIAGNOSTICS)
        wait_for(lambda: file_size(self.path("out.raw")) >= 16384, "the audio")
        self.assertIsNone(player.process.poll(), "the player ended")
        self.assertEqual(player.stop(signal.SIGTERM), 0, player.errors())

    def test_closing_the_window_ends_play(self):
        player = self.start(TUNE, self.silent_audio())
        window = self.window_of(player)
        player.wait_for_output(TUNE_DIAGNOSTICS)
        subprocess.run([HELPER, window], env=self.env, timeout=WAIT, check=True)
        self.assertEqual(player.wait(), 0, player.errors())


LOST_DEVICE = "qelmin: lost the audio device; trying to open one again every second\n"
DEVICE_BACK = "qelmin: audio device back; playing on\n"


class OnTerminal(PlayerTest):
    """Standard input is a pseudo-terminal, the player's controlling one."""

    def setUp(self):
        super().setUp()
        self.master, self.slave = pty.openpty()
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.cooked = termios.tcgetattr(self.slave)

    def start_on_terminal(self, env=None, **options):
        # Cooked to begin with, whatever a failed case before left.
        termios.tcsetattr(self.slave, termios.TCSANOW, self.cooked)
        player = self.start(SKIP, env or self.silent_audio(), stdin=self.slave, controlling_terminal=True,
                            **options)
        wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
        if player.process.stdout is not None:
            player.wait_for_output(SKIP_DIAGNOSTICS)
        return player

    def assert_modes_restored(self):
        self.assertEqual(termios.tcgetattr(self.slave), self.cooked)


class TerminalTest(OnTerminal):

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

    def test_quit_keys_end_play_and_restore_the_modes(self):
        for name, key in {"q": b"q", "Q": b"Q", "Ctrl-C": b"\x03", "Escape": b"\x1b"}.items():
            with self.subTest(name):
                player = self.start_on_terminal()
                os.write(self.master, key)
                self.assertEqual(player.wait(), 0, player.errors())
                self.assertEqual(player.stdout(), SKIP_DIAGNOSTICS)
                self.assert_modes_restored()

    def test_signals_restore_the_modes_and_end_play_as_they_would(self):
        # SIGINT and SIGTERM are the ways to tell the player to quit; every
        # other signal that ends a process ends it as that signal does.
        quit_signals = [signal.SIGINT, signal.SIGTERM]
        ending_signals = [signal.SIGHUP, signal.SIGQUIT, signal.SIGABRT, signal.SIGUSR1, signal.SIGUSR2,
                          signal.SIGPIPE, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                          signal.SIGXFSZ, signal.SIGRTMIN]
        cases = [(number, 0) for number in quit_signals] + [(number, -number) for number in ending_signals]
        for number, status in cases:
            with self.subTest(signal.Signals(number).name):
                player = self.start_on_terminal()
                self.assertEqual(player.stop(number), status, player.errors())
                self.assert_modes_restored()

    def test_signals_ignored_by_the_starter_stay_ignored(self):
        # As nohup starts it: a hangup does not end play.
        player = self.start_on_terminal(ignored_signals=[signal.SIGHUP])
        os.kill(player.process.pid, signal.SIGHUP)
        os.write(self.master, b"z")  # taken after the hangup, so the hangup has been delivered
        player.wait_for_output(SKIP_DIAGNOSTICS + b"00000001 \r\n")
        self.assertIsNone(player.process.poll(), "the player ended")
        os.write(self.master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())
        self.assert_modes_restored()

    def test_play_goes_on_when_the_console_has_gone(self):
        # Every console line then meets a broken pipe; the player's own
        # SIGPIPE is not the one a user sends.
        read_end, write_end = os.pipe()
        os.close(read_end)
        player = self.start_on_terminal(self.audio_to("out.raw"), stdout=write_end)
        os.close(write_end)
        os.write(self.master, b"z")  # skips to the entry that sounds, writing a console line
        wait_for(lambda: has_sound(self.path("out.raw")), "the sound of entry 1")
        self.assertIsNone(player.process.poll(), "the player ended")
        os.write(self.master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())
        self.assert_modes_restored()

    def test_play_goes_on_when_the_audio_server_comes_back(self):
        # Killed and started again on the same socket, as a crashed server is.
        server = PulseServer(self.directory.name)
        self.addCleanup(server.stop)
        server.start()
        env = dict(self.env, SDL_AUDIODRIVER="pulseaudio", **server.env)
        player = self.start(TUNE, env, stdin=self.slave, controlling_terminal=True)
        wait_for(lambda: server.has_stream_of("qelmin"), "the player's stream")

        server.kill()
        server.start()
        deadline = time.monotonic() + 3
        while not server.has_stream_of("qelmin") and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(server.has_stream_of("qelmin"), "no stream on the new server within 3 s")
        self.assertIsNone(player.process.poll(), "the player ended")
        wait_for(lambda: DEVICE_BACK in player.errors(), "the player to say the device is back")
        # Said once each, in that order.
        self.assertIn(LOST_DEVICE + DEVICE_BACK, player.errors())
        self.assertEqual((player.errors().count(LOST_DEVICE), player.errors().count(DEVICE_BACK)), (1, 1))

        os.write(self.master, b"\x1b")
        self.assertEqual(player.wait(), 0, player.errors())
        self.assertEqual(player.stdout(), TUNE_DIAGNOSTICS)
        self.assert_modes_restored()

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
