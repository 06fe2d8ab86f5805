#pragma once
// The process-wide list of display adapters, each with its caps, optionally
// its display modes, and the Direct3D devices it offers; and the rule that
// picks one Direct3D device (and with it an adapter) from the list. Built,
// read and freed on the thread that opens the display.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDrawAdapter.h"

namespace pmk {

struct DisplayModeNode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refreshRate = 0;
};

struct Direct3DDeviceNode {
    platform::GUID guid{};
    std::string name;
    platform::D3DDEVICEDESC7 desc{};
    uint8_t hardware = 0;  // the device rasterises in hardware
};

struct AdapterRecord {
    platform::GUID guid{};  // all zero for the default display driver
    std::string description;
    std::string driver;
    platform::HMONITOR monitor = nullptr;  // null for the default display driver
    platform::DDCAPS driverCaps{};
    platform::DDCAPS emulationCaps{};
    uint8_t windowedPrimary = 0;  // the default driver, able to render windowed
    std::vector<DisplayModeNode> modes;
    std::vector<Direct3DDeviceNode> devices;

    uint32_t ModeCount() const { return static_cast<uint32_t>(modes.size()); }
};

// In enumeration order.
extern std::vector<AdapterRecord> gDirectDrawAdapters;

// Frees the old list and lists every adapter that gives a DirectDraw object and an IDirect3D7:
// 0 when one is listed, -1 when none. (The DirectDraw code is linked in, so the failures of
// loading it cannot happen.)
int EnumerateDirectDrawAdapters(bool emulationOnly, bool withModes);
void FreeDirectDrawAdapters();
// Picks a device from the list: 1 chosen, 0 none. Windowed-capable becomes 1 and the class 0
// first; the GUIDs and render depths are written only when a device is chosen.
int ChooseDirect3DDevice(platform::GUID* adapterGuid, platform::GUID* deviceGuid, uint32_t* renderDepths,
                         uint8_t* deviceClass, uint8_t* windowedCapable, bool preferSecondary);
// Appends an RGB mode to the record (a DisplayModeEnumCallback for EnumDisplayModes); always 1.
platform::HRESULT DisplayModeEnumCallback(platform::DDSURFACEDESC2* mode, void* record);

}  // namespace pmk
