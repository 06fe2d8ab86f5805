#pragma once
// The display: the one display device of the process. It owns the surfaces
// that reach the screen and presents each frame: a screen canvas's dirty
// rectangles through a back surface, a Direct3D scaling texture or GDI alone,
// or without a canvas the back surface the render list drew into. It fits
// the logical screen into a physical one of another size (black bars at the
// sides), lets GDI draw on top, and restores everything after the surfaces
// are lost. Before it opens it chooses monitor and mode: a device list with
// one record per monitor, the selection of one with the full-screen depth,
// display-mode changes without DirectDraw, and the fit. It also owns the
// display objects made through it, in four lists.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayFont.h"
#include "display/DisplayState.h"
#include "display/MonitorList.h"
#include "display/device/ClipperHolder.h"
#include "display/device/Direct3DDevice.h"
#include "display/items/RenderList.h"
#include "framework/core/RecursiveLock.h"
#include "graphics/DevicePixelFormat.h"
#include "platform/ddraw/Direct3D.h"

namespace pmk {

struct DisplayDeviceRecord {
    platform::HMONITOR monitor = nullptr;
    uint8_t bitsPerPixel = 0;  // of the desktop on the monitor
    std::string deviceName;
    std::string description;  // the adapter's, " (Primary)" added when there are several monitors
    platform::GUID adapterGuid{};
    uint32_t supportedDepths = 0;  // depth bits of the chosen mode << 8
    platform::GUID deviceGuid{};   // the adapter's first hardware-rasterising device
    uint32_t renderDepths = 0;
    int32_t modeWidth = 0;  // the full-screen mode for the monitor; 0 when none suits
    int32_t modeHeight = 0;
    uint8_t modeMatches = 0;  // the mode has the logical height
    uint8_t windowedPrimary = 0;
    uint8_t has60Hz = 0;
};

// Rectangles as (x, y, width, height).
struct FitRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const FitRect&) const = default;
};

class BlendStageItem;
class D3DRenderTexture;
class DDrawRenderSurface;
class RenderTextureQuadItem;
class RenderSurfaceItem;
class Canvas;
class EffectItem;
class GradientQuadItem;
class RenderStateItem;
class TriangleItem;
class VertexListItem;
class DeviceResource;
class TexturedQuadItem;
class ComResourceHolder;
class DDrawImageSurface;
class Drawable;
class ImageBase;
class ImageItem;
class ImageSurface;
class ImageTexture;
class RectItem;
class RenderItem;
class Sprite;

class DisplayTextCreators;

class Display : public Direct3DDevice, public RenderList {
public:
    // Present modes.
    static constexpr uint8_t kOpening = 0;
    static constexpr uint8_t kFullScreen = 1;
    static constexpr uint8_t kWindowed = 2;
    // Scaling methods.
    static constexpr uint8_t kScaleOff = 0;
    static constexpr uint8_t kScaleAuto = 1;
    static constexpr uint8_t kScaleDirectDraw = 2;
    static constexpr uint8_t kScaleDirect3D = 3;

    Display();
    ~Display() override;

    // The logical screen size; 1 when a size is not positive.
    int SetScreenSize(int32_t width, int32_t height);
    // The canvas presented each frame (null: none); the screen takes its size.
    int SetScreenCanvas(Canvas* canvas);
    Canvas* GetScreenCanvas() const { return screenCanvas_; }

    // 0 ok, 1 no screen size or DirectDraw would not open, 2 the mode change failed, 3..6 a
    // surface could not be made (the surface code + 2), 7 the back surface has no usable
    // format, -1 or 8..12 the Direct3D device failed (its code, + 7 when positive).
    int Open(platform::HWND hwnd, bool windowed, bool tripleBuffer, bool zBuffer);
    void ReleaseSurfaces();
    // 0 ok, 2 the primary, 3 the back surface, 4 the clipper could not be made.
    int CreateFullscreenSurfaces(bool useDirect3D, bool tripleBuffer);
    int CreateWindowedSurfaces(bool useDirect3D);
    // 0 ok, 1 no DirectDraw or back surface, 2 no Direct3D, 3 no device, 4 no caps, 5 the
    // texture would exceed the device's maximum, 6 it could not be made, 7 its format is unusable.
    int CreateScalingTexture();
    void ReleaseScalingTexture();

    // One frame with the screen canvas (without one: PresentSurfaces). 0 ok, 1 no DC of the
    // scaling texture, 2 none of the back surface, 3 the strip could not be drawn, 4 the Blt
    // to the primary failed.
    int Present();
    // The back surface to the screen. 0 ok, 1 no back surface, 2 surfaces lost, 3 another failure.
    int PresentSurfaces();
    // WM_PAINT: the rectangle again from what the display holds. 0 or the failing call's result,
    // E_FAIL with nothing to copy from.
    platform::HRESULT Repaint(platform::HDC hdc, const platform::RECT* rect);
    // 0 nothing lost or restored, 1 no back surface, 2 the surfaces could not be made again,
    // 3 nor the Direct3D objects.
    int RestoreLostSurfaces();
    // 0 ok (also when DirectDraw is emulated), 1 no primary surface.
    int BeginGdiAccess();
    int EndGdiAccess();
    // 1 without a back surface.
    int ClearBackSurface();
    // 2 the Direct3D scaling device, 1 a back surface, 0 GDI.
    int GetBackendKind() const;
    // Whether the DirectDraw stretch filters: 1 no, 2 yes (asked once, then remembered).
    uint8_t ProbeHardwareStretch();

    // Surfaces, the Direct3D device and DirectDraw (the windowed mode restored first).
    void Close();
    // What the framework reads, as things stand now.
    DisplayState State() const;
    bool FullScreenModeSet() const { return ModeState() == 1; }
    bool ExclusiveFullScreen() const { return CooperativeState() == 1; }

    // The display's lock, shared by the window thread's repaint and the game thread's frame.
    RecursiveLock& GetLock() { return lock_; }
    platform::HWND GetWindow() const { return hwnd_; }
    platform::DirectDrawSurface* GetPrimarySurface() const { return primary_; }
    platform::DirectDrawSurface* GetBackSurface() const { return back_; }
    platform::DirectDrawSurface* GetScalingTexture() const { return scaleTexture_; }
    platform::Direct3DDevice* GetScalingDevice() const { return scaleDevice_; }
    const platform::D3DTLVERTEXTEX1* GetStripVertices() const { return strip_; }
    int32_t ScalingTextureWidth() const { return textureWidth_; }
    int32_t ScalingTextureHeight() const { return textureHeight_; }
    bool ScalingTextureIs32BitRgb() const { return texture32Rgb_ != 0; }
    uint32_t ScalingTextureFormat() const { return textureFormat_; }
    uint32_t BackFormat() const { return backFormat_; }
    uint32_t PrimaryCaps() const { return primaryCaps_; }
    uint32_t BackCaps() const { return backCaps_; }
    uint8_t PresentMode() const { return presentMode_; }
    uint8_t ScreenDepth() const { return screenDepth_; }
    bool FlipChain() const { return flipChain_ != 0; }
    bool TripleBuffering() const { return tripleBuffer_ != 0; }
    bool GdiAccess() const { return gdiAccess_ != 0; }
    bool FitInUse() const { return fitInUse_ != 0; }
    uint8_t StretchProbe() const { return stretchProbe_; }
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    platform::POINT MonitorOrigin() const { return monitorOrigin_; }
    bool Emulated() const { return (capsFlags_ & kNoHardwareCaps) != 0; }

    // Options, from the game's settings before Open.
    uint8_t vblankMode = 0;  // 0 off, 1 wait and Blt, 2 flip when a flip chain exists
    uint8_t prefer60Hz = 0;
    uint8_t scalingMethod = kScaleOff;
    uint8_t scaleWhenNotEnlarged = 0;
    uint8_t powerOfTwoTextures = 0;
    uint8_t bilinearFilter = 1;
    uint8_t dcTransfer = 1;
    uint8_t clearR = 0, clearG = 0, clearB = 0;

    // Objects made through the display, in creation order. Create methods null *out first.
    // 0 ok; 2 no memory; else the canvas's own code.
    int CreateCanvas(Canvas** out, int32_t width, int32_t height, int bpp, int layerMode);
    int CreateMemoryCanvas(Canvas** out, int32_t width, int32_t height, int bpp, bool withLayer);
    // 0 ok; 7 no memory; else DDrawRenderSurface::Create's code.
    int CreateRenderSurface(DDrawRenderSurface** out, int32_t width, int32_t height, int bpp, int layerMode);
    // 0 ok; 7 no memory; else D3DRenderTexture::Create's code.
    int CreateRenderTexture(D3DRenderTexture** out, uint32_t formatCode, int32_t width, int32_t height, int bpp,
                            int layerMode, bool systemMemory);
    // 0 ok; 5 no memory; else DDrawImageSurface::Create's code (2: no DirectDraw, as under GDI).
    int CreateDDrawSurface(DDrawImageSurface** out, int32_t width, int32_t height, bool systemMemory);
    // 0 ok; 7 no memory; else DDrawImageSurface::Load's code.
    int LoadDDrawSurface(DDrawImageSurface** out, const char* name, const void* data, uint32_t size, bool systemMemory);
    // 0 ok; 11 no memory; else ImageTexture::Load's code (2: the device has no such format).
    int LoadTexture(ImageTexture** out, uint32_t formatCode, const char* name, const void* data, uint32_t size,
                    bool systemMemory);
    // Memory images: 0 ok; 4 (loads: 6) no memory; else the image's own code.
    int CreateImage(ImageSurface** out, int32_t width, int32_t height, int bpp, int flags);
    int LoadImage(ImageSurface** out, const char* name, const void* data, uint32_t size, int flags);
    int LoadImage8(ImageSurface** out, const char* name, const void* data, uint32_t size, int flags);
    int CreateImageCopy(ImageSurface** out, const ImageSurface* source, uint8_t flags);
    // 0 ok, 1 no memory.
    int CreateComResource(ComResourceHolder** out);
    // Render items: 0 ok; 2 no memory; else ImageItem::SetImage's code.
    int CreateImageItem(ImageItem** out, ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y);
    // 0 ok; 2 no memory; 1 the image is no render surface with a DirectDraw surface.
    int CreateRenderSurfaceItem(RenderSurfaceItem** out, ImageBase* surface, const Rect* sourceRect, int32_t x,
                                int32_t y);
    // 0 ok; 2 no memory; 1 the texture is no render texture with a surface.
    int CreateRenderTextureQuadItem(RenderTextureQuadItem** out, DeviceResource* texture, const Rect* sourceRect,
                                    int32_t x, int32_t y);
    int CreateTexturedQuadItem(TexturedQuadItem** out, DeviceResource* texture, const Rect* sourceRect, int32_t x,
                               int32_t y);
    int CreateTriangleItem(TriangleItem** out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           uint32_t argb, int32_t x, int32_t y);
    // With adopt the arrays (new[]) are handed over, and freed here when the item cannot be made.
    int CreateVertexListItem(VertexListItem** out, int32_t count, int32_t* xs, int32_t* ys, uint32_t argb,
                             uint8_t primitiveType, bool adopt);
    // Source position (0, 0).
    int CreateEffectItem(EffectItem** out, ImageBase* target, ImageBase* source, int32_t pattern, int32_t x, int32_t y,
                         int32_t progress);
    // 0 ok, 1 no memory.
    int CreateGradientQuadItem(GradientQuadItem** out, int32_t width, int32_t height, uint32_t argb, int32_t x,
                               int32_t y);
    int CreateRenderStateItem(RenderStateItem** out);
    int CreateBlendStageItem(BlendStageItem** out);
    // Drawables: 0 ok; 3 (rectangles 1, copies 2) no memory; else the drawable's own code.
    int CreateSprite(Sprite** out, ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y);
    int CreateRectItem(RectItem** out, int32_t width, int32_t height, uint32_t argb, int32_t x, int32_t y);
    int CreateSpriteCopy(Sprite** out, const Sprite* sprite);
    // Text objects, through the creators the text library installs (none installed: 2, or 6 for
    // text images, as when there is no memory). Resources and fonts are listed as above.
    void SetTextCreators(DisplayTextCreators* creators) { textCreators_ = creators; }
    int CreateDDrawTextSurface(ImageBase** out, const char* text, DisplayFont* font);
    int CreateTextTexture(ImageBase** out, uint32_t formatCode, const char* text, DisplayFont* font);
    int CreateTextImage(ImageBase** out, const char* text, DisplayFont* font, int flags);
    int CreateGdiFont(DisplayFont** out, const char* face, int32_t height);
    int CreateGlyphFont(DisplayFont** out, const char* face, int32_t height);
    // Takes an object made elsewhere into the resource list, stamped with the tag (factories of
    // other objects use it).
    void AdoptResource(ImageBase* object);
    void AdoptRenderItem(RenderItem* item);
    void AdoptFont(DisplayFont* font);
    void AdoptDrawable(Drawable* drawable);
    // 1 null, 2 not made through the display (nothing deleted), 0 deleted.
    int DestroyObject(ImageBase* object);
    int DestroyObjectRef(ImageBase** object);
    int DestroyRenderItem(RenderItem* item);
    int DestroyDrawable(Drawable* drawable);
    int DestroyDrawableRef(Drawable** drawable);
    // 1 null, 2 not in the font list, 0 deleted and the pointer nulled.
    int DestroyFont(DisplayFont** font);
    // Render items whose tag equals the tag (flags bit 1: differs); with bit 0 then resources too.
    void DestroyByOwnerTag(uint32_t tag, uint32_t flags);
    void DestroyDrawablesByOwnerTag(uint32_t tag, bool invert);
    void DestroyAllFonts();
    void DestroyAllDrawables();
    // Render items, drawables, resources; then the render list is emptied.
    void DestroyAllObjects();
    // Restores every resource, then the Direct3D states and the render items; the first
    // failure is returned, but none stops the others.
    int RestoreResources(bool afterLoss);
    uint32_t GetResourceTag() const { return resourceTag_; }
    void SetResourceTag(uint32_t tag) { resourceTag_ = tag; }
    uint32_t GetDrawableTag() const { return drawableTag_; }
    void SetDrawableTag(uint32_t tag) { drawableTag_ = tag; }
    const std::list<ImageBase*>& Resources() const { return resources_; }
    const std::list<RenderItem*>& RenderItems() const { return renderItems_; }
    const std::list<Drawable*>& Drawables() const { return drawables_; }
    size_t FontCount() const { return fonts_.size(); }

    // 0 ok, 1 no monitor list, -1 the list is empty or a monitor has no adapter.
    int BuildDeviceList(const MonitorList* monitors, int32_t width, int32_t height, bool useDirectDraw);
    // 0 ok, 1 nothing to select, 3 none of 32, 24 and 16 bits offered, 4 the fit found bad sizes.
    int SelectDevice(bool fullScreen, platform::HMONITOR monitor, int32_t index, int32_t bpp,
                     const MonitorList* monitors);
    // 0 fit set (or switched off by keep), -1 same aspect and width (fit off), 1 a size not positive.
    int FitToScreen(int32_t width, int32_t height, bool keepWhenSameAspect);
    void ClearFit();
    // 0 or 1 (the system refused the mode).
    int ChangeMode(int32_t width, int32_t height, const char* deviceName);
    // 0, or 1 when no change is in force.
    int RestoreMode();
    void FreeDeviceList();

    const std::vector<std::unique_ptr<DisplayDeviceRecord>>& DeviceList() const { return devices_; }
    const DisplayDeviceRecord* Selected() const { return selected_; }
    bool ChangeResolution() const { return changeResolution_ != 0; }
    bool ResolutionThroughDirectDraw() const { return resolutionThroughDirectDraw_ != 0; }
    uint8_t FullScreenDepth() const { return fullScreenDepth_; }
    int32_t OutputWidth() const { return outputWidth_; }
    int32_t OutputHeight() const { return outputHeight_; }
    platform::HMONITOR FullScreenMonitor() const { return fullScreenMonitor_; }
    bool SettingsChanged() const { return settingsChanged_ != 0; }
    bool FitActive() const { return fitActive_ != 0; }
    FitRect Fit() const { return fit_; }
    int32_t FitScreenWidth() const { return fitScreenWidth_; }
    int32_t FitScreenHeight() const { return fitScreenHeight_; }
    bool BarsNeeded() const { return barsNeeded_ != 0; }
    const platform::RECT& Bar(int i) const { return bars_[i]; }

private:
    static constexpr uint32_t kNoHardwareCaps = 0x02000000;

    // Scaling for this open: Direct3D asked for, or automatic and the DirectDraw stretch
    // does not filter.
    bool ChooseScaling();
    // Presentation by GDI alone: no surfaces.
    int UseGdi();
    platform::DirectDrawSurface* MakeSurface(int32_t width, int32_t height, uint32_t caps);
    void FillPrimaryBars();
    // Steps 1-2 of a frame: the canvas into the back surface or scaling texture.
    // changed gets the bounds of what was drawn (the whole picture when unknown).
    int DrawCanvas(bool dirtyOnly, bool* drawn, Rect* changed);
    // The strip from the scaling texture onto the back surface, only part of it (back pixels) drawn.
    int DrawStrip(const platform::RECT& part);
    void WaitForBlank();
    platform::RECT PictureDestination() const;
    // The back surface shown through GDI (DirectDraw emulated: there is no primary).
    int CopyBackToWindow();
    // Whatever the display reaches that shows the image lets go of it before it is deleted:
    // sprites and image items are reset, layer backgrounds go back to their colour.
    void Unbind(const ImageBase* image);
    void DeleteResource(ImageBase* object);
    // Whether resources hold surfaces of the current DirectDraw object.
    bool HoldsDeviceResources() const;

    // Appends the record of one monitor; false when no adapter drives it.
    bool AppendDeviceRecord(const MonitorRecord& monitor, size_t monitorCount, int32_t width, int32_t height,
                            bool useDirectDraw);
    // Fills the record's mode among those of the logical width, for a monitor whose fitted height
    // is fitHeight.
    void ChooseMode(DisplayDeviceRecord& record, const std::vector<platform::DisplayModeDesc>& modes, int32_t width,
                    int32_t height, int32_t fitHeight);

    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    std::vector<std::unique_ptr<DisplayDeviceRecord>> devices_;
    DisplayDeviceRecord* selected_ = nullptr;
    uint8_t changeResolution_ = 0;
    uint8_t resolutionThroughDirectDraw_ = 1;
    uint8_t fullScreenDepth_ = 0;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    platform::HMONITOR fullScreenMonitor_ = nullptr;
    uint8_t settingsChanged_ = 0;
    std::string settingsDevice_;  // a copy, so a rebuilt device list cannot leave it dangling
    bool hasSettingsDevice_ = false;
    uint8_t fitActive_ = 0;
    FitRect fit_;
    int32_t fitScreenWidth_ = 0;
    int32_t fitScreenHeight_ = 0;
    uint8_t barsNeeded_ = 0;
    platform::RECT bars_[2]{};

    platform::HWND hwnd_ = nullptr;
    platform::DirectDrawSurface* primary_ = nullptr;
    platform::DirectDrawSurface* back_ = nullptr;
    Canvas* screenCanvas_ = nullptr;
    // Set by Open: the output is new (or was the other mode's), so the next
    // present repaints the whole picture, not only what changed since.
    bool presentWhole_ = false;
    bool itemsDrawn_ = false;  // the last present drew render items over the canvas
    // The scaling texture, the back surface and the primary hold the picture as the last present
    // left it, and none was written since (their write stamps then): a present may redraw only
    // what changed.
    bool primaryInStep_ = false;
    uint64_t targetStamp_ = 0;
    uint64_t backStamp_ = 0;
    uint64_t primaryStamp_ = 0;
    platform::RECT lastSrc_{};
    platform::RECT lastDst_{};
    uint8_t flipChain_ = 0;
    uint8_t tripleBuffer_ = 0;
    uint8_t stretchProbe_ = 0;
    ClipperHolder clipper_;
    uint8_t gdiAccess_ = 0;
    uint32_t primaryCaps_ = 0;
    uint32_t backCaps_ = 0;
    uint32_t backFormat_ = 0;
    PixelFormatInfo backInfo_;
    uint8_t presentMode_ = kOpening;
    uint8_t screenDepth_ = 0;
    platform::POINT monitorOrigin_{};
    uint8_t fitInUse_ = 0;
    platform::Direct3D* scaleD3d_ = nullptr;
    platform::Direct3DDevice* scaleDevice_ = nullptr;
    platform::DirectDrawSurface* scaleTexture_ = nullptr;
    uint32_t textureFormat_ = 0;
    int32_t textureWidth_ = 0;
    int32_t textureHeight_ = 0;
    uint8_t texture32Rgb_ = 0;
    platform::D3DTLVERTEXTEX1 strip_[4];
    uint8_t zBuffer_ = 0;
    uint32_t resourceTag_ = 0;
    DisplayTextCreators* textCreators_ = nullptr;  // not owned
    std::list<ImageBase*> resources_;
    std::list<RenderItem*> renderItems_;
    std::list<DisplayFont*> fonts_;
    uint32_t drawableTag_ = 0;
    std::list<Drawable*> drawables_;
    mutable RecursiveLock lock_;  // State() reads under it too
};

// The one display, from the application's start on.
extern Display* gDisplay;
// The adapter of the primary monitor, as the last device list found it.
extern platform::GUID gPrimaryAdapterGuid;
// The display whose DirectDraw object device images are made on.
extern Display* gResourceDisplay;
// The display whose Direct3D device textures are made for.
extern Display* gTextureDisplay;

}  // namespace pmk
