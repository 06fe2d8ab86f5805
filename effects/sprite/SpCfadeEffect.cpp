/*
 * Fades one sprite's picture into another's over a set time, in one of two ways chosen at set-up.
 * If both pictures are on screen and overlap, they are drawn into one work image shown by an extra
 * sprite, while the two real sprites stay hidden; otherwise each sprite's own opacity is changed.
 * SetupV works out the geometry and the areas to redraw, the first Update starts the clock and
 * swaps visibility, later ones turn elapsed time into a level for ShowLevel, and Stop sets the end
 * state. The old sprite becomes the effect's only once the timer list has accepted the effect.
 */
#include "effects/sprite/SpCfadeEffect.h"

#include <algorithm>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {

// What a sprite shows: its work image while stretched or rotated, else its image.
const ImageBase* ShownImage(const Sprite* sprite) {
    if (sprite == nullptr) return nullptr;
    if (sprite->GetStretchWidth() != 0 || sprite->GetRotatedWidth() != 0) return sprite->GetWorkImage();
    return sprite->GetImage();
}

// Edges are half-open: a rectangle ending at 100 and one starting at 100 only touch and do not
// count as overlapping.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

EffectObject* SpCfadeEffect::Create(int32_t) { return new (std::nothrow) SpCfadeEffect; }

SpCfadeEffect::SpCfadeEffect() = default;

SpCfadeEffect::~SpCfadeEffect() {
    // The old sprite gives its picture back itself: the scene's sprites hold a
    // counted claim on it, which another scene may share.
    oldSprite_.reset();
    // This sprite shows work_, so it has to go before the image does.
    compositeSprite_.reset();
    work_.reset();
}

Sprite* SpCfadeEffect::NewSprite() const { return static_cast<Sprite*>(newSprite_.Get()); }

int SpCfadeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (list == nullptr || args == nullptr) return 1;
    Drawable* fresh = ArgDrawable(args, 0);
    Drawable* oldDrawable = ArgDrawable(args, 1);
    // Either sprite may be null: without an old one the new one just fades in, without a new one
    // the old one just fades out.
    if (oldDrawable && oldDrawable->GetKind() != Drawable::kSprite) return 3;
    auto* old = static_cast<Sprite*>(oldDrawable);
    if (fresh) {
        if (fresh->GetKind() != Drawable::kSprite) return 2;
        fresh->SetVisible(0);
    }
    auto* freshSprite = static_cast<Sprite*>(fresh);
    const ImageBase* oldImage = ShownImage(old);
    const ImageBase* newImage = ShownImage(freshSprite);
    if (!oldImage && !newImage) return 3;

    composite_ = false;
    if (oldImage && newImage) {
        auto* canvas = static_cast<Canvas*>(target);
        if (freshSprite->GetOwnerList() == nullptr || canvas == nullptr) return 4;
        const ImageSurface* screen = canvas->GetImage();
        if (screen == nullptr || screen->GetBits() == nullptr) return 5;
        Rect o, n;
        old->GetBounds(&o);
        freshSprite->GetBounds(&n);
        // The corners are kept from before clipping, which changes o and n; the source rectangles
        // below need to know how much was cut off at the left and top.
        const int32_t oLeft = o.left, oTop = o.top, nLeft = n.left, nTop = n.top;
        // A sprite wholly off screen takes no part.
        if (!screen->ClipToClipRect(&o)) oldImage = nullptr;
        if (!screen->ClipToClipRect(&n)) newImage = nullptr;
        if (oldImage && newImage && Overlap(o, n)) {
            composite_ = true;
            const Rect u{std::min(o.left, n.left), std::min(o.top, n.top), std::max(o.right, n.right),
                         std::max(o.bottom, n.bottom)};
            // Both rectangles become relative to the union, which is the work image's own
            // coordinate system: with o from 100 to 300 and n from 200 to 400, o becomes 0 to 200
            // and n 100 to 300.
            for (Rect* r : {&o, &n}) *r = Rect{r->left - u.left, r->top - u.top, r->right - u.left, r->bottom - u.top};
            oldX_ = o.left;
            oldY_ = o.top;
            newX_ = n.left;
            newY_ = n.top;
            // A sprite that starts at left -30 has its first 30 columns cut off, so copying starts
            // at column 30 of its picture.
            const int32_t oCutX = oLeft < 0 ? -oLeft : 0, oCutY = oTop < 0 ? -oTop : 0;
            const int32_t nCutX = nLeft < 0 ? -nLeft : 0, nCutY = nTop < 0 ? -nTop : 0;
            oldSource_ = Rect{oCutX, oCutY, oCutX + o.Width(), oCutY + o.Height()};
            newSource_ = Rect{nCutX, nCutY, nCutX + n.Width(), nCutY + n.Height()};

            work_.reset(new (std::nothrow) ImageSurface);
            if (!work_ || work_->Create(u.Width(), u.Height(), 32, 0) != 0) return 7;
            work_->FillArgbRect(0, nullptr);
            // The old picture alone is the look of level 0. It has to be drawn here because
            // ShowLevel skips a level equal to lastLevel_, which starts at 0.
            work_->Blt(oldImage, oldX_, oldY_, &oldSource_, 0);

            compositeSprite_.reset(new (std::nothrow) Sprite);
            if (!compositeSprite_ || compositeSprite_->SetImage(work_.get(), nullptr, u.left, u.top) != 0) return 7;
            if (freshSprite->GetOwnerList()->Insert(compositeSprite_.get(), static_cast<uint32_t>(ArgInt(args, 2)), 0) !=
                0)
                return 7;
            compositeSprite_->SetBlendMode(2);
            compositeSprite_->SetVisible(0);
            compositeSprite_->SetStretchFilter(1);

            // Splits the union into strips. With o {0,0,200,100} and n {50,20,250,120}, the
            // cleared areas are o's top strip down to 20, n's bottom strip from 100 and the shared
            // band 0 to 250 between them; the faded ones are the same top strip and the band's
            // left piece 0 to 50. At most three areas are cleared and four faded, which is what
            // the arrays hold.
            clearCount_ = fadeOutCount_ = 0;
            int32_t bandTop = std::max(o.top, n.top), bandBottom = std::min(o.bottom, n.bottom);
            if (o.top < n.top) {
                clearRects_[clearCount_++] = Rect{o.left, o.top, o.right, n.top};
                fadeOutRects_[fadeOutCount_++] = Rect{o.left, o.top, o.right, n.top};
            } else if (n.top < o.top) {
                clearRects_[clearCount_++] = Rect{n.left, n.top, n.right, o.top};
            }
            if (o.bottom > n.bottom) {
                clearRects_[clearCount_++] = Rect{o.left, n.bottom, o.right, o.bottom};
                fadeOutRects_[fadeOutCount_++] = Rect{o.left, n.bottom, o.right, o.bottom};
            } else if (n.bottom > o.bottom) {
                clearRects_[clearCount_++] = Rect{n.left, o.bottom, n.right, n.bottom};
            }
            clearRects_[clearCount_++] = Rect{std::min(o.left, n.left), bandTop, std::max(o.right, n.right), bandBottom};
            if (o.left < n.left) fadeOutRects_[fadeOutCount_++] = Rect{o.left, bandTop, n.left, bandBottom};
            if (o.right > n.right) fadeOutRects_[fadeOutCount_++] = Rect{n.right, bandTop, o.right, bandBottom};
        }
    }
    oldImage_ = oldImage;
    newImage_ = newImage;
    newSprite_.Reset(fresh);
    duration_ = ArgInt(args, 3) > 0 ? static_cast<uint32_t>(ArgInt(args, 3)) : 1;
    firstUpdate_ = true;
    lastLevel_ = 0;
    if (list->Add(this, 0, 0, 0) != 0) return 6;
    // Listed: from here on the old sprite is the effect's.
    oldSprite_.reset(old);
    if (ArgInt(args, 4) != 0) RaisePriority();
    return 0;
}

int SpCfadeEffect::Update(uint32_t now) {
    if (firstUpdate_) {
        firstUpdate_ = false;
        startTick_ = now;
        if (composite_) {
            if (oldSprite_) oldSprite_->SetVisible(0);
            compositeSprite_->SetVisible(1);
        } else if (Sprite* fresh = NewSprite()) {
            fresh->SetAlpha(0);
            fresh->SetVisible(1);
        }
    }
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps around.
    const uint32_t elapsed = now - startTick_;
    if (elapsed >= duration_) {
        Stop();
        return -1;
    }
    ShowLevel(elapsed);
    return 0;
}

void SpCfadeEffect::ShowLevel(uint32_t elapsed) {
    // Update lets only times below duration_ through, so the level stays under 255: 500 of 1000 ms
    // gives 127. Full opacity comes from Stop.
    const auto level = static_cast<uint8_t>(static_cast<double>(elapsed) / duration_ * 255);
    if (level == lastLevel_) return;
    lastLevel_ = level;
    if (composite_) {
        // Only what changes is redrawn: the old picture again, faded where the
        // new one does not cover it, then the new one crossed over it.
        for (int32_t i = 0; i < clearCount_; ++i) work_->FillArgbRect(0, &clearRects_[i]);
        work_->Blt(oldImage_, oldX_, oldY_, &oldSource_, 0);
        for (int32_t i = 0; i < fadeOutCount_; ++i) work_->AdjustAlpha(255 - level, &fadeOutRects_[i]);
        work_->BltCrossFade(newImage_, level, newX_, newY_, &newSource_);
        // The work image was changed in place, so its sprite has to be told to redraw.
        compositeSprite_->SetDirty(true);
        return;
    }
    if (oldImage_ && oldSprite_) oldSprite_->SetAlpha(static_cast<uint8_t>(255 - level));
    if (newImage_) {
        if (Sprite* fresh = NewSprite()) fresh->SetAlpha(level);
    }
}

// Works from any point, even before the first Update, and may be repeated, since it only sets
// fixed end values.
void SpCfadeEffect::Stop() {
    Sprite* fresh = NewSprite();
    if (composite_) {
        if (oldSprite_) oldSprite_->SetVisible(0);
        if (compositeSprite_) compositeSprite_->SetVisible(0);
        if (fresh) {
            fresh->SetAlpha(255);
            fresh->SetVisible(1);
        }
        return;
    }
    if (oldImage_ && oldSprite_) oldSprite_->SetVisible(0);
    // A new sprite without a usable image still ends shown, not stuck at opacity 0.
    if (fresh) {
        fresh->SetAlpha(255);
        fresh->SetVisible(1);
    }
}

}  // namespace pmk
