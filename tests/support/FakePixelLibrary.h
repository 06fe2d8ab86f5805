/*
 * Each of the three drawing routines stores a Call, draws on the destination surface and then
 * notes the changed rectangle, cut to the destination's clip rectangle, for LastRect. A test reads
 * calls or Count afterwards, and can set answer to make the routines return an error. Drawing
 * happens before answer is looked at, so a refused call still changes the surface.
 */
#pragma once
// A pixel-operation library for scene tests: records each call and draws it
// through the engine's own blits, so pictures can be checked as well.
// Installs itself for its lifetime.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/scene/PixelLibraryOps.h"
#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

class FakePixelLibrary : public PixelLibraryOps {
public:
    // The record's word numbers of the three routines.
    static constexpr int kBlend = 9;
    static constexpr int kStretch = 10;
    static constexpr int kMap = 11;

    struct Call {
        int word;
        const ImageSurface* dst;
        const ImageBase* src;
        int32_t x, y;
        Rect srcRect;
        Size size;
        int type, filter, opacity;
        int clear;
        uint32_t clearColour;
        Rect clearRect;
        double corners[8];
    };

    // The destructor puts the saved pointer back, so nested instances must end in reverse order of
    // construction, or the global would be left pointing at a destroyed object.
    FakePixelLibrary() : saved_(gPixelLibraryOps) { gPixelLibraryOps = this; }
    ~FakePixelLibrary() override { gPixelLibraryOps = saved_; }

    // srcRect must not be null here: Begin accepts that, but the size of the reported rectangle is
    // read from it.
    int Blend(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect, int type,
              int opacity, intptr_t) override {
        Call c = Begin(kBlend, dst, src, x, y, srcRect);
        c.type = type;
        c.opacity = opacity;
        calls.push_back(c);
        int result;
        // Types without a case of their own, such as 0 and 1, get the plain opacity blit.
        switch (type) {
        case 2: result = dst->BltAlphaOpacity(0, src, opacity, x, y, srcRect); break;
        case 3: result = dst->BltAlphaOver(src, opacity, x, y, srcRect); break;
        case 4: result = dst->BltAddOpacity(src, opacity, x, y, srcRect); break;
        case 5: result = dst->BltSubOpacity(src, opacity, x, y, srcRect); break;
        default: result = dst->BltOpacity(src, opacity, x, y, srcRect); break;
        }
        Report(dst, Rect{x, y, x + srcRect->Width(), y + srcRect->Height()});
        return answer ? answer : result;
    }

    int Stretch(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y, const Rect* srcRect,
                int type, int filter, int opacity, intptr_t) override {
        Call c = Begin(kStretch, dst, src, x, y, srcRect);
        c.size = *size;
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        calls.push_back(c);
        // Only the low four bits of filter choose the blit: 0x10 stretches plainly, 0x11 smoothly.
        // type and opacity are recorded but do not affect the picture.
        const int result = (filter & 0x0F) ? dst->BltStretchSmooth(src, size, x, y, srcRect)
                                           : dst->BltStretch(src, size, x, y, srcRect, 0);
        Report(dst, Rect{x, y, x + size->width, y + size->height});
        return answer ? answer : result;
    }

    // Nearest-neighbour inverse mapping from the first three corners.
    int Map(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect, int type, int filter,
            int opacity, int clear, uint32_t clearColour, intptr_t, const Rect* clearRect) override {
        Call c = Begin(kMap, dst, src, 0, 0, srcRect);
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        c.clear = clear;
        c.clearColour = clearColour;
        c.clearRect = clearRect ? *clearRect : Rect{0, 0, dst->GetWidth(), dst->GetHeight()};
        // All eight values are kept for the test, though the mapping below uses just the first
        // six.
        std::copy(corners, corners + 8, c.corners);
        calls.push_back(c);
        const Rect from = c.srcRect;
        const double w = from.Width(), h = from.Height();
        // (ax, ay) is the destination step for one source pixel to the right, (bx, by) for one
        // down. Corners (10,10), (30,10), (10,50) and a 10 x 20 source give (2,0) and (0,2), so
        // det is 4.
        const double ax = (corners[2] - corners[0]) / w, ay = (corners[3] - corners[1]) / w;
        const double bx = (corners[4] - corners[0]) / h, by = (corners[5] - corners[1]) / h;
        const double det = ax * by - ay * bx;
        // Corners on one line have no inverse mapping. The call is already recorded, but nothing
        // is drawn and LastRect keeps its earlier value.
        if (det == 0.0) return 1;
        // Cutting the area to the surface keeps SetPixel within the picture; if nothing is left,
        // the loops do not run.
        const Rect area{std::max(c.clearRect.left, 0), std::max(c.clearRect.top, 0),
                        std::min(c.clearRect.right, dst->GetWidth()), std::min(c.clearRect.bottom, dst->GetHeight())};
        for (int32_t py = area.top; py < area.bottom; ++py) {
            for (int32_t px = area.left; px < area.right; ++px) {
                // The half makes the test use the pixel's centre. With the corners above, pixel
                // (13,10) gives q = (3.5, 0.5), u = 1.75 and v = 0.25, which reads source column
                // 1, row 0.
                const double qx = px + 0.5 - corners[0], qy = py + 0.5 - corners[1];
                const double u = (qx * by - qy * bx) / det, v = (ax * qy - ay * qx) / det;
                if (u >= 0 && u < w && v >= 0 && v < h) {
                    const uint8_t* row = src->GetRowPointer(from.top + static_cast<int32_t>(v));
                    uint32_t pixel;
                    // The offset counts four bytes per pixel, so the source must be 32 bits deep.
                    std::memcpy(&pixel, row + (from.left + static_cast<int32_t>(u)) * 4, 4);
                    dst->SetPixel(px, py, pixel);
                } else if (clear) {
                    dst->SetPixel(px, py, clearColour);
                }
            }
        }
        // The whole area is reported, even if clear is off and the pixels around the mapped
        // picture kept their content.
        Report(dst, area);
        return answer;
    }

    const Rect* LastRect() const override { return &last_; }

    int Count(int word) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.word == word; }));
    }

    std::vector<Call> calls;
    int answer = 0;  // non-zero: every routine refuses with it

private:
    Call Begin(int word, const ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect) {
        Call c{};
        c.word = word;
        c.dst = dst;
        c.src = src;
        c.x = x;
        c.y = y;
        c.srcRect = srcRect ? *srcRect : Rect{0, 0, src->GetWidth(), src->GetHeight()};
        return c;
    }
    void Report(const ImageSurface* dst, Rect r) {
        // ClipToClipRect trims r in place; when it returns false, a default Rect is stored
        // instead.
        if (!dst->ClipToClipRect(&r)) r = Rect{};
        last_ = r;
    }

    PixelLibraryOps* saved_;
    Rect last_;
};

}  // namespace pmk::testsupport
