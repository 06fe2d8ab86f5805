/*
 * Draws and lays out a column of text rows, each a sprite showing one cell of a wide image in
 * which the row's looks are drawn side by side. Backgrounds come either from pictures and masks
 * composed by FramePictures or from a plain fill. SetLayout or SetDrawList comes first, because
 * AddRow needs a draw list and a font; AddRow then builds the image, records the item, draws its
 * states and lays the list out again. SetBackground recomposes the backgrounds and redraws
 * existing rows, while SetRowState just moves a sprite's source rectangle to another cell.
 */
#include "text_ui/controls/TextViewWidget.h"

#include <algorithm>
#include <new>

#include "display/scene/DrawList.h"
#include "framework/core/BitArray.h"
#include "framework/core/Saturate.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {

namespace {

// Thrown by Check and caught inside FramePictures::Load and Use, which turn the code into their
// return value, so it doesn't leave those two methods.
struct Failure {
    int code;
};
void Check(bool ok, int code) {
    if (!ok) throw Failure{code};
}

// The top byte is dropped: 0x80FF8000 gives 255, 128, 0.
Rgb ToRgb(uint32_t c) {
    return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

}  // namespace

// --- FramePictures -------------------------------------------------------------

void FramePictures::Free() {
    composite.reset();
    ownedPicture.reset();
    ownedMask1.reset();
    ownedMask0.reset();
    picture = mask1 = mask0 = nullptr;
    mask1Present = false;
    image = nullptr;
}

// The composite takes its size from the first source that is there, in the order mask 1, mask 0,
// picture. Any failure frees everything loaded so far. Codes are shifted by base so the caller can
// tell the frames apart: a mask 1 that fails to load is 2 for a row and, with base 7, 9 for a
// header. Negative codes are not shifted.
int FramePictures::Load(const char* pictureName, const char* mask1Name, const char* mask0Name, int base) {
    Free();
    try {
        composite = std::make_unique<ImageSurface>();
        if (mask1Name) {
            mask1Present = true;
            // kFrameNoFile is compared by address, not by text. It marks mask 1 as present without
            // loading one, which selects the mask 1 branch in Render while mask1 stays null.
            if (mask1Name != kFrameNoFile) {
                ownedMask1 = std::make_unique<ImageSurface>();
                Check(ownedMask1->LoadImage8(mask1Name, nullptr, 0, 0) == 0, 2);
                mask1 = ownedMask1.get();
                Check(composite->Create(mask1->GetWidth(), mask1->GetHeight(), 32, 0) == 0, 3);
            }
        }
        if (mask0Name) {
            ownedMask0 = std::make_unique<ImageSurface>();
            Check(ownedMask0->LoadImage8(mask0Name, nullptr, 0, 0) == 0, 4);
            mask0 = ownedMask0.get();
            if (!composite->GetBits()) Check(composite->Create(mask0->GetWidth(), mask0->GetHeight(), 32, 0) == 0, 5);
        }
        if (pictureName) {
            // With a mask the picture is kept apart, since Render has to lay it over a fresh fill
            // each time. Without one it is loaded straight into the composite and picture stays
            // null, so Render leaves its pixels as loaded.
            if (mask1Present || mask0) {
                ownedPicture = std::make_unique<ImageSurface>();
                Check(ownedPicture->LoadImage(pictureName, nullptr, 0, 0) == 0, 6);
                picture = ownedPicture.get();
                if (!composite->GetBits()) {
                    Check(composite->Create(picture->GetWidth(), picture->GetHeight(), 32, 0) == 0, 7);
                }
                composite->SetHasAlpha(true);
            } else {
                Check(composite->LoadImage(pictureName, nullptr, 0, 0) == 0, 8);
            }
        }
        // Reached without pixels when, for instance, kFrameNoFile was the sole name given, so that
        // nothing supplied a size.
        Check(composite->GetBits() != nullptr, -1);
        image = composite.get();
        return 0;
    } catch (const Failure& f) {
        Free();
        return f.code < 0 ? f.code : f.code + base;
    } catch (const std::bad_alloc&) {
        Free();
        return -1;
    }
}

// Works as Load does, but from surfaces; one that is null or has no pixels counts as not given.
// The old content is freed even when the result is 1.
int FramePictures::Use(ImageSurface* pictureImage, ImageSurface* mask1Image, ImageSurface* mask0Image, int base) {
    Free();
    auto has = [](ImageSurface* s) { return s && s->GetBits(); };
    if (!has(pictureImage) && !has(mask1Image) && !has(mask0Image)) return 1;
    // Copies: the list rebuilds its rows from them long after the caller may have freed its pictures.
    auto copy = [](ImageSurface* source, std::unique_ptr<ImageSurface>* owned) {
        *owned = std::make_unique<ImageSurface>();
        Check((*owned)->CreateCopy(source, 0) == 0, 5);
        return owned->get();
    };
    try {
        composite = std::make_unique<ImageSurface>();
        if (has(mask1Image)) {
            mask1Present = true;
            mask1 = copy(mask1Image, &ownedMask1);
            Check(composite->Create(mask1->GetWidth(), mask1->GetHeight(), 32, 0) == 0, 3);
        }
        if (has(mask0Image)) {
            mask0 = copy(mask0Image, &ownedMask0);
            if (!composite->GetBits()) Check(composite->Create(mask0->GetWidth(), mask0->GetHeight(), 32, 0) == 0, 5);
        }
        if (has(pictureImage)) {
            if (mask1 || mask0) {
                picture = copy(pictureImage, &ownedPicture);
                if (!composite->GetBits()) {
                    Check(composite->Create(picture->GetWidth(), picture->GetHeight(), 32, 0) == 0, 5);
                }
                composite->SetHasAlpha(true);
                image = composite.get();
            } else {
                // A picture without masks needs no composing: the copy itself is shown, and the
                // null composite makes Render return at once.
                composite.reset();
                image = copy(pictureImage, &ownedPicture);
            }
        } else {
            image = composite.get();
        }
        return 0;
    } catch (const Failure& f) {
        Free();
        return f.code + base;
    } catch (const std::bad_alloc&) {
        Free();
        return -1;
    }
}

// Brings the composite up to date for a style, colour and alpha; the three flags say what differs
// from the last call, so that unchanged steps can be skipped. Style 1 uses mask 1 and the picture,
// style 0 uses mask 0 alone, and other styles leave the pixels as they are.
void FramePictures::Render(uint8_t style, uint32_t colour, uint8_t alpha, bool styleChanged, bool colourChanged,
                           bool alphaChanged) {
    ImageSurface* c = composite.get();
    if (!c || !c->GetBits()) return;
    const int r = (colour >> 16) & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int b = colour & 0xFF;
    // When the colour alone changed, the alpha channel from the earlier call still holds, so the
    // RGB part is refilled without going through the mask again.
    const bool colourOnly = colourChanged && !styleChanged && !alphaChanged;
    const uint32_t clear = colour & 0xFFFFFF;
    if (style == 1) {
        if (mask1Present) {
            if (colourOnly) {
                c->FillRgbRect(r, g, b, nullptr);
            } else {
                // The fill has alpha 0 and the mask then supplies the alpha channel. It is also
                // needed when the colour is unchanged but there is a picture, because the picture
                // blended in last time must be wiped first.
                if (picture || colourChanged) c->FillArgbRect(clear, nullptr);
                // The channel is copied afresh from the mask before AdjustAlpha, so that
                // successive alpha changes don't pile up on each other.
                if (mask1) c->BltAlphaChannel(mask1, 0, 0, nullptr, 0);
                if (alpha < 255) c->AdjustAlpha(alpha, nullptr);
            }
            if (picture) c->BltAlphaOver(picture, 255, 0, 0, nullptr);
        } else if (alphaChanged && picture) {
            // Starts again from the untouched picture for the same reason: adjusting the composite
            // in place would apply the new alpha on top of the old one.
            c->Blt(picture, 0, 0, nullptr, 0);
            if (alpha < 255) c->AdjustAlpha(alpha, nullptr);
        }
    } else if (style == 0 && mask0) {
        if (colourOnly) {
            c->FillRgbRect(r, g, b, nullptr);
        } else {
            if (styleChanged || colourChanged) c->FillArgbRect(clear, nullptr);
            c->BltAlphaChannel(mask0, 0, 0, nullptr, 0);
            if (alpha < 255) c->AdjustAlpha(alpha, nullptr);
        }
    }
}

// --- TextViewWidget ------------------------------------------------------------

TextViewWidget::~TextViewWidget() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
    RemoveAllRows();
    FreeImages();
}

// Rows without a picture have two cells, normal and hover. A picture may have a single cell, which
// BuildRowImage doubles, so code that draws states takes at least 2.
int32_t TextViewWidget::Cells() const { return row_.Any() ? cells_ : 2; }

// The division rounds down: a picture 200 wide with 3 cells gives cells of 66, and the last two
// columns are not used.
int32_t TextViewWidget::CellWidth() const {
    if (!row_.Any()) return plainCellWidth_;
    return cells_ > 1 ? row_.image->GetWidth() / cells_ : row_.image->GetWidth();
}

int32_t TextViewWidget::CellHeight() const { return row_.Any() ? row_.image->GetHeight() : plainCellHeight_; }

// Hiding a focused list also gives up the owner's focus. Hover is cleared on showing as well as on
// hiding. Without rows nothing happens, not even for the header and footer.
void TextViewWidget::SetVisible(bool visible) {
    if (rowSprites_.empty()) return;
    UiContainer* owner = GetOwner();
    if (owner && !visible && owner->IsFocused(this)) owner->SetFocus(nullptr);
    if (owner && owner->IsHovered(this)) owner->ClearHover();
    const uint8_t v = visible ? 1 : 0;
    if (headerSprite_) headerSprite_->SetVisible(v);
    for (auto& s : rowSprites_) s->SetVisible(v);
    if (footerSprite_) footerSprite_->SetVisible(v);
}

int TextViewWidget::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (rowSprites_.empty() || !drawList_) return 1;
    // A sprite already in a list is re-prioritised through that list and keeps its group; group
    // applies just to sprites inserted here.
    auto place = [&](Sprite* s) {
        if (!s) return;
        if (s->GetOwnerList()) {
            s->GetOwnerList()->SetPriority(s, static_cast<uint32_t>(priority), keepIfSame);
        } else {
            drawList_->Insert(s, static_cast<uint32_t>(priority), group);
            s->SetOwnerTag(group);
            SetGroupId(group);
        }
    };
    place(headerSprite_.get());
    place(footerSprite_.get());
    for (auto& s : rowSprites_) place(s.get());
    priority_ = priority;
    return 0;
}

// Sets the opacity of the sprites and leaves the images alone, unlike the alpha given to
// SetBackground, which is drawn into the pixels.
void TextViewWidget::SetAlpha(int32_t alpha) {
    if (rowSprites_.empty()) return;
    const auto a = static_cast<uint8_t>(alpha);
    if (headerSprite_) headerSprite_->SetAlpha(a);
    for (auto& s : rowSprites_) s->SetAlpha(a);
    if (footerSprite_) footerSprite_->SetAlpha(a);
}

// The header and footer are hidden rather than destroyed, so that Layout can show them again with
// the next row. Item records go together with the sprites because both are looked up by the same
// row number.
void TextViewWidget::RemoveAllRows() {
    ClearItems();
    for (auto& s : rowSprites_) s->RemoveFromList();
    // Sprites go before the images they show.
    rowSprites_.clear();
    rowImages_.clear();
    width_ = 0;
    if (headerSprite_) headerSprite_->SetVisible(0);
    if (footerSprite_) footerSprite_->SetVisible(0);
}

// Existing rows keep their own images and sprites. The plain header and footer heights are kept
// too, which lets SetLayout rebuild those images at a new width.
void TextViewWidget::FreeImages() {
    if (headerSprite_) headerSprite_->RemoveFromList();
    if (footerSprite_) footerSprite_->RemoveFromList();
    headerSprite_.reset();
    footerSprite_.reset();
    headerPlain_.reset();
    footerPlain_.reset();
    row_.Free();
    header_.Free();
    footer_.Free();
    check_.reset();
    hasHoverCell_ = false;
    hasPressedCell_ = false;
    hasInactiveCell_ = false;
    inactiveCellOffset_ = 0;
}

// Puts a header or footer sprite into the draw list the first time; later calls find it there and
// just make it visible, which undoes the hiding done by RemoveAllRows.
void TextViewWidget::ShowEnd(Sprite* sprite, const ImageSurface* image) {
    if (!sprite || !image) return;
    (void)image;
    if (!sprite->GetOwnerList() && drawList_) {
        drawList_->Insert(sprite, static_cast<uint32_t>(priority_), GetGroupId());
        sprite->SetOwnerTag(GetGroupId());
    }
    sprite->SetVisible(1);
}

// Switches to plain backgrounds: FreeImages drops any row picture, after which Cells, CellWidth
// and CellHeight use the plain values. A header or footer height of zero or less means there is
// none. The sizes are checked before anything is freed, so a result of 1 leaves the old images in
// place.
int TextViewWidget::CreatePlainImages(int32_t cellWidth, int32_t cellHeight, int32_t headerHeight,
                                      int32_t footerHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return 1;
    FreeImages();
    plainCellWidth_ = cellWidth;
    plainCellHeight_ = cellHeight;
    headerPlainHeight_ = headerHeight;
    footerPlainHeight_ = footerHeight;
    auto make = [&](std::unique_ptr<ImageSurface>* image, std::unique_ptr<Sprite>* sprite, int32_t h) {
        *image = std::make_unique<ImageSurface>();
        if ((*image)->Create(cellWidth, h, 32, 0) != 0) return false;
        *sprite = std::make_unique<Sprite>();
        const Rect all{0, 0, cellWidth, h};
        if ((*sprite)->SetImage(image->get(), &all, 0, 0) != 0) return false;
        (*sprite)->SetBlendMode(2);
        return true;
    };
    if (headerHeight > 0 && !make(&headerPlain_, &headerSprite_, headerHeight)) {
        FreeImages();
        return 2;
    }
    if (footerHeight > 0 && !make(&footerPlain_, &footerSprite_, footerHeight)) {
        FreeImages();
        return 3;
    }
    // The new surfaces hold no background yet, so both flags are forced to have them filled.
    RedrawPlain(true, true);
    return 0;
}

// Cells 0 and 1 are normal and hover, so a pressed or an inactive look needs at least three cells,
// and both together need four.
int TextViewWidget::CheckCells(int32_t cells, bool pressed, bool inactive) const {
    if (cells < 1 || cells > 4) return 1;
    if (cells < 3 && (pressed || inactive)) return 1;
    if (cells == 3 && pressed && inactive) return 1;
    return 0;
}

// Needs row_ already loaded, as its width is read here. Cuts the header and footer by the same
// cell count as the rows and shows their first cell.
int TextViewWidget::FinishImages(int32_t cells, bool pressed, bool inactive) {
    auto endSprite = [&](FramePictures& f, std::unique_ptr<Sprite>* sprite) {
        if (!f.Any()) return true;
        *sprite = std::make_unique<Sprite>();
        const Rect first{0, 0, f.image->GetWidth() / cells, f.image->GetHeight()};
        if ((*sprite)->SetImage(f.image, &first, 0, 0) != 0) return false;
        (*sprite)->SetBlendMode(2);
        return true;
    };
    if (!endSprite(header_, &headerSprite_) || !endSprite(footer_, &footerSprite_)) {
        FreeImages();
        return -1;
    }
    cells_ = cells;
    hasHoverCell_ = cells >= 2;
    hasPressedCell_ = pressed;
    hasInactiveCell_ = inactive;
    // The inactive look is the last cell. With 3 cells in a picture 200 wide the offset is 2 * 66
    // = 132; 0 stands for no inactive cell, which ItemAtPoint relies on.
    inactiveCellOffset_ = inactive ? (cells - 1) * (row_.image->GetWidth() / cells) : 0;
    // All three flags are set because the composites have not been rendered for the current
    // background yet.
    RenderBackgrounds(true, true, true);
    return 0;
}

int TextViewWidget::SetImagesFromFiles(int32_t cells, bool pressed, bool inactive, const char* rowPicture,
                                       const char* rowMask1, const char* rowMask0, const char* headerPicture,
                                       const char* headerMask1, const char* headerMask0, const char* footerPicture,
                                       const char* footerMask1, const char* footerMask0) {
    // The old images go before the arguments are checked, so a refused call leaves the list
    // without pictures.
    FreeImages();
    if (CheckCells(cells, pressed, inactive) != 0 || !rowPicture) return 1;
    int r = row_.Load(rowPicture, rowMask1, rowMask0, 0);
    if (r == 0 && (headerPicture || headerMask1 || headerMask0)) {
        // The bases 7 and 14 keep the three frames' codes apart: a failure of 2 to 8 becomes 9 to
        // 15 for the header and 16 to 22 for the footer.
        r = header_.Load(headerPicture, headerMask1, headerMask0, 7);
    }
    if (r == 0 && (footerPicture || footerMask1 || footerMask0)) {
        r = footer_.Load(footerPicture, footerMask1, footerMask0, 14);
    }
    if (r != 0) {
        FreeImages();
        return r;
    }
    return FinishImages(cells, pressed, inactive);
}

int TextViewWidget::SetImagesFromSurfaces(int32_t cells, bool pressed, bool inactive, ImageSurface* rowPicture,
                                          ImageSurface* rowMask1, ImageSurface* rowMask0, ImageSurface* headerPicture,
                                          ImageSurface* headerMask1, ImageSurface* headerMask0,
                                          ImageSurface* footerPicture, ImageSurface* footerMask1,
                                          ImageSurface* footerMask0) {
    FreeImages();
    if (CheckCells(cells, pressed, inactive) != 0) return 1;
    int r = row_.Use(rowPicture, rowMask1, rowMask0, 0);
    if (r == 0 && (headerPicture || headerMask1 || headerMask0)) {
        r = header_.Use(headerPicture, headerMask1, headerMask0, 6);
        // A header or footer whose surfaces hold no pixels is treated as not given. The same
        // result for the row is an error, since the cell size comes from it.
        if (r == 1) r = 0;
    }
    if (r == 0 && (footerPicture || footerMask1 || footerMask0)) {
        r = footer_.Use(footerPicture, footerMask1, footerMask0, 6);
        if (r == 1) r = 0;
    }
    if (r != 0) {
        FreeImages();
        return r;
    }
    return FinishImages(cells, pressed, inactive);
}

// Rows already drawn are not touched; they pick up the new check image the next time their states
// are rendered. A failed load leaves no check image rather than the former one.
int TextViewWidget::LoadCheckImage(const char* file) {
    check_.reset();
    auto image = std::make_unique<ImageSurface>();
    if (!file || image->LoadImage(file, nullptr, 0, 0) != 0) return 1;
    check_ = std::move(image);
    return 0;
}

int TextViewWidget::SetBackground(uint8_t style, uint32_t colour, uint8_t alpha) {
    const bool styleChanged = style != backgroundStyle_;
    // The top byte of the colour is ignored, since opacity comes from alpha. A call that differs
    // just there counts as no change and returns -1.
    const bool colourChanged = (colour & 0xFFFFFF) != backgroundColour_;
    const bool alphaChanged = alpha != backgroundAlpha_;
    if (!styleChanged && !colourChanged && !alphaChanged) return -1;
    backgroundStyle_ = style;
    backgroundColour_ = colour & 0xFFFFFF;
    backgroundAlpha_ = alpha;
    if (row_.Any()) {
        RenderBackgrounds(styleChanged, colourChanged, alphaChanged);
    } else {
        // Style has no effect on plain backgrounds, so a change of style alone is stored and
        // redraws nothing.
        RedrawPlain(colourChanged, alphaChanged);
    }
    return 0;
}

// Gives the row its own copy of the background, because text and highlight are drawn into it. A
// single-cell picture is placed twice side by side, so that the hover cell exists too.
int TextViewWidget::BuildRowImage(ImageSurface& image) {
    const ImageSurface* c = row_.image;
    if (Cells() > 1) return image.CreateCopy(c, 0) == 0 ? 0 : 3;
    if (!image.GetBits() && image.Create(2 * c->GetWidth(), c->GetHeight(), 32, 0) != 0) return 2;
    image.Blt(c, 0, 0, nullptr, 0);
    image.Blt(c, c->GetWidth(), 0, nullptr, 0);
    return 0;
}

// The composites are rendered first because the row images are copied from them. Each copy
// overwrites the old text, check image and highlight, so the states are drawn again before the
// sprite is told that its image changed.
void TextViewWidget::RenderBackgrounds(bool styleChanged, bool colourChanged, bool alphaChanged) {
    row_.Render(backgroundStyle_, backgroundColour_, backgroundAlpha_, styleChanged, colourChanged, alphaChanged);
    header_.Render(backgroundStyle_, backgroundColour_, backgroundAlpha_, styleChanged, colourChanged, alphaChanged);
    footer_.Render(backgroundStyle_, backgroundColour_, backgroundAlpha_, styleChanged, colourChanged, alphaChanged);
    if (headerSprite_) headerSprite_->SetDirty(true);
    if (footerSprite_) footerSprite_->SetDirty(true);
    if (!row_.Any()) return;
    for (size_t i = 0; i < rowImages_.size(); ++i) {
        BuildRowImage(*rowImages_[i]);
        RenderRowStates(static_cast<int32_t>(i), *rowImages_[i], std::max(2, Cells()), CellWidth(), CellHeight());
        rowSprites_[i]->InvalidateFromImage(false);
        rowSprites_[i]->SetDirty(true);
    }
}

void TextViewWidget::RedrawPlain(bool colourChanged, bool alphaChanged) {
    if (!colourChanged && !alphaChanged) return;
    // Alpha goes in the top byte: alpha 0x80 with colour 0x102030 gives 0x80102030.
    const uint32_t fill = static_cast<uint32_t>(backgroundAlpha_) << 24 | backgroundColour_;
    if (headerPlain_) {
        headerPlain_->FillArgbRect(fill, nullptr);
        headerSprite_->SetDirty(true);
    }
    if (footerPlain_) {
        footerPlain_->FillArgbRect(fill, nullptr);
        footerSprite_->SetDirty(true);
    }
    // With a row picture the rows are RenderBackgrounds' work, and a plain fill would wipe the
    // picture.
    if (row_.Any()) return;
    for (size_t i = 0; i < rowImages_.size(); ++i) {
        rowImages_[i]->FillArgbRect(fill, nullptr);
        RenderRowStates(static_cast<int32_t>(i), *rowImages_[i], 2, plainCellWidth_, plainCellHeight_);
        rowSprites_[i]->InvalidateFromImage(false);
        rowSprites_[i]->SetDirty(true);
    }
}

// Draws highlight, check image and text over a fresh background, in that order so the text ends on
// top. Nothing is erased here, so the caller must have refilled the image. The item record for the
// row has to exist by now; without one the row counts as empty text.
void TextViewWidget::RenderRowStates(int32_t row, ImageSurface& image, int32_t cells, int32_t cellWidth,
                                     int32_t cellHeight) {
    const ListItem* item = Item(row);
    const char* text = item ? item->text.c_str() : "";
    const bool disabled = item && item->disabled;
    const int32_t value = item ? item->value : -1;
    const bool inactiveCell = hasInactiveCell_ && cells > 2;
    if (highlightMode_ != 0) {
        uint32_t colour = highlightColour_;
        if (highlightMode_ == 1) colour = static_cast<uint32_t>(backgroundAlpha_) << 24 | (highlightColour_ & 0xFFFFFF);
        // Mode 3 inverts the background colour: 0x102030 becomes 0xEFDFCF. Modes 1 and 3 take the
        // background's alpha, and other non-zero modes use highlightColour_ with its own alpha
        // byte.
        if (highlightMode_ == 3) {
            colour = static_cast<uint32_t>(backgroundAlpha_) << 24 | (~backgroundColour_ & 0xFFFFFF);
        }
        // Cell 0 is the normal look and gets no highlight, nor does the inactive cell at the end.
        for (int32_t c = 1; c < cells; ++c) {
            if (inactiveCell && c == cells - 1) continue;
            image.FillArgb(c * cellWidth + insetLeft_, insetTop_, cellWidth - insetLeft_ - insetRight_,
                           cellHeight - insetTop_ - insetBottom_, colour);
        }
    }
    bool bound = false;
    if (showBound_ && bits_) {
        // An item without a value of its own uses its row number: row 2 with value -1 and
        // bitOffset_ 8 tests bit 10, while value 5 would test bit 13.
        const int32_t bit = (value < 0 ? row : value) + bitOffset_;
        if (bit >= 0 && bits_->Test(static_cast<uint32_t>(bit))) {
            if (check_ && check_->GetBits()) image.Blt(check_.get(), 0, 0, nullptr, 0);
            bound = true;
        }
    }
    if (!font_ || !*text) return;
    auto* blended = dynamic_cast<BlendedTextFont*>(font_);
    if (!blended) return;
    auto* glyph = dynamic_cast<GlyphFont*>(font_);
    const bool gradient = glyph && glyph->GradientEnabled();
    const Rgb savedColour = font_->textColor;
    // Disabled wins over bound, and bound over normal. The hover look ignores bound, so a bound
    // row shows its own colour just while it is not hovered.
    const uint32_t* pair = disabled ? disabledGradient_ : bound ? boundGradient_ : normalGradient_;
    const uint32_t normal = disabled ? disabledColour_ : bound ? boundColour_ : normalColour_;
    const uint32_t* hoverPair = disabled ? disabledGradient_ : hoverGradient_;
    const uint32_t hover = disabled ? disabledColour_ : hoverColour_;
    auto use = [&](uint32_t colour, const uint32_t* grad) {
        if (gradient) {
            glyph->SetGradient(true, grad[0], grad[1], true);
        } else {
            font_->textColor = ToRgb(colour);
        }
    };
    const int32_t tx = insetLeft_ + textOffsetX_;
    const int32_t ty = insetTop_ + textOffsetY_;
    use(normal, pair);
    blended->DrawTextBlended(image, tx, ty, text, nullptr);
    use(hover, hoverPair);
    blended->DrawTextBlended(image, cellWidth + tx, ty, text, nullptr);
    int32_t next = 2;
    // The pressed text keeps the hover colours set above and differs by its offset alone.
    if (hasPressedCell_ && cells > 2) {
        blended->DrawTextBlended(image, next * cellWidth + tx + pressedOffsetX_, ty + pressedOffsetY_, text, nullptr);
        ++next;
    }
    // A disabled row gets no text in its inactive cell. The normal colours must be set again
    // because hover is still in force.
    if (hasInactiveCell_ && !disabled && next < cells) {
        use(normal, pair);
        blended->DrawTextBlended(image, next * cellWidth + tx, ty, text, nullptr);
    }
    // The font is not owned by the list, so the text colour it came with is put back. A gradient
    // is not restored but left at the normal pair.
    if (gradient) {
        glyph->SetGradient(true, normalGradient_[0], normalGradient_[1], true);
    } else {
        font_->textColor = savedColour;
    }
}

int TextViewWidget::SetRowState(int32_t row, uint8_t state) {
    if (row < 0 || row >= RowCount()) return 1;
    Sprite& sprite = *rowSprites_[static_cast<size_t>(row)];
    int32_t cell = state;
    if (!hasPressedCell_) {
        // Without a pressed cell the inactive one moves up a place: state 2 shows the hover cell 1
        // and state 3 shows cell 2. With a pressed cell the state is the cell number.
        cell = state == 2 ? 1 : state == 3 ? 2 : state;
        // In place of a pressed look the whole row shifts by the pressed offset. Other states put
        // it back at its resting place, computed as PlaceAll does. With a header or footer the
        // rows are not shifted.
        if (!headerSprite_ && !footerSprite_ && (pressedOffsetX_ || pressedOffsetY_)) {
            int64_t x = posX_;
            int64_t y = posY_ + row * (int64_t{sprite.GetHeight()} + rowGap_);
            if (state == 2) {
                x += pressedOffsetX_;
                y += pressedOffsetY_;
            }
            sprite.SetPosition(SaturateToInt32(x), SaturateToInt32(y));
        }
    }
    sprite.SetSourceOffset(SaturateToInt32(int64_t{cell} * CellWidth()), 0);
    return 0;
}

// The point lies at half the row's height. With a visible background it is near the right end: a
// row at x 100, 200 wide with a right inset of 20, gives 100 + 200 - 20 + 5 + 1 = 286. With style
// and alpha both 0 it is 8 pixels left of the text area.
bool TextViewWidget::GetItemCursorPoint(int32_t row, int32_t* x, int32_t* y) {
    if (row < 0 || row >= RowCount()) return false;
    const Sprite& s = *rowSprites_[static_cast<size_t>(row)];
    *y = SaturateToInt32(int64_t{s.GetY()} + s.GetHeight() / 2);
    if (backgroundStyle_ != 0 || backgroundAlpha_ != 0) {
        *x = SaturateToInt32(int64_t{s.GetX()} + s.GetWidth() - insetRight_ + insetRight_ / 4 + 1);
    } else {
        *x = SaturateToInt32(int64_t{s.GetX()} + insetLeft_ - 8);
    }
    return true;
}

bool TextViewWidget::GetItemClickPoint(int32_t row, int32_t* x, int32_t* y) {
    if (!GetItemCursorPoint(row, x, y)) return false;
    // ItemAtPoint's span of the row, in the list's own coordinates, and a few pixels in from its
    // edges where the row is wide or tall enough: a hand's slight move keeps it.
    auto into = [](int64_t v, int64_t from, int64_t to) {
        if (from > to) return v;
        // The margin shrinks to half of a narrow span, so the clamp bounds never cross: a span of
        // 0 to 10 has margin 5 and yields 5.
        const int64_t margin = std::min<int64_t>(8, (to - from) / 2);
        return std::clamp(v, from + margin, to - margin);
    };
    const int64_t left = GetX(), top = int64_t{GetY()} + HeaderHeight() + int64_t{row} * Step();
    *x = SaturateToInt32(into(*x, left + insetLeft_, left + width_ - insetRight_));
    *y = SaturateToInt32(into(*y, top + insetTop_, top + CellHeight() - insetBottom_ - 1));
    return true;
}

// Tells whether a point, given relative to the list's corner, falls on a part of the frame opaque
// enough to drag by. The area inside the insets belongs to the rows and gives false, as do lists
// without a row picture.
bool TextViewWidget::HitTestFrame(int32_t x, int32_t y) {
    if (!row_.Any() || rowSprites_.empty()) return false;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const int32_t hh = HeaderHeight();
    const int32_t fh = FooterHeight();
    // Insets and gaps are a script's numbers: compared wide.
    if (x >= insetLeft_ && x < int64_t{width_} - insetRight_ && y >= int64_t{insetTop_} + hh &&
        y < int64_t{height_} - insetBottom_ - fh) {
        return false;
    }
    uint32_t alpha = 0;
    if (y < hh) {
        // HeaderHeight is 0 without a header sprite, so y below hh means there is one; the footer
        // branch relies on the same.
        const Sprite& s = *headerSprite_;
        alpha = s.GetImage() ? static_cast<const ImageSurface*>(s.GetImage())->GetPixel(x, y) >> 24 : 0;
    } else if (y >= height_ - fh) {
        const Sprite& s = *footerSprite_;
        alpha =
            s.GetImage() ? static_cast<const ImageSurface*>(s.GetImage())->GetPixel(x, y - (height_ - fh)) >> 24 : 0;
    } else {
        const int32_t step = Step();
        if (step <= 0) return false;  // rows stacked by a gap eating the cell: no gaps to see
        const int32_t within = (y - hh) % step;
        if (within >= CellHeight()) return false;  // the gap between rows
        // Samples the row composite, not the row's own image, so text and highlight don't count.
        // The column is held inside the first cell.
        alpha = row_.image->GetPixel(std::min(x, CellWidth() - 1), within) >> 24;
    }
    return alpha >= frameDragAlpha_;
}

// Takes a point relative to the list's corner and returns the row there, or -1. With a header of
// 10 and a step of 24, y 60 gives row 50 / 24 = 2 and 2 pixels into it, which a top inset of 3
// would reject.
int TextViewWidget::ItemAtPoint(int32_t x, int32_t y) {
    if (hoverSuppressed_ || rowSprites_.empty()) return -1;
    if (x < insetLeft_ || x > int64_t{width_} - insetRight_) return -1;
    const int32_t hh = HeaderHeight();
    // Must precede the division, which rounds towards zero and would put a point just above the
    // rows into row 0.
    if (y < hh) return -1;
    const int32_t step = Step();
    if (step <= 0) return -1;
    const int32_t row = (y - hh) / step;
    const int32_t within = (y - hh) % step;
    if (row >= RowCount() || within < insetTop_ || within >= int64_t{CellHeight()} - insetBottom_) return -1;
    if (!IsSelectable(row)) return -1;
    const Sprite& s = *rowSprites_[static_cast<size_t>(row)];
    // A row currently showing its inactive cell can't be hit, even if its item is selectable.
    if (inactiveCellOffset_ != 0 && s.GetSourceRect().left == inactiveCellOffset_) return -1;
    return row;
}

void TextViewWidget::SetDrawList(DrawList* list) {
    RemoveAllRows();
    drawList_ = list;
}

// Removes the rows even when it then fails for lack of a font. The position is a left edge and a
// vertical centre, which Layout turns into a top once the height is known.
int TextViewWidget::SetLayout(DrawList* list, int32_t priority, int32_t x, int32_t centreY, int32_t cellWidth,
                              int32_t cellHeight, int32_t rowGap, FontBase* font, int32_t group) {
    RemoveAllRows();
    if (!font) return 1;
    leftX_ = x;
    drawList_ = list;
    priority_ = priority;
    centreY_ = centreY;
    // Plain header and footer images are as wide as a cell, so a new width means making them
    // again. It has to happen before plainCellWidth_ is overwritten, as that holds the old width
    // for the comparison.
    if (cellWidth != plainCellWidth_ && !row_.Any() && (headerPlainHeight_ > 0 || footerPlainHeight_ > 0)) {
        CreatePlainImages(cellWidth, cellHeight, headerPlainHeight_, footerPlainHeight_);
    }
    plainCellWidth_ = cellWidth;
    plainCellHeight_ = cellHeight;
    rowGap_ = rowGap;
    font_ = font;
    SetGroupId(group);
    return 0;
}

int TextViewWidget::AddRow(const char* text, const char* hint, bool disabled, int32_t value, const char* argument,
                           int32_t commandNumber, const char* command, int32_t* clickedFlag, int32_t* hoverFlag,
                           int32_t* leaveFlag) {
    if (!drawList_ || !font_ || !text) return 1;
    try {
        auto image = std::make_unique<ImageSurface>();
        int32_t cells = 2;
        if (row_.Any()) {
            cells = 1 + (hasHoverCell_ ? 1 : 0) + (hasPressedCell_ ? 1 : 0) + (hasInactiveCell_ ? 1 : 0);
            const int r = BuildRowImage(*image);
            if (r != 0) return r;
            cells = std::max(2, cells);
        } else {
            // The image holds two cells side by side, so the width is limited to what can be
            // doubled without overflow.
            if (plainCellWidth_ <= 0 || plainCellHeight_ <= 0 || plainCellWidth_ > INT32_MAX / 2 ||
                image->Create(2 * plainCellWidth_, plainCellHeight_, 32, 0) != 0) {
                return 4;
            }
            image->FillArgbRect(static_cast<uint32_t>(backgroundAlpha_) << 24 | backgroundColour_, nullptr);
        }
        auto sprite = std::make_unique<Sprite>();
        const Rect first{0, 0, CellWidth(), CellHeight()};
        if (sprite->SetImage(image.get(), &first, 0, 0) != 0) return -1;
        sprite->SetBlendMode(2);
        // The record is added after the image and sprite are ready, so their failures leave no
        // item behind, and before RenderRowStates, which reads the text and flags from it.
        if (AddItem(text, disabled, value, argument, commandNumber, command, hint, clickedFlag, hoverFlag, leaveFlag) !=
            0) {
            return 5;
        }
        RenderRowStates(ItemCount() - 1, *image, cells, CellWidth(), CellHeight());
        drawList_->Insert(sprite.get(), static_cast<uint32_t>(priority_), GetGroupId());
        sprite->SetOwnerTag(GetGroupId());
        rowImages_.push_back(std::move(image));
        rowSprites_.push_back(std::move(sprite));
        Layout();
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void TextViewWidget::Layout() {
    const int32_t rows = RowCount();
    if (rows == 0) return;
    // Gaps and places come from scripts: sizes and places are held to the range.
    const int64_t content = int64_t{Step()} * (rows - 1) + HeaderHeight() + FooterHeight();
    width_ = CellWidth();
    height_ = SaturateToInt32(content + CellHeight());
    ShowEnd(headerSprite_.get(), header_.image);
    ShowEnd(footerSprite_.get(), footer_.image);
    PlaceAll(leftX_, SaturateToInt32(int64_t{centreY_} - height_ / 2));
}

// Stacks header, rows and footer downwards from y. The running position is kept in 64 bits and
// narrowed per sprite, so extreme gaps saturate instead of wrapping.
void TextViewWidget::PlaceAll(int32_t x, int32_t y) {
    posX_ = x;
    posY_ = y;
    int64_t at = y;
    if (headerSprite_) {
        headerSprite_->SetPosition(x, y);
        at += headerSprite_->GetHeight();
    }
    const int32_t step = Step();
    for (auto& s : rowSprites_) {
        s->SetPosition(x, SaturateToInt32(at));
        at += step;
    }
    // Takes back the step added after the last row. With a footer Step() leaves out rowGap_, so
    // the footer sits directly beneath that row.
    if (footerSprite_) footerSprite_->SetPosition(x, SaturateToInt32(at - step + CellHeight()));
}

// Leaves leftX_ and centreY_ as they were, so the next AddRow puts the list back at its layout
// position.
int TextViewWidget::MoveTo(int32_t x, int32_t y) {
    if (rowSprites_.empty()) return 1;
    PlaceAll(x, y);
    return 0;
}

// The surface stays the list's own: a row's lasts until RemoveAllRows, the header's and footer's
// until FreeImages.
const ImageSurface* TextViewWidget::GetItemImage(int32_t n) const {
    if (n < 0) return headerSprite_ ? static_cast<const ImageSurface*>(headerSprite_->GetImage()) : nullptr;
    if (n >= RowCount()) return footerSprite_ ? static_cast<const ImageSurface*>(footerSprite_->GetImage()) : nullptr;
    return rowImages_[static_cast<size_t>(n)].get();
}

const Sprite* TextViewWidget::GetItem(int32_t n) const {
    if (n < 0) return headerSprite_.get();
    if (n >= RowCount()) return footerSprite_.get();
    return rowSprites_[static_cast<size_t>(n)].get();
}

}  // namespace pmk
