/*
 * Supplies fixed sample data for a richly equipped and a bare machine. The Fill functions write
 * into an object the caller passes, or into the global list for sound devices, while the others
 * return a new value. The pieces do not depend on one another, so a test can combine them in any
 * order. What a Fill function does not assign keeps its earlier value, except in the sound list,
 * which is emptied first.
 */
#pragma once
// Two machines for the start-up log and the system report: a DirectDraw and
// Direct3D one with every section filled, and a bare one (no DirectDraw, no
// monitors, no sound, no joystick).
#include <cstring>
#include <list>

#include "display/DisplayState.h"
#include "display/MonitorList.h"
#include "framework/app/AppSettings.h"
#include "framework/app/SystemReport.h"
#include "framework/core/CpuInfo.h"
#include "media/SoundDevice.h"
#include "platform/core/DriveType.h"
#include "tests/support/FakeSystemFacts.h"

namespace pmk::testsupport {

inline constexpr uint64_t kMiB = 1ull << 20;

inline void FillRichMachine(FakeSystemFacts& f) {
    f.memory.dwTotalPhys = 16384 * kMiB;  // past 32 bits
    f.memory.dwAvailPhys = 6144 * kMiB;
    f.memory.dwTotalPageFile = 32768 * kMiB;
    f.memory.dwAvailPageFile = 20480 * kMiB;
    f.processors = 8;
    f.directX = "4.09.0000.0904";
    f.windowsFolder = "c:\\windows";
    f.drives = {{"A:\\", platform::DRIVE_REMOVABLE}, {"c:\\", platform::DRIVE_FIXED},  {"D:\\", platform::DRIVE_FIXED},
                {"E:\\", platform::DRIVE_FIXED},     {"F:\\", platform::DRIVE_CDROM},  {"G:\\", platform::DRIVE_REMOTE},
                {"H:\\", platform::DRIVE_RAMDISK},   {"I:\\", platform::DRIVE_UNKNOWN}};
    // Five bytes past a whole MiB, so the first figure is 1 MiB only after rounding down. The keys
    // spell the letters as the drives above do, lower-case c included.
    f.disks["c:\\"] = {1 * kMiB + 5, 9 * kMiB};
    f.disks["D:\\"] = {1234 * kMiB, 5678 * kMiB};
    f.disks["E:\\"] = {1234567 * kMiB, 2000000 * kMiB};
    f.windowTitles = {"Pellmark Test"};
    f.processes = {{0, "[System Process]"}, {4, "Z:\\bin\\init"}, {77, "Z:\\game\\GAME.EXE"}};
}

inline void FillBareMachine(FakeSystemFacts& f) {
    f.memory.dwTotalPhys = 512 * kMiB;
    f.memory.dwAvailPhys = 100 * kMiB;
    f.memory.dwTotalPageFile = 1024 * kMiB;
    f.memory.dwAvailPageFile = 1000 * kMiB;
    f.processors = 1;
    f.width = 1024;
    f.height = 768;
    f.refresh = 0;
    f.processesReadable = false;
}

inline std::vector<MonitorRecord> RichMonitors() {
    MonitorRecord a;
    a.rect = {0, 0, 1920, 1080};
    a.refreshRate = 60;
    a.primary = true;
    MonitorRecord b;
    // Starts at x 1920, where the first monitor ends; 3200 - 1920 makes it 1280 wide, against a
    // height of 1024.
    b.rect = {1920, 0, 3200, 1024};
    b.refreshRate = 75;
    a.bitsPerPixel = b.bitsPerPixel = 32;
    return {a, b};
}

inline CpuInfo RichCpu() {
    CpuInfo c{};
    // strcpy copies the closing NUL too and checks no bounds, so a changed sample text must still
    // fit the member's array.
    std::strcpy(c.vendor, "GenuineIntel");
    std::strcpy(c.brandString, "Intel(R) Core(TM) i7 CPU");
    std::strcpy(c.modelName, "Core i7");
    c.cacheL1Code = 32;
    c.cacheL1Data = 32;
    c.cacheL2 = 256;
    c.cacheL3 = 8192;
    c.family = 6;
    c.model = 26;
    c.stepping = 5;
    c.fpu = c.tsc = c.cmov = c.mmx = c.sse = c.sse2 = c.sse3 = c.hyperThreading = 1;
    return c;
}

inline CpuInfo BareCpu() {
    CpuInfo c{};
    // No brand string is copied here, so the vendor and the model name are the only texts set.
    std::strcpy(c.vendor, "AuthenticAMD");
    std::strcpy(c.modelName, "K6-2");
    c.cacheL1Trace = 12;  // a trace cache replaces the code cache
    c.cacheL1Code = 64;
    c.family = 5;
    c.model = 8;
    c.fpu = c.tsc = c.mmx = c.amdMmxExt = c.amd3dNow = 1;
    return c;
}

inline void FillRichDisplay(DisplayState& s) {
    s.currentMode = 1;
    s.fullScreenDepth = 32;
    s.fullModeWidth = 800;
    s.fullModeHeight = 600;
    s.outputWidth = 1024;
    s.outputHeight = 768;
    s.pictureWidth = 800;
    s.pictureHeight = 600;
    s.hasDevice = true;
    s.driverKind = 1;
    s.primarySurface = true;
    // A reference, so the assignments through d below fill the device facts inside s and need no
    // copying back.
    DisplayDeviceFacts& d = s.device;
    d.directDraw = true;
    d.selectedDevice = "Primary Display Driver";
    d.hasMonitorEntry = true;
    d.monitorDescription = "Soft Monitor";
    d.adapterDescription = "Soft Adapter";
    d.driverFile = "soft.drv";
    d.driverVersion = 6ull << 48 | 14ull << 32 | 10ull << 16 | 4;
    d.caps = DisplayDeviceFacts::kStretchBlt;
    d.totalVideoMemory = 256 * kMiB;
    // 192.5 MiB, so a figure in whole MiB has to be rounded.
    d.freeVideoMemory = 192 * kMiB + kMiB / 2;
    d.primaryCaps = 0x4200;
    d.backCaps = 0x0804;  // system memory
    d.bitsPerPixel = 32;
    d.pixelFormatType = 0x16;
    d.redBits = d.greenBits = d.blueBits = 8;
    // Each mask covers the eight bits claimed above: red 16 to 23, green 8 to 15, blue 0 to 7.
    d.redMask = 0xFF0000;
    d.greenMask = 0xFF00;
    d.blueMask = 0xFF;
    d.vsync = true;
    d.direct3D = true;
    d.deviceKind = 1;
    d.zBufferDepth = 16;
    d.textureFormats = DisplayDeviceFacts::kTexture565 | DisplayDeviceFacts::kTexture8888;
    d.textureStages = 8;
    d.minTextureWidth = d.minTextureHeight = 1;
    d.maxTextureWidth = d.maxTextureHeight = 4096;
    d.drawPrimitiveVertex = d.gouraudAlpha = true;
    d.textureCaps = DisplayDeviceFacts::kTexturePow2 | DisplayDeviceFacts::kTextureNonPow2Conditional;
    d.textureOpCaps = 0xFFFFFF;
    d.srcBlendCaps = d.destBlendCaps = 0x1FFF;
}

inline InputSummary RichInput() {
    InputSummary in;
    in.kind = kInputDirectInput;
    in.keyCount = 256;
    in.mouseAxes = 3;
    in.mouseButtons = 5;
    in.hasJoystick = true;
    in.joystickSlot = 0;
    in.joystickName = "Pad";
    in.joystickAxes = 2;
    in.joystickButtons = 12;
    return in;
}

inline ApplicationInfo SampleProduct() {
    ApplicationInfo p;
    p.versionMajor = 1;
    p.versionMinor = 2;
    // Ten, so printing it in hexadecimal and in decimal gives different text.
    p.versionRevision = 0xA;
    p.productTitle = "\x83\x65\x83\x58\x83\x67";  // テスト in CP932
    p.rightsNotice = "(C) Pellmark";
    p.webPage = "http://example.invalid/";
    return p;
}

// The primary-driver entry without a GUID, then two devices.
inline void FillSoundDevices(bool two) {
    gSoundDeviceList.clear();
    gSoundDeviceList.push_back({platform::GUID{}, nullptr, "Primary Sound Driver", ""});
    SoundDeviceInfo& a = gSoundDeviceList.emplace_back();
    a.guid.Data1 = 1;
    // Points into the entry itself, so it holds only while the entry keeps its address. A
    // container that moves its elements on growth would leave it dangling once the second entry is
    // added, and a copied entry would still point at the original's guid.
    a.guidPointer = &a.guid;
    a.description = "Speakers";
    a.module = "snd.drv";
    if (two) {
        SoundDeviceInfo& b = gSoundDeviceList.emplace_back();
        b.guid.Data1 = 2;
        b.guidPointer = &b.guid;
        b.description = "Headset";
        b.module = "usb.drv";
    }
}

}  // namespace pmk::testsupport
