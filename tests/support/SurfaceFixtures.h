#pragma once
// Surfaces and switches shared by the blit and kernel tests.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace pmk::testsupport
