#pragma once
// The display adapters DirectDraw reports, as data: by default the default
// display driver (reported with a null GUID, no monitor, able to render
// windowed) and, when the desktop has several monitors, one adapter per
// monitor. Each offers the monitor's modes and a hardware-rasterising
// Direct3D device with its texture and z-buffer formats. An object
// initialised for emulation only has no hardware (DDCAPS_NOHARDWARE) and
// offers a software device alone. Tests replace the list
// (HeadlessAdapters.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/win/Monitor.h"

namespace platform {

constexpr uint32_t DDCAPS_NOHARDWARE = 0x02000000;
constexpr uint32_t DDCAPS2_CANRENDERWINDOWED = 0x00080000;

constexpr uint32_t DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr uint32_t DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
constexpr uint32_t DDENUM_NONDISPLAYDEVICES = 0x4;
constexpr uint32_t DDEDM_REFRESHRATES = 0x1;

// Initialize's stand-in for "no hardware at all".
inline const GUID* const DDCREATE_EMULATIONONLY = reinterpret_cast<const GUID*>(uintptr_t{2});

struct DDCAPS {
    uint32_t dwSize = 380;
    uint32_t dwCaps = 0;
    uint32_t dwCaps2 = 0;
    uint32_t dwVidMemTotal = 0;
    uint32_t dwVidMemFree = 0;
};

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512] = {};
    char szDescription[512] = {};
    uint32_t liDriverVersionLow = 0;
    uint32_t liDriverVersionHigh = 0;
    uint32_t dwVendorId = 0;
    uint32_t dwDeviceId = 0;
    GUID guidDeviceIdentifier{};
};

struct DirectDrawAdapterInfo {
    bool defaultDriver = false;  // reported with a null GUID
    GUID guid{};
    std::string description;
    std::string driver;
    HMONITOR monitor = nullptr;
    DDCAPS caps;
    uint32_t driverVersionLow = 0;
    uint32_t driverVersionHigh = 0;
    std::vector<DisplayModeDesc> modes;
    std::vector<Direct3DDeviceInfo> devices;
    bool initializeFails = false;  // Initialize refuses the adapter
    bool noDirect3D = false;       // it gives no IDirect3D7
};

// The adapters as they are now: the list tests set, or the desktop's.
std::vector<DirectDrawAdapterInfo> DirectDrawAdapters();
// A hardware-rasterising device of the given kind with caps of a usual card.
Direct3DDeviceInfo HardwareDirect3DDevice(const GUID& kind);
// The software device an emulation-only object offers.
Direct3DDeviceInfo SoftwareDirect3DDevice();

using LPDDENUMCALLBACKEXA = int32_t (*)(GUID* guid, char* description, char* driver, void* context, HMONITOR monitor);
// Reports every adapter (the default driver with a null GUID) until the callback answers 0.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, uint32_t flags);

// Stands in for CoCreateInstance(CLSID_DirectDraw, ...): an object to Initialize.
HRESULT CoCreateDirectDraw(DirectDraw** out);

}  // namespace platform
