// The audio device as a PulseAudio stream (PipeWire's server speaks the
// same protocol), served from the main loop's own poll (pulse_events.h):
// the player's one thread sleeps in a single poll over its timer, its
// messages, the display and the server's connection.
//
// The stream's target length is the ring's buffers, and the server asks for
// more once it has played one (minreq), so the device wakes the loop once
// per buffer. A buffer is finished once the server has played it, not once
// it is sent: the server's requests add up to what it asked for at the
// start plus what it has played since. Until then the buffer stays in the
// ring, so a new stream (after a lost server, or a discard) starts at the
// first frame the old one had not played.

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/linux/audio/audio_devices.h"
#include "platform/linux/audio/pulse_events.h"
#include "platform/linux/console/console.h"
#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::platform::linux_backend {
namespace {

// For the server to answer a connection or a new stream; a reopen is tried
// every second.
constexpr auto AnswerWait = std::chrono::milliseconds(500);

// The stream's state, from one open to the close.
struct PulseStream {
    // The written buffers, in the order written, as one run of bytes: the
    // one written n-th (from 0) holds bytes [n * bufferBytes, (n + 1) * bufferBytes).
    std::array<const std::uint8_t*, MaxAudioBuffers> buffers{};
    std::size_t bufferCount = 0;
    std::size_t bufferBytes = 0;
    std::array<unsigned, MaxAudioBuffers> written{}; // buffer indices by write count, modulo MaxAudioBuffers
    std::uint64_t writeCount = 0;
    std::uint64_t finishedCount = 0; // buffers finished (played or discarded)
    std::uint64_t playedEnd = 0;     // the first byte not played
    std::uint64_t sentEnd = 0;       // the first byte not sent to the stream
    std::uint64_t streamStart = 0;   // the stream's first byte
    std::uint64_t firstRequest = 0;  // what the stream asked for when it was made
    std::uint32_t targetLength = 0;  // the stream's, as the server set it
    std::uint64_t takenFrames = 0;
    bool paused = false; // as last asked
    bool corked = false; // as the stream was last told
    bool gone = false;   // the server or the stream, since the open
    bool ready = false;  // the stream, made and not yet gone
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
};
PulseStream device;

// Kept rather than asked of libpulse, which checks for a fork at every call.
bool streamReady()
{
    return device.ready;
}

// Sends what has been written and not sent, as far as the stream has `room`.
void sendWritten(std::size_t room)
{
    const std::uint64_t writtenEnd = device.writeCount * device.bufferBytes;
    while (room != static_cast<std::size_t>(-1) && room != 0 && device.sentEnd < writtenEnd) {
        const unsigned index = device.written[device.sentEnd / device.bufferBytes % MaxAudioBuffers];
        const std::uint8_t* buffer = device.buffers[index];
        const std::size_t offset = device.sentEnd % device.bufferBytes;
        const std::size_t length = std::min(room, device.bufferBytes - offset);
        // Copied: the buffer is the ring's again once it is played.
        if (pa_stream_write(device.stream, buffer + offset, length, nullptr, 0, PA_SEEK_RELATIVE) != 0) {
            return;
        }
        device.sentEnd += length;
        room -= length;
    }
}

// The stream asks for `writable` bytes.
void notePlayed(std::size_t writable)
{
    const std::uint64_t sent = device.sentEnd - device.streamStart;
    const std::uint64_t requested = writable + sent;
    const std::uint64_t played = std::min(requested > device.firstRequest ? requested - device.firstRequest : 0, sent);
    if (device.streamStart + played > device.playedEnd) {
        device.takenFrames += (device.streamStart + played - device.playedEnd) / BytesPerFrame;
        device.playedEnd = device.streamStart + played;
    }
    while (device.finishedCount < device.playedEnd / device.bufferBytes) {
        ++device.finishedCount;
        hooks::onWaveDone();
    }
}

void onRequest(pa_stream*, std::size_t writable, void*)
{
    notePlayed(writable);
    sendWritten(writable);
}

void onStreamState(pa_stream* changed, void*)
{
    switch (pa_stream_get_state(changed)) {
    case PA_STREAM_READY:
        device.ready = true;
        device.firstRequest = pa_stream_writable_size(changed);
        device.targetLength = pa_stream_get_buffer_attr(changed)->tlength;
        if (device.corked != device.paused) {
            // Asked while the stream was being made; not waited for, as
            // the server's answers are being served.
            if (pa_operation* corking = pa_stream_cork(changed, device.paused ? 1 : 0, nullptr, nullptr)) {
                pa_operation_unref(corking);
                device.corked = device.paused;
            }
        }
        sendWritten(device.firstRequest);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        device.ready = false;
        device.gone = true;
        break;
    default: break;
    }
}

// The server may lengthen the target on its own; it then asks for as much
// more without anything played.
void onBufferChange(pa_stream* changed, void*)
{
    if (const pa_buffer_attr* lengths = pa_stream_get_buffer_attr(changed)) {
        device.firstRequest += lengths->tlength > device.targetLength ? lengths->tlength - device.targetLength : 0;
        device.targetLength = lengths->tlength;
    }
}

void onContextState(pa_context* changed, void*)
{
    const pa_context_state_t state = pa_context_get_state(changed);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        device.gone = true;
    }
}

// Serves the server until `answered`; false when it fails or does not
// answer in time.
template <typename Answered>
bool waitUntil(Answered answered)
{
    const auto deadline = std::chrono::steady_clock::now() + AnswerWait;
    while (!answered()) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (device.gone || left.count() <= 0) {
            return false;
        }
        servePulseEvents({}, static_cast<int>(left.count()));
    }
    return true;
}

bool startStream()
{
    static_assert(BitsPerSample == 16);
    const pa_sample_spec format{PA_SAMPLE_S16LE, FramesPerSecond, OutputChannels};
    device.stream = pa_stream_new(device.context, "qelmin", &format, nullptr);
    if (device.stream == nullptr) {
        return false;
    }
    pa_buffer_attr lengths{};
    lengths.maxlength = static_cast<std::uint32_t>(-1);
    lengths.tlength = static_cast<std::uint32_t>(device.bufferCount * device.bufferBytes);
    lengths.prebuf = static_cast<std::uint32_t>(device.bufferBytes); // plays as soon as a buffer is there
    lengths.minreq = static_cast<std::uint32_t>(device.bufferBytes);
    lengths.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_set_state_callback(device.stream, onStreamState, nullptr);
    pa_stream_set_write_callback(device.stream, onRequest, nullptr);
    pa_stream_set_buffer_attr_callback(device.stream, onBufferChange, nullptr);
    device.streamStart = device.sentEnd = device.playedEnd;
    device.corked = device.paused;
    // The target length is the whole latency, the server's own included.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (device.paused ? PA_STREAM_START_CORKED : 0));
    return pa_stream_connect_playback(device.stream, nullptr, &lengths, flags, nullptr, nullptr) == 0;
}

void stopStream()
{
    if (device.stream == nullptr) {
        return;
    }
    pa_stream_set_state_callback(device.stream, nullptr, nullptr);
    pa_stream_set_write_callback(device.stream, nullptr, nullptr);
    pa_stream_set_buffer_attr_callback(device.stream, nullptr, nullptr);
    pa_stream_disconnect(device.stream);
    pa_stream_unref(device.stream);
    device.stream = nullptr;
    device.ready = false;
}

void close()
{
    stopStream();
    if (device.context != nullptr) {
        pa_context_set_state_callback(device.context, nullptr, nullptr);
        pa_context_disconnect(device.context);
        pa_context_unref(device.context);
        device.context = nullptr;
    }
}

// Serves the server until it has done `operation`; false when it fails.
bool finish(pa_operation* operation)
{
    if (operation == nullptr) {
        return false;
    }
    const bool done = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; })
        && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

// Waits for the server to take the cork, so that it holds even when the
// process stops at once after (suspended).
void cork(bool wanted)
{
    if (finish(pa_stream_cork(device.stream, wanted ? 1 : 0, nullptr, nullptr))) {
        device.corked = wanted;
    }
}

// The frames played, to the frame, before the stream goes: the requests
// tell them only up to the last one. Corked, the server stops reading and
// takes back what its sink had read ahead but not played; its read index
// is then what went out.
void takeBackUnplayed()
{
    cork(true);
    if (!device.corked || !finish(pa_stream_update_timing_info(device.stream, nullptr, nullptr))) {
        return;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(device.stream);
    if (timing == nullptr || timing->read_index < 0) {
        return;
    }
    const auto readIndex = static_cast<std::uint64_t>(timing->read_index);
    const std::uint64_t played = device.streamStart + std::min(readIndex, device.sentEnd - device.streamStart);
    device.takenFrames = device.takenFrames + played / BytesPerFrame - device.playedEnd / BytesPerFrame;
    device.playedEnd = played;
}

void keepFailureReason()
{
    const int error = device.context != nullptr ? pa_context_errno(device.context) : PA_ERR_INTERNAL;
    setFailureReason(pa_strerror(error != PA_OK ? error : PA_ERR_TIMEOUT));
}

bool open(std::span<std::uint8_t* const> given, std::size_t givenBytes)
{
    std::copy(given.begin(), given.end(), device.buffers.begin());
    device.bufferCount = given.size();
    device.bufferBytes = givenBytes;
    device.gone = false;
    device.context = pa_context_new(pulseEvents(), "qelmin");
    if (device.context == nullptr) {
        keepFailureReason();
        return false;
    }
    pa_context_set_state_callback(device.context, onContextState, nullptr);
    const bool playing = pa_context_connect(device.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0
        && waitUntil([] { return pa_context_get_state(device.context) == PA_CONTEXT_READY; }) && startStream()
        && waitUntil(streamReady);
    if (!playing) {
        keepFailureReason();
        close();
    }
    return playing;
}

void write(unsigned index)
{
    device.written[device.writeCount % MaxAudioBuffers] = index;
    ++device.writeCount;
    if (streamReady()) {
        sendWritten(pa_stream_writable_size(device.stream));
    }
}

void pause(bool wanted)
{
    device.paused = wanted;
    if (streamReady()) {
        cork(wanted);
    }
}

std::uint64_t framesTaken()
{
    return device.takenFrames;
}

std::uint64_t discard()
{
    if (streamReady()) {
        takeBackUnplayed();
    }
    // What the server holds goes with its stream; a new one starts with the
    // next buffer written.
    device.finishedCount = device.writeCount;
    device.playedEnd = device.sentEnd = device.writeCount * device.bufferBytes;
    if (device.stream != nullptr) {
        stopStream();
        device.gone = device.gone || !startStream();
    }
    return device.takenFrames;
}

} // namespace

const AudioDevice pulseDevice{open, write, pause, framesTaken, discard, close};

bool pulseDeviceLost()
{
    return device.gone;
}

// The server's requests are answered at the loop's next wake-up, at the
// latest the next refill tick: the stream holds four buffers when
// it asks for one more, and the refill that takes the finished buffer comes
// at that tick either way. Waking for them as well would cost the loop a
// wake-up per buffer, 22 a second beside the timer's 59, and a wake-up costs
// more than the work it does.
void waitWithPulseDevice(std::span<pollfd> sources, int timeoutMs)
{
    servePulseEventsAfter(sources, timeoutMs);
}

} // namespace qelmin::platform::linux_backend
