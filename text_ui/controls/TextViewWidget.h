#pragma once
// The concrete list box: a vertical menu of text rows centred on a point,
// each row a sprite over a row image whose cells hold the row's looks
// (normal, hover, optionally pressed, optionally inactive), with optional
// header and footer images. Row backgrounds are a plain colour or a picture
// with two alpha masks composed as a text window's frame; text is drawn into
// every cell in per-state colours, and rows whose bound bit is set show a
// check image.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "display/scene/Sprite.h"
#include "framework/core/Saturate.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/ListBoxControl.h"

namespace pmk {

class DrawList;

// A picture and two alpha masks composed into one image by the background rules.
struct FramePictures {
    std::unique_ptr<ImageSurface> composite;
    ImageSurface* picture = nullptr;
    ImageSurface* mask1 = nullptr;
    ImageSurface* mask0 = nullptr;
    std::unique_ptr<ImageSurface> ownedPicture;
    std::unique_ptr<ImageSurface> ownedMask1;
    std::unique_ptr<ImageSurface> ownedMask0;
    bool mask1Present = false;
    ImageSurface* image = nullptr;  // what is shown: the composite, or the picture (always owned)

    void Free();
    bool Any() const { return image && image->GetBits(); }
    // 0 or a code 2-8 (the text window's frame codes) plus base.
    int Load(const char* pictureName, const char* mask1Name, const char* mask0Name, int base);
    // 0 or 1 nothing given, or the composite creation's code plus base.
    int Use(ImageSurface* pictureImage, ImageSurface* mask1Image, ImageSurface* mask0Image, int base);
    void Render(uint8_t style, uint32_t colour, uint8_t alpha, bool styleChanged, bool colourChanged,
                bool alphaChanged);
};

class TextViewWidget : public ListBoxControl {
public:
    TextViewWidget() = default;
    ~TextViewWidget() override;

    int GetX() const override { return posX_; }
    int GetY() const override { return posY_; }
    void SetPosition(int32_t x, int32_t y) override { MoveTo(x, y); }
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return !rowSprites_.empty() && rowSprites_.front()->IsVisible(); }
    // 1 without rows.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override;
    int GetAlpha() const override { return rowSprites_.empty() ? 0 : rowSprites_.front()->GetAlpha(); }

    void RemoveAllRows() override;
    // 0; 1 no draw list, font or text; 2, 3 or 4 the row image; 5 the record; -1 other failure.
    int AddRow(const char* text, const char* hint, bool disabled, int32_t value, const char* argument,
               int32_t commandNumber, const char* command, int32_t* clickedFlag, int32_t* hoverFlag,
               int32_t* leaveFlag) override;
    void FreeImages() override;
    // 0; 1 a cell size not positive; 2 header image; 3 footer image.
    int CreatePlainImages(int32_t cellWidth, int32_t cellHeight, int32_t headerHeight, int32_t footerHeight) override;
    // 0; 1 bad cell counts or no row picture; 2-8 row images, 9-15 header, 16-22 footer; -1 other.
    int SetImagesFromFiles(int32_t cells, bool pressed, bool inactive, const char* rowPicture, const char* rowMask1,
                           const char* rowMask0, const char* headerPicture, const char* headerMask1,
                           const char* headerMask0, const char* footerPicture, const char* footerMask1,
                           const char* footerMask0) override;
    // -1 when nothing changed; 0.
    int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha) override;
    int SetRowState(int32_t row, uint8_t state) override;
    bool GetItemCursorPoint(int32_t row, int32_t* x, int32_t* y) override;
    // The cursor point brought a few pixels into the part of the row a click takes.
    bool GetItemClickPoint(int32_t row, int32_t* x, int32_t* y) override;
    bool HitTestFrame(int32_t x, int32_t y) override;
    int ItemAtPoint(int32_t x, int32_t y) override;

    virtual void SetDrawList(DrawList* list);
    // 0; 1 without font.
    virtual int SetLayout(DrawList* list, int32_t priority, int32_t x, int32_t centreY, int32_t cellWidth,
                          int32_t cellHeight, int32_t rowGap, FontBase* font, int32_t group);
    virtual void RedrawPlain(bool colourChanged, bool alphaChanged);
    // Surfaces stay the caller's. Codes as SetImagesFromFiles, creation failures 3, 5, 9, 11.
    virtual int SetImagesFromSurfaces(int32_t cells, bool pressed, bool inactive, ImageSurface* rowPicture,
                                      ImageSurface* rowMask1, ImageSurface* rowMask0, ImageSurface* headerPicture,
                                      ImageSurface* headerMask1, ImageSurface* headerMask0, ImageSurface* footerPicture,
                                      ImageSurface* footerMask1, ImageSurface* footerMask0);
    // 0; 1 the file cannot be loaded (no check image then).
    virtual int LoadCheckImage(const char* file);
    virtual void RenderBackgrounds(bool styleChanged, bool colourChanged, bool alphaChanged);

    // 1 without rows.
    int MoveTo(int32_t x, int32_t y);
    // Row n; the header for n < 0, the footer for n >= rows.
    const ImageSurface* GetItemImage(int32_t n) const;
    const Sprite* GetItem(int32_t n) const;
    int32_t RowCount() const { return static_cast<int32_t>(rowSprites_.size()); }

private:
    int32_t CellWidth() const;
    int32_t CellHeight() const;
    int32_t Cells() const;
    int32_t HeaderHeight() const { return headerSprite_ ? headerSprite_->GetHeight() : 0; }
    int32_t FooterHeight() const { return footerSprite_ ? footerSprite_->GetHeight() : 0; }
    int32_t Step() const {
        return SaturateToInt32(int64_t{CellHeight()} + (headerSprite_ || footerSprite_ ? 0 : rowGap_));
    }
    void RenderRowStates(int32_t row, ImageSurface& image, int32_t cells, int32_t cellWidth, int32_t cellHeight);
    // Fills a row image from the composite (twice for a single-cell picture).
    int BuildRowImage(ImageSurface& image);
    void Layout();
    void PlaceAll(int32_t x, int32_t y);
    void ShowEnd(Sprite* sprite, const ImageSurface* image);
    int CheckCells(int32_t cells, bool pressed, bool inactive) const;
    int FinishImages(int32_t cells, bool pressed, bool inactive);

    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    bool hasHoverCell_ = false;
    int32_t inactiveCellOffset_ = 0;
    int32_t posX_ = 0;
    int32_t posY_ = 0;
    std::deque<std::unique_ptr<ImageSurface>> rowImages_;
    std::deque<std::unique_ptr<Sprite>> rowSprites_;
    int32_t plainCellWidth_ = 0;
    int32_t plainCellHeight_ = 0;
    int32_t headerPlainHeight_ = 0;
    int32_t footerPlainHeight_ = 0;
    FramePictures row_;
    FramePictures header_;
    FramePictures footer_;
    std::unique_ptr<ImageSurface> headerPlain_;
    std::unique_ptr<ImageSurface> footerPlain_;
    std::unique_ptr<Sprite> headerSprite_;
    std::unique_ptr<Sprite> footerSprite_;
    std::unique_ptr<ImageSurface> check_;
    int32_t cells_ = 2;
};

}  // namespace pmk
