#pragma once
// What the built-in transitions share: the duration, the start tick taken by
// the first Update after set-up, the canvas checks of set-up, and the plain
// pixel work of their Draw calls. Nothing here allocates.
#include <cstdint>

#include "framework/core/Rect.h"
#include "resources/TransitionObject.h"

namespace pmk {

class ImageBase;
class ImageSurface;

// Set-up codes common to every transition.
enum ETransCallbackErrorCode : int {
    kTransMissingParameters = 1,
    kTransWrongSurfaceFormat = 2,
    kTransServiceMissing = 5,
};

class TimedTransition : public TransitionObject {
public:
    uint32_t Duration() const { return duration_; }
    uint32_t StartTick() const { return start_; }
    bool AwaitsFirstUpdate() const { return firstUpdate_; }

    // 1 without arguments or canvas, 2 when the canvas is not 32-bit or has no
    // image; 0 otherwise.
    static int CheckCanvas(Canvas* canvas, const ArgWord* args);
    // The canvas picture's size (0 without one).
    static int32_t CanvasWidth(Canvas* canvas);
    static int32_t CanvasHeight(Canvas* canvas);

protected:

    // Takes the start tick at the first Update after set-up: true then.
    bool TakeStart(uint32_t nowMs);
    // (now - start) x scale / duration, at most scale; the product in 64 bits
    // so long runs and large scales cannot wrap.
    uint32_t Scaled(uint32_t nowMs, uint32_t scale) const;

    uint32_t duration_ = 0;
    uint32_t start_ = 0;
    bool firstUpdate_ = false;
};

// A real number truncated toward zero into [lo, hi]; NaN gives 0. Fractional
// arguments come from script texts and may be anything.
int64_t TruncateClamped(double value, int64_t lo, int64_t hi);

// Copies a w x h block of src at (sx, sy) to dst at (dx, dy), cut to both images.
void CopyBlock32(ImageSurface* dst, int32_t dx, int32_t dy, const ImageBase* src, int32_t sx, int32_t sy, int32_t w,
                 int32_t h);
// The record's rectangle of an image (the current one, or the next) copied to the target.
void CopyRecord(const TransitionDrawArgs& args, const ImageBase* src);
// The record's rectangle as a Rect of the target.
Rect TargetRect(const TransitionDrawArgs& args);

}  // namespace pmk
