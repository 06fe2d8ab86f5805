/*
 * Turns a layer's background from its present position, angle and zoom to a target over a set
 * time. SetupV stores both states and joins the timer list, Update mixes them by the eased share
 * of the time passed, and Apply hands the result to the layer. The last step, Finish and a
 * duration of 0 apply end_ itself, so the final state has no rounding in it.
 */
#include "effects/background/BgRotEffect.h"

#include <algorithm>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/background/ZoomView.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

EffectObject* BgRotEffect::Create(int32_t) { return new (std::nothrow) BgRotEffect; }

int BgRotEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    layer_ = canvas ? canvas->GetLayer() : nullptr;
    if (args == nullptr) return 1;
    const double zoom = TextToDouble(ArgText(args, 3), 1.0);
    if (list == nullptr || layer_ == nullptr || !UsableZoom(zoom)) return 1;
    ImageBase* background = nullptr;
    layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (background == nullptr) return 2;
    // Zoom starts from 1.0 here; the stored 0.0 would make the picture grow out of nothing.
    if (layer_->GetRotationAngle() == 0 && layer_->GetRotationZoom() == 0.0)
        start_ = {0, 0, 0, 1.0};  // never turned
    else
        start_ = {layer_->GetTransformX(), layer_->GetTransformY(), layer_->GetRotationAngle(),
                  layer_->GetRotationZoom()};
    end_ = {ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), zoom};
    duration_ = static_cast<uint32_t>(ArgInt(args, 5));
    if (duration_ == 0) {
        Apply(end_);
        return -1;
    }
    started_ = false;
    easing_ = TextToDouble(ArgText(args, 4), 0.0);
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    RaisePriority();
    return 0;
}

int BgRotEffect::Update(uint32_t now) {
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    // Unsigned subtraction stays right when the tick counter wraps.
    const uint32_t t = now - startTick_;
    if (t >= duration_) {
        Apply(end_);
        return 1;
    }
    const double f = EasedProgress(t, duration_, easing_);
    // Working in double keeps b - a from overflowing, and the cast drops the fraction: 10 to 25 at
    // f 0.5 gives 17. Angles are mixed as plain numbers, so 0 to 480 passes through 240 and does
    // not take the short way round.
    const auto mix = [f](int32_t a, int32_t b) { return static_cast<int32_t>(a + (static_cast<double>(b) - a) * f); };
    Apply({mix(start_.x, end_.x), mix(start_.y, end_.y), mix(start_.angle, end_.angle),
           start_.zoom + (end_.zoom - start_.zoom) * f});
    return 0;
}

void BgRotEffect::Finish() { Apply(end_); }

void BgRotEffect::Apply(const State& state) { layer_->SetBackgroundRotation(state.x, state.y, state.angle, state.zoom); }

}  // namespace pmk
