"""End-to-end tests of the Windows player (qelmin.exe) under Wine: console
bytes, exit statuses, the keys, and the audio it sends to device 0 compared
with the core's own rendering of the same module. One Wine session serves
the whole suite. Run by run-tests, which sets QELMIN_WINDOWS_PLAYER,
QELMIN_RENDER and WRITE_TEST_MODULES."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing"))

from end_to_end import WAIT, wait_for, write_test_modules  # noqa: E402
from captured_stream import (BYTES_PER_FRAME, find_in, first_sound,  # noqa: E402
                             leading_silence, pause_length, sound_before_silence, without_notes_on)
from play_evidence import PlayEvidence  # noqa: E402
from wine_session import WineSession, without_wine_noise  # noqa: E402

FRAMES_PER_SECOND = 44100
BYTES_PER_SECOND = FRAMES_PER_SECOND * BYTES_PER_FRAME
MOST_PROGRAM_BYTES = 48 * 1024  # stripped; the player is meant to stay far below
# The device counts as taken what Wine and PulseAudio still hold (about 90 ms
# here), which a drop loses; and its position moves in steps, so the frame it
# counts may lie a little before the one the capture has reached.
DROPPED_AHEAD = BYTES_PER_SECOND // 2
HEARD_WITHIN = FRAMES_PER_SECOND // 10  # frames: a key changes what is heard within 100 ms
COUNTED_BEHIND = BYTES_PER_SECOND // 10
DIAGNOSTICS = b"channels: 00000004 \r\nsamples: 0000001F \r\n"
LONGER = b"(why is my loop longer than the sample???) "
BEYOND = b"(why does my loop run beyond end of sample???) "
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "winmm.dll", "msvcrt.dll"}


def hex_line(value):
    return b"%08X \r\n" % value


TUNE = "sliding-waves.mod"          # two looping waves on all four channels, slides, an arpeggio
SLIDING = "ever-sliding.mod"        # four channels sliding all the time: no stretch comes twice in a pass
SKIP = "skip-to-sound.mod"          # orders 0 2 1 3; pattern 0 silent for 40 s, the others sound at once
EMPTY = "empty-with-repairs.mod"    # song length 0; slots 1, 2, 3 need one repair, the other, both
SONGS = "three-songs.mod"           # three songs of two sliding patterns each (ever-sliding's), 15 s a pass

session = None


def setUpModule():
    global session
    started = time.monotonic()
    session = WineSession().__enter__()
    print(f"Wine, Xvfb and PulseAudio ready in {time.monotonic() - started:.1f} s", file=sys.stderr, flush=True)


def tearDownModule():
    session.__exit__(None, None, None)


class WindowsPlayerTest(unittest.TestCase):
    def setUp(self):
        self.session = session
        self.player = Path(os.environ["QELMIN_WINDOWS_PLAYER"]).resolve()
        self.render = Path(os.environ["QELMIN_RENDER"]).resolve()
        self.work = Path(self.enterContext(tempfile.TemporaryDirectory(prefix="qelmin-wine-test-")))
        write_test_modules(self.work)

    def start_player(self, arguments, env=None, program=None):
        """Starts the player (or `program`) in the test's folder. A failure
        keeps Wine's trace of it, and how it ended (PlayEvidence)."""
        player = self.session.start(program or self.player, arguments, self.work, env)
        self.addCleanup(player.end)
        self.evidence = PlayEvidence(self.session, player, len(self.session.capture.snapshot()))
        return player

    def run_player(self, arguments, env=None, program=None):
        """Runs the player to its end: its exit status and output."""
        player = self.start_player(arguments, env, program)
        status = player.wait()
        self.evidence.notes.append(f"ended with status {status}, having printed {player.stdout()!r}"
                                   f" and told {player.errors()!r}")
        return status, player.stdout()

    def focus(self, window):
        self.session.xdotool("windowfocus", "--sync", window)

    def press(self, window, key):
        self.focus(window)
        self.session.xdotool("key", key)

    def rendering(self, module, *options, seconds=20):
        """The core's rendering of `module` with qelmin-render's `options`."""
        return subprocess.run([self.render, str(self.work / module), "--raw", "--quiet", "--seconds", str(seconds),
                               *options, "-o", "-"], check=True, capture_output=True, timeout=60).stdout

    def play_with_keys(self, module, rendered, presses, then_escape_after):
        """Plays `module`, pressing each key of `presses` (seconds, key) once
        that many seconds of audio have been captured since the last press
        (the first: since the player's first sound), and Escape at the end.
        Its exit status and output are checked; gives the captured stream
        from the song's first frame on, `rendered` telling where that is.
        `sent_at`: the bytes of that stream captured as each key was sent."""
        capture = self.session.capture
        player = self.start_player([module])
        started_at = self.evidence.started_at
        self.evidence.references["rendering"] = rendered
        player.wait_for_output(DIAGNOSTICS)
        window = self.session.window()
        mark = wait_for(lambda: first_sound(capture.snapshot(), started_at), "the first sound")
        start = mark - first_sound(rendered)
        self.evidence.song_start = start - started_at
        self.assertGreaterEqual(start, started_at, "the capture began after the player's first sound")
        self.sent_at = []
        for seconds, key in [*presses, (then_escape_after, "Escape")]:
            mark += int(seconds * BYTES_PER_SECOND)
            wait_for(lambda: len(capture.snapshot()) > mark, f"{seconds} s of audio before {key}")
            # Read before the key goes: what the key changes comes after it.
            self.focus(window)
            self.sent_at.append(len(capture.snapshot()) - start)
            self.session.xdotool("key", key)
            self.evidence.note(f"{key} sent once this had come", self.sent_at[-1])
        # The keys print nothing: the console's bytes are the load's alone,
        # and standard error, no console, gets no status line.
        self.assertEqual((player.wait(), player.stdout(), without_wine_noise(player.errors())), (0, DIAGNOSTICS, ""))
        return self.evidence.stream()

    # -- the program file ----------------------------------------------

    def test_the_program_stays_small(self):
        size = self.player.stat().st_size
        self.assertLessEqual(size, MOST_PROGRAM_BYTES, f"qelmin.exe is {size} bytes")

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
                self.assertEqual(self.run_player(arguments), (1, b"Couldn't open file"))

    def test_empty_song_prints_the_diagnostics_byte_for_byte(self):
        status, output = self.run_player([EMPTY])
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
        status, output = self.run_player(["my", "song.mod"], program=folder / "qelmin.exe")
        self.assertEqual((status, output[:len(DIAGNOSTICS)]), (0, DIAGNOSTICS))

    def test_no_audio_device(self):
        self.assertEqual(self.run_player([TUNE], env={"PULSE_SERVER": "unix:/nonexistent"}),
                         (1, b"Couldn't open audio device"))

    def test_failures_are_told_on_standard_error_with_the_system_reason(self):
        # (arguments, environment, the console's message, the line told)
        failures = [
            (["nothere.mod"], {}, b"Couldn't open file", "qelmin: cannot open 'nothere.mod': "),
            ([TUNE], {"PULSE_SERVER": "unix:/nonexistent"}, b"Couldn't open audio device",
             "qelmin: cannot open the audio device: "),
        ]
        for arguments, env, message, told in failures:
            with self.subTest(told=told):
                player = self.start_player(arguments, env)
                self.assertEqual((player.wait(), player.stdout()), (1, message))
                line, end, rest = player.errors().partition("\r\n")
                self.assertEqual((end, rest), ("\r\n", ""), "one line")
                self.assertTrue(line.startswith(told) and len(line) > len(told), line)

    # -- playing --------------------------------------------------------

    def test_audio_equals_the_rendering_and_escape_ends_with_status_0(self):
        rendered = self.rendering(TUNE)
        stream = self.play_with_keys(TUNE, rendered, [], then_escape_after=3)
        # The sound from the start until shortly before Escape, exactly.
        self.assertGreaterEqual(self.agreeing(stream, rendered, "the rendering"), 2.5 * BYTES_PER_SECOND)

    def test_skip_key_moves_play_to_the_next_entry_and_closing_ends_with_status_0(self):
        capture = self.session.capture
        player = self.start_player([SKIP])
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

    def test_on_a_console_the_title_and_a_status_line_that_is_cleared_at_the_end(self):
        status = re.compile(rb"\d+:\d\d\.\d / 0:03\.8  entry 0 of 1  pattern 0  row (\d+)(  paused)?")
        # Ctrl+C on the console comes to Wine as SIGINT.
        endings = [("Escape", lambda player, window: self.press(window, "Escape")),
                   ("Ctrl+C", lambda player, window: player.process.send_signal(signal.SIGINT))]
        for name, end in endings:
            with self.subTest(ending=name):
                player = self.session.start_on_console(self.player, [TUNE], self.work)
                self.addCleanup(player.end)
                # Past row 20, so that many lines have been drawn over each other.
                wait_for(lambda: any(int(m.group(1)) > 20 for m in status.finditer(player.shown.snapshot())),
                         "status lines")
                window = self.session.window()
                self.press(window, "space")
                wait_for(lambda: any(m.group(2) for m in status.finditer(player.shown.snapshot())),
                         "the status paused")
                end(player, window)
                self.assertEqual((player.wait(WAIT), player.output.snapshot()), (0, DIAGNOSTICS))
                shown = player.shown.snapshot()
                self.assertIn(b"Playing 'sliding-waves.mod'", shown)
                # The console's row erased after the last line drawn.
                *_, last = status.finditer(shown)
                self.assertIn(b"\r\x1b[K", shown[last.end():])

    # -- the listener's keys, heard ----------------------------------------

    def test_space_pauses_and_resumes_with_nothing_lost_or_repeated(self):
        rendered = self.rendering(SLIDING)
        stream = self.play_with_keys(SLIDING, rendered, [(1.5, "space"), (1, "space")], then_escape_after=2)
        paused_at = self.agreeing(stream, rendered, "the rendering")
        self.assertGreaterEqual(paused_at, BYTES_PER_SECOND, "the song changed before the pause")
        pause = pause_length(stream[paused_at:], rendered[paused_at:])
        self.assertGreaterEqual(pause, 0.5 * BYTES_PER_SECOND, "no pause in the audio")
        # With the pause cut out, the stream goes on with the frame after the
        # last one heard.
        resumed = self.agreeing(stream, rendered[paused_at:], "the rendering after the pause", paused_at + pause)
        self.assertGreaterEqual(resumed, 1.5 * BYTES_PER_SECOND, "the song differs after the pause")

    def agreeing(self, stream, reference, what, at=0):
        """How many bytes the played `stream` from byte `at` on shares with
        `reference` from its start, less Wine's underflows (PlayEvidence)."""
        return self.evidence.agreeing(stream, reference, what, at)

    def after_the_key(self, stream, rendered, sought, reference, exact=False, paused=0):
        """Where the stream, which follows `rendered` until a key (the first
        sent, heard within 100 ms), goes on in `reference`: the offset
        there, found near `sought(heard)`, the time the key asks for from
        the frame heard at it (exactly there when `exact`); and the offset
        in the stream. `paused`: the seconds of a pause the key came in,
        which the stream's silence must show."""
        changed_at = self.agreeing(stream, rendered, "the rendering before the key")
        self.assertGreaterEqual(changed_at, 1.5 * BYTES_PER_SECOND, "the song changed before the key")
        # Heard from the frame the capture had reached as the key went, or
        # soon after.
        late = self.evidence.uncut(changed_at) // BYTES_PER_FRAME - self.sent_at[0] // BYTES_PER_FRAME
        self.assertGreaterEqual(late, 0, "the song changed before the key")
        self.assertLessEqual(late, HEARD_WITHIN, f"the key heard {late} frames after it went")
        went_on_at = changed_at + leading_silence(stream[changed_at:])
        self.evidence.note("sound again after the key", went_on_at)
        if paused:
            # Less by what the capture, read from its pipe in chunks, may
            # have lagged behind the sink at the key that paused.
            self.assertGreaterEqual(went_on_at - changed_at, (paused - 0.5) * BYTES_PER_SECOND, "the pause cut short")
        else:
            # Emptied, the system's stream plays a little silence before the
            # frames written after the drop; more only where Wine's stream
            # underflowed as it started again (what follows is checked below).
            gap = went_on_at - changed_at
            if gap > BYTES_PER_SECOND // 20 and not self.evidence.wine_underflow(changed_at, gap, through_a_drop=True):
                self.fail(f"a gap after the key: {gap} bytes")
        target = sought(changed_at)
        earliest, latest = (target, target) if exact else (target - COUNTED_BEHIND, target + DROPPED_AHEAD)
        # Silence there in `reference` is cut from the stream's start as well.
        latest += leading_silence(reference[target:])
        # The sound up to any silence: Wine's stream may underflow even
        # here (PlayEvidence), which the comparisons below cut out.
        piece = sound_before_silence(stream[went_on_at:], 8192)
        found = find_in(reference, piece, earliest, latest)
        if found is None:
            nearby = find_in(reference, piece, target - 2 * BYTES_PER_SECOND, target + 2 * BYTES_PER_SECOND)
            self.fail(f"what follows the key is not the song from about frame {target // BYTES_PER_FRAME}"
                      + ("" if nearby is None else f", but from {(nearby - target) // BYTES_PER_FRAME} frames on"))
        return found, went_on_at

    def test_song_keys_play_the_next_song_from_its_first_frame_and_nothing_before_the_first(self):
        # (key, the song it plays on with: the first, where nothing comes before it)
        cases = [("greater", 2), ("less", 1)]
        first = self.rendering(SONGS)
        for key, song in cases:
            with self.subTest(key=key):
                stream = self.play_with_keys(SONGS, first, [(2, key)], then_escape_after=2.5)
                if song == 1:
                    self.assertGreaterEqual(self.agreeing(stream, first, "the first song"), 4 * BYTES_PER_SECOND,
                                            "the first song did not go on")
                    continue
                rendered = self.rendering(SONGS, "--subsong", str(song), seconds=5)
                self.evidence.references["song"] = rendered
                found, went_on_at = self.after_the_key(stream, first, lambda heard: 0, rendered, exact=True)
                self.assertGreaterEqual(self.agreeing(stream, rendered[found:], f"song {song}", went_on_at),
                                        2 * BYTES_PER_SECOND, f"the stream is not song {song} from its first frame")

    def test_seek_keys_play_on_from_the_rendering_at_the_time_sought(self):
        # (keys, each after seconds of sound; the time sought from the time
        # heard, whether exactly; the seconds of a pause the seek came in)
        seeks = [
            ([(2, "Right")], lambda heard: heard + 5 * BYTES_PER_SECOND, False, 0),
            ([(2, "shift+Right")], lambda heard: heard + 30 * BYTES_PER_SECOND, False, 0),
            ([(2, "Next")], lambda heard: heard + 30 * BYTES_PER_SECOND, False, 0),
            ([(2, "Left")], lambda heard: 0, True, 0),  # heard before 5 s
            ([(2, "Home")], lambda heard: 0, True, 0),
            # The pause goes on until Space, then play goes on from the time sought.
            ([(2, "space"), (0.5, "Right"), (1.5, "space")], lambda heard: heard + 5 * BYTES_PER_SECOND, False, 2),
        ]
        rendered = self.rendering(SLIDING, seconds=40)
        for presses, sought, exact, paused in seeks:
            with self.subTest(keys=[key for _, key in presses]):
                stream = self.play_with_keys(SLIDING, rendered, presses, then_escape_after=2.5)
                found, went_on_at = self.after_the_key(stream, rendered, sought, rendered, exact, paused)
                from_there = self.rendering(SLIDING, "--start", "%.7f" % (found / BYTES_PER_SECOND), seconds=2.5)
                self.evidence.references["from-there"] = from_there
                self.assertGreaterEqual(self.agreeing(stream, from_there, "the rendering from there", went_on_at),
                                        1.5 * BYTES_PER_SECOND,
                                        f"the stream is not the rendering from frame {found // BYTES_PER_FRAME}")

    def without_channel(self, channel):
        """The rendering of the song with `channel` (from 0) muted throughout."""
        muted_module = f"{SLIDING}-without-{channel + 1}.mod"
        (self.work / muted_module).write_bytes(without_notes_on((self.work / SLIDING).read_bytes(), channel))
        return self.rendering(muted_module)

    def test_channel_and_separation_keys_change_the_sound_from_the_frame_heard(self):
        # (key, the song's rendering as the key sets it)
        settings = [
            ("1", lambda: self.without_channel(0)),
            ("4", lambda: self.without_channel(3)),
            ("bracketleft", lambda: self.rendering(SLIDING, "--separation", "90")),
        ]
        rendered = self.rendering(SLIDING)
        for key, setting in settings:
            with self.subTest(key=key):
                changed = setting()
                stream = self.play_with_keys(SLIDING, rendered, [(2, key)], then_escape_after=2.5)
                found, went_on_at = self.after_the_key(stream, rendered, lambda heard: heard, changed)
                self.evidence.references["as-set"] = changed
                self.assertGreaterEqual(self.agreeing(stream, changed[found:], "the song as set", went_on_at),
                                        1.5 * BYTES_PER_SECOND,
                                        "the stream is not the song as the key sets it from the key on")
