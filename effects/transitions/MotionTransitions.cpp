/*
 * Moves, zooms, turns or blurs pictures as time runs. SetupV checks the services and the canvas
 * and fixes the progress range, Update turns the clock into progress or, for quake, into a pixel
 * offset, and Draw paints from that state. Quake keeps its own clock and states, while the other
 * three lean on the start and scaling helpers of their base. The trail modes also remember the
 * last value drawn and build on the pixels of earlier frames, so the destination must keep its
 * content between their Draws.
 */
#include "effects/transitions/MotionTransitions.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "effects/base/EffectArgs.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/transitions/TransitionNames.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TrigTables.h"

namespace pmk {

SubtractiveRandomState* gQuakeTransitionRandom = nullptr;

namespace {

int SetupDuration(uint32_t& duration, Canvas* canvas, const ArgWord* args, int code) {
    static_cast<void>(canvas);
    // The caller runs CheckCanvas and hands its result in as code; a failure passes through before
    // the duration is touched.
    if (code != 0) return code;
    duration = static_cast<uint32_t>(ArgInt(args, 0));
    return duration == 0 ? kTransMissingParameters : 0;
}

// The blurred rows of a record-sized block of src at (sx, sy) into the target,
// reading left up to the source's column 0 and right up to its last column.
void BlurBlock(const TransitionDrawArgs& a, const ImageBase* src, int32_t sx, int32_t sy, int32_t radius,
               int32_t opacity) {
    int32_t w = std::min({a.width, src->GetWidth() - sx, a.destination->GetWidth() - a.destinationX});
    int32_t h = std::min({a.height, src->GetHeight() - sy, a.destination->GetHeight() - a.destinationY});
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || a.destinationX < 0 || a.destinationY < 0) return;
    uint8_t* d = a.destination->GetRowPointer(a.destinationY) + ptrdiff_t{a.destinationX} * 4;
    const uint8_t* s = src->GetRowPointer(sy) + ptrdiff_t{sx} * 4;
    const Skip dSkip = a.destination->GetPitch() - Skip{w} * 4, sSkip = src->GetPitch() - Skip{w} * 4;
    // Room is counted from the block's first column, so the blur can read real neighbours outside
    // the block: a 640 wide source at sx 100 has 100 columns to the left and 539 to the right.
    const int32_t leftRoom = sx, rightRoom = src->GetWidth() - sx - 1;
    if (opacity >= 255) {
        KernelHBlur32(d, s, dSkip, sSkip, w, h, leftRoom, rightRoom, radius);
    } else {
        KernelHBlur32Opacity(d, s, dSkip, sSkip, w, h, leftRoom, rightRoom, radius, opacity);
    }
}

}  // namespace

// ---- quake

namespace {

// An offset far beyond any screen moves the picture off it all the same.
int32_t Offset(double value) { return static_cast<int32_t>(TruncateClamped(value, -(1 << 24), 1 << 24)); }

}  // namespace

const char* QuakeTransition::GetName() const { return kTransitionQuake; }

int QuakeTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    // The swing reads the sine table: without it the quake cannot run.
    if (gQuakeTransitionRandom == nullptr || gTrigTables == nullptr) return kTransServiceMissing;
    if (int code = TimedTransition::CheckCanvas(canvas, args); code != 0) return code;
    const int32_t swing = ArgInt(args, 0);
    amplitudeX_ = ArgInt(args, 1);
    amplitudeY_ = ArgInt(args, 2);
    duration_ = static_cast<uint32_t>(ArgInt(args, 3));
    endFactor_ = TextToDouble(ArgText(args, 4), 0.0);
    fillBorders_ = static_cast<uint8_t>(ArgInt(args, 5)) != 0;
    // With a duration, the swing count becomes table steps, 256 to a half turn, so 3 gives 768 or
    // one and a half turns; the unsigned product wraps instead of overflowing. Without one, swing
    // is a cycle length and loses its sign; INT32_MIN has no positive counterpart and becomes
    // INT32_MAX.
    swing_ = duration_ != 0 ? static_cast<int32_t>(static_cast<uint32_t>(swing) * 256u)
                            : (swing == INT32_MIN ? INT32_MAX : std::abs(swing));
    offsetX_ = offsetY_ = 0;
    state_ = 0;
    return 0;
}

int QuakeTransition::Update(uint32_t nowMs) {
    // State 0 waits for the first Update, 1 runs and 2 is finished. Only the branch with a
    // duration reaches 2, so a quake without one never reports that it is done.
    if (state_ == 2) return 0;
    if (state_ == 0) {
        start_ = nowMs;
        state_ = 1;
        sign_ = false;
    }
    // Unsigned subtraction keeps the elapsed time right when the counter wraps.
    uint32_t c = nowMs - start_;
    double f = 1.0;
    int32_t d = 0;
    if (duration_ != 0) {
        if (c >= duration_) {
            state_ = 2;
            offsetX_ = offsetY_ = 0;
            return 0;
        }
        const double g = double(c) / duration_;
        // The strength slides from 1 to the end factor: with 0.5 it is 0.75 halfway.
        f = 1.0 - g * (1.0 - endFactor_);
        // Keeping 16 bits does not change the phase, as 65536 is a whole number of 512-step turns;
        // this holds for negative swings too.
        d = static_cast<int32_t>(TruncateClamped(g * swing_, INT32_MIN, INT32_MAX) & 0xFFFF);
    } else if (swing_ != 0) {
        if (c >= static_cast<uint32_t>(swing_)) {
            // The next cycle starts from now, yet this call still shows the last step of the old
            // one: c equal to the length gives 511.
            start_ = nowMs;
            c = static_cast<uint32_t>(swing_);
        }
        d = static_cast<int32_t>(double(c) / swing_ * 511);
    }
    const auto ax = static_cast<int32_t>(amplitudeX_), ay = static_cast<int32_t>(amplitudeY_);
    if (swing_ != 0) {
        // Going back 128 steps, a quarter turn, reads a sine from the cosine table, so the swing
        // starts at rest. The 64-bit product keeps large amplitudes from overflowing before the
        // shift.
        const int64_t s = gTrigTables->cosine[(d - 128) & 511];
        offsetX_ = Offset(f * static_cast<double>((s * ax) >> 16));
        offsetY_ = Offset(f * static_cast<double>((s * ay) >> 16));
        return 0;
    }
    // Both numbers are drawn on each random step, whatever the amplitudes, so the shared generator
    // advances by two.
    const double r1 = NextSubtractiveRandom(gQuakeTransitionRandom);
    const double r2 = NextSubtractiveRandom(gQuakeTransitionRandom);
    const double sign = sign_ ? 1.0 : -1.0;
    // A centred jolt lies around zero: at full strength and amplitude 10, a draw of 250000000
    // gives -2.5 before truncation.
    auto centred = [&](double r, double amp) { return Offset(f * (r * 1e-9 * amp - amp * 0.5)); };
    // A signed jolt stays on one side of zero, and the side flips with each random step. The axis
    // with the larger amplitude gets it, so the picture is thrown back and forth along that axis.
    auto signed_ = [&](double r, double amp) { return Offset(f * (sign * (r * 1e-9 * amp))); };
    if (amplitudeX_ == amplitudeY_) {
        offsetX_ = centred(r1, amplitudeX_);
        offsetY_ = centred(r2, amplitudeY_);
    } else if (amplitudeX_ < amplitudeY_) {
        offsetX_ = centred(r1, amplitudeX_);
        offsetY_ = signed_(r2, amplitudeY_);
    } else {
        offsetX_ = signed_(r1, amplitudeX_);
        offsetY_ = centred(r2, amplitudeY_);
    }
    sign_ = !sign_;
    return 0;
}

int QuakeTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr) return 1;
    // Moving the picture right means reading further left. With currentX 0, width 640 and offset
    // 10, the range -10 to 630 is asked for; the clip below moves the target to 10 and leaves 630
    // columns.
    int32_t sl = a.currentX - offsetX_, st = a.currentY - offsetY_;
    int32_t sr = sl + a.width, sb = st + a.height;
    int32_t tl = a.destinationX, tt = a.destinationY;
    if (sl < 0) {
        tl -= sl;
        sl = 0;
    }
    if (st < 0) {
        tt -= st;
        st = 0;
    }
    sr = std::min(sr, a.current->GetWidth());
    sb = std::min(sb, a.current->GetHeight());
    const Rect band = TargetRect(a);
    Rect copy{tl, tt, tl, tt};
    if (sr > sl && sb > st) {
        CopyBlock32(a.destination, tl, tt, a.current, sl, st, sr - sl, sb - st);
        copy = Rect{tl, tt, tl + (sr - sl), tt + (sb - st)};
    } else {
        // Nothing of the picture is left, so an empty rectangle at the bottom edge makes the top
        // strip below cover the whole band.
        copy = Rect{band.left, band.bottom, band.left, band.bottom};
    }
    if (fillBorders_) {
        // Four strips surround the copy without overlapping: the top one over the full width, left
        // and right from there to the bottom, and the last only between those two.
        const Rect parts[4] = {{band.left, band.top, band.right, copy.top},
                               {band.left, copy.top, copy.left, band.bottom},
                               {copy.right, copy.top, band.right, band.bottom},
                               {copy.left, copy.bottom, copy.right, band.bottom}};
        for (const Rect& r : parts)
            if (!r.IsEmpty()) a.destination->FillArgbRect(0, &r);
    }
    return 0;
}

// ---- zoomflip

const char* ZoomFlipTransition::GetName() const { return kTransitionZoomFlip; }

int ZoomFlipTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = SetupDuration(duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    mode_ = static_cast<uint8_t>(ArgInt(args, 1));
    filter_ = static_cast<uint8_t>(ArgInt(args, 2));
    // Modes 0 to 3 count in canvas pixels, so their progress is a width or height. Mode 6 counts
    // in 256ths of the picture, and modes 4 and 5 use 512 steps, 256 for each picture.
    switch (mode_) {
        case 0:
        case 2: end_ = CanvasWidth(canvas); break;
        case 1:
        case 3: end_ = CanvasHeight(canvas); break;
        case 6: end_ = 256; break;
        default: end_ = 512; break;
    }
    firstUpdate_ = true;
    return 0;
}

int ZoomFlipTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        // -1 means that no frame has been drawn yet, which makes the first trail frame opaque.
        lastDrawn_ = -1;
        return 0;
    }
    progress_ = static_cast<int32_t>(Scaled(nowMs, static_cast<uint32_t>(end_)));
    return 0;
}

int ZoomFlipTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr || a.next == nullptr) return 1;
    const int32_t W = a.current->GetWidth(), H = a.current->GetHeight(), p = progress_;
    auto stretch = [&](const ImageBase* src, int32_t w, int32_t h, int32_t x, int32_t y, const Rect* part,
                       int opacity) {
        if (w <= 0 || h <= 0) return;
        const Size size{w, h};
        a.destination->TvpglOp10(src, 0, filter_, opacity, 0, &size, a.destinationX + x, a.destinationY + y, part);
    };
    // The middle part of the picture, k/256 of its size: k 128 of 640 columns gives 320, starting
    // at 160.
    auto centred = [&](int32_t k, int32_t least) {
        const int32_t kw = std::max(static_cast<int32_t>((int64_t{k} * W) >> 8), least);
        const int32_t kh = std::max(static_cast<int32_t>((int64_t{k} * H) >> 8), least);
        const int32_t left = (W - kw) >> 1, top = (H - kh) >> 1;
        return Rect{left, top, left + kw, top + kh};
    };
    switch (mode_) {
        case 0:
            stretch(a.current, W - p, H, p, 0, nullptr, 255);
            stretch(a.next, p, H, 0, 0, nullptr, 255);
            break;
        case 1:
            stretch(a.current, W, H - p, 0, p, nullptr, 255);
            stretch(a.next, W, p, 0, 0, nullptr, 255);
            break;
        case 2:
            stretch(a.current, W - p, H, 0, 0, nullptr, 255);
            stretch(a.next, p, H, W - p, 0, nullptr, 255);
            break;
        case 3:
            stretch(a.current, W, H - p, 0, 0, nullptr, 255);
            stretch(a.next, W, p, 0, H - p, nullptr, 255);
            break;
        case 4:
        case 5: {
            // Painting the same step again would lay another faint layer over the trail, so a
            // repeat is skipped.
            if (mode_ == 5 && p == lastDrawn_) return 0;
            const bool first = p <= 256;
            // The part of the current picture shrinks from 256 to 1, then that of the next grows
            // from 1 to 256. As the part is stretched over the frame, this zooms in and back out.
            // k is 256 only at the first and last steps, which are therefore opaque in mode 5 too.
            const int32_t k = first ? std::max(256 - p, 1) : p - 256;
            const bool trails = mode_ == 5 && lastDrawn_ >= 0 && k != 256;
            // The zoom draws the whole frame: on a screen under 256 pixels the
            // smallest parts would round to nothing, so one pixel at least.
            const Rect part = centred(k, 1);
            if (!part.IsEmpty()) stretch(first ? a.current : a.next, W, H, 0, 0, &part, trails ? 8 : 255);
            lastDrawn_ = p;
            break;
        }
        case 6: {
            // From 255 on the stretched picture is drawn at full opacity over the frame, so the
            // base can be left out.
            if (p < 255) CopyRecord(a, a.current);
            const Rect part = centred(p, 0);
            if (!part.IsEmpty()) stretch(a.next, W, H, 0, 0, &part, std::min(p, 255));
            break;
        }
        default: break;  // no drawing rule: the screen keeps what it held
    }
    return 0;
}

// ---- rotcenter

const char* RotCenterTransition::GetName() const { return kTransitionRotCenter; }

int RotCenterTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    // Draw reads the double table without a test, so it must be built here first.
    if (gTrigTables == nullptr || !gTrigTables->BuildCosineTableDouble()) return kTransServiceMissing;
    if (int code = SetupDuration(duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    mode_ = static_cast<uint8_t>(ArgInt(args, 1));
    filter_ = static_cast<uint8_t>(ArgInt(args, 2));
    firstUpdate_ = true;
    return 0;
}

int RotCenterTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        lastDrawn_ = -1;
        return 0;
    }
    progress_ = static_cast<int32_t>(Scaled(nowMs, 512));
    return 0;
}

int RotCenterTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr || a.next == nullptr) return 1;
    const bool out = mode_ == 1;
    const ImageBase* base = out ? a.next : a.current;
    const ImageBase* turning = out ? a.current : a.next;
    // One value sets both size and turn: 128 of 512 draws the picture a quarter as wide and high,
    // turned by a quarter. Spinning out runs it down from 512.
    const int32_t angle = out ? 512 - progress_ : progress_;
    int opacity = 255;
    bool drawBase = true;
    if (mode_ == 2) {
        if (angle == lastDrawn_) return 0;
        // After its first frame the trail mode leaves the base out and draws faintly, so older
        // positions show through. At 512 the base and full opacity return, which covers the trail.
        if (lastDrawn_ >= 0 && angle != 512) {
            opacity = 16;
            drawBase = false;
        }
        lastDrawn_ = angle;
    }
    if (drawBase) CopyRecord(a, base);
    const int32_t w = a.width, h = a.height;
    const auto sw = static_cast<int32_t>((int64_t{w} * angle) >> 9), sh = static_cast<int32_t>((int64_t{h} * angle) >> 9);
    if (sw < 2 || sh < 2) return 0;
    const double left = a.destinationX + (w - sw) / 2, top = a.destinationY + (h - sh) / 2;
    const double right = left + sw, bottom = top + sh;
    const double cx = (w - sw) / 2 + sw / 2, cy = (h - sh) / 2 + sh / 2;
    const double c = gTrigTables->cosineDouble[angle & 511], s = gTrigTables->cosineDouble[(angle - 128) & 511];
    auto turn = [&](double x, double y, double* outXY) {
        outXY[0] = cx + c * (x - cx) - s * (y - cy);
        outXY[1] = cy + c * (y - cy) + s * (x - cx);
    };
    double corners[8] = {};
    turn(left, top, corners);
    turn(right, top, corners + 2);
    turn(left, bottom, corners + 4);
    const bool next = turning == a.next;
    const int32_t sx = next ? a.nextX : a.currentX, sy = next ? a.nextY : a.currentY;
    const Rect source{sx, sy, sx + w, sy + h};
    a.destination->TvpglOp11(turning, corners, &source, 0, filter_, opacity, 0, 0, 0, nullptr);
    return 0;
}

// ---- hblur

const char* HBlurTransition::GetName() const { return kTransitionHBlur; }

int HBlurTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = SetupDuration(duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    fading_ = static_cast<uint8_t>(ArgInt(args, 1)) != 0;
    // The byte cast comes before the clamp, so 256 becomes 0 and then 1, while 200 becomes 127.
    radius_ = std::clamp<int32_t>(static_cast<uint8_t>(ArgInt(args, 2)), 1, 127);
    // With radius 3 the end is 7: steps 0 to 3 blur the current picture by 0, 1, 2, 3 and steps 4
    // to 7 the next by 3, 2, 1, 0, so the pictures change over at the strongest blur.
    end_ = fading_ ? 255 : 2 * radius_ + 1;
    firstUpdate_ = true;
    return 0;
}

int HBlurTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        return 0;
    }
    progress_ = static_cast<int32_t>(Scaled(nowMs, static_cast<uint32_t>(end_)));
    return 0;
}

int HBlurTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr || a.next == nullptr) return 1;
    if (!fading_) {
        const bool first = progress_ <= radius_;
        const int32_t radius = first ? progress_ : end_ - progress_;
        const ImageBase* src = first ? a.current : a.next;
        const int32_t sx = first ? a.currentX : a.nextX, sy = first ? a.currentY : a.nextY;
        if (radius == 0) {
            CopyRecord(a, src);
        } else {
            BlurBlock(a, src, sx, sy, radius, 255);
        }
        return 0;
    }
    const int32_t b = progress_;
    // The radius peaks at steps 127 and 128 and is 0 at both ends. With a largest radius of 10,
    // step 12 gives 120 / 127 = 0 and is a plain cross-fade, while step 13 gives 1.
    const int32_t radius = (b < 128 ? b * radius_ : (255 - b) * radius_) / 127;
    if (radius == 0) {
        return a.destination->TvpglOp25(a.current, a.next, b, 0, a.destinationX, a.destinationY, a.width, a.height,
                                        a.currentX, a.currentY, a.nextX, a.nextY) == 0
                   ? 0
                   : 5;
    }
    // The blurred next picture is mixed into what the target holds, so the current one must be
    // there first.
    CopyRecord(a, a.current);
    BlurBlock(a, a.next, a.nextX, a.nextY, radius, b);
    return 0;
}

// Null comes back when memory runs out. A new object needs a successful SetupV before its first
// Update.
TransitionObject* MakeQuakeTransition(int32_t) { return new (std::nothrow) QuakeTransition; }
TransitionObject* MakeZoomFlipTransition(int32_t) { return new (std::nothrow) ZoomFlipTransition; }
TransitionObject* MakeRotCenterTransition(int32_t) { return new (std::nothrow) RotCenterTransition; }
TransitionObject* MakeHBlurTransition(int32_t) { return new (std::nothrow) HBlurTransition; }

}  // namespace pmk
