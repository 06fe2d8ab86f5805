#include "display/MonitorList.h"

#include "platform/win/SystemMetrics.h"

namespace pmk {

MonitorList* gMonitorList = nullptr;

void MonitorList::Enumerate() {
    monitors.clear();
    int count = platform::GetSystemMetrics(platform::SM_CMONITORS);
    int width = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    int height = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    int depth = platform::GetDesktopBitsPerPixel();
    if (count < 1) count = 1;
    // Further monitors stand to the right of the primary, each as large.
    for (int i = 0; i < count; ++i) {
        MonitorInfo m;
        m.rect = {i * width, 0, (i + 1) * width, height};
        m.bitsPerPixel = static_cast<uint8_t>(depth);
        m.primary = i == 0;
        m.description = i == 0 ? "Primary monitor" : "Monitor";
        monitors.push_back(m);
    }
}

const MonitorInfo* MonitorList::FindBySize(int width, int height) const {
    for (const MonitorInfo& m : monitors) {
        if (m.rect.right - m.rect.left >= width && m.rect.bottom - m.rect.top >= height) return &m;
    }
    return nullptr;
}

void MonitorList::FitWindowRect(int* left, int* top, int width, int height, int mode, bool force) const {
    if (!left || !top || monitors.empty()) return;
    const MonitorInfo* on = &monitors.front();
    for (const MonitorInfo& m : monitors) {
        if (*left >= m.rect.left && *left < m.rect.right && *top >= m.rect.top && *top < m.rect.bottom) on = &m;
    }
    platform::RECT area = on->rect;
    if (on->primary) platform::SystemParametersInfoA(platform::SPI_GETWORKAREA, 0, &area, 0);
    int areaW = area.right - area.left;
    int areaH = area.bottom - area.top;
    bool fits = *left >= area.left && *top >= area.top && *left + width <= area.right && *top + height <= area.bottom;
    if (mode == 0 && fits) return;
    *left = area.left + (areaW >> 1) - (width >> 1);
    *top = area.top + (areaH >> 1) - (height >> 1);
    if (force || *left < area.left || *top < area.top) {
        if (*left < area.left) *left = area.left;
        if (*top < area.top) *top = area.top;
    }
}

}  // namespace pmk
