#pragma once
// The application's snapshot of the desktop's monitors, taken once at start-up:
// each monitor's rectangles, depth, device name and adapter description. The
// display builds its device list from it; the window host keeps its window on
// a monitor with it.
#include <cstdint>
#include <vector>

#include "platform/win/Monitor.h"
#include "platform/win/Window.h"

namespace pmk {

struct MonitorRecord {
    platform::HMONITOR monitor = nullptr;
    uint8_t bitsPerPixel = 0;
    uint16_t refreshRate = 0;  // 0 when the device reports 0 or 1
    platform::RECT rect{};     // desktop coordinates
    platform::RECT workArea{};
    char deviceName[32] = {};
    char description[128] = {};  // the adapter's, numbered "[n]" when several share it
    uint8_t primary = 0;
    uint8_t mirroring = 0;
    uint8_t duplicate = 0;  // 0 none, 255 while numbering, else its number
};

class MonitorList {
public:
    // Enumerate, then AddAdapterNames.
    MonitorList();
    virtual ~MonitorList() = default;

    // Re-reads the monitors, in the order the desktop reports them.
    void Enumerate();
    // Gives each record its adapter's description and flags; 1 when the list is empty.
    int AddAdapterNames();
    // 0 with the monitor's rect, or 1 with the primary screen at (0, 0) for a handle not listed.
    int GetMonitorRect(platform::RECT* out, platform::HMONITOR monitor) const;
    // 0 with the monitor's work area, or 1 with the primary's.
    int GetWorkArea(platform::RECT* out, platform::HMONITOR monitor) const;
    // Moves (x, y) so that a width x height window lies in a work area: -1 nothing to fit on or a
    // size not positive, 0 already inside one (unless force), 1 moved.
    int FitWindowRect(int32_t* x, int32_t* y, int32_t width, int32_t height, bool force, bool centre) const;
    // The first monitor at least that large; null when none is or a size is not positive.
    platform::HMONITOR FindBySize(int32_t width, int32_t height) const;

    const std::vector<MonitorRecord>& Records() const { return records_; }
    size_t Count() const { return records_.size(); }

private:
    void NumberRepeatedDescriptions();
    const MonitorRecord* Find(platform::HMONITOR monitor) const;

    std::vector<MonitorRecord> records_;
};

// The application's list, set at start-up.
extern MonitorList* gMonitorList;

}  // namespace pmk
