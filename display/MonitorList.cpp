/*
 * Takes a snapshot of the desktop's monitors and answers placement questions from it. The
 * constructor enumerates the monitors, then matches them to display adapters by device name, so
 * the names depend on the enumeration having run. Calling Enumerate again drops descriptions and
 * flags until AddAdapterNames is repeated. Lookups by handle fall back on the system's
 * primary-screen values when the handle is not in the snapshot.
 */
#include "display/MonitorList.h"

#include <cstring>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/SystemMetrics.h"

namespace pmk {

MonitorList* gMonitorList = nullptr;

namespace {

int32_t Width(const platform::RECT& r) { return r.right - r.left; }
int32_t Height(const platform::RECT& r) { return r.bottom - r.top; }

bool Inside(const platform::RECT& inner, const platform::RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Called by the system once per monitor; data carries the vector to fill. Returning 1 keeps the
// enumeration going, 0 would stop it.
int32_t AppendMonitor(platform::HMONITOR monitor, void*, platform::RECT* rect, platform::LPARAM data) {
    auto* records = reinterpret_cast<std::vector<MonitorRecord>*>(data);
    MonitorRecord r;
    r.monitor = monitor;
    r.rect = *rect;
    records->push_back(r);
    return 1;
}

// Appends "[n]" in decimal, cutting the text (never inside a double-byte character) so that the
// number always fits the 128-byte field.
void AppendNumber(char (&description)[128], int n) {
    std::string suffix = "[" + std::to_string(n) + "]";
    // One byte is kept for the terminator: "[2]" leaves 128 - 1 - 3 = 124 bytes for the text.
    size_t room = sizeof description - 1 - suffix.size();
    size_t keep = 0;
    for (size_t i = 0; description[i] != '\0' && i < room;) {
        size_t step = platform::IsDBCSLeadByte(description[i]) && description[i + 1] != '\0' ? 2 : 1;
        // With room for 124 bytes, a double-byte character starting at offset 123 would end at
        // 125, so the text is cut at 123.
        if (i + step > room) break;
        i += step;
        keep = i;
    }
    std::memcpy(description + keep, suffix.c_str(), suffix.size() + 1);
}

}  // namespace

MonitorList::MonitorList() {
    Enumerate();
    AddAdapterNames();
}

void MonitorList::Enumerate() {
    records_.clear();
    platform::EnumDisplayMonitors(nullptr, nullptr, AppendMonitor, reinterpret_cast<platform::LPARAM>(&records_));
    for (MonitorRecord& r : records_) {
        platform::MONITORINFOEXA info;
        // A monitor that gives no information stays listed with its rectangle, but its work area
        // and name remain empty.
        if (!platform::GetMonitorInfoA(r.monitor, &info)) continue;
        r.workArea = info.rcWork;
        std::memcpy(r.deviceName, info.szDevice, sizeof r.deviceName);
        platform::HDC dc = platform::CreateDCA(r.deviceName, nullptr, nullptr, nullptr);
        if (!dc) continue;
        r.bitsPerPixel = static_cast<uint8_t>(platform::GetDeviceCaps(dc, platform::BITSPIXEL));
        const int refresh = platform::GetDeviceCaps(dc, platform::VREFRESH);
        // Windows reports 0 or 1 for the hardware's default rate, so neither is a real frequency.
        r.refreshRate = refresh <= 1 ? 0 : static_cast<uint16_t>(refresh);
        platform::DeleteDC(dc);
    }
}

int MonitorList::AddAdapterNames() {
    if (records_.empty()) return 1;
    platform::DISPLAY_DEVICEA device;
    for (uint32_t n = 0; platform::EnumDisplayDevicesA(nullptr, n, &device, 0); ++n) {
        if ((device.StateFlags & platform::DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0) continue;
        for (MonitorRecord& r : records_) {
            if (platform::lstrcmpA(r.deviceName, device.DeviceName) != 0) continue;
            // Copying the whole text again also removes a number added by an earlier run, so
            // numbers do not pile up.
            std::memcpy(r.description, device.DeviceString, sizeof r.description);
            r.description[sizeof r.description - 1] = '\0';
            r.primary = (device.StateFlags & platform::DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
            r.mirroring = (device.StateFlags & platform::DISPLAY_DEVICE_MIRRORING_DRIVER) != 0;
            // Marks the record as described and waiting for a number. Records that matched no
            // adapter are left out of the numbering.
            r.duplicate = 255;
        }
    }
    NumberRepeatedDescriptions();
    return 0;
}

void MonitorList::NumberRepeatedDescriptions() {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].duplicate != 255) continue;
        int next = 2;
        for (size_t j = i + 1; j < records_.size(); ++j) {
            MonitorRecord& later = records_[j];
            // Later records are compared with the still unnumbered text of record i, which is why
            // record i gets its own "[1]" last. Two adapters named "A" become "A[2]" and then
            // "A[1]".
            if (later.duplicate != 255 || platform::lstrcmpA(later.description, records_[i].description) != 0) {
                continue;
            }
            // The field stops at 254 so that it never equals the 255 marker; the number in the
            // text goes on counting.
            later.duplicate = static_cast<uint8_t>(next < 254 ? next : 254);
            AppendNumber(later.description, next++);
        }
        if (next > 2) {
            records_[i].duplicate = 1;
            AppendNumber(records_[i].description, 1);
        }
    }
}

const MonitorRecord* MonitorList::Find(platform::HMONITOR monitor) const {
    for (const MonitorRecord& r : records_) {
        if (r.monitor == monitor) return &r;
    }
    return nullptr;
}

int MonitorList::GetMonitorRect(platform::RECT* out, platform::HMONITOR monitor) const {
    if (const MonitorRecord* r = Find(monitor)) {
        *out = r->rect;
        return 0;
    }
    *out = {0, 0, platform::GetSystemMetrics(platform::SM_CXSCREEN), platform::GetSystemMetrics(platform::SM_CYSCREEN)};
    return 1;
}

int MonitorList::GetWorkArea(platform::RECT* out, platform::HMONITOR monitor) const {
    if (const MonitorRecord* r = Find(monitor)) {
        *out = r->workArea;
        return 0;
    }
    platform::SystemParametersInfoA(platform::SPI_GETWORKAREA, 0, out, 0);
    return 1;
}

int MonitorList::FitWindowRect(int32_t* x, int32_t* y, int32_t width, int32_t height, bool force, bool centre) const {
    if (records_.empty() || width <= 0 || height <= 0) return -1;
    platform::RECT window{*x, *y, *x + width, *y + height};
    if (!force) {
        for (const MonitorRecord& r : records_) {
            // A window spread over two monitors is inside neither work area, so it is moved.
            if (Inside(window, r.workArea)) return 0;
        }
    }
    // The system may name a monitor that the snapshot does not hold; the first record then stands
    // in.
    const MonitorRecord* near = Find(platform::MonitorFromRect(&window, platform::MONITOR_DEFAULTTONEAREST));
    platform::RECT area = (near != nullptr ? near : &records_.front())->workArea;
    if (Width(area) < width || Height(area) < height) {
        const MonitorRecord* large = nullptr;
        for (const MonitorRecord& r : records_) {
            // Compares the full rectangle, not the work area, so a 1920 x 1080 window fits a 1920
            // x 1080 monitor that has a taskbar.
            if (Width(r.rect) >= width && Height(r.rect) >= height) {
                large = &r;
                break;
            }
        }
        if (large != nullptr) {
            area = large->workArea;
        } else {
            // No monitor is large enough: the window starts at the nearest area's top left and
            // overhangs to the right or below.
            centre = false;
        }
    }
    *x = area.left;
    *y = area.top;
    int32_t halfW = Width(area) >> 1;
    int32_t halfH = Height(area) >> 1;
    // A monitor chosen by its full rectangle can still have a smaller work area, so this keeps the
    // offsets from going negative. A 640 x 480 window in a 1920 x 1040 area moves by 960 - 320 =
    // 640 and 520 - 240 = 280.
    if (centre && halfW >= (width >> 1) && halfH >= (height >> 1)) {
        *x += halfW - (width >> 1);
        *y += halfH - (height >> 1);
    }
    return 1;
}

platform::HMONITOR MonitorList::FindBySize(int32_t width, int32_t height) const {
    if (width <= 0 || height <= 0) return nullptr;
    for (const MonitorRecord& r : records_) {
        // Takes the first match in desktop order, not the closest in size.
        if (Width(r.rect) >= width && Height(r.rect) >= height) return r.monitor;
    }
    return nullptr;
}

}  // namespace pmk
