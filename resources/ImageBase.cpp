/*
 * Keeps the geometry that memory images share: size, pitch and a clip rect that drawing areas are
 * cut against. SetLayout must run before row or clip calls mean anything, and it discards an
 * earlier clip rect.
 */
#include "resources/ImageBase.h"

#include <algorithm>
#include <cstddef>

#include "framework/core/ObjectRevocation.h"

namespace pmk {

ImageBase::~ImageBase() { RevokeObjectHandle(this); }

Rect* ImageBase::GetBounds(Rect* out) const {
    *out = Rect{0, 0, width_, height_};
    return out;
}

Rect* ImageBase::GetClipRect(Rect* out) const {
    *out = clip_;
    return out;
}

bool ClipRectImage::SetClipRect(const Rect* rect) {
    if (!rect) {
        clip_ = Rect{0, 0, width_, height_};
        return true;
    }
    if (rect->top >= rect->bottom || rect->left >= rect->right) return false;
    // A rect wholly outside is still accepted. On a 100 by 50 image, left 120 and right 140 become
    // 120 and 100, and ClipToClipRect then returns false for every rect.
    clip_ = Rect{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, width_),
                 std::min(rect->bottom, height_)};
    return true;
}

int ClipRectImage::ClearColorKey() {
    colorKey_ = kNoColorKey;
    return 0;
}

void ClipRectImage::SetLayout(int32_t width, int32_t height, int64_t pitch) {
    width_ = width;
    height_ = height;
    pitch_ = static_cast<int32_t>(pitch);
    clip_ = Rect{0, 0, width, height};
}

uint8_t* ClipRectImage::RowOf(uint8_t* block, int32_t y) const {
    // The unsigned compare catches negative rows too: -1 becomes 0xFFFFFFFF.
    if (!block || static_cast<uint32_t>(y) >= static_cast<uint32_t>(height_)) return nullptr;
    return block + static_cast<ptrdiff_t>(y) * pitch_;
}

bool ClipRectImage::ClipToClipRect(Rect* r) const {
    r->left = std::max(r->left, clip_.left);
    r->right = std::min(r->right, clip_.right);
    if (r->left >= r->right) return false;
    r->top = std::max(r->top, clip_.top);
    r->bottom = std::min(r->bottom, clip_.bottom);
    return r->top < r->bottom;
}

}  // namespace pmk
