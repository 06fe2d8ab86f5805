/*
 * Moves a layer's background view over time by blending two source rectangles and handing each
 * result to the layer as a stretch. SetupV fixes both ends of the move and joins the timer list;
 * Update then blends by the eased fraction of elapsed time. The end view is applied exactly when
 * time runs out or Finish is called.
 */
#include "effects/background/BgZoomEffect.h"

#include <algorithm>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/background/ZoomView.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

EffectObject* BgZoomEffect::Create(int32_t) { return new (std::nothrow) BgZoomEffect; }

int BgZoomEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    layer_ = canvas ? canvas->GetLayer() : nullptr;
    if (args == nullptr) return 1;
    const double zoom = TextToDouble(ArgText(args, 2), 1.0);
    if (list == nullptr || layer_ == nullptr || !UsableZoom(zoom)) return 1;
    // A negative zoom passes UsableZoom but is refused in here, so it comes back as 2, not 1.
    if (ComputeZoomView(layer_, ArgInt(args, 0), ArgInt(args, 1), zoom, &end_.x, &end_.y, &end_.w, &end_.h) != 0)
        return 2;
    width_ = layer_->GetTarget()->GetWidth();
    height_ = layer_->GetTarget()->GetHeight();
    // A layer already stretched starts from its current source rectangle; otherwise the start is a
    // target-sized window at the background offset.
    if (layer_->GetStretchWidth() != 0) {
        const Rect& r = layer_->GetStretchSourceRect();
        start_ = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    } else {
        ImageBase* background = nullptr;
        int32_t ox = 0, oy = 0;
        layer_->GetBackground(&background, &ox, &oy, nullptr, nullptr, nullptr);
        start_ = {ox, oy, width_, height_};
    }
    duration_ = static_cast<uint32_t>(ArgInt(args, 4));
    // Ends before joining the list, so Update never has to divide by a zero duration.
    if (duration_ == 0) {
        Apply(end_);
        return -1;
    }
    started_ = false;
    easing_ = TextToDouble(ArgText(args, 3), 0.0);
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    RaisePriority();
    return 0;
}

int BgZoomEffect::Update(uint32_t now) {
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    // Unsigned subtraction stays correct when the tick counter wraps.
    const uint32_t t = now - startTick_;
    if (t >= duration_) {
        Apply(end_);
        return 1;
    }
    double f = EasedProgress(t, duration_, easing_);
    if (f >= 0.999 && f <= 1.001) f = 1.0;
    // Subtracting as double avoids integer overflow; from 100 to 300 at f 0.25 gives 150.
    const auto mix = [f](int32_t a, int32_t b) { return static_cast<int32_t>(a + (static_cast<double>(b) - a) * f); };
    Apply({mix(start_.x, end_.x), mix(start_.y, end_.y), mix(start_.w, end_.w), mix(start_.h, end_.h)});
    return 0;
}

void BgZoomEffect::Finish() { Apply(end_); }

int BgZoomEffect::QueryV(const ArgWord* args) {
    if (args == nullptr) return 1;
    const int32_t values[4] = {end_.x, end_.y, end_.w, end_.h};
    for (int i = 0; i < 4; ++i) {
        if (auto* out = ArgPointer<int32_t>(args, i)) *out = values[i];
    }
    return 0;
}

void BgZoomEffect::Apply(const View& view) {
    const Rect source{view.x, view.y, view.x + view.w, view.y + view.h};
    layer_->SetBackgroundStretch(0, 0, width_, height_, &source);
}

}  // namespace pmk
