/*
 * Fades a layer's background into that of another scene's layer and back, once per period. SetupV
 * chooses the two layers, may freeze one picture as a copy, and gives the drawn layer a work image
 * to blend into. Update keeps the cycle's phase and count, and Render turns the time within the
 * cycle into a blend level. A stop command waits for the end of the cycle, where the level returns
 * to 0.
 */
#include "effects/background/BgCrossEffect.h"

#include <algorithm>
#include <new>
#include <utility>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/background/LayerWindow.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {
ImageBase* BackgroundOf(Layer* layer) {
    ImageBase* background = nullptr;
    if (layer) layer->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    return background;
}
}  // namespace

EffectObject* BgCrossEffect::Create(int32_t) { return new (std::nothrow) BgCrossEffect; }

BgCrossEffect::BgCrossEffect() = default;
BgCrossEffect::~BgCrossEffect() = default;

int BgCrossEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    drawn_ = canvas ? canvas->GetLayer() : nullptr;
    if (list == nullptr || drawn_ == nullptr || args == nullptr || BackgroundOf(drawn_) == nullptr) return 1;
    Canvas* next = canvas->GetNextScene();
    other_ = next ? next->GetLayer() : nullptr;
    if (other_ == nullptr || BackgroundOf(other_) == nullptr) return 3;
    // Swapped after both layers are known to have a background, so the checks hold either way
    // round.
    if (ArgInt(args, 3) != 0) std::swap(drawn_, other_);
    const ImageBase* drawnBackground = BackgroundOf(drawn_);
    const ImageBase* otherBackground = BackgroundOf(other_);
    if (drawnBackground->GetWidth() != otherBackground->GetWidth() ||
        drawnBackground->GetHeight() != otherBackground->GetHeight())
        return 4;
    drawnBackground_ = drawnBackground;
    width_ = drawnBackground->GetWidth();
    height_ = drawnBackground->GetHeight();
    copyMode_ = static_cast<uint8_t>(ArgInt(args, 2));
    if (copyMode_ == 1 || copyMode_ == 2) {
        // Mode 1 freezes the picture faded to and mode 2 the one faded from; a side without a copy
        // is fetched afresh for each frame.
        const ImageBase* frozen = copyMode_ == 1 ? otherBackground : drawnBackground;
        const auto* surface = dynamic_cast<const ImageSurface*>(frozen);
        own_.reset(new (std::nothrow) ImageSurface);
        if (!own_ || !surface || own_->CreateCopy(surface, 0) != 0) {
            own_.reset();
            return 5;
        }
    }
    if (drawn_->PrepareWorkImage(false) != 0) return 5;
    drawn_->GetWorkImage()->Blt(drawnBackground, 0, 0, nullptr, 0);
    // At least 1, because Update and Render divide by it.
    period_ = std::max<uint32_t>(static_cast<uint32_t>(ArgInt(args, 0)), 1);
    // A count of 3 drops to 2 and then 1, and the effect ends after the third cycle; 0 or less
    // runs until a stop is requested.
    cyclesLeft_ = ArgInt(args, 1);
    started_ = false;
    stopRequested_ = false;
    // No real level is negative, so the first frame is drawn.
    lastLevel_ = -1;
    if (list->Add(this, 0, 0, 0) != 0) {
        ReleaseLayerWorkImage(drawn_);
        return 3;
    }
    if (ArgInt(args, 4) != 0) RaisePriority();
    return 0;
}

int BgCrossEffect::CommandV(const ArgWord*) {
    stopRequested_ = true;
    return 0;
}

int BgCrossEffect::Update(uint32_t now) {
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    uint32_t t = now - startTick_;
    if (t >= period_) {
        if (stopRequested_ || cyclesLeft_ == 1) {
            Finish();
            return 1;
        }
        if (cyclesLeft_ > 0) --cyclesLeft_;
        // Moves on by whole periods to keep the phase: with a period of 1000 and t = 2300, the
        // start moves by 2000 and t becomes 300.
        startTick_ += t / period_ * period_;
        t %= period_;
    }
    Render(t);
    return 0;
}

void BgCrossEffect::Finish() { ReleaseLayerWorkImage(drawn_); }

void BgCrossEffect::Render(uint32_t t) {
    // Rises to 255 at half the period and is folded back after it: with a period of 1000, t = 250
    // gives 127, 500 gives 255, and 750 gives 382, folded to 128. The 64-bit product keeps long
    // periods from overflowing.
    auto level = static_cast<int32_t>(static_cast<uint64_t>(t) * 510 / period_);
    if (level == lastLevel_) return;
    lastLevel_ = level;
    if (level > 255) level = 510 - level;
    ImageSurface* work = drawn_->GetWorkImage();
    if (work == nullptr) return;
    const ImageBase* from = copyMode_ == 2 ? own_.get() : BackgroundOf(drawn_);
    const ImageBase* to = copyMode_ == 1 ? own_.get() : BackgroundOf(other_);
    // The other scene may have changed its background since SetupV; one of a different size is not
    // blended, and the work image keeps its last frame.
    if (from == nullptr || to == nullptr || to->GetWidth() != width_ || to->GetHeight() != height_) return;
    work->TvpglOp25(from, to, level, 0, 0, 0, std::min(width_, work->GetWidth()), std::min(height_, work->GetHeight()),
                    0, 0, 0, 0);
    drawn_->InvalidateAll();
}

}  // namespace pmk
