#pragma once
// Monitors, display devices and display settings over the backend's desktop.
// A monitor's handle stands for its place in the backend's list, so it stays
// the same between calls; monitor n (from 0) is the display device
// "\\.\DISPLAY<n+1>" and its adapter is that device. Display-settings changes
// are recorded and answered by the current settings; the host's own mode is
// never touched.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

struct MonitorObject;
using HMONITOR = MonitorObject*;

// A display mode a monitor offers.
struct DisplayModeDesc {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refreshRate = 60;  // Hz; 0 when the host does not say
};

using MONITORENUMPROC = int32_t (*)(HMONITOR monitor, void* hdc, RECT* rect, LPARAM data);
// Calls proc for every monitor, the primary first, until it answers 0; only a null hdc and clip
// are supported (false otherwise).
bool EnumDisplayMonitors(void* hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);

inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
// The monitor the rect overlaps most; one it does not touch gets the flag's answer.
HMONITOR MonitorFromRect(const RECT* rect, uint32_t flags);

inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;
struct MONITORINFOEXA {
    uint32_t cbSize = 72;  // 40: no device name
    RECT rcMonitor{};
    RECT rcWork{};
    uint32_t dwFlags = 0;
    char szDevice[32] = {};
};
// False for a handle not on the desktop or a size that is neither 40 nor 72.
bool GetMonitorInfoA(HMONITOR monitor, MONITORINFOEXA* info);

inline constexpr uint32_t DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x00000001;
inline constexpr uint32_t DISPLAY_DEVICE_PRIMARY_DEVICE = 0x00000004;
inline constexpr uint32_t DISPLAY_DEVICE_MIRRORING_DRIVER = 0x08000000;
struct DISPLAY_DEVICEA {
    uint32_t cb = 424;
    char DeviceName[32] = {};
    char DeviceString[128] = {};
    uint32_t StateFlags = 0;
    char DeviceID[128] = {};
    char DeviceKey[128] = {};
};
// Display device number index of the desktop (device null); false past the last one.
bool EnumDisplayDevicesA(const char* device, uint32_t index, DISPLAY_DEVICEA* out, uint32_t flags);

inline constexpr uint32_t DM_BITSPERPEL = 0x00040000;
inline constexpr uint32_t DM_PELSWIDTH = 0x00080000;
inline constexpr uint32_t DM_PELSHEIGHT = 0x00100000;
inline constexpr uint32_t DM_DISPLAYFREQUENCY = 0x00400000;
struct DEVMODEA {
    char dmDeviceName[32] = {};
    uint16_t dmSpecVersion = 0;
    uint16_t dmDriverVersion = 0;
    uint16_t dmSize = 156;
    uint16_t dmDriverExtra = 0;
    uint32_t dmFields = 0;
    uint32_t dmBitsPerPel = 0;
    uint32_t dmPelsWidth = 0;
    uint32_t dmPelsHeight = 0;
    uint32_t dmDisplayFlags = 0;
    uint32_t dmDisplayFrequency = 0;
};

inline constexpr uint32_t ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
// Mode number mode of the device (null: the primary's), or its current settings; false past the
// last mode or for an unknown device.
bool EnumDisplaySettingsExA(const char* device, uint32_t mode, DEVMODEA* out, uint32_t flags);

inline constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr int32_t DISP_CHANGE_FAILED = -1;
inline constexpr int32_t DISP_CHANGE_BADMODE = -2;
inline constexpr uint32_t CDS_FULLSCREEN = 0x4;
// Records a mode change of the device (null: the primary), or with a null mode the return to the
// registry settings. A size the device does not offer is DISP_CHANGE_BADMODE.
int32_t ChangeDisplaySettingsExA(const char* device, const DEVMODEA* mode, HWND hwnd, uint32_t flags, void* param);

}  // namespace platform
