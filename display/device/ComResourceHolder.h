#pragma once
// An image that owns one system-memory DirectDraw surface for the movie
// player, and the lock whoever draws into it takes. It lives in the
// display's resource list, so it is re-created after the device is lost.
#include <cstdint>

#include "framework/core/RecursiveLock.h"
#include "platform/ddraw/DirectDraw.h"
#include "resources/ImageBase.h"

namespace pmk {

class Display;

class ComResourceHolder : public ClipRectImage {
public:
    // A non-null display becomes the resource display; the holder binds to the resource display.
    explicit ComResourceHolder(Display* display = nullptr);
    ~ComResourceHolder() override;

    uint8_t GetKind() const override { return 6; }
    uint8_t* GetBits() const override { return nullptr; }
    uint8_t* GetRowPointer(int32_t) const override { return nullptr; }
    int SetColorKey(int, int, int) override { return 0; }
    int SetColorKeyFromPixel(int32_t, int32_t) override { return 0; }
    int ClearColorKey() override { return 0; }
    uint32_t GetColorKey() const override { return kNoColorKey; }
    // 0 nothing to do or re-created, 1 re-creating failed.
    int Restore(uint8_t afterLoss) override;
    platform::DirectDrawSurface* GetDirectDrawSurface() const { return surface_; }

    // 0 ok, 1 no display or a size below 1, 2 the display has no DirectDraw object, 3 the
    // surface cannot be made, 4 it cannot be locked.
    int Create(int32_t width, int32_t height);
    void ReleaseSurface();

    uint32_t FormatCode() const { return formatCode_; }
    RecursiveLock& Lock() { return lock_; }

private:
    Display* display_;
    platform::DirectDrawSurface* surface_ = nullptr;
    void* pixels_ = nullptr;  // as the creating Lock reported it
    uint32_t formatCode_ = 0;
    RecursiveLock lock_;
};

}  // namespace pmk
