#pragma once
// SYS_LOG.TXT: what the machine is and what start-up found and chose, for
// support staff. Each section is written at its own start-up step straight to
// the open file, so a start that fails leaves the lines up to the failing
// step. That is also why it is put in place as soon as it is made
// (File::Create) rather than at the end: a log renamed into place only then
// would vanish with the crash it explains.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/app/SystemReport.h"

namespace pmk {

// A line (CP932) for the next start-up log's notes: what start-up found wrong before the log
// could be opened (files it left out). Once a log's start-up is written in full
// (NoteStartupLogFinished), a note is added to that log's end at once: what play found wrong.
void AddStartupNote(std::string note);
// The start-up log at PATH is written to its closing line (null: none is).
void NoteStartupLogFinished(const char* path);

class StartupLog {
public:
    explicit StartupLog(TextSink& out) : out_(out) {}

    void WriteOpening(const platform::SYSTEMTIME& now, const ApplicationInfo& product);
    void WriteSystem(SystemInfo& info, const std::vector<MonitorRecord>& monitors, const char* baseFolder);
    // mhz is printed only with withClock.
    void WriteCpu(const CpuInfo& cpu, bool withClock, uint32_t mhz, uint8_t processorCount);
    void WriteInput(const InputSummary& input);
    void WriteSound(const std::list<SoundDeviceInfo>& devices);
    // screenMode: 1 full screen, else a window.
    void WriteDisplay(const DisplayState& display, uint8_t screenMode, bool direct3DSetting, bool zBufferSetting);
    void WriteDrives(SystemInfo& info);
    void WriteWindows(SystemFacts& facts);
    void WriteProcesses(SystemInfo& info);
    void WriteClosing(const platform::SYSTEMTIME& now);
    // The notes gathered so far (AddStartupNote), which it then forgets.
    void WriteNotes();

private:
    void WriteDirect3DCaps(const DisplayDeviceFacts& d, bool zBufferSetting);

    TextSink& out_;
};

}  // namespace pmk
