#pragma once
// The system report the game's information dialog shows (brief or detailed),
// and the pieces it shares with the start-up log.
#include <cstdint>
#include <list>
#include <string>

#include "display/DisplayState.h"
#include "display/MonitorList.h"
#include "framework/app/AppSettings.h"
#include "framework/app/SystemInfo.h"
#include "framework/app/TextSink.h"
#include "framework/core/CpuInfo.h"
#include "framework/input/InputDevice.h"
#include "media/SoundDevice.h"

namespace pmk {

class InputManager;

// The input devices as both texts print them.
struct InputSummary {
    uint8_t kind = kInputPolled;  // EInputKind after any fallback
    uint32_t keyCount = 0;
    uint16_t mouseAxes = 0;
    uint16_t mouseButtons = 0;
    bool hasJoystick = false;  // joystick 0
    int32_t joystickSlot = 0;
    std::string joystickName;  // CP932
    uint16_t joystickAxes = 0;
    uint32_t joystickButtons = 0;

    static InputSummary Of(const InputManager& input, uint8_t kind);
};

struct TimingFlags {
    bool highResolutionTimer = false;
    bool frameSkip = false;
};

// Everything the report reads besides the system information.
struct ReportSources {
    const ApplicationInfo* product = nullptr;
    bool direct3DRequested = false;
    const DisplayState* display = nullptr;
    const DirectSoundDevice* sound = nullptr;  // null: no DirectSound object
    InputSummary input;
    TimingFlags timing;
    const std::vector<MonitorRecord>* monitors = nullptr;
    const CpuInfo* cpu = &gCpuInfo;
    const char* baseFolder = nullptr;               // CP932; null: gBaseDirectory
    float (*measureClock)() = &MeasureCpuClockMhz;  // MHz; the detailed report measures
};

// Empties out, then appends the whole report. Nothing in it fails: a missing
// source gives its fallback text. Sound devices are enumerated when none are listed yet.
void BuildSystemReport(SystemInfo& info, TextSink& out, bool detailed, const ReportSources& sources);

// "%d.%02d" of major and minor, then the revision in "%x" when it is not 0.
std::string FormatProductVersion(const ApplicationInfo& product);
// "%d.%02dGHz" from 1000 MHz, "%dMHz" below, "？？MHz" for 0 (UTF-8).
std::string FormatCpuClock(uint32_t mhz);
// Megabytes grouped in thousands, right-aligned: the free size ends in " / ", the total in " MB".
std::string FormatDriveMegabytes(uint64_t bytes, bool total);
// The non-zero caches joined by " / " (UTF-8).
std::string FormatCaches(const CpuInfo& cpu);
// Bytes shifted to megabytes before narrowing, so sizes past 4 GiB print whole.
int Megabytes(uint64_t bytes);
// The sound devices that have a GUID, in order (the primary-driver entry has none).
std::list<const SoundDeviceInfo*> SoundDevicesWithGuid();

}  // namespace pmk
