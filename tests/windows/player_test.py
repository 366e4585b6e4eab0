"""End-to-end tests of the Windows player (qelmin.exe) under Wine: console
bytes, exit statuses, the keys, and the audio it sends to device 0 compared
with the core's own rendering of the same module. One Wine session serves
the whole suite. Run by run-tests, which sets QELMIN_WINDOWS_PLAYER,
QELMIN_RENDER and WRITE_TEST_MODULES."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from end_to_end import wait_for, write_test_modules  # noqa: E402
from wine_session import WineSession  # noqa: E402

BYTES_PER_SECOND = 44100 * 4
DIAGNOSTICS = b"channels: 00000004 \r\nsamples: 0000001F \r\n"
LONGER = b"(why is my loop longer than the sample???) "
BEYOND = b"(why does my loop run beyond end of sample???) "
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "winmm.dll", "msvcrt.dll"}


def hex_line(value):
    return b"%08X \r\n" % value


TUNE = "sliding-waves.mod"          # two looping waves on all four channels, slides, an arpeggio
SKIP = "skip-to-sound.mod"          # orders 0 2 1 3; pattern 0 silent for 40 s, the others sound at once
EMPTY = "empty-with-repairs.mod"    # song length 0; slots 1, 2, 3 need one repair, the other, both

session = None


def setUpModule():
    global session
    started = time.monotonic()
    session = WineSession().__enter__()
    print(f"Wine, Xvfb and PulseAudio ready in {time.monotonic() - started:.1f} s", file=sys.stderr, flush=True)


def tearDownModule():
    session.__exit__(None, None, None)


def first_sound(audio, start=0):
    """Offset of the first frame at or after `start` that is not silence, or None."""
    start -= start % 4
    rest = audio[start:].lstrip(b"\0")
    if not rest:
        return None
    offset = len(audio) - len(rest)
    return offset - offset % 4


class WindowsPlayerTest(unittest.TestCase):
    def setUp(self):
        self.session = session
        self.player = Path(os.environ["QELMIN_WINDOWS_PLAYER"]).resolve()
        self.render = Path(os.environ["QELMIN_RENDER"]).resolve()
        self.work = Path(self.enterContext(tempfile.TemporaryDirectory(prefix="qelmin-wine-test-")))
        write_test_modules(self.work)

    def focus(self, window):
        self.session.xdotool("windowfocus", "--sync", window)

    def press(self, window, key):
        self.focus(window)
        self.session.xdotool("key", key)

    # -- the program file ----------------------------------------------

    def test_a_32_bit_console_program_needing_only_system_dlls(self):
        headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(self.player)],
                                 check=True, capture_output=True, text=True, timeout=60).stdout
        self.assertIn("file format pei-i386", headers, "not a 32-bit Windows program")
        self.assertIn("Subsystem\t\t00000003\t(Windows CUI)", headers, "not a console program")
        dlls = {line.split(":")[1].strip().lower() for line in headers.splitlines()
                if line.strip().startswith("DLL Name:")}
        self.assertLessEqual(dlls, SYSTEM_DLLS, f"needs {sorted(dlls - SYSTEM_DLLS)}")

    # -- start-up and its failures --------------------------------------

    def test_missing_file_a_folder_and_bare_command_line(self):
        (self.work / "folder.mod").mkdir()
        for arguments in (["nothere.mod"], ["folder.mod"], []):
            with self.subTest(arguments=arguments):
                self.assertEqual(self.session.run(self.player, arguments, self.work), (1, b"Couldn't open file"))

    def test_empty_song_prints_the_diagnostics_byte_for_byte(self):
        status, output = self.session.run(self.player, [EMPTY], self.work)
        expected = (DIAGNOSTICS + LONGER + hex_line(1) + BEYOND + hex_line(2)
                    + LONGER + hex_line(3) + BEYOND + hex_line(3))
        self.assertEqual((status, output), (0, expected))

    def test_file_name_with_spaces_from_a_program_path_with_spaces(self):
        folder = self.work / "program files"
        folder.mkdir()
        shutil.copy(self.player, folder / "qelmin.exe")
        shutil.copy(self.work / EMPTY, self.work / "my song.mod")
        # Wine quotes the program's path, which has a space; the file name is
        # the rest of the command line, spaces included.
        status, output = self.session.run(folder / "qelmin.exe", ["my", "song.mod"], self.work)
        self.assertEqual((status, output[:len(DIAGNOSTICS)]), (0, DIAGNOSTICS))

    def test_no_audio_device(self):
        self.assertEqual(self.session.run(self.player, [TUNE], self.work, env={"PULSE_SERVER": "unix:/nonexistent"}),
                         (1, b"Couldn't open audio device"))

    # -- playing --------------------------------------------------------

    def test_audio_equals_the_rendering_and_escape_ends_with_status_0(self):
        module = self.work / TUNE
        capture = self.session.capture
        started_at = len(capture.snapshot())
        player = self.session.start(self.player, [TUNE], self.work)
        self.addCleanup(player.end)
        player.wait_for_output(DIAGNOSTICS)
        window = self.session.window()
        # Three seconds of the player's sound, then Escape.
        start = wait_for(lambda: first_sound(capture.snapshot(), started_at), "the first sound")
        wait_for(lambda: len(capture.snapshot()) > start + 3 * BYTES_PER_SECOND, "three seconds of audio")
        self.press(window, "Escape")
        self.assertEqual((player.wait(), player.stdout()), (0, DIAGNOSTICS))

        captured = capture.snapshot()
        rendered = subprocess.run([self.render, str(module), "--raw", "--quiet",
                                   "--seconds", "10", "-o", "-"],
                                  check=True, capture_output=True, timeout=60).stdout
        offset = start - first_sound(rendered)
        self.assertGreaterEqual(offset, 0, "the capture began after the player's first sound")
        matched = 0
        while (matched < len(rendered) and offset + matched < len(captured)
               and captured[offset + matched] == rendered[matched]):
            matched += 1
        # The sound from the start until shortly before Escape, exactly.
        self.assertGreaterEqual(matched, 2.5 * BYTES_PER_SECOND, f"only {matched} bytes match the rendering")

    def test_skip_key_moves_play_to_the_next_entry_and_closing_ends_with_status_0(self):
        capture = self.session.capture
        player = self.session.start(self.player, [SKIP], self.work)
        self.addCleanup(player.end)
        player.wait_for_output(DIAGNOSTICS)
        window = self.session.window()
        silent_from = len(capture.snapshot())
        time.sleep(0.5)  # let some of pattern 0's silence reach the capture
        self.press(window, "z")
        player.wait_for_output(DIAGNOSTICS + hex_line(2))
        skipped_at = len(capture.snapshot())
        self.assertIsNone(first_sound(capture.snapshot()[silent_from:skipped_at]), "pattern 0 is not silent")
        # Pattern 2 sounds at once; pattern 0 would stay silent for 40 s.
        wait_for(lambda: first_sound(capture.snapshot(), skipped_at) is not None,
                 "the sound of the entry skipped to", timeout=5)
        # From entry 1 the next entry is 2, which holds pattern 1.
        self.press(window, "Z")
        player.wait_for_output(DIAGNOSTICS + hex_line(2) + hex_line(1))
        self.press(window, "alt+F4")
        self.assertEqual((player.wait(), player.stdout()), (0, DIAGNOSTICS + hex_line(2) + hex_line(1)))
