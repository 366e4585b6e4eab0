#!/usr/bin/env python3
"""A PulseAudio server of a suite's or a benchmark's own, on a socket in a
folder of its own, whose only sink is a null sink or a pipe sink (whose FIFO
gives what it plays, at the system clock's pace). It can be killed and
started again on the same socket, as a crashed server is.

    server = PulseServer(directory, sink="pipe")
    server.start()
    env.update(server.env)

From a shell, `pulse_server.py [--pipe] DIRECTORY` starts one, prints its
environment (NAME=value lines, then "ready") and serves until it is sent
SIGTERM or SIGINT.
"""

import argparse
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from end_to_end import WAIT, end_process, wait_for  # noqa: E402

FORMAT = "rate=44100 channels=2"  # the players' own: nothing is resampled
SINKS = {
    "null": "module-null-sink sink_name=out " + FORMAT,
    "pipe": "module-pipe-sink file={fifo} sink_name=capture format=s16le " + FORMAT
            + " use_system_clock_for_timing=yes",
}


class PulseServer:
    def __init__(self, directory, sink="null"):
        self.runtime = os.path.join(directory, "pulse")
        os.mkdir(self.runtime, 0o700)
        self.socket = os.path.join(self.runtime, "native")
        self.fifo = os.path.join(self.runtime, "capture.fifo") if sink == "pipe" else None
        self.sink = SINKS[sink].format(fifo=self.fifo)
        self.log = open(os.path.join(directory, "pulseaudio.log"), "ab")
        self.env = {"PULSE_SERVER": "unix:" + self.socket, "PULSE_RUNTIME_PATH": self.runtime,
                    "XDG_RUNTIME_DIR": self.runtime, "HOME": directory}
        self.process = None

    def start(self):
        # The sink first: once the socket is there, clients find it.
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "--load=" + self.sink,
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
            env=dict(os.environ, **self.env), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        wait_for(lambda: os.path.exists(self.socket) or self.process.poll() is not None, "the PulseAudio server")
        if self.process.poll() is not None:
            raise RuntimeError("the PulseAudio server ended; see " + self.log.name)

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=WAIT)
        # A new server would not bind a socket left behind.
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def stop(self):
        if self.process is not None:
            end_process(self.process)
        self.log.close()

    def has_stream_of(self, application):
        listing = subprocess.run(["pactl", "list", "sink-inputs"], env=dict(os.environ, **self.env),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT)
        return 'application.name = "%s"' % application in listing.stdout.decode(errors="replace")


def serve(arguments):
    parser = argparse.ArgumentParser(description="Runs a PulseAudio server of its own until SIGTERM or SIGINT.")
    parser.add_argument("--pipe", action="store_true", help="a pipe sink, its FIFO printed as CAPTURE_FIFO")
    parser.add_argument("directory")
    options = parser.parse_args(arguments)
    server = PulseServer(options.directory, sink="pipe" if options.pipe else "null")

    def end(*_):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    try:
        server.start()
        for name, value in (*server.env.items(), *((("CAPTURE_FIFO", server.fifo),) if server.fifo else ())):
            print(f"{name}={value}")
        print("ready", flush=True)
        server.process.wait()
    finally:
        server.stop()


if __name__ == "__main__":
    serve(sys.argv[1:])
