#pragma once
// A display for text surfaces and textures: a real software DirectDraw
// object, a mode depth, and a Direct3D device whose texture formats and size
// rules the test chooses (no formats: a display without a Direct3D device).
// Installs itself as the text device for its lifetime.
#include <map>

#include "platform/ddraw/DirectDraw.h"
#include "text_ui/fonts/TextSurfaceDevice.h"

namespace pmk::testsupport {

class FakeTextDevice final : public TextSurfaceDevice {
public:
    FakeTextDevice() {
        platform::DirectDrawCreateEx(nullptr, &dd_, nullptr);
        previous_ = gTextSurfaceDevice;
        gTextSurfaceDevice = this;
    }
    ~FakeTextDevice() override {
        gTextSurfaceDevice = previous_;
        if (dd_ != nullptr) dd_->Release();
    }
    FakeTextDevice(const FakeTextDevice&) = delete;
    FakeTextDevice& operator=(const FakeTextDevice&) = delete;

    platform::DirectDraw* GetDirectDraw() const override { return withDirectDraw ? dd_ : nullptr; }
    int DisplayDepth() const override { return depth; }
    bool HardwareDevice() const override { return hardware; }
    const platform::DDPIXELFORMAT* GetTextureFormat(uint32_t code) const override {
        const auto it = formats.find(code);
        return it == formats.end() ? nullptr : &it->second;
    }
    TextureRules GetTextureRules() const override { return rules; }

    // Offers the texture format of a pixel-format code (64, 128, 256, 32, ...).
    void Offer(uint32_t code, platform::SurfaceFormat format) { formats[code] = platform::PixelFormatOf(format); }

    bool withDirectDraw = true;
    int depth = 32;
    bool hardware = false;
    std::map<uint32_t, platform::DDPIXELFORMAT> formats;
    TextureRules rules;

private:
    platform::DirectDraw* dd_ = nullptr;
    TextSurfaceDevice* previous_ = nullptr;
};

}  // namespace pmk::testsupport
