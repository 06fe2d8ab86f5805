/*
 * Checks how DirectDraw adapters are listed and how a Direct3D device is picked from them. Each
 * test installs made-up adapters, enumerates them into gDirectDrawAdapters, and then inspects the
 * records or asks for a choice. Enumeration replaces the global list, so it has to run again
 * whenever the adapters change and before a device is chosen.
 */
#include "display/device/DirectDrawAdapters.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::Adapter;
using testsupport::DesktopScope;
using testsupport::SoftwareDevice;

TEST(DirectDrawAdapters, AdaptersWithoutDirect3DAreSkipped) {
    DesktopScope desktop;
    DirectDrawAdapterInfo primary = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    // The two adapters fail in different ways, one for lack of Direct3D and one at initialisation.
    // Both are left out, so the list ends up empty and enumeration returns -1.
    primary.noDirect3D = true;
    DirectDrawAdapterInfo secondary = Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    secondary.initializeFails = true;
    SetDirectDrawAdapters({primary, secondary});
    EXPECT_EQ(EnumerateDirectDrawAdapters(false, true), -1);
    EXPECT_TRUE(gDirectDrawAdapters.empty());
    GUID adapter{}, device{};
    uint32_t depths = 7;
    // The starting values differ from the expected results, which shows that the class and the
    // windowed flag are written even when nothing is chosen.
    uint8_t cls = 9, windowed = 9;
    EXPECT_EQ(ChooseDirect3DDevice(&adapter, &device, &depths, &cls, &windowed, false), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(windowed, 1);
    EXPECT_EQ(depths, 7u);  // written only when chosen
}

TEST(DirectDrawAdapters, RecordsTakeCapsModesAndDevices) {
    DesktopScope desktop;
    DirectDrawAdapterInfo primary =
        Adapter(true, {SoftwareDevice(IID_IDirect3DRGBDevice), HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    primary.modes = {{640, 480, 16, 60}, {640, 480, 32, 75}};
    SetDirectDrawAdapters({primary, Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})});
    // The first argument limits enumeration to emulation, the second asks for the display modes.
    ASSERT_EQ(EnumerateDirectDrawAdapters(false, true), 0);
    ASSERT_EQ(gDirectDrawAdapters.size(), 2u);
    // This reference points into the global list, so it is used only until the next enumeration;
    // the later checks index the list again.
    const AdapterRecord& a = gDirectDrawAdapters[0];
    EXPECT_EQ(a.windowedPrimary, 1);
    EXPECT_EQ(gDirectDrawAdapters[1].windowedPrimary, 0);
    ASSERT_EQ(a.ModeCount(), 2u);
    EXPECT_EQ(a.modes[1].bitsPerPixel, 32u);
    EXPECT_EQ(a.modes[1].refreshRate, 75u);
    ASSERT_EQ(a.devices.size(), 2u);
    // Devices keep the order in which the adapter listed them, software first here.
    EXPECT_EQ(a.devices[0].hardware, 0);
    EXPECT_EQ(a.devices[1].hardware, 1);
    EXPECT_EQ(EnumerateDirectDrawAdapters(false, false), 0);
    EXPECT_EQ(gDirectDrawAdapters[0].ModeCount(), 0u);  // modes only when asked
    // Emulation only: every adapter reports no hardware and a software device alone.
    ASSERT_EQ(EnumerateDirectDrawAdapters(true, false), 0);
    // DDCAPS_NOHARDWARE is set although the adapter was described with a hardware device, and its
    // two devices shrink to one.
    EXPECT_NE(gDirectDrawAdapters[0].driverCaps.dwCaps & DDCAPS_NOHARDWARE, 0u);
    EXPECT_EQ(gDirectDrawAdapters[0].devices.size(), 1u);
    FreeDirectDrawAdapters();
    EXPECT_TRUE(gDirectDrawAdapters.empty());
}

TEST(DirectDrawAdapters, ChoiceOfDevice) {
    DesktopScope desktop;
    // The helper gives a secondary adapter the same GUID each time, so this one matches the
    // secondary in the table.
    const GUID kSecondary = Adapter(false, {}).guid;
    // The class is 2 for a T&L HAL, 1 for a plain HAL and 0 for software, the reference rasteriser
    // or no device. The windowed flag is 0 only in the row where the secondary wins. That takes
    // both preferSecondary and a primary without hardware, as a primary HAL of either kind is
    // taken first. Among software devices, RGB goes before the reference rasteriser whatever their
    // order in the list.
    struct Case {
        const char* name;
        std::vector<DirectDrawAdapterInfo> adapters;
        bool preferSecondary;
        int chosen;
        uint8_t cls, windowed;
        GUID adapter, device;
    } cases[] = {
        {"a primary T&L HAL wins without preferSecondary",
         {Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DTnLHalDevice)}),
          Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})},
         false,
         1,
         2,
         1,
         GUID{},
         IID_IDirect3DTnLHalDevice},
        {"a primary T&L HAL wins with preferSecondary",
         {Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DTnLHalDevice)}),
          Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})},
         true,
         1,
         2,
         1,
         GUID{},
         IID_IDirect3DTnLHalDevice},
        {"preferSecondary: a hardware secondary over a software-only primary",
         {Adapter(true, {SoftwareDevice(IID_IDirect3DRGBDevice)}),
          Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})},
         true,
         1,
         1,
         0,
         kSecondary,
         IID_IDirect3DHALDevice},
        {"without preferSecondary the primary's software device",
         {Adapter(true, {SoftwareDevice(IID_IDirect3DRGBDevice)}),
          Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})},
         false,
         1,
         0,
         1,
         GUID{},
         IID_IDirect3DRGBDevice},
        {"a primary HAL replaces the secondary's",
         {Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)}),
          Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)})},
         true,
         1,
         1,
         1,
         GUID{},
         IID_IDirect3DHALDevice},
        {"only the reference rasteriser",
         {Adapter(true, {SoftwareDevice(IID_IDirect3DRefDevice)})},
         false,
         1,
         0,
         1,
         GUID{},
         IID_IDirect3DRefDevice},
        {"software before reference",
         {Adapter(true, {SoftwareDevice(IID_IDirect3DRefDevice), SoftwareDevice(IID_IDirect3DRGBDevice)})},
         false,
         1,
         0,
         1,
         GUID{},
         IID_IDirect3DRGBDevice},
        {"no devices at all", {Adapter(true, {})}, false, 0, 0, 1, GUID{}, GUID{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDirectDrawAdapters(c.adapters);
        // An adapter without devices still gets a record, so enumeration succeeds in the last case
        // too and the refusal comes from the choice.
        ASSERT_EQ(EnumerateDirectDrawAdapters(false, false), 0);
        GUID adapter{}, device{};
        uint32_t depths = 0;
        // 9 is not an expected value in any row, so a result that was left unwritten would fail
        // the comparison.
        uint8_t cls = 9, windowed = 9;
        EXPECT_EQ(ChooseDirect3DDevice(&adapter, &device, &depths, &cls, &windowed, c.preferSecondary), c.chosen);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(windowed, c.windowed);
        EXPECT_TRUE(adapter == c.adapter);
        EXPECT_TRUE(device == c.device);
    }
    // The list is global, so it is emptied to keep these records out of later tests.
    FreeDirectDrawAdapters();
}

}  // namespace
}  // namespace pmk
