#pragma once
// An image that owns the layer composing into it. The layer's (or the
// image's own) dirty rectangles are copied to a window or a DirectDraw
// surface each presentation. A canvas also runs timed transitions to a next
// scene of the same size: each presentation lets the transition mix the two
// pictures into a private work image and shows that until it is done.
//
// DcCanvas keeps its picture in a DIB section with its own device context;
// MemoryCanvas in plain memory and runs no transitions. Both are images too,
// so anything that takes an image takes a canvas.
#include <cstdint>

#include "display/TransitionObject.h"
#include "graphics/ImageSurface.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class DrawList;
class Layer;

// Called when a transition with boost begins and ends; set by the game at start-up.
extern void (*gRaisePriorityCallback)();
extern void (*gLowerPriorityCallback)();

class Canvas {
public:
    // Create results.
    static constexpr int kImageFailed = 1;
    static constexpr int kNoMemory = 2;
    static constexpr int kTargetFailed = 3;
    static constexpr int kOtherFailure = 4;

    Canvas();
    // Ends the transition of any canvas that names this one as its next scene.
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // 9 DC canvas, 10 memory canvas.
    virtual int GetCanvasKind() const = 0;
    ImageSurface* GetImage() { return &image_; }
    const ImageSurface* GetImage() const { return &image_; }
    Layer* GetLayer() const { return layer_; }
    DrawList* GetOverlayList() const { return overlay_; }
    Canvas* GetNextScene() const { return nextScene_; }
    // The caller may draw on it: a picture lent from it to the screen is taken back first.
    ImageSurface* GetWorkImage() const;
    int GetBitsPerPixel() const { return image_.GetBitsPerPixel(); }
    bool IsLayerMode() const { return layerMode_ != 0; }
    bool GetApplyAtEnd() const { return applyAtEnd_ != 0; }
    // The old value.
    virtual bool SetLayerMode(bool on);
    // Null: the whole picture.
    virtual void Invalidate(const Rect* rect);
    void SetHideBackground(bool hide);
    void SetHideLists(bool drawList, bool overlay);
    // The picture again at the same size in another depth.
    virtual int Recreate(int bpp) = 0;
    void ExchangeLayers(Canvas* other);
    void SwapBackgrounds(Canvas* other);
    void FreeWorkImage();
    // The work image's while a transition runs, else the picture's.
    platform::HDC GetDC() const;
    bool IsTransitioning() const { return transition_ != nullptr; }
    TransitionObject* GetTransition() const { return transition_; }
    // 1 for a canvas of another size or depth (the old next scene stays); 0 set or cleared.
    int SetNextScene(Canvas* canvas);
    // Takes over the caller's reference when it returns 0 (the caller keeps it otherwise).
    // mode 0 images, 1 scenes, 2 backgrounds. 1 no layer, 2 no next scene, 3 the next scene
    // has no layer or the work image could not be made, 4 a needed background is missing.
    virtual int BeginTransition(TransitionObject* transition, int mode, bool applyAtEnd, bool boost);
    void EndTransition(bool apply);
    // The presenter: hwnd, else dc, or a locked surface in the pixel format given. 0 presented
    // (a transition frame that drew, the last included), -1 nothing to present, 1 no DC,
    // 2 the surface could not be locked; a transition that ends without drawing answers its code.
    int PresentWithTransition(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface,
                              uint32_t format, bool dirtyOnly);
    // The bounds of what PresentWithTransition(dirtyOnly) is about to copy out; false for nothing.
    bool PendingBounds(bool dirtyOnly, Rect* out);
    // The layer, overlay list, transition and work image go; the picture stays.
    void Release();
    // The picture into an off-screen mirror surface: the transition frame while one runs, the
    // layer's dirty bands (all of them without dirtyOnly), or the picture's own dirty rects.
    // 0 copied or nothing dirty in a layer; -1 nothing to copy without one; else the copy's code
    // (a layer's plus 1).
    int PresentMirror(platform::DirectDrawSurface* surface, uint32_t format, bool dirtyOnly);

protected:
    int CreateParts(int32_t width, int32_t height, int bpp, int imageFlags, int layerMode);
    // The picture again at its size in another depth, the layer drawing into it; false (and
    // everything released) when it cannot be made.
    bool RecreatePicture(int bpp, int imageFlags);
    int TransitionFrame(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface, uint32_t format);
    // Copies rects of the picture: to the DC, or into the locked surface.
    int CopyOut(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface, uint32_t format,
                bool dirtyOnly);

    ImageSurface image_;
    Layer* layer_ = nullptr;
    DrawList* overlay_ = nullptr;
    uint8_t layerMode_ = 0;
    Canvas* nextScene_ = nullptr;
    ImageSurface* workImage_ = nullptr;
    TransitionObject* transition_ = nullptr;
    uint8_t transitionMode_ = 0;
    uint8_t applyAtEnd_ = 0;
    uint8_t boost_ = 0;

private:
    // The screen shows the work image's last frame from its pixels until this is called: before
    // anything draws on them or frees them.
    void TakeBackWork() const;

    // The work image, made for a canvas of this picture's size and depth; null when it cannot be.
    ImageSurface* MakeWorkImage() const;

    // The window the work image's pixels are lent to (null: none).
    mutable platform::HWND lentTo_ = nullptr;
    // For transitions that draw every pixel, each frame is drawn into the image the screen does
    // not read: the spare holds the frame before, lent to spareLentTo_ until a newer lend ends it.
    ImageSurface* spareWork_ = nullptr;
    platform::HWND spareLentTo_ = nullptr;
    // The transition running draws every pixel of each frame.
    uint8_t drawsEveryPixel_ = 0;
    Canvas* prevCanvas_ = nullptr;  // every live canvas, for the next-scene references
    Canvas* nextCanvas_ = nullptr;
};

class DcCanvas : public ClipRectImage, public Canvas {
public:
    DcCanvas() = default;
    ~DcCanvas() override = default;

    // layerMode 0 none, 1 a layer, 2 a layer and an overlay list. 0 ok, else the Create results.
    int Create(int32_t width, int32_t height, int bpp, int layerMode);
    int Recreate(int bpp) override;
    bool SetLayerMode(bool on) override;
    int GetCanvasKind() const override { return 9; }

    uint8_t GetKind() const override { return 9; }
    int32_t GetWidth() const override { return image_.GetWidth(); }
    int32_t GetHeight() const override { return image_.GetHeight(); }
    int32_t GetPitch() const override { return image_.GetPitch(); }
    Rect* GetBounds(Rect* out) const override { return image_.GetClipRect(out); }
    uint8_t* GetBits() const override { return image_.GetBits(); }
    uint8_t* GetRowPointer(int32_t y) const override { return image_.GetRowPointer(y); }
    int SetColorKey(int r, int g, int b) override { return image_.SetColorKey(r, g, b); }
    int SetColorKeyFromPixel(int32_t x, int32_t y) override { return image_.SetColorKeyFromPixel(x, y); }
    uint32_t GetColorKey() const override { return image_.GetColorKey(); }
    int ClearColorKey() override { return image_.ClearColorKey(); }
};

class MemoryCanvas : public ClipRectImage, public Canvas {
public:
    MemoryCanvas() = default;
    ~MemoryCanvas() override = default;

    int Create(int32_t width, int32_t height, int bpp, bool withLayer);
    int Recreate(int bpp) override;
    // Only stores the byte.
    bool SetLayerMode(bool on) override;
    // Only the layer's rects.
    void Invalidate(const Rect* rect) override;
    // Always -1: a memory canvas runs no transitions.
    int BeginTransition(TransitionObject*, int, bool, bool) override { return -1; }
    int GetCanvasKind() const override { return 10; }

    uint8_t GetKind() const override { return 10; }
    int32_t GetWidth() const override { return image_.GetWidth(); }
    int32_t GetHeight() const override { return image_.GetHeight(); }
    int32_t GetPitch() const override { return image_.GetPitch(); }
    Rect* GetBounds(Rect* out) const override { return image_.GetClipRect(out); }
    uint8_t* GetBits() const override { return image_.GetBits(); }
    uint8_t* GetRowPointer(int32_t y) const override { return image_.GetRowPointer(y); }
    int SetColorKey(int r, int g, int b) override { return image_.SetColorKey(r, g, b); }
    int SetColorKeyFromPixel(int32_t x, int32_t y) override { return image_.SetColorKeyFromPixel(x, y); }
    uint32_t GetColorKey() const override { return image_.GetColorKey(); }
    int ClearColorKey() override { return image_.ClearColorKey(); }
};

}  // namespace pmk
