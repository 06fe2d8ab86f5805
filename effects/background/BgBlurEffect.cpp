/*
 * Draws a layer's background, or a file, zoomed and turned by a progress value from 0 to 1. SetupV
 * reads one of two argument forms into a route, picks the source image and prepares the target
 * before the effect joins the timer list. Update turns time into eased progress, and Draw passes
 * it to the renderer for the route, which skips a frame equal to the last one drawn. At the end
 * ApplyEndView frees the work image and may hand the final view to the layer itself.
 */
#include "effects/background/BgBlurEffect.h"

#include <algorithm>
#include <new>
#include <utility>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {
// A turn has 512 table steps, and the sign is reversed: 0.25 turns become -128.
int32_t TurnsToIndex(double turns) { return SaturateToInt32(-512.0 * turns); }
constexpr uint32_t kTrailDelay = 16;  // ms without drawing when frames blend over the last
}  // namespace

EffectObject* BgBlurEffect::Create(int32_t) { return new (std::nothrow) BgBlurEffect; }

BgBlurEffect::BgBlurEffect() = default;
BgBlurEffect::~BgBlurEffect() = default;

// Puts in values that a real frame is not expected to have, so the next render is not taken for a
// repeat. This is needed whenever the source or the target's content changes while the view does
// not.
void BgBlurEffect::ResetCache() {
    lastAngleOrX_ = 2147483647;
    lastY_ = 0;
    lastZoom_ = 0.0;
}

int BgBlurEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (gTrigTables == nullptr || !gTrigTables->BuildCosineTableDouble()) return 1;
    auto* canvas = static_cast<Canvas*>(target);
    layer_ = canvas ? canvas->GetLayer() : nullptr;
    if (list == nullptr || layer_ == nullptr || args == nullptr || layer_->GetTarget() == nullptr) return 2;
    bool moved = false;
    const ArgWord* tail = nullptr;
    if (const char* path = ArgText(args, 0)) {
        std::vector<ZoomPoint> points;
        if (ParseZoomPointList(path, &points) < 1) return 3;
        for (const ZoomPoint& p : points) {
            if (!UsableZoom(p.zoom)) return 3;
        }
        points_ = std::move(points);
        // The last point stands in for the numeric form's end values, so ApplyEndView and
        // GetEndView work alike for both forms.
        centreX_ = SaturateToInt32(points_.back().x);
        centreY_ = SaturateToInt32(points_.back().y);
        endZoom_ = points_.back().zoom;
        endAngle_ = 0;
        endTurns_ = 0.0;
        // With two points the spline's end terms are both zero and the curve is a straight line,
        // so the linear route serves.
        route_ = ArgInt(args, 1) != 0 && points_.size() >= 3 ? Route::kPathSpline : Route::kPathLinear;
        if (route_ == Route::kPathSpline) PrepareSpline();
        // At zoom 1 the choice of centre does not shift the picture, so only the zoom tells
        // whether the start view differs from the plain background.
        moved = points_.front().zoom != 1.0;
        // From here on both forms share one layout, read relative to tail.
        tail = args + 2;
    } else {
        centreX_ = ArgInt(args, 1);
        centreY_ = ArgInt(args, 2);
        startZoom_ = TextToDouble(ArgText(args, 3), 1.0);
        startAngle_ = TurnsToIndex(TextToDouble(ArgText(args, 4), 0.0));
        endZoom_ = TextToDouble(ArgText(args, 5), 1.0);
        endTurns_ = TextToDouble(ArgText(args, 6), 0.0);
        endAngle_ = TurnsToIndex(endTurns_);
        if (!UsableZoom(startZoom_) || !UsableZoom(endZoom_)) return 3;
        route_ = startAngle_ == 0 && endAngle_ == 0 ? Route::kZoom : Route::kRotateZoom;
        moved = startAngle_ != 0 || startZoom_ != 1.0;
        tail = args + 7;
    }
    duration_ = static_cast<uint32_t>(ArgInt(tail, 0));
    opacity_ = static_cast<uint8_t>(ArgInt(tail, 1));
    easing_ = TextToDouble(ArgText(tail, 2), 0.0);
    intoBackground_ = ArgInt(tail, 6) != 0;
    filter_ = static_cast<uint8_t>(ArgInt(tail, 7));
    keepEndView_ = ArgInt(tail, 9) != 0;

    ImageBase* background = nullptr;
    layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool op16 = ArgInt(tail, 4) != 0, op14 = ArgInt(tail, 5) != 0;
    if (const char* file = ArgText(tail, 3)) {
        own_.reset(new (std::nothrow) ImageSurface);
        if (!own_ || own_->LoadImage(file, nullptr, 0, 0) != 0) return 4;
        source_ = own_.get();
        // ApplyEndView sets a view of the layer's own background, which would show a different
        // picture from the one animated here. The same holds for the altered copy below.
        keepEndView_ = false;
    } else {
        if (background == nullptr) return 5;
        source_ = background;
        // A private copy keeps the two operations off the layer's picture, and keeps drawing into
        // the background from reading the pixels it is overwriting.
        if (op16 || op14 || intoBackground_) {
            const auto* surface = dynamic_cast<const ImageSurface*>(background);
            own_.reset(new (std::nothrow) ImageSurface);
            if (!own_ || surface == nullptr || own_->CreateCopy(surface, 0) != 0) return 6;
            // Without alpha the renderers choose blend 0 instead of 2 for this copy.
            own_->SetHasAlpha(false);
            source_ = own_.get();
            keepEndView_ = false;
        }
    }
    if (own_ && source_ == own_.get()) {
        if (op16) own_->TvpglOp16(nullptr);
        if (op14) own_->TvpglOp14(nullptr);
    }

    if (intoBackground_) {
        layer_->FreeWorkImage();
        // Reached without a background when the source came from a file, since that branch does
        // not ask for one.
        if (background == nullptr) return 7;
        keepEndView_ = false;
    } else {
        if (layer_->PrepareWorkImage(false) != 0) return 8;
        ImageSurface* work = layer_->GetWorkImage();
        if (background == nullptr) {
            work->FillArgbRect(layer_->GetBackgroundPixel(), nullptr);
        } else if (moved && opacity_ < 255) {
            // The start view once at full opacity, so the first trails fall on it.
            const ImageBase* source = std::exchange(source_, background);
            const uint8_t opacity = std::exchange(opacity_, 255);
            Draw(0.0);
            source_ = source;
            opacity_ = opacity;
            // The first real frame has the same view as the one just drawn and would otherwise be
            // skipped.
            ResetCache();
        } else {
            work->Blt(background, 0, 0, nullptr, 0);
        }
    }
    started_ = false;
    ResetCache();
    // Drawn before the effect is listed, so the target holds the start view even while the first
    // delay runs.
    Draw(0.0);
    if (list->Add(this, static_cast<uint32_t>(ArgInt(tail, 8)), 0, 0) != 0) {
        if (!intoBackground_) {
            layer_->FreeWorkImage();
            layer_->InvalidateAll();
        }
        return 8;
    }
    RaisePriority();
    return 0;
}

int BgBlurEffect::Update(uint32_t now) {
    // Time counts from the first dispatch, so the delay given to the list does not shorten the
    // motion.
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    const uint32_t t = now - startTick_;
    if (opacity_ != 255 && t < kTrailDelay) return 0;
    // A zero duration ends here, which keeps the division below from ever seeing it.
    if (t >= duration_) {
        // The last frame is not drawn when the layer is to show the end view itself, as the work
        // image is freed straight away.
        if (!keepEndView_) Draw(1.0);
        ApplyEndView();
        return 1;
    }
    // RenderPath turns progress into an array index, so an easing result outside 0 to 1 must not
    // get through.
    Draw(std::clamp(EaseFraction(static_cast<double>(t) / duration_, easing_), 0.0, 1.0));
    return 0;
}

void BgBlurEffect::Finish() { ApplyEndView(); }

// Looks the background up on each call, because it can be replaced while the effect runs. The
// result may be null, and the renderers then draw nothing.
ImageSurface* BgBlurEffect::DrawTarget() const {
    if (intoBackground_) {
        ImageBase* background = nullptr;
        layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        return dynamic_cast<ImageSurface*>(background);
    }
    return layer_->GetWorkImage();
}

void BgBlurEffect::Draw(double p) {
    switch (route_) {
    case Route::kZoom: RenderZoomAt(centreX_, centreY_, startZoom_ + (endZoom_ - startZoom_) * p); break;
    case Route::kRotateZoom: RenderRotateZoom(p); break;
    case Route::kPathLinear: RenderPath(p, false); break;
    case Route::kPathSpline: RenderPath(p, true); break;
    }
}

void BgBlurEffect::RenderRotateZoom(double p) {
    const int32_t a = SaturateToInt32(startAngle_ + (static_cast<double>(endAngle_) - startAngle_) * p);
    const double z = startZoom_ + (endZoom_ - startZoom_) * p;
    if (a == lastAngleOrX_ && z == lastZoom_) return;
    ImageSurface* target = DrawTarget();
    const auto* surface = dynamic_cast<const ImageSurface*>(source_);
    if (target == nullptr) return;
    // Stored only once there is a target, so a frame that could not be drawn is tried again.
    lastAngleOrX_ = a;
    lastZoom_ = z;
    // Sine is read as the cosine a quarter turn, 128 steps, earlier. The mask wraps negative
    // angles into the table.
    const double s = gTrigTables->cosineDouble[(static_cast<uint32_t>(a) - 128) & 511];
    const double c = gTrigTables->cosineDouble[a & 511];
    const double cx = centreX_, cy = centreY_;
    // The last two terms hold the centre still: with zoom 2, no turn and centre (100, 50) they are
    // -100 and -50, so x = 100 maps to 2 * 100 - 100 = 100.
    const double matrix[6] = {z * c, -z * s, z * s, z * c, cx - z * (cx * c + cy * s), cy + z * (cx * s - cy * c)};
    const int blend = surface && surface->HasAlpha() ? 2 : 0;
    target->TvpglOp12(source_, matrix, nullptr, blend, filter_, opacity_, 0, 0, 0, nullptr);
    layer_->InvalidateAll();
}

// Gives each segment an equal share of the time, however long it is: with 4 points, p = 0.5 gives
// u = 1.5, the middle of the second segment. At least two points are required. Zoom is linear on
// both routes; the spline bends x and y only.
void BgBlurEffect::RenderPath(double p, bool spline) {
    const size_t count = points_.size();
    const double u = static_cast<double>(count - 1) * p;
    auto i = static_cast<size_t>(u);
    if (i >= count - 1) i = count - 2;  // p = 1.0 lands on the last segment's end
    const double t = u - static_cast<double>(i);
    const ZoomPoint& a = points_[i];
    const ZoomPoint& b = points_[i + 1];
    const double zoom = a.zoom + (b.zoom - a.zoom) * t;
    int32_t x, y;
    if (spline) {
        const auto curve = [t](double v0, double v1, double s0, double s1) {
            return v0 + t * ((v1 - v0) - (2 * s0 + s1) + t * (3 * s0 + t * (s1 - s0)));
        };
        x = SaturateToInt32(curve(a.x, b.x, splineX_[i], splineX_[i + 1]));
        y = SaturateToInt32(curve(a.y, b.y, splineY_[i], splineY_[i + 1]));
    } else {
        x = SaturateToInt32(a.x + (b.x - a.x) * t);
        y = SaturateToInt32(a.y + (b.y - a.y) * t);
    }
    RenderZoomAt(x, y, zoom);
}

// Solves for one bending term per point, so that neighbouring segments meet without a kink. Values
// 0, 10, 0 give -20 on the right side and -20 / 4 = -5 for the middle point; halfway along the
// first segment the curve is then at 6.875 instead of 5.
void BgBlurEffect::PrepareSpline() {
    const size_t n = points_.size();
    const auto solve = [n](const std::vector<double>& v, std::vector<double>* s) {
        s->assign(n, 0.0);
        if (n < 3) return;
        // s(i-1) + 4 s(i) + s(i+1) = v(i+1) - 2 v(i) + v(i-1), s(0) = s(n-1) = 0.
        std::vector<double> diag(n, 4.0), rhs(n, 0.0);
        for (size_t i = 1; i + 1 < n; ++i) rhs[i] = v[i + 1] - 2 * v[i] + v[i - 1];
        // Forward elimination clears the term below the diagonal; the loop after it substitutes
        // back from the last inner point, leaving both end terms at 0.
        for (size_t i = 2; i + 1 < n; ++i) {
            const double m = 1.0 / diag[i - 1];
            diag[i] -= m;
            rhs[i] -= m * rhs[i - 1];
        }
        for (size_t i = n - 2; i >= 1; --i) {
            const double next = i + 2 < n ? (*s)[i + 1] : 0.0;
            (*s)[i] = (rhs[i] - next) / diag[i];
        }
    };
    std::vector<double> xs, ys;
    for (const ZoomPoint& p : points_) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    solve(xs, &splineX_);
    solve(ys, &splineY_);
}

void BgBlurEffect::RenderZoomAt(int32_t x, int32_t y, double z) {
    if (x == lastAngleOrX_ && y == lastY_ && z == lastZoom_) return;
    ImageSurface* target = DrawTarget();
    if (target == nullptr || source_ == nullptr) return;
    lastAngleOrX_ = x;
    lastY_ = y;
    lastZoom_ = z;
    const int32_t sw = source_->GetWidth(), sh = source_->GetHeight();
    const Size size{SaturateToInt32(sw * z + 0.5), SaturateToInt32(sh * z + 0.5)};
    // Places the scaled picture so that the centre stays put: zoom 1.5 about x = 400 puts the left
    // edge at 400 - 600.5 = -200.5 before conversion, and column 400 lands at 399.5.
    const int32_t left = SaturateToInt32(x - (x * z + 0.5));
    const int32_t top = SaturateToInt32(y - (y * z + 0.5));
    const Rect source{0, 0, sw, sh};
    const auto* surface = dynamic_cast<const ImageSurface*>(source_);
    const int blend = surface && surface->HasAlpha() ? 2 : 0;
    target->TvpglOp10(source_, blend, filter_, opacity_, 0, &size, left, top, &source);
    layer_->InvalidateAll();
}

void BgBlurEffect::ApplyEndView() {
    if (intoBackground_ || layer_ == nullptr) return;
    layer_->FreeWorkImage();
    bool redraw = !keepEndView_;
    if (keepEndView_) {
        int32_t x = 0, y = 0, third = 0, fourth = 0;
        // The last two results serve as width and height when there is no turn; the rotation call
        // takes only the third. If the view cannot be computed or the layer refuses it, a plain
        // redraw shows the background as it is.
        if (ComputeZoomRotateView(layer_, centreX_, centreY_, endZoom_, endTurns_, &x, &y, &third, &fourth) != 0) {
            redraw = true;
        } else if (endTurns_ != 0.0) {
            redraw = !layer_->SetBackgroundRotation(x, y, third, endZoom_);
        } else if (InsideBackground(layer_, x, y, third, fourth)) {
            const Rect source{x, y, x + third, y + fourth};
            redraw = !layer_->SetBackgroundStretch(0, 0, layer_->GetTarget()->GetWidth(),
                                                   layer_->GetTarget()->GetHeight(), &source);
        } else {
            redraw = true;  // a view outside the picture cannot be shown
        }
    }
    if (redraw) layer_->InvalidateAll();
}

}  // namespace pmk
