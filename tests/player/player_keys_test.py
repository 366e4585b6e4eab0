#!/usr/bin/env python3
"""The player's keys, heard: pause, seeks, channel mutes, volume and
separation, each checked through SDL's disk driver against qelmin-render
and the C API's frames from the frame at which it took effect; suspending
with Ctrl-Z or a stop signal and continuing with SIGCONT through a
pseudo-terminal; a player started in the background; and what the keys
show on the terminal: the key help, the song information and the status
line's states.
"""

import fcntl
import os
import re
import signal
import subprocess
import sys
import termios
import threading
import time
import unittest
from collections import namedtuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from end_to_end import BYTES_PER_FRAME, WAIT, CollectedBytes, XServer, silent_frames, wait_for  # noqa: E402
from player_notices_test import STATUS, read_terminal  # noqa: E402
from player_test import QELMIN, RENDER, OnTerminal, PlayerTest, file_size  # noqa: E402

SETTINGS_RENDER = os.environ["RENDER_WITH_SETTINGS"]

SLIDING = "ever-sliding.mod"  # four channels sounding throughout, no stretch heard twice, 61 s a pass
RATE = 44100
WITHIN = RATE // 10           # frames: a key is heard within 100 ms of sound
REFERENCE_FRAMES = 60 * RATE  # within one pass, where no stretch comes twice; the cases stay in it
FIND_FRAMES = 8192            # the stretch after a jump that is looked for in the song
KEY_GAP = 0.8                 # seconds between keys; at half speed, over 17,000 frames

# A status line, and what it shows of the settings after the row.
SET_STATUS = re.compile(rb"\r\d+:\d\d\.\d / [0-9:.]+  entry \d+ of \d+  pattern \d+  row \d+([^\r\x1b]*)\x1b\[K")

Settings = namedtuple("Settings", "muted volume separation")
DEFAULTS = Settings(0, 100, 100)

# The terminal's bytes for each key of the cases below.
KEY_BYTES = {"Space": b" ", "Right": b"\x1b[C", "Left": b"\x1b[D", "PgDn": b"\x1b[6~", "PgUp": b"\x1b[5~",
             "Shift+Right": b"\x1b[1;2C", "Shift+Left": b"\x1b[1;2D", "Home": b"\x1b[H", "AppRight": b"\x1bOC"}


def key_bytes(name):
    return KEY_BYTES.get(name, name.encode())


def first_difference(stream, at, expected, expected_at):
    """The first frame from `at` in `stream` that differs from `expected`
    read from `expected_at`; the stream's end when none does."""
    count = min(len(stream) // BYTES_PER_FRAME - at, len(expected) // BYTES_PER_FRAME - expected_at)
    block = 16384
    done = 0
    while done < count:
        size = min(block, count - done)
        a = stream[(at + done) * BYTES_PER_FRAME:(at + done + size) * BYTES_PER_FRAME]
        b = expected[(expected_at + done) * BYTES_PER_FRAME:(expected_at + done + size) * BYTES_PER_FRAME]
        if a != b:
            byte = next(i for i in range(len(a)) if a[i] != b[i])
            return at + done + byte // BYTES_PER_FRAME
        done += size
    return at + count


class Reference:
    """The frames the song gives from its load with each set of settings,
    rendered once: by qelmin-render where it has the options, else by the
    C API."""

    def __init__(self, module):
        self.module = module
        self.renders = {}

    def frames(self, settings):
        if settings not in self.renders:
            if settings.muted == 0 and settings.volume == 100:
                command = [RENDER, self.module, "--raw", "--quiet", "-o", "-", "--frames", str(REFERENCE_FRAMES),
                           "--separation", str(settings.separation)]
            else:
                command = [SETTINGS_RENDER, self.module, str(settings.muted), str(settings.volume),
                           str(settings.separation), str(REFERENCE_FRAMES)]
            self.renders[settings] = subprocess.run(command, check=True, stdout=subprocess.PIPE,
                                                    timeout=WAIT).stdout
        return self.renders[settings]

    def rendered_from(self, frame, count, separation):
        """qelmin-render --start at `frame` itself."""
        return subprocess.run([RENDER, self.module, "--raw", "--quiet", "-o", "-", "--start", "%.9f" % (frame / RATE),
                               "--frames", str(count), "--separation", str(separation)],
                              check=True, stdout=subprocess.PIPE, timeout=WAIT).stdout


class Listener:
    """What the keys should do, followed through the captured stream: the
    song frame and settings each stretch of it plays, and where each key
    took effect."""

    def __init__(self, test, stream, reference, channels):
        self.test = test
        self.stream = stream
        self.reference = reference
        self.channels = channels
        self.settings = DEFAULTS
        self.paused = False
        self.song = 0
        # SDL's device may play one period of silence before the song.
        self.at = silent_frames(stream) - silent_frames(reference.frames(DEFAULTS))
        test.assertLessEqual(self.at, 2048, "silence came before the song")

    def expected(self):
        return self.reference.frames(self.settings)

    def took_effect(self, mark, what):
        """Where the stream leaves what it played: at or after the key's
        mark, within 100 ms of sound."""
        changed = first_difference(self.stream, self.at, self.expected(), self.song)
        self.test.assertGreaterEqual(changed, mark, f"{what}: the stream changed before the key")
        self.test.assertLessEqual(changed - mark, WITHIN, f"{what}: heard {changed - mark} frames after the key")
        self.song += changed - self.at
        self.at = changed

    def press(self, name, mark):
        if name == "Space":
            if not self.paused:
                self.took_effect(mark, "pause")
                self.test.assertGreater(silent_frames(self.stream, self.at), 0, "no silence after the pause")
                self.paused = True
                return
            # The silence ends after the key, and play goes on at the frame after the last heard.
            silence = silent_frames(self.stream, self.at) - silent_frames(self.expected(), self.song)
            self.test.assertGreaterEqual(self.at + silence, mark, "play went on before the resume")
            self.test.assertLessEqual(self.at + silence - mark, WITHIN, "resumed late")
            self.at += silence
            self.paused = False
            return
        seeks = {"Right": 5, "AppRight": 5, "Left": -5, "PgDn": 30, "Shift+Right": 30, "PgUp": -30,
                 "Shift+Left": -30, "Home": None}
        if name in seeks:
            self.seek(name, seeks[name], mark)
            return
        settings = self.settings_after(name)
        if settings == self.settings:
            return  # a key that does nothing here: the stream must simply go on
        if not self.paused:
            self.took_effect(mark, name)
        self.settings = settings

    def suspended(self):
        """A stop and a continue: play goes on with the frame after the
        last heard, the silence the device played meanwhile (if any) left
        out."""
        changed = first_difference(self.stream, self.at, self.expected(), self.song)
        if changed == len(self.stream) // BYTES_PER_FRAME:
            return  # no silence at all: the stop came between two of the device's periods
        self.song += changed - self.at
        silence = silent_frames(self.stream, changed) - silent_frames(self.expected(), self.song)
        self.test.assertGreater(silence, 0, "the stream changed at the stop")
        self.at = changed + silence

    def seek(self, name, seconds, mark):
        if not self.paused:  # paused, nothing plays: the jump is heard on resuming
            self.took_effect(mark, name)
        target = 0 if seconds is None else max(0, self.song + seconds * RATE)
        if self.paused:
            self.song = target
            return
        # The place in the song found from the frames themselves, once in the pass.
        stretch = self.stream[self.at * BYTES_PER_FRAME:(self.at + FIND_FRAMES) * BYTES_PER_FRAME]
        found = self.expected().find(stretch)
        self.test.assertNotEqual(found, -1, f"{name}: the frames after the jump are not in the song")
        self.test.assertEqual(found % BYTES_PER_FRAME, 0)
        self.test.assertEqual(self.expected().find(stretch, found + 1), -1, "the stretch is found twice")
        self.test.assertEqual(found // BYTES_PER_FRAME, target, f"{name}: jumped from {self.song} to {found // BYTES_PER_FRAME}")
        if self.settings.muted == 0 and self.settings.volume == 100:
            self.test.assertEqual(stretch, self.reference.rendered_from(target, FIND_FRAMES, self.settings.separation))
        self.song = target

    def settings_after(self, name):
        muted, volume, separation = self.settings
        digits = "1234567890et"
        if name in digits and digits.index(name) < self.channels:
            muted ^= 1 << digits.index(name)
        elif name == "!":
            muted = 0
        elif name in "-+=":
            volume = max(0, min(100, volume + (10 if name != "-" else -10)))
        elif name in "[]":
            separation = max(0, min(100, separation + (10 if name == "]" else -10)))
        return Settings(muted, volume, separation)

    def finish(self):
        """What follows the last key plays on as it should, to the end but
        the last buffers, which closing the device may cut."""
        if self.paused:
            return
        end = len(self.stream) // BYTES_PER_FRAME - 8192
        self.test.assertGreater(end, self.at + 4096, "too little was heard after the last key")
        changed = first_difference(self.stream[:end * BYTES_PER_FRAME], self.at, self.expected(), self.song)
        self.test.assertEqual(changed, end, f"the stream differs {changed - self.at} frames after the last key")


def press_keys(test, player, keys, press):
    """Once the audio runs, presses each key (by `press`, or a callable
    that acts on the player itself) a gap apart; the frames captured at
    each."""
    wait_for(lambda: file_size(test.path("out.raw")) >= 16 * 1024, "the audio")
    marks = []
    for key in keys:
        time.sleep(KEY_GAP)
        marks.append(file_size(test.path("out.raw")) // BYTES_PER_FRAME)
        if callable(key):
            key(player)
        else:
            press(key)
    time.sleep(KEY_GAP)
    return marks


class KeysHeardTest(OnTerminal):
    """Keys on the player's terminal, the audio through the disk driver at
    half speed, so that a busy machine cannot make the player fall behind."""

    def setUp(self):
        super().setUp()
        self.reference = Reference(self.path(SLIDING))

    def play_keys(self, keys):
        """Plays the sliding module, pressing `keys` (names, or callables
        that act on the player) a gap apart on the terminal; the captured
        stream and the marks (the frames captured when each was pressed)."""
        termios.tcsetattr(self.slave, termios.TCSANOW, self.cooked)
        player = self.start(SLIDING, self.audio_to("out.raw", delay_ms=100), stdin=self.slave,
                            controlling_terminal=True)
        wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode")
        marks = press_keys(self, player, keys, lambda key: os.write(self.master, key_bytes(key)))
        os.write(self.master, b"q")
        self.assertEqual(player.wait(), 0, player.errors())
        with open(self.path("out.raw"), "rb") as f:
            return f.read(), marks

    def test_each_key_takes_effect_at_the_heard_frame(self):
        cases = {
            "pause and resume": ["Space", "Space"],
            "on and back 5 s": ["Right", "Left", "AppRight"],
            "30 s by the page keys and by Shift with the arrows": ["PgDn", "PgUp", "Shift+Right", "Shift+Left"],
            "back to 0:00": ["Right", "Home"],
            "a seek while paused is heard on resuming": ["Space", "Right", "Space"],
            "mutes, a channel the module lacks, unmute all": ["2", "5", "3", "2", "!"],
            "volume down and up": ["-", "-", "+", "="],
            "separation narrower and wider": ["[", "[", "]"],
            "settings, then seeks play on with them": ["1", "-", "[", "Right", "Left", "!"],
        }
        for name, keys in cases.items():
            with self.subTest(name):
                stream, marks = self.play_keys(keys)
                listener = Listener(self, stream, self.reference, channels=4)
                for key, mark in zip(keys, marks):
                    listener.press(key, mark)
                listener.finish()

    def test_suspend_restores_the_terminal_and_play_goes_on_with_the_next_frame(self):
        def stopped(player):
            return open(f"/proc/{player.process.pid}/stat").read().rsplit(")", 1)[1].split()[0] == "T"

        for name, suspend in {"Ctrl-Z": lambda p: os.write(self.master, b"\x1a"),
                              "SIGTSTP": lambda p: p.process.send_signal(signal.SIGTSTP),
                              "SIGTTIN": lambda p: p.process.send_signal(signal.SIGTTIN),
                              "SIGTTOU": lambda p: p.process.send_signal(signal.SIGTTOU)}.items():
            with self.subTest(name):
                checked = {}

                def suspend_and_look(player, suspend=suspend, checked=checked):
                    suspend(player)
                    wait_for(lambda: stopped(player), "the player to stop")
                    checked["modes"] = termios.tcgetattr(self.slave) == self.cooked
                    size = file_size(self.path("out.raw"))
                    time.sleep(0.3)
                    checked["silent while stopped"] = file_size(self.path("out.raw")) == size

                def continue_and_look(player, checked=checked):
                    player.process.send_signal(signal.SIGCONT)
                    wait_for(lambda: not termios.tcgetattr(self.slave)[3] & termios.ICANON, "raw mode again")
                    checked["running"] = not stopped(player)

                stream, marks = self.play_keys([suspend_and_look, continue_and_look])
                self.assertEqual(checked, {"modes": True, "silent while stopped": True, "running": True})
                listener = Listener(self, stream, self.reference, channels=4)
                listener.suspended()
                listener.finish()
                self.assert_modes_restored()


class WindowKeysHeardTest(PlayerTest):
    """The same keys in the window, under an X server of the test's own:
    the named keys by their keysyms, the characters as Shift types them."""

    XDOTOOL_NAMES = {"Space": "space", "PgDn": "Next", "PgUp": "Prior", "Shift+Right": "shift+Right",
                     "-": "minus", "+": "plus", "[": "bracketleft", "]": "bracketright", "!": "exclam"}

    def setUp(self):
        super().setUp()
        self.env["DISPLAY"] = self.enterContext(XServer())
        self.reference = Reference(self.path(SLIDING))

    def test_the_windows_keys_take_effect_at_the_heard_frame(self):
        keys = ["Space", "Space", "Right", "PgUp", "Shift+Right", "Home", "2", "-", "+", "[", "]", "!", "PgDn"]
        player = self.start(SLIDING, self.audio_to("out.raw", delay_ms=100))
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^qelmin$"], env=self.env,
                                stdout=subprocess.PIPE, timeout=WAIT, check=True).stdout.split()[0].decode()

        def press(key):
            subprocess.run(["xdotool", "key", "--window", window, self.XDOTOOL_NAMES.get(key, key)], env=self.env,
                           timeout=WAIT, check=True)

        marks = press_keys(self, player, keys, press)
        press("Escape")
        self.assertEqual(player.wait(), 0, player.errors())
        with open(self.path("out.raw"), "rb") as f:
            stream = f.read()
        listener = Listener(self, stream, self.reference, channels=4)
        for key, mark in zip(keys, marks):
            listener.press(key, mark)
        listener.finish()


class TerminalShowsTest(PlayerTest):
    """Standard input and standard error on one pseudo-terminal, as a user
    runs the player; what the terminal shows is collected."""

    def start_shown(self, module, env=None):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        process = subprocess.Popen([QELMIN, self.path(module)], env=env or self.silent_audio(), stdin=slave,
                                   stdout=subprocess.DEVNULL, stderr=slave, preexec_fn=_take_terminal)
        os.close(slave)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        shown = CollectedBytes()
        reader = threading.Thread(target=read_terminal, args=(master, shown), daemon=True)
        reader.start()
        wait_for(lambda: STATUS.search(shown.snapshot()), "a status line")
        return process, master, shown

    def test_help_information_and_the_status_lines_states(self):
        process, master, shown = self.start_shown("odd-names.mod")
        help_text = subprocess.run([QELMIN, "--help"], stdout=subprocess.PIPE, check=True,
                                   cwd=self.directory.name).stdout.decode()
        keys = help_text[help_text.index("Keys,"):]
        info = subprocess.run([RENDER, "--info", self.path("odd-names.mod")], stdout=subprocess.PIPE,
                              check=True).stdout

        def after(key, wanted):
            start = len(shown.snapshot())
            os.write(master, key)
            wait_for(lambda: wanted(shown.snapshot()[start:]), f"what {key!r} shows, have {shown.snapshot()[-300:]!r}")

        # Above the status line, each line ended as the terminal ends lines.
        for key in (b"h", b"?"):
            after(key, lambda new: keys.replace("\n", "\r\n").encode() in new)
        after(b"i", lambda new: info.replace(b"\n", b"\r\n") in new)

        states = [(b" ", b"  paused"), (b"2", b"  paused  muted 2"),
                  (b"4", b"  paused  muted 2 4"), (b"-", b"  paused  muted 2 4  volume 90%"),
                  (b"[", b"  paused  muted 2 4  volume 90%  separation 90%"),
                  (b"!", b"  paused  volume 90%  separation 90%"), (b"+", b"  paused  separation 90%"),
                  (b"]", b"  paused"), (b" ", b"")]
        # Each key's line: the position, then what is set.
        for key, suffix in states:
            with self.subTest(key=key):
                after(key, lambda new, suffix=suffix: any(m.group(1) == suffix for m in SET_STATUS.finditer(new)))
        os.write(master, b"q")
        process.wait(timeout=WAIT)

    def test_a_player_in_the_background_leaves_the_terminal_alone_until_fg(self):
        # A session leader holds the terminal in its foreground, as a shell
        # does; the player runs in a process group of its own, as
        # `qelmin x.mod &` does, until SIGUSR1 has the leader do what fg does.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        modes = termios.tcgetattr(slave)
        modes[3] |= termios.TOSTOP  # a background write to the terminal would stop it
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        leader = ("import fcntl, os, signal, sys, termios\n"
                  "os.setsid(); fcntl.ioctl(0, termios.TIOCSCTTY, 0)\n"
                  "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])\n"
                  "child = os.fork()\n"
                  "if child == 0:\n"
                  "    os.setpgid(0, 0); signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGUSR1])\n"
                  "    os.execv(sys.argv[1], sys.argv[1:])\n"
                  "os.setpgid(child, child); print(child, flush=True)\n"
                  "signal.sigwait([signal.SIGUSR1])\n"
                  "os.tcsetpgrp(0, child); os.kill(child, signal.SIGCONT)\n"
                  "sys.exit(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))\n")
        shell = subprocess.Popen([sys.executable, "-c", leader, QELMIN, self.path(SLIDING)],
                                 env=self.audio_to("out.raw"), stdin=slave, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        self.addCleanup(shell.stdout.close)
        player_pid = int(shell.stdout.readline())
        self.addCleanup(lambda: shell.poll() is None and (os.kill(player_pid, signal.SIGKILL), shell.wait()))
        shown = CollectedBytes()
        threading.Thread(target=read_terminal, args=(master, shown), daemon=True).start()
        wait_for(lambda: file_size(self.path("out.raw")) > 4 * 44100 // 2, "half a second of audio")
        state = open(f"/proc/{player_pid}/stat").read().rsplit(")", 1)[1].split()[0]
        self.assertNotEqual(state, "T", "stopped by the terminal")
        self.assertEqual(termios.tcgetattr(master)[3] & (termios.ICANON | termios.ECHO),
                         termios.ICANON | termios.ECHO)
        self.assertIsNone(SET_STATUS.search(shown.snapshot()), "a status line over the shell's")

        # In the foreground: raw mode, the status line and the keys.
        os.kill(shell.pid, signal.SIGUSR1)
        wait_for(lambda: not termios.tcgetattr(master)[3] & termios.ICANON, "raw mode in the foreground")
        wait_for(lambda: SET_STATUS.search(shown.snapshot()), "a status line in the foreground")
        os.write(master, b"q")
        self.assertEqual(shell.wait(timeout=WAIT), 0)
        self.assertEqual(termios.tcgetattr(master)[3] & (termios.ICANON | termios.ECHO),
                         termios.ICANON | termios.ECHO)


def _take_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
