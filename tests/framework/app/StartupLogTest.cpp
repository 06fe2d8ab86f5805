/*
 * Drives the start-up log from scripted machine facts into a string and compares the text with
 * what a rich and a bare machine should give. WriteWholeLog runs the sections in one fixed order
 * over a StringSink; the fixtures supply the facts, and Utf8 turns the CP932 output into text that
 * the literals here can be compared with. Two smaller tests call a single section directly. The
 * sound devices live in a global list, so the tests that log them fill or clear it before the log
 * is written.
 */
#include "framework/app/StartupLog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"
#include "tests/support/MachineFixtures.h"

namespace pmk {
namespace {

using namespace testsupport;

// Decodes the log for comparison. When the conversion of the whole string fails, the loop steps
// through it one character at a time, so that the failure names the byte where decoding stopped
// and shows up to 16 bytes from there. The raw text is returned then, which lets the caller's
// comparison go on.
std::string Utf8(const std::string& cp932) {
    std::string out;
    if (platform::Cp932ToUtf8(cp932, &out)) return out;
    size_t at = 0;
    uint32_t cp = 0;
    while (at < cp932.size()) {
        const size_t n = platform::Cp932DecodeChar(cp932.data() + at, cp932.size() - at, &cp);
        if (n == 0) break;
        at += n;
    }
    // Should the loop get through the whole text, at equals the size here; substr accepts that
    // position and gives an empty tail.
    ADD_FAILURE() << "not CP932 at byte " << at << ": " << cp932.substr(at, 16);
    return cp932;
}

// Every section in start-up order, as Initialize writes them.
std::string WriteWholeLog(FakeSystemFacts& facts, const std::vector<MonitorRecord>& monitors, const CpuInfo& cpu,
                          bool withClock, const InputSummary& input, const DisplayState& display, uint8_t screenMode,
                          bool direct3DSetting) {
    // The facts are used twice: through SystemInfo, and directly for the window titles in
    // WriteWindows. The info keeps referring to them, so they must outlive it.
    SystemInfo info(facts);
    StringSink sink;
    StartupLog log(sink);
    log.WriteOpening(facts.time, SampleProduct());
    // The folder goes in as a drive path, but the log is expected to show it as /game/, the form
    // of the host's file system.
    log.WriteSystem(info, monitors, "Z:\\game\\");
    log.WriteCpu(cpu, withClock, 2400, info.ProcessorCount());
    log.WriteInput(input);
    log.WriteSound(gSoundDeviceList);
    log.WriteDisplay(display, screenMode, direct3DSetting, true);
    log.WriteDrives(info);
    log.WriteWindows(facts);
    log.WriteProcesses(info);
    // A copy with only the seconds changed, 14:05:07 to 14:05:09, so that the closing stamp
    // differs from the opening one and facts.time stays as the fixture set it.
    platform::SYSTEMTIME end = facts.time;
    end.wSecond = 9;
    log.WriteClosing(end);
    return sink.text;
}

TEST(StartupLog, MachineWithDirectDrawAndDirect3DWritesEverySection) {
    FakeSystemFacts facts;
    FillRichMachine(facts);
    const std::vector<MonitorRecord> monitors = RichMonitors();
    DisplayState display;
    FillRichDisplay(display);
    FillSoundDevices(false);
    const std::string log = WriteWholeLog(facts, monitors, RichCpu(), true, RichInput(), display, 1, true);
    // The log is a finished string by now, so the global list can be emptied before the checks.
    // Left filled, it would carry its devices into later tests of the same process.
    gSoundDeviceList.clear();

    // Some values are derived: 2400 MHz is shown as 2.40GHz, and drive sizes get digit groups, as
    // in 1,234. The Windows folder C:\windows stands beside the drive listed as c:\, so matching
    // the two must ignore letter case.
    const char* const expected =
        "< Initialize Start...  2024/03/09  14:05:07 >\r\n"
        "\r\n"
        "「テスト」Version 1.02a\r\n"
        "(C) Pellmark\r\n"
        "http://example.invalid/\r\n"
        "\r\n"
        "[ System ]\r\n"
        "OS       : Windows 7 Ultimate (6.01.7601 Service Pack 1)\r\n"
        "Language : 日本語\r\n"
        "Memory   : 16384MB (Avail 6144MB)\r\n"
        "Display  : 1920 x 1080  32bit 60Hz (Primary)\r\n"
        "           1280 x 1024  32bit 75Hz\r\n"
        "DirectX  : DirectX 9 (4.09.00.0904)\r\n"
        "PageFile : 32768MB (Avail 20480MB)\r\n"
        "Module   : /game/GAME.EXE\r\n"
        "Directory: /game/\r\n"
        "\r\n"
        "\r\n"
        "[ CPU ]\r\n"
        "Name    : Intel(R) Core(TM) i7 CPU [ Core i7 ]\r\n"
        "Vender  : GenuineIntel\r\n"
        "          Type 0 / Family 6 / Model 26 / Stepping 5\r\n"
        "CpuClock: 2.40GHz (8 CPU)\r\n"
        "Cache   : L1 C-Cache 32KB / L1 D-Cache 32KB / L2 Cache 256KB / L3 Cache 8192KB\r\n"
        "Support : FPU ○ / TSC ○ / CMOV ○\r\n"
        "          MMX ○ / SSE ○ / SSE2 ○ / SSE3 ○ / MMX+ × / 3DNow! × / 3DNow!+ × / HTT ○\r\n"
        "\r\n"
        "\r\n"
        "[ DirectInput ]\r\n"
        "KeyBoard: 256 Key\r\n"
        "Mouse   : 3 Axes / 5 Button\r\n"
        "JoyStick: No.0 / Pad / 2 Axes / 12 Button\r\n"
        "\r\n"
        "\r\n"
        "[ DirectSound ]\r\n"
        "<Device 1>\r\n"
        "Driver Name: Speakers\r\n"
        "Driver File: snd.drv\r\n"
        "\r\n"
        "\r\n"
        "[ FullScreen Mode ]\r\n"
        "Display : Primary Display Driver\r\n"
        "          800 x 600  32bit\r\n"
        "< DirectDraw >\r\n"
        "Driver Name   : Soft Adapter\r\n"
        "Driver File   : soft.drv\r\n"
        "Driver Version: 6.14.10.4\r\n"
        "DirectDraw    : HAL\r\n"
        "HAL StretchBlt: Yes\r\n"
        "VideoMemory   : 256.000 MB (free: 192.500 MB)\r\n"
        "Primary       : VRAM[Yes]  Caps[0x00004200]\r\n"
        "Secondary     : VRAM[No ]  Caps[0x00000804]\r\n"
        "Pixel         : 32bit  Type[0x0016]  RGB 888 / 00ff0000:0000ff00:000000ff\r\n"
        "< Direct3D >\r\n"
        "Device : HAL\r\n"
        "ZBuffer: 16bit\r\n"
        "\r\n"
        "<Support Texture>\r\n"
        "16bpp   RGB    5,6,5\r\n"
        "32bpp  ARGB  8,8,8,8\r\n"
        "\r\n"
        "Max Texture Stages: 8\r\n"
        "Min Texture Size  : 1 x 1\r\n"
        "Max Texture Size  : 4096 x 4096\r\n"
        "\r\n"
        "DrawPrimitiveVertex: Yes\r\n"
        "GouraudAlpha       : Yes\r\n"
        "AlphaTest          : No\r\n"
        "ZBufferLessHSR     : No\r\n"
        "\r\n"
        "<Caps>\r\n"
        "TextureCaps  : 0x00000102\r\n"
        "TextureOpCaps: 0x00ffffff\r\n"
        "SrcBlendCaps : 0x00001fff\r\n"
        "DestBlendCaps: 0x00001fff\r\n"
        "\r\n"
        "<Texture Limitation>\r\n"
        "The square of 2\r\n"
        "No Limitation\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "[ Drive Info ]\r\n"
        " [A:\\] Removable Drive\r\n"
        " [c:\\]           1 /           9 MB (C:\\windows)\r\n"
        " [D:\\]       1,234 /       5,678 MB\r\n"
        " [E:\\]   1,234,567 /   2,000,000 MB\r\n"
        " [F:\\] CD/DVD-ROM Drive\r\n"
        " [G:\\] Network Drive\r\n"
        " [H:\\] RAM-Disk Drive\r\n"
        " [I:\\] Unknown\r\n"
        "\r\n"
        "\r\n"
        "[ Application ]\r\n"
        "Pellmark Test\r\n"
        "\r\n"
        "\r\n"
        "[ Process ]\r\n"
        "/bin/init\r\n"
        "/game/GAME.EXE\r\n"
        "\r\n"
        "< Initialize Done...  2024/03/09  14:05:09 >\r\n";
    // Comparing the whole text also pins the blank lines between sections and the CRLF line ends.
    // The check after it finds the first blank line, just behind the opening stamp, and adds 4 to
    // skip both CRLF pairs, which lands on the first byte of the product title.
    EXPECT_EQ(Utf8(log), expected);
    // Written as CP932: 「 is 0x81 0x75, ○ 0x81 0x9B.
    EXPECT_EQ(log.substr(log.find("\r\n\r\n") + 4, 2), "\x81\x75");
    EXPECT_NE(log.find("FPU \x81\x9B"), std::string::npos);
}

// The opposite machine: no DirectDraw, sound device, drive, window title or process list. The
// sections still print their headings, with Unknown, Error or nothing below, so an empty answer
// can be told from a section that was not written. The CpuClock line is simply absent, since
// withClock is false.
TEST(StartupLog, MachineWithoutDirectDrawWritesGdiAndNoDirect3D) {
    FakeSystemFacts facts;
    FillBareMachine(facts);
    // The numbers 1, 4, 10, 2222 are expected as Windows 98 Second Edition, and the text " A "
    // loses its outer spaces, giving 4.10.2222 A.
    facts.os = {1, 4, 10, 2222, " A "};
    facts.directX = "";
    // With no monitor records the Display line falls back to the screen size from SystemInfo and
    // says Not MonitorInfo. Its rate is 0Hz because platform 1 is not NT, and SystemInfo gives no
    // refresh rate there.
    const std::vector<MonitorRecord> monitors;
    DisplayState display;  // no DirectDraw
    gSoundDeviceList.clear();
    InputSummary input;
    input.kind = kInputMessages;
    // The Direct3D setting alone does not make a Direct3D section.
    const std::string log = WriteWholeLog(facts, monitors, BareCpu(), false, input, display, 2, true);

    const char* const expected =
        "< Initialize Start...  2024/03/09  14:05:07 >\r\n"
        "\r\n"
        "「テスト」Version 1.02a\r\n"
        "(C) Pellmark\r\n"
        "http://example.invalid/\r\n"
        "\r\n"
        "[ System ]\r\n"
        "OS       : Windows 98 Second Edition (4.10.2222 A)\r\n"
        "Language : 日本語\r\n"
        "Memory   : 512MB (Avail 100MB)\r\n"
        "Display  : 1024 x 768  32bit 0Hz (Not MonitorInfo)\r\n"
        "DirectX  : Unknown\r\n"
        "PageFile : 1024MB (Avail 1000MB)\r\n"
        "Module   : /game/GAME.EXE\r\n"
        "Directory: /game/\r\n"
        "\r\n"
        "\r\n"
        "[ CPU ]\r\n"
        "Name    : K6-2\r\n"
        "Vender  : AuthenticAMD\r\n"
        "          Type 0 / Family 5 / Model 8 / Stepping 0\r\n"
        "Cache   : L1 T-Cache 12KμOPs\r\n"
        "Support : FPU ○ / TSC ○ / CMOV ×\r\n"
        "          MMX ○ / SSE × / SSE2 × / SSE3 × / MMX+ × / 3DNow! ○ / 3DNow!+ × / HTT ×\r\n"
        "\r\n"
        "\r\n"
        "[ Input Window Message ]\r\n"
        "JoyStick: None\r\n"
        "\r\n"
        "\r\n"
        "[ DirectSound ]\r\n"
        "Unknown\r\n"
        "\r\n"
        "\r\n"
        "[ Window Mode ]\r\n"
        "< GDI >\r\n"
        "\r\n"
        "\r\n"
        "[ Drive Info ]\r\n"
        "\r\n"
        "\r\n"
        "[ Application ]\r\n"
        "\r\n"
        "\r\n"
        "[ Process ]\r\n"
        "Error\r\n"
        "\r\n"
        "< Initialize Done...  2024/03/09  14:05:09 >\r\n";
    EXPECT_EQ(Utf8(log), expected);
}

// Outside NT a process is listed by its file name alone: Z:\game\GAME.EXE becomes GAME.EXE. The
// rich machine, an NT one, shows whole paths instead.
TEST(StartupLog, OtherSystemsListProcessesByFileName) {
    FakeSystemFacts facts;
    facts.os = {1, 4, 90, 3000, ""};  // Me: not NT
    facts.processes = {{0, "Z:\\WINDOWS\\KERNEL32.DLL"}, {9, "Z:\\game\\GAME.EXE"}};
    SystemInfo info(facts);
    StringSink sink;
    // Written on its own, the section starts with two CRLF pairs: it brings the gap above its
    // heading itself and does not rely on the section before it.
    StartupLog(sink).WriteProcesses(info);
    EXPECT_EQ(sink.text, "\r\n\r\n[ Process ]\r\nKERNEL32.DLL\r\nGAME.EXE\r\n");
}

// DirectDraw is present, but the Direct3D setting is off. With presentationDevice set, the
// Direct3D heading is still expected, followed by the texture's size and format instead of the
// device details.
TEST(StartupLog, DirectDrawWithoutTheDirect3DSettingShowsThePresentationTexture) {
    DisplayState display;
    FillRichDisplay(display);
    // Without hardware the driver should show as HEL with no StretchBlt, and a total of 0 bytes
    // should give the word Unknown, not 0 MB.
    display.device.caps = DisplayDeviceFacts::kNoHardware;
    display.device.totalVideoMemory = 0;
    display.device.selectedDevice.clear();
    display.presentationDevice = true;
    display.device.textureWidth = 1024;
    display.device.textureHeight = 512;
    display.device.textureFormat = 0x15;
    StringSink sink;
    StartupLog(sink).WriteDisplay(display, 1, false, false);
    const std::string text = Utf8(sink.text);
    EXPECT_NE(text.find("Display : 800 x 600  32bit\r\n< DirectDraw >"), std::string::npos);
    EXPECT_NE(text.find("DirectDraw    : HEL\r\nHAL StretchBlt: No \r\nVideoMemory   : Unknown\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("< Direct3D >\r\nTexture       : 1024 x 512  Type[0x0015]\r\nDirectBlt     : No \r\n\r\n\r\n"),
              std::string::npos);
    // In the rich log this label opens the full Direct3D listing, so its absence shows that the
    // listing was left out.
    EXPECT_EQ(text.find("Device :"), std::string::npos);
}

}  // namespace
}  // namespace pmk
