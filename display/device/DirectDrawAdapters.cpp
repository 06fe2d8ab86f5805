/*
 * Lists the display adapters with their caps, modes and Direct3D devices, and picks one device
 * from that list. EnumerateDirectDrawAdapters drives nested enumerations: the adapter callback
 * makes a temporary DirectDraw object, adds a record to gDirectDrawAdapters, and passes that
 * record on to the mode and device callbacks. ChooseDirect3DDevice only reads the list, so it
 * finds nothing unless an enumeration has run first and the list has not been freed.
 */
#include "display/device/DirectDrawAdapters.h"

#include <optional>

namespace pmk {

using namespace platform;

std::vector<AdapterRecord> gDirectDrawAdapters;

namespace {

constexpr uint32_t kContextEmulationOnly = 1;
constexpr uint32_t kContextWithModes = 2;
constexpr uint32_t kModeFields = 0x41006;  // height, width, pixel format, refresh rate

struct EnumContext {
    uint32_t flags = 0;
};

HRESULT Direct3DDeviceEnumCallback(const char*, const char* name, D3DDEVICEDESC7* desc, void* context) {
    auto* record = static_cast<AdapterRecord*>(context);
    Direct3DDeviceNode node;
    node.guid = desc->deviceGUID;
    node.name = name != nullptr ? name : "";
    node.desc = *desc;
    node.hardware = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    record->devices.push_back(node);
    return D3DENUMRET_OK;
}

// Returns 1 on failure too, so one adapter that cannot be opened does not end the enumeration. The
// record is added only once both interfaces exist, and r stays valid because nothing else grows
// the list during the nested callbacks.
int32_t AdapterEnumCallback(GUID* guid, char* description, char* driver, void* context, HMONITOR monitor) {
    uint32_t flags = static_cast<EnumContext*>(context)->flags;
    DirectDraw* dd = nullptr;
    if (FAILED(CoCreateDirectDraw(&dd))) return 1;
    Direct3D* d3d = nullptr;
    HRESULT hr = dd->Initialize((flags & kContextEmulationOnly) ? DDCREATE_EMULATIONONLY : guid);
    if (SUCCEEDED(hr)) hr = dd->QueryDirect3D(&d3d);
    if (FAILED(hr)) {
        dd->Release();
        return 1;
    }
    AdapterRecord& r = gDirectDrawAdapters.emplace_back();
    if (guid != nullptr) r.guid = *guid;
    r.description = description != nullptr ? description : "";
    r.driver = driver != nullptr ? driver : "";
    r.monitor = monitor;
    dd->GetCaps(&r.driverCaps, &r.emulationCaps);
    r.windowedPrimary = guid == nullptr && (r.driverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0;
    if (flags & kContextWithModes) dd->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &r, DisplayModeEnumCallback);
    d3d->EnumDevices(Direct3DDeviceEnumCallback, &r);
    d3d->Release();
    dd->Release();
    return 1;
}

struct Candidate {
    GUID adapter{};
    GUID device{};
    uint32_t renderDepths = 0;
    uint8_t windowedCapable = 1;
};

// Overwrites what the slot held, so among devices of one kind the last one listed wins.
void Take(std::optional<Candidate>& slot, const AdapterRecord& a, const Direct3DDeviceNode& d, uint8_t windowed) {
    slot = Candidate{a.guid, d.guid, d.desc.dwDeviceRenderBitDepth, windowed};
}

}  // namespace

HRESULT DisplayModeEnumCallback(DDSURFACEDESC2* mode, void* record) {
    if ((mode->dwFlags & kModeFields) == 0 || (mode->ddpfPixelFormat.dwFlags & DDPF_RGB) == 0) return 1;
    static_cast<AdapterRecord*>(record)->modes.push_back(
        {mode->dwWidth, mode->dwHeight, mode->ddpfPixelFormat.dwRGBBitCount, mode->dwRefreshRate});
    return 1;
}

int EnumerateDirectDrawAdapters(bool emulationOnly, bool withModes) {
    FreeDirectDrawAdapters();
    EnumContext context{(emulationOnly ? kContextEmulationOnly : 0) | (withModes ? kContextWithModes : 0)};
    DirectDrawEnumerateExA(
        AdapterEnumCallback, &context,
        DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    return gDirectDrawAdapters.empty() ? -1 : 0;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void FreeDirectDrawAdapters() { std::vector<AdapterRecord>().swap(gDirectDrawAdapters); }

int ChooseDirect3DDevice(GUID* adapterGuid, GUID* deviceGuid, uint32_t* renderDepths, uint8_t* deviceClass,
                         uint8_t* windowedCapable, bool preferSecondary) {
    *windowedCapable = 1;
    *deviceClass = 0;
    std::optional<Candidate> tnl, hardware, software, reference;
    // This pass only fills the hardware slot from the other adapters; the next pass overwrites it
    // when a windowed primary has a plain hardware device, and a T&L device there ranks above it.
    if (preferSecondary) {
        for (const AdapterRecord& a : gDirectDrawAdapters) {
            if (a.windowedPrimary) continue;
            for (const Direct3DDeviceNode& d : a.devices) {
                if (d.hardware) Take(hardware, a, d, 0);
            }
        }
    }
    for (const AdapterRecord& a : gDirectDrawAdapters) {
        if (!a.windowedPrimary) continue;
        for (const Direct3DDeviceNode& d : a.devices) {
            if (d.hardware && d.guid == IID_IDirect3DTnLHalDevice) {
                Take(tnl, a, d, 1);
            } else if (d.hardware) {
                Take(hardware, a, d, 1);
            } else if (d.guid == IID_IDirect3DRefDevice) {
                Take(reference, a, d, 1);
            } else {
                Take(software, a, d, 1);
            }
        }
    }
    // The order of preference is T&L hardware, other hardware, software, reference. A windowed
    // primary offering a HAL, a T&L HAL and a software device thus gives the T&L one with class 2.
    const std::optional<Candidate>* chosen = nullptr;
    uint8_t cls = 0;
    if (tnl) {
        chosen = &tnl;
        cls = 2;
    } else if (hardware) {
        chosen = &hardware;
        cls = 1;
    } else if (software) {
        chosen = &software;
    } else if (reference) {
        chosen = &reference;
    } else {
        return 0;
    }
    // Only a hardware device from the first pass can carry 0 for windowed use.
    const Candidate& c = **chosen;
    *adapterGuid = c.adapter;
    *deviceGuid = c.device;
    *renderDepths = c.renderDepths;
    *deviceClass = cls;
    *windowedCapable = cls == 1 ? c.windowedCapable : 1;
    return 1;
}

}  // namespace pmk
