"""MOD music modules (4 to 12 channels) rendered into NumPy arrays.

The audio is qelmin's, sample for sample what the qelmin player plays and
qelmin-render writes: 16-bit stereo at 44,100 frames per second.

    import qelmin
    song = qelmin.Module("song.mod")        # or the file's bytes
    song.info["title"], song.channels
    mix = song.render()                      # one pass: shape (frames, 2), int16
    stems = song.stems(44100 * 10)           # (channels, frames, 2): each channel alone
    notes = [e for e in song.events() if e["kind"] == "note"]   # what --events writes

Rendering releases the interpreter's lock, so threads render modules in
parallel; one Module renders for one thread at a time (its calls wait for
each other). The library is libqelmin.so.0, found by the system's dynamic
loader, or at the path the environment variable QELMIN_LIBRARY names.
"""

from __future__ import annotations

import ctypes
import math
import os
import re
import threading
from typing import Any, Iterable, Optional, Union

import numpy

__all__ = ["FRAMES_PER_SECOND", "LoadError", "Module", "library_version"]

FRAMES_PER_SECOND = 44100
_CHANNELS = 2  # the sides of a frame
_PASS_LIMIT = 24 * 3600 * FRAMES_PER_SECOND
_IMAGE_CAPACITY = 1572864
_PLAYABLE = 1
# The frames of one noting call, and room for more facts than they can hold
# (at most a row per tick and a start and a stop per channel per tick).
_EVENT_CHUNK = FRAMES_PER_SECOND
_EVENT_CAPACITY = 16384


class LoadError(Exception):
    """A module that cannot be loaded: the reason, as qelmin-render gives it."""


class _NoteStart(ctypes.Structure):
    _fields_ = [("frame", ctypes.c_uint64), ("channel", ctypes.c_uint32), ("sample", ctypes.c_uint32),
                ("period16", ctypes.c_uint32), ("volume", ctypes.c_uint32)]


class _NoteStop(ctypes.Structure):
    _fields_ = [("frame", ctypes.c_uint64), ("channel", ctypes.c_uint32)]


class _RowStart(ctypes.Structure):
    _fields_ = [("frame", ctypes.c_uint64), ("order_index", ctypes.c_uint32), ("pattern", ctypes.c_uint32),
                ("row", ctypes.c_uint32)]


class _Notes(ctypes.Structure):
    _fields_ = [(f"{kind}{field}", ctype)
                for kind, fact in (("start", _NoteStart), ("stop", _NoteStop), ("row", _RowStart))
                for field, ctype in (("s", ctypes.POINTER(fact)), ("_capacity", ctypes.c_size_t),
                                     ("_count", ctypes.c_size_t), ("s_missed", ctypes.c_size_t))]


def _load_library() -> ctypes.CDLL:
    name = os.environ.get("QELMIN_LIBRARY") or "libqelmin.so.0"
    try:
        library = ctypes.CDLL(name)  # a CDLL's calls release the interpreter's lock
    except OSError as error:
        raise ImportError(
            f"qelmin: cannot load the library {name} ({error}); install libqelmin0 or qelmin's "
            "make install, or name the file in QELMIN_LIBRARY"
        ) from None
    player = ctypes.c_void_p
    signatures = {
        "qelmin_version": (ctypes.c_char_p, []),
        "qelmin_player_size": (ctypes.c_size_t, []),
        "qelmin_player_alignment": (ctypes.c_size_t, []),
        "qelmin_load": (ctypes.c_int, [player, ctypes.c_char_p, ctypes.c_size_t]),
        "qelmin_render": (None, [player, ctypes.c_void_p, ctypes.c_size_t]),
        "qelmin_render_channels": (
            ctypes.c_int,
            [player, ctypes.c_uint64, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p],
        ),
        "qelmin_render_noting": (None, [player, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(_Notes)]),
        "qelmin_midi_note": (ctypes.c_uint, [ctypes.c_uint32]),
        "qelmin_seek": (None, [player, ctypes.c_uint64]),
        "qelmin_set_separation": (ctypes.c_int, [player, ctypes.c_uint32]),
        "qelmin_set_volume": (ctypes.c_int, [player, ctypes.c_uint32]),
        "qelmin_set_mute_mask": (ctypes.c_int, [player, ctypes.c_uint32]),
        "qelmin_start_song_part": (ctypes.c_int, [player, ctypes.c_uint32]),
        "qelmin_song_part_count": (ctypes.c_uint32, [player]),
        "qelmin_song_part_start_order": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_song_part_frames": (ctypes.c_uint64, [player, ctypes.c_uint32]),
        "qelmin_pass_frames": (ctypes.c_uint64, [player]),
        "qelmin_passes_frames": (ctypes.c_uint64, [player, ctypes.c_uint32]),
        "qelmin_restart_order": (ctypes.c_uint32, [player]),
        "qelmin_title": (ctypes.c_char_p, [player]),
        "qelmin_format_tag": (ctypes.c_char_p, [player]),
        "qelmin_channel_count": (ctypes.c_uint32, [player]),
        "qelmin_sample_count": (ctypes.c_uint32, [player]),
        "qelmin_song_length": (ctypes.c_uint32, [player]),
        "qelmin_pattern_count": (ctypes.c_uint32, [player]),
        "qelmin_order_entry": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_sample_name": (ctypes.c_char_p, [player, ctypes.c_uint32]),
        "qelmin_sample_length": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_sample_loop_start": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_sample_loop_length": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_sample_volume": (ctypes.c_uint32, [player, ctypes.c_uint32]),
        "qelmin_sample_finetune": (ctypes.c_int32, [player, ctypes.c_uint32]),
    }
    for function, (result, arguments) in signatures.items():
        entry = getattr(library, function)
        entry.restype = result
        entry.argtypes = arguments
    return library


_lib = _load_library()


def library_version() -> str:
    """The version of the libqelmin.so.0 loaded, as "MAJOR.MINOR.PATCH"."""
    return _lib.qelmin_version().decode()


__version__ = library_version()

_TIME = re.compile(r"(?:(\d{1,9}):)?(\d*\.?\d*)")


def _frame_of(start: Union[int, str]) -> int:
    """A start in frames, or as qelmin-render's --start reads it: seconds
    ("75.25") or minutes and seconds ("1:15.25"), as the nearest frame."""
    if isinstance(start, str):
        match = _TIME.fullmatch(start)
        if not match or match.group(2) in ("", ".") or (match.group(1) is not None and float(match.group(2)) >= 60):
            raise ValueError(f"start {start!r} is neither seconds nor M:SS.sss")
        # In doubles, rounded half away from zero, as the programs read it.
        frames = (float(match.group(1) or 0) * 60 + float(match.group(2))) * FRAMES_PER_SECOND
        whole = math.floor(frames)
        return int(whole) + (1 if frames - whole >= 0.5 else 0)
    if isinstance(start, bool) or not isinstance(start, int) or start < 0:
        raise ValueError(f"start must be a frame (an int, 0 or more) or a time text, not {start!r}")
    return start


def _period(period16: int) -> Union[int, float]:
    """A period in sixteenths as the number --events writes: whole where it is."""
    return period16 // 16 if period16 % 16 == 0 else period16 / 16


def _text(value: bytes) -> str:
    return value.decode("utf-8")


class Module:
    """A module loaded into a player of its own.

    `source` is the module file's bytes, or a path to it. A file that cannot
    be read, or holds an empty song (song length 0), raises LoadError with
    the reason qelmin-render gives; any other file loads, as it does in the
    programs (one without a format tag reads as a 15-sample module).
    """

    def __init__(self, source: Union[bytes, bytearray, memoryview, str, "os.PathLike[str]"]):
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = bytes(source)
            self._file: Optional[str] = None
            name = "the module's bytes"
            holds = "hold"
        else:
            self._file = os.fspath(source)
            name = f"'{self._file}'"
            holds = "holds"
            try:
                with open(self._file, "rb") as file:
                    data = file.read(_IMAGE_CAPACITY)
            except OSError as error:
                raise LoadError(f"cannot read '{self._file}': {error.strerror}") from None
        size = _lib.qelmin_player_size()
        alignment = _lib.qelmin_player_alignment()
        self._memory = numpy.zeros(size + alignment, dtype=numpy.uint8)
        address = self._memory.ctypes.data
        self._player = ctypes.c_void_p(address + (-address % alignment))
        self._lock = threading.Lock()
        if _lib.qelmin_load(self._player, data, len(data)) != _PLAYABLE:
            raise LoadError(f"{name} {holds} an empty song (song length 0): nothing to render")
        self._info = self._read_info()

    def _read_info(self) -> dict[str, Any]:
        p = self._player
        pass_frames = _lib.qelmin_pass_frames(p)
        restart_order = _lib.qelmin_restart_order(p)
        subsongs = []
        for number in range(1, _lib.qelmin_song_part_count(p) + 1):
            frames = _lib.qelmin_song_part_frames(p, number)
            _lib.qelmin_start_song_part(p, number)
            subsongs.append(
                {
                    "number": number,
                    "start_order": _lib.qelmin_song_part_start_order(p, number),
                    "pass_frames": frames,
                    "pass_complete": frames < _PASS_LIMIT,
                    "restart_order": _lib.qelmin_restart_order(p),
                }
            )
        tag = _text(_lib.qelmin_format_tag(p))
        return {
            "file": self._file,
            "title": _text(_lib.qelmin_title(p)),
            "format_tag": tag or None,
            "channels": _lib.qelmin_channel_count(p),
            "sample_count": _lib.qelmin_sample_count(p),
            "song_length": _lib.qelmin_song_length(p),
            "patterns": _lib.qelmin_pattern_count(p),
            "orders": [_lib.qelmin_order_entry(p, i) for i in range(_lib.qelmin_song_length(p))],
            "pass_frames": pass_frames,
            "pass_complete": pass_frames < _PASS_LIMIT,
            "restart_order": restart_order,
            "subsongs": subsongs,
            "samples": [
                {
                    "number": n,
                    "name": _text(_lib.qelmin_sample_name(p, n)),
                    "length": _lib.qelmin_sample_length(p, n),
                    "loop_start": _lib.qelmin_sample_loop_start(p, n),
                    "loop_length": _lib.qelmin_sample_loop_length(p, n),
                    "volume": _lib.qelmin_sample_volume(p, n),
                    "finetune": _lib.qelmin_sample_finetune(p, n),
                }
                for n in range(1, _lib.qelmin_sample_count(p) + 1)
            ],
        }

    @property
    def info(self) -> dict[str, Any]:
        """What the module holds: the keys and values of
        `qelmin-render --info --json` (file is None for a module given as bytes)."""
        return self._info

    @property
    def channels(self) -> int:
        """The channel count: 4, 6, 8, 10 or 12."""
        return self._info["channels"]

    def _prepare(self, frames: Optional[int], start: Union[int, str], subsong: int, loops: int,
                 separation: int, volume: int, muted: int) -> tuple[int, int]:
        """Sets the player up for a render; returns its first frame and its length."""
        p = self._player
        count = len(self._info["subsongs"])
        if isinstance(subsong, bool) or not isinstance(subsong, int) or not 1 <= subsong <= count:
            raise ValueError(f"subsong must be 1 ... {count}, not {subsong!r}")
        if not 0 <= separation <= 100 or not 0 <= volume <= 100:
            raise ValueError("separation and volume are percentages, 0 ... 100")
        if not isinstance(loops, int) or loops < 1:
            raise ValueError(f"loops must be 1 or more, not {loops!r}")
        first = _frame_of(start)
        _lib.qelmin_start_song_part(p, subsong)
        if frames is None:
            end = _lib.qelmin_passes_frames(p, loops)
            if first >= end:
                raise ValueError(f"the song ends at frame {end}, before the start at frame {first}")
            frames = end - first
        elif isinstance(frames, bool) or not isinstance(frames, int) or frames < 0:
            raise ValueError(f"frames must be a count (an int, 0 or more) or None, not {frames!r}")
        _lib.qelmin_set_separation(p, separation)
        _lib.qelmin_set_volume(p, volume)
        _lib.qelmin_set_mute_mask(p, muted)
        return first, frames

    def _mask(self, mute: Iterable[int]) -> int:
        mask = 0
        for channel in mute:
            if isinstance(channel, bool) or not isinstance(channel, int) or not 0 <= channel < self.channels:
                raise ValueError(f"mute takes channels 0 ... {self.channels - 1}, not {channel!r}")
            mask |= 1 << channel
        return mask

    def render(self, frames: Optional[int] = None, *, start: Union[int, str] = 0, subsong: int = 1,
               loops: int = 1, separation: int = 100, volume: int = 100, mute: Iterable[int] = (),
               dtype: Any = numpy.int16) -> numpy.ndarray:
        """The mix, as an array of shape (frames, 2): left, right.

        frames: how many; None renders to the end of `loops` passes of the
            song, as qelmin-render does without a length.
        start: the first frame, counted from the song's start, or a time
            text as --start takes it ("75.25", "1:15.25").
        subsong: the song of the module (1 ... len(info["subsongs"])).
        separation, volume: percentages, as --separation and --volume.
        mute: channels (0 ... channels - 1) left out of the mix.
        dtype: numpy.int16, the samples as rendered (what qelmin-render
            --raw writes), or numpy.float32, each divided by 32,768.
        """
        kind = numpy.dtype(dtype)
        if kind not in (numpy.int16, numpy.float32):
            raise ValueError(f"dtype must be numpy.int16 or numpy.float32, not {kind}")
        with self._lock:
            first, count = self._prepare(frames, start, subsong, loops, separation, volume, self._mask(mute))
            out = numpy.empty((count, _CHANNELS), dtype=numpy.int16)
            _lib.qelmin_seek(self._player, first)
            _lib.qelmin_render(self._player, out.ctypes.data, count)
        return out if kind == numpy.int16 else out.astype(numpy.float32) / numpy.float32(32768)

    def stems(self, frames: Optional[int] = None, *, start: Union[int, str] = 0, subsong: int = 1,
              loops: int = 1, separation: int = 100, volume: int = 100,
              dtype: Any = numpy.int16) -> numpy.ndarray:
        """Every channel alone, as an array of shape (channels, frames, 2):
        stems[c] is channel c's render with every other channel muted, what
        qelmin-render --stems writes for channel c + 1. One pass renders them
        all. The options are render()'s."""
        kind = numpy.dtype(dtype)
        if kind not in (numpy.int16, numpy.float32):
            raise ValueError(f"dtype must be numpy.int16 or numpy.float32, not {kind}")
        with self._lock:
            first, count = self._prepare(frames, start, subsong, loops, separation, volume, 0)
            out = numpy.empty((self.channels, count, _CHANNELS), dtype=numpy.int16)
            buffers = (ctypes.c_void_p * self.channels)(*(out[c].ctypes.data for c in range(self.channels)))
            if _lib.qelmin_render_channels(self._player, first, count, buffers, None) != 0:
                raise RuntimeError("qelmin_render_channels refused its buffers")
        return out if kind == numpy.int16 else out.astype(numpy.float32) / numpy.float32(32768)

    def events(self, frames: Optional[int] = None, *, start: Union[int, str] = 0, subsong: int = 1,
               loops: int = 1, mute: Iterable[int] = ()) -> list[dict[str, Any]]:
        """The notes and rows the replay plays, as qelmin-render --events
        writes them: a list of dicts in frame order (at one frame the row
        first, then the channels in order), frames counted from `start`:

        {"kind": "note", "frame", "channel" (from 1), "sample", "period"
        (in periods, sixteenths exact), "note" (the MIDI note nearest its
        pitch: period 428 is 60), "volume" (0 ... 64), "end"}: a channel's
        sample sounding from `frame` up to `end`, its next start, its fall
        to silence (a cut, a sample that ends) or the end of the span.
        {"kind": "row", "frame", "order", "pattern", "row"}: a row tick.

        The options are render()'s; a muted channel's notes are left out.
        """
        muted = self._mask(mute)
        capacity = _EVENT_CAPACITY
        starts, stops, rows = (_NoteStart * capacity)(), (_NoteStop * capacity)(), (_RowStart * capacity)()
        facts = _Notes(starts, capacity, 0, 0, stops, capacity, 0, 0, rows, capacity, 0, 0)
        out: list[dict[str, Any]] = []
        sounding: list[Optional[dict[str, Any]]] = [None] * self.channels
        with self._lock:
            first, count = self._prepare(frames, start, subsong, loops, 100, 100, 0)
            _lib.qelmin_seek(self._player, first)
            audio = numpy.empty((min(count, _EVENT_CHUNK), _CHANNELS), dtype=numpy.int16)
            done = 0
            while done < count:
                length = min(count - done, _EVENT_CHUNK)
                _lib.qelmin_render_noting(self._player, audio.ctypes.data, length, ctypes.byref(facts))
                if facts.starts_missed or facts.stops_missed or facts.rows_missed:
                    raise RuntimeError("qelmin_render_noting found more facts than room for them")
                # At one frame a row comes first, and a channel's stop ends
                # the note before its next start.
                told = sorted(
                    [(r.frame, 0, 0, r) for r in rows[:facts.row_count]]
                    + [(s.frame, 1, s.channel, s) for s in stops[:facts.stop_count]]
                    + [(s.frame, 2, s.channel, s) for s in starts[:facts.start_count]],
                    key=lambda fact: fact[:3])
                for frame, kind, channel, fact in told:
                    frame -= first
                    if kind == 0:
                        out.append({"kind": "row", "frame": frame, "order": fact.order_index,
                                    "pattern": fact.pattern, "row": fact.row})
                        continue
                    if sounding[channel] is not None:
                        sounding[channel]["end"] = frame
                        sounding[channel] = None
                    if kind == 2 and not muted >> channel & 1:
                        note = {"kind": "note", "frame": frame, "channel": channel + 1, "sample": fact.sample,
                                "period": _period(fact.period16), "note": _lib.qelmin_midi_note(fact.period16),
                                "volume": fact.volume, "end": count}
                        sounding[channel] = note
                        out.append(note)
                done += length
        return out

    def __repr__(self) -> str:
        source = self._file if self._file is not None else "bytes"
        return f"<qelmin.Module {source!r}: {self._info['title']!r}, {self.channels} channels>"
