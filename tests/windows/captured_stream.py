"""The audio captured from the player set against the core's rendering of
the same module: how far they agree, the silence of a pause cut out, and
where in a rendering a stretch of the capture lies. Offsets are in bytes
(16-bit stereo, four to a frame) and always on a frame's start."""

from end_to_end import BYTES_PER_FRAME, silent_frames

_BLOCK = 1 << 16


def agreeing_bytes(stream, reference):
    """How many whole frames' bytes `stream` and `reference` share from their
    starts, in bytes."""
    length = min(len(stream), len(reference))
    agreed = 0
    while agreed < length:
        end = min(agreed + _BLOCK, length)
        if stream[agreed:end] != reference[agreed:end]:
            while stream[agreed] == reference[agreed]:
                agreed += 1
            break
        agreed = end
    return agreed - agreed % BYTES_PER_FRAME


def leading_silence(audio):
    """The bytes of the silent frames `audio` starts with."""
    return silent_frames(audio) * BYTES_PER_FRAME


def first_sound(audio, start=0):
    """Offset of the first frame at or after `start` that is not silence, or None."""
    start -= start % BYTES_PER_FRAME
    found = start + leading_silence(audio[start:])
    return found if found + BYTES_PER_FRAME <= len(audio) else None


def pause_length(stream, reference):
    """The bytes of silence `stream` has more than `reference` before their
    sounds begin: a pause in `stream`, when what follows it agrees."""
    return leading_silence(stream) - leading_silence(reference)


def inserted_silence(stream, reference, least=256):
    """The bytes of silence `stream` starts with beyond those `reference`
    starts with, when after them `stream` goes on exactly as `reference`
    does, through `least` bytes of its sound or to the end of either:
    silence put in, with nothing lost or repeated around it. 0 for anything
    else."""
    gap = leading_silence(stream) - leading_silence(reference)
    if gap <= 0:
        return 0
    wanted = min(leading_silence(reference) + least, len(stream) - gap, len(reference))
    return gap if wanted > 0 and agreeing_bytes(stream[gap:], reference) >= wanted - wanted % BYTES_PER_FRAME else 0


def sound_before_silence(audio, longest, run=16):
    """`audio` from its start, at most `longest` bytes, up to its first run
    of `run` silent frames."""
    silent_run = bytes(run * BYTES_PER_FRAME)
    found = audio.find(silent_run, 0, longest)
    while found > 0 and found % BYTES_PER_FRAME != 0:
        found = audio.find(silent_run, found + 1, longest)
    return audio[:longest if found < 0 else found]


def find_in(reference, piece, earliest, latest):
    """The offset between `earliest` and `latest` at which `reference` holds
    `piece`, the first such; None when it does not."""
    earliest = max(0, earliest - earliest % BYTES_PER_FRAME)
    found = reference.find(piece, earliest, latest + len(piece))
    while found >= 0 and found % BYTES_PER_FRAME != 0:
        found = reference.find(piece, found + 1, latest + len(piece))
    return None if found < 0 else found


def without_notes_on(module, channel):
    """A four-channel module's bytes with channel `channel`'s notes taken
    out (sample and period) and its effects left: what it plays is the
    module's with that channel muted."""
    layout_tag, orders_at, patterns_at, rows, channels = slice(1080, 1084), 952, 1084, 64, 4
    assert module[layout_tag] == b"M.K.", "a four-channel module with 31 samples"
    data = bytearray(module)
    for pattern in range(max(data[orders_at:orders_at + 128]) + 1):
        for row in range(rows):
            cell = patterns_at + ((pattern * rows + row) * channels + channel) * 4
            data[cell:cell + 3] = bytes([0, 0, data[cell + 2] & 0x0F])
    return bytes(data)
