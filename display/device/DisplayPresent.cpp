// The display's surfaces and its presentation paths.
#include <algorithm>
#include <cstring>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Monitor.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {

// Opens the display full screen or in a window, and brings each frame to it from a screen canvas
// or from the rendered back surface. Open picks plain GDI, DirectDraw surfaces or a Direct3D
// scaling texture, and falls back when scaling fails. Present lets the canvas draw into the
// texture or back surface, then copies the result to the primary; without a canvas PresentSurfaces
// copies or flips the back surface. Write stamps and primaryInStep_ decide whether a changed part
// is enough. Methods holding lock_ call others that take it again, so one thread must be able to
// enter it repeatedly.
bool LostOrBusy(HRESULT hr) { return hr == DDERR_SURFACELOST || hr == DDERR_SURFACEBUSY; }

// The pointer is taken by reference and cleared, so releasing twice does nothing the second time.
void ReleaseSurface(DirectDrawSurface*& s) {
    if (s != nullptr) s->Release();
    s = nullptr;
}

// Gives 1024 for 640, 512 for 480 and 1 for 0. Stopping at 0x80000000 keeps the shift from running
// over to 0, which would loop forever; a larger v therefore gets a result below itself.
uint32_t RoundUpPow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p != 0x80000000u) p <<= 1;
    return p;
}

RECT ToRect(const FitRect& f) { return RECT{f.x, f.y, f.x + f.w, f.y + f.h}; }

// The pixels of dst that a stretch of src to dst takes from the changed rect of src: its scaled
// bounds, rounded outwards and widened by a source pixel and an output pixel on each side, as a
// filtered output pixel reads the source pixels beside its centre.
RECT ScaledPart(const Rect& changed, const RECT& src, const RECT& dst) {
    // Integer division cuts towards zero, so negative values are turned round to get a true floor
    // or ceiling. With v = -1, from = 4 and to = 10, n is -10: rounding down gives -3, rounding up
    // -2. from must be positive.
    auto scale = [](int64_t v, int64_t from, int64_t to, bool up) {
        const int64_t n = v * to;
        if (up) return n >= 0 ? (n + from - 1) / from : -((-n) / from);
        return n >= 0 ? n / from : -((-n + from - 1) / from);
    };
    // The sizes are kept in 64 bits so that position times size can't overflow.
    const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // For a source 320 wide shown 640 wide, a change from 10 to 20 gives (10 - 1) * 2 - 1 = 17 on
    // the left and (20 + 1) * 2 + 1 = 43 on the right. The limits keep the part inside dst.
    const int64_t left = std::max<int64_t>(0, scale(changed.left - src.left - 1, sw, dw, false) - 1);
    const int64_t top = std::max<int64_t>(0, scale(changed.top - src.top - 1, sh, dh, false) - 1);
    const int64_t right = std::min<int64_t>(dw, scale(changed.right - src.left + 1, sw, dw, true) + 1);
    const int64_t bottom = std::min<int64_t>(dh, scale(changed.bottom - src.top + 1, sh, dh, true) + 1);
    // The part was computed from dst's corner; adding the corner gives the coordinates of the
    // target surface.
    return RECT{static_cast<int32_t>(dst.left + left), static_cast<int32_t>(dst.top + top),
                static_cast<int32_t>(dst.left + right), static_cast<int32_t>(dst.top + bottom)};
}

}  // namespace

// Surfaces and device go before the DirectDraw object they were made on, and the display mode is
// put back last.
void Display::Close() {
    LockGuard guard(lock_);
    ReleaseSurfaces();
    ReleaseDevice();
    DirectDrawDevice::Close();
    RestoreMode();
    presentMode_ = kOpening;
    fitInUse_ = 0;
}

DisplayState Display::State() const {
    // The window thread reads while the game thread may restore surfaces.
    LockGuard guard(lock_);
    DisplayState s;
    s.currentMode = presentMode_;
    s.fullScreenDepth = fullScreenDepth_;
    // With a fit in use the output is the fitted screen's size and the picture is a rectangle
    // inside it; otherwise picture and output have the same size.
    const int32_t outW = fitInUse_ ? fitScreenWidth_ : screenWidth_;
    const int32_t outH = fitInUse_ ? fitScreenHeight_ : screenHeight_;
    s.fullScreenWindow = DisplayRect{monitorOrigin_.x, monitorOrigin_.y, outW, outH};
    s.fullModeWidth = outW;
    s.fullModeHeight = outH;
    s.scaledWidth = fitScreenWidth_;
    s.scaledHeight = fitScreenHeight_;
    s.scaledInUse = fitInUse_ != 0;
    s.letterbox = fitInUse_ && barsNeeded_;
    s.borders[0] = bars_[0];
    s.borders[1] = bars_[1];
    // The output area's corner on the desktop: a fitted picture's place inside it is the fit
    // rectangle's, counted from there.
    s.pictureOriginX = presentMode_ == kFullScreen ? monitorOrigin_.x : 0;
    s.pictureOriginY = presentMode_ == kFullScreen ? monitorOrigin_.y : 0;
    s.outputWidth = outW;
    s.outputHeight = outH;
    s.pictureWidth = fitInUse_ ? fit_.w : screenWidth_;
    s.pictureHeight = fitInUse_ ? fit_.h : screenHeight_;
    s.stretched = fitInUse_ != 0;
    s.fitRectInUse = fitInUse_ != 0;
    s.fitRect = DisplayRect{fit_.x, fit_.y, fit_.w, fit_.h};
    s.driverKind = static_cast<uint8_t>(GetBackendKind());
    s.hasDevice = !devices_.empty();
    s.hardware = GetDirectDraw() != nullptr && !Emulated();
    s.presentationDevice = back_ != nullptr;
    s.hardwarePresentation = back_ != nullptr && !Emulated();
    s.primarySurface = primary_ != nullptr;
    // The state is narrowed to two values: 1 stays 1, anything else is reported as 2. The
    // cooperative level below is treated the same way.
    s.displayModeState = ModeState() == 1 ? 1 : 2;
    s.modeDepth = CurrentDepth();
    s.refresh = CurrentRefresh();
    s.cooperativeLevel = CooperativeState() == 1 ? 1 : 2;
    DisplayDeviceFacts& d = s.device;
    d.directDraw = GetDirectDraw() != nullptr;
    if (selected_ != nullptr) d.selectedDevice = selected_->description;
    d.adapterDescription = Description();
    d.driverFile = DriverName();
    // The high half is widened to 64 bits before the shift. A high part of 0x00060005 and a low
    // part of 0x000A0001 give 0x00060005000A0001.
    d.driverVersion = (uint64_t{driverVersionHigh_} << 32) | driverVersionLow_;
    d.caps = CapsFlags();
    d.totalVideoMemory = TotalVideoMemory();
    d.freeVideoMemory = vidMemFree_;
    d.primaryCaps = primaryCaps_;
    d.backCaps = backCaps_;
    d.bitsPerPixel = screenDepth_;
    d.redMask = backInfo_.redMask;
    d.greenMask = backInfo_.greenMask;
    d.blueMask = backInfo_.blueMask;
    d.redBits = backInfo_.bits[0];
    d.greenBits = backInfo_.bits[1];
    d.blueBits = backInfo_.bits[2];
    d.vsync = vblankMode != 0;
    d.flip = flipChain_ != 0;
    // Direct3D counts as in use for the renderer's own device as well as for the one that just
    // scales the canvas.
    d.direct3D = GetDevice() != nullptr || scaleDevice_ != nullptr;
    d.deviceKind = DeviceClass();
    d.zBufferDepth = ZBufferDepth();
    d.textureWidth = static_cast<uint32_t>(textureWidth_);
    d.textureHeight = static_cast<uint32_t>(textureHeight_);
    d.textureFormat = static_cast<uint16_t>(textureFormat_);
    return s;
}

// The canvas is borrowed, and Display::Unbind clears the pointer when the canvas is destroyed. A
// null canvas sends Present to PresentSurfaces and leaves the screen size as it was.
int Display::SetScreenCanvas(Canvas* canvas) {
    LockGuard guard(lock_);
    screenCanvas_ = canvas;
    if (canvas != nullptr) {
        // The next present draws the canvas whole: its dirty rectangles tell what changed in its
        // own picture, not what the screen still shows of the canvas before, and whoever redraws
        // its layer before that present takes them.
        presentWhole_ = true;
        canvas->Invalidate(nullptr);
        // The screen takes the canvas's size. Surfaces that already exist are not remade here, so
        // a canvas of another size needs a new Open.
        screenWidth_ = canvas->GetImage()->GetWidth();
        screenHeight_ = canvas->GetImage()->GetHeight();
    }
    return 0;
}

// An explicit choice of Direct3D is taken without a probe. On automatic, Direct3D is used when the
// probe gives 1, that is when no blending was seen in DirectDraw's own stretch.
bool Display::ChooseScaling() {
    if (scalingMethod == kScaleDirect3D) return true;
    return scalingMethod == kScaleAuto && ProbeHardwareStretch() == 1;
}

// Sets the state for output without DirectDraw surfaces: the depth is the desktop's and there is
// no back format. It returns 0 so that Open can return it directly as success.
int Display::UseGdi() {
    HDC desktop = GetDC(nullptr);
    screenDepth_ = static_cast<uint8_t>(GetDeviceCaps(desktop, BITSPIXEL));
    ReleaseDC(nullptr, desktop);
    backFormat_ = 0;
    primaryCaps_ = backCaps_ = 0;
    return 0;
}

// Open asks this before closing the DirectDraw object. A new resource kind that lives on that
// object has to be added to the cases, or Open would close the object under it.
bool Display::HoldsDeviceResources() const {
    for (const ImageBase* r : resources_) {
        switch (r->GetKind()) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 8: return true;
        default: break;
        }
    }
    return false;
}

// The screen size must be set beforehand. Results: 1 for a missing size or DirectDraw, 2 for the
// mode, 4 to 6 for the surface codes 2 to 4 raised by 2, 7 for the pixel format and 8 upwards for
// the device. Negative device codes pass through unchanged.
int Display::Open(HWND hwnd, bool windowed, bool tripleBuffer, bool zBuffer) {
    if (screenWidth_ <= 0 || screenHeight_ <= 0) return 1;
    LockGuard guard(lock_);
    ReleaseSurfaces();
    if (Direct3DRequested()) ReleaseDevice();
    hwnd_ = hwnd;
    fitInUse_ = 0;
    presentWhole_ = true;
    tripleBuffer_ = tripleBuffer ? 1 : 0;
    bool scaling = false;
    int r = 0;
    if (!windowed) {
        presentMode_ = kOpening;
        const GUID* adapter = selected_ != nullptr ? &selected_->adapterGuid : nullptr;
        if (DirectDrawDevice::Open(false, false, adapter, nullptr, 0, 0, 0, 0, false, true, false) != 0) return 1;
        int32_t w = screenWidth_;
        int32_t h = screenHeight_;
        // With a fit active the monitor is set to the fitted size, while screenWidth_ and
        // screenHeight_ remain those of the picture.
        if (fitActive_) {
            fitInUse_ = 1;
            w = fitScreenWidth_;
            h = fitScreenHeight_;
        }
        if (changeResolution_) {
            if (resolutionThroughDirectDraw_) {
                r = SetFullscreenMode(hwnd, w, h, fullScreenDepth_, prefer60Hz != 0);
            } else {
                r = ChangeMode(w, h, selected_ != nullptr ? selected_->deviceName.c_str() : nullptr);
                if (r == 0) r = RestoreWindowedMode(false);
            }
        } else {
            r = RestoreWindowedMode(false);
        }
        if (r != 0) return 2;
        // The corner stays 0, 0 when no monitor was chosen or its data can't be read.
        monitorOrigin_ = POINT{0, 0};
        MONITORINFOEXA info;
        if (fullScreenMonitor_ != nullptr && GetMonitorInfoA(fullScreenMonitor_, &info)) {
            monitorOrigin_ = POINT{info.rcMonitor.left, info.rcMonitor.top};
        }
        presentMode_ = kFullScreen;
        // An unscaled canvas needs no surfaces: back_ stays null, and DrawCanvas then presents
        // straight to the window.
        if (screenCanvas_ != nullptr && !fitActive_) return UseGdi();
        scaling = screenCanvas_ != nullptr && ChooseScaling();
        r = CreateFullscreenSurfaces(Direct3DRequested() || scaling, tripleBuffer);
        // When surfaces for scaling can't be made, they are made once more without it. The method
        // is switched off for good, so later calls don't try scaling again.
        if (r != 0 && scaling) {
            scalingMethod = kScaleOff;
            scaling = false;
            r = CreateFullscreenSurfaces(Direct3DRequested(), tripleBuffer);
        }
        if (r != 0) return r + 2;
    } else {
        presentMode_ = kWindowed;
        // Resources made on the DirectDraw object keep it: closing it would leave them on a dead device.
        if (!HoldsDeviceResources()) DirectDrawDevice::Close();
        // A DirectDraw object kept for its resources leaves exclusive full screen here.
        if (GetDirectDraw() != nullptr) RestoreWindowedMode(false);
        if (!resolutionThroughDirectDraw_) RestoreMode();
        // In a window a canvas goes by GDI unless scaling is switched on and also wanted at its
        // natural size.
        if (screenCanvas_ != nullptr && !(scalingMethod != kScaleOff && scaleWhenNotEnlarged)) return UseGdi();
        if (GetDirectDraw() == nullptr &&
            DirectDrawDevice::Open(false, false, nullptr, nullptr, 0, 0, 0, 0, false, true, false) != 0) {
            return 1;
        }
        if (RestoreWindowedMode(false) != 0) return 2;
        scaling = screenCanvas_ != nullptr && ChooseScaling();
        r = CreateWindowedSurfaces(Direct3DRequested() || scaling);
        // CreateWindowedSurfaces has already released what it made, so closing DirectDraw, if no
        // resource needs it, completes the way back to GDI.
        if (r != 0 && scaling) {
            if (!HoldsDeviceResources()) DirectDrawDevice::Close();
            scalingMethod = kScaleOff;
            return UseGdi();
        }
        if (r != 0) return r + 2;
    }
    // Runs once, or twice when the scaling texture fails: the full-screen surfaces are then new,
    // so their format has to be read and their contents cleared again. The second pass has scaling
    // off and ends at the break.
    for (;;) {
        backFormat_ = GetPixelFormatCode(back_, &backInfo_, nullptr);
        // The comparison relies on the order of the format codes: kPixelFormatPal8 and whatever
        // lies below it is refused.
        if (backFormat_ <= kPixelFormatPal8) {
            ReleaseSurfaces();
            return 7;
        }
        if (screenCanvas_ != nullptr) {
            // With a canvas the alpha formats are treated as their X twins, which have the same
            // colour bits and ignore the rest.
            if (backFormat_ == kPixelFormatA1R5G5B5) backFormat_ = kPixelFormatX1R5G5B5;
            if (backFormat_ == kPixelFormatA8R8G8B8) backFormat_ = kPixelFormatX8R8G8B8;
        }
        screenDepth_ = backInfo_.bitsPerPixel;
        currentDepth_ = backInfo_.bitsPerPixel;
        if (primary_ != nullptr) {
            DDBLTFX fx;
            // The whole primary is cleared first, so nothing of the earlier screen remains around
            // the picture; the bars are then filled over it.
            fx.dwFillColor = 0;
            primary_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            FillPrimaryBars();
        }
        ClearBackSurface();
        if (!scaling || CreateScalingTexture() == 0) break;
        ReleaseSurfaces();
        scalingMethod = kScaleOff;
        scaling = false;
        if (windowed) {
            if (!HoldsDeviceResources()) DirectDrawDevice::Close();
            return UseGdi();
        }
        r = CreateFullscreenSurfaces(Direct3DRequested(), tripleBuffer);
        if (r != 0) return r + 2;
    }
    // When the canvas is scaled, CreateScalingTexture has already made a device on the back
    // surface, so the renderer's own is not created.
    if (!scaling && Direct3DRequested()) {
        RECT screen{0, 0, screenWidth_, screenHeight_};
        r = CreateDevice(back_, &screen, zBuffer);
        // Only a positive code undoes the surfaces. A negative one is returned with surfaces and
        // Z-buffer setting kept, but the resources are then not restored here.
        if (r > 0) {
            ReleaseSurfaces();
            return r + 7;
        }
        zBuffer_ = zBuffer ? 1 : 0;
        if (r != 0) return r;
    }
    if (screenCanvas_ == nullptr) RestoreResources(false);
    return 0;
}

// Returns null both without a DirectDraw object and when the creation fails. On success the caller
// owns the reference and lets it go through Release.
DirectDrawSurface* Display::MakeSurface(int32_t width, int32_t height, uint32_t caps) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    desc.ddsCaps.dwCaps = caps;
    DirectDrawSurface* s = nullptr;
    if (GetDirectDraw() == nullptr || FAILED(GetDirectDraw()->CreateSurface(&desc, &s, nullptr))) return nullptr;
    return s;
}

// Does nothing unless a fit is in use and leaves bars. An empty bar, as when the picture touches
// that edge, is skipped.
void Display::FillPrimaryBars() {
    if (primary_ == nullptr || !fitInUse_ || !barsNeeded_) return;
    for (const RECT& bar : bars_) {
        Rect r{bar.left, bar.top, bar.right, bar.bottom};
        if (!r.IsEmpty()) FillDDrawSurface(primary_, nullptr, 0, 0, 0, &r, 0);
    }
}

// Makes one of three sets: a back surface alone when DirectDraw is emulated, separate back and
// primary surfaces, or a flip chain. Codes are 2 for the primary, 3 for the back surface and 4 for
// the clipper; on failure everything made so far is released.
int Display::CreateFullscreenSurfaces(bool useDirect3D, bool tripleBuffer) {
    const uint32_t backCaps = useDirect3D ? DDSCAPS_3DDEVICE : DDSCAPS_OFFSCREENPLAIN;
    int code = 0;
    if (Emulated()) {
        back_ = MakeSurface(screenWidth_, screenHeight_, backCaps);
        if (back_ == nullptr) code = 3;
    } else if (screenCanvas_ != nullptr || fitActive_ || CooperativeState() != 1) {
        // When Direct3D scales the canvas, the back surface has the fitted size, as DrawStrip does
        // the scaling into it. A 640x480 canvas fitted to 1440x1080 gets a 1440x1080 back surface;
        // otherwise it stays 640x480 and the final Blt stretches.
        const bool atFit = useDirect3D && screenCanvas_ != nullptr && fitActive_;
        back_ = MakeSurface(atFit ? fit_.w : screenWidth_, atFit ? fit_.h : screenHeight_, backCaps);
        if (back_ == nullptr) code = 3;
        if (code == 0) {
            primary_ = MakeSurface(0, 0, DDSCAPS_PRIMARYSURFACE);
            if (primary_ == nullptr) code = 2;
        }
        if (code == 0 && ModeState() == 2 && clipper_.Attach(GetDirectDraw(), primary_, hwnd_) != 0) code = 4;
        if (code == 0) FillPrimaryBars();
    } else {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // The count leaves out the front surface, so 2 means triple buffering.
        desc.dwBackBufferCount = tripleBuffer ? 2 : 1;
        desc.ddsCaps.dwCaps =
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (useDirect3D ? DDSCAPS_3DDEVICE : 0);
        if (GetDirectDraw() == nullptr || FAILED(GetDirectDraw()->CreateSurface(&desc, &primary_, nullptr))) {
            code = 2;
        } else {
            DDSCAPS2 caps;
            caps.dwCaps = DDSCAPS_BACKBUFFER;
            // One pointer is enough even with two back buffers: a flip exchanges the memory behind
            // the surfaces, and this object stays the one to draw on.
            if (FAILED(primary_->GetAttachedSurface(&caps, &back_))) code = 3;
            flipChain_ = 1;
            // Set again here because ReleaseSurfaces clears it, and RestoreLostSurfaces releases
            // before it calls this.
            tripleBuffer_ = tripleBuffer ? 1 : 0;
        }
    }
    if (code != 0) {
        ReleaseSurfaces();
        return code;
    }
    DDSURFACEDESC2 desc;
    // The caps are read back from the surface, as the driver may grant more than was asked for,
    // such as the kind of memory.
    if (primary_ != nullptr && SUCCEEDED(primary_->GetSurfaceDesc(&desc))) primaryCaps_ = desc.ddsCaps.dwCaps;
    if (SUCCEEDED(back_->GetSurfaceDesc(&desc))) backCaps_ = desc.ddsCaps.dwCaps;
    // The new surfaces hold none of the picture, so the canvas has to be drawn whole.
    if (screenCanvas_ != nullptr) screenCanvas_->Invalidate(nullptr);
    return 0;
}

// In a window there is no flip chain: the primary is the whole desktop, and the clipper keeps
// copies inside the window. Emulated DirectDraw gets the back surface alone. The codes are those
// of CreateFullscreenSurfaces.
int Display::CreateWindowedSurfaces(bool useDirect3D) {
    back_ = MakeSurface(screenWidth_, screenHeight_, useDirect3D ? DDSCAPS_3DDEVICE : DDSCAPS_OFFSCREENPLAIN);
    int code = back_ == nullptr ? 3 : 0;
    if (code == 0 && !Emulated()) {
        primary_ = MakeSurface(0, 0, DDSCAPS_PRIMARYSURFACE);
        if (primary_ == nullptr) {
            code = 2;
        } else if (clipper_.Attach(GetDirectDraw(), primary_, hwnd_) != 0) {
            code = 4;
        }
    }
    if (code != 0) {
        ReleaseSurfaces();
        return code;
    }
    DDSURFACEDESC2 desc;
    if (primary_ != nullptr && SUCCEEDED(primary_->GetSurfaceDesc(&desc))) primaryCaps_ = desc.ddsCaps.dwCaps;
    if (screenCanvas_ != nullptr) screenCanvas_->Invalidate(nullptr);
    if (SUCCEEDED(back_->GetSurfaceDesc(&desc))) backCaps_ = desc.ddsCaps.dwCaps;
    return 0;
}

// May be called with some or none of the surfaces present, which lets the failure paths use it.
// The scaling device goes before the back surface it draws on, and the clipper before the primary.
void Display::ReleaseSurfaces() {
    LockGuard guard(lock_);
    primaryInStep_ = false;
    ReleaseScalingTexture();
    clipper_.Release();
    gdiAccess_ = 0;
    // A flip chain's back buffer came counted from GetAttachedSurface: it is let go like the others.
    ReleaseSurface(back_);
    ReleaseSurface(primary_);
    flipChain_ = 0;
    tripleBuffer_ = 0;
}

// Makes a device on the back surface and a texture that holds the canvas, then sets the strip that
// stretches one onto the other. The back surface must have been made for 3D use. Any failure
// releases all of it and returns a code from 1 to 7.
int Display::CreateScalingTexture() {
    if (GetDirectDraw() == nullptr || back_ == nullptr) return 1;
    ReleaseScalingTexture();
    int code = 0;
    D3DDEVICEDESC7 caps;
    if (FAILED(GetDirectDraw()->QueryDirect3D(&scaleD3d_))) {
        code = 2;
    } else if (FAILED(scaleD3d_->CreateDevice(IID_IDirect3DHALDevice, back_, &scaleDevice_))) {
        code = 3;
    } else if (FAILED(scaleDevice_->GetCaps(&caps))) {
        code = 4;
    }
    if (code == 0) {
        uint32_t w = static_cast<uint32_t>(screenWidth_);
        uint32_t h = static_cast<uint32_t>(screenHeight_);
        const uint32_t textureCaps = caps.dpcTriCaps.dwTextureCaps;
        // A 640x480 canvas needs a 1024x512 texture where powers of two are required, and
        // 1024x1024 where the texture must be square as well.
        if ((textureCaps & D3DPTEXTURECAPS_POW2) != 0 || powerOfTwoTextures) {
            w = RoundUpPow2(w);
            h = RoundUpPow2(h);
        }
        if ((textureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) w = h = std::max(w, h);
        w = std::max(w, caps.dwMinTextureWidth);
        h = std::max(h, caps.dwMinTextureHeight);
        // The limit is checked after all the rounding, since a picture that fits by itself may no
        // longer fit then.
        if (w > caps.dwMaxTextureWidth || h > caps.dwMaxTextureHeight) code = 5;
        textureWidth_ = static_cast<int32_t>(w);
        textureHeight_ = static_cast<int32_t>(h);
    }
    if (code == 0) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(textureWidth_);
        desc.dwHeight = static_cast<uint32_t>(textureHeight_);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        // 32-bit colour is tried first, because DrawCanvas can then write to the texture without a
        // device context.
        texture32Rgb_ = 1;
        if (FAILED(GetDirectDraw()->CreateSurface(&desc, &scaleTexture_, nullptr))) {
            // Without this flag the pixel format in desc is ignored and the driver picks one.
            // texture32Rgb_ is cleared so that DrawCanvas goes through a device context, which
            // copes with the format chosen.
            desc.dwFlags &= ~DDSD_PIXELFORMAT;
            texture32Rgb_ = 0;
            if (FAILED(GetDirectDraw()->CreateSurface(&desc, &scaleTexture_, nullptr))) code = 6;
        }
    }
    if (code == 0) {
        textureFormat_ = GetPixelFormatCode(scaleTexture_, nullptr, nullptr);
        if (textureFormat_ <= 3) code = 7;
    }
    if (code != 0) {
        ReleaseScalingTexture();
        return code;
    }
    const float picW = fitInUse_ ? float(fit_.w) : float(screenWidth_);
    const float picH = fitInUse_ ? float(fit_.h) : float(screenHeight_);
    // Corners 1 and 3 are the right edge, 2 and 3 the bottom. This Direct3D puts pixel centres on
    // whole coordinates, so the edge of a picture 1440 wide lies at 1439.5.
    strip_[1].x = strip_[3].x = picW - 0.5f;
    strip_[2].y = strip_[3].y = picH - 0.5f;
    // The canvas fills just part of an enlarged texture: 640 of 1024 gives u = 0.625, and 480 of
    // 512 gives v = 0.9375.
    strip_[1].u = strip_[3].u = float(screenWidth_) / float(textureWidth_);
    strip_[2].v = strip_[3].v = float(screenHeight_) / float(textureHeight_);
    return 0;
}

// Released in the reverse order of creation: texture, device, then the Direct3D interface. Missing
// ones are skipped, so a half-finished creation can be undone too.
void Display::ReleaseScalingTexture() {
    ReleaseSurface(scaleTexture_);
    if (scaleDevice_ != nullptr) scaleDevice_->Release();
    scaleDevice_ = nullptr;
    if (scaleD3d_ != nullptr) scaleD3d_->Release();
    scaleD3d_ = nullptr;
    texture32Rgb_ = 0;
}

int Display::ClearBackSurface() {
    if (back_ == nullptr) return 1;
    FillDDrawSurface(back_, nullptr, clearR, clearG, clearB, nullptr, 0);
    return 0;
}

// 2 is the Direct3D scaling device, 1 a plain back surface, and 0 no surface at all, which is the
// GDI case.
int Display::GetBackendKind() const {
    if (scaleDevice_ != nullptr) return 2;
    return back_ != nullptr ? 1 : 0;
}

// If the screen is already in the blank the function returns at once; waiting for the next one to
// begin would cost a whole frame.
void Display::WaitForBlank() {
    int32_t inBlank = 0;
    if (GetDirectDraw() != nullptr && SUCCEEDED(GetDirectDraw()->GetVerticalBlankStatus(&inBlank)) && !inBlank) {
        GetDirectDraw()->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    }
}

// The primary covers the desktop, so in a window the client area's corner has to be turned into
// screen coordinates. It is asked for anew on every call, as the window may have moved.
RECT Display::PictureDestination() const {
    if (fitInUse_) return ToRect(fit_);
    RECT dst{0, 0, screenWidth_, screenHeight_};
    if (presentMode_ != kFullScreen) {
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        dst = RECT{origin.x, origin.y, origin.x + screenWidth_, origin.y + screenHeight_};
    }
    return dst;
}

// Lets the canvas draw into the scaling texture, the back surface or, without either, the window.
// drawn becomes true when the canvas returned 0, and changed receives the bounds of what it drew.
// A return of 0 with drawn false means there is nothing to copy on.
int Display::DrawCanvas(bool dirtyOnly, bool* drawn, Rect* changed) {
    DirectDrawSurface* target = scaleDevice_ != nullptr ? scaleTexture_ : back_;
    // Asked just before the canvas copies out: nothing else clears its dirty rects meanwhile.
    auto bounds = [&] {
        if (!screenCanvas_->PendingBounds(dirtyOnly, changed)) *changed = Rect{0, 0, screenWidth_, screenHeight_};
    };
    if (target == nullptr) {
        // This path leaves changed as the caller set it; with no back surface Present stops before
        // using it.
        int r = screenCanvas_->PresentWithTransition(hwnd_, nullptr, nullptr, 0, dirtyOnly);
        *drawn = r == 0;
        return r == 1 ? 2 : 0;
    }
    // Direct writing needs the 32-bit scaling texture; the back surface is filled through a device
    // context.
    const bool throughDc = dcTransfer || !texture32Rgb_ || scaleDevice_ == nullptr;
    int r = 0;
    if (throughDc) {
        HDC dc = nullptr;
        HRESULT hr = target->GetDC(&dc);
        if (LostOrBusy(hr)) {
            target->Restore();
            // Restore brings back the memory but not the picture, so the canvas is drawn whole.
            // bounds captures dirtyOnly by reference and so reports the whole canvas too.
            dirtyOnly = false;
            hr = target->GetDC(&dc);
        }
        if (FAILED(hr)) return scaleDevice_ != nullptr ? 1 : 2;
        bounds();
        r = screenCanvas_->PresentWithTransition(nullptr, dc, nullptr, 0, dirtyOnly);
        // The context has to go before the surface is used again, because DirectDraw keeps the
        // surface locked while it is out.
        target->ReleaseDC(dc);
    } else {
        bounds();
        r = screenCanvas_->PresentWithTransition(nullptr, nullptr, target, textureFormat_, dirtyOnly);
    }
    *drawn = r == 0;
    return 0;
}

// Stretches the texture over the part of the back surface given in part, which must lie inside the
// picture, as its sizes are cast to unsigned. Returns 3 on failure.
int Display::DrawStrip(const RECT& part) {
    scaleDevice_->SetTexture(0, scaleTexture_);
    // Only the part is drawn; the strip stays the whole picture's, so each pixel is the same.
    D3DVIEWPORT7 viewport;
    viewport.dwX = static_cast<uint32_t>(part.left);
    viewport.dwY = static_cast<uint32_t>(part.top);
    viewport.dwWidth = static_cast<uint32_t>(part.right - part.left);
    viewport.dwHeight = static_cast<uint32_t>(part.bottom - part.top);
    viewport.dvMaxZ = 1.0f;
    scaleDevice_->SetViewport(&viewport);
    scaleDevice_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    scaleDevice_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    scaleDevice_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    scaleDevice_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const uint32_t filter = bilinearFilter ? 2 : 1;
    scaleDevice_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    scaleDevice_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    scaleDevice_->SetTextureStageState(0, D3DTSS_MIPFILTER, bilinearFilter ? 3 : 2);
    // Clamping keeps the filter at the picture's edge from mixing in the opposite edge when the
    // picture fills the texture.
    scaleDevice_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    HRESULT hr = scaleDevice_->BeginScene();
    if (SUCCEEDED(hr)) {
        hr = scaleDevice_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX1, strip_, 4, D3DDP_WAIT);
        scaleDevice_->EndScene();
    }
    // Unbinding drops the reference the device took on the texture, so that a later Release can
    // free it.
    scaleDevice_->SetTexture(0, nullptr);
    // A lost or busy surface is not reported as an error. The surfaces are restored and the canvas
    // marked whole, so the next present draws everything again.
    if (LostOrBusy(hr)) {
        scaleTexture_->Restore();
        back_->Restore();
        screenCanvas_->Invalidate(nullptr);
        primaryInStep_ = false;
        return 0;
    }
    return FAILED(hr) ? 3 : 0;
}

// Copies the picture unscaled to the window's client area. Returns 2 when the back surface gives
// no context and 1 when the window gives none.
int Display::CopyBackToWindow() {
    HDC from = nullptr;
    if (back_ == nullptr || FAILED(back_->GetDC(&from))) return 2;
    HDC to = GetDC(hwnd_);
    if (to != nullptr) {
        BitBlt(to, 0, 0, screenWidth_, screenHeight_, from, 0, 0, SRCCOPY);
        ReleaseDC(hwnd_, to);
    }
    back_->ReleaseDC(from);
    // GDI may batch its calls; flushing makes the copy take effect now instead of with some later
    // drawing.
    GdiFlush();
    return to != nullptr ? 0 : 1;
}

// Runs in stages: the canvas draws, items go over it, the strip scales it, and the result is
// copied to the primary. Codes 1 and 2 come from DrawCanvas, 3 from DrawStrip and 4 from the last
// copy; without a canvas the codes of PresentSurfaces apply.
int Display::Present() {
    LockGuard guard(lock_);
    if (screenCanvas_ == nullptr) return PresentSurfaces();
    bool drawn = false;
    Rect changed{0, 0, screenWidth_, screenHeight_};
    // The canvas draws into the scaling texture or the back surface; anyone else writing on
    // those since the last present means the picture goes whole again.
    DirectDrawSurface* target = scaleDevice_ != nullptr ? scaleTexture_ : back_;
    // A stamp other than the one noted after the last present shows that someone else has written
    // to the surface.
    if (target == nullptr || target->WriteStamp() != targetStamp_ ||
        (scaleDevice_ != nullptr && (back_ == nullptr || back_->WriteStamp() != backStamp_))) {
        primaryInStep_ = false;
    }
    // Render items (a primitive movie of a game that started without a screen canvas, shown while
    // a frame makes its own) go over the composed picture: under them the canvas draws whole, and
    // once more after the last has gone, so that none of their pixels stays behind.
    const bool items = target != nullptr && Head() != nullptr;
    if (items || itemsDrawn_) presentWhole_ = true;
    const int drawnCode = DrawCanvas(!presentWhole_, &drawn, &changed);
    if (drawnCode == 0 && drawn && items) {
        const Rect screen{0, 0, screenWidth_, screenHeight_};
        RenderAll(target, &screen, this);
        // Items may have drawn anywhere, so the canvas's own bounds are no longer enough.
        changed = screen;
    }
    // Remembered for the next present, which must draw whole once more if the items have gone by
    // then.
    itemsDrawn_ = items && drawn;
    // Noted after the canvas and the items have drawn, so their writes don't count as foreign next
    // time.
    if (target != nullptr) targetStamp_ = target->WriteStamp();
    if (drawnCode != 0) {
        primaryInStep_ = false;
        return drawnCode;
    }
    // The request for a whole picture is dropped only when one was really drawn; a frame that
    // failed or was skipped leaves it standing.
    if (drawn) presentWhole_ = false;
    if (!drawn || back_ == nullptr) return 0;
    RECT src{0, 0, screenWidth_, screenHeight_};
    // When scaled, the back surface already has the fitted size, so the copy to the primary is one
    // to one.
    if (fitInUse_ && scaleDevice_ != nullptr) src = RECT{0, 0, fit_.w, fit_.h};
    const RECT dst = PictureDestination();
    // If the window has moved or the size has changed, what the primary shows is in the wrong
    // place and a part would not be enough.
    const bool sameGeometry = src == lastSrc_ && dst == lastDst_;
    lastSrc_ = src;
    lastDst_ = dst;
    if (!sameGeometry || primary_ == nullptr || primary_->WriteStamp() != primaryStamp_) primaryInStep_ = false;
    // What changed in the back surface's pixels.
    RECT backChanged{changed.left, changed.top, changed.right, changed.bottom};
    if (scaleDevice_ != nullptr) {
        const RECT picture{0, 0, fitInUse_ ? fit_.w : screenWidth_, fitInUse_ ? fit_.h : screenHeight_};
        // From here on the part is in back surface pixels. Without scaling these are the canvas's
        // own; with it the changed bounds have to be scaled first.
        backChanged = primaryInStep_ ? ScaledPart(changed, RECT{0, 0, screenWidth_, screenHeight_}, picture) : picture;
        int r = DrawStrip(backChanged);
        backStamp_ = back_->WriteStamp();
        if (r != 0) {
            primaryInStep_ = false;
            return r;
        }
    }
    // Emulated DirectDraw has no primary: the picture goes to the window by GDI.
    if (primary_ == nullptr) return CopyBackToWindow() == 0 ? 0 : 4;
    if (vblankMode != 0) WaitForBlank();
    const Rect part{backChanged.left, backChanged.top, backChanged.right, backChanged.bottom};
    // The part copy still gets the full src and dst, so that its pixels are stretched exactly as
    // in a whole copy. At equal sizes a change from 10 to 20 becomes 8 to 22 because of the
    // margins.
    HRESULT hr = primaryInStep_ ? primary_->BltPart(dst, back_, src, ScaledPart(part, src, dst))
                                : primary_->Blt(&dst, back_, &src, DDBLT_ASYNC, nullptr);
    // After a failed copy the primary's contents are unknown, so the next present copies the whole
    // picture.
    primaryInStep_ = SUCCEEDED(hr);
    primaryStamp_ = primary_->WriteStamp();
    if (LostOrBusy(hr)) {
        primary_->Restore();
        back_->Restore();
        screenCanvas_->Invalidate(nullptr);
        return 0;
    }
    return FAILED(hr) ? 4 : 0;
}

// Shows the back surface that the renderer has filled, without a screen canvas. Returns 1 without
// a back surface, 2 when a surface was lost and 3 for other failures.
int Display::PresentSurfaces() {
    if (back_ == nullptr) return 1;
    HRESULT hr = DD_OK;
    if (Emulated() || primary_ == nullptr) {
        LockGuard guard(lock_);
        if (CopyBackToWindow() != 0) hr = DDERR_GENERIC;
    } else if (presentMode_ == kFullScreen) {
        // A flip needs the chain and mode 2. While GDI access is on, the picture is copied
        // instead, since a flip would take away the surface GDI draws on.
        if (vblankMode == 2 && flipChain_ && !gdiAccess_) {
            hr = primary_->Flip(nullptr, 0);
        } else {
            if (vblankMode != 0) WaitForBlank();
            RECT src{0, 0, screenWidth_, screenHeight_};
            RECT dst = fitInUse_ ? ToRect(fit_) : src;
            hr = primary_->Blt(&dst, back_, &src, DDBLT_ASYNC, nullptr);
        }
    } else {
        LockGuard guard(lock_);
        RECT src{0, 0, screenWidth_, screenHeight_};
        RECT dst = PictureDestination();
        if (vblankMode != 0) WaitForBlank();
        hr = primary_->Blt(&dst, back_, &src, DDBLT_ASYNC, nullptr);
    }
    if (hr == DDERR_SURFACELOST) return 2;
    // Other failures are told apart from success: the frame loop acts only on 2.
    return FAILED(hr) ? 3 : 0;
}

// Answers a paint request from the picture already composed; the canvas draws nothing new. The
// source is the canvas's context, the back surface by GDI, or a copy to the primary. rect is in
// client coordinates, and null means the whole screen.
HRESULT Display::Repaint(HDC hdc, const RECT* rect) {
    LockGuard guard(lock_);
    RECT r{0, 0, screenWidth_, screenHeight_};
    if (rect != nullptr) {
        // A rectangle wholly outside the screen gets a width or height of 0 or less, which the
        // branches below test before copying.
        r = RECT{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, screenWidth_),
                 std::min(rect->bottom, screenHeight_)};
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (screenCanvas_ != nullptr && back_ == nullptr) {
        if (w <= 0 || h <= 0) return DD_OK;
        return BitBlt(hdc, r.left, r.top, w, h, screenCanvas_->GetDC(), r.left, r.top, SRCCOPY) ? DD_OK : DDERR_GENERIC;
    }
    if (back_ != nullptr && (Emulated() || primary_ == nullptr)) {
        HDC from = nullptr;
        HRESULT hr = back_->GetDC(&from);
        if (FAILED(hr)) return hr;
        if (w > 0 && h > 0) BitBlt(hdc, r.left, r.top, w, h, from, r.left, r.top, SRCCOPY);
        back_->ReleaseDC(from);
        return DD_OK;
    }
    if (primary_ == nullptr || back_ == nullptr) return DDERR_GENERIC;
    // With a fit the bars and the whole picture are drawn again, whatever rect asks for.
    if (fitInUse_) {
        FillPrimaryBars();
        RECT src{0, 0, screenWidth_, screenHeight_};
        if (scaleDevice_ != nullptr) src = RECT{0, 0, fit_.w, fit_.h};
        RECT dst = ToRect(fit_);
        return primary_->Blt(&dst, back_, &src, DDBLT_WAIT, nullptr);
    }
    if (w <= 0 || h <= 0) return DD_OK;
    RECT src = r;
    RECT dst = r;
    if (presentMode_ != kFullScreen) {
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        // With the client area at 300, 200 on the desktop, a rectangle from 10, 20 to 110, 70 goes
        // to 310, 220 to 410, 270.
        dst = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    } else if (GetMenu(hwnd_) != nullptr) {
        const int menu = GetSystemMetrics(SM_CYMENU);
        // The menu takes the top lines of the screen, so the rectangle moves down by its height
        // and is cut at the bottom. With a menu of 20 lines on a screen of 480, 0 to 480 becomes
        // 20 to 480.
        src = RECT{r.left, std::min(r.top + menu, screenHeight_), r.right, std::min(r.bottom + menu, screenHeight_)};
        dst = src;
        if (src.top >= src.bottom) return DD_OK;
    }
    return primary_->Blt(&dst, back_, &src, DDBLT_WAIT, nullptr);
}

// Returns 0 when nothing was lost or all is back, 1 without a back surface, 2 when the surfaces
// can't be made again and 3 when the texture or device can't.
int Display::RestoreLostSurfaces() {
    LockGuard guard(lock_);
    if (GetDirectDraw() == nullptr) return 0;
    if (back_ == nullptr) return 1;
    bool lost = false;
    bool recreate = false;
    for (DirectDrawSurface* s : {primary_, back_, scaleTexture_}) {
        if (s == nullptr || s->IsLost() != DDERR_SURFACELOST) continue;
        lost = true;
        // One failed restore is enough to rebuild the whole set, but the loop still goes through
        // the other surfaces.
        if (FAILED(s->Restore())) recreate = true;
    }
    if (!lost) return 0;
    if (recreate) {
        // Both facts are read before ReleaseSurfaces, which clears the texture pointer and the
        // triple buffer setting.
        const bool hadTexture = scaleTexture_ != nullptr;
        const bool triple = tripleBuffer_ != 0;
        if (Direct3DRequested()) ReleaseDevice();
        ReleaseSurfaces();
        const bool d = hadTexture || Direct3DRequested();
        int r = presentMode_ == kWindowed ? CreateWindowedSurfaces(d) : CreateFullscreenSurfaces(d, triple);
        if (r != 0) return 2;
        if (hadTexture) {
            if (CreateScalingTexture() != 0) {
                ReleaseSurfaces();
                return 3;
            }
        } else if (Direct3DRequested()) {
            RECT screen{0, 0, screenWidth_, screenHeight_};
            // As in Open, only a positive code counts as failure.
            if (CreateDevice(back_, &screen, zBuffer_ != 0) > 0) {
                ReleaseSurfaces();
                return 3;
            }
        }
    }
    // Restored or remade surfaces have their memory but not their contents, so the resources are
    // told to fill theirs again.
    RestoreResources(true);
    if (screenCanvas_ != nullptr) {
        bool drawn = false;
        Rect changed;
        HWND window = hwnd_;
        hwnd_ = nullptr;  // into the back surface or texture only
        DrawCanvas(false, &drawn, &changed);
        hwnd_ = window;
        // The restored primary holds nothing: the next present puts the whole picture there, changed or not.
        presentWhole_ = true;
    }
    return 0;
}

// Brings the surface that GDI draws on to the front, so that windows and dialogs can be seen over
// a flip chain. EndGdiAccess ends this state; until then PresentSurfaces copies instead of
// flipping. Emulated DirectDraw needs none of it.
int Display::BeginGdiAccess() {
    if (Emulated()) return 0;
    if (primary_ == nullptr) return 1;
    clipper_.Attach(GetDirectDraw(), primary_, hwnd_);
    GetDirectDraw()->FlipToGDISurface();
    gdiAccess_ = 1;
    return 0;
}

int Display::EndGdiAccess() {
    if (Emulated()) return 0;
    if (primary_ == nullptr) return 1;
    // The clipper is taken off the primary before the display's own reference to it is released.
    primary_->SetClipper(nullptr);
    clipper_.Release();
    gdiAccess_ = 0;
    return 0;
}

// Finds out whether DirectDraw blends when it stretches: black and white columns are doubled in
// size and the result is searched for colours in between. 2 means some were found, 1 that none
// were or the test could not run. The answer is kept for later calls.
uint8_t Display::ProbeHardwareStretch() {
    // This answer is not kept, so a call made once DirectDraw is open can still run the test.
    if (GetDirectDraw() == nullptr) return 1;
    if (stretchProbe_ != 0) return stretchProbe_;
    // Set beforehand, so every failure below leaves 1 as the answer.
    stretchProbe_ = 1;
    DirectDrawSurface* small = MakeSurface(100, 100, DDSCAPS_OFFSCREENPLAIN);
    DirectDrawSurface* large = MakeSurface(200, 200, DDSCAPS_OFFSCREENPLAIN);
    PixelFormatInfo info;
    if (small != nullptr && large != nullptr && GetPixelFormatCode(small, &info, nullptr) != 0 &&
        info.bitsPerPixel >= 16) {
        const uint32_t white = info.redMask | info.greenMask | info.blueMask;
        bool filled = true;
        for (int32_t x = 0; x < 100 && filled; ++x) {
            RECT column{x, 0, x + 1, 100};
            DDBLTFX fx;
            fx.dwFillColor = x % 2 == 0 ? white : 0;
            filled = SUCCEEDED(small->Blt(&column, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
        }
        DDSURFACEDESC2 desc;
        if (filled && SUCCEEDED(large->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr)) &&
            SUCCEEDED(large->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
            // Row 100 is the middle of the large surface. lPitch is the distance between rows in
            // bytes and may exceed the width of the pixels.
            const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(100) * desc.lPitch;
            // These 20 pixels come from source columns 45 to 54, well away from the edges.
            for (int x = 90; x < 110; ++x) {
                bool plain = true;
                if (info.bitsPerPixel == 32) {
                    uint32_t p;
                    std::memcpy(&p, row + x * 4, 4);
                    // Bits outside the colour masks are dropped, as their contents say nothing
                    // about the colour.
                    p &= white;
                    plain = p == white || p == 0;
                } else if (info.bitsPerPixel == 24) {
                    const uint8_t* p = row + x * 3;
                    plain = (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
                } else {
                    uint16_t p;
                    std::memcpy(&p, row + x * 2, 2);
                    plain = p == white || p == 0;
                }
                if (!plain) {
                    // One pixel that is neither black nor white proves blending, so the search can
                    // stop.
                    stretchProbe_ = 2;
                    break;
                }
            }
            large->Unlock(nullptr);
        }
    }
    if (small != nullptr) small->Release();
    if (large != nullptr) large->Release();
    return stretchProbe_;
}

}  // namespace pmk
