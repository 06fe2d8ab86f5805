/*
 * Builds, frames and hit-tests a text window whose pixels live in surface_ and are shown by
 * sprite_. Frame images enter through SetFrameImages or its surface variant, RenderBackground
 * mixes them with the background colour into composite_, and PaintFrame copies the result onto
 * surface_, in tiles when a grid is set. A grid has to be given before the images, since
 * SetFrameGrid refuses once frame_ is set. Create can run again at any time because it releases
 * the old surface first, while frame images outlive Release. Highlights are separate items in the
 * same draw list, so moves, priority and alpha must be passed on to them.
 */
#include "text_ui/text/TextWindowPart.h"

#include <algorithm>
#include <new>

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

// SetFrameImages compares mask1 with this array by address, not by content, so a caller has to
// pass kFrameNoFile itself.
char gNoFileName[] = "";
ImageSurface gNoFileSurface;

// Creation steps raise their code; the operation catches it and cleans up.
struct Failure {
    int code;
};
void Check(bool ok, int code) {
    if (!ok) throw Failure{code};
}

}  // namespace

const char* const kFrameNoFile = gNoFileName;
ImageSurface* const TextWindowPart::kFrameNoFileSurface = &gNoFileSurface;

TextWindowPart::TextWindowPart() = default;

// Release takes the sprite and the highlights out of the draw list before the members they use are
// destroyed. In a destructor these virtual calls run this class's versions, not those of a derived
// class.
TextWindowPart::~TextWindowPart() {
    Release();
    FreeFrameImages(false);
}

int TextWindowPart::GetX() const { return sprite_.GetX(); }
int TextWindowPart::GetY() const { return sprite_.GetY(); }

int TextWindowPart::MoveTo(int32_t x, int32_t y) {
    if (!IsCreated()) return 1;
    // The deltas are taken before SetPosition, because GetX and GetY read the sprite that is about
    // to move. They are computed in 64 bits since the distance between two int32 values can exceed
    // int32: from -10 to 2147483647 is 2147483657.
    const int32_t dx = SaturateToInt32(int64_t{x} - GetX());
    const int32_t dy = SaturateToInt32(int64_t{y} - GetY());
    sprite_.SetPosition(x, y);
    if (itemMapEnabled_) {
        for (auto& r : highlights_) r->MoveBy(dx, dy);
    }
    return 0;
}

void TextWindowPart::SetVisible(bool visible) {
    if (UiContainer* owner = GetOwner()) {
        // Focus is dropped only when hiding, but hover is cleared on showing as well.
        if (!visible && owner->IsFocused(this)) owner->SetFocus(nullptr);
        if (owner->IsHovered(this)) owner->ClearHover();
    }
    sprite_.SetVisible(visible);
    if (itemsLocked_) {
        // The index is held below both visibleHighlights_ and the size of the deque. Rectangles
        // kept from an item with more spans lie past that count and stay as they are.
        for (int32_t i = 0; i < visibleHighlights_ && static_cast<size_t>(i) < highlights_.size(); ++i) {
            highlights_[static_cast<size_t>(i)]->SetVisible(visible);
        }
    }
}

bool TextWindowPart::IsVisible() const { return sprite_.IsVisible(); }

// The first call inserts the sprite and fixes its group. Once the sprite is in a list only the
// priority changes, and the group argument is ignored. Returns 1 until Create has stored a list.
int TextWindowPart::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!list_) return 1;
    if (sprite_.GetOwnerList()) {
        list_->SetPriority(&sprite_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        list_->Insert(&sprite_, static_cast<uint32_t>(priority), group);
        sprite_.SetOwnerTag(group);
        group_ = group;
        SetGroupId(group);
    }
    if (itemMapEnabled_) {
        for (auto& r : highlights_) {
            if (r->GetOwnerList()) list_->SetPriority(r.get(), static_cast<uint32_t>(priority), keepIfSame);
        }
    }
    priority_ = priority;
    return 0;
}

int TextWindowPart::ApplyAlpha(int32_t alpha) {
    if (!IsCreated()) return 1;
    // Only the low 8 bits survive the cast, so alpha has to be within 0 to 255; 256 would act as
    // 0.
    sprite_.SetAlpha(static_cast<uint8_t>(alpha));
    if (itemMapEnabled_) {
        for (auto& r : highlights_) r->SetAlpha(static_cast<uint8_t>(alpha));
    }
    return 0;
}

int TextWindowPart::GetAlpha() const { return IsCreated() ? sprite_.GetAlpha() : 0; }

// Frees what Create made but keeps the frame images, the grid, list_, priority_ and group_, which
// is why FinishFrame and Recreate can hand the stored values straight back to Create.
void TextWindowPart::Release() {
    // Through the sprite: a list that went first has already let go of it.
    sprite_.RemoveFromList();
    // The sprite was given a pointer to surface_, so it lets go before the pixels are destroyed.
    sprite_.Reset();
    surface_.Destroy();
    itemMap_.reset();
    for (auto& r : highlights_) r->RemoveFromList();
    highlights_.clear();
    visibleHighlights_ = 0;
    width_ = 0;
    mainFont_ = nullptr;
    annotationFont_ = nullptr;
}

// Takes its size from width_ and height_, so those must be set first. The map is filled with 0,
// which ItemAtPoint reads as no item.
bool TextWindowPart::CreateItemMap() {
    itemMap_ = std::make_unique<ImageSurface>();
    if (itemMap_->Create(width_, height_, 8, 0) != 0) return false;
    itemMap_->FillRect(0, 0, 0, nullptr, nullptr);
    return true;
}

// The arguments are checked before Release, so a call refused with 1 leaves an existing window
// untouched. Any later failure releases everything and leaves the window without a surface.
int TextWindowPart::Create(DrawList* list, int32_t priority, int32_t width, int32_t height, int32_t x, int32_t y,
                           FontBase* main, FontBase* annotation, int32_t group) {
    if (!list || !main) return 1;
    if (!frame_ && (width <= 0 || height <= 0)) return 1;
    Release();
    try {
        // A frame without a grid dictates the window size, and the width and height passed in are
        // replaced.
        if (frame_ && tileWidth_ == 0) {
            width = frame_->GetWidth();
            height = frame_->GetHeight();
        }
        Check(surface_.Create(width, height, 32, 0) == 0, 2);
        surface_.SetHasAlpha(true);
        Rect whole{0, 0, width, height};
        Check(sprite_.SetImage(&surface_, &whole, x, y) == 0, -1);
        sprite_.SetBlendMode(2);
        width_ = width;
        height_ = height;
        if (itemMapEnabled_) Check(CreateItemMap(), 3);
        // SetPriority works on list_, so the list is stored first. Release has already taken the
        // sprite out of any list, so the call goes through the insert branch and applies the
        // group.
        list_ = list;
        Check(SetPriority(priority, group, true) == 0, -1);
        mainFont_ = main;
        annotationFont_ = annotation;
        RefreshWrapThreshold();
        ClearPage(true);
    } catch (const Failure& f) {
        Release();
        return f.code;
    } catch (const std::bad_alloc&) {
        Release();
        return -1;
    }
    return 0;
}

// The fonts are stored even when the result is -1, which only says that there is no surface to
// repaint yet. The annotation font may be null; the main font may not.
int TextWindowPart::SetFonts(FontBase* main, FontBase* annotation, bool repaint) {
    if (!main) return 1;
    mainFont_ = main;
    annotationFont_ = annotation;
    if (!IsCreated()) return -1;
    RefreshWrapThreshold();
    if (repaint) ClearPage(true);
    return 0;
}

// frame_ and the other raw pointers refer to images held by composite_ and the owned pointers, so
// both sets are cleared together. The grid stays, and with frame_ null SetFrameGrid accepts a new
// one.
void TextWindowPart::FreeFrameImages(bool repaint) {
    frame_ = nullptr;
    composite_.reset();
    picture_ = nullptr;
    mask1_ = nullptr;
    mask0_ = nullptr;
    ownedPicture_.reset();
    ownedMask1_.reset();
    ownedMask0_.reset();
    mask1Present_ = false;
    pictureName_.clear();
    mask1Name_.clear();
    mask0Name_.clear();
    if (repaint && IsCreated()) ClearPage(true);
}

// Throws Failure instead of returning an error, so it must run inside the try block of its caller.
// With recreate false the frame is ready but the window surface is not repainted here.
int TextWindowPart::FinishFrame(bool recreate) {
    if (tileWidth_ > 0) {
        // The right and bottom edges are what remains after the first edge and one tile: a frame
        // 36 wide with left 10 and tile 16 leaves 10.
        rightWidth_ = frame_->GetWidth() - leftWidth_ - tileWidth_;
        bottomHeight_ = frame_->GetHeight() - topHeight_ - tileHeight_;
        // A frame smaller than its grid would give negative edges.
        Check(rightWidth_ >= 0 && bottomHeight_ >= 0, -1);
    }
    RenderBackground(true, true, true);
    if (IsCreated() && recreate) {
        // The fonts and position are passed by value, so they survive the Release inside Create
        // that clears the members. Without a grid Create replaces the 0, 0 with the frame's size.
        Check(Create(list_, priority_, 0, 0, GetX(), GetY(), mainFont_, annotationFont_, group_) == 0, 9);
    }
    return 0;
}

// Returns 0, or 1 with no image named, 2 or 3 when loading mask1 or sizing the composite from it
// fails, 4 or 5 likewise for mask0, 6 or 7 for the picture, 8 for a picture without masks, 9 when
// re-creation fails and -1 otherwise. The old frame is freed first, so it is gone even after a
// failure.
int TextWindowPart::SetFrameImages(const char* picture, const char* mask1, const char* mask0, bool recreate) {
    FreeFrameImages(false);
    if (!picture && !mask1 && !mask0) return 1;
    try {
        composite_ = std::make_unique<ImageSurface>();
        if (mask1) {
            mask1Present_ = true;
            if (mask1 != kFrameNoFile) {
                mask1Name_ = mask1;
                ownedMask1_ = std::make_unique<ImageSurface>();
                Check(ownedMask1_->LoadImage8(mask1, nullptr, 0, 0) == 0, 2);
                mask1_ = ownedMask1_.get();
                Check(composite_->Create(mask1_->GetWidth(), mask1_->GetHeight(), 32, 0) == 0, 3);
            }
        }
        if (mask0) {
            mask0Name_ = mask0;
            ownedMask0_ = std::make_unique<ImageSurface>();
            Check(ownedMask0_->LoadImage8(mask0, nullptr, 0, 0) == 0, 4);
            mask0_ = ownedMask0_.get();
            // mask1 has the first say on the composite's size. If it is present without a file,
            // the size is left for the picture to give.
            if (!mask1Present_) Check(composite_->Create(mask0_->GetWidth(), mask0_->GetHeight(), 32, 0) == 0, 5);
        }
        if (picture) {
            pictureName_ = picture;
            if (mask1Present_ || mask0_) {
                ownedPicture_ = std::make_unique<ImageSurface>();
                Check(ownedPicture_->LoadImage(picture, nullptr, 0, 0) == 0, 6);
                picture_ = ownedPicture_.get();
                // Still without pixels only when mask1 was kFrameNoFile, since a loaded mask has
                // already set the size.
                if (!composite_->GetBits()) {
                    Check(composite_->Create(picture_->GetWidth(), picture_->GetHeight(), 32, 0) == 0, 7);
                }
                composite_->SetHasAlpha(true);
            } else {
                // picture_ stays null here, so RenderBackground finds nothing to mix and the
                // picture is shown as loaded.
                Check(composite_->LoadImage(picture, nullptr, 0, 0) == 0, 8);
            }
        }
        // Catches kFrameNoFile given without a picture: nothing has sized the composite, and the
        // result is -1.
        Check(composite_->GetBits() != nullptr, -1);
        frame_ = composite_.get();
        ++frameSerial_;
        return FinishFrame(recreate);
    } catch (const Failure& f) {
        FreeFrameImages(true);
        return f.code;
    } catch (const std::bad_alloc&) {
        FreeFrameImages(true);
        return -1;
    }
}

int TextWindowPart::SetFrameImagesFromSurfaces(ImageSurface* picture, ImageSurface* mask1, ImageSurface* mask0,
                                               bool recreate) {
    // The old images go before the new ones are copied, so the arguments must not be this window's
    // own frame images.
    FreeFrameImages(false);
    auto has = [](ImageSurface* s) { return s && s != kFrameNoFileSurface && s->GetBits(); };
    const bool noFileMask1 = mask1 == kFrameNoFileSurface && has(picture);
    if (!has(picture) && !has(mask1) && !noFileMask1 && !has(mask0)) return 1;
    // The window draws from its own copies: the caller may free or reuse its pictures
    // (a window's plate wears the window's frame, which the next run frees).
    auto copy = [](ImageSurface* source, std::unique_ptr<ImageSurface>* owned) {
        *owned = std::make_unique<ImageSurface>();
        Check((*owned)->CreateCopy(source, 0) == 0, -1);
        return owned->get();
    };
    try {
        composite_ = std::make_unique<ImageSurface>();
        // Here mask0 is handled first and sets the composite's size, whereas in SetFrameImages a
        // loaded mask1 does.
        if (has(mask0)) {
            mask0_ = copy(mask0, &ownedMask0_);
            Check(composite_->Create(mask0_->GetWidth(), mask0_->GetHeight(), 32, 0) == 0, 5);
        }
        if (has(mask1) || noFileMask1) {
            mask1Present_ = true;
            if (has(mask1)) {
                mask1_ = copy(mask1, &ownedMask1_);
                if (!composite_->GetBits()) {
                    Check(composite_->Create(mask1_->GetWidth(), mask1_->GetHeight(), 32, 0) == 0, 3);
                }
            }
        }
        if (has(picture)) {
            if (mask1Present_ || mask0_) {
                picture_ = copy(picture, &ownedPicture_);
                if (!composite_->GetBits()) {
                    Check(composite_->Create(picture_->GetWidth(), picture_->GetHeight(), 32, 0) == 0, 7);
                }
                composite_->SetHasAlpha(true);
                frame_ = composite_.get();
            } else {
                // A picture alone needs no mixing, so its copy becomes the frame. Without a
                // composite RenderBackground returns at once.
                composite_.reset();
                frame_ = copy(picture, &ownedPicture_);
            }
        } else {
            frame_ = composite_.get();
        }
        ++frameSerial_;
        return FinishFrame(recreate);
    } catch (const Failure& f) {
        FreeFrameImages(true);
        return f.code;
    } catch (const std::bad_alloc&) {
        FreeFrameImages(true);
        return -1;
    }
}

// Style 1 works with mask1 and style 0 with mask0; other styles leave the composite as it is. The
// flags tell what changed since the last pass, so that only the affected channels are rebuilt.
// FinishFrame sets all three for new images.
void TextWindowPart::RenderBackground(bool styleChanged, bool colourChanged, bool alphaChanged) {
    ImageSurface* c = composite_.get();
    if (!c || !c->GetBits()) return;
    const int r = (backgroundColour_ >> 16) & 0xFF;
    const int g = (backgroundColour_ >> 8) & 0xFF;
    const int b = backgroundColour_ & 0xFF;
    const bool colourOnly = colourChanged && !styleChanged && !alphaChanged;
    const uint32_t clear = backgroundColour_ & 0xFFFFFF;  // alpha 0
    if (backgroundStyle_ == 1) {
        if (mask1Present_) {
            // The mask's alpha is still in the composite from the previous pass, so only red,
            // green and blue are replaced.
            if (colourOnly) {
                c->FillRgbRect(r, g, b, nullptr);
            } else {
                if (picture_ || colourChanged) c->FillArgbRect(clear, nullptr);
                // The mask is copied afresh before the opacity is applied; otherwise each change
                // of opacity would scale the already scaled alpha again.
                if (mask1_) c->BltAlphaChannel(mask1_, 0, 0, nullptr, 0);
                if (backgroundAlpha_ < 255) c->AdjustAlpha(backgroundAlpha_, nullptr);
            }
            // Blended after AdjustAlpha, so the background opacity fades the coloured plate and
            // not the picture.
            if (picture_) c->BltAlphaOver(picture_, 255, 0, 0, nullptr);
        } else if (alphaChanged && picture_) {
            // Restores the picture's pixels first, so opacity changes do not add up.
            c->Blt(picture_, 0, 0, nullptr, 0);
            if (backgroundAlpha_ < 255) c->AdjustAlpha(backgroundAlpha_, nullptr);
        }
    } else if (backgroundStyle_ == 0 && mask0_) {
        if (colourOnly) {
            c->FillRgbRect(r, g, b, nullptr);
        } else {
            if (styleChanged || colourChanged) c->FillArgbRect(clear, nullptr);
            c->BltAlphaChannel(mask0_, 0, 0, nullptr, 0);
            if (backgroundAlpha_ < 255) c->AdjustAlpha(backgroundAlpha_, nullptr);
        }
    }
}

// A refused call leaves the old grid in place. A nonzero tileWidth_ is what Create, PaintFrame and
// Resize take as the sign of a grid; the right and bottom edges follow in FinishFrame.
bool TextWindowPart::SetFrameGrid(int32_t left, int32_t top, int32_t tileWidth, int32_t tileHeight) {
    // A tile below 1 would never advance the tiling loops.
    if (frame_ || tileWidth < 1 || tileHeight < 1 || left < 0 || top < 0) return false;
    leftWidth_ = left;
    topHeight_ = top;
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    return true;
}

// Returns -1 when nothing changed and -2 when the values were stored but there is no surface yet.
// The top byte of the colour is ignored, so 0xFF102030 equals 0x102030.
int TextWindowPart::SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) {
    const bool styleChanged = style != backgroundStyle_;
    const bool colourChanged = (colour & 0xFFFFFF) != (backgroundColour_ & 0xFFFFFF);
    const bool alphaChanged = alpha != backgroundAlpha_;
    if (!styleChanged && !colourChanged && !alphaChanged) return -1;
    backgroundStyle_ = style;
    backgroundColour_ = colour & 0xFFFFFF;
    backgroundAlpha_ = alpha;
    RenderBackground(styleChanged, colourChanged, alphaChanged);
    if (!IsCreated()) return -2;
    if (repaint) ClearPage(true);
    return 0;
}

// All four values are distances inward from the window's edges, not coordinates; HitTestFrame
// subtracts the right and bottom ones from the window size.
void TextWindowPart::SetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) {
    marginLeft_ = HeldTextNumber(left);
    marginTop_ = HeldTextNumber(top);
    marginRight_ = HeldTextNumber(right);
    marginBottom_ = HeldTextNumber(bottom);
    UpdateWrapThreshold();
    if (repaint && IsCreated()) ClearPage(true);
}

void TextWindowPart::SetSpacing(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) {
    spacingLeft_ = HeldTextNumber(left);
    spacingTop_ = HeldTextNumber(top);
    spacingRight_ = HeldTextNumber(right);
    spacingBottom_ = HeldTextNumber(bottom);
    if (repaint && IsCreated()) ClearPage(true);
}

// Drops the frame, so the window comes back with the plain background colour at the same place,
// priority and fonts. A size below 1 gives 3, after the frame images have gone.
int TextWindowPart::Recreate(int32_t width, int32_t height) {
    if (!IsCreated()) return 1;
    FreeFrameImages(false);
    if (Create(list_, priority_, width, height, GetX(), GetY(), mainFont_, annotationFont_, group_) != 0) return 3;
    return 0;
}

int TextWindowPart::EnableItemMap(bool on, bool repaint) {
    // Stored even without a surface, so that a later Create makes the map.
    itemMapEnabled_ = on;
    if (!IsCreated()) return 0;
    itemMap_.reset();
    if (on) {
        try {
            if (!CreateItemMap()) return 1;
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    if (repaint) ClearPage(true);
    return 0;
}

int TextWindowPart::Resize(int32_t width, int32_t height, bool inPlace) {
    if (width < 1 || height < 1 || tileWidth_ == 0 || !frame_) return 1;
    for (auto& r : highlights_) r->RemoveFromList();
    highlights_.clear();
    visibleHighlights_ = 0;
    // Rounds the inner width up to whole tiles: with edges of 10 and 10 and a tile of 16, width
    // 110 leaves 90, which is 5 tiles and a rest, so 6 tiles are used and the width becomes 116.
    if (tileWidth_ > 1 && (width - leftWidth_ - rightWidth_) % tileWidth_ != 0) {
        width = leftWidth_ + rightWidth_ + tileWidth_ * ((width - leftWidth_ - rightWidth_) / tileWidth_ + 1);
    }
    if (tileHeight_ > 1 && (height - topHeight_ - bottomHeight_) % tileHeight_ != 0) {
        height = topHeight_ + bottomHeight_ + tileHeight_ * ((height - topHeight_ - bottomHeight_) / tileHeight_ + 1);
    }
    const int32_t x = GetX();
    const int32_t y = GetY();
    // Read before the sprite gets its new image and set again afterwards, so the window keeps its
    // opacity.
    const int opacity = sprite_.GetAlpha();
    if (inPlace) {
        if (surface_.Resize(width, height) != 0) return 3;
    } else if (surface_.Create(width, height, 32, 0) != 0) {
        return 2;
    }
    surface_.SetHasAlpha(true);
    Rect whole{0, 0, width, height};
    sprite_.SetImage(&surface_, &whole, x, y);
    sprite_.SetBlendMode(2);
    sprite_.SetAlpha(static_cast<uint8_t>(opacity));
    width_ = width;
    height_ = height;
    // The map must match the surface pixel for pixel. It is cleared because its marks belong to
    // the old layout.
    if (itemMap_) {
        if (inPlace) {
            if (itemMap_->Resize(width, height) != 0) return 5;
        } else if (itemMap_->Create(width, height, 8, 0) != 0) {
            return 4;
        }
        itemMap_->FillRect(0, 0, 0, nullptr, nullptr);
    }
    RefreshWrapThreshold();
    ClearPage(true);
    return 0;
}

bool TextWindowPart::IsPlainFrame() const { return !mask1Present_ && !mask0_ && frame_ && !frame_->HasAlpha(); }

// Corners are copied once, edges repeat along one axis and the centre along both. Loops step by
// whole tiles and do not clip the last one, so an exact fit depends on the rounding in Resize: at
// width 116 with edges of 10, tiles of 16 start at 10 and end at 106.
void TextWindowPart::PaintNineSlice() {
    const ImageSurface* f = frame_;
    const int32_t fw = f->GetWidth(), fh = f->GetHeight();
    const int32_t l = leftWidth_, t = topHeight_, r = rightWidth_, b = bottomHeight_;
    const int32_t tw = tileWidth_, th = tileHeight_;
    const int32_t w = width_, h = height_;
    auto copy = [&](int32_t sl, int32_t st, int32_t sr, int32_t sb, int32_t x, int32_t y) {
        Rect src{sl, st, sr, sb};
        surface_.Blt(f, x, y, &src, 0);
    };
    copy(0, 0, l, t, 0, 0);
    for (int32_t x = l; x < w - r; x += tw) {
        copy(l, 0, l + tw, t, x, 0);
        copy(l, fh - b, l + tw, fh, x, h - b);
    }
    copy(fw - r, 0, fw, t, w - r, 0);
    copy(0, fh - b, l, fh, 0, h - b);
    copy(fw - r, fh - b, fw, fh, w - r, h - b);
    for (int32_t y = t; y < h - b; y += th) {
        copy(0, t, l, t + th, 0, y);
        copy(fw - r, t, fw, t + th, w - r, y);
    }
    // A centre of one pixel is a flat colour, so one fill replaces a copy for each pixel.
    if (tw == 1 && th == 1) {
        Rect centre{l, t, w - r, h - b};
        surface_.FillArgbRect(f->GetPixel(l, t), &centre);
    } else {
        for (int32_t y = t; y < h - b; y += th) {
            for (int32_t x = l; x < w - r; x += tw) copy(l, t, l + tw, t + th, x, y);
        }
    }
}

void TextWindowPart::PaintFrame() {
    const bool plain = IsPlainFrame();
    if (frame_ && tileWidth_ != 0) {
        // The fill must come first, because the inversion at the end relies on alpha 255 wherever
        // no pixel is copied.
        if (plain) surface_.FillArgbRect(0xFF000000u, nullptr);
        PaintNineSlice();
    } else if (frame_) {
        if (plain) surface_.FillArgbRect(0xFF000000u, nullptr);
        surface_.Blt(frame_, 0, 0, nullptr, 0);
    } else {
        // Opacity 128 with colour 0x102030 gives 0x80102030, while opacity 0 gives plain 0 with
        // the colour dropped. The cast comes before the shift so that values from 128 up do not
        // reach the sign bit of an int.
        surface_.FillArgbRect(backgroundAlpha_ ? static_cast<uint32_t>(backgroundAlpha_) << 24 | backgroundColour_ : 0,
                              nullptr);
        return;
    }
    // Copied pixels of an image without alpha have alpha 0, skipped key pixels keep the fill's 255:
    // inverting the alpha makes the first opaque and the holes transparent.
    if (plain) surface_.Invert(2, nullptr);
}

// Resets the page state and paints the empty frame; items and their marks do not survive it. It
// also works without a surface, when only the state is reset.
void TextWindowPart::Redraw() {
    previousChar_[0] = previousChar_[1] = 0;
    pageStart_ = true;
    if (IsCreated()) PaintFrame();
    if (itemMap_ && itemMap_->GetBits() && !items_.empty()) itemMap_->FillRect(0, 0, 0, nullptr, nullptr);
    if (!items_.empty()) {
        // Unlocking comes first because ShowItemHighlight does nothing while items are locked, and
        // the highlights must be hidden before their items are cleared.
        SetItemsLocked(false);
        ShowItemHighlight(hoverIndex_, false);
        ClearItems();
    }
    hoverIndex_ = -1;
    SuppressHover();
    lastLine_ = false;
    UpdateLineHeight();
    if (IsCreated()) {
        surface_.MarkWholeImage();
        sprite_.SetDirty(true);
    }
}

bool TextWindowPart::HitTestFrame(int32_t x, int32_t y) {
    if (!frame_ || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // The text area does not count as frame: with width 200 and side margins of 10, x from 10 to
    // 189 lies inside it.
    if (x >= marginLeft_ && y >= marginTop_ && x < width_ - marginRight_ && y < height_ - marginBottom_) return false;
    uint32_t alpha = 255;
    // The image is sampled at window coordinates. Points beyond it, as in a window larger than its
    // frame image, count as opaque.
    if (x < frame_->GetWidth() && y < frame_->GetHeight()) alpha = frame_->GetPixel(x, y) >> 24;
    return alpha >= frameDragAlpha_;
}

// Marks the newest item, because the current count equals its index plus 1. The item must
// therefore be added before its area is marked.
void TextWindowPart::MarkItemArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!itemMap_ || !itemMap_->GetBits()) return;
    // The map holds item number + 1 in 8 bits: items past 255 stay unmarked rather than
    // wrapping onto the first ones.
    const int32_t value = ItemCount();
    if (value < 1 || value > 255) return;
    Rect rect{x, y, x + w, y + h};
    itemMap_->FillRect(value, 0, 0, &rect, nullptr);
}

int TextWindowPart::ItemAtPoint(int32_t x, int32_t y) {
    if (hoverSuppressed_ || !itemMap_ || !itemMap_->GetBits()) return -1;
    const uint32_t v = itemMap_->GetPixel(x, y);
    if (v == kNoColorKey || v == 0) return -1;
    // Undoes the offset of MarkItemArea: map value 3 is item 2.
    return static_cast<int>(v) - 1;
}

// The rectangles are a pool that grows to the largest span count needed and is reused until
// Release or Resize. Showing does not hide rectangles beyond the item's own spans, so a longer
// highlight has to be hidden first.
void TextWindowPart::ShowItemHighlight(int32_t n, bool show) {
    if (itemsLocked_) return;
    if (!show) {
        for (auto& r : highlights_) r->SetVisible(false);
        visibleHighlights_ = 0;
        return;
    }
    const TextItem* item = Item(n);
    if (!item || !list_) return;
    try {
        while (highlights_.size() < item->spans.size()) {
            auto rect = std::make_unique<RectItem>();
            // Hidden before it enters the list, so it is not shown before Setup gives it a size
            // and place.
            rect->SetVisible(false);
            if (list_->Insert(rect.get(), static_cast<uint32_t>(priority_), group_) != DrawList::kOk) return;
            rect->SetOwnerTag(group_);
            highlights_.push_back(std::move(rect));
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t i = 0; i < item->spans.size(); ++i) {
        const TextItemSpan& s = item->spans[i];
        RectItem& r = *highlights_[i];
        // Spans are relative to the window, so its position is added, in 64 bits to avoid
        // overflow.
        r.Setup(s.width, s.height, item->highlight, SaturateToInt32(int64_t{GetX()} + s.x),
                SaturateToInt32(int64_t{GetY()} + s.y));
        r.SetVisible(true);
    }
    visibleHighlights_ = static_cast<int32_t>(item->spans.size());
}

}  // namespace pmk
