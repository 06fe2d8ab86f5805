/*
 * Owns the DirectDraw object of one display: opens it on a given or chosen adapter, switches to
 * and from a fullscreen mode, and reports video memory. Open must succeed first; its depth scan
 * supplies the supported depths that SetFullscreenMode checks. modeState_ and cooperativeState_
 * are 1 for fullscreen and 2 for windowed, and let repeated requests skip calls to DirectDraw. The
 * adapter and device GUIDs stay here with pointers to them, null where none was named, and the
 * Direct3D layer reads them later.
 */
#include "display/device/DirectDrawDevice.h"

#include "display/device/DirectDrawAdapters.h"
#include "framework/core/ComThread.h"
#include "platform/ddraw/DirectDrawAdapter.h"

namespace pmk {

using namespace platform;

DirectDrawDevice::DirectDrawDevice() { comAcquired_ = AcquireComForThread() == 0; }

// Close comes before COM is given up, because the DirectDraw object must be released while COM is
// still held.
DirectDrawDevice::~DirectDrawDevice() {
    Close();
    if (comAcquired_) ReleaseComForThread();
    FreeDirectDrawAdapters();
}

bool DirectDrawDevice::ChooseByEnumeration(bool emulationOnly, bool withModes, bool useGiven, bool preferSecondary) {
    EnumerateDirectDrawAdapters(emulationOnly, withModes);
    int chosen = ChooseDirect3DDevice(&adapterGuid_, &deviceGuid_, &renderDepths_, &deviceClass_, &windowedCapable_,
                                      preferSecondary);
    if (useGiven) FreeDirectDrawAdapters();
    if (chosen == 0) return false;
    adapterGuidPtr_ = &adapterGuid_;
    deviceGuidPtr_ = &deviceGuid_;
    return true;
}

int DirectDrawDevice::Open(bool emulationOnly, bool withDirect3D, const GUID* adapterGuid, const GUID* deviceGuid,
                           uint32_t renderDepths, uint8_t windowedCapable, int32_t scanWidth, int32_t scanHeight,
                           bool enumerateModes, bool useGiven, bool preferSecondary) {
    if (!comAcquired_) return 1;
    Close();
    // With useGiven the enumerated list is freed right after the choice, so reading modes into it
    // would be wasted.
    bool withModes = enumerateModes && !useGiven;
    bool fromCaller = false;
    if (withDirect3D) {
        if (useGiven && adapterGuid != nullptr && deviceGuid != nullptr) {
            adapterGuid_ = *adapterGuid;
            adapterGuidPtr_ = &adapterGuid_;
            deviceGuid_ = *deviceGuid;
            deviceGuidPtr_ = &deviceGuid_;
            renderDepths_ = renderDepths;
            windowedCapable_ = windowedCapable;
            if (deviceGuid_ == IID_IDirect3DTnLHalDevice) deviceClass_ = 2;
            if (deviceGuid_ == IID_IDirect3DHALDevice) deviceClass_ = 1;
            fromCaller = true;
        } else if (!ChooseByEnumeration(emulationOnly, withModes, useGiven, preferSecondary)) {
            return 2;
        }
    } else {
        deviceGuidPtr_ = nullptr;
        if (adapterGuid != nullptr) {
            adapterGuid_ = *adapterGuid;
            adapterGuidPtr_ = &adapterGuid_;
        } else {
            adapterGuidPtr_ = nullptr;
        }
    }

    if (FAILED(CoCreateDirectDraw(&dd_))) {
        dd_ = nullptr;
        return 3;
    }
    HRESULT hr = dd_->Initialize(emulationOnly ? DDCREATE_EMULATIONONLY : adapterGuidPtr_);
    if (FAILED(hr)) {
        // An adapter the caller remembered may be gone: choose again among those present.
        if (emulationOnly || !withDirect3D || !fromCaller ||
            !ChooseByEnumeration(false, withModes, useGiven, preferSecondary)) {
            ReleaseObject();
            // 2 means that the caller's adapter failed and no other device could be chosen; 4
            // means that DirectDraw refused to initialise and no second choice was allowed.
            return !emulationOnly && withDirect3D && fromCaller ? 2 : 4;
        }
        if (FAILED(dd_->Initialize(adapterGuidPtr_))) {
            ReleaseObject();
            return 4;
        }
    }
    direct3DRequested_ = withDirect3D;
    if (scanWidth != 0) ScanDepths(scanWidth, scanHeight, withDirect3D);

    // Caps and identifier are extras: if either read fails, its fields keep their old values and
    // Open still returns 0.
    DDCAPS caps;
    if (SUCCEEDED(dd_->GetCaps(&caps, nullptr))) {
        capsFlags_ = caps.dwCaps;
        vidMemTotal_ = caps.dwVidMemTotal;
        vidMemFree_ = caps.dwVidMemFree;
    }
    DDDEVICEIDENTIFIER2 id;
    if (SUCCEEDED(dd_->GetDeviceIdentifier(&id, 0))) {
        description_ = id.szDescription;
        driverName_ = id.szDriver;
        driverVersionLow_ = id.liDriverVersionLow;
        driverVersionHigh_ = id.liDriverVersionHigh;
    }
    return 0;
}

void DirectDrawDevice::ScanDepths(int32_t width, int32_t height, bool withDirect3D) {
    DDSURFACEDESC2 templ;
    templ.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    templ.dwWidth = static_cast<uint32_t>(width);
    templ.dwHeight = static_cast<uint32_t>(height);
    AdapterRecord scan;
    dd_->EnumDisplayModes(DDEDM_REFRESHRATES, &templ, &scan, DisplayModeEnumCallback);
    uint8_t depths = 0;
    uint8_t has60 = 0;
    for (const DisplayModeNode& m : scan.modes) {
        depths |= DepthBit(static_cast<int>(m.bitsPerPixel));
        if (m.refreshRate == 60) has60 = 1;
    }
    // The DDBD depth flags lie in bits 8 to 11, so the shift brings them down to the low four
    // bits: 0x500, for 16 and 32 bits, becomes 5. DepthBit has to use that same layout for the
    // mask to work.
    if (withDirect3D) depths &= static_cast<uint8_t>(renderDepths_ >> 8);
    SetSupportedDepths(depths, has60);
}

void DirectDrawDevice::ReleaseObject() {
    if (dd_ != nullptr) {
        dd_->Release();
        dd_ = nullptr;
    }
}

// The mode is restored while the object still exists. The cooperative state returns to 0 because a
// new object starts with no level set.
void DirectDrawDevice::Close() {
    RestoreWindowedMode(false);
    ReleaseObject();
    cooperativeState_ = 0;
}

int DirectDrawDevice::SetFullscreenMode(HWND hwnd, int32_t width, int32_t height, int32_t bpp, bool prefer60Hz) {
    if (dd_ == nullptr) return 1;
    // The mode in force already: nothing to do, and nothing failed.
    if (modeState_ == 1 && currentDepth_ == bpp && currentWidth_ == width && currentHeight_ == height) return 0;
    if ((supportedDepths_ & DepthBit(bpp)) == 0) return 2;
    // Exclusive level is needed before the mode can change. While it is held, hwnd is not used
    // again, and it stays held if SetDisplayMode then fails.
    if (cooperativeState_ != 1) {
        if (FAILED(dd_->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) return 3;
        cooperativeState_ = 1;
    }
    uint32_t w = static_cast<uint32_t>(width);
    uint32_t h = static_cast<uint32_t>(height);
    uint32_t b = static_cast<uint32_t>(bpp);
    // The scan notes 60 Hz for the size given to Open, not for this mode, so a refused 60 Hz falls
    // through to refresh 0, the driver's default.
    if (prefer60Hz && has60Hz_ && SUCCEEDED(dd_->SetDisplayMode(w, h, b, 60, 0))) {
        currentRefresh_ = 60;
    } else {
        if (FAILED(dd_->SetDisplayMode(w, h, b, 0, 0))) return 4;
        currentRefresh_ = 0;
    }
    modeState_ = 1;
    currentDepth_ = static_cast<uint8_t>(bpp);
    currentWidth_ = width;
    currentHeight_ = height;
    return 0;
}

int DirectDrawDevice::RestoreWindowedMode(bool onlyIfWindowedCapable) {
    if (dd_ == nullptr) return 1;
    if (onlyIfWindowedCapable && !windowedCapable_) return 2;
    if (cooperativeState_ != 2) {
        dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        cooperativeState_ = 2;
    }
    // Only a mode set through this object is undone.
    if (modeState_ == 1) dd_->RestoreDisplayMode();
    modeState_ = 2;
    currentRefresh_ = 0;
    return 0;
}

uint32_t DirectDrawDevice::GetFreeVideoMemory(bool refresh) {
    if (!refresh) return vidMemFree_;
    // A refresh with no object gives 0, but a failed GetCaps gives the last known figure.
    if (dd_ == nullptr) return 0;
    DDCAPS caps;
    if (SUCCEEDED(dd_->GetCaps(&caps, nullptr))) {
        vidMemTotal_ = caps.dwVidMemTotal;
        vidMemFree_ = caps.dwVidMemFree;
    }
    return vidMemFree_;
}

}  // namespace pmk
