#pragma once
// Surfaces and switches shared by the blit and kernel tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/core/CpuInfo.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

// Sets gHasMmx, and the kernels blits choose by it, for one scope.
class MmxSwitch {
public:
    explicit MmxSwitch(uint8_t on) : saved_(gHasMmx) {
        gHasMmx = on;
        ChooseActiveBlitTable();
    }
    ~MmxSwitch() {
        gHasMmx = saved_;
        ChooseActiveBlitTable();
    }

private:
    uint8_t saved_;
};

// A width x 1 surface of one pixel value, recording its changes from here on.
inline void Solid(ImageSurface& s, uint32_t pixel, int width = 1, int bpp = 32) {
    ASSERT_EQ(s.Create(width, 1, bpp, ImageSurface::kDirtyList), 0);
    if (bpp == 8) {
        ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    }
    for (int x = 0; x < width; ++x) s.SetPixel(x, 0, pixel);
    s.GetActiveDirtyList()->Clear();
    s.SetModified(false);
}

// A 48 x 48 nine-slice frame for text windows: a light rim with gold corners around a
// translucent navy centre.
inline std::unique_ptr<ImageSurface> NineSliceFrameImage() {
    auto f = std::make_unique<ImageSurface>();
    EXPECT_EQ(f->Create(48, 48, 32, 0), 0);
    f->FillArgbRect(0xC0182848u, nullptr);
    const Rect rims[] = {{0, 0, 48, 4}, {0, 44, 48, 48}, {0, 0, 4, 48}, {44, 0, 48, 48}};
    for (const Rect& r : rims) f->FillArgbRect(0xFF8898C8u, &r);
    const Rect corners[] = {{0, 0, 8, 8}, {40, 0, 48, 8}, {0, 40, 8, 48}, {40, 40, 48, 48}};
    for (const Rect& r : corners) f->FillArgbRect(0xFFD8B040u, &r);
    f->SetHasAlpha(true);
    return f;
}

}  // namespace pmk::testsupport
