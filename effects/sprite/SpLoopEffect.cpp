/*
 * Scrolls a strip image by choosing which stretch of it the window shows at a given time. SetupV
 * loads an image and lists the effect, while SetupStrip does the placing, so a caller with its own
 * image can use SetupStrip and Update alone. Update turns time into an offset within the pass, and
 * ShowOffset turns that into source rectangles for one sprite, or for two when the window runs
 * over the image's end. SetupStrip keeps only a pointer to the image, which must outlive the
 * strip's use.
 */
#include "effects/sprite/SpLoopEffect.h"

#include <new>

#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

EffectObject* SpLoopEffect::Create(int32_t) { return new (std::nothrow) SpLoopEffect; }

int SpLoopEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (list == nullptr || target == nullptr || args == nullptr) return 1;
    const char* file = ArgText(args, 0);
    if (file == nullptr || ownImage_.LoadImage(file, nullptr, 0, 0) != 0) return 2;
    auto* canvas = static_cast<Canvas*>(target);
    if (SetupStrip(canvas->GetLayer(), &ownImage_, ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3),
                   static_cast<uint8_t>(ArgInt(args, 4)), static_cast<uint32_t>(ArgInt(args, 5)),
                   static_cast<uint8_t>(ArgInt(args, 6)), static_cast<uint32_t>(ArgInt(args, 7)),
                   ArgInt(args, 8)) != 0)
        return 3;
    if (list->Add(this, 0, 0, 0) != 0) return 4;
    if (ArgInt(args, 9) != 0) RaisePriority();
    return 0;
}

int SpLoopEffect::SetupStrip(Layer* layer, ImageSurface* image, int32_t x, int32_t y, int32_t windowLength,
                             uint8_t opacity, uint32_t priority, uint8_t mode, uint32_t period, int32_t passes) {
    if (layer == nullptr || image == nullptr) return 1;
    // Set first, because Horizontal() reads it for the length and the window that follow.
    mode_ = mode;
    imageLength_ = Horizontal() ? image->GetWidth() : image->GetHeight();
    if (windowLength <= 0) windowLength = imageLength_;
    // A window no longer than the image wraps at most once, which is as much as two sprites can
    // cover.
    if (windowLength > imageLength_) return 2;
    const Rect window = Horizontal() ? Rect{0, 0, windowLength, image->GetHeight()}
                                     : Rect{0, 0, image->GetWidth(), windowLength};
    for (Sprite& sprite : sprites_) {
        if (sprite.SetImage(image, &window, x, y) != 0) return 1;
        sprite.SetAlpha(opacity);
        layer->GetDrawList()->Insert(&sprite, priority, 0);
    }
    sprites_[1].SetVisible(0);
    x_ = x;
    y_ = y;
    image_ = image;
    window_ = windowLength;
    period_ = period ? period : 1;
    passes_ = passes;
    started_ = false;
    offset_ = 0;
    stop_ = false;
    visible_ = true;
    return 0;
}

int SpLoopEffect::Update(uint32_t now) {
    if (image_ == nullptr) return 5;
    if (!started_) {
        started_ = true;
        passStart_ = now;
    }
    uint32_t elapsed = now - passStart_;
    if (elapsed >= period_) {
        if (passes_ > 0) {
            // A count of 1 means the pass just over was the last. Returning before ShowOffset
            // leaves the picture at the offset last drawn.
            if (passes_ == 1) return -1;
            --passes_;
        } else if (stop_) {
            return -1;
        }
        do {
            // The start moves by whole periods, so late calls add no drift: with a period of 1000,
            // an elapsed time of 2300 leaves 300. Exactly 2000 leaves 1000, a full-length offset
            // that ShowOffset folds back to 0.
            passStart_ += period_;
            elapsed -= period_;
        } while (elapsed > period_);
    }
    // 64-bit: a long period times a tall strip passes 32 bits.
    ShowOffset(static_cast<int32_t>(uint64_t{elapsed} * static_cast<uint32_t>(imageLength_) / period_));
    return 0;
}

void SpLoopEffect::ShowOffset(int32_t offset, bool force) {
    if (offset == offset_ && !force) return;
    // Kept even while the strip is hidden, so that showing it again picks up the current place.
    offset_ = offset;
    if (!visible_ || image_ == nullptr || imageLength_ <= 0) return;
    const bool reverse = mode_ == 1 || mode_ >= 3;
    // With length 100 and offset 70, s is 70 forward and 30 in reverse. A window of 60 then wraps
    // forward: sprite 0 takes 70..100 and sprite 1 takes 0..30, placed 30 further on. The modulo
    // turns the 100 of a reverse offset 0 into 0.
    int32_t s = (reverse ? imageLength_ - offset : offset) % imageLength_;
    if (s < 0) s += imageLength_;
    const int32_t w = image_->GetWidth(), h = image_->GetHeight();
    const bool wraps = s + window_ > imageLength_;
    Rect first, second;
    if (Horizontal()) {
        first = Rect{s, 0, wraps ? imageLength_ : s + window_, h};
        second = Rect{0, 0, s + window_ - imageLength_, h};
    } else {
        first = Rect{0, s, w, wraps ? imageLength_ : s + window_};
        second = Rect{0, 0, w, s + window_ - imageLength_};
    }
    sprites_[0].SetSourceRect(&first);
    if (wraps) {
        sprites_[1].SetSourceRect(&second);
        if (Horizontal()) {
            sprites_[1].SetPosition(x_ + imageLength_ - s, y_);
        } else {
            sprites_[1].SetPosition(x_, y_ + imageLength_ - s);
        }
        sprites_[1].SetVisible(1);
    } else {
        sprites_[1].SetVisible(0);
    }
}

int SpLoopEffect::CommandV(const ArgWord* args) {
    if (image_ == nullptr) return 1;
    if (args == nullptr) return 0;
    switch (ArgInt(args, 0)) {
        case 0: stop_ = true; break;
        case 1: {
            const bool show = ArgInt(args, 1) != 0;
            if (show == visible_) break;
            visible_ = show;
            sprites_[0].SetVisible(show ? 1 : 0);
            if (show) {
                // Whether sprite 1 shows depends on the wrap, so the redraw decides it. It must be
                // forced because the offset itself has not changed.
                ShowOffset(offset_, true);
            } else {
                sprites_[1].SetVisible(0);
            }
            break;
        }
        case 2:
            x_ = ArgInt(args, 1);
            y_ = ArgInt(args, 2);
            sprites_[0].SetPosition(x_, y_);
            // Sprite 1 takes its place from x_ and y_ in the redraw. On a hidden strip this call
            // draws nothing, and the next show places it.
            ShowOffset(offset_, true);
            break;
        case 3:
            for (Sprite& sprite : sprites_) sprite.SetAlpha(static_cast<uint8_t>(ArgInt(args, 1)));
            break;
        default: break;
    }
    return 0;
}

}  // namespace pmk
