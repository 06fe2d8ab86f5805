/*
 * Fades between two pictures by a byte of progress that the clock drives from 0 to 255. SetupV has
 * to succeed first: it checks the canvas, stores the arguments and arms the first Update, which
 * takes the start time. Draw only reads the progress, so it can repeat a frame without moving the
 * fade on. The rule and add/subtract variants inherit Update and the end test and replace the
 * setup and the drawing.
 */
#include "effects/transitions/CrossTransitions.h"

#include <algorithm>
#include <new>

#include "effects/transitions/TransitionNames.h"
#include "framework/core/CpuInfo.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"

namespace pmk {

const char* CrossTransition::GetName() const { return kTransitionCross; }

int CrossTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = CheckCanvas(canvas, args); code != 0) return code;
    duration_ = static_cast<uint32_t>(ArgInt(args, 0));
    if (duration_ == 0) return kTransMissingParameters;
    firstUpdate_ = true;
    return 0;
}

int CrossTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        return 0;
    }
    progress_ = static_cast<uint8_t>(Scaled(nowMs, 255));
    return 0;
}

int CrossTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    return a.destination->TvpglOp25(a.current, a.next, progress_, 0, a.destinationX, a.destinationY, a.width, a.height,
                                    a.currentX, a.currentY, a.nextX, a.nextY) == 0
               ? 0
               : 5;
}

const char* RuleTransition::GetName() const { return kTransitionRule; }

int RuleTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = CheckCanvas(canvas, args); code != 0) return code;
    duration_ = static_cast<uint32_t>(ArgInt(args, 0));
    if (duration_ == 0) return kTransMissingParameters;
    // The pointer is kept as it is, so the rule image has to outlive the last Draw.
    rule_ = ArgPointer<const ImageBase>(args, 1);
    // A missing rule image is a missing argument, not a depth to read.
    if (rule_ == nullptr) return kTransMissingParameters;
    // Kind 4 is tested first because the cast to DibSurface behind it is valid only for such
    // images.
    if (rule_->GetKind() != 4 || static_cast<const DibSurface*>(rule_)->GetBitsPerPixel() != 8)
        return kTransWrongSurfaceFormat;
    soft_ = ArgInt(args, 2);
    firstUpdate_ = true;
    return 0;
}

int RuleTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    return a.destination->TvpglOp26(a.current, a.next, rule_, progress_, soft_, 0, a.destinationX, a.destinationY,
                                    a.width, a.height, a.currentX, a.currentY, a.nextX, a.nextY, a.x, a.y) == 0
               ? 0
               : 5;
}

const char* AddSubTransition::GetName() const { return kTransitionAddSub; }

int AddSubTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = CrossTransition::SetupV(canvas, args); code != 0) return code;
    mode_ = static_cast<uint8_t>(ArgInt(args, 1));
    return 0;
}

int AddSubTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    // The last frame is the plain next picture in all modes, so a mode that washes out the current
    // picture still ends on the next one.
    if (progress_ == 255) {
        CopyRecord(a, a.next);
        return 0;
    }
    const bool next = (mode_ & 1) != 0;
    // The wash rises from 0 over the current picture and falls from 255 over the next. Progress 55
    // in mode 1 adds 200 to the next picture; in mode 2 it takes 55 from the current one.
    const uint32_t d = next ? 255u - progress_ : progress_;
    CopyRecord(a, next ? a.next : a.current);
    Rect r = TargetRect(a);
    Rect bounds{0, 0, a.destination->GetWidth(), a.destination->GetHeight()};
    // The kernels get a bare pointer and counts, so the rectangle must be cut to the target before
    // the row address is taken.
    r = Rect{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
             std::min(r.bottom, bounds.bottom)};
    if (r.IsEmpty() || d == 0) return 0;
    uint8_t* row = a.destination->GetRowPointer(r.top) + ptrdiff_t{r.left} * 4;
    const Skip skip = a.destination->GetPitch() - Skip{r.Width()} * 4;
    // d stays within a byte, so the product repeats it in the three low bytes without a carry:
    // 0x80 gives 0x808080.
    const uint32_t colour = d * 0x010101u;
    if (mode_ > 1) {
        (gHasMmx ? &KernelFillSub32Mmx : &KernelFillSub32)(row, skip, r.Width(), r.Height(), colour);
    } else {
        (gHasMmx ? &KernelFillAdd32Mmx : &KernelFillAdd32)(row, skip, r.Width(), r.Height(), colour);
    }
    return 0;
}

TransitionObject* MakeCrossTransition(int32_t) { return new (std::nothrow) CrossTransition; }
TransitionObject* MakeRuleTransition(int32_t) { return new (std::nothrow) RuleTransition; }
TransitionObject* MakeAddSubTransition(int32_t) { return new (std::nothrow) AddSubTransition; }

}  // namespace pmk
