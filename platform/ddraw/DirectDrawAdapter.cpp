/*
 * Builds the list of display adapters, either from a test override or from the desktop's monitors
 * and modes, and serves every adapter query from it. Enumeration and Initialize each take a fresh
 * list by value, so neither holds the store's lock while working. Initialize copies one entry into
 * the object, and capabilities, identifier, display modes and Direct3D all answer from that copy.
 * Until it has succeeded those calls fail, and later changes to the override do not reach an
 * initialised object.
 */
#include "platform/ddraw/DirectDrawAdapter.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/backend/headless/HeadlessAdapters.h"
#include "platform/ddraw/ExclusiveScreen.h"

namespace platform {
namespace {

// The optional separates an override that is an empty list, meaning no adapters at all, from no
// override.
struct AdapterStore {
    std::mutex mutex;
    std::optional<std::vector<DirectDrawAdapterInfo>> set;  // what tests set; none: the desktop's
};

AdapterStore& Store() {
    static AdapterStore s;
    return s;
}

constexpr uint32_t kVideoMemory = 128u << 20;

DDPIXELFORMAT ZBufferFormat(uint32_t bits) {
    DDPIXELFORMAT pf;
    pf.dwFlags = DDPF_ZBUFFER;
    pf.dwRGBBitCount = bits;  // the z depth
    // A 32-bit shift of a 32-bit value is undefined, so the full mask is spelled out; 16 gives
    // 0xFFFF and 24 gives 0xFFFFFF.
    pf.dwRBitMask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return pf;
}

std::vector<DisplayModeDesc> ModesOfDevice(const char* device) {
    std::vector<DisplayModeDesc> modes;
    DEVMODEA m;
    // Mode indices run from 0 until the call fails, which ends the list; a null device asks for
    // the current display.
    for (uint32_t n = 0; EnumDisplaySettingsExA(device, n, &m, 0); ++n) {
        modes.push_back({int(m.dmPelsWidth), int(m.dmPelsHeight), int(m.dmBitsPerPel), int(m.dmDisplayFrequency)});
    }
    return modes;
}

int32_t CollectMonitor(HMONITOR monitor, void*, RECT*, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    // Nonzero keeps the enumeration going to the next monitor.
    return 1;
}

// The default driver, and one adapter per monitor when there are several.
std::vector<DirectDrawAdapterInfo> DesktopAdapters() {
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    std::vector<DirectDrawAdapterInfo> list;
    auto make = [](const char* device) {
        DirectDrawAdapterInfo a;
        a.caps.dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
        a.caps.dwVidMemTotal = a.caps.dwVidMemFree = kVideoMemory;
        a.driverVersionHigh = 0x00070000;
        a.modes = ModesOfDevice(device);
        a.devices = {SoftwareDirect3DDevice(), HardwareDirect3DDevice(IID_IDirect3DHALDevice)};
        return a;
    };
    DirectDrawAdapterInfo primary = make(nullptr);
    primary.defaultDriver = true;
    primary.description = "Primary Display Driver";
    primary.driver = "display";
    list.push_back(primary);
    // With a single monitor the default entry already covers it, so no second adapter is listed.
    if (monitors.size() < 2) return list;
    for (size_t i = 0; i < monitors.size(); ++i) {
        DISPLAY_DEVICEA device;
        if (!EnumDisplayDevicesA(nullptr, static_cast<uint32_t>(i), &device, 0)) continue;
        DirectDrawAdapterInfo a = make(device.DeviceName);
        // The number comes from the monitor index, not the list position, so a skipped device does
        // not shift later GUIDs: index 1 puts 2 in both the third field and the last byte.
        a.guid = GUID{0x504D4B40, 0xDD07, static_cast<uint16_t>(i + 1), {0x8A, 0x31, 0, 0, 0, 0, 0, uint8_t(i + 1)}};
        a.description = device.DeviceString;
        a.driver = device.DeviceName;
        a.monitor = monitors[i];
        list.push_back(a);
    }
    return list;
}

bool IsNull(const GUID& g) { return g == GUID{}; }

void CopyText(char* out, size_t size, const std::string& s) {
    // Longer text is cut to leave room for the terminator, 511 characters in a 512-byte field. The
    // size must be at least 1, or the subtraction wraps.
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

}  // namespace

Direct3DDeviceInfo HardwareDirect3DDevice(const GUID& kind) {
    Direct3DDeviceInfo d;
    d.description = "Hardware rasteriser";
    d.name = kind == IID_IDirect3DTnLHalDevice ? "T&L HAL" : "HAL";
    d.desc.deviceGUID = kind;
    d.desc.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    d.desc.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    d.desc.dpcTriCaps.dwAlphaCmpCaps = 0xFF;
    d.desc.dpcTriCaps.dwSrcBlendCaps = d.desc.dpcTriCaps.dwDestBlendCaps = 0x1FFF;
    d.desc.dpcTriCaps.dwTextureCaps = 0x1;
    d.desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.desc.dwMinTextureWidth = d.desc.dwMinTextureHeight = 1;
    d.desc.dwMaxTextureWidth = d.desc.dwMaxTextureHeight = 4096;
    d.desc.dwTextureOpCaps = 0xFFFF;
    d.desc.wMaxTextureBlendStages = d.desc.wMaxSimultaneousTextures = 2;
    for (SurfaceFormat f : {SurfaceFormat::X1R5G5B5, SurfaceFormat::R5G6B5, SurfaceFormat::X8R8G8B8,
                            SurfaceFormat::A1R5G5B5, SurfaceFormat::A4R4G4B4, SurfaceFormat::A8R8G8B8}) {
        d.textureFormats.push_back(PixelFormatOf(f));
    }
    // These depths must agree with the z-buffer bit depths declared in the caps above.
    d.zBufferFormats = {ZBufferFormat(16), ZBufferFormat(24), ZBufferFormat(32)};
    return d;
}

Direct3DDeviceInfo SoftwareDirect3DDevice() {
    // Starting from the hardware device keeps its texture formats, z-buffer formats and blend
    // caps; only what differs is overwritten below.
    Direct3DDeviceInfo d = HardwareDirect3DDevice(IID_IDirect3DRGBDevice);
    d.description = "Software rasteriser";
    d.name = "RGB";
    // Assigned rather than added, which drops the hardware rasterisation flag.
    d.desc.dwDevCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX;
    d.desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.desc.dwMaxTextureWidth = d.desc.dwMaxTextureHeight = 2048;
    d.desc.wMaxTextureBlendStages = d.desc.wMaxSimultaneousTextures = 1;
    return d;
}

std::vector<DirectDrawAdapterInfo> DirectDrawAdapters() {
    {
        AdapterStore& s = Store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The list is copied out while the lock is held, so a concurrent replacement cannot change
        // what the caller reads.
        if (s.set) return *s.set;
    }
    return DesktopAdapters();
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, uint32_t) {
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    // No lock is held during the callbacks, so a callback may itself replace or reset the adapter
    // list.
    for (DirectDrawAdapterInfo& a : DirectDrawAdapters()) {
        GUID guid = a.guid;
        std::string description = a.description;
        std::string driver = a.driver;
        if (callback(a.defaultDriver ? nullptr : &guid, description.data(), driver.data(), context, a.monitor) == 0) {
            break;
        }
    }
    return DD_OK;
}

HRESULT CoCreateDirectDraw(DirectDraw** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = new DirectDraw();
    return DD_OK;
}

// ---- DirectDraw's adapter calls ----

DirectDraw::~DirectDraw() {
    // Without this the screen record would keep naming a destroyed object, and a new one at the
    // same address could pass for the holder.
    ExclusiveScreen::Released(this);
    delete adapter_;
}

HRESULT DirectDraw::Initialize(const GUID* guid) {
    // An object takes an adapter once; a failed attempt leaves it unset, so another GUID can be
    // tried.
    if (adapter_ != nullptr) return DDERR_GENERIC;
    std::vector<DirectDrawAdapterInfo> adapters = DirectDrawAdapters();
    // This marker is a small fixed address, not a real GUID, so it must be compared as a pointer
    // before the loop dereferences guid.
    if (guid == DDCREATE_EMULATIONONLY) {
        // Modes and identity still come from the first adapter, or are blank when there is none.
        auto a = std::make_unique<DirectDrawAdapterInfo>(adapters.empty() ? DirectDrawAdapterInfo{} : adapters.front());
        a->caps = DDCAPS{};
        a->caps.dwCaps = DDCAPS_NOHARDWARE;
        a->caps.dwCaps2 = DDCAPS2_CANRENDERWINDOWED;  // software draws into any window
        a->devices = {SoftwareDirect3DDevice()};
        adapter_ = a.release();
        return DD_OK;
    }
    for (const DirectDrawAdapterInfo& a : adapters) {
        // A null pointer and an all-zero GUID both select the default driver, which cannot be
        // reached by any other GUID.
        bool match = guid == nullptr || IsNull(*guid) ? a.defaultDriver : (!a.defaultDriver && a.guid == *guid);
        if (!match) continue;
        // A matching adapter that refuses ends the search instead of falling through to another.
        if (a.initializeFails) return DDERR_NOHARDWARE;
        adapter_ = new DirectDrawAdapterInfo(a);
        return DD_OK;
    }
    return DDERR_NOHARDWARE;
}

HRESULT DirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation) const {
    if (adapter_ == nullptr) return DDERR_GENERIC;
    if (driver != nullptr) *driver = adapter_->caps;
    if (emulation != nullptr) {
        *emulation = DDCAPS{};
        emulation->dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* out, uint32_t) const {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    if (adapter_ == nullptr) return DDERR_GENERIC;
    *out = DDDEVICEIDENTIFIER2{};
    CopyText(out->szDriver, sizeof out->szDriver, adapter_->driver);
    CopyText(out->szDescription, sizeof out->szDescription, adapter_->description);
    out->liDriverVersionLow = adapter_->driverVersionLow;
    out->liDriverVersionHigh = adapter_->driverVersionHigh;
    out->guidDeviceIdentifier = adapter_->guid;
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(uint32_t, const DDSURFACEDESC2* templ, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) const {
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    if (adapter_ == nullptr) return DDERR_GENERIC;
    for (const DisplayModeDesc& m : adapter_->modes) {
        // Only width and height in the template filter, each when its flag is set.
        if (templ != nullptr && (templ->dwFlags & DDSD_WIDTH) && templ->dwWidth != uint32_t(m.width)) continue;
        if (templ != nullptr && (templ->dwFlags & DDSD_HEIGHT) && templ->dwHeight != uint32_t(m.height)) continue;
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        desc.dwWidth = static_cast<uint32_t>(m.width);
        desc.dwHeight = static_cast<uint32_t>(m.height);
        desc.dwRefreshRate = static_cast<uint32_t>(m.refreshRate);
        SurfaceFormat f = m.bitsPerPixel == 16   ? SurfaceFormat::R5G6B5
                          : m.bitsPerPixel == 24 ? SurfaceFormat::R8G8B8
                                                 : SurfaceFormat::X8R8G8B8;
        desc.ddpfPixelFormat = PixelFormatOf(f);
        // The mode's own depth replaces the format's, since depths other than 16 and 24 all borrow
        // the X8R8G8B8 masks.
        desc.ddpfPixelFormat.dwRGBBitCount = static_cast<uint32_t>(m.bitsPerPixel);
        // Eight-bit modes carry no colour masks, so the whole format is replaced.
        if (m.bitsPerPixel == 8) desc.ddpfPixelFormat = DDPIXELFORMAT{32, DDPF_RGB, 0, 8, 0, 0, 0, 0};
        // Bits are rounded up to whole bytes: 800 pixels at 16 bits give 800 * 2 = 1600.
        desc.lPitch = m.width * static_cast<int>((desc.ddpfPixelFormat.dwRGBBitCount + 7) / 8);
        if (callback(&desc, context) == 0) break;
    }
    return DD_OK;
}

HRESULT DirectDraw::QueryDirect3D(Direct3D** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (adapter_ == nullptr || adapter_->noDirect3D) return DDERR_UNSUPPORTED;
    *out = new Direct3D(adapter_->devices);
    return DD_OK;
}

// ---- Headless hooks ----

void SetDirectDrawAdapters(const std::vector<DirectDrawAdapterInfo>& adapters) {
    AdapterStore& s = Store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty list counts as set too: enumeration then reports nothing and Initialize finds no
    // hardware unless emulation is asked for.
    s.set = adapters;
}

void ResetDirectDrawAdapters() {
    AdapterStore& s = Store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.set.reset();
}

}  // namespace platform
