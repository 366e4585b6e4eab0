#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qelmin {
struct Player;
}

namespace qelmin::testing {

// How much of the song one input plays: 64 buffers, about three seconds.
inline constexpr unsigned PlayedBuffers = 64;

// The input's last eight bytes (when it has that many) also choose before
// which buffers the skip key is pressed: bit b of their little-endian value
// presses it before buffer b. They stay part of the file as well.
inline constexpr std::size_t SkipMaskBytes = 8;

// From this buffer on, the channels whose bits are set in bits 48 … 59 of the
// same value are muted.
inline constexpr unsigned MuteFromBuffer = PlayedBuffers / 2;

// Checks what must hold after every buffer, whatever the module: volumes
// and mix volumes in range, each side's sum within 16 bits, the next sample
// read inside the channel's sample, the song position on a row inside the
// image and the next tick ahead of the clock. `buffersRendered` only labels
// the report. Returns the first broken invariant, described, or an empty text.
[[nodiscard]] std::string checkInvariants(const Player& player, unsigned buffersRendered);

// Loads `input` as a module file (cut at the image's capacity), plays it for
// PlayedBuffers buffers with the skips and mutes it asks for, and after every buffer
// checks the invariants and that the renderer gave the bytes and the state
// of a frame-by-frame reference render, whose every side sum fits 16 bits.
// Then it seeks from load to a frame of those buffers that the last bytes
// choose, and checks that the frames and the state from there on are the
// render's. Returns the first broken check, described, or an empty text.
[[nodiscard]] std::string playChecked(std::span<const std::uint8_t> input);

} // namespace qelmin::testing
