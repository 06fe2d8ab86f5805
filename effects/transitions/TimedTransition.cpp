/*
 * Gives the transitions a common clock and a clipped 32-bit block copy. A set-up arms
 * firstUpdate_, TakeStart then latches the start tick once, and Scaled measures progress from that
 * tick. CopyRecord turns a draw record into a CopyBlock32 call, which does the clipping before it
 * touches a row.
 */
#include "effects/transitions/TimedTransition.h"

#include <algorithm>

#include "display/device/Canvas.h"
#include "framework/core/CpuInfo.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"

namespace pmk {

int TimedTransition::CheckCanvas(Canvas* canvas, const ArgWord* args) {
    if (args == nullptr || canvas == nullptr) return kTransMissingParameters;
    if (canvas->GetBitsPerPixel() != 32 || canvas->GetImage()->GetBits() == nullptr) return kTransWrongSurfaceFormat;
    return 0;
}

int32_t TimedTransition::CanvasWidth(Canvas* canvas) { return canvas->GetImage()->GetWidth(); }
int32_t TimedTransition::CanvasHeight(Canvas* canvas) { return canvas->GetImage()->GetHeight(); }

bool TimedTransition::TakeStart(uint32_t nowMs) {
    if (!firstUpdate_) return false;
    start_ = nowMs;
    firstUpdate_ = false;
    return true;
}

// The unsigned difference stays right when the tick counter wraps. With scale 255, 250 ms of 1000
// give 63; a zero duration counts as finished.
uint32_t TimedTransition::Scaled(uint32_t nowMs, uint32_t scale) const {
    if (duration_ == 0) return scale;
    const uint64_t value = uint64_t{nowMs - start_} * scale / duration_;
    return value > scale ? scale : static_cast<uint32_t>(value);
}

int64_t TruncateClamped(double value, int64_t lo, int64_t hi) {
    // NaN fails each comparison below and would reach the cast, which is undefined for it, as for
    // values outside the integer's range.
    if (!(value == value)) return 0;
    if (value <= static_cast<double>(lo)) return lo;
    if (value >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(value);
}

void CopyBlock32(ImageSurface* dst, int32_t dx, int32_t dy, const ImageBase* src, int32_t sx, int32_t sy, int32_t w,
                 int32_t h) {
    if (dst == nullptr || src == nullptr) return;
    // Cut the block to the source, then to the target, moving both corners alike.
    auto cut = [&](int32_t& a, int32_t& b, int32_t& size, int32_t limitA, int32_t limitB) {
        // A negative corner moves the other one by the same amount: sx -3, dx 10, w 20 become 0,
        // 13, 17. The far edges are cut last, from the corrected corners.
        if (a < 0) {
            b -= a;
            size += a;
            a = 0;
        }
        if (b < 0) {
            a -= b;
            size += b;
            b = 0;
        }
        size = std::min({size, limitA - a, limitB - b});
    };
    cut(sx, dx, w, src->GetWidth(), dst->GetWidth());
    cut(sy, dy, h, src->GetHeight(), dst->GetHeight());
    if (w <= 0 || h <= 0) return;
    uint8_t* out = dst->GetRowPointer(dy);
    const uint8_t* in = src->GetRowPointer(sy);
    if (out == nullptr || in == nullptr) return;
    auto copy = gHasMmx ? &KernelCopy32Mmx : &KernelCopy32;
    // The kernels take what follows a run of w pixels to the next row.
    const Skip run = Skip{w} * 4;
    // Each skip is the pitch less the bytes copied: pitch 1024 and w 100 leave 624.
    copy(out + ptrdiff_t{dx} * 4, in + ptrdiff_t{sx} * 4, dst->GetPitch() - run, src->GetPitch() - run, w, h);
}

void CopyRecord(const TransitionDrawArgs& args, const ImageBase* src) {
    // If both pictures are the same image, the current one's coordinates are used.
    const bool next = src == args.next && src != args.current;
    CopyBlock32(args.destination, args.destinationX, args.destinationY, src, next ? args.nextX : args.currentX,
                next ? args.nextY : args.currentY, args.width, args.height);
}

Rect TargetRect(const TransitionDrawArgs& args) {
    return Rect{args.destinationX, args.destinationY, args.destinationX + args.width,
                args.destinationY + args.height};
}

}  // namespace pmk
