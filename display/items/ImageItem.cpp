/*
 * Shows part of an image by turning a stored source rect, scroll offset and stretch into one blit
 * per frame. SetImage chooses the image and rect, SetPlacement changes scroll and rect later, and
 * Render checks its inputs before Blit works out the scrolled source. Accepts is the test the
 * setters share, and a subclass can override it. The image is not owned, so it must outlive its
 * use here.
 */
#include "display/items/ImageItem.h"

#include "display/device/DDrawImageSurface.h"
#include "display/items/SurfaceItemBlit.h"

namespace pmk {

using namespace platform;

void ImageItem::Reset() {
    image_ = nullptr;
    scrollX_ = scrollY_ = 0;
    x_ = y_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
}

bool ImageItem::Accepts(const ImageBase* image) const { return DeviceSurfaceOf(image) != nullptr; }

int ImageItem::SetImage(ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y) {
    // Tested before Reset, so a refused image leaves the item as it was.
    if (!image || !Accepts(image)) return 1;
    Reset();
    image_ = image;
    if (sourceRect) {
        // The clipping works on the item's copy, so the caller's rect is untouched.
        sourceRect_ = *sourceRect;
        image->ClipToClipRect(&sourceRect_);
    } else {
        image->GetBounds(&sourceRect_);
    }
    x_ = x;
    y_ = y;
    return 0;
}

int ImageItem::SwapImage(ImageBase* image) {
    if (!image || !Accepts(image)) return 1;
    image_ = image;
    return 0;
}

bool ImageItem::SetPlacement(int32_t scrollX, int32_t scrollY, const Rect* sourceRect) {
    if (!image_ || !Accepts(image_)) return false;
    // A null rect keeps the current one, which lets callers change the scroll alone.
    if (sourceRect) {
        sourceRect_ = *sourceRect;
        image_->ClipToClipRect(&sourceRect_);
    }
    scrollX_ = scrollX;
    scrollY_ = scrollY;
    return true;
}

bool ImageItem::GetBounds(Rect* out) const {
    if (!image_) return false;
    const int32_t w = stretchWidth_ != 0 ? stretchWidth_ : sourceRect_.Width();
    const int32_t h = stretchHeight_ != 0 ? stretchHeight_ : sourceRect_.Height();
    *out = Rect{x_, y_, x_ + w, y_ + h};
    return true;
}

bool ImageItem::HitTest(int32_t x, int32_t y, bool testPixel) const {
    if (!image_ || !Accepts(image_)) return false;
    Rect bounds;
    GetBounds(&bounds);
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) return false;
    const auto* device = dynamic_cast<const DDrawImageSurface*>(image_);
    // Without a colour key to compare, being inside the bounds is enough.
    if (!testPixel || !device || image_->GetKind() != 0 || device->GetColorKey() == kNoColorKey) return true;
    int64_t dx = x - bounds.left;
    int64_t dy = y - bounds.top;
    // Maps the screen offset back to source pixels: with a 64-pixel source stretched to 128,
    // offset 100 reads source column 50. The 64-bit product cannot overflow.
    if (stretchWidth_ != 0) dx = dx * sourceRect_.Width() / stretchWidth_;
    if (stretchHeight_ != 0) dy = dy * sourceRect_.Height() / stretchHeight_;
    const int32_t pixel = device->GetPixel(static_cast<int32_t>(sourceRect_.left + scrollX_ + dx),
                                           static_cast<int32_t>(sourceRect_.top + scrollY_ + dy));
    return static_cast<uint32_t>(pixel) != device->GetColorKey();
}

bool ImageItem::ScrolledSource(Rect* out) const {
    *out = sourceRect_;
    // A rect of 0 to 64 scrolled by 16 becomes 16 to 80, and is then cut to the image's clip rect.
    // Without scroll the stored rect is used as it is.
    if (scrollX_ != 0 || scrollY_ != 0) {
        out->left += scrollX_;
        out->right += scrollX_;
        out->top += scrollY_;
        out->bottom += scrollY_;
        if (!image_->ClipToClipRect(out)) return false;
    }
    return !out->IsEmpty();
}

int ImageItem::Render(DirectDrawSurface* target, const Rect* clip, Display*) {
    if (!IsVisible()) return 0;
    if (!target || !clip || !image_) return 1;
    DirectDrawSurface* surface = DeviceSurfaceOf(image_);
    // Blit fetches the surface again without testing it, so it must be called only after this
    // check.
    if (!surface) return 1;
    return Blit(target, clip);
}

int ImageItem::Blit(DirectDrawSurface* target, const Rect* clip) const {
    DirectDrawSurface* surface = DeviceSurfaceOf(image_);
    Rect src;
    // A source scrolled fully out of the image counts as success with nothing drawn.
    if (!ScrolledSource(&src)) return 0;
    const bool keyed = image_->GetColorKey() != kNoColorKey;
    return BlitItemSurface(target, surface, src, keyed, x_, y_, stretchWidth_, stretchHeight_, clip);
}

}  // namespace pmk
