#pragma once
// Headless desktops and display adapters for the display tests: monitors
// described one by one, adapters built device by device, and a scope that
// puts the desktop, the adapters and the display settings back.
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessAdapters.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessMonitors.h"

namespace pmk::testsupport {

// Restores the desktop, the adapters and the display settings when it ends.
class DesktopScope {
public:
    DesktopScope() : saved_(platform::GetDesktopConfig()) {
        platform::ResetDirectDrawAdapters();
        platform::ResetDisplaySettings();
    }
    ~DesktopScope() {
        platform::SetDesktopConfig(saved_);
        platform::ResetDirectDrawAdapters();
        platform::ResetDisplaySettings();
    }
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

    // Monitors side by side from x = 0, each with its work area the whole monitor.
    void SetMonitors(const std::vector<platform::MonitorDesc>& monitors) {
        platform::DesktopConfig c;
        c.list = monitors;
        platform::SetDesktopConfig(c);
    }

private:
    platform::DesktopConfig saved_;
};

// A monitor at (left, 0) of that size, offering these modes (empty: the usual ones).
inline platform::MonitorDesc Monitor(int left, int width, int height, const std::string& adapter = "",
                                     std::vector<platform::DisplayModeDesc> modes = {}) {
    platform::MonitorDesc m;
    m.rect = {left, 0, left + width, height};
    m.workArea = m.rect;
    m.adapter = adapter;
    m.modes = std::move(modes);
    return m;
}

// The default display driver (null GUID, able to render windowed) or a secondary adapter.
inline platform::DirectDrawAdapterInfo Adapter(bool defaultDriver, std::vector<platform::Direct3DDeviceInfo> devices,
                                               uint8_t id = 1) {
    platform::DirectDrawAdapterInfo a;
    a.defaultDriver = defaultDriver;
    if (!defaultDriver) a.guid = platform::GUID{0x7E570000u + id, 0, 0, {0, 0, 0, 0, 0, 0, 0, id}};
    a.description = defaultDriver ? "Primary Display Driver" : "Secondary";
    a.driver = "display";
    a.caps.dwCaps2 = defaultDriver ? platform::DDCAPS2_CANRENDERWINDOWED : 0;
    a.devices = std::move(devices);
    return a;
}

// Software devices of a kind: the RGB one or the reference rasteriser.
inline platform::Direct3DDeviceInfo SoftwareDevice(const platform::GUID& kind) {
    platform::Direct3DDeviceInfo d = platform::SoftwareDirect3DDevice();
    d.desc.deviceGUID = kind;
    return d;
}

}  // namespace pmk::testsupport
