/*
 * Writes the start-up log section by section, passing each value straight to the TextSink the
 * StartupLog was built on. The section methods keep nothing between calls, so the caller chooses
 * which sections appear and in what order. Beside them sits a process-wide store of notes behind
 * one mutex. AddStartupNote queues notes until NoteStartupLogFinished names a log, and from then
 * on it appends each note to that file itself. WriteNotes empties the queue into the log being
 * written.
 */
#include "framework/app/StartupLog.h"

#include <cctype>
#include <mutex>
#include <utility>

#include "framework/core/File.h"
#include "platform/core/DriveType.h"
#include "platform/files/PathModel.h"

namespace pmk {

namespace {

// The summary lines pad "No " to the width of "Yes"; the capability section does not.
const char* YesNoPadded(bool yes) { return yes ? "Yes" : "No "; }
const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }
// A %s argument, so CP932 like every other argument.
const char* Mark(uint8_t on) {
    // Converted once, on the first call, and kept for the whole run, so the returned pointers stay
    // valid however many marks one Printf takes.
    static const std::string yes = ToCp932("○"), no = ToCp932("×");
    return on ? yes.c_str() : no.c_str();
}

// The log is for the player and support staff: paths as the host names them.
std::string Shown(const std::string& path) { return platform::HostPathForDisplay(path); }

// Shared by the opening and closing lines so that both have one layout. The caller's text brings
// the opening "<" and the format supplies the closing ">". Fields are zero-padded: month 3 prints
// as 03.
void Stamp(TextSink& out, const char* what, const platform::SYSTEMTIME& t) {
    out.Printf("%s  %04d/%02d/%02d  %02d:%02d:%02d >\r\n", what, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
               t.wSecond);
}

}  // namespace

// The product texts go in unconverted, so they must already be CP932. An empty rights notice or
// web page drops its whole line instead of leaving a blank one.
void StartupLog::WriteOpening(const platform::SYSTEMTIME& now, const ApplicationInfo& product) {
    Stamp(out_, "< Initialize Start...", now);
    out_.Printf("\r\n「%s」Version %s\r\n", product.productTitle.c_str(), FormatProductVersion(product).c_str());
    if (!product.rightsNotice.empty()) out_.Printf("%s\r\n", product.rightsNotice.c_str());
    if (!product.webPage.empty()) out_.Printf("%s\r\n", product.webPage.c_str());
}

// Prints what SystemInfo has stored, so memory and screen figures are as old as its last reading;
// the module path is asked for now. OS name, version and language are held in UTF-8 and need
// converting. baseFolder must not be null, because Shown takes it as a std::string.
void StartupLog::WriteSystem(SystemInfo& info, const std::vector<MonitorRecord>& monitors, const char* baseFolder) {
    out_.Printf("\r\n[ System ]\r\n");
    out_.Printf("OS       : %s (%s)\r\n", ToCp932(info.OsName()).c_str(), ToCp932(info.VersionText()).c_str());
    out_.Printf("Language : %s\r\n", ToCp932(info.Language()).c_str());
    const platform::MEMORYSTATUS& m = info.Memory();
    out_.Printf("Memory   : %dMB (Avail %dMB)\r\n", Megabytes(m.dwTotalPhys), Megabytes(m.dwAvailPhys));
    out_.Printf("Display  : ");
    // Without monitor records the one screen size held by SystemInfo stands in, and the line says
    // so, which lets support tell the two sources apart.
    if (monitors.empty()) {
        out_.Printf("%d x %d  %dbit %dHz (Not MonitorInfo)\r\n", info.ScreenWidth(), info.ScreenHeight(),
                    info.BitsPerPixel(), info.RefreshRate());
    } else {
        for (size_t i = 0; i < monitors.size(); ++i) {
            const MonitorRecord& mon = monitors[i];
            // Each further monitor starts a new line, indented to the width of the label so the
            // sizes form one column.
            if (i) out_.Printf("\r\n           ");
            // The size is the distance between the edges, since a monitor's rectangle need not
            // start at 0: left -1920 and right 0 give a width of 1920.
            out_.Printf("%d x %d  %dbit %dHz", mon.rect.right - mon.rect.left, mon.rect.bottom - mon.rect.top,
                        mon.bitsPerPixel, mon.refreshRate);
            // A lone monitor needs no mark, so the word appears only where there is a choice.
            if (mon.primary && monitors.size() >= 2) out_.Printf(" (Primary)");
        }
        out_.Printf("\r\n");
    }
    out_.Printf("DirectX  : ");
    if (info.DirectXVersion() != 0) {
        // Each 32-bit value holds two 16-bit parts, and the second part doubles as the familiar
        // product number. "4.09.00.0904" is stored as 0x00040009 and 0x00000388 and prints
        // "DirectX 9 (4.09.00.0904)".
        out_.Printf("DirectX %d (%d.%02d.%02d.%04d)", info.DirectXVersion() & 0xFFFF, info.DirectXVersion() >> 16,
                    info.DirectXVersion() & 0xFFFF, info.DirectXRevision() >> 16, info.DirectXRevision() & 0xFFFF);
    } else {
        out_.Printf("Unknown");
    }
    // The DirectX branches leave their line open, so the break comes first here and on the next
    // lines.
    out_.Printf("\r\nPageFile : %dMB (Avail %dMB)", Megabytes(m.dwTotalPageFile), Megabytes(m.dwAvailPageFile));
    out_.Printf("\r\nModule   : %s", Shown(info.Facts().ModulePath()).c_str());
    out_.Printf("\r\nDirectory: %s\r\n\r\n\r\n", Shown(baseFolder).c_str());
}

// processorCount shares the clock line, so it is left out too when withClock is false.
void StartupLog::WriteCpu(const CpuInfo& cpu, bool withClock, uint32_t mhz, uint8_t processorCount) {
    out_.Printf("[ CPU ]\r\nName    : ");
    // An empty brand string leaves the model name alone, without an empty pair of brackets.
    if (cpu.brandString[0])
        out_.Printf("%s [ %s ]", cpu.brandString, cpu.modelName);
    else
        out_.Printf("%s", cpu.modelName);
    out_.Printf("\r\nVender  : %s\r\n", cpu.vendor);
    out_.Printf("          Type %d / Family %d / Model %d / Stepping %d\r\n", cpu.type, cpu.family, cpu.model,
                cpu.stepping);
    if (withClock) {
        // FormatCpuClock returns UTF-8, and for 0 MHz its text holds full-width question marks, so
        // it must be converted before it becomes a %s argument.
        out_.Printf("CpuClock: %s (%d CPU)\r\n", ToCp932(FormatCpuClock(mhz)).c_str(), processorCount);
    }
    out_.Printf("Cache   : %s", ToCp932(FormatCaches(cpu)).c_str());
    out_.Printf("\r\nSupport : FPU %s / TSC %s / CMOV %s\r\n", Mark(cpu.fpu), Mark(cpu.tsc), Mark(cpu.cmov));
    out_.Printf("          MMX %s / SSE %s / SSE2 %s / SSE3 %s / MMX+ %s / 3DNow! %s / 3DNow!+ %s / HTT %s\r\n\r\n\r\n",
                Mark(cpu.mmx), Mark(cpu.sse), Mark(cpu.sse2), Mark(cpu.sse3), Mark(cpu.mmxExt), Mark(cpu.amd3dNow),
                Mark(cpu.amd3dNowExt), Mark(cpu.hyperThreading));
}

// The joystick is reported whatever the input kind is. A kind outside the three cases prints no
// heading, but the joystick line still follows.
void StartupLog::WriteInput(const InputSummary& in) {
    switch (in.kind) {
    case kInputDirectInput:
        out_.Printf("[ DirectInput ]\r\n");
        out_.Printf("KeyBoard: %d Key\r\n", in.keyCount);
        out_.Printf("Mouse   : %d Axes / %d Button", in.mouseAxes, in.mouseButtons);
        break;
    case kInputPolled: out_.Printf("[ Input Windows API ]"); break;
    case kInputMessages: out_.Printf("[ Input Window Message ]"); break;
    default: break;
    }
    // The cases above leave their last line open, so the break is written here, once for all of
    // them.
    out_.Printf("\r\nJoyStick: ");
    if (in.hasJoystick) {
        out_.Printf("No.%d / %s / %d Axes / %d Button", in.joystickSlot, in.joystickName.c_str(), in.joystickAxes,
                    in.joystickButtons);
    } else {
        out_.Printf("None");
    }
    out_.Printf("\r\n\r\n\r\n");
}

void StartupLog::WriteSound(const std::list<SoundDeviceInfo>& devices) {
    out_.Printf("[ DirectSound ]\r\n");
    if (devices.empty()) {
        out_.Printf("Unknown\r\n\r\n\r\n");
        return;
    }
    int n = 0;
    for (const SoundDeviceInfo& d : devices) {
        // DirectSound lists its default device with a null GUID beside the real entries, so only
        // entries with a GUID are printed. n counts printed devices only: a default entry followed
        // by two cards gives Device 1 and Device 2.
        if (!d.guidPointer) continue;
        out_.Printf("<Device %d>\r\n", ++n);
        out_.Printf("Driver Name: %s\r\n", d.description.c_str());
        out_.Printf("Driver File: %s\r\n", d.module.c_str());
    }
    out_.Printf("\r\n\r\n");
}

// Each level of detail depends on the one before it: no DirectDraw ends the section early, surface
// lines need a primary surface, and Direct3D lines are written only inside that block.
void StartupLog::WriteDisplay(const DisplayState& ds, uint8_t screenMode, bool direct3DSetting, bool zBufferSetting) {
    const DisplayDeviceFacts& d = ds.device;
    if (screenMode == 1) {
        out_.Printf("[ FullScreen Mode ]\r\nDisplay : ");
        // A known device name takes the label's line and pushes the mode to an indented line
        // below; otherwise the mode follows the label directly.
        if (!d.selectedDevice.empty()) out_.Printf("%s\r\n          ", d.selectedDevice.c_str());
        out_.Printf("%d x %d  %dbit\r\n", ds.fullModeWidth, ds.fullModeHeight, ds.fullScreenDepth);
    } else {
        out_.Printf("[ Window Mode ]\r\n");
    }
    if (!d.directDraw) {
        out_.Printf("< GDI >\r\n\r\n\r\n");
        return;
    }
    // The version packs four 16-bit parts with the first on top, so 0x0006000E000A0001 prints as
    // 6.14.10.1. The casts to int match the %d arguments.
    const uint64_t v = d.driverVersion;
    out_.Printf("< DirectDraw >\r\n");
    out_.Printf("Driver Name   : %s\r\n", d.adapterDescription.c_str());
    out_.Printf("Driver File   : %s\r\n", d.driverFile.c_str());
    out_.Printf("Driver Version: %d.%d.%d.%d\r\n", static_cast<int>(v >> 48), static_cast<int>((v >> 32) & 0xFFFF),
                static_cast<int>((v >> 16) & 0xFFFF), static_cast<int>(v & 0xFFFF));
    // The flag is a negative one: set means there is no hardware support, hence HEL.
    out_.Printf("DirectDraw    : %s", (d.caps & DisplayDeviceFacts::kNoHardware) ? "HEL" : "HAL");
    out_.Printf("\r\nHAL StretchBlt: %s\r\n", YesNoPadded(d.caps & DisplayDeviceFacts::kStretchBlt));
    // A total of 0 means the size is not known. Otherwise bytes are divided as doubles to keep the
    // fraction: 8388608 prints as 8.000.
    if (d.totalVideoMemory) {
        out_.Printf("VideoMemory   : %.3f MB (free: %.3f MB)\r\n", static_cast<double>(d.totalVideoMemory) / 1048576.0,
                    static_cast<double>(d.freeVideoMemory) / 1048576.0);
    } else {
        out_.Printf("VideoMemory   : Unknown\r\n");
    }
    if (ds.primarySurface) {
        // The flag marks system memory, so it is negated to answer whether the surface is in VRAM.
        out_.Printf("Primary       : VRAM[%s]  Caps[0x%08x]\r\n",
                    YesNoPadded(!(d.primaryCaps & DisplayDeviceFacts::kSystemMemory)), d.primaryCaps);
        out_.Printf("Secondary     : VRAM[%s]  Caps[0x%08x]\r\n",
                    YesNoPadded(!(d.backCaps & DisplayDeviceFacts::kSystemMemory)), d.backCaps);
        out_.Printf("Pixel         : %dbit  Type[0x%04x]  RGB %d%d%d / %08x:%08x:%08x\r\n", d.bitsPerPixel,
                    d.pixelFormatType, d.redBits, d.greenBits, d.blueBits, d.redMask, d.greenMask, d.blueMask);
        // With the setting on, the capability section takes the place of the short texture lines,
        // even when a presentation device exists.
        if (direct3DSetting) {
            WriteDirect3DCaps(d, zBufferSetting);
        } else if (ds.presentationDevice) {
            out_.Printf("< Direct3D >\r\n");
            out_.Printf("Texture       : %d x %d  Type[0x%04x]\r\n", d.textureWidth, d.textureHeight, d.textureFormat);
            out_.Printf("DirectBlt     : %s\r\n", YesNoPadded(d.directBlit));
        }
    }
    out_.Printf("\r\n\r\n");
}

void StartupLog::WriteDirect3DCaps(const DisplayDeviceFacts& d, bool zBufferSetting) {
    static const char* const kKinds[] = {"HEL", "HAL", "T&L"};
    out_.Printf("< Direct3D >\r\n");
    // The range check keeps an unknown kind from reading past the table; it prints as an empty
    // text.
    out_.Printf("Device : %s\r\n", d.deviceKind < 3 ? kKinds[d.deviceKind] : "");
    if (zBufferSetting) out_.Printf("ZBuffer: %dbit\r\n", d.zBufferDepth);
    out_.Printf("\r\n<Support Texture>\r\n");
    static const char* const kFormats[] = {"16bpp   RGB    5,5,5", "16bpp   RGB    5,6,5", "16bpp  ARGB  1,5,5,5",
                                           "16bpp  ARGB  4,4,4,4", "24bpp   RGB    8,8,8", "32bpp   RGB    8,8,8",
                                           "32bpp  ARGB  8,8,8,8"};
    // Bit i of textureFormats stands for kFormats[i], so the table order must not change. A mask
    // of 0x22 has bits 1 and 5 set and lists the 16bpp 5,6,5 and the 32bpp RGB formats. The
    // detailed system report keeps the same table.
    for (int i = 0; i < 7; ++i) {
        if (d.textureFormats & (1u << i)) out_.Printf("%s\r\n", kFormats[i]);
    }
    out_.Printf("\r\nMax Texture Stages: %d\r\n", d.textureStages);
    out_.Printf("Min Texture Size  : %d x %d\r\n", d.minTextureWidth, d.minTextureHeight);
    out_.Printf("Max Texture Size  : %d x %d\r\n\r\n", d.maxTextureWidth, d.maxTextureHeight);
    out_.Printf("DrawPrimitiveVertex: %s\r\n", YesNo(d.drawPrimitiveVertex));
    out_.Printf("GouraudAlpha       : %s\r\n", YesNo(d.gouraudAlpha));
    out_.Printf("AlphaTest          : %s\r\n", YesNo(d.alphaTest));
    out_.Printf("ZBufferLessHSR     : %s\r\n", YesNo(d.zBufferLessHsr));
    out_.Printf("\r\n<Caps>\r\n");
    out_.Printf("TextureCaps  : 0x%08x\r\n", d.textureCaps);
    out_.Printf("TextureOpCaps: 0x%08x\r\n", d.textureOpCaps);
    out_.Printf("SrcBlendCaps : 0x%08x\r\n", d.srcBlendCaps);
    out_.Printf("DestBlendCaps: 0x%08x\r\n", d.destBlendCaps);
    out_.Printf("\r\n<Texture Limitation>\r\n");
    // The three tests are independent, so several lines may appear, or none under the heading.
    if (d.textureCaps & DisplayDeviceFacts::kTexturePow2) out_.Printf("The square of 2\r\n");
    if (d.textureCaps & DisplayDeviceFacts::kTextureNonPow2Conditional) out_.Printf("No Limitation\r\n");
    if (d.textureCaps & DisplayDeviceFacts::kTextureSquareOnly) out_.Printf("Only a square\r\n");
    out_.Printf("\r\n\r\n");
}

void StartupLog::WriteDrives(SystemInfo& info) {
    SystemFacts& facts = info.Facts();
    out_.Printf("[ Drive Info ]\r\n");
    std::string windows = facts.WindowsFolder();
    // Caps the text at 255 bytes. Only its first letter is raised, so that it can be compared with
    // the drive roots below.
    if (windows.size() > 255) windows.resize(255);
    if (!windows.empty()) windows[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])));
    for (const std::string& root : facts.LogicalDrives()) {
        out_.Printf(" [%s] ", Shown(root).c_str());
        switch (facts.DriveType(root)) {
        case platform::DRIVE_REMOVABLE: out_.Printf("Removable Drive\r\n"); break;
        case platform::DRIVE_REMOTE: out_.Printf("Network Drive\r\n"); break;
        case platform::DRIVE_CDROM: out_.Printf("CD/DVD-ROM Drive\r\n"); break;
        case platform::DRIVE_RAMDISK: out_.Printf("RAM-Disk Drive\r\n"); break;
        case platform::DRIVE_FIXED: {
            uint64_t freeBytes = 0, totalBytes = 0;
            // The result is not looked at: if the query leaves the numbers alone, the zeros set
            // above are printed.
            info.GetDiskFreeSpace(root.c_str(), &freeBytes, &totalBytes);
            out_.Append(FormatDriveMegabytes(freeBytes, false));
            out_.Append(FormatDriveMegabytes(totalBytes, true));
            // Both texts are checked for content before their first character is read.
            // "c:\windows" was raised to "C:\windows" above, so it matches root "C:\" or "c:\".
            // The casts matter because toupper is undefined for negative char values, which CP932
            // bytes can give.
            if (!windows.empty() && !root.empty() &&
                std::toupper(static_cast<unsigned char>(root[0])) == static_cast<unsigned char>(windows[0])) {
                out_.Printf(" (%s)", windows.c_str());
            }
            out_.Printf("\r\n");
            break;
        }
        // Also takes DRIVE_NO_ROOT_DIR, which HostSystemFacts returns for roots it does not know.
        default: out_.Printf("Unknown\r\n"); break;
        }
    }
}

void StartupLog::WriteWindows(SystemFacts& facts) {
    // WriteDrives ends without blank lines, so this heading brings its own.
    out_.Printf("\r\n\r\n[ Application ]\r\n");
    for (const std::string& title : facts.WindowTitles()) out_.Printf("%s\r\n", title.c_str());
}

void StartupLog::WriteProcesses(SystemInfo& info) {
    out_.Printf("\r\n\r\n[ Process ]\r\n");
    std::vector<platform::ProcessEntry> processes;
    // A failed snapshot is written as an error, so it cannot be mistaken for an empty list.
    if (!info.Facts().Processes(&processes)) {
        out_.Printf("Error\r\n");
        return;
    }
    for (const platform::ProcessEntry& p : processes) {
        // On NT the whole path is shown and process id 0, the idle process, is skipped. Other
        // systems show the file name alone.
        if (info.IsNt()) {
            if (p.id != 0) out_.Printf("%s\r\n", Shown(p.path).c_str());
        } else {
            const std::string path = Shown(p.path);
            // Shown yields a host path, so the separator is a forward slash. "/opt/game/run" has
            // its last one at 9 and prints "run"; a path without one is printed whole.
            const size_t slash = path.find_last_of('/');
            out_.Printf("%s\r\n", path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
        }
    }
}

namespace {
// Guards both variables below.
std::mutex gNotesLock;
std::vector<std::string> gNotes;
std::string gFinishedLog;  // the log whose start-up was written in full; later notes go to its end
}  // namespace

void AddStartupNote(std::string note) {
    // Held during the file write too, so notes from two threads cannot be written over each other
    // at the same end position, nor the log path change in between.
    std::lock_guard<std::mutex> lock(gNotesLock);
    if (gFinishedLog.empty()) {
        gNotes.push_back(std::move(note));
        return;
    }
    // Appended, not rewritten: the log may be all that is left after what the note explains.
    File file;
    // A nonzero result means failure for both calls, and the note is then dropped, not queued.
    if (file.OpenReadWrite(gFinishedLog.c_str()) != 0 || file.SeekFromEnd(0) != 0) return;
    FileSink(file).Printf("%s\r\n", note.c_str());
}

void NoteStartupLogFinished(const char* path) {
    std::lock_guard<std::mutex> lock(gNotesLock);
    // A std::string cannot be assigned from a null pointer, so null becomes the empty text, which
    // sends later notes back to the queue.
    gFinishedLog = path ? path : "";
}

void StartupLog::WriteNotes() {
    std::vector<std::string> notes;
    {
        // The swap takes the queue and leaves an empty one behind. Writing happens after the lock
        // is released, so a slow sink does not hold up AddStartupNote, and a note queued meanwhile
        // waits for the next call.
        std::lock_guard<std::mutex> lock(gNotesLock);
        notes.swap(gNotes);
    }
    // No notes, no heading.
    if (notes.empty()) return;
    out_.Printf("\r\n[ Notes ]\r\n");
    for (const std::string& note : notes) out_.Printf("%s\r\n", note.c_str());
}

void StartupLog::WriteClosing(const platform::SYSTEMTIME& now) { Stamp(out_, "\r\n< Initialize Done...", now); }

}  // namespace pmk
