// "movie-sprite.so": movies decoded into the engine's two frame buffers. The
// decode thread marks the sprite dirty when a new frame falls due, and again
// on reaching the end; the game's draw, asking which buffer to show, has the
// frame due at its own time written into the buffer not shown, under its lock,
// and the index flipped.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/modules/movie/player/MoviePlayerCore.h"

namespace platform::movie {
namespace {

class SpriteControl final : public MovieControl {
public:
    SpriteControl(MovieFrameBuffer** frames, MovieSprite* sprite, MovieStream* stream)
        : frames_{frames[0], frames[1]}, sprite_(sprite), stream_(stream) {}

    bool Open(const char* path) {
        // The game acts on the end when it next draws the sprite, and no frame follows the last one to
        // ask for that draw: arriving at the end marks the sprite dirty itself.
        if (!core_.Open(
                stream_, path, [this](const uint32_t* pixels) { Present(pixels); },
                [this] { sprite_->SetDirty(true); }, [this] { sprite_->SetDirty(true); }))
            return false;
        for (MovieFrameBuffer* frame : frames_)
            if (!frame->Create(core_.Width(), core_.Height())) return false;
        return true;
    }

    // A failed open leaves the stream to the caller.
    void Abandon() {
        stream_ = nullptr;
        Release();
    }

    void Release() override {
        MovieStream* stream = stream_;
        delete this;
        if (stream) stream->Release();
    }
    int Play() override { return core_.Play(), 0; }
    int Pause() override { return core_.Pause(), 0; }
    int Resume() override { return core_.Resume(), 0; }
    int Stop() override { return core_.Stop(), 0; }
    int GetPlayPosition(int64_t* time) override {
        if (!time) return 1;
        *time = core_.PositionMs() * 10000;
        return 0;
    }
    int SetPlayPosition(int64_t time) override { return core_.Seek(time / 10000), 0; }
    int GetDuration(int64_t* time) override {
        if (!time) return 1;
        *time = core_.DurationMs() * 10000;
        return 0;
    }
    int GetStatus(int32_t* status) override {
        if (!status) return 1;
        *status = core_.Status();
        return 0;
    }
    int SetVolume(int32_t attenuation) override { return core_.SetVolume(attenuation), 0; }
    int SetRealValue1(double) override { return 0; }
    int SetRealValue2(double) override { return 0; }
    int GetWidth() override { return core_.Width(); }
    int GetHeight() override { return core_.Height(); }
    // Asked by the game's draw just before it blits: the clock read here is the game's.
    uint8_t GetCurrentBuffer() override {
        core_.ShowDue();
        return current_.load(std::memory_order_acquire);
    }
    int IsAtEnd() override { return core_.AtEnd() ? 1 : 0; }
    bool IsSettled() override { return core_.IsSettled(); }

private:
    ~SpriteControl() = default;

    void Present(const uint32_t* pixels) {
        const uint8_t next = current_.load(std::memory_order_relaxed) ^ 1;
        MovieFrameBuffer* frame = frames_[next];
        const size_t rowBytes = static_cast<size_t>(core_.Width()) * 4;
        frame->Lock();
        for (int32_t y = 0; y < core_.Height(); ++y)
            if (uint8_t* row = frame->Row(y))
                std::memcpy(row, pixels + static_cast<size_t>(y) * static_cast<size_t>(core_.Width()), rowBytes);
        frame->Unlock();
        current_.store(next, std::memory_order_release);
    }

    MovieFrameBuffer* frames_[2];
    MovieSprite* sprite_;
    MovieStream* stream_;
    std::atomic<uint8_t> current_{0};
    // Last member: its thread ends first when the control goes.
    MoviePlayerCore core_;
};

}  // namespace
}  // namespace platform::movie

extern "C" {

__attribute__((visibility("default"))) uint32_t GetDllVersion() { return platform::kMovieSpriteVersion; }

__attribute__((visibility("default"))) int GetDShowGdiSpriteCtrl(platform::MovieControl** out,
                                                                 platform::MovieFrameBuffer** frames,
                                                                 platform::MovieSprite* sprite,
                                                                 platform::MovieStream* stream, int32_t extension,
                                                                 const char* path, int32_t, int32_t, int32_t) {
    using platform::movie::SpriteControl;
    if (!out || !frames || !frames[0] || !frames[1] || !sprite || (!stream && !path)) return 1;
    (void)extension;
    auto* control = new (std::nothrow) SpriteControl(frames, sprite, stream);
    if (!control) return 2;
    if (!control->Open(path)) {
        control->Abandon();
        return 3;
    }
    *out = control;
    return 0;
}
}
