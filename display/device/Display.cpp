/*
 * Builds one record per monitor by pairing it with the DirectDraw adapter that drives it and
 * choosing a full-screen mode, then selects a record and works out how the logical screen lies
 * inside the physical one. SetScreenSize has to come before SelectDevice, because the fit is
 * computed from the logical size, and BuildDeviceList has to come before it too, or there is
 * nothing to select. SelectDevice leaves its result in the depth, output size and fit fields.
 * ChangeMode and RestoreMode stand apart from the list: they switch the desktop mode through the
 * Windows settings call and undo it, at the latest in the destructor.
 */
#include "display/device/Display.h"

#include <new>

#include "display/device/DirectDrawAdapters.h"
#include "platform/win/Monitor.h"
#include "platform/win/SystemMetrics.h"

namespace pmk {

using namespace platform;

GUID gPrimaryAdapterGuid{};
Display* gResourceDisplay = nullptr;
Display* gTextureDisplay = nullptr;
Display* gDisplay = nullptr;

namespace {

// The adapter driving the monitor: the one on its HMONITOR, or the default driver when it is
// the only adapter.
const AdapterRecord* AdapterOf(HMONITOR monitor) {
    for (const AdapterRecord& a : gDirectDrawAdapters) {
        if (a.monitor == monitor) return &a;
    }
    if (gDirectDrawAdapters.size() == 1 && gDirectDrawAdapters.front().monitor == nullptr) {
        return &gDirectDrawAdapters.front();
    }
    return nullptr;
}

std::vector<DisplayModeDesc> ModesOf(const AdapterRecord& adapter, const char* deviceName, bool useDirectDraw) {
    std::vector<DisplayModeDesc> modes;
    if (useDirectDraw) {
        for (const DisplayModeNode& m : adapter.modes) {
            modes.push_back({int(m.width), int(m.height), int(m.bitsPerPixel), int(m.refreshRate)});
        }
        return modes;
    }
    DEVMODEA m;
    // The call fails for the first index past the last mode, which ends the loop.
    for (uint32_t n = 0; EnumDisplaySettingsExA(deviceName, n, &m, 0); ++n) {
        modes.push_back({int(m.dmPelsWidth), int(m.dmPelsHeight), int(m.dmBitsPerPel), int(m.dmDisplayFrequency)});
    }
    return modes;
}

}  // namespace

Display::Display() {
    for (platform::D3DTLVERTEXTEX1& v : strip_) v = {-0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f};
}

Display::~Display() {
    ReleaseSurfaces();
    DestroyAllObjects();
    DestroyAllFonts();
    if (gResourceDisplay == this) gResourceDisplay = nullptr;
    if (gTextureDisplay == this) gTextureDisplay = nullptr;
    if (gDisplay == this) gDisplay = nullptr;
    RestoreMode();
    FreeDeviceList();
}

int Display::SetScreenSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 1;
    screenWidth_ = width;
    screenHeight_ = height;
    // An active fit keeps its physical output size; without one the output size follows the
    // logical size.
    if (!fitActive_) ClearFit();
    return 0;
}

void Display::FreeDeviceList() {
    // selected_ points into devices_, so it is cleared with the list and cannot dangle.
    selected_ = nullptr;
    devices_.clear();
}

// A null monitor list leaves the old records alone; after that check they are gone even when -1 is
// returned. A monitor without an adapter stops the build, and the records before it stay.
int Display::BuildDeviceList(const MonitorList* monitors, int32_t width, int32_t height, bool useDirectDraw) {
    if (monitors == nullptr) return 1;
    FreeDeviceList();
    EnumerateDirectDrawAdapters(false, useDirectDraw);
    if (monitors->Count() == 0) return -1;
    try {
        for (const MonitorRecord& m : monitors->Records()) {
            if (!AppendDeviceRecord(m, monitors->Count(), width, height, useDirectDraw)) return -1;
        }
    } catch (const std::bad_alloc&) {
        return -1;  // the records appended so far stay
    }
    resolutionThroughDirectDraw_ = useDirectDraw;
    return 0;
}

bool Display::AppendDeviceRecord(const MonitorRecord& m, size_t monitorCount, int32_t width, int32_t height,
                                 bool useDirectDraw) {
    const AdapterRecord* adapter = AdapterOf(m.monitor);
    if (adapter == nullptr) return false;
    auto r = std::make_unique<DisplayDeviceRecord>();
    r->monitor = m.monitor;
    r->bitsPerPixel = m.bitsPerPixel;
    r->deviceName = m.deviceName;
    r->description = m.description;
    if (m.primary && monitorCount > 1) r->description += " (Primary)";
    if (m.primary) gPrimaryAdapterGuid = adapter->guid;
    r->adapterGuid = adapter->guid;
    // The first hardware device wins. With none, the device GUID stays zero and renderDepths 0.
    for (const Direct3DDeviceNode& d : adapter->devices) {
        if (!d.hardware) continue;
        r->deviceGuid = d.guid;
        r->renderDepths = d.desc.dwDeviceRenderBitDepth;
        r->windowedPrimary = adapter->windowedPrimary;
        break;
    }
    int64_t monitorWidth = m.rect.right - m.rect.left;
    int64_t monitorHeight = m.rect.bottom - m.rect.top;
    // A monitor without a width has no fitted height: it keeps its place in the list, without a mode.
    if (monitorWidth > 0) {
        // The height that gives the logical width the monitor's shape, rounded down: width 800 on
        // a 1920x1080 monitor gives 800 * 1080 / 1920 = 450.
        auto fitHeight = static_cast<int32_t>(int64_t{width} * monitorHeight / monitorWidth);
        ChooseMode(*r, ModesOf(*adapter, m.deviceName, useDirectDraw), width, height, fitHeight);
    }
    devices_.push_back(std::move(r));
    return true;
}

// Among modes of the logical width, the fitted height wins at once, then the logical height, then
// the last height listed. For 800x600 with fitted height 450, the heights 480, 600, 500 give 600;
// without the 600 they give 500.
void Display::ChooseMode(DisplayDeviceRecord& record, const std::vector<DisplayModeDesc>& modes, int32_t width,
                         int32_t height, int32_t fitHeight) {
    int32_t candidate = 0;
    bool sawHeight = false;
    for (const DisplayModeDesc& m : modes) {
        if (m.width != width) continue;
        if (m.height == fitHeight) {
            candidate = m.height;
            break;
        }
        if (sawHeight) continue;
        candidate = m.height;
        sawHeight = m.height == height;
    }
    uint8_t depths = 0;
    uint8_t has60 = 0;
    if (candidate != 0) {
        for (const DisplayModeDesc& m : modes) {
            if (m.width != width || m.height != candidate) continue;
            depths |= DepthBit(m.bitsPerPixel);
            if (m.refreshRate == 60) has60 = 1;
        }
    }
    // Without a usable depth modeWidth stays 0, which SelectDevice reads as no mode to change to.
    if (candidate != 0 && depths != 0) {
        record.modeWidth = width;
        record.modeHeight = candidate;
        record.modeMatches = candidate == height;
        record.has60Hz = has60;
    }
    record.supportedDepths = uint32_t{depths} << 8;
}

int Display::SelectDevice(bool fullScreen, HMONITOR monitor, int32_t index, int32_t bpp, const MonitorList* monitors) {
    if (devices_.empty()) return 1;
    DisplayDeviceRecord* record = nullptr;
    if (monitor != nullptr) {
        for (auto& r : devices_) {
            if (r && r->monitor == monitor) {
                record = r.get();
                break;
            }
        }
    }
    // An unknown or null monitor falls back to the index, and an index out of range to the first
    // record.
    if (record == nullptr) {
        size_t i = index >= 0 && size_t(index) < devices_.size() ? size_t(index) : 0;
        record = devices_[i].get();
    }
    if (record == nullptr) return 1;
    // A rebuilt list has reset selected_ to null, so the base class gets the new depths even for
    // the same monitor.
    if (record != selected_) {
        selected_ = record;
        SetSupportedDepths(static_cast<uint8_t>(record->supportedDepths >> 8), record->has60Hz);
    }
    changeResolution_ = fullScreen && record->modeWidth != 0;
    uint8_t depths = static_cast<uint8_t>(record->supportedDepths >> 8);
    // A requested depth must be offered by the chosen mode, or the deepest of 32, 24 and 16
    // replaces it: asking for 32 where only 16 is offered gives 16. Depth 0 takes the desktop's
    // and is not checked against the mode. On return 3 the record is already selected.
    if (bpp != 0) {
        if ((depths & DepthBit(bpp)) == 0) {
            bpp = 0;
            for (int fallback : {32, 24, 16}) {
                if (depths & DepthBit(fallback)) {
                    bpp = fallback;
                    break;
                }
            }
            if (bpp == 0) return 3;
        }
    } else {
        bpp = record->bitsPerPixel != 0 ? record->bitsPerPixel : GetDesktopBitsPerPixel();
    }
    fullScreenDepth_ = static_cast<uint8_t>(bpp);
    if (monitors != nullptr) fullScreenMonitor_ = record->monitor;
    if (changeResolution_ && record->modeMatches) {
        ClearFit();
        return 0;
    }
    int32_t w = 0;
    int32_t h = 0;
    if (changeResolution_) {
        w = record->modeWidth;
        h = record->modeHeight;
    } else if (monitors != nullptr) {
        RECT r{};
        monitors->GetMonitorRect(&r, record->monitor);
        w = r.right - r.left;
        h = r.bottom - r.top;
    } else {
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
    }
    // The -1 for a screen that needs no fit counts as success; only 1 becomes 4.
    return FitToScreen(w, h, false) > 0 ? 4 : 0;
}

// fit_ and bars_ keep their old values, so they mean something only while fitActive_ is set.
void Display::ClearFit() {
    fitActive_ = 0;
    outputWidth_ = screenWidth_;
    outputHeight_ = screenHeight_;
}

int Display::FitToScreen(int32_t w, int32_t h, bool keep) {
    int32_t W = screenWidth_;
    int32_t H = screenHeight_;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return 1;
    double physical = double(w) / double(h);
    double logical = double(W) / double(H);
    bool same = physical == logical;
    if (same && w == W) {
        ClearFit();
        return -1;
    }
    if (same && keep) {
        ClearFit();
        return 0;
    }
    // The physical screen is wider, so the height is filled and bars go left and right. For
    // 800x600 on 1920x1080, s = 1080 * 800 / 600 = 1440 and x = 240. fit_ holds position and size,
    // while the bars hold edges: 0 to 240 and 1680 to 1920.
    if (physical > logical) {
        auto s = static_cast<int32_t>(int64_t{h} * W / H);
        int32_t x = (w - s) >> 1;
        fit_ = {x, 0, s, h};
        bars_[0] = {0, 0, x, h};
        bars_[1] = {s + x, 0, w, h};
    } else {
        // Bars go above and below: 1024x768 on 1280x1024 gives s = 960 and y = 32. With equal
        // aspects s equals h, and bars_ is left as it was, with barsNeeded_ at 0.
        auto s = static_cast<int32_t>(int64_t{w} * H / W);
        int32_t y = (h - s) >> 1;
        fit_ = {0, y, w, s};
        if (!same) {
            bars_[0] = {0, 0, w, y};
            bars_[1] = {0, s + y, w, h};
        }
    }
    outputWidth_ = fitScreenWidth_ = w;
    outputHeight_ = fitScreenHeight_ = h;
    barsNeeded_ = !same;
    fitActive_ = 1;
    return 0;
}

int Display::ChangeMode(int32_t width, int32_t height, const char* deviceName) {
    // Only one change is remembered, so an earlier one is undone before its device name is
    // overwritten. It stays undone if the new mode is refused.
    if (settingsChanged_) RestoreMode();
    DEVMODEA mode;
    mode.dmSize = 156;
    mode.dmPelsWidth = static_cast<uint32_t>(width);
    mode.dmPelsHeight = static_cast<uint32_t>(height);
    // Only width and height are marked as set, so no particular depth or refresh rate is
    // requested.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsExA(deviceName, &mode, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL) {
        return 1;
    }
    settingsDevice_ = deviceName != nullptr ? deviceName : "";
    hasSettingsDevice_ = deviceName != nullptr;
    settingsChanged_ = 1;
    return 0;
}

int Display::RestoreMode() {
    if (!settingsChanged_) return 1;
    // A null mode returns the device to its registry settings. The separate flag keeps a null
    // device name, meaning the default display, distinct from an empty string.
    ChangeDisplaySettingsExA(hasSettingsDevice_ ? settingsDevice_.c_str() : nullptr, nullptr, nullptr, 0, nullptr);
    settingsChanged_ = 0;
    settingsDevice_.clear();
    return 0;
}

}  // namespace pmk
