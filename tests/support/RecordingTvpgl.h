#pragma once
// The pixel-operation library for scene tests: the built module, loaded from
// beside the test executable and installed for the object's lifetime, with
// its blend (word 9), stretch (10) and map (11) routines recorded on the way
// through. Blend and stretch draw with the module, that is the engine's own
// kernels; the map is done here, nearest pixel, from the first three corners.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/ImageSurface.h"
#include "graphics/TvpglLibrary.h"

namespace pmk::testsupport {

class RecordingTvpgl {
public:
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

    RecordingTvpgl() : saved_(gTvpglLibrary) {
        char path[kMaxPath];
        if (TvpglModulePath(path, sizeof path)) library_ = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
        SetTvpglLibrary(library_.get());
        if (!gTvpglLibrary) return;
        realBlend_ = gTvpglHooks.blend;
        realStretch_ = gTvpglHooks.stretch;
        gTvpglHooks.blend = &Blend;
        gTvpglHooks.stretch = &Stretch;
        gTvpglHooks.map = &Map;
        current_ = this;
    }
    ~RecordingTvpgl() {
        current_ = nullptr;
        SetTvpglLibrary(saved_);
    }
    RecordingTvpgl(const RecordingTvpgl&) = delete;
    RecordingTvpgl& operator=(const RecordingTvpgl&) = delete;

    bool Installed() const { return gTvpglLibrary != nullptr && current_ == this; }
    int Count(int word) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.word == word; }));
    }

    std::vector<Call> calls;
    int answer = 0;  // non-zero: every recorded routine refuses with it

private:
    static Call Begin(int word, const ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y,
                      const Rect* srcRect) {
        Call c{};
        c.word = word;
        c.dst = dst;
        c.src = src;
        c.x = x;
        c.y = y;
        c.srcRect = srcRect ? *srcRect : Rect{0, 0, src->GetWidth(), src->GetHeight()};
        return c;
    }
    static int Refused() {
        *gTvpglHooks.lastRect = Rect{};
        return current_->answer;
    }

    static int Blend(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect, int type,
                     int opacity, TvpglWord extra) {
        Call c = Begin(kBlend, dst, src, x, y, srcRect);
        c.type = type;
        c.opacity = opacity;
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        return current_->realBlend_(dst, src, x, y, srcRect, type, opacity, extra);
    }

    static int Stretch(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y,
                       const Rect* srcRect, int type, int filter, int opacity, TvpglWord extra) {
        Call c = Begin(kStretch, dst, src, x, y, srcRect);
        c.size = *size;
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        return current_->realStretch_(dst, src, size, x, y, srcRect, type, filter, opacity, extra);
    }

    static int Map(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect, int type,
                   int filter, int opacity, int clear, uint32_t clearColour, TvpglWord, const Rect* clearRect) {
        Call c = Begin(kMap, dst, src, 0, 0, srcRect);
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        c.clear = clear;
        c.clearColour = clearColour;
        c.clearRect = clearRect ? *clearRect : Rect{0, 0, dst->GetWidth(), dst->GetHeight()};
        std::copy(corners, corners + 8, c.corners);
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        const Rect from = c.srcRect;
        const double w = from.Width(), h = from.Height();
        const double ax = (corners[2] - corners[0]) / w, ay = (corners[3] - corners[1]) / w;
        const double bx = (corners[4] - corners[0]) / h, by = (corners[5] - corners[1]) / h;
        const double det = ax * by - ay * bx;
        if (det == 0.0) return 1;
        const Rect area{std::max(c.clearRect.left, 0), std::max(c.clearRect.top, 0),
                        std::min(c.clearRect.right, dst->GetWidth()), std::min(c.clearRect.bottom, dst->GetHeight())};
        for (int32_t py = area.top; py < area.bottom; ++py) {
            for (int32_t px = area.left; px < area.right; ++px) {
                const double qx = px + 0.5 - corners[0], qy = py + 0.5 - corners[1];
                const double u = (qx * by - qy * bx) / det, v = (ax * qy - ay * qx) / det;
                if (u >= 0 && u < w && v >= 0 && v < h) {
                    const uint8_t* row = src->GetRowPointer(from.top + static_cast<int32_t>(v));
                    uint32_t pixel;
                    std::memcpy(&pixel, row + (from.left + static_cast<int32_t>(u)) * 4, 4);
                    dst->SetPixel(px, py, pixel);
                } else if (clear) {
                    dst->SetPixel(px, py, clearColour);
                }
            }
        }
        *gTvpglHooks.lastRect = area;
        return 0;
    }

    inline static RecordingTvpgl* current_ = nullptr;
    TvpglLibrary* saved_;
    std::unique_ptr<TvpglLibrary> library_;
    TvpglBlendFunc realBlend_ = nullptr;
    TvpglStretchFunc realStretch_ = nullptr;
};

}  // namespace pmk::testsupport
