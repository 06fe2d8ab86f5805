#include "platform/backend/headless/HeadlessAudio.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/dsound/SoftwareMixer.h"

namespace platform {

namespace {
DirectSoundFaults gFaults;
}  // namespace

DirectSoundFaults& GetDirectSoundFaults() { return gFaults; }
void ResetDirectSoundFaults() { gFaults = DirectSoundFaults(); }

void InjectBufferLoss(IDirectSoundBuffer* buffer) {
    if (!buffer || !buffer->voice_) return;
    std::lock_guard<std::mutex> g(buffer->mixer_->Mutex());
    buffer->voice_->lost = true;
    buffer->voice_->playing = false;
}

HeadlessAudio::HeadlessAudio() : lastMs_(timeGetTime()) {}

uint32_t HeadlessAudio::Pump() {
    uint32_t now = timeGetTime();
    uint32_t elapsed = now - lastMs_;
    lastMs_ = now;
    // A clock set back (a test installing another) owes nothing.
    if (int32_t(elapsed) < 0) elapsed = 0;
    uint64_t owed = uint64_t(elapsed) * SoftwareMixer::Instance().OutputRate() + remainder_;
    uint32_t frames = uint32_t(owed / 1000);
    remainder_ = owed % 1000;
    MixFrames(frames);
    return frames;
}

void HeadlessAudio::MixFrames(uint32_t frames) {
    // Small chunks keep notification timing close to what a device would do.
    constexpr uint32_t kChunk = 441;
    while (frames > 0) {
        uint32_t n = std::min(frames, kChunk);
        chunk_.resize(size_t(n) * 2);
        SoftwareMixer::Instance().Mix(chunk_.data(), n);
        if (capture_) captured_.insert(captured_.end(), chunk_.begin(), chunk_.end());
        frames -= n;
        WaitForWakeWatchers();
    }
}

void HeadlessAudio::WaitForWakeWatchers() {
    // The injected clock lets the game play seconds in the time a loaded machine gives a
    // feeder to refill once: what a device plays would depend on the load. Each part waits
    // until the feeders have refilled what it freed, as a device's real time lets them.
    // The bound is real time, for a feeder that hangs.
    constexpr auto kBound = std::chrono::seconds(10);
    SoftwareMixer& mixer = SoftwareMixer::Instance();
    if (mixer.WakeWatchersSettled()) return;
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!mixer.WakeWatchersSettled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

std::vector<int16_t> HeadlessAudio::TakeCaptured() {
    std::vector<int16_t> out;
    out.swap(captured_);
    return out;
}

}  // namespace platform
