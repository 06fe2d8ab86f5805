// A movie as the movie modules open it from an archive stream: FFmpeg reads
// it through the core's reader, and a file it takes is played for a few
// frames on the injected clock, seeked back and stopped.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/modules/movie/player/MoviePlayerCore.h"

namespace {

class BytesStream : public platform::MovieStream {
public:
    BytesStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void Release() override {}
    uint32_t Read(void* buffer, uint32_t count) override {
        const size_t n = std::min<size_t>(count, size_ - at_);
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<uint32_t>(n);
    }
    bool Seek(int64_t offset) override {
        if (offset < 0 || static_cast<uint64_t>(offset) > size_) return false;
        at_ = static_cast<size_t>(offset);
        return true;
    }
    int64_t Size() override { return static_cast<int64_t>(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Bounded on the wall clock: the decode thread acts on the injected clock.
void Settle(platform::movie::MoviePlayerCore& core) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!core.IsSettled() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ManualClock clock;
    static platform::ScopedClock scoped{&clock};
    BytesStream stream(data, size);
    std::atomic<int> frames{0};
    platform::movie::MoviePlayerCore core;
    const auto present = [&](const uint32_t* pixels) {
        (void)pixels[0];
        (void)pixels[static_cast<size_t>(core.Width()) * static_cast<size_t>(core.Height()) - 1];
        ++frames;
    };
    if (!core.Open(&stream, nullptr, present, [] {}, [] {})) return 0;
    if (core.Width() <= 0 || core.Height() <= 0) __builtin_trap();
    core.Play();
    // The drawing side takes each due frame, as the game's draw does.
    for (int step = 0; step < 8; ++step) {
        clock.AdvanceMs(40);
        Settle(core);
        core.ShowDue();
    }
    core.Seek(0);
    Settle(core);
    core.ShowDue();
    core.Stop();
    return 0;
}
