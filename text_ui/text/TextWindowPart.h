#pragma once
// The concrete text window: a 32-bit text surface shown by a sprite in a draw
// list, a frame made of a picture and two alpha masks or a nine-slice grid cut
// from one frame image, a background colour with its own opacity, an optional
// 8-bit item map for hit-testing items, and filled rectangles that highlight
// the hovered item. Everything the window prints goes onto the text surface.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/text/TextListPart.h"

namespace pmk {

class DrawList;

// A frame mask name that counts as present without naming a file (scripts pass -1 for it).
extern const char* const kFrameNoFile;

class TextWindowPart : public TextListPart {
public:
    TextWindowPart();
    ~TextWindowPart() override;

    // Element operations.
    int GetX() const override;
    int GetY() const override;
    void SetPosition(int32_t x, int32_t y) override { MoveTo(x, y); }
    void SetVisible(bool visible) override;
    bool IsVisible() const override;
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override { ApplyAlpha(alpha); }
    int GetAlpha() const override;
    // 1 when the surface has no pixels.
    int MoveTo(int32_t x, int32_t y);
    int ApplyAlpha(int32_t alpha);

    void Release() override;
    int SetFonts(FontBase* main, FontBase* annotation, bool repaint) override;
    void FreeFrameImages(bool repaint) override;
    int SetFrameImages(const char* picture, const char* mask1, const char* mask0, bool recreate) override;
    int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) override;
    void SetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) override;
    void SetSpacing(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) override;
    int Recreate(int32_t width, int32_t height) override;
    int EnableItemMap(bool on, bool repaint) override;
    int SetVertical(bool on, bool repaint) override;
    void SetCursor(int32_t x, int32_t y) override;
    void GetCellOrigin(int32_t* x, int32_t* y, int32_t w, int32_t h) override;
    void Redraw() override;
    void ClearPage(bool repaint) override;
    void HomeCursor(bool repaint) override;
    bool NextLine() override;
    int PutChar(const char** text) override { return PutCharTo(text, &surface_); }
    void PrintAt(const char* text, int32_t x, int32_t y, bool throughSetCursor) override;
    int DrawImageAt(const char* file, int32_t keyX, int32_t keyY) override;
    int PutHorizontalRun(const char* text) override;
    bool HitTestFrame(int32_t x, int32_t y) override;
    void MarkItemArea(int32_t x, int32_t y, int32_t w, int32_t h) override;
    int ItemAtPoint(int32_t x, int32_t y) override;
    void ShowItemHighlight(int32_t n, bool show) override;

    // 0; 1 no list or main font, or no frame image and a size not positive; 2 text surface;
    // 3 item map; -1 any other failure.
    virtual int Create(DrawList* list, int32_t priority, int32_t width, int32_t height, int32_t x, int32_t y,
                       FontBase* main, FontBase* annotation, int32_t group);
    // The window keeps copies of the surfaces, never the caller's; a surface without pixels
    // counts as absent. mask1 may be kFrameNoFileSurface.
    virtual int SetFrameImagesFromSurfaces(ImageSurface* picture, ImageSurface* mask1, ImageSurface* mask0,
                                           bool recreate);
    virtual void RenderBackground(bool styleChanged, bool colourChanged, bool alphaChanged);
    // Only before a frame image is set; tiles below 1 are refused.
    virtual bool SetFrameGrid(int32_t left, int32_t top, int32_t tileWidth, int32_t tileHeight);
    // 1 a size below 1, no grid or no frame image; 2 or 4 re-creating the surface or item map
    // failed; 3 or 5 resizing them in place failed.
    virtual int Resize(int32_t width, int32_t height, bool inPlace);
    // PutChar onto any target (null: the text surface).
    virtual int PutCharTo(const char** text, ImageSurface* target);

    static ImageSurface* const kFrameNoFileSurface;

    bool IsCreated() const { return surface_.GetBits() != nullptr; }
    ImageSurface& Surface() { return surface_; }
    Sprite& GetSprite() { return sprite_; }
    const ImageSurface* FrameImage() const { return frame_; }
    // Steps each time a frame is set: tells a copy of the frame from a stale one.
    uint32_t FrameSerial() const { return frameSerial_; }
    const ImageSurface* ItemMap() const { return itemMap_.get(); }
    int32_t PreviousCursorPosition() const { return previousCursor_; }
    int32_t VisibleHighlightCount() const { return visibleHighlights_; }
    const RectItem* Highlight(size_t i) const { return i < highlights_.size() ? highlights_[i].get() : nullptr; }

private:
    // Builds the frame after its images are in place: grid edges, background, optional re-creation.
    int FinishFrame(bool recreate);
    void PaintFrame();
    void PaintNineSlice();
    bool IsPlainFrame() const;
    void Invalidate(ImageSurface* target, const Rect& rect);
    // Draws text with the font at (x, y); its box and the pen's travel along the line out.
    bool DrawUnit(FontBase* font, ImageSurface* target, int32_t x, int32_t y, const char* text, int32_t* advance);
    int32_t MeasureAlong(FontBase* font, const char* text, int32_t* w, int32_t* h);
    bool CreateItemMap();

    DrawList* list_ = nullptr;  // not owned
    int32_t priority_ = 0;
    int32_t group_ = 0;
    ImageSurface surface_;
    Sprite sprite_;
    ImageSurface* frame_ = nullptr;  // the picture itself or the composite
    std::unique_ptr<ImageSurface> composite_;
    ImageSurface* picture_ = nullptr;
    ImageSurface* mask1_ = nullptr;
    ImageSurface* mask0_ = nullptr;
    // The window's own frame images: loaded from files or copied from the surfaces handed over.
    std::unique_ptr<ImageSurface> ownedPicture_;
    std::unique_ptr<ImageSurface> ownedMask1_;
    std::unique_ptr<ImageSurface> ownedMask0_;
    bool mask1Present_ = false;  // also true for the "present, no file" mask
    std::string pictureName_;
    std::string mask1Name_;
    std::string mask0Name_;
    int32_t tileWidth_ = 0;
    int32_t tileHeight_ = 0;
    int32_t leftWidth_ = 0;
    int32_t topHeight_ = 0;
    int32_t rightWidth_ = 0;
    int32_t bottomHeight_ = 0;
    int32_t previousCursor_ = 0;
    uint32_t frameSerial_ = 0;
    std::unique_ptr<ImageSurface> itemMap_;
    std::deque<std::unique_ptr<RectItem>> highlights_;
    int32_t visibleHighlights_ = 0;
};

}  // namespace pmk
