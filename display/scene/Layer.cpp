/*
 * Composes a background and two lists of drawables into a target image, repainting just the areas
 * that changed. Setters and drawables leave dirty flags and rects; CollectDirtyRects turns the
 * flags into rects, and RepaintAll paints the background and then the drawables over each of them,
 * band by band. Redraw, PresentToWindow and PresentToSurface share that path and differ in what
 * they do after a band. RenderTo instead draws the whole scene into another image. A stretched or
 * rotated background is kept ready in a work image, which the layer owns and which replaces the
 * plain picture while it exists.
 */
#include "display/scene/Layer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "display/scene/Drawable.h"
#include "display/scene/Sprite.h"
#include "framework/core/Saturate.h"
#include "graphics/DevicePixelFormat.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "graphics/TvpglLibrary.h"
#include "graphics/TrigTables.h"

namespace pmk {

// Non-zero merges the collected rects before they are painted.
uint8_t gMergeDirtyRects = 1;
// Zero paints each dirty rect in a single step of its full height.
uint8_t gBandedRedraw = 1;

namespace {
// Tall enough that a sprite is mostly drawn in one call, short enough that
// the band's rows stay in the second-level cache between the copy and the sprites.
constexpr int32_t kSpriteBandRows = 64;
}  // namespace

// Narrow areas get taller bands, which holds a band near 5120 pixels: 39 by 128 is 4992, 319 by 16
// is 5104. Past 640 columns the 8-row minimum lets it grow.
int32_t LayerBandHeight(int32_t width) {
    if (width < 40) return 128;
    if (width < 80) return 64;
    if (width < 160) return 32;
    if (width < 320) return 16;
    return 8;
}

namespace {

// Right and bottom edges are exclusive: a rect ending at column 10 does not meet one starting
// there.
bool Meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Mode 0 takes every tag, 1 the given tag, 2 all other tags; an unknown mode draws nothing. Hidden
// and fully transparent drawables are out in each mode.
bool Selected(const Drawable* d, int mode, int32_t tag) {
    if (!d->IsVisible() || d->GetAlpha() == 0) return false;
    switch (mode) {
    case 0:
        return true;
    case 1:
        return d->GetOwnerTag() == tag;
    case 2:
        return d->GetOwnerTag() != tag;
    default:
        return false;
    }
}

// Gives 0 for null or an image of neither kind, so callers asking for 32 refuse it.
int DepthOf(const ImageBase* image) {
    if (const auto* dib = dynamic_cast<const DibSurface*>(image)) return dib->GetBitsPerPixel();
    if (const auto* buffer = dynamic_cast<const PixelBuffer*>(image)) return buffer->GetBitsPerPixel();
    return 0;
}

bool ListHasNodes(const DrawList* list, uint8_t hidden) { return list && !hidden && !list->IsEmpty(); }

}  // namespace

// The list needs its layer to report the areas that removed drawables leave behind.
Layer::Layer() { drawList_.SetOwnerLayer(this); }

Layer::~Layer() {
    // The overlay list is not owned here and may live on, so it must not keep a pointer to this
    // layer. If another layer has taken it, that owner stays.
    if (overlayList_ && overlayList_->GetOwnerLayer() == this) overlayList_->SetOwnerLayer(nullptr);
    FreeWorkImage();
}

// A missing image or one without pixels gives 1 and leaves the current target in place. The layer
// borrows the image and does not delete it.
int Layer::SetTarget(ImageSurface* image, bool redrawNow) {
    if (!image || !image->GetBits()) return 1;
    target_ = image;
    if (redrawNow) InvalidateAll();
    return 0;
}

void Layer::SetOverlayList(DrawList* list) {
    // The old list may have gone to another layer already (canvases exchanging
    // layers): it keeps that owner, or its items' changes would reach no layer.
    if (overlayList_ && overlayList_ != list && overlayList_->GetOwnerLayer() == this)
        overlayList_->SetOwnerLayer(nullptr);
    overlayList_ = list;
    if (list) list->SetOwnerLayer(this);
}

bool Layer::SetBackgroundImage(ImageBase* image, int32_t x, int32_t y, bool redrawNow) {
    if (image && !image->GetBits()) return false;
    // A new picture puts the rotation pivot at its centre, halves rounded down: 641 columns give
    // 320.
    if (image) {
        pivotX_ = image->GetWidth() >> 1;
        pivotY_ = image->GetHeight() >> 1;
    }
    // The work image was made from the previous picture and would otherwise go on hiding the new
    // one. Passing null thus uncovers the background colour.
    FreeWorkImage();
    background_ = image;
    backgroundX_ = x;
    backgroundY_ = y;
    if (redrawNow) InvalidateAll();
    return true;
}

// Tells whether the offset changed; no area is marked dirty here.
bool Layer::SetBackgroundOffset(int32_t x, int32_t y) {
    if (x == backgroundX_ && y == backgroundY_) return false;
    backgroundX_ = x;
    backgroundY_ = y;
    return true;
}

// Each component is cut to its low byte, so 300 becomes 44, and the colour word keeps its top
// byte.
void Layer::SetBackgroundColor(int r, int g, int b, bool redrawNow) {
    const uint32_t rgb = (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                         (static_cast<uint32_t>(b) & 0xFF);
    SetBackgroundPixel((backgroundColor_ & 0xFF000000u) | rgb, redrawNow);
}

void Layer::SetBackgroundPixel(uint32_t word, bool redrawNow) {
    // Both the picture and the work image must go, since Background prefers either of them to the
    // colour.
    background_ = nullptr;
    FreeWorkImage();
    backgroundColor_ = word;
    if (redrawNow) InvalidateAll();
}

void Layer::GetBackground(ImageBase** image, int32_t* x, int32_t* y, int* r, int* g, int* b) const {
    if (image) *image = background_;
    if (x) *x = backgroundX_;
    if (y) *y = backgroundY_;
    if (r) *r = static_cast<int>((backgroundColor_ >> 16) & 0xFF);
    if (g) *g = static_cast<int>((backgroundColor_ >> 8) & 0xFF);
    if (b) *b = static_cast<int>(backgroundColor_ & 0xFF);
}

// Returns to the untransformed background. The serial moves on even when there was no work image
// to delete.
void Layer::FreeWorkImage() {
    ++pictureSerial_;
    delete workImage_;
    workImage_ = nullptr;
    stretchWidth_ = 0;
    angle_ = 0;
    zoom_ = 0.0;
}

// Returns 0 with a work image in place, 1 without a target and 2 when it cannot be made. An
// existing image is kept whatever its size unless recreate is set. The transform values are
// cleared because the contents no longer come from a stretch or rotation.
int Layer::PrepareWorkImage(bool recreate) {
    if (recreate) {
        delete workImage_;
        workImage_ = nullptr;
        ++pictureSerial_;
    }
    if (!workImage_) {
        if (!target_) return 1;
        ++pictureSerial_;
        auto* image = new (std::nothrow) ImageSurface;
        if (!image || image->Create(target_->GetWidth(), target_->GetHeight(), target_->GetBitsPerPixel(), 0) != 0) {
            delete image;
            return 2;
        }
        workImage_ = image;
    }
    stretchWidth_ = 0;
    angle_ = 0;
    zoom_ = 0.0;
    return 0;
}

bool Layer::SetBackgroundPivot(int anchor, int32_t x, int32_t y) {
    if (!background_) return false;
    const int32_t w = background_->GetWidth(), h = background_->GetHeight();
    // Anchors 0 to 3 are the picture's corners and 4 its centre; they override x and y. Any other
    // anchor uses the point as passed.
    switch (anchor) {
    case 0: x = 0, y = 0; break;
    case 1: x = w, y = 0; break;
    case 2: x = 0, y = h; break;
    case 3: x = w, y = h; break;
    case 4: x = w >> 1, y = h >> 1; break;
    default: break;
    }
    pivotX_ = x;
    pivotY_ = y;
    return true;
}

// Reuses the work image if depth and size still fit, else replaces it. The target must be set,
// which both callers check first. On failure no work image is left, so the plain picture shows.
bool Layer::EnsureWorkImage(int bpp) {
    if (workImage_ && workImage_->GetBitsPerPixel() == bpp && workImage_->GetWidth() == target_->GetWidth() &&
        workImage_->GetHeight() == target_->GetHeight())
        return true;
    ++pictureSerial_;
    delete workImage_;
    workImage_ = new (std::nothrow) ImageSurface;
    if (!workImage_ || workImage_->Create(target_->GetWidth(), target_->GetHeight(), bpp, 0) != 0) {
        delete workImage_;
        workImage_ = nullptr;
        return false;
    }
    // Indexed pixels copied from the picture mean the same colours only under the picture's own
    // palette.
    if (bpp == 8)
        if (const auto* source = dynamic_cast<const ImageSurface*>(background_)) workImage_->CopyPalette(source);
    return true;
}

// Below 32 bits, bits 16 to 23 of the colour word are passed as the fill value, as FillBand does,
// so both paths give the same background.
void Layer::FillWorkImage() {
    if (workImage_->GetBitsPerPixel() == 32)
        workImage_->FillArgbRect(backgroundColor_, nullptr);
    else
        workImage_->Fill(static_cast<int>((backgroundColor_ >> 16) & 0xFF), 0, 0, nullptr);
}

// Returns true when the background was changed and the whole layer marked dirty; false covers both
// an unchanged request and one that cannot be carried out.
bool Layer::SetBackgroundStretch(int32_t x, int32_t y, int32_t w, int32_t h, const Rect* sourceRect) {
    if (!background_ || !target_) return false;
    const Rect whole{0, 0, background_->GetWidth(), background_->GetHeight()};
    const Rect source = sourceRect ? *sourceRect : whole;
    if (workImage_ && x == transformX_ && y == transformY_ && w == stretchWidth_ && h == stretchHeight_ &&
        source == stretchSourceRect_)
        return false;
    const int32_t tw = target_->GetWidth(), th = target_->GetHeight();
    // A zero size, or a whole picture that exactly fills the target, needs no work image: the
    // picture is drawn directly, at the background offset.
    if ((w == 0 && h == 0) || (x == 0 && y == 0 && w == tw && h == th && source == whole)) {
        FreeWorkImage();
        stretchHeight_ = 0;
        InvalidateAll();
        return true;
    }
    // One missing dimension takes the target's, so a width of 400 and height of 0 on a 600-row
    // target gives 400 by 600.
    if (w <= 0) w = tw;
    if (h <= 0) h = th;
    const int depth = DepthOf(background_);
    if (!EnsureWorkImage(depth)) return false;
    // Finds whether the stretched picture leaves part of the target bare. With x -10 and width 805
    // it ends at 795, short of an 800-column target. The sums are 64-bit because x and w together
    // may pass the int range.
    const bool uncovered = x > 0 || y > 0 || int64_t{x} + w < tw || int64_t{y} + h < th;
    // The fill must come before the stretch, which then paints over it.
    if (uncovered) FillWorkImage();
    const Size size{w, h};
    int result;
    if (depth == 32)
        result = workImage_->TvpglOp10(background_, 0, filter_, 255, 0, &size, x, y, &source);
    else if (filter_ & 0x0F)
        result = workImage_->BltStretchSmooth(background_, &size, x, y, &source);
    else
        result = workImage_->BltStretch(background_, &size, x, y, &source, 0);
    // The fill was skipped because the picture was to cover everything; after a failure old pixels
    // could remain, so it is done now.
    if (result != 0 && !uncovered) FillWorkImage();
    transformX_ = x;
    transformY_ = y;
    stretchSourceRect_ = source;
    stretchWidth_ = w;
    stretchHeight_ = h;
    // Stretch and rotation exclude each other: each clears the other's values, so the repeat
    // checks do not compare against a transform no longer shown.
    angle_ = 0;
    zoom_ = 0.0;
    InvalidateAll();
    return true;
}

// Works on 32-bit pictures only. Returns false when nothing changed or the rotation cannot be
// made.
bool Layer::SetBackgroundRotation(int32_t x, int32_t y, int32_t angle, double zoom) {
    if (!background_ || !target_ || DepthOf(background_) != 32) return false;
    if (workImage_ && x == transformX_ && y == transformY_ && angle == angle_ && zoom == zoom_) return false;
    PointD corners[4];
    // With no quad to draw, the rotation is dropped and the plain picture comes back; this still
    // counts as a change.
    if (!ComputeRotatedQuad(corners, x, y, angle, zoom, background_->GetWidth(), background_->GetHeight(), pivotX_,
                            pivotY_, nullptr, nullptr, nullptr, nullptr)) {
        FreeWorkImage();
        angle = 0;
        zoom = 0.0;
    } else {
        if (!EnsureWorkImage(32)) return false;
        const double points[8] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                                  corners[2].x, corners[2].y, corners[3].x, corners[3].y};
        // A failed draw leaves the background colour rather than a half-made picture.
        if (workImage_->TvpglOp11(background_, points, nullptr, 0, filter_, 255, 1, backgroundColor_, 0, nullptr) != 0)
            workImage_->FillArgbRect(backgroundColor_, nullptr);
        transformX_ = x;
        transformY_ = y;
    }
    angle_ = angle;
    zoom_ = zoom;
    stretchWidth_ = stretchHeight_ = 0;
    InvalidateAll();
    return true;
}

// Exchanges everything that describes the background, while targets, lists and dirty rects stay
// put. The work images change owner with their pointers, so each layer still deletes exactly the
// one it holds.
int Layer::SwapBackground(Layer* other, bool redrawNow) {
    if (!other) return 1;
    std::swap(background_, other->background_);
    std::swap(backgroundX_, other->backgroundX_);
    std::swap(backgroundY_, other->backgroundY_);
    std::swap(backgroundColor_, other->backgroundColor_);
    std::swap(workImage_, other->workImage_);
    std::swap(filter_, other->filter_);
    std::swap(transformX_, other->transformX_);
    std::swap(transformY_, other->transformY_);
    std::swap(stretchWidth_, other->stretchWidth_);
    std::swap(stretchHeight_, other->stretchHeight_);
    std::swap(stretchSourceRect_, other->stretchSourceRect_);
    std::swap(angle_, other->angle_);
    std::swap(zoom_, other->zoom_);
    std::swap(pivotX_, other->pivotX_);
    std::swap(pivotY_, other->pivotY_);
    if (redrawNow) {
        InvalidateAll();
        other->InvalidateAll();
    }
    return 0;
}

// Used when the whole target is about to be repainted, which makes the old rects needless. Hidden
// drawables are skipped and keep their flag and last rect.
void Layer::ForgetDrawn(DrawList* list) {
    if (!list) return;
    for (DrawListNode* n = list->Head(); n; n = n->next) {
        if (!n->drawable->IsVisible() || n->drawable->GetAlpha() == 0) continue;
        n->drawable->SetDirty(true);
        n->lastRect.left = -1;
    }
}

int Layer::InvalidateAll() {
    if (!target_) return 1;
    ForgetDrawn(&drawList_);
    ForgetDrawn(overlayList_);
    // One rect over the whole target replaces the smaller ones it contains.
    dirtyRects_.Clear();
    dirtyRects_.Add(Rect{0, 0, target_->GetWidth(), target_->GetHeight()});
    return 0;
}

// Null means the whole target. False means there is no target or nothing lies inside its clip
// rect.
bool Layer::InvalidateRect(const Rect* rect) {
    if (!target_) return false;
    Rect r = rect ? *rect : Rect{0, 0, target_->GetWidth(), target_->GetHeight()};
    if (!target_->ClipToClipRect(&r)) return false;
    dirtyRects_.Add(r);
    return true;
}

// Clips the caller's own rect in place. Unlike InvalidateRect it returns true even when nothing is
// left inside; false means no target.
bool Layer::InvalidateClippedRect(Rect* rect) {
    if (!target_) return false;
    if (target_->ClipToClipRect(rect)) dirtyRects_.Add(*rect);
    return true;
}

// Drops pending repaints but keeps the last rects, so a later move still cleans up the old place.
void Layer::ClearDirty() {
    for (DrawList* list : {&drawList_, overlayList_}) {
        if (!list) continue;
        for (DrawListNode* n = list->Head(); n; n = n->next) n->drawable->SetDirty(false);
    }
    dirtyRects_.Clear();
}

void Layer::Collect(DrawList* list) {
    if (!list) return;
    for (DrawListNode* n = list->Head(); n; n = n->next) {
        // The flag is taken before the bounds are read. A change from another thread after this
        // sets it again and is picked up by the next repaint.
        if (!n->drawable->TakeDirty()) continue;
        // A moved drawable needs two areas: where it was, to uncover the background, and where it
        // is now. Going from columns 10-20 to 30-40 adds both.
        if (n->HasLastRect()) dirtyRects_.Add(n->lastRect);
        Rect now;
        n->drawable->GetBounds(&now);
        if (target_->ClipToClipRect(&now)) {
            dirtyRects_.Add(now);
            n->lastRect = now;
        } else {
            // Nothing of it is on the target now, so there is no old area to repaint when it comes
            // back.
            n->lastRect.left = -1;
        }
    }
}

void Layer::CollectDirtyRects() {
    if (!target_) return;
    Collect(&drawList_);
    Collect(overlayList_);
    if (gMergeDirtyRects) dirtyRects_.Merge();
}

// A hidden background yields neither image nor fill, and PaintBackground then leaves the band
// alone. The work image is used at offset 0 because its transform already placed the picture.
Layer::BackgroundSource Layer::Background() const {
    BackgroundSource s;
    if (hideBackground) return s;
    if (workImage_) {
        s.image = workImage_;
    } else if (background_) {
        s.image = background_;
        s.x = backgroundX_;
        s.y = backgroundY_;
    } else {
        s.fill = true;
    }
    return s;
}

void Layer::PaintBackground(ImageSurface* into, const BackgroundSource& source, const Rect& band) const {
    if (source.image) {
        // A script may put the offset anywhere. Where the picture does not
        // reach, the band takes the background colour: left as it was, it would
        // keep whatever was drawn there last (a window hidden since, say).
        const int64_t left = int64_t{band.left} + source.x, top = int64_t{band.top} + source.y;
        const int64_t right = int64_t{band.right} + source.x, bottom = int64_t{band.bottom} + source.y;
        const Rect& c = *source.image->GetClipRectPtr();
        // The offset is added to target columns to find picture columns. With offset 100 and a
        // picture 640 wide, band 0-600 reads 100-700, so the colour goes down first and the
        // picture over it.
        if (left < c.left || top < c.top || right > c.right || bottom > c.bottom) FillBand(into, band);
        // Past this test the band overlaps the picture, which is what lets the wide edges be
        // narrowed to 32 bits.
        if (left >= c.right || right <= c.left || top >= c.bottom || bottom <= c.top) return;
        const Rect from{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
        into->Blt(source.image, band.left, band.top, &from, 0);
    } else if (source.fill) {
        FillBand(into, band);
    }
}

void Layer::FillBand(ImageSurface* into, const Rect& band) const {
    if (into->GetBitsPerPixel() == 32)
        into->FillArgbRect(backgroundColor_, &band);
    else
        into->Fill(static_cast<int>((backgroundColor_ >> 16) & 0xFF), 0, 0, &band);
}

// Walks from the tail, so the lowest priority is drawn last and ends up in front.
void Layer::DrawBand(ImageSurface* into, const DrawList* list, const Rect& band, int mode, int32_t tag) {
    for (const DrawListNode* n = list->Tail(); n; n = n->prev) {
        Drawable* d = n->drawable;
        if (!Selected(d, mode, tag) || !Meets(*d->GetBoundsPtr(), band)) continue;
        d->DrawClipped(into, band);
    }
}

// Appends in drawing order. The bounds are held by pointer, so no drawable may go away before the
// repaint ends.
void Layer::GatherShown(const DrawList* list) {
    for (const DrawListNode* n = list->Tail(); n; n = n->prev) {
        Drawable* d = n->drawable;
        if (!Selected(d, 0, 0)) continue;
        // A sprite writes each pixel from its own picture and that pixel alone,
        // so its pixels do not depend on the bands, unless it reads the target
        // (rows of later bands not yet repainted).
        // (A canvas holding the target shares its pixels: the test is by them.)
        const auto* sprite = dynamic_cast<const Sprite*>(d);
        const ImageBase* image = sprite ? sprite->GetImage() : nullptr;
        shown_.push_back({d, d->GetBoundsPtr(), image && image->GetBits() != target_->GetBits()});
    }
}

// Looks at the lists and not at visibility, so a list of hidden drawables still counts.
bool Layer::HasDrawables() const {
    return ListHasNodes(&drawList_, hideDrawList) || ListHasNodes(overlayList_, hideOverlayList);
}

template <class AfterBand>
void Layer::RepaintAll(bool banded, AfterBand afterBand) {
    // At least one dirty rect must be present, since the loop reads the first node before testing;
    // callers return early on an empty list.
    const BackgroundSource source = Background();
    // Drawing changes no drawable's visibility, opacity or place: look once per
    // repaint, and once per rect for the drawables that meet it (a drawable
    // meets a band only if it meets the band's rect).
    shown_.clear();
    if (!hideDrawList) GatherShown(&drawList_);
    // The overlay list is gathered second, so its drawables cover those of the layer's own list.
    if (overlayList_ && !hideOverlayList) GatherShown(overlayList_);
    DirtyRectNode* head = dirtyRects_.Head();
    DirtyRectNode* node = head;
    do {
        const Rect rect = node->ToRect();
        meeting_.clear();
        bool anyBand = true;
        for (const Shown& s : shown_) {
            if (!Meets(*s.bounds, rect)) continue;
            meeting_.push_back(s);
            anyBand = anyBand && s.anyBand;
        }
        // Under sprites alone the bands change no pixel, only the number of
        // calls: each band costs every sprite in it a clip and a kernel start.
        const int32_t step = !banded ? rect.Height()
                             : anyBand ? std::max(LayerBandHeight(rect.Width()), kSpriteBandRows)
                                       : LayerBandHeight(rect.Width());
        // For a rect 100 wide and 100 high the step is 64 under sprites alone, giving bands of 64
        // and 36 rows. With another kind of drawable it is 32, giving 32, 32, 32 and 4.
        for (int32_t top = rect.top; top < rect.bottom; top += step) {
            const Rect band{rect.left, top, rect.right, std::min(top + step, rect.bottom)};
            PaintBackground(target_, source, band);
            for (const Shown& m : meeting_)
                if (Meets(*m.bounds, band)) m.drawable->DrawClipped(target_, band);
            afterBand(rect, band);
        }
        // The nodes may form a ring, so the walk ends on coming back to the head as well as on
        // null.
        node = node->next;
    } while (node && node != head);
    dirtyRects_.Clear();
}

// Returns 0 after painting, -1 when nothing was dirty and 1 without a target. The painted rects
// are added to out, shifted by dx and dy and cut to clip, or to the target's size if clip is null.
int Layer::Redraw(DirtyRectList* out, const Rect* clip, int32_t dx, int32_t dy) {
    if (!target_) return 1;
    CollectDirtyRects();
    if (!dirtyRects_.Head()) return -1;
    const Rect limit = clip ? *clip : Rect{0, 0, target_->GetWidth(), target_->GetHeight()};
    RepaintAll(gBandedRedraw && HasDrawables(), [&](const Rect& r, const Rect& band) {
        // The callback runs for every band, but a rect is reported once, with the band that
        // reaches its bottom.
        if (!out || band.bottom != r.bottom) return;
        // Taken wide: a shift from a script's offset can be any 32-bit value.
        const Rect shifted = SaturatedShift(r, dx, dy);
        // With a limit of 800 columns, a rect at 0-50 shifted by 780 is reported as 780-800.
        const Rect moved{std::max(shifted.left, limit.left), std::max(shifted.top, limit.top),
                         std::min(shifted.right, limit.right), std::min(shifted.bottom, limit.bottom)};
        if (!moved.IsEmpty()) out->Add(moved);
    });
    return 0;
}

// The destination is the window if given, else the surface, else the caller's dc. Returns 1 when
// it cannot start, -1 with nothing to paint, and 2 when the surface's DC is not released properly.
int Layer::PresentToWindow(platform::HWND window, platform::HDC dc, platform::DirectDrawSurface* surface, int32_t x,
                           int32_t y) {
    if (!target_) return 1;
    CollectDirtyRects();
    if (!dirtyRects_.Head()) return -1;
    const platform::HDC from = target_->GetDC();
    if (!from) return 1;
    platform::HDC to = nullptr;
    if (window)
        to = platform::GetDC(window);
    else if (surface && platform::FAILED(surface->GetDC(&to)))
        to = nullptr;
    else if (!surface)
        to = dc;
    // Leaving here keeps the collected rects in the list, so the next attempt still paints them
    // although the drawables' flags are already taken.
    if (!to) return 1;
    RepaintAll(gBandedRedraw != 0, [&](const Rect&, const Rect& band) {
        platform::BitBlt(to, x + band.left, y + band.top, band.Width(), band.Height(), from, band.left, band.top,
                         platform::SRCCOPY);
    });
    int result = 0;
    // Only a DC obtained here is given back; one passed in stays the caller's.
    if (window)
        platform::ReleaseDC(window, to);
    else if (surface && platform::FAILED(surface->ReleaseDC(to)))
        result = 2;
    return result;
}

int Layer::PresentToSurface(platform::DirectDrawSurface* surface, uint32_t format, int32_t x, int32_t y) {
    if (!target_) return 1;
    CollectDirtyRects();
    if (!dirtyRects_.Head()) return -1;
    platform::DDSURFACEDESC2 desc{};
    // DirectDraw requires the structure's size to be filled in before Lock.
    desc.dwSize = sizeof desc;
    if (!surface || platform::FAILED(surface->Lock(nullptr, &desc, 0, nullptr))) return 1;
    const bool indexed = target_->GetBitsPerPixel() == 8;
    // An indexed target cannot be converted without a palette, so a missing one is set up first.
    // The surface is locked by now and must be unlocked on this exit too.
    if (indexed && !target_->GetPalette() && target_->SetPalette(nullptr, 256, 0) != 0) {
        surface->Unlock(nullptr);
        return 2;
    }
    // A band placed past the surface's edge is cut to it: the conversions write blindly.
    const Rect extent{0, 0, static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight)};
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    RepaintAll(gBandedRedraw != 0, [&](const Rect&, const Rect& band) {
        const Rect at{std::max(band.left + x, extent.left), std::max(band.top + y, extent.top),
                      std::min(band.right + x, extent.right), std::min(band.bottom + y, extent.bottom)};
        if (at.IsEmpty()) return;
        // Goes back from surface to target coordinates, so the cut also moves the source. With x
        // -20, band 0-100 lands at 0-80 and reads from column 20. Columns are one byte when
        // indexed and four otherwise.
        const uint8_t* row = target_->GetRowPointer(at.top - y);
        if (indexed)
            ConvertPal8ToFormat(format, bits, at.left, at.top, desc.lPitch, row + (at.left - x), target_->GetPitch(),
                                at.Width(), at.Height(), target_->GetPalette());
        else
            ConvertArgbToFormat(format, bits, at.left, at.top, desc.lPitch, row + (at.left - x) * 4,
                                target_->GetPitch(), at.Width(), at.Height());
    });
    surface->Unlock(nullptr);
    return 0;
}

// Draws the scene regardless of what is dirty and leaves the list of dirty rects alone. The image
// must match the target's size, since drawables keep target coordinates; a mismatch gives 2.
int Layer::RenderTo(ImageSurface* image, int mode, int32_t tag, bool withOverlay) {
    if (!image || !image->GetBits()) return 1;
    if (!target_ || image->GetWidth() != target_->GetWidth() || image->GetHeight() != target_->GetHeight()) return 2;
    const BackgroundSource source = Background();
    // A null entry stands for a list to skip. The overlay comes second and so lies in front.
    const DrawList* lists[2] = {hideDrawList ? nullptr : &drawList_,
                                withOverlay && !hideOverlayList ? overlayList_ : nullptr};
    const Rect whole{0, 0, image->GetWidth(), image->GetHeight()};
    if (gBandedRedraw) {
        const bool any = (lists[0] && !lists[0]->IsEmpty()) || (lists[1] && !lists[1]->IsEmpty());
        // With no drawables to lay over it, the background is painted in one step.
        const int32_t step = any ? LayerBandHeight(whole.Width()) : whole.Height();
        for (int32_t top = 0; top < whole.bottom; top += step) {
            const Rect band{0, top, whole.right, std::min(top + step, whole.bottom)};
            PaintBackground(image, source, band);
            for (const DrawList* list : lists)
                if (list) DrawBand(image, list, band, mode, tag);
        }
        return 0;
    }
    // Without banding, each selected drawable is drawn whole, one list after the other.
    PaintBackground(image, source, whole);
    for (const DrawList* list : lists) {
        if (!list) continue;
        for (const DrawListNode* n = list->Tail(); n; n = n->prev)
            if (Selected(n->drawable, mode, tag)) n->drawable->Draw(image, nullptr);
    }
    return 0;
}

}  // namespace pmk
