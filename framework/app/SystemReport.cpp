/*
 * Builds the system report as text, in a brief or a detailed form. BuildSystemReport clears the
 * sink and writes the common header, then either the detailed display, CPU and device sections or
 * one short device list, drawing on SystemInfo and the pointers in ReportSources. The sound lines
 * read the global device list, which is filled beforehand if it is empty. The formatting functions
 * near the end serve the start-up log as well; those that return UTF-8 need converting before
 * their text goes into the sink.
 */
#include "framework/app/SystemReport.h"

#include <cctype>
#include <cstdio>

#include "framework/core/PathHelpers.h"
#include "framework/input/InputManager.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "platform/core/DriveType.h"
#include "platform/files/PathModel.h"

namespace pmk {

namespace {

// Words go in as %s arguments, so they are kept in CP932 like every other argument.
const char* Word(bool on, const std::string& yes, const std::string& no) { return on ? yes.c_str() : no.c_str(); }
// The words are converted on the first call and live for the whole run, so pointers from several
// calls can share one Printf.
const char* OnOff(bool on) {
    static const std::string yes = ToCp932("有効"), no = ToCp932("無効");
    return Word(on, yes, no);
}
const char* UseWord(bool on) {
    static const std::string yes = ToCp932("使用する"), no = ToCp932("使用しない");
    return Word(on, yes, no);
}
const char* Mark(bool on) {
    static const std::string yes = ToCp932("○"), no = ToCp932("×");
    return Word(on, yes, no);
}
const char* SurfacePlace(uint32_t caps) {
    static const std::string system = ToCp932("システムメモリ");
    return (caps & DisplayDeviceFacts::kSystemMemory) ? system.c_str() : "VRAM";
}
const char* HalOrHel(const DisplayDeviceFacts& d) { return (d.caps & DisplayDeviceFacts::kNoHardware) ? "HEL" : "HAL"; }
// An unknown kind gives an empty text and not null, because the result goes into a %s.
const char* DeviceKindName(uint8_t kind) {
    switch (kind) {
    case 0: return "HEL";
    case 1: return "HAL";
    case 2: return "T&L";
    default: return "";
    }
}
// The numbering is that of driverKind, where DetailedDisplay also tests for 2 to describe
// Direct3D.
const char* BackEndName(uint8_t kind) {
    switch (kind) {
    case 0: return "GDI";
    case 1: return "DirectDraw";
    case 2: return "Direct3D";
    default: return "";
    }
}
// The pointer leads into the caller's string, so path must outlive its use. "C:\Game\run.exe"
// gives "run.exe"; without a backslash the whole path is returned.
const char* FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

double Mb(uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Product, CPU and display are dereferenced unchecked, so the caller must set them; the monitor
// list and base folder may be null.
void Header(SystemInfo& info, TextSink& out, bool detailed, const ReportSources& src) {
    const ApplicationInfo& product = *src.product;
    const CpuInfo& cpu = *src.cpu;
    const DisplayState& ds = *src.display;
    const DisplayDeviceFacts& dd = ds.device;
    out.Printf("「%s」Version %s\r\n", product.productTitle.c_str(), FormatProductVersion(product).c_str());
    if (!product.rightsNotice.empty()) out.Printf("%s\r\n", product.rightsNotice.c_str());
    if (!product.webPage.empty()) out.Printf("%s\r\n", product.webPage.c_str());
    out.Printf("\r\n------ システム ------\r\n");
    out.Printf("OS              : %s (%s) %s\r\nDirectX         : ", ToCp932(info.OsName()).c_str(),
               ToCp932(info.VersionText()).c_str(), ToCp932(info.Language()).c_str());
    if (info.DirectXVersion() != 0) {
        // The low half of the version serves as the product number and again as the second part of
        // the full version: 0x00040009 with revision 0x00000388 reads "DirectX 9 (4.09.00.0904)".
        out.Printf("DirectX %d (%d.%02d.%02d.%04d)\r\n", info.DirectXVersion() & 0xFFFF, info.DirectXVersion() >> 16,
                   info.DirectXVersion() & 0xFFFF, info.DirectXRevision() >> 16, info.DirectXRevision() & 0xFFFF);
    } else {
        out.Printf("Unknown\r\n");
    }
    // The detailed report has a CPU section of its own, so this line belongs to the brief one.
    if (!detailed) {
        if (cpu.brandString[0])
            out.Printf("CPU             : %s [ %s ]\r\n", cpu.modelName, cpu.brandString);
        else
            out.Printf("CPU             : %s\r\n", cpu.modelName);
    }
    const platform::MEMORYSTATUS& m = info.Memory();
    out.Printf("メモリ          : %dMB (%dMB 使用可能)\r\n", Megabytes(m.dwTotalPhys), Megabytes(m.dwAvailPhys));
    // A total of 0 means the size is unknown, and the line is left out.
    if (dd.totalVideoMemory != 0) {
        if (dd.directDraw) {
            // Used memory is total minus free in unsigned arithmetic. Limiting free to the total
            // keeps it from wrapping: with a total of 64 MB and 70 MB free, used is 0 and not a
            // huge number.
            out.Printf("ビデオメモリ    : %.3f MB (%.3fMB 使用中 / %.3fMB 使用可能)\r\n", Mb(dd.totalVideoMemory),
                       Mb(dd.totalVideoMemory - std::min(dd.freeVideoMemory, dd.totalVideoMemory)),
                       Mb(dd.freeVideoMemory));
        } else {
            out.Printf("ビデオメモリ    : %.3f MB\r\n", Mb(dd.totalVideoMemory));
        }
    }
    // Limited for the same reason as the video memory above. The start-up log prints the total
    // here, the report the part in use.
    const uint64_t pageUsed = m.dwTotalPageFile - std::min(m.dwAvailPageFile, m.dwTotalPageFile);
    out.Printf("ページファイル  : %dMB 使用中 / %dMB 使用可能\r\n", Megabytes(pageUsed), Megabytes(m.dwAvailPageFile));
    const std::vector<MonitorRecord>* monitors = src.monitors;
    // A missing list and an empty one are treated alike: the one screen held by SystemInfo is
    // shown.
    if (!monitors || monitors->empty()) {
        out.Printf("ディスプレイ    : %dx%d %dbit", info.ScreenWidth(), info.ScreenHeight(), info.BitsPerPixel());
        // A rate of 0 means unknown or the device default, so no figure is printed.
        if (info.RefreshRate())
            out.Printf(" %dHz\r\n", info.RefreshRate());
        else
            out.Printf("\r\n");
    } else {
        out.Printf("ディスプレイ    : ");
        bool first = true;
        for (const MonitorRecord& mon : *monitors) {
            // An empty text in an 18-wide field indents further monitors to the label's width: six
            // double-byte characters, four spaces, a colon and a space.
            if (!first) out.Printf("%18s", "");
            first = false;
            out.Printf("%dx%d %dbit", mon.rect.right - mon.rect.left, mon.rect.bottom - mon.rect.top, mon.bitsPerPixel);
            if (mon.refreshRate) out.Printf(" %dHz", mon.refreshRate);
            if (monitors->size() >= 2 && mon.primary) out.Printf(" (Primary)");
            out.Printf("\r\n");
        }
    }
    // Left out while no display device exists, as no drawing method has been chosen yet.
    if (ds.hasDevice) out.Printf("画面更新方法    : %s\r\n", BackEndName(ds.driverKind));
    out.Printf("実行ファイル    : %s\r\n作業フォルダ    : ",
               platform::HostPathForDisplay(info.Facts().ModulePath()).c_str());
    // A null base folder falls back to the engine's global one. The path is finished text, so it
    // is appended and not used as a format.
    out.Append(platform::HostPathForDisplay(src.baseFolder ? src.baseFolder : gBaseDirectory));
    out.Printf("\r\n高分解能タイマー: %s\r\nフレームスキップ: %s\r\n\r\n", OnOff(src.timing.highResolutionTimer),
               OnOff(src.timing.frameSkip));
}

void DetailedDisplay(TextSink& out, const ReportSources& src) {
    const DisplayState& ds = *src.display;
    const DisplayDeviceFacts& dd = ds.device;
    if (ds.currentMode == 1) {
        out.Printf("------ フルスクリーンモード ------\r\nディスプレイ      : ");
        // The picture size is the fallback. When the device has a monitor entry, its description
        // is printed and the output size is shown instead.
        int w = ds.pictureWidth, h = ds.pictureHeight;
        if (dd.hasMonitorEntry) {
            out.Printf("%s\r\n                    ", dd.monitorDescription.c_str());
            w = ds.outputWidth;
            h = ds.outputHeight;
        }
        out.Printf("%dx%d %dbit\r\n", w, h, ds.fullScreenDepth);
    } else {
        out.Printf("------ ウィンドウモード ------\r\n");
    }
    // Everything below describes DirectDraw or Direct3D, so plain GDI drawing ends the section
    // here.
    if (!dd.directDraw) {
        out.Printf("GDI描画\r\n\r\n");
        return;
    }
    // Four 16-bit parts, highest first: 0x0005000100020003 reads 5.1.2.3.
    const uint64_t v = dd.driverVersion;
    out.Printf("< DirectDraw >\r\n");
    out.Printf("ビデオカード      : %s", dd.adapterDescription.c_str());
    out.Printf("\r\nドライバファイル  : %s", dd.driverFile.c_str());
    out.Printf("\r\nドライバ Version  : %d.%d.%d.%d\r\n動作モード        : %s", static_cast<int>(v >> 48),
               static_cast<int>((v >> 32) & 0xFFFF), static_cast<int>((v >> 16) & 0xFFFF), static_cast<int>(v & 0xFFFF),
               HalOrHel(dd));
    out.Printf("\r\nハードウェア拡縮  : %s\r\n", OnOff(dd.caps & DisplayDeviceFacts::kStretchBlt));
    // Surface capabilities, pixel format and the flip and VSync settings are shown only once a
    // primary surface exists.
    if (ds.primarySurface) {
        out.Printf("プライマリバッファ: %s / Caps[0x%08x]\r\n", SurfacePlace(dd.primaryCaps), dd.primaryCaps);
        out.Printf("バックバッファ    : %s / Caps[0x%08x]\r\n", SurfacePlace(dd.backCaps), dd.backCaps);
        out.Printf("ピクセル情報      : %dbit Type[0x%04x] RGB%d%d%d/%08x:%08x:%08x\r\n", dd.bitsPerPixel,
                   dd.pixelFormatType, dd.redBits, dd.greenBits, dd.blueBits, dd.redMask, dd.greenMask, dd.blueMask);
        out.Printf("VSync待ち描画     : %s\r\n", UseWord(dd.vsync));
        out.Printf("DirectDraw Flip   : %s\r\n", UseWord(dd.flip));
    }
    // Needs both the request and a working Direct3D, so a request that was not met leaves no
    // capability list.
    if (src.direct3DRequested && dd.direct3D) {
        out.Printf("------ Direct3D ------\r\n動作モード            : %s\r\n", DeviceKindName(dd.deviceKind));
        out.Printf(
            "αブレンディング      : %s\r\nグーローαブレンド    : %s\r\nαテスト              : "
            "%s\r\n隠れサーフェスの除去  : "
            "%s\r\n",
            OnOff(dd.drawPrimitiveVertex), OnOff(dd.gouraudAlpha), OnOff(dd.alphaTest), OnOff(dd.zBufferLessHsr));
        out.Printf(
            "最大テクスチャステージ: %d\r\n最小テクスチャサイズ  : %d x %d\r\n最大テクスチャサイズ  : %d x %d\r\n",
            dd.textureStages, dd.minTextureWidth, dd.minTextureHeight, dd.maxTextureWidth, dd.maxTextureHeight);
        out.Printf(
            "テクスチャ能力        : 0x%08x\r\nテクスチャブレンド能力: 0x%08x\r\n転送元αブレンド能力  : "
            "0x%08x\r\n転送先αブレンド能力  : 0x%08x\r\nテクスチャサイズ制限  : ",
            dd.textureCaps, dd.textureOpCaps, dd.srcBlendCaps, dd.destBlendCaps);
        // Pairs each limitation bit with its words. Several may be set, and they share one line.
        struct Limit {
            uint32_t bit;
            const char* text;
        } const limits[] = {{DisplayDeviceFacts::kTexturePow2, "幅と高さは2の二乗"},
                            {DisplayDeviceFacts::kTextureSquareOnly, "正方形のみ"},
                            {DisplayDeviceFacts::kTextureNonPow2Conditional, "特定条件下で制限なし"}};
        bool first = true;
        for (const Limit& l : limits) {
            if (!(dd.textureCaps & l.bit)) continue;
            // The separator goes before each entry but the first printed one, so skipped entries
            // leave no stray slash.
            if (!first) out.Printf(" / ");
            // The table holds UTF-8 literals, and Append takes finished text, so the words are
            // converted here.
            out.Append(ToCp932(l.text));
            first = false;
        }
        out.Printf("\r\n<サポートテクスチャフォーマット>\r\n");
        static const char* const kFormats[] = {"16bpp   RGB    5,5,5", "16bpp   RGB    5,6,5", "16bpp  ARGB  1,5,5,5",
                                               "16bpp  ARGB  4,4,4,4", "24bpp   RGB    8,8,8", "32bpp   RGB    8,8,8",
                                               "32bpp  ARGB  8,8,8,8"};
        // Bit i selects kFormats[i]: a mask of 0x41 lists the first and the last entry. The
        // start-up log has the same table, so a change of order or length concerns both.
        for (int i = 0; i < 7; ++i) {
            if (dd.textureFormats & (1u << i)) out.Printf("  %s\r\n", kFormats[i]);
        }
        out.Printf("\r\n");
    }
    // Tests the drawing method in use and not the request, so this block is independent of the
    // capability list above.
    if (ds.driverKind == 2) {
        out.Printf("< Direct3D >\r\n");
        out.Printf("テクスチャ        : %dx%d Type[0x%04x]\r\n", dd.textureWidth, dd.textureHeight, dd.textureFormat);
        out.Printf("テクスチャ直接転送: %s\r\n", OnOff(dd.directBlit));
    }
}

// mhz is 0 when no clock was measured, and FormatCpuClock then prints question marks for it. The
// processor count comes from SystemInfo, which limits it to 255.
void DetailedCpu(SystemInfo& info, TextSink& out, const CpuInfo& cpu, uint32_t mhz) {
    out.Printf("------ CPU ------\r\nCPU情報    : ");
    if (cpu.brandString[0])
        out.Printf("%s [ %s ]\r\n", cpu.modelName, cpu.brandString);
    else
        out.Printf("%s\r\n", cpu.modelName);
    out.Printf("             Vender %s / Type %d / Family %d / Model %d / Stepping %d\r\n", cpu.vendor, cpu.type,
               cpu.family, cpu.model, cpu.stepping);
    out.Printf("CPUクロック: %s (%d CPU)\r\nキャッシュ : ", ToCp932(FormatCpuClock(mhz)).c_str(),
               info.ProcessorCount());
    // The cache text is UTF-8 and may contain a Greek letter, so it needs converting before it is
    // appended.
    out.Append(ToCp932(FormatCaches(cpu)));
    out.Printf("\r\n拡張機能   : ");
    out.Printf(
        "FPU %s / TSC %s / CMOV %s\r\n             MMX %s / SSE %s / SSE2 %s / SSE3 %s\r\n             MMX+ %s / "
        "3DNow! %s / 3DNow!+ %s / HTT %s\r\n\r\n",
        Mark(cpu.fpu), Mark(cpu.tsc), Mark(cpu.cmov), Mark(cpu.mmx), Mark(cpu.sse), Mark(cpu.sse2), Mark(cpu.sse3),
        Mark(cpu.amdMmxExt), Mark(cpu.amd3dNow), Mark(cpu.amd3dNowExt), Mark(cpu.hyperThreading));
}

void DetailedDevices(SystemInfo& info, TextSink& out, const ReportSources& src) {
    out.Printf("----- DirectSound -----\r\n");
    // An empty list here means that the enumeration started by BuildSystemReport found nothing
    // either.
    if (!gSoundDeviceList.empty()) {
        out.Printf("DirectSound状態 : %s\r\n", OnOff(src.sound && src.sound->GetDirectSound()));
        const auto devices = SoundDevicesWithGuid();
        // The global list can hold entries without a GUID only, in which case this one is empty
        // and front() must not be called.
        if (!devices.empty()) {
            out.Printf("サウンドカード  : %s\r\nドライバファイル: %s\r\n", devices.front()->description.c_str(),
                       devices.front()->module.c_str());
        }
        // Counts only devices with a GUID, so the default entry beside a single card does not
        // trigger the remark.
        if (devices.size() > 1) out.Printf("※複数のサウンドデバイスが接続されています。\r\n");
    } else {
        out.Printf("利用できません\r\n");
    }
    const InputSummary& in = src.input;
    out.Printf("\r\n----- 入力デバイス -----\r\n入力検知方式    : ");
    if (in.kind == kInputDirectInput) {
        out.Printf("DirectInput\r\nキーボード      : %d キー\r\n", in.keyCount);
        out.Printf("マウス          : %d 軸 / %d ボタン\r\n", in.mouseAxes, in.mouseButtons);
    } else if (in.kind == kInputPolled) {
        out.Printf("Windows API\r\n");
    } else {
        out.Printf("Window Message\r\n");
    }
    std::string joystick = ToCp932("無効");
    if (in.hasJoystick) {
        // The description is formatted in a sink of its own, so it ends up as one text that can
        // stand in for the "disabled" word set above.
        StringSink j;
        j.Printf("No.%d / %s / %d 軸 / %d ボタン", in.joystickSlot, in.joystickName.c_str(), in.joystickAxes,
                 in.joystickButtons);
        joystick = j.text;
    }
    out.Printf("ジョイスティック: %s\r\n\r\n----- ドライブ情報 -----\r\n", joystick.c_str());

    SystemFacts& facts = info.Facts();
    std::string windows = facts.WindowsFolder();
    // Raised to match the drive roots, which are compared in upper case below.
    if (!windows.empty()) windows[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])));
    for (const std::string& root : facts.LogicalDrives()) {
        out.Printf(" [%s] ", root.c_str());
        switch (facts.DriveType(root)) {
        case platform::DRIVE_REMOVABLE: out.Printf("リムーバブルドライブ"); break;
        case platform::DRIVE_REMOTE: out.Printf("ネットワークドライブ"); break;
        case platform::DRIVE_CDROM: out.Printf("CD/DVD-ROM ドライブ"); break;
        case platform::DRIVE_RAMDISK: out.Printf("RAM-DISK ドライブ"); break;
        case platform::DRIVE_FIXED: {
            uint64_t freeBytes = 0, totalBytes = 0;
            // The result is not looked at, so if the query leaves the numbers alone the zeros are
            // printed.
            info.GetDiskFreeSpace(root.c_str(), &freeBytes, &totalBytes);
            out.Append(FormatDriveMegabytes(freeBytes, false));
            out.Append(FormatDriveMegabytes(totalBytes, true));
            // Marks the drive that holds the Windows folder. Both texts are checked for content
            // before their first character is read; on a host without such a folder no drive is
            // marked.
            if (!windows.empty() && !root.empty() &&
                std::toupper(static_cast<unsigned char>(root[0])) == static_cast<unsigned char>(windows[0])) {
                out.Printf(" (%s)", windows.c_str());
            }
            break;
        }
        default: out.Printf("不明"); break;
        }
        out.Printf("\r\n");
    }

    out.Printf("\r\n----- プロセス -----\r\n");
    std::vector<platform::ProcessEntry> processes;
    // The process list is the last section, so a failed snapshot can end the function after its
    // message.
    if (!facts.Processes(&processes)) {
        out.Printf("スナップショットの作成に失敗\r\n");
        return;
    }
    for (const platform::ProcessEntry& p : processes) {
        // NT shows full paths without process id 0, the idle process; other systems show the file
        // name only.
        if (info.IsNt()) {
            if (p.id != 0) out.Printf("%s\r\n", platform::HostPathForDisplay(p.path).c_str());
        } else {
            out.Printf("%s\r\n", FileNamePart(p.path));
        }
    }
}

// The short counterpart of the three detailed sections: mostly one word per feature. It reads the
// same sources, so both reports agree.
void BriefDevices(TextSink& out, const ReportSources& src) {
    const DisplayState& ds = *src.display;
    const DisplayDeviceFacts& dd = ds.device;
    const CpuInfo& cpu = *src.cpu;
    out.Printf("------ デバイス ------");
    if (dd.directDraw) out.Printf("\r\nビデオカード    : %s", dd.adapterDescription.c_str());
    const auto devices = SoundDevicesWithGuid();
    // The temporary made by ToCp932 lives until the whole Printf statement ends, so its pointer is
    // still valid inside the call.
    out.Printf("\r\nサウンドカード  : %s",
               devices.empty() ? ToCp932("不明").c_str() : devices.front()->description.c_str());
    out.Printf("\r\nDirectDraw      : ");
    if (dd.directDraw) {
        out.Printf("%s\r\n", HalOrHel(dd));
        // VSync, flip and the Direct3D kind are listed only once a primary surface exists;
        // DirectDraw alone gets just its HEL or HAL line.
        if (ds.primarySurface) {
            if (src.direct3DRequested) out.Printf("Direct3D        : %s\r\n", DeviceKindName(dd.deviceKind));
            out.Printf("VSync待ち描画   : %s\r\n", UseWord(dd.vsync));
            out.Printf("DirectDraw Flip : %s\r\n", UseWord(dd.flip));
        }
    } else {
        out.Printf("未初期化\r\n");
    }
    // There may be no sound object at all, so it is tested before being asked.
    out.Printf("DirectSound     : %s\r\n", OnOff(src.sound && src.sound->GetDirectSound()));
    out.Printf("DirectInput     : %s\r\n", OnOff(src.input.kind == kInputDirectInput));
    out.Printf("ジョイスティック: %s\r\n", OnOff(src.input.hasJoystick));
    out.Printf("MMX命令         : %s\r\n", OnOff(cpu.mmx));
    out.Printf("SSE命令         : %s\r\n", OnOff(cpu.sse));
}

}  // namespace

// Copies the numbers out of the devices, so the report and the log need no access to the input
// manager. A missing device leaves its fields at their defaults, and only joystick 0 is looked at.
InputSummary InputSummary::Of(const InputManager& input, uint8_t kind) {
    InputSummary s;
    s.kind = kind;
    if (const KeyboardDevice* k = input.GetKeyboard()) s.keyCount = k->KeyCount();
    if (const MouseDevice* m = input.GetMouse()) {
        s.mouseAxes = m->AxisCount();
        s.mouseButtons = m->ButtonCount();
    }
    if (const JoystickDevice* j = input.GetJoystick(0)) {
        s.hasJoystick = true;
        s.joystickSlot = j->GetSlot();
        // The name may be missing even when the joystick is present; the text then stays at its
        // default.
        if (const std::string* name = j->GetName()) s.joystickName = *name;
        s.joystickAxes = j->AxisCount();
        s.joystickButtons = j->ReportedButtonCount();
    }
    return s;
}

std::string FormatProductVersion(const ApplicationInfo& product) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%d.%02d", product.versionMajor, product.versionMinor);
    // The revision is added in hexadecimal with no dot, starting where the first text ended: 1, 2
    // and revision 10 give "1.02a", and revision 0 adds nothing.
    if (product.versionRevision) std::snprintf(buf + n, sizeof buf - n, "%x", product.versionRevision);
    return buf;
}

// From 1000 MHz up the text is in GHz with two decimals, cut and not rounded: 2800 gives "2.80GHz"
// and 1999 gives "1.99GHz". 0 means not measured. The result is UTF-8.
std::string FormatCpuClock(uint32_t mhz) {
    char buf[32];
    if (mhz == 0) return "？？MHz";
    if (mhz >= 1000)
        std::snprintf(buf, sizeof buf, "%d.%02dGHz", mhz / 1000, (mhz % 1000) / 10);
    else
        std::snprintf(buf, sizeof buf, "%dMHz", mhz);
    return buf;
}

// Whole units of 1048576 bytes, rounded down: 1572864 bytes give 1.
int Megabytes(uint64_t bytes) { return static_cast<int>(bytes >> 20); }

// Free and total are formatted separately and meant to be appended in that order: the free part
// ends in a slash, the total in the unit, giving "free / total MB".
std::string FormatDriveMegabytes(uint64_t bytes, bool total) {
    const uint64_t mb = bytes >> 20;
    const char* end = total ? " MB" : " / ";
    // Splits the megabytes into groups of three digits: 1234567 gives 1, 234 and 567, printed as "
    // 1,234,567".
    const int a = static_cast<int>(mb / 1000000), b = static_cast<int>(mb / 1000 % 1000),
              c = static_cast<int>(mb % 1000);
    char buf[64];
    // Each branch fills 11 characters before the ending, so the columns line up over several
    // drives. Leading groups that are 0 become blanks and not "000".
    if (a)
        std::snprintf(buf, sizeof buf, "%3d,%03d,%03d%s", a, b, c, end);
    else if (b)
        std::snprintf(buf, sizeof buf, "    %3d,%03d%s", b, c, end);
    else
        std::snprintf(buf, sizeof buf, "        %3d%s", c, end);
    return buf;
}

std::string FormatCaches(const CpuInfo& cpu) {
    std::string out;
    char buf[48];
    // Skips a cache of size 0 and puts the separator only between entries, so L1 data 16 and L2
    // 512 alone give "L1 D-Cache 16KB / L2 Cache 512KB". With all sizes 0 the result is empty.
    auto add = [&](const char* format, int32_t kb) {
        if (kb == 0) return;
        std::snprintf(buf, sizeof buf, format, kb);
        if (!out.empty()) out += " / ";
        out += buf;
    };
    // A trace cache is shown in place of the L1 code cache, and its size is counted in thousands
    // of micro-operations, not bytes.
    if (cpu.cacheL1Trace)
        add("L1 T-Cache %dKμOPs", cpu.cacheL1Trace);
    else
        add("L1 C-Cache %dKB", cpu.cacheL1Code);
    add("L1 D-Cache %dKB", cpu.cacheL1Data);
    add("L2 Cache %dKB", cpu.cacheL2);
    add("L3 Cache %dKB", cpu.cacheL3);
    return out;
}

// The pointers lead into the global list and hold only as long as its entries stay in place, so
// use the result at once and do not store it. The order is that of the list.
std::list<const SoundDeviceInfo*> SoundDevicesWithGuid() {
    std::list<const SoundDeviceInfo*> out;
    for (const SoundDeviceInfo& d : gSoundDeviceList) {
        if (d.guidPointer) out.push_back(&d);
    }
    return out;
}

void BuildSystemReport(SystemInfo& info, TextSink& out, bool detailed, const ReportSources& sources) {
    // A sink may be used again, so whatever an earlier report left in it is removed first.
    out.Clear();
    // The clock is measured only for the detailed report, the one that prints it, and only if a
    // measuring function was supplied; otherwise 0 stands for unknown.
    const uint32_t mhz = detailed && sources.measureClock ? static_cast<uint32_t>(sources.measureClock()) : 0;
    // Must come before the device sections, which read the global list. A list that already has
    // entries is used as it is.
    if (gSoundDeviceList.empty()) EnumerateSoundDevices();
    Header(info, out, detailed, sources);
    if (detailed) {
        DetailedDisplay(out, sources);
        DetailedCpu(info, out, *sources.cpu, mhz);
        DetailedDevices(info, out, sources);
    } else {
        BriefDevices(out, sources);
    }
}

}  // namespace pmk
