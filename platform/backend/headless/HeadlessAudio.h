#pragma once
// The headless audio output: the software mixer advanced by the injected
// clock, its output kept for tests to read; and the faults the headless sound
// device can be told to show.

#include <cstdint>
#include <vector>

#include "platform/dsound/DirectSound.h"

namespace platform {

// What the headless sound device refuses; reset with ResetDirectSoundFaults.
struct DirectSoundFaults {
    bool failCreate = false;          // CoCreateDirectSound fails
    bool failInitialize = false;      // IDirectSound::Initialize fails
    uint32_t refusedLevels = 0;       // bit (1 << level) refuses that cooperative level
    uint32_t refusedBufferFlags = 0;  // CreateSoundBuffer fails when the desc has any of these
    bool failPrimaryFormat = false;   // SetFormat on the primary fails
    bool failLock = false;            // every Lock fails with DSERR_INVALIDCALL
    bool failNotify = false;          // QueryNotify fails
    bool failSetNotify = false;       // SetNotificationPositions fails
    uint32_t deviceCount = 1;         // 0: no output; enumeration reports nothing
};
DirectSoundFaults& GetDirectSoundFaults();
void ResetDirectSoundFaults();

// Marks the buffer lost (playback stops, calls answer DSERR_BUFFERLOST), as when
// another program takes the device.
void InjectBufferLoss(IDirectSoundBuffer* buffer);

class HeadlessAudio {
public:
    // Starts counting from the clock's current time.
    HeadlessAudio();

    // Mixes the frames owed for the time since the last pump; returns them.
    uint32_t Pump();
    // Mixes exactly `frames` frames without looking at the clock.
    void MixFrames(uint32_t frames);

    // Interleaved stereo 16-bit output since construction or the last Take.
    const std::vector<int16_t>& Captured() const { return captured_; }
    std::vector<int16_t> TakeCaptured();
    void SetCapture(bool on) { capture_ = on; }

private:
    void WaitForWakeWatchers();

    uint32_t lastMs_;
    uint64_t remainder_ = 0;  // ms x rate not yet turned into a frame
    bool capture_ = true;
    std::vector<int16_t> captured_;
    std::vector<int16_t> chunk_;
};

}  // namespace platform
