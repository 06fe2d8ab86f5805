/*
 * Loads the pixel library and puts recording functions in front of three of its hooks. The
 * constructor installs the library, keeps the real hook functions and replaces them with Blend,
 * Stretch and Map; the destructor puts the earlier library back. Each of the three builds a Call
 * through Begin, adds it to calls, and then either refuses with answer or passes the arguments on
 * unchanged. The hooks are plain functions, so they reach the object through the static current_,
 * which means one recorder at a time.
 */
#pragma once
// The pixel-operation library for scene tests: the built module, loaded from
// beside the test executable and installed for the object's lifetime, with
// its blend (word 9), stretch (10) and map (11) routines recorded on the way
// through, each drawing with the module, that is with the engine's own kernels.
#include <algorithm>
#include <cstdint>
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

    // One struct serves all three routines; fields a routine does not have stay zero, such as
    // corners for a blend.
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
        // Without a module path library_ stays null, and null is what gets installed.
        if (TvpglModulePath(path, sizeof path)) library_ = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
        SetTvpglLibrary(library_.get());
        // With no library there is nothing to wrap: current_ stays unset and Installed answers
        // false, which a test should check before it counts calls.
        if (!gTvpglLibrary) return;
        // The real functions must be read after the library is installed and before the hooks are
        // replaced; read later, they would be the recorders themselves and each call would recurse
        // without end.
        realBlend_ = gTvpglHooks.blend;
        realStretch_ = gTvpglHooks.stretch;
        realMap_ = gTvpglHooks.map;
        gTvpglHooks.blend = &Blend;
        gTvpglHooks.stretch = &Stretch;
        gTvpglHooks.map = &Map;
        current_ = this;
    }
    ~RecordingTvpgl() {
        current_ = nullptr;
        // The earlier library goes back while library_ is still alive, since members are destroyed
        // only after this body.
        SetTvpglLibrary(saved_);
    }
    // A copy would not be the object current_ points to, and its destructor would restore the
    // library a second time.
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
        // No source rectangle means the whole image: a 640 by 480 source is recorded as {0, 0,
        // 640, 480}. The source must then not be null.
        c.srcRect = srcRect ? *srcRect : Rect{0, 0, src->GetWidth(), src->GetHeight()};
        return c;
    }
    // Empties the hooks' last rectangle, so that a refused call does not leave the area of an
    // earlier draw there.
    static int Refused() {
        *gTvpglHooks.lastRect = Rect{};
        return current_->answer;
    }

    static int Blend(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect, int type,
                     int opacity, TvpglWord extra) {
        Call c = Begin(kBlend, dst, src, x, y, srcRect);
        c.type = type;
        c.opacity = opacity;
        // Recorded before answer is looked at, so refused calls appear in calls as well.
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        return current_->realBlend_(dst, src, x, y, srcRect, type, opacity, extra);
    }

    static int Stretch(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y,
                       const Rect* srcRect, int type, int filter, int opacity, TvpglWord extra) {
        Call c = Begin(kStretch, dst, src, x, y, srcRect);
        // The size is copied without a test, so it must not be null.
        c.size = *size;
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        return current_->realStretch_(dst, src, size, x, y, srcRect, type, filter, opacity, extra);
    }

    static int Map(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect, int type,
                   int filter, int opacity, int clear, uint32_t clearColour, TvpglWord reserved, const Rect* clearRect) {
        // Map takes no position: x and y are recorded as 0 and the place is in corners.
        Call c = Begin(kMap, dst, src, 0, 0, srcRect);
        c.type = type;
        c.filter = filter;
        c.opacity = opacity;
        c.clear = clear;
        c.clearColour = clearColour;
        // The record shows the full destination when no clear rectangle is given, but the real
        // routine still receives the null.
        c.clearRect = clearRect ? *clearRect : Rect{0, 0, dst->GetWidth(), dst->GetHeight()};
        // Copies all eight values, so the record does not depend on the caller's array after the
        // call.
        std::copy(corners, corners + 8, c.corners);
        current_->calls.push_back(c);
        if (current_->answer) return Refused();
        return current_->realMap_(dst, src, corners, srcRect, type, filter, opacity, clear, clearColour, reserved,
                                  clearRect);
    }

    inline static RecordingTvpgl* current_ = nullptr;
    TvpglLibrary* saved_;
    std::unique_ptr<TvpglLibrary> library_;
    TvpglBlendFunc realBlend_ = nullptr;
    TvpglStretchFunc realStretch_ = nullptr;
    TvpglMapFunc realMap_ = nullptr;
};

}  // namespace pmk::testsupport
