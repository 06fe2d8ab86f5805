#pragma once
// Runs a transition the way the presenting canvas does each frame: Update
// with the injected clock's time, then Draw once for the whole screen (kind
// bit 0 set, or banding off) or in bands whose height follows the screen
// width, then IsDone. The from and to pictures are coordinate-coded, so a
// pixel of the work image tells where it was taken from. Also the rule images.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/ImageSurface.h"
#include "resources/TransitionObject.h"
#include "tests/support/EffectFixtures.h"

namespace pmk::testsupport {

// The canvas's band height for a screen width.
inline int32_t TransitionBandHeight(int32_t width) {
    if (width < 40) return 128;
    if (width < 80) return 64;
    if (width < 160) return 32;
    if (width < 320) return 16;
    return 8;
}

// The next picture: the coordinate picture with its colour bits inverted, opaque.
inline std::unique_ptr<ImageSurface> MakeInvertedCoordinateImage(int32_t width, int32_t height) {
    auto image = MakeCoordinateImage(width, height);
    if (!image) return image;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->GetRowPointer(y));
        for (int32_t x = 0; x < width; ++x) row[x] ^= 0x00FFFFFFu;
    }
    return image;
}

// An 8-bit (or 32-bit) rule image whose value grows along the columns: x * 255 / (width - 1).
inline std::unique_ptr<ImageSurface> MakeRuleImage(int32_t width, int32_t height, int bpp = 8) {
    auto image = std::make_unique<ImageSurface>();
    if (image->Create(width, height, bpp, 0) != 0) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->GetRowPointer(y);
        for (int32_t x = 0; x < width; ++x) {
            const auto v = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
            if (bpp == 8) {
                row[x] = v;
            } else {
                reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | v * 0x010101u;
            }
        }
    }
    return image;
}

struct TransitionFrameResult {
    int update = 0;  // Update's answer
    int done = 0;    // IsDone's answer (not asked when Update ended it)
    int draws = 0;   // Draw calls this frame
    std::vector<TransitionDrawArgs> records;
};

class TransitionDriver {
public:
    TransitionDriver(int32_t width, int32_t height)
        : width(width), height(height), from(MakeCoordinateImage(width, height)),
          to(MakeInvertedCoordinateImage(width, height)) {
        target = std::make_unique<ImageSurface>();
        target->Create(width, height, 32, 0);
    }

    // One presented frame at time now; banded = the canvas's banded-redraw option.
    TransitionFrameResult Frame(TransitionObject& t, uint32_t now, bool banded = true) {
        TransitionFrameResult result;
        result.update = t.Update(now);
        if (result.update != 0) return result;
        const int kind = t.GetKind();
        auto draw = [&](int32_t top, int32_t rows) {
            TransitionDrawArgs a;
            a.x = 0;
            a.y = top;
            a.width = width;
            a.height = rows;
            a.destination = target.get();
            a.destinationY = top;
            a.current = from.get();
            a.currentY = top;
            a.next = kind > 1 ? nullptr : to.get();
            a.nextY = top;
            result.records.push_back(a);
            ++result.draws;
            t.Draw(a);
        };
        if ((kind & 1) != 0 || !banded) {
            draw(0, height);
        } else {
            const int32_t band = TransitionBandHeight(width);
            for (int32_t top = 0; top < height; top += band) draw(top, top + band <= height ? band : height - top);
        }
        result.done = t.IsDone();
        return result;
    }

    uint32_t At(int32_t x, int32_t y) const { return PixelAt(target.get(), x, y); }

    int32_t width;
    int32_t height;
    std::unique_ptr<ImageSurface> from;
    std::unique_ptr<ImageSurface> to;
    std::unique_ptr<ImageSurface> target;
};

}  // namespace pmk::testsupport
