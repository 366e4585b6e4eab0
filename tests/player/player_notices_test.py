#!/usr/bin/env python3
"""The Linux player's lines for people on standard error: each failure with
its reason, the usage and the version, and on a terminal the song's title
and a status line of what is being heard. Standard output keeps to the
console's own bytes throughout.
"""

import fcntl
import os
import pty
import re
import signal
import struct
import subprocess
import sys
import termios
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from end_to_end import WAIT, CollectedBytes, wait_for  # noqa: E402
from player_test import QELMIN, TUNE, TUNE_DIAGNOSTICS, PlayerTest  # noqa: E402

EMPTY = "empty-with-repairs.mod"  # song length 0
ROW_FRAMES = 6 * 882  # the tune keeps the default speed and tempo: 6 ticks of 882 frames a row
# The clock starts a tick before the song's first tick, which runs on the
# frame whose advanced clock reaches it: rows start there, not at frame 0.
FIRST_ROW_FRAME = 882 - 1
TUNE_PASS = "0:15.3"  # 2 patterns of 64 rows
STATUS = re.compile(rb"\r(\d+):(\d\d)\.(\d) / ([0-9:.]+)  entry (\d+) of (\d+)  pattern (\d+)  row (\d+)\x1b\[K")
CLEAR = b"\r\x1b[K"


def read_terminal(master, collected):
    """Everything the pseudo-terminal's other side writes, until it closes."""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: the last writer has gone
            return
        if not chunk:
            return
        collected.add(chunk)


class NoticeTest(PlayerTest):
    def run_player(self, args, env, cwd=None, stdout=subprocess.PIPE):
        result = subprocess.run([QELMIN, *args], env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.PIPE, timeout=WAIT)
        return result.returncode, result.stdout, result.stderr.decode(errors="replace")

    def on_terminal(self, args, env, columns=None):
        """The player with standard error on a pseudo-terminal and standard
        output on a pipe; what the terminal shows is collected as it comes."""
        master, slave = pty.openpty()
        if columns is not None:
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.addCleanup(os.close, master)
        process = subprocess.Popen([QELMIN, *args], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=slave)
        os.close(slave)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        shown = CollectedBytes()
        reader = threading.Thread(target=read_terminal, args=(master, shown), daemon=True)
        reader.start()
        return process, shown, reader


class StatusLineTest(NoticeTest):
    def test_status_line_shows_what_is_heard_and_is_cleared_on_the_way_out(self):
        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(ending).name):
                process, shown, reader = self.on_terminal([self.path(TUNE)], self.silent_audio())
                # Past row 20, so that many lines have been drawn.
                wait_for(lambda: any(int(m.group(8)) > 20 for m in STATUS.finditer(shown.snapshot())),
                         f"status lines, have {shown.snapshot()[-200:]!r}")
                process.send_signal(ending)
                output, _ = process.communicate(timeout=WAIT)
                reader.join(timeout=WAIT)
                terminal = shown.snapshot()

                self.assertEqual(output, TUNE_DIAGNOSTICS)
                self.assertIn(f"Playing '{self.path(TUNE)}'\r\n".encode(), terminal)
                self.assertTrue(terminal.endswith(CLEAR), terminal[-100:])
                self.assert_status_lines_follow_what_is_heard(terminal)

    def test_status_line_is_cut_to_fit_a_narrow_terminal(self):
        # A wrapped line would leave its second row behind at every redraw.
        process, shown, reader = self.on_terminal([self.path(TUNE)], self.silent_audio(), columns=30)
        drawn = re.compile(rb"\r([^\r\x1b]+)\x1b\[K")
        wait_for(lambda: len(drawn.findall(shown.snapshot())) > 5, f"status lines, have {shown.snapshot()[-200:]!r}")
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=WAIT)
        reader.join(timeout=WAIT)
        lines = drawn.findall(shown.snapshot())
        self.assertTrue(all(len(line) == 29 for line in lines), lines[:3])
        self.assertTrue(all(line.startswith(b"0:") for line in lines), lines[:3])

    def assert_status_lines_follow_what_is_heard(self, terminal):
        lines = list(STATUS.finditer(terminal))
        self.assertGreater(len(lines), 5)
        previous = -1.0
        for line in lines:
            minutes, seconds, tenths, pass_length, entry, length, pattern, row = line.groups()
            heard = int(minutes) * 60 + int(seconds) + int(tenths) / 10
            self.assertGreaterEqual(heard, previous)
            previous = heard
            self.assertEqual((pass_length.decode(), int(length)), (TUNE_PASS, 2))
            # The time is cut to tenths; the row heard lies in that tenth
            # (a row is 0.12 s). The rendering, a ring of four buffers
            # (0.19 s) ahead, would stand a row or two further.
            rows = int(entry) * 64 + int(row)
            earliest = max(0, int(heard * 44100) - FIRST_ROW_FRAME) // ROW_FRAMES
            latest = max(0, int((heard + 0.1) * 44100) - FIRST_ROW_FRAME) // ROW_FRAMES
            self.assertTrue(earliest <= rows <= latest, f"{line.group(0)!r}: rows {earliest} to {latest}")
            self.assertEqual(int(pattern), int(entry))  # the tune's order list is 0, 1

    def test_standard_output_is_the_same_whatever_standard_error_is(self):
        process, shown, reader = self.on_terminal([self.path(TUNE)], self.silent_audio())
        wait_for(lambda: STATUS.search(shown.snapshot()), "a status line")
        process.terminate()
        with_terminal, _ = process.communicate(timeout=WAIT)

        player = self.start(TUNE, self.silent_audio())
        player.wait_for_output(TUNE_DIAGNOSTICS)
        self.assertEqual(player.stop(signal.SIGTERM), 0)
        self.assertEqual(player.stdout(), with_terminal)
        # Not a terminal: no title, no status line.
        self.assertNotIn("Playing", player.errors())
        self.assertNotIn("\r", player.errors())


class FailureLineTest(NoticeTest):
    def test_each_failure_is_told_on_standard_error_with_its_reason(self):
        os.mkdir(self.path("folder"))
        cases = [
            ([self.path("missing.mod")], self.silent_audio(), b"Couldn't open file",
             f"qelmin: cannot open '{self.path('missing.mod')}': No such file or directory\n"),
            ([self.path("folder")], self.silent_audio(), b"Couldn't open file",
             f"qelmin: '{self.path('folder')}': no module (*.mod or mod.*) in this folder\n"),
            ([], self.silent_audio(), b"Couldn't open file", "qelmin: no module file named"),
            ([self.path(TUNE)], dict(self.env, SDL_AUDIODRIVER="no-such-driver"), b"Couldn't open audio device",
             "qelmin: cannot open the audio device: "),
        ]
        for args, env, console, told in cases:
            with self.subTest(told):
                status, output, errors = self.run_player(args, env)
                self.assertEqual((status, output), (1, console))
                self.assertIn(told, errors)
                self.assertEqual(errors.count("qelmin: "), 1, errors)

    def test_an_empty_song_says_so(self):
        status, output, errors = self.run_player([self.path(EMPTY)], self.silent_audio())
        self.assertEqual(status, 0)
        self.assertTrue(output.startswith(b"channels: 00000004 \r\nsamples: 0000001F \r\n"), output)
        self.assertIn(f"qelmin: '{self.path(EMPTY)}' holds an empty song (song length 0): nothing to play\n",
                      errors)

    def test_a_fatal_message_on_a_terminal_ends_its_line(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        status, _, _ = self.run_player([self.path("missing.mod")], self.silent_audio(), stdout=slave)
        os.close(slave)
        shown = CollectedBytes()
        read_terminal(master, shown)
        self.assertEqual(status, 1)
        self.assertEqual(shown.snapshot(), b"Couldn't open file\r\n")


class InformationTest(NoticeTest):
    def test_help_and_version(self):
        status, output, _ = self.run_player(["--help"], self.silent_audio(), cwd=self.directory.name)
        self.assertEqual(status, 0)
        self.assertTrue(output.startswith(b"Usage: qelmin [OPTION]... INPUT...\n"), output)
        status, output, _ = self.run_player(["--version"], self.silent_audio(), cwd=self.directory.name)
        self.assertEqual(status, 0)
        self.assertRegex(output, rb"^qelmin \d+\.\d+\.\d+\n$")

    def test_a_file_named_as_an_option_is_played_after_the_options_end(self):
        os.link(self.path(EMPTY), self.path("--version"))
        status, output, errors = self.run_player(["--", "--version"], self.silent_audio(), cwd=self.directory.name)
        self.assertEqual(status, 0)
        self.assertTrue(output.startswith(b"channels: 00000004 \r\n"), output)
        self.assertIn("holds an empty song", errors)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
