/*
 * Keeps a one-colour rectangle and fills it into a target image, either whole or cut to a clip
 * rectangle. The setters that change place or size go through UpdateBounds, which rebuilds
 * bounds_; drawing and hit tests then read bounds_, not the separate sizes. Draw and DrawClipped
 * both end in Fill, which picks the fill routine from the blend mode. A setter given the values
 * already held returns early, without marking the item dirty.
 */
#include "display/scene/RectItem.h"

#include <algorithm>

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"

namespace pmk {

RectItem::RectItem() { Reset(); }

// Colour, position and bounds_ are left alone, so a caller that needs fresh bounds must set them
// afterwards, as Setup does.
void RectItem::Reset() {
    alpha_ = 255;
    blendMode_ = 0;
    width_ = height_ = stretchWidth_ = stretchHeight_ = 0;
}

int RectItem::Setup(int32_t w, int32_t h, uint32_t argb, int32_t x, int32_t y) {
    Reset();
    width_ = w;
    height_ = h;
    x_ = x;
    y_ = y;
    // Reset has just cleared the stretched size, so the natural size alone gives the bounds. An
    // argb of 0x80FF0000 becomes opacity 128 and colour 0xFF0000.
    bounds_ = Rect{x, y, SaturateToInt32(int64_t{x} + w), SaturateToInt32(int64_t{y} + h)};
    alpha_ = static_cast<uint8_t>(argb >> 24);
    color_ = argb & 0xFFFFFF;
    SetDirty(true);
    return 0;
}

bool RectItem::SetColor(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    if (rgb == color_) return false;
    color_ = rgb;
    SetDirty(true);
    return true;
}

bool RectItem::SetArgb(uint32_t argb) {
    const auto alpha = static_cast<uint8_t>(argb >> 24);
    const uint32_t colour = argb & 0xFFFFFF;
    if (alpha == alpha_ && colour == color_) return false;
    alpha_ = alpha;
    color_ = colour;
    SetDirty(true);
    return true;
}

bool RectItem::SetSize(int32_t w, int32_t h) {
    if (w < 0 || h < 0 || (w == width_ && h == height_)) return false;
    width_ = w;
    height_ = h;
    // Cleared before UpdateBounds, which would otherwise prefer the old stretched size to the new
    // one.
    stretchWidth_ = stretchHeight_ = 0;
    UpdateBounds();
    return true;
}

bool RectItem::SetSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    // Both calls run before their answers are joined; writing them inside the || would skip the
    // second whenever the first returned true.
    const bool moved = SetPosition(x, y);
    const bool sized = SetSize(w, h);
    return moved || sized;
}

int RectItem::SetBlendMode(int mode) {
    if (mode < 0 || mode > 3) return 1;
    if (mode != blendMode_) {
        blendMode_ = static_cast<uint8_t>(mode);
        SetDirty(true);
    }
    return 0;
}

// Each dimension falls back by itself: a 40 x 20 item stretched to 100 x 0 covers 100 x 20.
void RectItem::UpdateBounds() {
    // Places and sizes are a script's numbers: the far edge stops at the range's end.
    bounds_ = Rect{x_, y_, SaturateToInt32(int64_t{x_} + (stretchWidth_ ? stretchWidth_ : width_)),
                   SaturateToInt32(int64_t{y_} + (stretchHeight_ ? stretchHeight_ : height_))};
    SetDirty(true);
}

bool RectItem::SetPosition(int32_t x, int32_t y) {
    if (x == x_ && y == y_) return false;
    x_ = x;
    y_ = y;
    UpdateBounds();
    return true;
}

bool RectItem::MoveBy(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    x_ = SaturateToInt32(int64_t{x_} + dx);
    y_ = SaturateToInt32(int64_t{y_} + dy);
    UpdateBounds();
    return true;
}

bool RectItem::SetStretchSize(int32_t w, int32_t h) {
    if (w == stretchWidth_ && h == stretchHeight_) return false;
    stretchWidth_ = w;
    stretchHeight_ = h;
    UpdateBounds();
    return true;
}

bool RectItem::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    const bool sized = SetStretchSize(w, h);
    const bool moved = SetPosition(x, y);
    return sized || moved;
}

bool RectItem::InvalidateImageRect(Rect* rect) {
    if (!GetOwnerList() || !rect) return false;
    const int32_t w = stretchWidth_ ? stretchWidth_ : width_;
    const int32_t h = stretchWidth_ ? stretchHeight_ : height_;
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, w);
    rect->bottom = std::min(rect->bottom, h);
    if (rect->IsEmpty()) return false;
    // The clamped rect is still in item coordinates; adding the position turns columns 5 to 10 of
    // an item at x 100 into 105 to 110 for the list.
    GetOwnerList()->InvalidateRect(SaturatedShift(*rect, x_, y_));
    return true;
}

bool RectItem::HitTest(int32_t x, int32_t y, bool) const {
    if (width_ == 0) return false;
    // The right and bottom edges are exclusive, so an item at x 10 and 5 wide is hit at 14 but not
    // at 15.
    return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
}

bool RectItem::Intersects(const Drawable* other) const {
    if (width_ == 0 || !other) return false;
    Rect b;
    other->GetBounds(&b);
    return std::max(b.left, bounds_.left) < std::min(b.right, bounds_.right) &&
           std::max(b.top, bounds_.top) < std::min(b.bottom, bounds_.bottom);
}

int RectItem::Fill(ImageSurface* target, const Rect& rect) const {
    const int r = (color_ >> 16) & 0xFF, g = (color_ >> 8) & 0xFF, b = color_ & 0xFF;
    int result;
    switch (blendMode_) {
    case kBlend:
        result = target->FillBlendRect(r, g, b, alpha_, &rect);
        break;
    case kAdd:
    case kSubtract: {
        // Premultiplied by the opacity, so an add at 128 adds about half.
        const uint8_t* row = gMulTable[alpha_];
        // Full opacity takes the channels as they are, past the table. Fill's own failure code,
        // whatever it was, is turned into 3 below.
        const int pr = alpha_ == 255 ? r : row[r], pg = alpha_ == 255 ? g : row[g], pb = alpha_ == 255 ? b : row[b];
        result = blendMode_ == kAdd ? target->FillAddRect(pr, pg, pb, &rect) : target->FillSubRect(pr, pg, pb, &rect);
        break;
    }
    default:
        return 2;
    }
    return result == 0 ? 0 : 3;
}

int RectItem::Draw(ImageSurface* target, Rect* out) {
    if (!visible_ || alpha_ == 0 || width_ == 0) return 0;
    if (!target) return 1;
    const int result = Fill(target, bounds_);
    if (result != 0) return result;
    if (out) {
        Rect r = bounds_;
        // A left of -1 tells the caller that no part fell inside the target's clip rect.
        if (!target->ClipToClipRect(&r)) r.left = -1;
        *out = r;
    }
    return 0;
}

// Unlike Draw, this tests neither visible_ nor alpha_, so the caller must leave hidden items out.
// The fill's result is dropped.
void RectItem::DrawClipped(ImageSurface* target, const Rect& clip) {
    const Rect cut{std::max(bounds_.left, clip.left), std::max(bounds_.top, clip.top),
                   std::min(bounds_.right, clip.right), std::min(bounds_.bottom, clip.bottom)};
    if (cut.IsEmpty()) return;
    Fill(target, cut);
}

}  // namespace pmk
