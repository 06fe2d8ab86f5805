#pragma once
// The monitors of the desktop, read from the platform when built and on
// every display change.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Window.h"

namespace pmk {

struct MonitorInfo {
    platform::RECT rect{};
    uint8_t bitsPerPixel = 32;
    uint16_t refreshRate = 0;  // 0 = not available
    bool primary = false;
    std::string description;
};

class MonitorList {
public:
    MonitorList() { Enumerate(); }
    virtual ~MonitorList() = default;

    // Re-reads the monitors.
    virtual void Enumerate();
    // The first monitor at least that large, or null.
    const MonitorInfo* FindBySize(int width, int height) const;
    // Keeps a window inside the work area of the monitor its corner is on (the primary when none):
    // mode 0 keeps a position that fits and centres otherwise; other modes centre; force fits even
    // a window larger than the area at its corner.
    void FitWindowRect(int* left, int* top, int width, int height, int mode, bool force) const;
    size_t Count() const { return monitors.size(); }

    std::vector<MonitorInfo> monitors;
};

// The application's list, set at start-up.
extern MonitorList* gMonitorList;

}  // namespace pmk
