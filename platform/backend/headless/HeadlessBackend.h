#pragma once
// The headless backend, the default: no host at all. What the layer hands the
// host (windows, frames, cursor, input-method state) is kept for tests to
// read; the desktop, power switches, drives, memory and timer are whatever
// tests describe, the host's own where they describe nothing. Input, dialogs
// and audio have their own headers beside this one.
#include <cstdint>
#include <vector>

#include "platform/backend/Backend.h"

namespace platform {

// The headless backend itself: what GetBackend answers until another is set.
Backend& HeadlessBackend();

// ---- Windows and frames ----
// The top-level window as last reported to the host; false when it is not on the host.
bool GetHostWindow(HWND hwnd, HostWindow* out);
// A presented picture, rows packed (width pixels each).
struct HeadlessFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Presents so far, of every window, up to this one: a frame's identity (0: none).
    uint64_t serial = 0;
};
// The last frame presented for the window; false when none was. The frame `out` already holds
// (the same serial) is not copied again: plays read the screen at every tick of their clock.
bool GetPresentedFrame(HWND hwnd, HeadlessFrame* out);
// Pictures lent to the host (FrameView::lent) whose pixels changed before their lender took them
// back, since start-up: the host could have shown the change instead of the picture.
int LentPicturesChanged();
// WaitForVerticalBlank calls since start-up.
int VerticalBlankWaits();
// Number of live windows.
int CountWindows();
// InvalidateRect calls on the window so far (null or the desktop window: on the desktop).
int InvalidateCount(HWND hwnd);

// ---- Message queues and input devices ----
// Posted messages waiting in the calling thread's queue.
int CountPostedMessages();
// Runs the calling thread's pending sends and drops its posted messages (a thread ending).
void DiscardThreadQueue();
// The calling thread's next GetMessageA fails with -1, as when the host's event source fails.
void FailNextGetMessage();
// Which DirectInput entry points and version the host offers.
void SetDirectInputSupport(const DirectInputSupport& support);

// ---- Event waits on the injected clock ----
// A test's player as the event wait sees it. On the injected clock the wait moves the clock a
// step at a time, never past the player's next act, and ends once a message is queued for the
// waiting thread or the player has put input straight into the engine.
class InputSchedule {
public:
    virtual ~InputSchedule() = default;
    // The clock time (ns) of the player's next act after now; UINT64_MAX when none is planned.
    virtual uint64_t NextActNanoseconds(uint64_t now) = 0;
    // Whether the player put input into the engine other than through a message queue since the
    // last call.
    virtual bool TakeDirectInput() = 0;
};
// The schedule event waits follow; null: none, and a wait runs the clock to its end in one step.
void SetInputSchedule(InputSchedule* schedule);

// ---- Audio ----
// Whether the output is open (an initialised sound object lives). The faults and the captured
// output are in HeadlessAudio.h.
bool IsAudioOutputOpen();

// ---- Cursor ----
// SetCursorPos warps since the last ResetCursorState.
uint32_t GetCursorWarpCount();
// The window the host was last told holds the mouse (null: none).
HWND GetHostMouseCapture();
// The shape last shown to the host, and whether the pointer is visible.
HCURSOR GetHostCursor(bool* visible);
// Cursor state as at start-up (ResetCursor) and no warps.
void ResetCursorState();

// ---- Input method ----
// Whether the host offers an input method at all.
void SetImeAvailable(bool available);
// Whether the host is composing for the window (its context is open).
bool IsHostImeOpen(HWND hwnd);
// No contexts, nothing composing, the input method available.
void ResetImeState();

// ---- Monitors and system facts ----
// The headless desktop. Further monitors stand to the right of the primary, each as large, and
// their work area is the whole monitor. A non-empty list describes every monitor instead.
struct DesktopConfig {
    int width = 1920;
    int height = 1080;
    int bitsPerPixel = 32;
    RECT workArea{0, 0, 1920, 1040};
    int monitors = 1;  // fewer than 1 counts as 1
    std::vector<MonitorDesc> list;
};
void SetDesktopConfig(const DesktopConfig& config);
DesktopConfig GetDesktopConfig();
// The power switches as the layer last set them.
PowerState GetPowerState();
void SetPowerState(const PowerState& state);
// Every GetDriveTypeA of an existing path answers this type (DRIVE_UNKNOWN: the host's answer).
void SetDriveTypeOverride(uint32_t type);
// Reads the CD-ROM mounts from this host file (null: the host's mount table).
void SetMountTableForTesting(const char* hostPath);
// What timeGetDevCaps reports, and the timer periods begun and not yet ended.
void SetTimerDevCaps(bool available, uint32_t minPeriod);
int TimerPeriodsOpen();

// While alive, GlobalMemoryStatus reports these figures instead of the host's.
class ScopedMemoryStatus {
public:
    explicit ScopedMemoryStatus(uint64_t totalPhys, uint64_t availPhys = 0, uint64_t totalPageFile = 0,
                                uint64_t availPageFile = 0);
    ~ScopedMemoryStatus();
    ScopedMemoryStatus(const ScopedMemoryStatus&) = delete;
    ScopedMemoryStatus& operator=(const ScopedMemoryStatus&) = delete;

private:
    bool hadPrevious_;
    MEMORYSTATUS previous_;
};

}  // namespace platform
