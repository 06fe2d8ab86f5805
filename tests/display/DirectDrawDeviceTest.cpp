/*
 * Exercises the wrapper around DirectDraw and Direct3D against a simulated desktop whose platform
 * objects record the calls they receive. One fixture opens the wrapper on a small list of modes
 * and reads DirectDraw's record to check changes of display mode and cooperative level. The other
 * opens it with Direct3D, makes its own surfaces, and compares the device's recorded calls with
 * exact lists. Opening must come before a mode change or CreateDevice, and CreateDevice before the
 * state setters. Return codes are checked as plain numbers, with 0 for success.
 */
#include "display/device/Direct3DDevice.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::Adapter;
using testsupport::DesktopScope;
using testsupport::Monitor;

// A made-up handle value: no test here creates a window, so it must not be used as a real one.
HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{0x1000});

class DirectDrawDeviceTest : public ::testing::Test {
protected:
    // One monitor offering 640x480 at 16 and 32 bits, at 60 Hz or not.
    void OpenWithModes(bool with60Hz) {
        // 75 Hz stands for a monitor without 60 Hz. All three modes share the rate, so no depth or
        // size can bring 60 Hz in by itself.
        int hz = with60Hz ? 60 : 75;
        desktop_.SetMonitors(
            {Monitor(0, 1280, 1024, "Card", {{640, 480, 16, hz}, {640, 480, 32, hz}, {800, 600, 32, hz}})});
        // ASSERT_EQ leaves only this helper when it fails; the calling test still goes on.
        ASSERT_EQ(device_.Open(false, false, nullptr, nullptr, 0, 0, 640, 480, false, false, false), 0);
    }
    // Fetched anew at each use, because a test may reopen device_ and the counts then start again
    // from zero. Needs an open device, as the pointer is followed unchecked.
    const DirectDraw::Record& Record() const { return device_.GetDirectDraw()->GetRecord(); }

    // Declared before device_ so that it is destroyed after it: the device goes away while its
    // desktop still exists.
    DesktopScope desktop_;
    Direct3DDevice device_;
};

TEST_F(DirectDrawDeviceTest, OpenScansTheDepthsOfTheSize) {
    OpenWithModes(true);
    // Both 640x480 depths are found. The 800x600 mode has another size and adds nothing to the
    // mask.
    EXPECT_EQ(device_.SupportedDepths(), DepthBit(32) | DepthBit(16));
    // The bits run against the depths: 32 bits per pixel is the lowest bit, 8 bits per pixel is
    // the value 8.
    EXPECT_EQ(DepthBit(32), 1);
    EXPECT_EQ(DepthBit(8), 8);
    EXPECT_EQ(device_.Has60Hz(), 1);
    EXPECT_EQ(device_.Description(), "Primary Display Driver");
    EXPECT_NE(device_.TotalVideoMemory(), 0u);
    EXPECT_EQ(device_.GetFreeVideoMemory(true), device_.GetFreeVideoMemory(false));
}

TEST_F(DirectDrawDeviceTest, UnsupportedDepthLeavesTheCooperativeLevel) {
    OpenWithModes(true);
    // 24 bits is not among the scanned depths, so the call ends with 2 before DirectDraw is
    // touched. Both counters and the cooperative state stay at 0, which leaves nothing to undo.
    EXPECT_EQ(device_.SetFullscreenMode(kWindow, 640, 480, 24, true), 2);
    EXPECT_EQ(Record().setCooperativeLevelCalls, 0);
    EXPECT_EQ(Record().setDisplayModeCalls, 0);
    EXPECT_EQ(device_.CooperativeState(), 0);
}

TEST_F(DirectDrawDeviceTest, RefreshRate) {
    struct Case {
        const char* name;
        bool modesAt60, prefer60;
        // The rate expected in SetDisplayMode; 0 asks DirectDraw for the driver's default rate.
        int refresh;
    } cases[] = {
        {"60 Hz offered and preferred", true, true, 60},
        {"no 60 Hz: the default rate at once", false, true, 0},
        {"60 Hz offered, not preferred", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithModes(c.modesAt60);
        ASSERT_EQ(device_.SetFullscreenMode(kWindow, 640, 480, 32, c.prefer60), 0);
        // One call even when 60 Hz is wanted but missing: the scan already knows the rates, so no
        // 60 Hz attempt is made and refused first. The count is 1 in every round because each
        // round reopens the device.
        EXPECT_EQ(Record().setDisplayModeCalls, 1);
        EXPECT_EQ(Record().refreshRate, c.refresh);
        EXPECT_EQ(device_.CurrentRefresh(), c.refresh);
        EXPECT_EQ(Record().cooperativeFlags, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        EXPECT_EQ(device_.ModeState(), 1);
    }
}

TEST_F(DirectDrawDeviceTest, SameModeIsKeptAnotherSizeIsSet) {
    OpenWithModes(true);
    ASSERT_EQ(device_.SetFullscreenMode(kWindow, 640, 480, 32, false), 0);
    EXPECT_EQ(device_.SetFullscreenMode(kWindow, 640, 480, 32, false), 0);
    // The second request equals the current mode and succeeds without reaching DirectDraw, which
    // spares a needless mode switch.
    EXPECT_EQ(Record().setDisplayModeCalls, 1);
    EXPECT_EQ(device_.SetFullscreenMode(kWindow, 800, 600, 32, false), 0);
    EXPECT_EQ(Record().setDisplayModeCalls, 2);
    EXPECT_EQ(Record().width, 800);
    // Going from 640x480 to 800x600 sets a new mode but keeps the exclusive level taken by the
    // first call.
    EXPECT_EQ(Record().setCooperativeLevelCalls, 1);

    EXPECT_EQ(device_.RestoreWindowedMode(false), 0);
    EXPECT_EQ(Record().cooperativeFlags, DDSCL_NORMAL);
    EXPECT_EQ(Record().restoreDisplayModeCalls, 1);
    // The mode state goes from 1 in full screen to 2 once the desktop mode is restored; it does
    // not return to its starting value.
    EXPECT_EQ(device_.ModeState(), 2);
    EXPECT_EQ(device_.CooperativeState(), 2);
    device_.Close();
    // After Close both calls answer 1, distinct from the 2 that an unsupported depth gives on an
    // open device.
    EXPECT_EQ(device_.SetFullscreenMode(kWindow, 640, 480, 32, false), 1);
    EXPECT_EQ(device_.RestoreWindowedMode(false), 1);
}

TEST_F(DirectDrawDeviceTest, OpenWithDirect3DChoosesOrTakesTheDevice) {
    desktop_.SetMonitors({Monitor(0, 1280, 1024, "Card", {{640, 480, 16, 60}, {640, 480, 24, 60}})});
    // Without adapter or device GUIDs the wrapper chooses for itself, here the HAL device, class
    // 1.
    ASSERT_EQ(device_.Open(false, true, nullptr, nullptr, 0, 0, 640, 480, true, false, false), 0);
    EXPECT_EQ(device_.DeviceClass(), 1);
    EXPECT_EQ(device_.WindowedCapable(), 1);
    EXPECT_TRUE(*device_.DeviceGuid() == IID_IDirect3DHALDevice);
    // The mask is the modes' depths cut down to those the device can render: 16 and 24 are listed,
    // 16 remains.
    EXPECT_EQ(device_.SupportedDepths(), DepthBit(16));  // the device does not render in 24 bits

    GUID adapter{};
    // Here the remembered choice is taken as given: the depths from DDBD_32, and the 0 after it as
    // the windowed capability. The T&L device counts as class 2.
    ASSERT_EQ(device_.Open(false, true, &adapter, &IID_IDirect3DTnLHalDevice, DDBD_32, 0, 0, 0, false, true, false), 0);
    EXPECT_EQ(device_.DeviceClass(), 2);
    EXPECT_EQ(device_.WindowedCapable(), 0);
    // Refused with 2 on a device that was taken as not capable of running windowed.
    EXPECT_EQ(device_.RestoreWindowedMode(true), 2);

    // A remembered adapter that is gone: chosen again among those present.
    GUID gone{0xDEAD};
    ASSERT_EQ(device_.Open(false, true, &gone, &IID_IDirect3DHALDevice, DDBD_32, 1, 0, 0, false, true, false), 0);
    EXPECT_TRUE(*device_.AdapterGuid() == GUID{});

    // An adapter with an empty device list cannot satisfy an open that asks for Direct3D.
    SetDirectDrawAdapters({Adapter(true, {})});
    EXPECT_EQ(device_.Open(false, true, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 2);
}

// A texture resource over one surface.
struct FakeTexture : TextureSurfaceSource {
    // Not owned. Copying a FakeTexture copies the pointer without adding a reference;
    // TextureBinding uses that to get two textures over one surface.
    DirectDrawSurface* surface = nullptr;
    DirectDrawSurface* GetDirectDrawSurface() const override { return surface; }
};

class Direct3DDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(device_.Open(false, true, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 0);
        target_ = Surface(64, 48);
        texture_.surface = Surface(8, 8);
    }
    void TearDown() override {
        // The device goes before the render target and the texture surface it may still be using.
        device_.ReleaseDevice();
        target_->Release();
        texture_.surface->Release();
    }
    // Creates an offscreen surface on the currently open DirectDraw. The caller owns the reference
    // and must release it. EXPECT_EQ is used because ASSERT_EQ does not compile in a function that
    // returns a value.
    DirectDrawSurface* Surface(int w, int h) {
        DDSURFACEDESC2 desc;
        // DirectDraw reads just the fields named in dwFlags, so the size and caps set below need
        // their flags here.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        // DDSCAPS_3DDEVICE is what allows a surface to be a Direct3D render target.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(device_.GetDirectDraw()->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }
    // The platform's device, which records calls, as opposed to the wrapper of the same
    // unqualified name. Needs a successful CreateDevice, since the pointer is followed unchecked.
    platform::Direct3DDevice& Device() { return *device_.GetDevice(); }

    DesktopScope desktop_;
    Direct3DDevice device_;
    DirectDrawSurface* target_ = nullptr;
    FakeTexture texture_;
};

using Kind = platform::Direct3DDevice::CallKind;
using Call = platform::Direct3DDevice::Call;

// Render and Stage build the record one accepted state call should leave, so that the expected
// lists below read as state and value pairs.
Call Render(uint32_t state, uint32_t value) { return {Kind::RenderState, 0, state, value}; }
Call Stage(uint32_t state, uint32_t value) { return {Kind::StageState, 0, state, value}; }

TEST_F(Direct3DDeviceTest, CreateDeviceSetsClampingCapsAndFormats) {
    EXPECT_EQ(device_.SetCullMode(1), 1);  // no device yet
    RECT screen{0, 0, 64, 48};
    ASSERT_EQ(device_.CreateDevice(target_, &screen, true), 0);
    D3DVIEWPORT7 vp;
    // The viewport takes its size from the screen rectangle given to CreateDevice, 64x48.
    vp.dwWidth = 64;
    vp.dwHeight = 48;
    vp.dvMaxZ = 1.0f;
    std::vector<Call> expected = {
        Stage(12, 3), Stage(13, 3), Stage(14, 3), {Kind::Viewport, 0, 0, 0, nullptr, vp}, Render(2, 0)};
    // Compares the whole list, so an extra call or a changed order fails as well as a missing one.
    EXPECT_EQ(Device().Calls(), expected);
    EXPECT_EQ(device_.ZBufferDepth(), 32);
    EXPECT_EQ(device_.CanDrawTlVertex(), 1);
    EXPECT_EQ(device_.CanAlphaTest(), 1);
    // The mask has one bit for each offered format. GetTextureFormat wants exactly one of them:
    // 128 is found, 16 and 2 are not in the mask, and 96 is refused because it is 32 and 64
    // together, though both are offered.
    EXPECT_EQ(device_.SupportedTextureFormats(), 4u | 8u | 32u | 64u | 128u | 256u);
    EXPECT_NE(device_.GetTextureFormat(128), nullptr);
    EXPECT_EQ(device_.GetTextureFormat(128)->dwRGBAlphaBitMask, 0xF000u);
    EXPECT_EQ(device_.GetTextureFormat(16), nullptr);  // not offered
    EXPECT_EQ(device_.GetTextureFormat(2), nullptr);
    EXPECT_EQ(device_.GetTextureFormat(96), nullptr);
    EXPECT_EQ(device_.CreateDevice(nullptr, &screen, false), 1);
}

TEST_F(Direct3DDeviceTest, DeviceNoLongerOfferedIsChosenAgainOnTheSameAdapter) {
    GUID defaultDriver{};
    ASSERT_EQ(
        device_.Open(false, true, &defaultDriver, &IID_IDirect3DTnLHalDevice, DDBD_32, 1, 0, 0, false, true, false), 0);
    DirectDrawSurface* target = Surface(16, 16);
    EXPECT_EQ(device_.CreateDevice(target, nullptr, false), 0);
    EXPECT_TRUE(*device_.DeviceGuid() == IID_IDirect3DHALDevice);

    DirectDrawAdapterInfo noDirect3D = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    noDirect3D.noDirect3D = true;
    SetDirectDrawAdapters({noDirect3D});
    // Opened without asking for Direct3D, so that the open succeeds and the lack of Direct3D shows
    // up in CreateDevice, which answers 2 and leaves no device behind.
    ASSERT_EQ(device_.Open(false, false, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 0);
    DirectDrawSurface* other = Surface(16, 16);
    EXPECT_EQ(device_.CreateDevice(other, nullptr, false), 2);
    EXPECT_EQ(device_.GetDevice(), nullptr);
    other->Release();
    target->Release();
}

TEST_F(Direct3DDeviceTest, EmulationOnlyOpensOnTheSoftwareDevice) {
    ASSERT_EQ(device_.Open(true, true, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 0);
    EXPECT_EQ(device_.DeviceClass(), 0);
    EXPECT_TRUE(*device_.DeviceGuid() == IID_IDirect3DRGBDevice);
    EXPECT_NE(device_.CapsFlags() & DDCAPS_NOHARDWARE, 0u);
    DirectDrawSurface* target = Surface(16, 16);
    RECT screen{0, 0, 16, 16};
    EXPECT_EQ(device_.CreateDevice(target, &screen, true), 0);
    EXPECT_EQ(device_.ZBufferDepth(), 32);
    DDSURFACEDESC2 z;
    ASSERT_EQ(device_.GetZBuffer()->GetSurfaceDesc(&z), DD_OK);
    EXPECT_EQ(z.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);  // a software device's
    // Released here and not left to TearDown, because target is given up at the end of this test,
    // before TearDown runs.
    device_.ReleaseDevice();
    target->Release();
}

TEST_F(Direct3DDeviceTest, ZBufferFallsBackFrom32To24Bits) {
    Direct3DDeviceInfo hal = HardwareDirect3DDevice(IID_IDirect3DHALDevice);
    hal.zBufferFormats.erase(hal.zBufferFormats.begin() + 2);  // 16 and 24 left
    SetDirectDrawAdapters({Adapter(true, {hal})});
    ASSERT_EQ(device_.Open(false, true, nullptr, nullptr, 0, 0, 0, 0, false, false, false), 0);
    DirectDrawSurface* target = Surface(32, 32);
    RECT screen{0, 0, 32, 32};
    EXPECT_EQ(device_.CreateDevice(target, &screen, true), 0);
    EXPECT_EQ(device_.ZBufferDepth(), 24);
    // An explicit depth has no substitute: 8 is not among the 16 and 24 bit formats left, so the
    // call fails, unlike the step from 32 to 24 inside CreateDevice.
    EXPECT_EQ(device_.CreateZBuffer(target, 8), 2);
    device_.ReleaseDevice();
    target->Release();
}

// Each setter caches its last value and calls the device when the value differs. Three calls with
// empty, 7 and 7 must therefore leave exactly one record.
TEST_F(Direct3DDeviceTest, SettersSendOnlyChanges) {
    ASSERT_EQ(device_.CreateDevice(target_, nullptr, false), 0);
    struct Setter {
        const char* name;
        int (Direct3DDevice::*set)(uint8_t);
        Call sent;  // for the value 7
    } setters[] = {
        {"cull", &Direct3DDevice::SetCullMode, Render(22, 7)},
        {"shade", &Direct3DDevice::SetShadeMode, Render(9, 7)},
        {"colour key", &Direct3DDevice::SetColorKeyEnable, Render(41, 7)},
        {"alpha blend", &Direct3DDevice::SetAlphaBlendEnable, Render(27, 7)},
        {"source blend", &Direct3DDevice::SetSrcBlend, Render(19, 7)},
        {"destination blend", &Direct3DDevice::SetDestBlend, Render(20, 7)},
        {"alpha test", &Direct3DDevice::SetAlphaTestEnable, Render(15, 7)},
        {"colour op", &Direct3DDevice::SetColorOp, Stage(1, 7)},
        {"colour arg 1", &Direct3DDevice::SetColorArg1, Stage(2, 7)},
        {"colour arg 2", &Direct3DDevice::SetColorArg2, Stage(3, 7)},
        {"alpha op", &Direct3DDevice::SetAlphaOp, Stage(4, 7)},
        {"alpha arg 1", &Direct3DDevice::SetAlphaArg1, Stage(5, 7)},
        {"alpha arg 2", &Direct3DDevice::SetAlphaArg2, Stage(6, 7)},
        {"alpha reference", &Direct3DDevice::SetAlphaRef, Render(24, 7)},
        {"alpha function", &Direct3DDevice::SetAlphaFunc, Render(25, 7)},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        Device().ClearCalls();
        // The cached "not set" value is 255 for these setters except alpha reference, where it is
        // 0. The kind is tested too, as render and stage states are numbered separately.
        uint8_t empty = s.sent.state == 24 && s.sent.kind == Kind::RenderState ? 0 : 255;
        EXPECT_EQ((device_.*s.set)(empty), 0);  // the empty value on an empty slot: nothing
        EXPECT_EQ((device_.*s.set)(7), 0);
        EXPECT_EQ((device_.*s.set)(7), 0);
        EXPECT_EQ(Device().Calls(), std::vector<Call>{s.sent});
    }
    Device().ClearCalls();
    // The texture factor uses all 32 bits, so its "not set" value is -1 and not a byte.
    EXPECT_EQ(device_.SetTextureFactor(-1), 0);
    EXPECT_EQ(device_.SetTextureFactor(0x11223344), 0);
    EXPECT_EQ(device_.SetTextureFactor(0x11223344), 0);
    EXPECT_EQ(Device().Calls(), std::vector<Call>{Render(60, 0x11223344)});

    // A refused call keeps the old value, so the next one retries.
    Device().ClearCalls();
    Device().SetCallsFail(true);
    // The cache holds 7 from the table above, so 3 is a real change. The refused call is not
    // recorded, which is why one call is expected after the retry.
    EXPECT_EQ(device_.SetCullMode(3), 2);
    Device().SetCallsFail(false);
    EXPECT_EQ(device_.SetCullMode(3), 0);
    EXPECT_EQ(Device().Calls(), std::vector<Call>{Render(22, 3)});
}

TEST_F(Direct3DDeviceTest, TextureBinding) {
    ASSERT_EQ(device_.CreateDevice(target_, nullptr, false), 0);
    Device().ClearCalls();
    FakeTexture sameSurface = texture_;
    FakeTexture empty;
    EXPECT_EQ(device_.SetTexture(&texture_), 0);
    EXPECT_EQ(device_.SetTexture(&sameSurface), 0);  // the surface is bound already
    // A texture without a surface is refused with 1 and leaves the binding alone. Only a null
    // texture unbinds, so two calls are recorded in all.
    EXPECT_EQ(device_.SetTexture(&empty), 1);
    EXPECT_EQ(device_.SetTexture(nullptr), 0);
    std::vector<Call> expected = {{Kind::Texture, 0, 0, 0, texture_.surface}, {Kind::Texture, 0, 0, 0, nullptr}};
    EXPECT_EQ(Device().Calls(), expected);
}

TEST_F(Direct3DDeviceTest, ReapplySendsEveryKnownStateInOrder) {
    ASSERT_EQ(device_.CreateDevice(target_, nullptr, false), 0);
    // Each state gets its own value, set in the reverse of the expected replay order. The order
    // checked below can thus come only from ReapplyRenderStates, not from the order of setting.
    device_.SetAlphaFunc(16);
    device_.SetAlphaRef(15);
    device_.SetAlphaArg2(14);
    device_.SetAlphaArg1(13);
    device_.SetAlphaOp(12);
    device_.SetColorArg2(11);
    device_.SetColorArg1(10);
    device_.SetColorOp(9);
    device_.SetTextureFactor(8);
    device_.SetAlphaTestEnable(7);
    device_.SetDestBlend(6);
    device_.SetSrcBlend(5);
    device_.SetAlphaBlendEnable(4);
    device_.SetColorKeyEnable(3);
    device_.SetShadeMode(2);
    device_.SetCullMode(1);
    device_.SetTexture(&texture_);
    device_.SetCullMode(255);  // back to not set: skipped
    Device().ClearCalls();
    EXPECT_EQ(device_.ReapplyRenderStates(), 0);
    // The values run from 2 to 16 in replay order; 1 was the cull mode, now unset. The texture
    // comes last.
    std::vector<Call> expected = {
        Render(9, 2),  Render(41, 3),  Render(27, 4),  Render(19, 5),
        Render(20, 6), Render(15, 7),  Render(60, 8),  Stage(1, 9),
        Stage(2, 10),  Stage(3, 11),   Stage(4, 12),   Stage(5, 13),
        Stage(6, 14),  Render(24, 15), Render(25, 16), {Kind::Texture, 0, 0, 0, texture_.surface}};
    EXPECT_EQ(Device().Calls(), expected);

    Device().SetCallsFail(true);
    EXPECT_EQ(device_.ReapplyRenderStates(), 2);
    Device().SetCallsFail(false);
}

}  // namespace
}  // namespace pmk
