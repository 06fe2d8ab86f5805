#pragma once
// Drawing surfaces in memory: the calls the engine's display code makes of a
// DirectDraw 7 object, done in software. A surface is counted by reference and
// owns its pixels, so it outlives the DirectDraw object that made it. Blts
// work on raw pixels of the surface's format; a source colour key is an exact
// raw pixel. Flip copies the back buffer to the front and leaves the back as
// it was. Cooperative level, modes, GDI flips and vertical-blank waits are
// recorded (DirectDraw::Record). What a primary surface shows lands on the
// screen (platform/gdi/Screen.h).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/ComTypes.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Window.h"

namespace platform {

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x88760078u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
constexpr HRESULT DDERR_NOCOLORKEY = static_cast<HRESULT>(0x887600D7u);
constexpr HRESULT DDERR_NOHARDWARE = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT DDERR_NOTFLIPPABLE = static_cast<HRESULT>(0x88760246u);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u);
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024Bu);

constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSD_CKSRCBLT = 0x10000;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_REFRESHRATE = 0x40000;
constexpr uint32_t DDSD_TEXTURESTAGE = 0x100000;

constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x20;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x2000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t DDSCAPS_ZBUFFER = 0x20000;

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_RGB = 0x40;

constexpr uint32_t DDBLT_ASYNC = 0x200;
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;

constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x0;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr uint32_t DDBLTFAST_WAIT = 0x10;

constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDFLIP_WAIT = 0x1;
constexpr uint32_t DDCKEY_SRCBLT = 0x8;

constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;

constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;

struct DDPIXELFORMAT {
    uint32_t dwSize = 32;
    uint32_t dwFlags = 0;
    uint32_t dwFourCC = 0;
    uint32_t dwRGBBitCount = 0;
    uint32_t dwRBitMask = 0;
    uint32_t dwGBitMask = 0;
    uint32_t dwBBitMask = 0;
    uint32_t dwRGBAlphaBitMask = 0;
};

struct DDCOLORKEY {
    uint32_t dwColorSpaceLowValue = 0;
    uint32_t dwColorSpaceHighValue = 0;
};

struct DDSCAPS2 {
    uint32_t dwCaps = 0;
    uint32_t dwCaps2 = 0;
};

struct DDSURFACEDESC2 {
    uint32_t dwSize = 124;
    uint32_t dwFlags = 0;
    uint32_t dwHeight = 0;
    uint32_t dwWidth = 0;
    int32_t lPitch = 0;
    uint32_t dwBackBufferCount = 0;
    uint32_t dwRefreshRate = 0;
    uint32_t dwTextureStage = 0;
    void* lpSurface = nullptr;
    DDCOLORKEY ddckCKSrcBlt{};
    DDPIXELFORMAT ddpfPixelFormat{};
    DDSCAPS2 ddsCaps{};
};

struct DDBLTFX {
    uint32_t dwSize = 100;
    uint32_t dwFillColor = 0;  // a raw pixel of the destination's format
};

// The layouts a surface can have; masks and bit counts in DDPIXELFORMAT name them.
enum class SurfaceFormat { X8R8G8B8, R5G6B5, X1R5G5B5, R8G8B8, A1R5G5B5, A4R4G4B4, A8R8G8B8 };
// The format a pixel-format description names; false for one no surface can have.
bool SurfaceFormatFromPixelFormat(const DDPIXELFORMAT& pf, SurfaceFormat* out);
DDPIXELFORMAT PixelFormatOf(SurfaceFormat format);
int BytesPerPixel(SurfaceFormat format);
// A raw pixel to 8-bit A, R, G, B packed as 0xAARRGGBB (no alpha bits: 0xFF) and back (truncating).
uint32_t RawToArgb(SurfaceFormat format, uint32_t raw);
uint32_t ArgbToRaw(SurfaceFormat format, uint32_t argb);

// Largest pixel block a surface may hold.
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 30;

// While set, stretching Blts between 32-bit surfaces of one format mix neighbouring pixels
// (bilinear), as filtering hardware does; off (nearest) at start.
void SetBltStretchFilters(bool on);
bool BltStretchFilters();

class DirectDrawSurface;
class Direct3D;
struct SurfaceState;
struct DirectDrawAdapterInfo;
struct DDCAPS;
struct DDDEVICEIDENTIFIER2;

using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, void* context);

// Keeps rectangles that Blts to its surface may touch: a window's client area (desktop
// coordinates arrive and are moved by the client origin) or nothing (the whole surface).
class DirectDrawClipper {
public:
    DirectDrawClipper();
    uint32_t AddRef();
    uint32_t Release();
    HRESULT SetHWnd(uint32_t flags, HWND hwnd);
    HRESULT GetHWnd(HWND* hwnd) const;

private:
    ~DirectDrawClipper() = default;
    std::atomic<uint32_t> refs_{1};
    HWND hwnd_ = nullptr;
};

class DirectDrawSurface {
public:
    uint32_t AddRef();
    uint32_t Release();

    // Pixels of the rect (null: the whole surface) until Unlock; the desc gets size, pitch, format.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, uint32_t flags, void* event);
    HRESULT Unlock(const RECT* rect);
    // Colour fill (fx), copy, or nearest stretch when the rects differ in size; null rects: whole.
    HRESULT Blt(const RECT* dst, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags, const DDBLTFX* fx);
    // Blt that writes only the pixels of dst inside part (dst's coordinates), each as the whole
    // Blt gives it: a changed part of a stretched picture is redrawn without the rest.
    HRESULT BltPart(const RECT& dst, DirectDrawSurface* src, const RECT& srcRect, const RECT& part);
    // Changes at every call that may change the surface's pixels (Lock, GetDC, Blt into it, Flip,
    // Restore), to a value no other surface has had: a caller redrawing only what it changed can
    // tell whether anyone else wrote.
    uint64_t WriteStamp() const;
    // An unstretched copy of srcRect to (x, y).
    HRESULT BltFast(uint32_t x, uint32_t y, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags);
    // Copies the attached back buffer onto this front; the back keeps its picture.
    HRESULT Flip(DirectDrawSurface* override, uint32_t flags);
    // The attached back buffer, counted once more.
    HRESULT GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out);
    HRESULT SetColorKey(uint32_t flags, const DDCOLORKEY* key);
    HRESULT GetColorKey(uint32_t flags, DDCOLORKEY* key) const;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) const;
    HRESULT GetPixelFormat(DDPIXELFORMAT* pf) const;
    HRESULT SetClipper(DirectDrawClipper* clipper);
    HRESULT GetClipper(DirectDrawClipper** clipper) const;
    // DD_OK, or DDERR_SURFACELOST once its memory was lost.
    HRESULT IsLost() const;
    HRESULT Restore();
    // A DC drawing on the surface until ReleaseDC; the surface is busy (no Lock, no second DC)
    // meanwhile. Fails with DDERR_SURFACELOST on a lost surface, or with the injected fault.
    HRESULT GetDC(HDC* hdc);
    HRESULT ReleaseDC(HDC hdc);

    // For the layer itself (the screen, the faults of the headless backend), any owed copy made.
    SurfaceState& State();
    // The same with an owed copy left for the caller to settle or hand over.
    SurfaceState& OwnState() { return *state_; }

private:
    friend class DirectDraw;
    explicit DirectDrawSurface(std::unique_ptr<SurfaceState> state);
    ~DirectDrawSurface();
    HRESULT BltRects(RECT dst, DirectDrawSurface* src, RECT srcRect, bool key, bool fill, uint32_t fillRaw,
                     const RECT* part = nullptr);
    // Whether a Blt of src to this surface is shown as src's own pixels, its copy owed.
    bool OwesWholeCopy(const RECT& dst, const RECT& visible, const SurfaceState& src, const RECT& srcRect,
                       bool key) const;
    std::atomic<uint32_t> refs_{1};
    std::unique_ptr<SurfaceState> state_;
};

class DirectDraw {
public:
    // What the object was asked to do, in order of kind.
    struct Record {
        HWND cooperativeWindow = nullptr;
        uint32_t cooperativeFlags = 0;
        int setCooperativeLevelCalls = 0;
        int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;  // the last mode set
        int setDisplayModeCalls = 0;
        int restoreDisplayModeCalls = 0;
        int flipToGdiCalls = 0;
        int waitForVerticalBlankCalls = 0;
    };

    DirectDraw();
    uint32_t AddRef();
    uint32_t Release();

    HRESULT SetCooperativeLevel(HWND hwnd, uint32_t flags);
    HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh, uint32_t flags);
    HRESULT RestoreDisplayMode();
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) const;
    // A surface from the desc: offscreen (width, height, optional pixel format), a texture, or
    // the primary (display mode size and depth) with its back buffers when it is a flip chain.
    HRESULT CreateSurface(const DDSURFACEDESC2* desc, DirectDrawSurface** out, void* outer);
    HRESULT CreateClipper(uint32_t flags, DirectDrawClipper** out, void* outer);
    HRESULT FlipToGDISurface();
    HRESULT WaitForVerticalBlank(uint32_t flags, void* event);
    // The beam is never reported inside the blank.
    HRESULT GetVerticalBlankStatus(int32_t* inBlank) const;

    const Record& GetRecord() const { return record_; }

    // Adapters (DirectDrawAdapter.h): binds a new object to the adapter of the GUID (null: the
    // default driver; DDCREATE_EMULATIONONLY: no hardware); an adapter not listed is DDERR_NOHARDWARE.
    HRESULT Initialize(const GUID* guid);
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) const;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* out, uint32_t flags) const;
    // The adapter's modes, those of the template's width and height when it names them.
    HRESULT EnumDisplayModes(uint32_t flags, const DDSURFACEDESC2* templ, void* context,
                             LPDDENUMMODESCALLBACK2 callback) const;
    // QueryInterface(IID_IDirect3D7).
    HRESULT QueryDirect3D(Direct3D** out);

private:
    ~DirectDraw();
    // Surfaces in the screen's memory lose it when the desktop takes the screen back.
    void TakesGiveBacks(SurfaceState& state) const;
    std::atomic<uint32_t> refs_{1};
    Record record_;
    std::shared_ptr<std::atomic<uint32_t>> givenBack_ = std::make_shared<std::atomic<uint32_t>>(0);
    DirectDrawAdapterInfo* adapter_ = nullptr;  // owned; null until Initialize
};

// A new DirectDraw object (the guid of an adapter, null for the default).
HRESULT DirectDrawCreateEx(const GUID* guid, DirectDraw** out, void* outer);

}  // namespace platform
