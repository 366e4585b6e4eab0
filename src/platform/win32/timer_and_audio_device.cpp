// The refill timer and the wave-output device (winmm).

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "replay/audio_format.h"

namespace qelmin::platform {

namespace {

constexpr UINT TimerResolution = 5; // ms
constexpr UINT PeriodMaxFloor = 33; // ms; the timer's longest period must exceed it
// How long a drop waits for the device to hand back what it dropped: far
// beyond what any device takes, short enough not to hang the player on one
// that never does.
constexpr unsigned DropWaitMilliseconds = 1000;

HWAVEOUT device = nullptr;
std::array<WAVEHDR, RingBufferCount> headers{}; // one per ring buffer, prepared once

// Buffers written, and buffers the device has handed back (every one of
// them, dropped ones too); while `dropping`, those handed back are not the
// ring's to count.
std::uint32_t writtenBuffers = 0;
std::atomic<std::uint32_t> returnedBuffers{0};
std::atomic<bool> dropping{false};

bool paused = false;         // as the player last asked
bool restartOnWrite = false; // after a drop: stopped until there is something to play
// The device's position counts bytes played since it opened or last dropped
// its buffers, in 32 bits, which wrap after about 6 hours: the frames taken
// are added up from its moves, at every write and every question.
DWORD lastPosition = 0;
std::uint64_t takenBytes = 0;

void CALLBACK refillTimerFired(UINT /*timer*/, UINT /*message*/, DWORD_PTR /*user*/, DWORD_PTR /*reserved1*/,
                               DWORD_PTR /*reserved2*/)
{
    hooks::onRefillTimer();
}

// Runs on the device's thread, where little may be called: it only counts.
void CALLBACK waveOutEvent(HWAVEOUT /*device*/, UINT message, DWORD_PTR /*instance*/, DWORD_PTR /*param1*/,
                           DWORD_PTR /*param2*/)
{
    if (message == WOM_DONE) {
        if (!dropping.load()) {
            hooks::onWaveDone();
        }
        returnedBuffers.fetch_add(1); // last: a drop waits for it
    }
}

void followPosition()
{
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES) {
        return; // no position to follow: the count stands
    }
    takenBytes += static_cast<DWORD>(time.u.cb - lastPosition);
    lastPosition = time.u.cb;
}

} // namespace

bool startRefillTimer()
{
    TIMECAPS caps{};
    timeGetDevCaps(&caps, sizeof caps);
    if (caps.wPeriodMin > TimerResolution || caps.wPeriodMax <= PeriodMaxFloor) {
        return false;
    }
    if (timeBeginPeriod(TimerResolution) != TIMERR_NOERROR) {
        return false;
    }
    timeSetEvent(RefillPeriodMilliseconds, TimerResolution, refillTimerFired, 0, TIME_PERIODIC);
    return true;
}

bool openAudioDevice(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes)
{
    if (buffers.size() > headers.size()) {
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = OutputChannels;
    format.nSamplesPerSec = FramesPerSecond;
    format.nAvgBytesPerSec = BytesPerSecond;
    format.nBlockAlign = BytesPerFrame;
    format.wBitsPerSample = BitsPerSample;
    // Device 0 itself, the first device, not the wave mapper.
    const MMRESULT opened =
        waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(waveOutEvent), 0, CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        char reason[MAXERRORLENGTH] = "";
        waveOutGetErrorTextA(opened, reason, sizeof reason);
        win32::setFailureReason(reason);
        return false;
    }
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        WAVEHDR& header = headers[i];
        header.lpData = reinterpret_cast<LPSTR>(buffers[i]);
        header.dwBufferLength = static_cast<DWORD>(bufferBytes);
        header.dwBytesRecorded = static_cast<DWORD>(bufferBytes);
        waveOutPrepareHeader(device, &header, sizeof header);
    }
    return true;
}

void writeAudioBuffer(unsigned index)
{
    followPosition();
    ++writtenBuffers;
    waveOutWrite(device, &headers[index], sizeof headers[index]);
    if (restartOnWrite) {
        restartOnWrite = false;
        waveOutRestart(device);
    } else if (paused) {
        // Buffers written after a drop in a pause must not start the device,
        // which Wine's does now and then after a reset.
        waveOutPause(device);
    }
}

void pauseAudioDevice(bool pause)
{
    paused = pause;
    restartOnWrite = false;
    if (pause) {
        waveOutPause(device);
    } else {
        waveOutRestart(device);
    }
}

std::uint64_t framesTaken()
{
    followPosition();
    return takenBytes / BytesPerFrame;
}

std::uint64_t discardAudioBuffers()
{
    // Paused first, so that the position read is the last frame played.
    waveOutPause(device);
    const std::uint64_t taken = framesTaken();
    dropping = true;
    waveOutReset(device); // hands back every queued buffer and sets the position to 0
    for (unsigned waited = 0; returnedBuffers.load() != writtenBuffers && waited < DropWaitMilliseconds; ++waited) {
        Sleep(1);
    }
    dropping = false;
    lastPosition = 0;
    // Still paused, whatever the reset does to that: started with nothing
    // queued, the device would play silence until the next write.
    waveOutPause(device);
    restartOnWrite = !paused;
    return taken;
}

} // namespace qelmin::platform
