/*
 * Answers the display calls from the backend's monitor list, read afresh on each call, and keeps
 * mode changes in a table of its own. A monitor is known by its place in that list: handles and
 * device names are both computed from the index, and index 0 is the primary.
 * ChangeDisplaySettingsExA checks a request against the monitor's modes, stores the result by
 * device name and logs it; EnumDisplaySettingsExA then reports the stored mode as the current one.
 * The hooks at the end read the log, make changes fail and reset the table.
 */
#include "platform/win/Monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessMonitors.h"

namespace platform {
namespace {

// Handles are numbers, not pointers to follow: the first monitor is 0x4D0010, the second 0x4D0020.
// The base itself stands for no monitor.
constexpr uintptr_t kHandleBase = 0x4D0000;
constexpr char kGenericAdapter[] = "Pellmark Display Adapter";

// The mutex guards the other fields, so hold it for any read or write of them.
struct Settings {
    std::mutex mutex;
    std::map<std::string, DEVMODEA> inForce;  // by device name
    std::vector<DisplaySettingsChange> changes;
    int32_t fault = DISP_CHANGE_SUCCESSFUL;
};

// Built on first use, which C++ makes safe against several threads arriving at once.
Settings& TheSettings() {
    static Settings s;
    return s;
}

HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(kHandleBase + (index + 1) * 0x10); }

// The monitor's place in the list, or -1.
int IndexOf(HMONITOR monitor, size_t count) {
    // Undoes HandleOf: 0x4D0020 is 0x20 past the base, and 0x20 / 0x10 - 1 = 1. Values at or below
    // the base, off the 0x10 grid or past the list give -1. A handle names a place, so after the
    // list changes it means whichever monitor is there now.
    uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    if (v <= kHandleBase || (v - kHandleBase) % 0x10 != 0) return -1;
    size_t index = (v - kHandleBase) / 0x10 - 1;
    return index < count ? static_cast<int>(index) : -1;
}

// Numbers start at 1: index 0 is \\.\DISPLAY1.
std::string DeviceName(size_t index) { return "\\\\.\\DISPLAY" + std::to_string(index + 1); }

// The monitor a device name (null: the primary) stands for, or -1.
int IndexOfDevice(const char* device, size_t count) {
    if (device == nullptr) return count > 0 ? 0 : -1;
    for (size_t i = 0; i < count; ++i) {
        if (DeviceName(i) == device) return static_cast<int>(i);
    }
    return -1;
}

// Cuts the text to fit and always ends it with a zero byte. size must be at least 1, or size - 1
// wraps round.
void CopyName(char* out, size_t size, const std::string& s) {
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The monitor's modes: its own list, or the usual sizes that fit it and its own, at 16 and 32 bits.
std::vector<DisplayModeDesc> ModesOf(const MonitorDesc& m) {
    if (!m.modes.empty()) return m.modes;
    static constexpr int kSizes[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1280, 720},
                                        {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : kSizes) {
        // A 1366x768 monitor keeps 640x480, 800x600, 1024x768 and 1280x720; its own size is then
        // added last, which makes 5 sizes and 10 modes. A 1920x1080 one finds its own size already
        // listed.
        if (s[0] <= Width(m.rect) && s[1] <= Height(m.rect)) sizes.emplace_back(s[0], s[1]);
    }
    std::pair<int, int> own{Width(m.rect), Height(m.rect)};
    if (std::find(sizes.begin(), sizes.end(), own) == sizes.end()) sizes.push_back(own);
    std::vector<DisplayModeDesc> modes;
    for (const auto& [w, h] : sizes) {
        for (int bits : {16, 32}) modes.push_back({w, h, bits, m.refreshRate});
    }
    return modes;
}

DEVMODEA ToDevMode(const DisplayModeDesc& d) {
    DEVMODEA out;
    out.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out.dmBitsPerPel = static_cast<uint32_t>(d.bitsPerPixel);
    out.dmPelsWidth = static_cast<uint32_t>(d.width);
    out.dmPelsHeight = static_cast<uint32_t>(d.height);
    // A negative rate becomes 0, since the cast to unsigned would make it huge.
    out.dmDisplayFrequency = static_cast<uint32_t>(std::max(d.refreshRate, 0));
    return out;
}

int64_t Overlap(const RECT& a, const RECT& b) {
    int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because rects apart in both directions give two negative numbers,
    // whose product would pass for an area.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared gap between two rects (0 when they touch or overlap).
int64_t Gap(const RECT& a, const RECT& b) {
    // Widened to 64 bits before subtracting, so far-apart edges do not overflow. Rects 3 apart
    // across and 4 down give 9 + 16 = 25; the square is enough for comparing.
    int64_t dx = std::max<int64_t>({0, int64_t{b.left} - a.right, int64_t{a.left} - b.right});
    int64_t dy = std::max<int64_t>({0, int64_t{b.top} - a.bottom, int64_t{a.top} - b.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

bool EnumDisplayMonitors(void* hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    // Only the plain form is served: a device context or a clip rect is refused, not ignored.
    if (hdc != nullptr || clip != nullptr || proc == nullptr) return false;
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The callback gets a copy of the rect. Its returning 0 stops the walk, yet the call still
        // returns true.
        RECT r = monitors[i].rect;
        if (proc(HandleOf(i), nullptr, &r, data) == 0) break;
    }
    return true;
}

HMONITOR MonitorFromRect(const RECT* rect, uint32_t flags) {
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    if (rect == nullptr || monitors.empty()) return nullptr;
    size_t best = 0;
    int64_t most = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        int64_t o = Overlap(*rect, monitors[i].rect);
        // Strictly greater, so of two monitors sharing the rect equally the earlier one wins.
        if (o > most) {
            most = o;
            best = i;
        }
    }
    if (most > 0) return HandleOf(best);
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
    // Nothing overlaps, so best is still 0 and the search for the smallest gap starts from 1. Any
    // flag other than the two above ends up here.
    for (size_t i = 1; i < monitors.size(); ++i) {
        if (Gap(*rect, monitors[i].rect) < Gap(*rect, monitors[best].rect)) best = i;
    }
    return HandleOf(best);
}

bool GetMonitorInfoA(HMONITOR monitor, MONITORINFOEXA* info) {
    // The caller's cbSize tells which record it has: 40 bytes without the device name, or 72 with
    // 32 more for it. The name is written only for 72, as the shorter record has no room.
    if (info == nullptr || (info->cbSize != 40 && info->cbSize != 72)) return false;
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    int i = IndexOf(monitor, monitors.size());
    if (i < 0) return false;
    info->rcMonitor = monitors[i].rect;
    info->rcWork = monitors[i].workArea;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == 72) CopyName(info->szDevice, sizeof info->szDevice, DeviceName(i));
    return true;
}

bool EnumDisplayDevicesA(const char* device, uint32_t index, DISPLAY_DEVICEA* out, uint32_t) {
    if (device != nullptr || out == nullptr) return false;
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    // A caller counting index up from 0 stops at this false. Each monitor is reported as a device
    // of its own.
    if (index >= monitors.size()) return false;
    const MonitorDesc& m = monitors[index];
    CopyName(out->DeviceName, sizeof out->DeviceName, DeviceName(index));
    CopyName(out->DeviceString, sizeof out->DeviceString, m.adapter.empty() ? kGenericAdapter : m.adapter);
    out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    CopyName(out->DeviceID, sizeof out->DeviceID, "PELLMARK\\DISPLAY");
    out->DeviceKey[0] = '\0';
    return true;
}

bool EnumDisplaySettingsExA(const char* device, uint32_t mode, DEVMODEA* out, uint32_t) {
    if (out == nullptr) return false;
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    int i = IndexOfDevice(device, monitors.size());
    if (i < 0) return false;
    const MonitorDesc& m = monitors[i];
    // Kept aside because the assignments below overwrite the whole record, the caller's dmSize
    // included.
    uint16_t size = out->dmSize;
    if (mode == ENUM_CURRENT_SETTINGS) {
        Settings& s = TheSettings();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.inForce.find(DeviceName(i));
        *out = it != s.inForce.end() ? it->second
                                     : ToDevMode({Width(m.rect), Height(m.rect), m.bitsPerPixel, m.refreshRate});
    } else {
        std::vector<DisplayModeDesc> modes = ModesOf(m);
        // Marks the end of the list for a caller counting modes up from 0. With the built-in
        // sizes, mode 0 is 640x480 at 16 bits and mode 1 the same at 32, if that size fits.
        if (mode >= modes.size()) return false;
        *out = ToDevMode(modes[mode]);
    }
    out->dmSize = size;
    CopyName(out->dmDeviceName, sizeof out->dmDeviceName, DeviceName(i));
    return true;
}

int32_t ChangeDisplaySettingsExA(const char* device, const DEVMODEA* mode, HWND, uint32_t flags, void*) {
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    int i = IndexOfDevice(device, monitors.size());
    if (i < 0) return DISP_CHANGE_BADMODE;
    std::string name = DeviceName(i);
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A fault that has been set answers before anything is stored or logged.
    if (s.fault != DISP_CHANGE_SUCCESSFUL) return s.fault;
    DisplaySettingsChange change;
    change.device = name;
    change.flags = flags;
    // A null mode drops the stored entry, so the backend's own values count as current again.
    if (mode == nullptr) {
        change.restore = true;
        s.inForce.erase(name);
        s.changes.push_back(change);
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Fields not given keep the current settings'.
    const MonitorDesc& m = monitors[i];
    auto current = s.inForce.find(name);
    DEVMODEA now = current != s.inForce.end()
                       ? current->second
                       : ToDevMode({Width(m.rect), Height(m.rect), m.bitsPerPixel, m.refreshRate});
    DEVMODEA want = now;
    if (mode->dmFields & DM_PELSWIDTH) want.dmPelsWidth = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) want.dmPelsHeight = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) want.dmBitsPerPel = mode->dmBitsPerPel;
    if (mode->dmFields & DM_DISPLAYFREQUENCY) want.dmDisplayFrequency = mode->dmDisplayFrequency;
    bool offered = false;
    for (const DisplayModeDesc& d : ModesOf(m)) {
        // Only the size is compared, after the merge: on a 1920x1080 monitor with the built-in
        // sizes, asking for width 1280 alone means 1280x1080, which is not listed and is refused.
        // A refusal leaves both table and log as they were.
        offered = offered || (uint32_t(d.width) == want.dmPelsWidth && uint32_t(d.height) == want.dmPelsHeight);
    }
    if (!offered) return DISP_CHANGE_BADMODE;
    s.inForce[name] = want;
    change.width = static_cast<int>(want.dmPelsWidth);
    change.height = static_cast<int>(want.dmPelsHeight);
    // width and height log the merged mode, while fields shows what the caller itself gave.
    change.fields = mode->dmFields;
    s.changes.push_back(change);
    return DISP_CHANGE_SUCCESSFUL;
}

// ---- Headless hooks ----

std::vector<DisplaySettingsChange> GetDisplaySettingsChanges() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.changes;
}

void SetDisplaySettingsFault(int32_t result) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stays in force for every later change to a known device until it is set to
    // DISP_CHANGE_SUCCESSFUL or reset.
    s.fault = result;
}

void ResetDisplaySettings() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inForce.clear();
    s.changes.clear();
    s.fault = DISP_CHANGE_SUCCESSFUL;
}

}  // namespace platform
