/*
 * Slides the current and next pictures along one axis by a distance that the clock and an easing
 * exponent decide. SetupV fixes direction, mode and distance; Update turns the time into position_
 * and, for the faded modes, opacity_; Draw only reads that state, so the bands of one frame agree.
 * Draw lays out a rectangle for each picture and hands it to DrawPart, which cuts it to the band.
 * The first Update after set-up has to come before Draw, for it sets the opacity a faded mode
 * starts from.
 */
#include "effects/transitions/ScrollTransition.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/base/EffectArgs.h"
#include "effects/transitions/TransitionNames.h"
#include "graphics/ImageSurface.h"

namespace pmk {

const char* ScrollTransition::GetName() const { return kTransitionScroll; }

int ScrollTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = CheckCanvas(canvas, args); code != 0) return code;
    duration_ = static_cast<uint32_t>(ArgInt(args, 0));
    if (duration_ == 0) return kTransMissingParameters;
    direction_ = static_cast<uint8_t>(ArgInt(args, 1));
    // The arguments are cut to a byte before the range check, so 256 counts as 0, while -1 becomes
    // 255 and then 3.
    if (direction_ > 3) direction_ = 3;
    uint8_t mode = static_cast<uint8_t>(ArgInt(args, 2));
    if (mode > 4) mode = 3;
    // Modes 3 and 4 turn into 0 and 1 with the flag set, so the layout code deals with just three
    // motions.
    faded_ = mode >= 3;
    mode_ = faded_ ? static_cast<uint8_t>(mode - 3) : mode;
    exponent_ = TextToDouble(ArgText(args, 3), 0.0);
    distance_ = (direction_ & 1) == 0 ? CanvasWidth(canvas) : CanvasHeight(canvas);
    position_ = 0;
    firstUpdate_ = true;
    return 0;
}

int ScrollTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        position_ = 0;
        if (faded_) opacity_ = mode_ == 1 ? 255 : 0;
        return 0;
    }
    uint32_t t = nowMs - start_;
    if (t >= duration_) {
        t = duration_;
    } else if (exponent_ < 0.0) {
        // A negative exponent mirrors the curve: halfway through 1000 ms, -2 gives 1 - 0.5^2 =
        // 0.75 and t becomes 750, while 2 gives 0.25 and t becomes 250. The test for the end comes
        // first and keeps the base of this power above 0.
        t = static_cast<uint32_t>(TruncateClamped(duration_ * (1.0 - std::pow(1.0 - double(t) / duration_, -exponent_)), 0, duration_));
    } else if (exponent_ > 0.0) {
        t = static_cast<uint32_t>(TruncateClamped(duration_ * std::pow(double(t) / duration_, exponent_), 0, duration_));
    }
    // At t = duration_ this is exactly distance_, the equality IsDone waits for.
    position_ = static_cast<int32_t>(uint64_t{static_cast<uint32_t>(distance_)} * t / duration_);
    if (faded_) {
        const auto o = static_cast<uint8_t>(uint64_t{t} * 255 / duration_);
        opacity_ = mode_ == 1 ? static_cast<uint8_t>(255 - o) : o;
    }
    return 0;
}

namespace {

// The part of a picture placed at (px, py), w x h, inside the band, drawn at
// the target point of that part (copied, or blended at the opacity).
void DrawPart(const TransitionDrawArgs& a, const ImageBase* picture, int32_t px, int32_t py, Rect place, bool blend,
              uint8_t opacity) {
    const Rect band{a.x, a.y, a.x + a.width, a.y + a.height};
    const Rect r{std::max(place.left, band.left), std::max(place.top, band.top), std::min(place.right, band.right),
                 std::min(place.bottom, band.bottom)};
    if (r.IsEmpty() || picture == nullptr) return;
    const int32_t tx = a.destinationX + (r.left - a.x), ty = a.destinationY + (r.top - a.y);
    // The place may have been cut back, so the source point is counted from the picture's own
    // origin. Moving right with W 800 and p 200, the arriving picture lies at -600 and column 0 of
    // the screen shows its column 600.
    const int32_t sx = r.left - px, sy = r.top - py;
    if (blend) {
        const Rect source{sx, sy, sx + r.Width(), sy + r.Height()};
        a.destination->TvpglBlend(picture, 0, opacity, 0, tx, ty, &source);
    } else {
        CopyBlock32(a.destination, tx, ty, picture, sx, sy, r.Width(), r.Height());
    }
}

}  // namespace

int ScrollTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr) return 1;
    const int32_t W = a.current->GetWidth(), H = a.current->GetHeight(), p = position_;
    int32_t fx = 0, fy = 0, tx = 0, ty = 0;
    // Where each picture lies: the arriving one comes from the side opposite the direction.
    const int32_t inX[4] = {p - W, 0, W - p, 0}, inY[4] = {0, p - H, 0, H - p};
    const int32_t outX[4] = {p, 0, -p, 0}, outY[4] = {0, p, 0, -p};
    // Push, mode 2, passes this test and the next one, so both pictures move; in the other modes
    // the still one stays at 0, 0.
    if (mode_ != 1) {
        tx = inX[direction_];
        ty = inY[direction_];
    }
    if (mode_ != 0) {
        fx = outX[direction_];
        fy = outY[direction_];
    }
    Rect fromRect{fx, fy, fx + W, fy + H}, toRect{tx, ty, tx + W, ty + H};
    // Unfaded pictures are cut so that they do not overlap: sliding in to the right at p 200, the
    // lower one keeps only the columns from 200 on. A fade needs the lower picture whole under the
    // blend, and in a push the two already meet at p.
    if (!faded_) {
        // Cut the covered picture back along the axis of motion.
        Rect& under = mode_ == 0 ? fromRect : toRect;
        const Rect& over = mode_ == 0 ? toRect : fromRect;
        // Sliding in, the arriving picture covers the trailing side of the one
        // beneath; sliding out, the leaving picture uncovers the side it left.
        if (mode_ == 0) {
            switch (direction_) {
                case 0: under.left = std::max(under.left, over.right); break;
                case 1: under.top = std::max(under.top, over.bottom); break;
                case 2: under.right = std::min(under.right, over.left); break;
                default: under.bottom = std::min(under.bottom, over.top); break;
            }
        } else if (mode_ == 1) {
            switch (direction_) {
                case 0: under.right = std::min(under.right, over.left); break;
                case 1: under.bottom = std::min(under.bottom, over.top); break;
                case 2: under.left = std::max(under.left, over.right); break;
                default: under.top = std::max(under.top, over.bottom); break;
            }
        }
    }
    const ImageBase* to = a.next != nullptr ? a.next : a.current;
    // The still picture is copied first, since the moving one is blended over it.
    if (faded_ && mode_ == 1) {
        DrawPart(a, to, tx, ty, toRect, false, 255);
        DrawPart(a, a.current, fx, fy, fromRect, true, opacity_);
    } else {
        DrawPart(a, a.current, fx, fy, fromRect, false, 255);
        DrawPart(a, to, tx, ty, toRect, faded_, opacity_);
    }
    return 0;
}

TransitionObject* MakeScrollTransition(int32_t) { return new (std::nothrow) ScrollTransition; }

}  // namespace pmk
