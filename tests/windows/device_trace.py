"""Wine's own record of what the player asks of its wave-output device, with
times: the debug channels below, which Wine writes to the process's
standard error. From it a timeline of the device: each buffer written
(waveOutWrite), each one handed back (WOM_DONE, through the driver's
DriverCallback), the drops, pauses and restarts, and what the pulse driver
holds, so that a failure shows whether the ring ran dry or Wine's stream
did."""

import re

# winmm: the player's calls; driver: the callbacks (WOM_DONE is message
# 03BD, its first parameter the header); pulse: the driver's padding, its
# writes to the server and its timer loop.
CHANNELS = "-all,+timestamp,+pid,+tid,+winmm,+driver,+pulse"

# "871.045:0128:0134:trace:driver:DriverCallback (...)": seconds, process, thread.
DEBUG_LINE = re.compile(r"^(\d+\.\d{3}):([0-9a-f]{4}):([0-9a-f]{4}):(trace|warn|err|fixme):(\w+):(\w+) ?(.*)$")
WOM_DONE = "03BD"


def split(errors):
    """`errors` (a process's standard error) as the lines that are not
    Wine's debug output, and those that are."""
    own, debug = [], []
    for line in errors.splitlines(True):
        (debug if DEBUG_LINE.match(line) else own).append(line)
    return "".join(own), "".join(debug)


def events(trace):
    """The device's events in `trace`, in order: (seconds, thread, what,
    detail), what being write, done, reset, pause, restart, underflow (the
    server found Wine's stream empty, and plays silence until it is
    filled again), or held (the pulse driver's frames not yet played, after
    its timer's update)."""
    found = []
    for line in trace.splitlines():
        match = DEBUG_LINE.match(line)
        if not match:
            continue
        seconds, _, thread, _, channel, function, rest = match.groups()
        at = float(seconds)
        if channel == "winmm" and function == "waveOutWrite" and rest.startswith("("):
            found.append((at, thread, "write", rest.strip("()").split(", ")[1]))
        elif channel == "winmm" and function in ("waveOutReset", "waveOutPause", "waveOutRestart"):
            found.append((at, thread, function[len("waveOut"):].lower(), ""))
        elif channel == "driver" and function == "DriverCallback" and rest.startswith("("):
            fields = rest.strip("()").split(", ")
            if len(fields) >= 6 and fields[3] == WOM_DONE:
                found.append((at, thread, "done", fields[5]))
        elif channel == "pulse" and function == "pulse_underflow_callback":
            found.append((at, thread, "underflow", ""))
        elif channel == "pulse" and function == "pulse_timer_loop" and "after update" in rest:
            held = re.search(r"held: (\d+)", rest)
            if held:
                found.append((at, thread, "held", held.group(1)))
    return found


# The player's ring: refilled within a timer period of each buffer handed
# back, it keeps all but that one queued.
RING_BUFFERS = 4


def underflows(trace):
    """When Wine's stream ran dry while the device was playing and held the
    player's ring but for the buffer it refills next: the server's silence
    then is Wine's, which had the audio (the ring is some 140 ms beyond its
    own buffer) and did not pass it on in time. A player falling behind
    drains the ring first, and its underflows are not among these."""
    queued, playing, found = 0, True, []
    for at, _, what, _ in events(trace):
        if what == "write":
            queued += 1
        elif what == "done":
            queued -= 1
        elif what in ("pause", "reset"):
            playing = False
        elif what == "restart":
            playing = True
        elif what == "underflow" and playing and queued >= RING_BUFFERS - 1:
            found.append(at)
    return found


def stops(trace):
    """When the player paused the device or dropped its buffers: silence
    after that is the player's."""
    return [at for at, _, what, _ in events(trace) if what in ("pause", "reset")]


def timeline(trace):
    """The device's events as lines for people, each with the buffers then
    queued (written and not yet handed back); then the fewest queued while
    playing (after the first write, outside the drops), the buffers written
    again while still queued or handed back out of the order written, and
    the underflows."""
    queued, fewest, lines, dropping = [], None, [], False
    twice = out_of_order = 0
    for at, thread, what, detail in events(trace):
        if what == "write":
            twice += detail in queued
            queued.append(detail)
            dropping = False
        elif what == "done":
            out_of_order += bool(queued) and queued[0] != detail
            if detail in queued:
                queued.remove(detail)
            if not dropping:
                fewest = len(queued) if fewest is None else min(fewest, len(queued))
        elif what == "reset":
            dropping = True
        lines.append(f"{at:10.3f} {thread} {what:9} {detail:10} queued {len(queued)}")
    lines.append(f"written again while queued: {twice}; handed back out of order: {out_of_order}")
    lines.append(f"fewest buffers queued while playing: {fewest}")
    every = [at for at, _, what, _ in events(trace) if what == "underflow"]
    lines.append(f"Wine's stream underflowed at: {' '.join(f'{at:.3f}' for at in every) or 'never'};"
                 f" with the player's buffers queued: {' '.join(f'{at:.3f}' for at in underflows(trace)) or 'none'}")
    return "\n".join(lines) + "\n"
