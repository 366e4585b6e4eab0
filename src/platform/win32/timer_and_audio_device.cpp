// The refill timer and the wave-output device (winmm).

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstddef>

#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::platform {

namespace {

constexpr UINT TimerResolution = 5; // ms
constexpr UINT RefillPeriod = 17;   // ms
constexpr UINT PeriodMaxFloor = 33; // ms; the timer's longest period must exceed it

HWAVEOUT device = nullptr;
std::array<WAVEHDR, RingBufferCount> headers{}; // one per ring buffer, prepared once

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
        hooks::onWaveDone();
    }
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
    timeSetEvent(RefillPeriod, TimerResolution, refillTimerFired, 0, TIME_PERIODIC);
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
    if (waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(waveOutEvent), 0, CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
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
    waveOutWrite(device, &headers[index], sizeof headers[index]);
}

} // namespace qelmin::platform
