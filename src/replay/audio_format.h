#pragma once

#include <cstddef>

namespace qelmin {

// The audio the player makes: signed 16-bit stereo, left first, little-endian,
// at 44,100 frames per second, in four buffers of FramesPerBuffer frames. The
// replay counts time in these output bytes, so the format is stated here, the
// lowest room that needs it, for the clock, the renderer, the output ring and
// both platforms' audio devices alike.
inline constexpr unsigned FramesPerSecond = 44100;
inline constexpr unsigned OutputChannels = 2;
inline constexpr unsigned BitsPerSample = 16;
inline constexpr std::size_t BytesPerFrame = OutputChannels * BitsPerSample / 8; // the clock's advance per frame
inline constexpr unsigned BytesPerSecond = FramesPerSecond * BytesPerFrame;
inline constexpr std::size_t FramesPerBuffer = 2048;
inline constexpr std::size_t BufferBytes = FramesPerBuffer * BytesPerFrame;
inline constexpr unsigned RingBufferCount = 4; // queued on the device: about 186 ms

} // namespace qelmin
