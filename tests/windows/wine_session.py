"""A throw-away Windows for the player's tests: a Wine prefix, an X server
(Xvfb) for its window and keys, and a PulseAudio server whose only sink is a
pipe, so the audio the player sends to device 0 is captured as it plays."""

import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing"))

from end_to_end import AudioCapture, CollectedBytes, RunningProgram, XServer, end_process  # noqa: E402
from pulse_server import PulseServer  # noqa: E402

import device_trace  # noqa: E402


def without_wine_noise(errors):
    """Standard error less what Wine's own runtime writes there now and then
    as the process ends (a glibc assertion about its threads' locks,
    "...: ../nptl/pthread_mutex_lock.c:...: Assertion ... failed."): not the
    player's."""
    return "".join(line for line in errors.splitlines(True) if ": ../nptl/" not in line)


def wine_clock():
    """Seconds on the clock of Wine's debug timestamps (its tick count)."""
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


class TimedBytes(CollectedBytes):
    """Collected bytes that also keep when each chunk came, on Wine's clock:
    (seconds, the bytes collected by then)."""

    def __init__(self):
        super().__init__()
        self.arrivals = []

    def add(self, chunk):
        with self.lock:
            self.data += chunk
            self.arrivals.append((wine_clock(), len(self.data)))

    def arrivals_between(self, start, end):
        with self.lock:
            return [(at, count) for at, count in self.arrivals if start < count <= end]

    def arrived_at(self, offset):
        """When the bytes had come as far as `offset`; None if not yet."""
        with self.lock:
            return next((at for at, count in self.arrivals if count >= offset), None)


class TracedProgram(RunningProgram):
    """A program run under Wine with its device traced (device_trace): its
    standard error as the program wrote it, and Wine's trace apart."""

    def errors(self):
        return device_trace.split(super().errors())[0]

    def trace(self):
        return device_trace.split(super().errors())[1]


def collect(stream, collected):
    """Reads a file descriptor into `collected` until its other side closes."""
    while True:
        try:
            chunk = os.read(stream, 4096)
        except OSError:  # EIO: a pseudo-terminal whose last writer has gone
            return
        if not chunk:
            return
        collected.add(chunk)


class OnConsole:
    """A program with standard error on a pseudo-terminal, which Wine makes a
    console for it, and standard output on a pipe; both collected as they
    come."""

    def __init__(self, command, env, cwd):
        terminal, program_side = pty.openpty()
        self.process = subprocess.Popen(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=program_side)
        os.close(program_side)
        self.shown, self.output = CollectedBytes(), CollectedBytes()
        self.readers = [threading.Thread(target=collect, args=(stream, collected), daemon=True)
                        for stream, collected in ((terminal, self.shown),
                                                  (self.process.stdout.fileno(), self.output))]
        for reader in self.readers:
            reader.start()
        self.terminal = terminal

    def wait(self, timeout):
        """Waits for it to end by itself and for the last of its bytes; its
        exit status. Ends it, and fails the test, when it does not."""
        try:
            return self.process.wait(timeout)
        finally:
            self.end()

    def end(self):
        end_process(self.process)
        for reader in self.readers:
            reader.join(timeout=10)
        if self.terminal is not None:
            os.close(self.terminal)
            self.process.stdout.close()
            self.terminal = None


class WineSession:
    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="qelmin-wine-"))
        self.processes = []
        self.capture = None
        self.audio_server = None
        self.x_server = None
        self.env = dict(os.environ)

    # -- start and stop -------------------------------------------------

    def __enter__(self):
        try:
            self._start_x_server()
            self._start_audio_server()
            self._start_wine()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_):
        if "WINEPREFIX" in self.env:
            # Every Wine process first, while the X and audio servers they
            # talk to are still there.
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=30)
            except subprocess.TimeoutExpired:
                pass  # its own process is ended below, with the others
        if self.capture is not None:
            self.capture.stop()
        for process in reversed(self.processes):
            end_process(process)
        if self.audio_server is not None:
            self.audio_server.stop()
        if self.x_server is not None:
            self.x_server.__exit__(None, None, None)
        shutil.rmtree(self.root, ignore_errors=True)

    def _spawn(self, command, **options):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                   **options)
        self.processes.append(process)
        return process

    def _start_x_server(self):
        server = XServer()
        self.env["DISPLAY"] = server.__enter__()
        self.x_server = server

    def _start_audio_server(self):
        self.audio_server = PulseServer(str(self.root), sink="pipe")
        self.audio_server.start()
        # Without a longer latency Wine's stream underruns and the sink inserts silence.
        self.env.update(self.audio_server.env, PULSE_LATENCY_MSEC="60")
        self.capture = AudioCapture(self.audio_server.fifo)
        self.capture.audio = TimedBytes()
        self.capture.start()

    def _start_wine(self):
        prefix = self.root / "prefix"
        prefix.mkdir()
        self.env.update(WINEPREFIX=str(prefix), WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        # One server for the whole session, so each run starts quickly.
        self._spawn(["wineserver", "--foreground", "--persistent"])
        settings = [
            # Unmanaged windows: without a window manager, every close of a
            # managed window waits two seconds for one.
            ["HKCU\\Software\\Wine\\X11 Driver", "Managed", "N"],
            ["HKCU\\Software\\Wine\\Drivers", "Audio", "pulse"],
        ]
        for key, name, value in settings:
            subprocess.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"],
                           env=self.env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)

    # -- running the player ---------------------------------------------

    def start(self, exe, arguments, cwd, env=None):
        """Starts `exe` with `arguments`, which Wine joins by spaces into its
        command line; its device traced."""
        return TracedProgram(["wine", str(exe), *arguments],
                             {**self.env, "WINEDEBUG": device_trace.CHANNELS, **(env or {})}, cwd=cwd)

    def start_on_console(self, exe, arguments, cwd):
        return OnConsole(["wine", str(exe), *arguments], self.env, cwd)

    def window(self, timeout=20):
        """The player's window, once it is on the screen."""
        result = subprocess.run(["timeout", str(timeout), "xdotool", "search", "--sync",
                                 "--onlyvisible", "--name", "^qelmin$"],
                                env=self.env, check=True, capture_output=True, text=True)
        return result.stdout.split()[0]

    def xdotool(self, *arguments):
        # Keys go through the X server's test extension to the focused
        # window: Wine's windows take no keys sent to them directly.
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, timeout=20)
