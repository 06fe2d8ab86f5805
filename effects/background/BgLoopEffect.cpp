/*
 * Scrolls a picture round inside a layer by copying it, shifted and wrapped at its edge, into the
 * layer's work image. SetupV checks the sizes, takes the work image and joins the timer list;
 * Update turns the tick into a time within the current period, and Render turns that into a pixel
 * position and copies the rows. The serial from set-up is checked before a frame is drawn, since
 * the stored image pointers hold only while the layer keeps the same pictures.
 */
#include "effects/background/BgLoopEffect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

EffectObject* BgLoopEffect::Create(int32_t) { return new (std::nothrow) BgLoopEffect; }

int BgLoopEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    layer_ = canvas ? canvas->GetLayer() : nullptr;
    if (list == nullptr || layer_ == nullptr || args == nullptr || layer_->GetTarget() == nullptr) return 1;
    ImageBase* background = nullptr;
    layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    background_ = background;
    // Render copies raw 4-byte pixels from one image to the other, so both must be 32 bits deep.
    if (background_ == nullptr || ImageDepth(background_) != 32 || layer_->GetTarget()->GetBitsPerPixel() != 32) return 1;
    direction_ = static_cast<uint8_t>(ArgInt(args, 0));
    const int32_t w = layer_->GetTarget()->GetWidth(), h = layer_->GetTarget()->GetHeight();
    const bool horizontal = direction_ < 2;
    // With the background at least as long as the view, a frame crosses the seam once at most.
    if (horizontal && background_->GetWidth() < w) return 3;
    if (!horizontal && background_->GetHeight() < h) return 4;
    length_ = static_cast<uint32_t>(horizontal ? background_->GetWidth() : background_->GetHeight());
    if (layer_->PrepareWorkImage(false) != 0) return 2;
    work_ = layer_->GetWorkImage();
    serial_ = layer_->PictureSerial();
    period_ = std::max<uint32_t>(static_cast<uint32_t>(ArgInt(args, 1)), 1);
    loopsLeft_ = ArgInt(args, 2);
    started_ = false;
    stopRequested_ = false;
    lastPosition_ = -1;
    if (list->Add(this, 0, 0, 0) != 0) {
        ReleaseLayerWorkImage(layer_);
        work_ = nullptr;
        return 5;
    }
    if (ArgInt(args, 3) != 0) RaisePriority();
    return 0;
}

// The flag is looked at only when a period is over and loopsLeft_ is not positive, so a counted
// scroll still runs its loops.
int BgLoopEffect::CommandV(const ArgWord* args) {
    if (args != nullptr && ArgInt(args, 0) == 0) stopRequested_ = true;
    return 0;
}

int BgLoopEffect::Update(uint32_t now) {
    // A new background (or a freed work image) leaves nothing to scroll.
    if (LayerPicturesReplaced(layer_, serial_)) {
        work_ = nullptr;
        return -1;
    }
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    uint32_t t = now - startTick_;
    if (t >= period_) {
        if (loopsLeft_ > 0) {
            if (loopsLeft_ == 1) {
                Finish();
                return -1;
            }
            --loopsLeft_;
        } else if (stopRequested_) {
            Finish();
            return -1;
        }
        // Whole periods only, so the next period is a full one even when
        // this update landed exactly on the boundary.
        startTick_ += t / period_ * period_;
        // With a period of 1000 and t at 2300, the start moves on by 2000 and 300 remains.
        t %= period_;
    }
    Render(t);
    return 0;
}

void BgLoopEffect::Finish() {
    ReleaseOwnLayerWorkImage(layer_, serial_);
    work_ = nullptr;
}

void BgLoopEffect::Render(uint32_t t) {
    // The product is taken in 64 bits. Length 1600, t 1000 and period 4000 give position 400.
    auto position = static_cast<int64_t>(static_cast<uint64_t>(length_) * t / period_);
    if (position == lastPosition_) return;
    lastPosition_ = position;
    if (position == static_cast<int64_t>(length_)) position = 0;
    const auto length = static_cast<int32_t>(length_);
    const int32_t w = work_->GetWidth(), h = work_->GetHeight();
    const LayerWindow window = ComputeLayerWindow(layer_, background_, w, h);
    // At position 400 of 1600 the copy starts at 400 or, for the opposite direction, at 1200.
    // Position 0 gives 1600 there, which the next line folds back to 0.
    int32_t start = static_cast<int32_t>(direction_ == 0 || direction_ == 2 ? position : length - position);
    if (start >= length) start = 0;
    if (direction_ < 2) {
        // A start of 1200 in a picture 1600 wide leaves 400 pixels up to the edge; a view of 800
        // takes the other 400 from column 0.
        const int32_t first = std::min(w, length - start);
        for (int32_t r = 0; r < h; ++r) {
            const uint32_t* src = PixelRow(background_, window.y + r);
            uint32_t* dst = PixelRow(work_, r);
            std::memcpy(dst, src + start, static_cast<size_t>(first) * 4);
            if (first < w) std::memcpy(dst + first, src, static_cast<size_t>(w - first) * 4);
        }
    } else {
        for (int32_t r = 0; r < h; ++r) {
            int32_t sy = start + r;
            if (sy >= length) sy -= length;
            std::memcpy(PixelRow(work_, r), PixelRow(background_, sy) + window.x, static_cast<size_t>(w) * 4);
        }
    }
    layer_->InvalidateAll();
}

}  // namespace pmk
