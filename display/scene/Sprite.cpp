/*
 * Shows a rectangle of an image it does not own, as it is, stretched or rotated, and reports the
 * screen area that a change touches. A stretch or rotation is rendered once into a work image, and
 * drawing then copies from there; without one, drawing reads the image itself. A non-zero
 * rotatedWidth_ or stretchWidth_ says which form is active, and the two exclude each other.
 * SetImage must succeed before the transform setters do anything. A work image may be shared
 * between sprites, and a sprite that borrows one refuses the calls that would render into it.
 */
#include "display/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {

namespace {

int DepthOf(const ImageBase* image) {
    // Every band of a repaint asks: the usual image's exact type spares a dynamic_cast.
    if (image) {
        // The null check above is needed because typeid on a null pointer's target throws. A null
        // image or an unknown type falls through the casts below and gives depth 0.
        const std::type_info& type = typeid(*image);
        if (type == typeid(ImageSurface) || type == typeid(DibSurface))
            return static_cast<const DibSurface*>(image)->GetBitsPerPixel();
    }
    if (const auto* dib = dynamic_cast<const DibSurface*>(image)) return dib->GetBitsPerPixel();
    if (const auto* buffer = dynamic_cast<const PixelBuffer*>(image)) return buffer->GetBitsPerPixel();
    return 0;
}

bool HasAlphaChannel(const ImageBase* image) {
    const auto* surface = dynamic_cast<const ImageSurface*>(image);
    return surface && surface->HasAlpha();
}

bool Overlap(const Rect& a, const Rect& b) {
    // Edges are half-open, so rectangles that only touch do not overlap: for 0 to 10 and 10 to 20
    // the larger left and the smaller right are both 10.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Cuts rect to the image's pixels and moves the destination by what the left
// and top cuts took; false when nothing is left. A scrolled source rect may
// reach past the image, and nothing outside it may be read.
bool ClipToImage(const ImageBase* image, Rect* rect, int32_t* x, int32_t* y) {
    // With a rect from -20 to 80, an image 64 wide and x at 100, the rect becomes 0 to 64 and x
    // becomes 120, so the pixels that remain land where they would have been.
    const Rect inside{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, image->GetWidth()),
                      std::min(rect->bottom, image->GetHeight())};
    // The outputs are still untouched here, so a caller must not draw from them after a false.
    if (inside.IsEmpty()) return false;
    *x += inside.left - rect->left;
    *y += inside.top - rect->top;
    *rect = inside;
    return true;
}

// The work image takes the image's key, so keyed pixels stay transparent.
void CopyKey(ImageSurface* to, const ImageBase* from) {
    const uint32_t key = from->GetColorKey();
    if (key == kNoColorKey) {
        to->ClearColorKey();
    } else if (to->GetBitsPerPixel() == 32) {
        to->SetColorKey(static_cast<int>((key >> 16) & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                        static_cast<int>(key & 0xFF));
    } else if (const auto* dib = dynamic_cast<const DibSurface*>(from); dib && dib->GetPalette() && key < 256) {
        // An 8-bit image's key is a palette index while SetColorKey is handed a colour, so the
        // index is looked up first; an entry of 0x00FF8000 is passed on as 255, 128, 0. A key past
        // the palette leaves the work image's key as it was.
        const uint32_t c = dib->GetPalette()[key];
        to->SetColorKey(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                        static_cast<int>(c & 0xFF));
    }
}

// At 32 bits the whole word is written, alpha included; at other depths only the low byte goes in,
// as the first fill value.
void ClearWork(ImageSurface* work, uint32_t value) {
    if (work->GetBitsPerPixel() == 32)
        work->FillArgbRect(value, nullptr);
    else
        work->Fill(static_cast<int>(value & 0xFF), 0, 0, nullptr);
}

}  // namespace

Sprite::Sprite() { Reset(); }

Sprite::~Sprite() { FreeWorkImage(); }

// Position, source rect, bounds, pivot and filter survive. Releasing the work image also clears
// the borrowed mark, so the sprite can be transformed again.
void Sprite::Reset() {
    alpha_ = 255;
    blendMode_ = 0;
    image_ = nullptr;
    sourceOffsetX_ = sourceOffsetY_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
    angle_ = 0;
    zoom_ = 1.0;
    rotatedWidth_ = rotatedHeight_ = 0;
    FreeWorkImage();
}

// Answers 1 for an image without pixels, 2 without the library, 3 when the source rect misses the
// image's clip rect. The first two leave the sprite as it was, but the third leaves it reset and
// without an image. The image pointer is only stored, so the image must outlive its use here.
int Sprite::SetImage(ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y) {
    if (!image || !image->GetBits()) return 1;
    if (!gTvpglLibrary) return 2;
    Reset();
    image_ = image;
    if (sourceRect) {
        Rect r = *sourceRect;
        if (!image->ClipToClipRect(&r)) {
            Reset();
            return 3;
        }
        sourceRect_ = r;
    } else {
        sourceRect_ = *image->GetClipRectPtr();
    }
    // Must follow Reset, which puts the mode back to 0. In Blit, mode 2 is the one that takes the
    // alpha-aware copies for keyed 32-bit sources.
    if (HasAlphaChannel(image)) blendMode_ = 2;
    x_ = x;
    y_ = y;
    UpdateBounds();
    // The pivot is measured from the source rect's corner, not the image's: a source rect from 32
    // to 96 gives a pivot x of 32.
    pivotX_ = sourceRect_.Width() >> 1;
    pivotY_ = sourceRect_.Height() >> 1;
    return 0;
}

int Sprite::ReplaceImage(ImageBase* image) {
    if (!image || !image->GetBits() || !image_) return 1;
    // Depths are compared before image_ is overwritten. A work image of the old depth is of no use
    // to the new image, and a borrowed one belongs to another sprite's picture. Source rect,
    // position and transform settings stay.
    if (DepthOf(image) != DepthOf(image_) || borrowedWorkImage_) FreeWorkImage();
    image_ = image;
    SetDirty(true);
    return 0;
}

// Rotation wins over stretch, so code that switches to a stretch must zero rotatedWidth_ first. A
// rotated box seldom starts at the sprite's position, hence the offsets. Sums are made in 64 bits
// and then held to range: a left of 2147483600 with width 100 ends at 2147483647 instead of
// wrapping.
void Sprite::UpdateBounds() {
    int64_t left = x_, top = y_, width = sourceRect_.Width(), height = sourceRect_.Height();
    if (rotatedWidth_) {
        left += rotatedOffsetX_;
        top += rotatedOffsetY_;
        width = rotatedWidth_;
        height = rotatedHeight_;
    } else if (stretchWidth_) {
        width = stretchWidth_;
        height = stretchHeight_;
    }
    bounds_ = Rect{SaturateToInt32(left), SaturateToInt32(top), SaturateToInt32(left + width),
                   SaturateToInt32(top + height)};
    SetDirty(true);
}

bool Sprite::SetPosition(int32_t x, int32_t y) {
    if (x == x_ && y == y_) return false;
    x_ = x;
    y_ = y;
    UpdateBounds();
    return true;
}

bool Sprite::MoveBy(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    // Summed in 64 bits and held at the range's ends, so a large step cannot wrap the sprite to
    // the opposite side.
    x_ = SaturateToInt32(int64_t{x_} + dx);
    y_ = SaturateToInt32(int64_t{y_} + dy);
    UpdateBounds();
    return true;
}

int Sprite::SetBlendMode(int mode) {
    if (mode < 0 || mode >= 32) return 1;
    if (mode != blendMode_) {
        blendMode_ = static_cast<uint8_t>(mode);
        SetDirty(true);
    }
    return 0;
}

void Sprite::FreeWorkImage() {
    // Drops this sprite's share only; the pixels live on while another sprite holds them.
    workImage_.reset();
    borrowedWorkImage_ = 0;
}

// Answers 0 when workImage_ has the asked size and depth, 1 when a new one could not be made, 2
// when resizing the present one failed. The contents are not prepared, so callers must clear or
// fill them.
int Sprite::EnsureWorkImage(int32_t w, int32_t h, int bpp) {
    // A work image another sprite shares is left to it; this one gets a new one.
    if (workImage_ && workImage_.use_count() == 1 && workImage_->GetBitsPerPixel() == bpp) {
        if (workImage_->GetWidth() == w && workImage_->GetHeight() == h) return 0;
        return workImage_->Resize(w, h) == 0 ? 0 : 2;
    }
    std::shared_ptr<ImageSurface> fresh;
    try {
        fresh = std::make_shared<ImageSurface>();
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (fresh->Create(w, h, bpp, 0) != 0) return 1;
    if (bpp == 8)
        if (const auto* source = dynamic_cast<const ImageSurface*>(image_)) fresh->CopyPalette(source);
    // Stored only after creation succeeded, so a failure above leaves the previous work image in
    // place. The new one is this sprite's own, which ends any borrowing.
    workImage_ = std::move(fresh);
    borrowedWorkImage_ = 0;
    return 0;
}

// Fills the work image, which EnsureWorkImage must already have made w x h, with the source rect
// scaled to that size. It changes no sprite field, so callers store the new size only after a 0.
int Sprite::RenderStretch(int32_t w, int32_t h) {
    ImageSurface* work = workImage_.get();
    const Rect whole = sourceRect_;
    Rect inside = whole;
    int32_t x = 0, y = 0;
    Size size{w, h};
    const int depth = DepthOf(image_);
    const uint32_t key = image_->GetColorKey();
    if (!ClipToImage(image_, &inside, &x, &y)) {
        // None of the source rect lies on the image, so the result is a blank picture, in the key
        // colour if there is one. That counts as success: a cell scrolled off its image shows
        // nothing.
        ClearWork(work, key == kNoColorKey ? 0 : key);
        return 0;
    }
    if (!(inside == whole)) {
        // Only the part inside the image is scaled, to where it lies in the whole.
        const int64_t sw = whole.Width(), sh = whole.Height();
        // A source rect from -20 to 80 on the image's left edge, scaled to 200 wide, keeps 0 to
        // 80. That part starts 20 of 100 across, so it goes to 40 and ends at 200. Products are
        // 64-bit because a position times a size can pass 32 bits.
        const auto sx0 = static_cast<int32_t>((inside.left - whole.left) * int64_t{w} / sw);
        const auto sx1 = static_cast<int32_t>((inside.right - whole.left) * int64_t{w} / sw);
        const auto sy0 = static_cast<int32_t>((inside.top - whole.top) * int64_t{h} / sh);
        const auto sy1 = static_cast<int32_t>((inside.bottom - whole.top) * int64_t{h} / sh);
        // The scaled part will not cover the whole work image, and without this the margin would
        // keep pixels of an earlier rendering.
        ClearWork(work, key == kNoColorKey ? 0 : key);
        // A thin remainder can round to no destination pixels at all, which leaves just the
        // cleared picture.
        if (sx1 <= sx0 || sy1 <= sy0) return 0;
        x = sx0;
        y = sy0;
        size = Size{sx1 - sx0, sy1 - sy0};
    }
    if (depth == 32) {
        return work->TvpglOp10(image_, 0, filter_, 255, 0, &size, x, y, &inside) == 0 ? 0 : 1;
    }
    if (filter_ & 0x0F) return work->BltStretchSmooth(image_, &size, x, y, &inside) == 0 ? 0 : 2;
    // Keyed pixels are copied too: under a key fill, skipping them leaves the key.
    if (key != kNoColorKey) ClearWork(work, key);
    return work->BltStretch(image_, &size, x, y, &inside, 0) == 0 ? 0 : 3;
}

// Draws the image through corners_, so the caller must set those for the current source rect
// first. w and h are the rotated box, and key is the colour for the parts of it the picture does
// not reach.
int Sprite::RenderRotation(uint32_t key, int32_t w, int32_t h) {
    if (!gTvpglLibrary) return 1;
    Rect inside = sourceRect_;
    int32_t cutX = 0, cutY = 0;
    const Rect clear{0, 0, w, h};
    if (!ClipToImage(image_, &inside, &cutX, &cutY)) {
        workImage_->FillArgbRect(key, &clear);
        return 0;
    }
    // Corners of the part inside the image, on the same mapping as the whole.
    const double sw = sourceRect_.Width(), sh = sourceRect_.Height();
    const PointD& o = corners_[0];
    // ex and ey are the steps in the work image for one source pixel to the right and one down. If
    // a 100-wide source has its top edge running from (0, 0) to (0, 200), ex is (0, 2), and a part
    // starting 10 pixels in begins at (0, 20).
    const PointD ex{(corners_[1].x - o.x) / sw, (corners_[1].y - o.y) / sw};
    const PointD ey{(corners_[2].x - o.x) / sh, (corners_[2].y - o.y) / sh};
    const double u0 = inside.left - sourceRect_.left, u1 = inside.right - sourceRect_.left;
    const double v0 = inside.top - sourceRect_.top, v1 = inside.bottom - sourceRect_.top;
    const double us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    double corners[8];
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = o.x + us[i] * ex.x + vs[i] * ey.x;
        corners[2 * i + 1] = o.y + us[i] * ex.y + vs[i] * ey.y;
    }
    return workImage_->TvpglOp11(image_, corners, &inside, 0, filter_, 255, 1, key, 0, &clear);
}

// Renders the active transform again at its present size, after the pixels, the filter or the
// source offset changed; without a transform it does nothing. image_ must be set and the work
// image not borrowed. Rotation reuses the stored corners_, which hold only for the same source
// size and pivot; changes to those go through RotateAgain.
int Sprite::Rerender() {
    const uint32_t key = image_->GetColorKey();
    if (rotatedWidth_) {
        if (EnsureWorkImage(rotatedWidth_, rotatedHeight_, 32) != 0) return 1;
        CopyKey(workImage_.get(), image_);
        return RenderRotation(key == kNoColorKey ? 0 : key, rotatedWidth_, rotatedHeight_);
    }
    if (stretchWidth_) {
        if (EnsureWorkImage(stretchWidth_, stretchHeight_, DepthOf(image_)) != 0) return 1;
        const int result = RenderStretch(stretchWidth_, stretchHeight_);
        CopyKey(workImage_.get(), image_);
        return result;
    }
    return 0;
}

// The work image is kept for a later transform, but drawing goes back to the image itself because
// both widths are zero.
void Sprite::ClearTransform() {
    stretchWidth_ = stretchHeight_ = 0;
    rotatedWidth_ = rotatedHeight_ = 0;
    angle_ = 0;
    zoom_ = 1.0;
    UpdateBounds();
}

// Null selects the image's whole clip rect. Answers 1 without an image or with a borrowed work
// image, 2 when the rect misses the clip rect, 3 when the stretch could not be rendered.
int Sprite::SetSourceRect(const Rect* rect) {
    if (!image_ || borrowedWorkImage_) return 1;
    if (rect && *rect == sourceRect_) return 0;
    Rect r = rect ? *rect : *image_->GetClipRectPtr();
    if (rect && !image_->ClipToClipRect(&r)) return 2;
    sourceOffsetX_ = sourceOffsetY_ = 0;
    sourceRect_ = r;
    // The pivot returns to the middle of the new rect, before RotateAgain below, which computes
    // the box from it.
    pivotX_ = r.Width() >> 1;
    pivotY_ = r.Height() >> 1;
    if (rotatedWidth_) {
        RotateAgain();
    } else if (stretchWidth_) {
        if (EnsureWorkImage(stretchWidth_, stretchHeight_, DepthOf(image_)) != 0 ||
            RenderStretch(stretchWidth_, stretchHeight_) != 0)
            return 3;
        CopyKey(workImage_.get(), image_);
    }
    UpdateBounds();
    return 0;
}

// The offset is absolute, but sourceRect_ already contains the previous one, so only the
// difference is applied: going from 10 to 25 moves the rect by 15. The rect is not cut to the
// image here; ClipToImage does that when it is drawn. The size on screen stays, so the bounds need
// no update.
int Sprite::SetSourceOffset(int32_t x, int32_t y) {
    if (!image_ || borrowedWorkImage_) return 1;
    if (x == sourceOffsetX_ && y == sourceOffsetY_) return 0;
    // A script's offset may be any 32-bit value: the cell moves wide and holds at the range's ends.
    sourceRect_ = SaturatedShift(sourceRect_, int64_t{x} - sourceOffsetX_, int64_t{y} - sourceOffsetY_);
    sourceOffsetX_ = x;
    sourceOffsetY_ = y;
    Rerender();
    SetDirty(true);
    return 0;
}

// Allocates ahead for a later stretch and turns off any present transform. A size of zero or less
// takes the source rect's. Answers 2 when there was no work image of its own to begin with and
// none could be made, 3 when there was one and the request failed.
int Sprite::PrepareWorkImage(int32_t w, int32_t h) {
    if (!image_ || borrowedWorkImage_) return 1;
    if (w <= 0) w = sourceRect_.Width();
    if (h <= 0) h = sourceRect_.Height();
    const bool had = workImage_ && workImage_.use_count() == 1;
    switch (EnsureWorkImage(w, h, DepthOf(image_))) {
    case 0: break;
    case 1: return had ? 3 : 2;
    default: return 3;
    }
    ClearTransform();
    return 0;
}

// Reserves a box large enough for a rotation at this zoom, so that turning need not begin with a
// missing work image. The present transform is turned off.
int Sprite::ReserveRotationImage(double zoom) {
    if (!image_ || borrowedWorkImage_) return 1;
    PointD corners[4];
    int32_t w = 0, h = 0;
    if (!ComputeRotatedQuad(corners, 0, 0, 64, zoom, sourceRect_.Width(), sourceRect_.Height(), pivotX_, pivotY_, &w,
                            &h, nullptr, nullptr))
        return 2;
    // An eighth of a turn is the widest box only for a square; any other
    // rectangle's box reaches its diagonal at some angle.
    const auto side = static_cast<int32_t>(std::min(
        std::ceil(std::hypot(static_cast<double>(sourceRect_.Width()), static_cast<double>(sourceRect_.Height())) *
                  zoom),
        2147483647.0));
    // For 300 x 400 at zoom 1.0, an eighth of a turn needs about 495 each way, but the diagonal is
    // 500, so 500 is reserved. The 1 keeps a tiny zoom from asking for an empty image.
    w = std::max({w, side, 1});
    h = std::max({h, side, 1});
    const bool had = workImage_ && workImage_.use_count() == 1;
    if (EnsureWorkImage(w, h, DepthOf(image_)) != 0) return had ? 4 : 3;
    ClearTransform();
    return 0;
}

bool Sprite::SetStretchFilter(int filter) {
    // Accepted values are 0 to 3 and 16 to 19: the low four bits may reach 3 and the whole must
    // stay below 32.
    if (filter == filter_ || borrowedWorkImage_ || (filter & 0x0F) > 3 || filter < 0 || filter >= 32) return false;
    filter_ = static_cast<uint8_t>(filter);
    if (image_) Rerender();
    SetDirty(true);
    return true;
}

// Two zeros turn every transform off; a single dimension below 1 takes the source rect's size.
// True means that something changed, so false covers both a repeated size and a failure.
bool Sprite::SetStretchSize(int32_t w, int32_t h) {
    if (!image_ || borrowedWorkImage_ || (w == stretchWidth_ && h == stretchHeight_)) return false;
    if (w == 0 && h == 0) {
        ClearTransform();
        return true;
    }
    if (w < 1) w = sourceRect_.Width();
    if (h < 1) h = sourceRect_.Height();
    if (EnsureWorkImage(w, h, DepthOf(image_)) != 0) return false;
    if (RenderStretch(w, h) != 0) return false;
    CopyKey(workImage_.get(), image_);
    // The fields change only after the rendering worked. Rotation has to be cleared before
    // UpdateBounds, which would otherwise still use the rotated box.
    zoom_ = 1.0;
    rotatedWidth_ = rotatedHeight_ = 0;
    angle_ = 0;
    stretchWidth_ = w;
    stretchHeight_ = h;
    UpdateBounds();
    return true;
}

bool Sprite::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    const bool sized = SetStretchSize(w, h);
    const bool moved = SetPosition(x, y);
    return sized || moved;
}

bool Sprite::SetPivot(int anchor, int32_t x, int32_t y) {
    if (!image_ || borrowedWorkImage_) return false;
    const int32_t w = sourceRect_.Width(), h = sourceRect_.Height();
    // Anchors 0 to 4 overwrite the caller's x and y; another value keeps them as a point measured
    // from the source rect's corner. The pivot matters only to rotation, so an unrotated sprite
    // just remembers it.
    switch (anchor) {
    case 0: x = 0, y = 0; break;
    case 1: x = w, y = 0; break;
    case 2: x = 0, y = h; break;
    case 3: x = w, y = h; break;
    case 4: x = w >> 1, y = h >> 1; break;
    default: break;
    }
    if (x == pivotX_ && y == pivotY_) return false;
    pivotX_ = x;
    pivotY_ = y;
    if (rotatedWidth_) RotateAgain();
    return true;
}

void Sprite::RotateAgain() {
    const int32_t angle = angle_;
    // Any other angle forces the re-render at the same one; wraps at the largest.
    angle_ = static_cast<int32_t>(static_cast<uint32_t>(angle) + 1u);
    // SetRotation stores the angle itself when it succeeds; on failure the real angle is put back,
    // so the changed one never remains.
    if (!SetRotation(angle, zoom_)) angle_ = angle;
}

// Works on 32-bit images only and replaces any stretch. True means that the view changed; false
// covers an unchanged view, a refused one and a failed rendering.
bool Sprite::SetRotation(int32_t angle, double zoom) {
    if (!image_ || DepthOf(image_) != 32 || borrowedWorkImage_) return false;
    if (angle == angle_ && zoom == zoom_) return false;
    // A full turn is 512 units, so the low nine bits are the angle within a turn: 0, 512 and -512
    // all show the picture upright, and at zoom 1.0 no work image is needed.
    if ((angle & 0x1FF) == 0 && zoom == 1.0) {
        rotatedWidth_ = rotatedHeight_ = 0;
    } else {
        PointD corners[4];
        int32_t w = 0, h = 0, ox = 0, oy = 0;
        if (!ComputeRotatedQuad(corners, 0, 0, angle, zoom, sourceRect_.Width(), sourceRect_.Height(), pivotX_, pivotY_,
                                &w, &h, &ox, &oy) ||
            w < 1 || h < 1)
            return false;
        if (EnsureWorkImage(w, h, 32) != 0) return false;
        CopyKey(workImage_.get(), image_);
        const PointD saved[4] = {corners_[0], corners_[1], corners_[2], corners_[3]};
        // RenderRotation reads corners_, so the new corners go in before the call and the old ones
        // come back if it fails.
        std::copy(corners, corners + 4, corners_);
        const uint32_t key = image_->GetColorKey();
        if (RenderRotation(key == kNoColorKey ? 0 : key, w, h) != 0) {
            std::copy(saved, saved + 4, corners_);
            return false;
        }
        rotatedWidth_ = w;
        rotatedHeight_ = h;
        rotatedOffsetX_ = ox;
        rotatedOffsetY_ = oy;
    }
    zoom_ = zoom;
    angle_ = angle;
    // Zeroed together with storing the rotation, so only one transform is active when UpdateBounds
    // chooses the size.
    stretchWidth_ = stretchHeight_ = 0;
    UpdateBounds();
    return true;
}

// Picks what drawing reads from: the work image from its corner while transformed, otherwise the
// image at sourceRect_. False means that a transform is set but there is no work image to show it.
bool Sprite::Source(const ImageBase** source, Rect* rect) const {
    if (rotatedWidth_ || stretchWidth_) {
        if (!workImage_) return false;
        *source = workImage_.get();
        *rect = rotatedWidth_ ? Rect{0, 0, rotatedWidth_, rotatedHeight_} : Rect{0, 0, stretchWidth_, stretchHeight_};
        return true;
    }
    *source = image_;
    *rect = sourceRect_;
    return true;
}

int Sprite::Blit(ImageSurface* target, const ImageBase* source, int32_t x, int32_t y, const Rect& rect) const {
    const int depth = DepthOf(source);
    // The keyed case is kept apart because the library call below is given no key, while the
    // surface's own copies take over for keyed images.
    const bool keyed = source->GetColorKey() != kNoColorKey;
    int result;
    if (depth == 32 && !keyed) {
        // The library marks the rect it reports as changed.
        return target->TvpglBlend(source, blendMode_, alpha_, 0, x, y, &rect) == 0 ? 0 : 3;
    }
    if (depth == 32) {
        const bool opaque = alpha_ == 255;
        // Keyed 32-bit sources know modes 0, 2, 4 and 5; each has a quicker form for full opacity
        // and one that takes alpha_. Another mode draws nothing and answers 2.
        switch (blendMode_) {
        case 0:
            result = opaque ? target->Blt(source, x, y, &rect, 0) : target->BltOpacity(source, alpha_, x, y, &rect);
            break;
        case 2:
            result = opaque ? target->BltAlpha(source, x, y, &rect, 0)
                            : target->BltAlphaOpacity(0, source, alpha_, x, y, &rect);
            break;
        case 4:
            result =
                opaque ? target->BltOp(1, source, x, y, &rect) : target->BltAddOpacity(source, alpha_, x, y, &rect);
            break;
        case 5:
            result =
                opaque ? target->BltOp(2, source, x, y, &rect) : target->BltSubOpacity(source, alpha_, x, y, &rect);
            break;
        default: return 2;
        }
    } else {
        // At other depths the pixels are copied as they are, and neither blend mode nor opacity
        // has an effect.
        result = target->Blt(source, x, y, &rect, 0);
    }
    return result == 0 ? 0 : 3;
}

// Answers 0 when drawn or hidden, 1 without a target or image, 2 when the transform has no work
// image or the mode is not handled, 3 when the copy failed. When hidden, out is not written.
int Sprite::Draw(ImageSurface* target, Rect* out) {
    if (!visible_ || alpha_ == 0) return 0;
    if (!target || !image_) return 1;
    const ImageBase* source = nullptr;
    Rect rect;
    if (!Source(&source, &rect)) return 2;
    int32_t x = bounds_.left, y = bounds_.top;
    if (ClipToImage(source, &rect, &x, &y)) {
        const int result = Blit(target, source, x, y, rect);
        if (result != 0) return result;
    }
    if (out) {
        Rect r = bounds_;
        // A left of -1 marks a sprite that lies wholly outside the target's clip rect.
        if (!target->ClipToClipRect(&r)) r.left = -1;
        *out = r;
    }
    return 0;
}

void Sprite::DrawClipped(ImageSurface* target, const Rect& clip) {
    if (!image_) return;
    const ImageBase* source = nullptr;
    Rect rect;
    if (!Source(&source, &rect)) return;
    const Rect cut{std::max(bounds_.left, clip.left), std::max(bounds_.top, clip.top),
                   std::min(bounds_.right, clip.right), std::min(bounds_.bottom, clip.bottom)};
    if (cut.IsEmpty()) return;
    // The source is trimmed by as much as the clip took from each side. With bounds 100 to 200, a
    // clip of 150 to 180 and a source of 0 to 100, columns 50 to 80 are drawn at x 150. This works
    // because source and bounds have equal sizes, a transform having already been rendered at its
    // final size.
    rect.left += cut.left - bounds_.left;
    rect.top += cut.top - bounds_.top;
    rect.right -= bounds_.right - cut.right;
    rect.bottom -= bounds_.bottom - cut.bottom;
    int32_t x = cut.left, y = cut.top;
    if (rect.IsEmpty() || !ClipToImage(source, &rect, &x, &y)) return;
    Blit(target, source, x, y, rect);
}

bool Sprite::HitTest(int32_t x, int32_t y, bool testPixel) const {
    if (!image_ || !image_->GetBits()) return false;
    // One unsigned comparison tests both sides: a point 10 left of the sprite gives -10, which as
    // unsigned is 4294967286 and fails like a point past the right edge.
    if (static_cast<uint32_t>(x - bounds_.left) >= static_cast<uint32_t>(bounds_.Width()) ||
        static_cast<uint32_t>(y - bounds_.top) >= static_cast<uint32_t>(bounds_.Height()))
        return false;
    if (!testPixel) return true;
    const ImageBase* source = image_;
    int32_t px = x - bounds_.left, py = y - bounds_.top;
    if (rotatedWidth_ || stretchWidth_) {
        if (!workImage_) return false;
        source = workImage_.get();
    } else {
        // Without a transform the pixel lies in the image at the source rect; a work image starts
        // at its own corner and needs no shift.
        px += sourceRect_.left;
        py += sourceRect_.top;
    }
    if (px < 0 || px >= source->GetWidth()) return false;
    const uint8_t* row = source->GetRowPointer(py);
    if (!row) return false;
    const int depth = DepthOf(source);
    uint32_t pixel = 0;
    if (depth == 32)
        std::memcpy(&pixel, row + px * 4, 4);
    else
        pixel = row[px];
    const uint32_t key = source->GetColorKey();
    // With a key, a pixel is hit when it differs from the key, the alpha byte being left out at 32
    // bits. Without one, a 32-bit pixel is hit when its alpha is not zero, and any pixel of
    // another depth is.
    if (key != kNoColorKey) return (depth == 32 ? (pixel & 0xFFFFFF) : pixel) != key;
    return depth == 32 ? (pixel >> 24) != 0 : true;
}

bool Sprite::Intersects(const Drawable* other) const {
    if (!image_ || !other) return false;
    Rect b;
    other->GetBounds(&b);
    return Overlap(b, bounds_);
}

ImageSurface* Sprite::GetAnimationTarget() { return dynamic_cast<ImageSurface*>(image_); }

void Sprite::InvalidateAnimationRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // A local copy, because InvalidateImageRect may overwrite the rect it is given.
    Rect r{left, top, right, bottom};
    InvalidateImageRect(&r);
}

// Turns image coordinates into target coordinates, for a sprite without a transform. With the
// source rect starting at 32 and the sprite drawn at 200, image column 40 is at 208.
Rect Sprite::OnScreen(const Rect& r) const {
    return SaturatedShift(r, int64_t{bounds_.left} - sourceRect_.left, int64_t{bounds_.top} - sourceRect_.top);
}

bool Sprite::InvalidateImageRect(Rect* rect) {
    if (!rect || rect->left >= sourceRect_.right || rect->top >= sourceRect_.bottom || rect->right < 1 ||
        rect->bottom < 1)
        return false;
    if (rotatedWidth_ || stretchWidth_) {
        *rect = bounds_;
        // A changed pixel can spread over several in a scaled or turned picture, so all of it is
        // rendered again and the caller's rect becomes the whole bounds. A borrowed work image is
        // left for its owner to render.
        if (!borrowedWorkImage_ && image_) Rerender();
        SetDirty(true);
        return true;
    }
    if (!GetOwnerList()) return false;
    Rect r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, sourceRect_.right),
           std::min(rect->bottom, sourceRect_.bottom)};
    if (r.IsEmpty()) return false;
    GetOwnerList()->InvalidateRect(OnScreen(r));
    return true;
}

// Passes the image's own dirty rectangles on to the sprite's list. False when there is no list, or
// the image is not an ImageSurface that keeps dirty rectangles; true even if nothing was dirty.
bool Sprite::InvalidateFromImage(bool clearImageDirty) {
    auto* surface = dynamic_cast<ImageSurface*>(image_);
    if (!image_ || !GetOwnerList() || !surface || !surface->GetOwnedDirtyList()) return false;
    DirtyRectList* list = surface->GetOwnedDirtyList();
    if (rotatedWidth_ || stretchWidth_) {
        if (!borrowedWorkImage_) Rerender();
        SetDirty(true);
    } else if (DirtyRectNode* head = list->Head()) {
        DirtyRectNode* node = head;
        // The list may be a ring or end in null, so the walk stops at either; starting from a
        // known head is what lets the test come last.
        do {
            const Rect r{std::max(node->left, sourceRect_.left), std::max(node->top, sourceRect_.top),
                         std::min(node->right, sourceRect_.right), std::min(node->bottom, sourceRect_.bottom)};
            if (!r.IsEmpty()) GetOwnerList()->InvalidateRect(OnScreen(r));
            node = node->next;
        } while (node && node != head);
    }
    // Sprites showing the same image read the same list, so only the last of them should be told
    // to clear it.
    if (clearImageDirty) {
        list->Clear();
        surface->SetModified(false);
    }
    return true;
}

// Everything that places and draws the sprite, but not its work image.
void Sprite::CopyPlacement(const Sprite& other) {
    // Fields are assigned directly rather than through the setters, which would render and
    // recompute; bounds_ therefore has to be copied along with what it was made from. Callers mark
    // the sprite themselves. A new field that affects drawing belongs here too.
    visible_ = other.visible_;
    x_ = other.x_;
    y_ = other.y_;
    blendMode_ = other.blendMode_;
    alpha_ = other.alpha_;
    image_ = other.image_;
    sourceRect_ = other.sourceRect_;
    bounds_ = other.bounds_;
    sourceOffsetX_ = other.sourceOffsetX_;
    sourceOffsetY_ = other.sourceOffsetY_;
    stretchWidth_ = other.stretchWidth_;
    stretchHeight_ = other.stretchHeight_;
    angle_ = other.angle_;
    zoom_ = other.zoom_;
    pivotX_ = other.pivotX_;
    pivotY_ = other.pivotY_;
    rotatedOffsetX_ = other.rotatedOffsetX_;
    rotatedOffsetY_ = other.rotatedOffsetY_;
    rotatedWidth_ = other.rotatedWidth_;
    rotatedHeight_ = other.rotatedHeight_;
    filter_ = other.filter_;
    std::copy(other.corners_, other.corners_ + 4, corners_);
}

// Makes an independent copy: it leaves its draw list and gets its own work image, so later changes
// to either sprite do not show in the other.
int Sprite::CopyFrom(const Sprite* other) {
    if (!other || !other->image_) return 1;
    if (other == this) return 0;
    RemoveFromList();
    FreeWorkImage();
    ownerTag_ = other->ownerTag_;
    CopyPlacement(*other);
    if (other->workImage_) {
        // A stretch to the source's own size, such as 64 x 48 to 64 x 48, is dropped to spare the
        // copy. The bounds stay right because the size is the same.
        if (stretchWidth_ == sourceRect_.Width() && stretchHeight_ == sourceRect_.Height())
            stretchWidth_ = stretchHeight_ = 0;
        if (rotatedWidth_ || stretchWidth_) {
            auto copy = std::make_shared<ImageSurface>();
            if (copy->CreateCopy(other->workImage_.get(), 2) == 0) workImage_ = std::move(copy);
        }
    }
    SetDirty(false);
    return 0;
}

// Mirrors another sprite without copying pixels, and stays in its own draw list. While the work
// image is borrowed, source, pivot, filter and transform changes are refused, but position and
// blend mode can still change. If the other sprite renders again, EnsureWorkImage sees the shared
// use and gives it a new image, so this one keeps the old picture until it is shared again.
int Sprite::ShareStateFrom(const Sprite* other) {
    if (!other) return 1;
    if (other == this) return 0;
    FreeWorkImage();
    CopyPlacement(*other);
    workImage_ = other->workImage_;
    borrowedWorkImage_ = workImage_ ? 1 : 0;
    SetDirty(true);
    return 0;
}

}  // namespace pmk
