// "movie-prim.so": movies decoded into the engine's two frame surfaces. The
// game's render, asking which surface to show, has the frame due at its own
// time written into the surface not shown, under its holder's lock, in the
// surface's own pixel format, and the index flipped. The render list draws
// every item each frame, so nobody needs telling when a frame falls due.
#include <atomic>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/modules/movie/player/MoviePlayerCore.h"

namespace platform::movie {
namespace {

// One channel of 0x00RRGGBB moved into a mask of the surface's format.
uint32_t Channel(uint32_t value8, uint32_t mask) {
    // A format without this channel has a zero mask; countr_zero would then give 32, and shifting
    // by that is undefined.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    if (bits >= 8) return (value8 << (shift + bits - 8)) & mask;
    // A narrow channel keeps the high bits of the value: for mask 0xF800, shift is 11 and bits 5,
    // so 0x80 becomes 0x10 and lands as 0x8000.
    return ((value8 >> (8 - bits)) << shift) & mask;
}

void WriteRow(uint8_t* out, const uint32_t* pixels, int32_t width, const DDPIXELFORMAT& format) {
    const uint32_t depth = format.dwRGBBitCount;
    if (depth == 32 && format.dwRBitMask == 0xFF0000 && format.dwBBitMask == 0xFF) {
        std::memcpy(out, pixels, static_cast<size_t>(width) * 4);
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        const uint32_t v = Channel((p >> 16) & 0xFF, format.dwRBitMask) | Channel((p >> 8) & 0xFF, format.dwGBitMask) |
                           Channel(p & 0xFF, format.dwBBitMask);
        switch (depth) {
        // The low bytes of v are copied, the blue end first on a little-endian host. memcpy also
        // allows the odd addresses that 3-byte pixels give. At any other depth the row stays
        // untouched.
        case 16: std::memcpy(out + x * 2, &v, 2); break;
        case 24: std::memcpy(out + x * 3, &v, 3); break;
        case 32: std::memcpy(out + x * 4, &v, 4); break;
        default: return;
        }
    }
}

class PrimControl final : public MovieControl {
public:
    PrimControl(MovieSurfaceHolder** surfaces, MovieStream* stream)
        : surfaces_{surfaces[0], surfaces[1]}, stream_(stream) {}

    bool Open(const char* path) {
        if (!core_.Open(stream_, path, [this](const uint32_t* pixels) { Present(pixels); }, nullptr, nullptr))
            return false;
        // The size is asked of core_ only once it has opened, so the surfaces are created here and
        // not in the constructor. After a failure the caller must end the control with Abandon.
        for (MovieSurfaceHolder* surface : surfaces_)
            if (!surface->Create(core_.Width(), core_.Height())) return false;
        return true;
    }

    // Ends a control whose Open failed. Clearing stream_ first keeps Release from releasing the
    // stream, which stays with the caller.
    void Abandon() {
        stream_ = nullptr;
        Release();
    }

    void Release() override {
        // The pointer is copied out because delete this ends the member. The stream is released
        // last, since core_ was opened on it and its thread runs until the destructor.
        MovieStream* stream = stream_;
        delete this;
        if (stream) stream->Release();
    }
    int Play() override { return core_.Play(), 0; }
    int Pause() override { return core_.Pause(), 0; }
    int Resume() override { return core_.Resume(), 0; }
    int Stop() override { return core_.Stop(), 0; }
    int GetPlayPosition(int64_t* time) override {
        // Times cross this interface in units of 100 ns while core_ counts milliseconds: 1500 ms
        // is reported as 15000000.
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
    uint8_t GetCurrentBuffer() override {
        // ShowDue may run Present, which flips current_, so the index is read after it.
        core_.ShowDue();
        return current_.load(std::memory_order_acquire);
    }
    int IsAtEnd() override { return core_.AtEnd() ? 1 : 0; }
    bool IsSettled() override { return core_.IsSettled(); }

private:
    ~PrimControl() = default;

    void Present(const uint32_t* pixels) {
        // The index is 0 or 1, so the XOR picks the surface not shown. Relaxed order is enough
        // here because only Present stores current_.
        const uint8_t next = current_.load(std::memory_order_relaxed) ^ 1;
        MovieSurfaceHolder* holder = surfaces_[next];
        holder->Lock();
        DirectDrawSurface* surface = holder->GetSurface();
        DDSURFACEDESC2 desc;
        if (surface && SUCCEEDED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
            // A surface smaller than the movie gets its top left part. The source still advances
            // by the full movie width: with 640 against 512, each row writes 512 pixels and the
            // next starts 640 further on.
            const int32_t width = std::min<int32_t>(core_.Width(), static_cast<int32_t>(desc.dwWidth));
            const int32_t height = std::min<int32_t>(core_.Height(), static_cast<int32_t>(desc.dwHeight));
            for (int32_t y = 0; y < height; ++y)
                WriteRow(static_cast<uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch,
                         pixels + static_cast<size_t>(y) * static_cast<size_t>(core_.Width()), width,
                         desc.ddpfPixelFormat);
            surface->Unlock(nullptr);
        }
        holder->Unlock();
        // Stored after the rows are written. The release pairs with the acquire in
        // GetCurrentBuffer, so whoever reads the new index also sees the pixels behind it.
        current_.store(next, std::memory_order_release);
    }

    MovieSurfaceHolder* surfaces_[2];
    MovieStream* stream_;
    std::atomic<uint8_t> current_{0};
    MoviePlayerCore core_;  // last: its thread ends before the rest goes
};

}  // namespace
}  // namespace platform::movie

extern "C" {

__attribute__((visibility("default"))) uint32_t GetDllVersion() { return platform::kMoviePrimVersion; }

// Returns 0 with the control in out, 1 for a missing argument, 2 when memory runs out and 3 when
// Open fails. A stream or a path is enough, and out is written only on success.
__attribute__((visibility("default"))) int GetDShowPrimCtrl(platform::MovieControl** out,
                                                            platform::MovieSurfaceHolder** surfaces,
                                                            platform::MovieStream* stream, int32_t extension,
                                                            const char* path, int32_t, int32_t, int32_t) {
    using platform::movie::PrimControl;
    if (!out || !surfaces || !surfaces[0] || !surfaces[1] || (!stream && !path)) return 1;
    (void)extension;
    auto* control = new (std::nothrow) PrimControl(surfaces, stream);
    if (!control) return 2;
    if (!control->Open(path)) {
        control->Abandon();
        return 3;
    }
    *out = control;
    return 0;
}
}
