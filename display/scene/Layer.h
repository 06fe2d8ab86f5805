#pragma once
// Composes one target image from a background and the drawables of its draw
// list and an optional overlay list, repainting only dirty rectangles, in
// horizontal bands, background first and then drawables back to front.
#include <cstdint>
#include <vector>

#include "display/scene/DrawList.h"
#include "framework/core/ObjectRef.h"
#include "framework/core/Rect.h"
#include "graphics/DirtyRectList.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class ImageBase;
class ImageSurface;

// Merge the collected rectangles before painting; on at start.
extern uint8_t gMergeDirtyRects;
// Repaint in bands; on at start, set from the settings and by scripts.
extern uint8_t gBandedRedraw;

// Rows of a band for a dirty rectangle this wide: narrow ones get tall bands,
// wide ones thin bands, so each blit stays small.
int32_t LayerBandHeight(int32_t width);

class Layer;
// Effects that work on a layer they do not own hold it this way: one destroyed under them reads null.
using LayerRef = ObjectRef<Layer>;

class Layer {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // 1 null or without pixels; 0 stored.
    int SetTarget(ImageSurface* image, bool redrawNow);
    ImageSurface* GetTarget() const { return target_; }
    DrawList* GetDrawList() { return &drawList_; }
    DrawList* GetOverlayList() const { return overlayList_; }
    // Takes the list's owner-layer slot; the previous overlay loses it.
    void SetOverlayList(DrawList* list);

    // False for an image without pixels; null shows the colour.
    bool SetBackgroundImage(ImageBase* image, int32_t x, int32_t y, bool redrawNow);
    // The low three bytes, red highest; the top byte stays.
    void SetBackgroundColor(int r, int g, int b, bool redrawNow);
    void SetBackgroundPixel(uint32_t word, bool redrawNow);
    // Only the stored word: a background image stays shown.
    void SetBackgroundColorWord(uint32_t word) { backgroundColor_ = word; }
    // Any output may be null.
    void GetBackground(ImageBase** image, int32_t* x, int32_t* y, int* r, int* g, int* b) const;
    uint32_t GetBackgroundPixel() const { return backgroundColor_; }
    void FreeWorkImage();
    // 0 ok; 1 no target; 2 the image could not be made.
    int PrepareWorkImage(bool recreate);
    ImageSurface* GetWorkImage() const { return workImage_; }
    // Changes whenever the work image or the background image is replaced or freed: an effect that
    // keeps either tells by it that what it draws from or into is gone.
    uint32_t PictureSerial() const { return pictureSerial_; }
    // The source rect (null: the whole background) stretched to w x h at
    // (x, y) in a target-sized work image; (0, 0) or the identity turns it off.
    bool SetBackgroundStretch(int32_t x, int32_t y, int32_t w, int32_t h, const Rect* sourceRect);
    // 32-bit backgrounds only; the identity turns it off.
    bool SetBackgroundRotation(int32_t x, int32_t y, int32_t angle, double zoom);
    // Moves the point of the background shown at the layer's origin; false
    // when it stays. The work image is kept.
    bool SetBackgroundOffset(int32_t x, int32_t y);
    // The view the stretch and rotation calls last set (stretch width 0: none;
    // angle 0 and zoom 0.0: never turned).
    int32_t GetTransformX() const { return transformX_; }
    int32_t GetTransformY() const { return transformY_; }
    int32_t GetStretchWidth() const { return stretchWidth_; }
    int32_t GetStretchHeight() const { return stretchHeight_; }
    const Rect& GetStretchSourceRect() const { return stretchSourceRect_; }
    int32_t GetRotationAngle() const { return angle_; }
    double GetRotationZoom() const { return zoom_; }
    int32_t GetPivotX() const { return pivotX_; }
    int32_t GetPivotY() const { return pivotY_; }
    // Anchors 0..3 the corners, 4 the centre, others the point.
    bool SetBackgroundPivot(int anchor, int32_t x, int32_t y);
    // 1 null; exchanges every background field, not flags, targets or lists.
    int SwapBackground(Layer* other, bool redrawNow);

    // 1 without a target.
    int InvalidateAll();
    // Null: the whole target. False without a target or when nothing is left.
    bool InvalidateRect(const Rect* rect);
    // Clips the caller's rect in place; true unless there is no target.
    bool InvalidateClippedRect(Rect* rect);
    // Adds a rect as it stands (already in target coordinates and clipped).
    void AddDirtyRect(const Rect& rect) { dirtyRects_.Add(rect); }
    void ClearDirty();
    void CollectDirtyRects();
    const DirtyRectList& GetDirtyRects() const { return dirtyRects_; }

    // 1 no target; -1 nothing dirty; 0 repainted. Each repainted rect, moved by
    // (dx, dy) and cut to clip (null: the target's size), goes to out.
    int Redraw(DirtyRectList* out, const Rect* clip, int32_t dx, int32_t dy);
    // Repaints as Redraw and copies each band from the target's device context
    // to a context at (x, y) offset: the window's, else the surface's, else
    // the one given. The target must be a DIB-section image. -1 nothing dirty;
    // 1 no context could be had (the rects stay for the next call); 2 the
    // surface refused its context back; 0 done.
    int PresentToWindow(platform::HWND window, platform::HDC dc, platform::DirectDrawSurface* surface, int32_t x,
                        int32_t y);
    // Repaints and writes each band into the locked surface at (x, y) offset,
    // converted to the pixel format code given; bands are cut to the surface.
    // -1 nothing dirty; 1 the lock failed (the rects stay); 2 an 8-bit target
    // without palette could not be given one; 0 done.
    int PresentToSurface(platform::DirectDrawSurface* surface, uint32_t format, int32_t x, int32_t y);
    // A snapshot into an image of the target's size (depths not compared).
    // Mode 0 every drawable, 1 those tagged tag, 2 the others, else none.
    // 1 no image pixels; 2 no target or another size; 0 drawn.
    int RenderTo(ImageSurface* image, int mode, int32_t tag, bool withOverlay);

    ObjectRefList<Layer>& References() { return refs_; }

    // Switches scripts and the canvas set directly.
    uint8_t hideBackground = 0;
    uint8_t hideDrawList = 0;
    uint8_t hideOverlayList = 0;

private:
    struct BackgroundSource {
        const ImageBase* image = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        bool fill = false;
    };
    BackgroundSource Background() const;
    void PaintBackground(ImageSurface* into, const BackgroundSource& source, const Rect& band) const;
    void FillBand(ImageSurface* into, const Rect& band) const;
    // Draws the drawables of a list that meet the band, back to front.
    static void DrawBand(ImageSurface* into, const DrawList* list, const Rect& band, int mode, int32_t tag);
    // Paints every dirty rect band by band, handing each band on; empties the list.
    template <class AfterBand>
    void RepaintAll(bool banded, AfterBand afterBand);
    // Appends the selected drawables of a list to shown_, back to front.
    void GatherShown(const DrawList* list);
    bool HasDrawables() const;
    void ForgetDrawn(DrawList* list);
    void Collect(DrawList* list);
    // The work image at the target's size and this depth; false when it cannot be had.
    bool EnsureWorkImage(int bpp);
    void FillWorkImage();

    ImageSurface* target_ = nullptr;
    DrawList drawList_;
    DrawList* overlayList_ = nullptr;
    DirtyRectList dirtyRects_;
    // The drawables a repaint shows, back to front, and those of them meeting
    // the dirty rect being repainted: its bands look only at these. Kept
    // between frames so a repaint allocates nothing.
    struct Shown {
        Drawable* drawable;
        const Rect* bounds;
        bool anyBand;  // draws the same pixels in bands of any height
    };
    std::vector<Shown> shown_;
    std::vector<Shown> meeting_;
    ImageBase* background_ = nullptr;
    int32_t backgroundX_ = 0;
    int32_t backgroundY_ = 0;
    uint32_t backgroundColor_ = 0;
    ImageSurface* workImage_ = nullptr;
    uint32_t pictureSerial_ = 0;
    uint8_t filter_ = 1;
    int32_t transformX_ = 0;
    int32_t transformY_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
    Rect stretchSourceRect_;
    int32_t angle_ = 0;
    double zoom_ = 0.0;
    int32_t pivotX_ = 0;
    int32_t pivotY_ = 0;
    ObjectRefList<Layer> refs_;  // the references that read null once this is gone
};

}  // namespace pmk
