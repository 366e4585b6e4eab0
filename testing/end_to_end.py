"""What the end-to-end suites of the Linux and the Windows player share: the
test modules, programs started and ended by their own process ids, waits that
are always bounded, and an X server of their own.

The suites are unittest modules, found by discovery (`python3 -m unittest
discover -p '*_test.py'`); this module lies in testing/, which they add to
their import path.
"""

import os
import re
import select
import struct
import subprocess
import tempfile
import threading
import time
from pathlib import Path

WAIT = 20.0  # seconds: far beyond what any condition in the suites needs


def _header_constant(name):
    """An integer constant of the C API's header, where the page's build reads them too."""
    header = Path(__file__).resolve().parent.parent / "include" / "qelmin.h"
    return int(re.search(rf"^#define {name} (\d+)$", header.read_text(), re.M).group(1))


BYTES_PER_FRAME = _header_constant("QELMIN_CHANNELS") * struct.calcsize("<h")  # of the players' 16-bit audio


def silent_frames(audio, frame=0):
    """The frames of silence in `audio` from frame `frame` on."""
    start = frame * BYTES_PER_FRAME
    return (len(audio) - start - len(audio[start:].lstrip(b"\0"))) // BYTES_PER_FRAME


def wait_for(condition, what, timeout=WAIT):
    """Polls `condition` until it gives a true value, which it returns; fails
    the test after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.01)


def end_process(process, grace=5):
    """Ends a process the suite started, by its id, and reaps it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def write_test_modules(directory):
    """Writes the suites' modules, made by the C++ module builder, into
    `directory`; WRITE_TEST_MODULES names the program that does it."""
    subprocess.run([os.environ["WRITE_TEST_MODULES"], str(directory)], check=True, timeout=WAIT)


class CollectedBytes:
    """Bytes that one thread appends to while others read what has come."""

    def __init__(self):
        self.data = bytearray()
        self.lock = threading.Lock()

    def add(self, chunk):
        with self.lock:
            self.data += chunk

    def snapshot(self):
        with self.lock:
            return bytes(self.data)


class AudioCapture(threading.Thread):
    """Reads a PulseAudio pipe sink's stream, from its FIFO, until stopped."""

    def __init__(self, fifo):
        super().__init__(daemon=True)
        self.fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.audio = CollectedBytes()
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except BlockingIOError:
                    continue
                self.audio.add(chunk)

    def snapshot(self):
        return self.audio.snapshot()

    def stop(self):
        self.stopping.set()
        self.join()
        os.close(self.fd)


class RunningProgram:
    """A program started with its standard output read as it comes (unless
    `stdout` sends it elsewhere) and its standard error kept in a file."""

    def __init__(self, command, env, cwd=None, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, **options):
        self.errors_file = tempfile.TemporaryFile()
        self.error_text = ""
        self.process = subprocess.Popen(command, env=env, cwd=cwd, stdin=stdin, stdout=stdout,
                                        stderr=self.errors_file, **options)
        self.output = CollectedBytes()
        self.reader = threading.Thread(target=self._collect, daemon=True)
        self.reader.start()

    def _collect(self):
        while self.process.stdout is not None and (chunk := self.process.stdout.read1(4096)):
            self.output.add(chunk)

    def stdout(self):
        """Everything it has printed so far."""
        return self.output.snapshot()

    def errors(self):
        """What it has written to standard error so far."""
        if not self.errors_file.closed:
            self.errors_file.seek(0)
            self.error_text = self.errors_file.read().decode(errors="replace")
        return self.error_text

    def wait_for_output(self, expected, timeout=WAIT):
        """Waits until what it has printed so far begins with `expected`."""
        wait_for(lambda: self.stdout().startswith(expected),
                 f"the output {expected!r} (printed {self.stdout()!r})", timeout)

    def wait(self, timeout=WAIT):
        """Waits for it to end by itself; its exit status. Ends it, and fails
        the test, when it does not."""
        try:
            status = self.process.wait(timeout)
        finally:
            self.end()
        return status

    def stop(self, signal_number):
        self.process.send_signal(signal_number)
        return self.wait()

    def end(self):
        """Ends it if it still runs; what it printed stays readable."""
        end_process(self.process)
        self.reader.join(timeout=WAIT)
        if not self.errors_file.closed:
            self.errors()
            self.errors_file.close()
            if self.process.stdout is not None:
                self.process.stdout.close()


class XServer:
    """An Xvfb server of the suite's own, for a window and its keys:

        with XServer() as display:
            env["DISPLAY"] = display
    """

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                         "-screen", "0", "640x480x24"],
                                        pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The server writes the display's number, then a newline; until both
        # are read it must not meet a closed pipe.
        number = b""
        deadline = time.monotonic() + WAIT
        while not number.endswith(b"\n") and select.select(
                [read_end], [], [], max(0.0, deadline - time.monotonic()))[0]:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.endswith(b"\n"):
            end_process(self.process)
            raise RuntimeError("Xvfb did not start")
        return ":" + number.decode().strip()

    def __exit__(self, *_):
        end_process(self.process)
