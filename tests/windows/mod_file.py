"""Writes small MOD files for the Windows player's tests (31 samples, "M.K.")."""

import struct
from dataclasses import dataclass, field


@dataclass
class Sample:
    data: bytes = b""           # signed 8-bit; the length is len(data), even
    volume: int = 64
    repeat_start: int = 0       # bytes
    repeat_length: int = 0      # bytes; 0 (stored as 2) is no loop
    length: int | None = None   # bytes, when it differs from len(data)


@dataclass
class Cell:
    sample: int = 0
    period: int = 0
    effect: int = 0
    param: int = 0

    def encode(self) -> bytes:
        return bytes([
            (self.sample & 0xF0) | (self.period >> 8),
            self.period & 0xFF,
            ((self.sample & 0x0F) << 4) | self.effect,
            self.param,
        ])


@dataclass
class Module:
    orders: list[int]
    samples: dict[int, Sample] = field(default_factory=dict)  # slot 1 … 31
    cells: dict[tuple[int, int, int], Cell] = field(default_factory=dict)  # (pattern, row, channel)
    song_length: int | None = None

    def build(self) -> bytes:
        out = bytearray(b"qelmin test".ljust(20, b"\0"))
        for slot in range(1, 32):
            sample = self.samples.get(slot, Sample())
            length = sample.length if sample.length is not None else len(sample.data)
            repeat_length = sample.repeat_length or 2
            out += b"".ljust(22, b"\0")
            out += struct.pack(">HBBHH", length // 2, 0, sample.volume,
                               sample.repeat_start // 2, repeat_length // 2)
        song_length = len(self.orders) if self.song_length is None else self.song_length
        out += bytes([song_length, 127])
        out += bytes(self.orders).ljust(128, b"\0")
        out += b"M.K."
        for pattern in range(max(self.orders) + 1):
            for row in range(64):
                for channel in range(4):
                    out += self.cells.get((pattern, row, channel), Cell()).encode()
        for slot in range(1, 32):
            sample = self.samples.get(slot, Sample())
            out += sample.data
        return bytes(out)


def wave(period_bytes: int, shape: str, length: int) -> bytes:
    """A looping test tone: `length` signed bytes of a saw or square wave."""
    values = []
    for i in range(length):
        phase = i % period_bytes
        if shape == "saw":
            value = phase * 200 // period_bytes - 100
        else:
            value = 90 if phase < period_bytes // 2 else -90
        values.append(value & 0xFF)
    return bytes(values)
