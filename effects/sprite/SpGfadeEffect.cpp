/*
 * Uncovers a sprite over time by widening its source rectangle, with a blended band at the moving
 * side when an edge width is set. SetupV checks the image, prepares the ramp and save buffer and
 * hides the sprite. Update turns the clock into eased time, ShowProgress draws the state for that
 * time, and Stop puts back rectangle, position and alpha. The band is written into the sprite's
 * own image, so the previous band must be undone through RestoreAlpha before the next is saved and
 * scaled.
 */
#include "effects/sprite/SpGfadeEffect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"

namespace pmk {

EffectObject* SpGfadeEffect::Create(int32_t) { return new (std::nothrow) SpGfadeEffect; }

Sprite* SpGfadeEffect::Target() const { return static_cast<Sprite*>(sprite_.Get()); }

ImageSurface* SpGfadeEffect::TargetImage() const {
    Sprite* s = Target();
    return s ? dynamic_cast<ImageSurface*>(s->GetImage()) : nullptr;
}

int SpGfadeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (list == nullptr || args == nullptr) return 1;
    Drawable* drawable = ArgDrawable(args, 0);
    if (drawable == nullptr || drawable->GetKind() != Drawable::kSprite) return 1;
    auto* sprite = static_cast<Sprite*>(drawable);
    // The reveal works on alpha bytes: a picture without them cannot take it.
    auto* image = dynamic_cast<ImageSurface*>(sprite->GetImage());
    if (image == nullptr || image->GetBitsPerPixel() != 32 || image->GetBits() == nullptr) return 1;
    sprite_.Reset(sprite);
    duration_ = static_cast<uint32_t>(ArgInt(args, 1));
    if (duration_ == 0) {
        sprite->SetVisible(1);
        return -1;
    }
    mode_ = std::min<uint8_t>(static_cast<uint8_t>(ArgInt(args, 2)), 3);
    edge_ = static_cast<uint16_t>(ArgInt(args, 3));
    const bool across = mode_ >= 2;
    // The extent is the length along the reveal: the height in the vertical modes, where the band
    // lies across the picture.
    extent_ = across ? sprite->GetHeight() : sprite->GetWidth();
    travel_ = extent_;
    lastProgress_ = 0;
    if (edge_ != 0) {
        const int32_t w = across ? sprite->GetWidth() : edge_;
        const int32_t h = across ? edge_ : sprite->GetHeight();
        if (save_.Create(w, h, 8, 0) != 0) return 3;
        const bool opaqueFirst = mode_ == 0 || mode_ == 2;
        // The ramp is indexed by rising coordinate, so its solid end comes first when the reveal
        // grows right or down, and last when it grows left or up.
        if (ramp_.Build(edge_, opaqueFirst ? 255 : 0, opaqueFirst ? 0 : 255, 8) != 0) return 3;
        // The band has to leave the picture as well: an extent of 100 with an edge of 20 travels
        // 120, and the last 20 steps only move the band off.
        travel_ = extent_ + edge_;
        lastProgress_ = -edge_;
    }
    const char* exponent = ArgText(args, 4);
    exponent_ = exponent ? TextToDouble(exponent, 0.0) : 0.0;
    start_ = sprite->GetSourceRect();
    startX_ = sprite->GetX();
    startY_ = sprite->GetY();
    started_ = false;
    shown_ = false;
    saved_ = Rect{};
    if (list->Add(this, 0, 0, 0) != 0) return 5;
    // Hidden only after the list has accepted the effect, so a refusal leaves the sprite's
    // visibility as it was.
    sprite->SetVisible(0);
    if (exponent) RaisePriority();
    return 0;
}

int SpGfadeEffect::Update(uint32_t now) {
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    const uint32_t elapsed = now - startTick_;
    if (elapsed >= duration_) {
        Stop();
        return 1;
    }
    const double u = static_cast<double>(elapsed) / duration_;
    uint32_t e = elapsed;
    if (exponent_ < 0) {
        e = static_cast<uint32_t>(duration_ * (1.0 - std::pow(1.0 - u, -exponent_)));
    } else if (exponent_ > 0) {
        e = static_cast<uint32_t>(duration_ * std::pow(u, exponent_));
    }
    ShowProgress(e);
    return 0;
}

void SpGfadeEffect::RestoreAlpha() {
    ImageSurface* image = TargetImage();
    if (image == nullptr || saved_.IsEmpty()) return;
    const Rect from{0, 0, saved_.Width(), saved_.Height()};
    image->BltAlphaChannel(&save_, saved_.left, saved_.top, &from, 0);
    // With the area emptied, a second call does nothing until another band has been saved.
    saved_ = Rect{};
}

void SpGfadeEffect::ShowProgress(uint32_t e) {
    Sprite* sprite = Target();
    if (sprite == nullptr) return;
    const auto p = static_cast<int32_t>(static_cast<int64_t>(travel_) * e / duration_);
    // The sprite stays hidden until the first whole pixel of progress, and a tick that reaches no
    // new pixel skips the work on the band.
    if (p <= 0 || p == lastProgress_) return;
    if (!shown_) {
        sprite->SetVisible(1);
        shown_ = true;
    } else if (edge_ != 0) {
        RestoreAlpha();
    }
    lastProgress_ = p;
    int32_t q = p;
    if (edge_ != 0) {
        const bool reverse = mode_ == 1 || mode_ == 3;
        const bool across = mode_ >= 2;
        // The band's start, relative to the shown area, may lie outside it. With extent 100, edge
        // 20 and p = 10, a forward reveal has s = -10 and clips to 0..10; a reverse one has s = 90
        // and clips to 90..100.
        const int32_t s = reverse ? extent_ - p : p - edge_;
        const int32_t first = std::max(0, s), end = std::min(extent_, s + int32_t{edge_});
        ImageSurface* image = TargetImage();
        if (image && first < end) {
            const int32_t crossExtent = across ? start_.Width() : start_.Height();
            const Rect band = across ? Rect{start_.left, start_.top + first, start_.left + crossExtent, start_.top + end}
                                     : Rect{start_.left + first, start_.top, start_.left + end, start_.top + crossExtent};
            // The alpha is saved before it is scaled, at the buffer's top left corner, where
            // RestoreAlpha reads it.
            save_.BltAlphaChannel(image, 0, 0, &band, 0);
            saved_ = band;
            const auto* ramp = static_cast<const uint8_t*>(ramp_.entries);
            for (int32_t y = band.top; y < band.bottom; ++y) {
                uint8_t* row = image->GetRowPointer(y);
                for (int32_t x = band.left; x < band.right; ++x) {
                    // Counting from the unclipped start picks the matching part of the ramp: with
                    // s = -10 the first visible column uses entry 10, not 0.
                    const int32_t k = (across ? y - start_.top : x - start_.left) - s;
                    uint8_t& alpha = row[x * 4 + 3];
                    alpha = gMulTable[alpha][ramp[k]];
                }
            }
        }
        if (p > extent_) {
            q = extent_;
            sprite->SetDirty(true);
        }
    }
    const int32_t l = start_.left, t = start_.top, r = start_.right, b = start_.bottom;
    Rect source;
    switch (mode_) {
        case 0: source = Rect{l, t, l + q, b}; break;
        case 1: source = Rect{r - q, t, r, b}; break;
        case 2: source = Rect{l, t, r, t + q}; break;
        default: source = Rect{l, b - q, r, b}; break;
    }
    sprite->SetSourceRect(&source);
    // Cutting from the left would pull the picture to the sprite's origin, so the sprite moves by
    // the hidden part: with extent 100 and q = 30 the last 30 columns are drawn at startX_ + 70.
    if (mode_ == 1) sprite->SetPosition(startX_ + extent_ - q, startY_);
    if (mode_ == 3) sprite->SetPosition(startX_, startY_ + extent_ - q);
    // An unchanged rectangle would not mark the sprite; its pixels did change.
    if (edge_ != 0) sprite->SetDirty(true);
}

void SpGfadeEffect::Stop() {
    Sprite* sprite = Target();
    if (sprite == nullptr) return;
    // Before the first visible step neither the rectangle nor the alpha has been touched, so
    // showing the sprite is enough.
    if (!shown_) {
        sprite->SetVisible(1);
        return;
    }
    sprite->SetSourceRect(&start_);
    if (mode_ == 1 || mode_ == 3) sprite->SetPosition(startX_, startY_);
    if (edge_ != 0) {
        RestoreAlpha();
        sprite->SetDirty(true);
    }
}

}  // namespace pmk
