/*
 * Tests the monitor list, display mode changes, DirectDraw adapters and the Direct3D device
 * against a made-up desktop. Each test opens a DesktopScope first, and most then choose the
 * monitors with SetMonitors. Handles and Enumerate turn the callback-style enumerations into
 * vectors, so that order and count can be compared. Mode changes and device calls are checked
 * through the records they leave, in which failed calls do not appear.
 */
#include "platform/win/Monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ddraw/DirectDrawAdapter.h"
#include "tests/support/DesktopFixtures.h"

namespace platform {
namespace {

using pmk::testsupport::DesktopScope;
using pmk::testsupport::Monitor;

// Collects the monitors in the order they are reported. The callback is a plain function and
// cannot capture, so the vector's address travels through the LPARAM.
std::vector<HMONITOR> Handles() {
    std::vector<HMONITOR> out;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, void*, RECT*, LPARAM data) -> int32_t {
            reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
            // Nonzero asks for the next monitor; 0 would end the list after the first.
            return 1;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

TEST(Monitor, HandlesNamesAndDevicesOfTwoMonitors) {
    DesktopScope desktop;
    // The second monitor starts where the first ends, so it covers x from 1280 up to 2080.
    desktop.SetMonitors({Monitor(0, 1280, 1024, "Card A"), Monitor(1280, 800, 600, "Card B")});
    std::vector<HMONITOR> first = Handles();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Handles(), first);  // stable between calls
    EXPECT_NE(first[0], first[1]);

    MONITORINFOEXA info;
    ASSERT_TRUE(GetMonitorInfoA(first[1], &info));
    // Device names count from 1 while indices count from 0, so index 1 is DISPLAY2.
    EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY2");
    EXPECT_EQ(info.rcMonitor.left, 1280);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoA(first[0], &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));

    DISPLAY_DEVICEA device;
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &device, 0));
    EXPECT_STREQ(device.DeviceName, "\\\\.\\DISPLAY2");
    EXPECT_STREQ(device.DeviceString, "Card B");
    // Compared for equality, so the second monitor must not carry the primary flag too.
    EXPECT_EQ(device.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    // Failure at the first index past the end is how a caller learns that the list is over.
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 2, &device, 0));

    RECT onSecond{1500, 100, 1600, 200};
    // 80 columns lie on the first monitor, 1200 to 1280, and 120 on the second, 1280 to 1400. The
    // larger overlap wins, not the left edge.
    RECT across{1200, 0, 1400, 10};  // more on the second
    RECT farRight{5000, 0, 5100, 10};
    EXPECT_EQ(MonitorFromRect(&onSecond, MONITOR_DEFAULTTONULL), first[1]);
    EXPECT_EQ(MonitorFromRect(&across, MONITOR_DEFAULTTONULL), first[1]);
    // The rectangle touches neither monitor, so the flag alone decides: null, the primary, or the
    // nearest, which is the second with its right edge at 2080.
    EXPECT_EQ(MonitorFromRect(&farRight, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&farRight, MONITOR_DEFAULTTOPRIMARY), first[0]);
    EXPECT_EQ(MonitorFromRect(&farRight, MONITOR_DEFAULTTONEAREST), first[1]);
}

TEST(Monitor, ModeChangesAreRecordedAndReported) {
    DesktopScope desktop;
    // The listed modes are the only ones this monitor accepts; the last matches its desktop size.
    desktop.SetMonitors({Monitor(0, 1280, 1024, "", {{640, 480, 32, 60}, {1280, 1024, 32, 75}})});
    DEVMODEA mode;
    ASSERT_TRUE(EnumDisplaySettingsExA("\\\\.\\DISPLAY1", 1, &mode, 0));
    EXPECT_EQ(mode.dmPelsWidth, 1280u);
    EXPECT_EQ(mode.dmDisplayFrequency, 75u);
    EXPECT_FALSE(EnumDisplaySettingsExA("\\\\.\\DISPLAY1", 2, &mode, 0));
    EXPECT_FALSE(EnumDisplaySettingsExA("\\\\.\\DISPLAY9", 0, &mode, 0));

    DEVMODEA want;
    // Names the fields that count, so depth and frequency are left open.
    want.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    want.dmPelsWidth = 800;
    want.dmPelsHeight = 600;
    // 800x600 is not in the list, so the call is refused and the desktop keeps its mode.
    EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, &want, nullptr, CDS_FULLSCREEN, nullptr), DISP_CHANGE_BADMODE);
    want.dmPelsWidth = 640;
    want.dmPelsHeight = 480;
    EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, &want, nullptr, CDS_FULLSCREEN, nullptr), DISP_CHANGE_SUCCESSFUL);
    // A null device name means the primary monitor, the same one as DISPLAY1 here.
    ASSERT_TRUE(EnumDisplaySettingsExA(nullptr, ENUM_CURRENT_SETTINGS, &mode, 0));
    EXPECT_EQ(mode.dmPelsWidth, 640u);
    // A null mode goes back to the desktop's own mode, which the record marks as a restore.
    EXPECT_EQ(ChangeDisplaySettingsExA("\\\\.\\DISPLAY1", nullptr, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(EnumDisplaySettingsExA(nullptr, ENUM_CURRENT_SETTINGS, &mode, 0));
    EXPECT_EQ(mode.dmPelsWidth, 1280u);

    std::vector<DisplaySettingsChange> changes = GetDisplaySettingsChanges();
    // Three calls were made but two are recorded, as the refused 800x600 left no entry.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].device, "\\\\.\\DISPLAY1");
    EXPECT_EQ(changes[0].width, 640);
    EXPECT_EQ(changes[0].flags, CDS_FULLSCREEN);
    EXPECT_TRUE(changes[1].restore);

    SetDisplaySettingsFault(DISP_CHANGE_FAILED);
    // The request is still 640x480, which succeeded before, so the failure can only come from the
    // fault just set.
    EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, &want, nullptr, CDS_FULLSCREEN, nullptr), DISP_CHANGE_FAILED);
    EXPECT_EQ(GetDisplaySettingsChanges().size(), 2u);
}

struct Reported {
    bool nullGuid;
    std::string description;
    HMONITOR monitor;
};

// Lists the DirectDraw drivers as reported. The description is copied into a string and the GUID
// reduced to whether it was null, so nothing kept points at the callback's arguments.
std::vector<Reported> Enumerate() {
    std::vector<Reported> out;
    DirectDrawEnumerateExA(
        [](GUID* guid, char* description, char*, void* context, HMONITOR monitor) -> int32_t {
            static_cast<std::vector<Reported>*>(context)->push_back({guid == nullptr, description, monitor});
            return 1;
        },
        &out, 7);
    return out;
}

TEST(DirectDrawAdapter, DefaultDriverAndOnePerMonitorWhenSeveral) {
    DesktopScope desktop;
    desktop.SetMonitors({Monitor(0, 1280, 1024, "Card")});
    std::vector<Reported> one = Enumerate();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].nullGuid);
    // The default driver belongs to no particular monitor, so its handle is null.
    EXPECT_EQ(one[0].monitor, nullptr);

    desktop.SetMonitors({Monitor(0, 1280, 1024, "Card"), Monitor(1280, 1280, 1024, "Card")});
    std::vector<Reported> three = Enumerate();
    // The default driver comes first, then one entry per monitor. Both monitors share the name
    // "Card" and must still be listed apart.
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(three[0].nullGuid);
    EXPECT_FALSE(three[1].nullGuid);
    // The entries follow the order of EnumDisplayMonitors.
    EXPECT_EQ(three[1].monitor, Handles()[0]);
    EXPECT_EQ(three[2].monitor, Handles()[1]);

    // Every adapter can render in hardware; the default driver also in a window.
    for (const DirectDrawAdapterInfo& a : DirectDrawAdapters()) {
        // One hardware device is enough for an adapter to pass, so the flags are or-ed over all
        // its devices.
        bool hardware = false;
        for (const Direct3DDeviceInfo& d : a.devices) hardware |= (d.desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
        EXPECT_TRUE(hardware) << a.description;
        EXPECT_FALSE(a.devices.front().textureFormats.empty());
        EXPECT_FALSE(a.devices.front().zBufferFormats.empty());
    }
    DirectDraw* dd = nullptr;
    ASSERT_EQ(CoCreateDirectDraw(&dd), DD_OK);
    // The object is created without a driver; Initialize binds it, here with null for the default
    // one, before anything else is asked of it.
    ASSERT_EQ(dd->Initialize(nullptr), DD_OK);
    DDCAPS caps;
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED, DDCAPS2_CANRENDERWINDOWED);
    EXPECT_EQ(caps.dwCaps & DDCAPS_NOHARDWARE, 0u);
    dd->Release();
}

TEST(DirectDrawAdapter, EmulationOnlyHasNoHardware) {
    DesktopScope desktop;
    DirectDraw* dd = nullptr;
    ASSERT_EQ(CoCreateDirectDraw(&dd), DD_OK);
    // A special constant passed in place of a GUID pointer, not the address of a GUID.
    ASSERT_EQ(dd->Initialize(DDCREATE_EMULATIONONLY), DD_OK);
    DDCAPS caps;
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwCaps & DDCAPS_NOHARDWARE, DDCAPS_NOHARDWARE);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(dd->QueryDirect3D(&d3d), DD_OK);
    int hardware = 0;
    d3d->EnumDevices(
        [](const char*, const char*, D3DDEVICEDESC7* desc, void* n) -> HRESULT {
            *static_cast<int*>(n) += (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
            // Goes on to the next device, so that the count covers all of them.
            return D3DENUMRET_OK;
        },
        &hardware);
    EXPECT_EQ(hardware, 0);
    d3d->Release();
    dd->Release();

    // An adapter GUID nobody reports is refused.
    ASSERT_EQ(CoCreateDirectDraw(&dd), DD_OK);
    // Only the first field is set; the rest are zero.
    GUID unknown{0x12345678};
    EXPECT_EQ(dd->Initialize(&unknown), DDERR_NOHARDWARE);
    // A refused Initialize does not free the object, so it still needs its release.
    dd->Release();
}

TEST(Direct3DDevice, RecordsStatesAndRefusesToDraw) {
    DesktopScope desktop;
    DirectDraw* dd = nullptr;
    ASSERT_EQ(CoCreateDirectDraw(&dd), DD_OK);
    ASSERT_EQ(dd->Initialize(nullptr), DD_OK);
    DDSURFACEDESC2 desc;
    // Tells which fields of the description are filled in.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 64;
    desc.dwHeight = 32;
    // DDSCAPS_3DDEVICE marks the surface as one a 3D device may draw to.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    DirectDrawSurface* target = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &target, nullptr), DD_OK);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(dd->QueryDirect3D(&d3d), DD_OK);
    Direct3DDevice* device = nullptr;
    // The refused call must not spoil the target, which the next call uses for the plain hardware
    // device.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3DERR_INVALIDCALL);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device), DD_OK);

    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, 1), DD_OK);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, 4), DD_OK);
    EXPECT_EQ(device->SetTexture(0, target), DD_OK);
    // Makes the calls fail until it is switched off. The shade mode set in between is missing from
    // the expected record, which holds successful calls only.
    device->SetCallsFail(true);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_SHADEMODE, 2), D3DERR_INVALIDCALL);
    device->SetCallsFail(false);
    EXPECT_EQ(device->SetTexture(0, nullptr), DD_OK);
    using K = Direct3DDevice::CallKind;
    // Clearing the texture is recorded too, as a texture call with a null surface.
    std::vector<Direct3DDevice::Call> expected = {{K::RenderState, 0, D3DRENDERSTATE_CULLMODE, 1},
                                                  {K::StageState, 0, D3DTSS_COLOROP, 4},
                                                  {K::Texture, 0, 0, 0, target},
                                                  {K::Texture, 0, 0, 0, nullptr}};
    EXPECT_EQ(device->Calls(), expected);
    EXPECT_EQ(device->DrawPrimitive(4, 0x1C4, nullptr, 3, 0), DDERR_UNSUPPORTED);

    // A game sets states at every present for hours: the record keeps the latest calls, not all.
    device->ClearCalls();
    constexpr uint32_t kPresents = 100000;
    // The value equals the number of the call, so the values left in the record show which calls
    // were kept. ASSERT stops at the first failure instead of reporting thousands.
    for (uint32_t i = 1; i <= kPresents; ++i) ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, i), DD_OK);
    // The record may grow to twice kKeptCalls before it is cut back, but never below kKeptCalls.
    EXPECT_LE(device->Calls().size(), 2 * Direct3DDevice::kKeptCalls);
    ASSERT_GE(device->Calls().size(), Direct3DDevice::kKeptCalls);
    EXPECT_EQ(device->Calls().back().value, kPresents);
    // Shows that the kept calls run without a gap up to the last: if 1000 were kept, the oldest
    // would be 100000 + 1 - 1000 = 99001.
    EXPECT_EQ(device->Calls().front().value, kPresents + 1 - uint32_t(device->Calls().size()));

    device->Release();
    d3d->Release();
    dd->Release();
    // The target goes last, after the device that was created on it.
    target->Release();
}

}  // namespace
}  // namespace platform
