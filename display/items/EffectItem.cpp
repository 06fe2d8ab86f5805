/*
 * Draws a source picture through a numbered transition pattern, in one of two ways. With an effect
 * surface, SetProgress draws the pattern into that surface and Render only blits the viewed part
 * of it to the target. Without one, SetProgress just stores the progress and Render runs the
 * pattern itself. Setup has to succeed first, since the progress, target and source setters refuse
 * to work without a source. Both ways go through the shared gTransitionPatternDrawer and fail
 * while it is null.
 */
#include "display/items/EffectItem.h"

#include "display/TransitionPatterns.h"
#include "display/device/DDrawImageSurface.h"
#include "display/items/SurfaceItemBlit.h"
#include "graphics/BlitClip.h"

namespace pmk {

using namespace platform;

TransitionPatternDrawer* gTransitionPatternDrawer = nullptr;

namespace {

bool Usable(const ImageBase* image) { return image != nullptr && DeviceSurfaceOf(image) != nullptr; }

int DrawPattern(int32_t pattern, ImageBase* destination, const ImageBase* source, int32_t progress, int32_t x,
                int32_t y, Display* clipItem) {
    if (gTransitionPatternDrawer == nullptr) return 1;
    return gTransitionPatternDrawer->DrawTransitionPattern(pattern, destination, source, progress, x, y, 0, clipItem);
}

}  // namespace

// With source_ null the item has no bounds, and a visible one makes Render return 1, until Setup
// is called again. Pattern, position and progress keep their values.
void EffectItem::Clear() {
    effectSurface_ = nullptr;
    source_ = nullptr;
    viewScrollX_ = viewScrollY_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
}

int EffectItem::Setup(ImageBase* effectSurface, ImageBase* source, int32_t pattern, int32_t x, int32_t y,
                      int32_t progress, int32_t sourceX, int32_t sourceY) {
    // A pattern the library does not have would draw nothing and still report success.
    if (!Usable(source) || pattern < 0 || pattern >= TransitionPatternDrawer::kPatternCount) return 1;
    // The arguments are checked before this, so result 1 leaves the previous setup intact, while 2
    // and 3 leave the item cleared.
    Clear();
    source_ = source;
    pattern_ = pattern;
    x_ = x;
    y_ = y;
    progress_ = progress;
    if (!effectSurface) return 0;
    if (!Usable(effectSurface)) {
        Clear();
        return 2;
    }
    effectSurface->GetBounds(&viewRect_);
    sourceX_ = sourceX;
    sourceY_ = sourceY;
    effectSurface_ = effectSurface;
    // This comes last because SetProgress draws at once from the fields set above. sourceX and
    // sourceY place the pattern in the effect surface; x and y place the item on the target.
    if (SetProgress(progress) != 0) {
        Clear();
        return 3;
    }
    return 0;
}

// Only stores the number; an effect surface shows the new pattern after the next SetProgress or
// Restore.
bool EffectItem::SetPattern(int32_t pattern) {
    if (pattern < 0 || pattern >= TransitionPatternDrawer::kPatternCount) return false;
    pattern_ = pattern;
    return true;
}

int EffectItem::SetProgress(int32_t progress) {
    if (!source_) return 1;
    if (effectSurface_) {
        auto* device = dynamic_cast<DDrawImageSurface*>(effectSurface_);
        // A clear colour of -1 means the pattern is drawn over what the surface already holds.
        // Otherwise the colour is split into bytes, 0x102030 into 16, 32, 48.
        if (device != nullptr && effectSurface_->GetKind() == 0 && device->ClearColour() != -1) {
            const int32_t c = device->ClearColour();
            device->Clear((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
        // Drawer errors are shifted by one to keep them apart from 1, no source. progress_ changes
        // only after a successful draw, so Restore repeats the last one that worked.
        if (int r = DrawPattern(pattern_, effectSurface_, source_, progress, sourceX_, sourceY_, nullptr); r != 0)
            return r + 1;
    }
    progress_ = progress;
    return 0;
}

// Null is accepted and switches the item to drawing directly in Render. A new surface is not drawn
// into here; that waits for SetProgress.
int EffectItem::SetTarget(ImageBase* effectSurface) {
    if (!source_ || (effectSurface && !Usable(effectSurface))) return 1;
    effectSurface_ = effectSurface;
    return 0;
}

int EffectItem::SetSource(ImageBase* source) {
    if (!source_ || !Usable(source)) return 1;
    source_ = source;
    return 0;
}

// A null rect changes only the scroll. A rect wholly outside the surface becomes an empty view,
// for which Render draws nothing and returns 0.
bool EffectItem::SetViewRect(int32_t scrollX, int32_t scrollY, const Rect* rect) {
    if (!Usable(effectSurface_)) return false;
    if (rect) {
        Rect cut = *rect;
        Rect clip;
        effectSurface_->GetClipRect(&clip);
        if (!ClipRectTo(&cut, &clip)) cut = Rect{};
        viewRect_ = cut;
    }
    viewScrollX_ = scrollX;
    viewScrollY_ = scrollY;
    return true;
}

bool EffectItem::GetBounds(Rect* out) const {
    if (!Usable(source_)) return false;
    if (!effectSurface_) {
        *out = Rect{x_, y_, x_ + source_->GetWidth(), y_ + source_->GetHeight()};
        return true;
    }
    if (!Usable(effectSurface_)) return false;
    // A stretch of 0 means that side keeps the size of the view.
    const int32_t w = stretchWidth_ != 0 ? stretchWidth_ : viewRect_.Width();
    const int32_t h = stretchHeight_ != 0 ? stretchHeight_ : viewRect_.Height();
    *out = Rect{x_, y_, x_ + w, y_ + h};
    return true;
}

bool EffectItem::HitTest(int32_t x, int32_t y, bool testPixel) const {
    Rect b;
    if (!GetBounds(&b) || x < b.left || y < b.top || x >= b.right || y >= b.bottom) return false;
    const auto* device = dynamic_cast<const DDrawImageSurface*>(effectSurface_);
    if (!testPixel || !effectSurface_ || !device || effectSurface_->GetKind() != 0 ||
        device->GetColorKey() == kNoColorKey)
        return true;
    // Undoes the stretch to find the surface pixel: 50 across an item stretched from 100 to 200 is
    // 50 * 100 / 200 = 25. The 64-bit type keeps the product from overflowing.
    int64_t dx = x - b.left;
    int64_t dy = y - b.top;
    if (stretchWidth_ != 0) dx = dx * viewRect_.Width() / stretchWidth_;
    if (stretchHeight_ != 0) dy = dy * viewRect_.Height() / stretchHeight_;
    const int32_t pixel = device->GetPixel(static_cast<int32_t>(viewRect_.left + viewScrollX_ + dx),
                                           static_cast<int32_t>(viewRect_.top + viewScrollY_ + dy));
    return static_cast<uint32_t>(pixel) != device->GetColorKey();
}

// The scroll shifts the view over the surface and the result is cut to its clip rectangle: a view
// of 0 to 100 scrolled by 30 on a surface 120 wide reads 30 to 120. False means nothing is left to
// draw.
bool EffectItem::ViewSource(Rect* out) const {
    *out = viewRect_;
    if (viewScrollX_ != 0 || viewScrollY_ != 0) {
        out->left += viewScrollX_;
        out->right += viewScrollX_;
        out->top += viewScrollY_;
        out->bottom += viewScrollY_;
        Rect clip;
        effectSurface_->GetClipRect(&clip);
        if (!ClipRectTo(out, &clip)) return false;
    }
    return !out->IsEmpty();
}

int EffectItem::Render(DirectDrawSurface* target, const Rect* clip, Display* display) {
    if (!IsVisible()) return 0;
    if (!target || !clip || !Usable(source_)) return 1;
    if (!effectSurface_) {
        // The null destination and the display take the place of target and clip, which are not
        // used on this path.
        if (int r = DrawPattern(pattern_, nullptr, source_, progress_, x_, y_, display); r != 0) return r + 1;
        return 0;
    }
    DirectDrawSurface* surface = DeviceSurfaceOf(effectSurface_);
    if (!surface) return 2;
    Rect src;
    if (!ViewSource(&src)) return 0;
    const bool keyed = effectSurface_->GetColorKey() != kNoColorKey;
    return BlitItemSurface(target, surface, src, keyed, x_, y_, stretchWidth_, stretchHeight_, clip);
}

// A restored surface has lost its pixels, so the pattern is drawn again at the stored progress;
// the source must hold its picture by then. Without an effect surface there is nothing to redraw.
int EffectItem::Restore() {
    if (!Usable(effectSurface_)) return 0;
    return SetProgress(progress_) != 0 ? 1 : 0;
}

}  // namespace pmk
