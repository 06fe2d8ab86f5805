#pragma once
// The one seam between the platform layer and the host. The Win32-named
// functions are written once over it; the headless backend (the default) and
// a desktop backend implement it, and nothing above platform/ knows which one
// runs. Any thread may call an operation unless its line says otherwise: a
// backend whose host must be driven from one thread keeps what it is told and
// applies it in its event pump on that thread. No operation is called with a
// lock of the window tables or message queues held, so one may post and send.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MemoryStatus.h"
#include "platform/win/Cursor.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/Monitor.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"

namespace platform {

class SoftwareMixer;

// A top-level window as the host should show it.
struct HostWindow {
    HWND hwnd = nullptr;
    std::string title;     // CP932
    HICON icon = nullptr;  // win/Icon.h; null: the host's own
    RECT frame{};          // screen pixels, frame included
    RECT client{};         // the client area in screen pixels
    uint32_t style = 0;    // WS_*: caption and frame, or a borderless popup
    uint32_t exStyle = 0;  // WS_EX_*: the topmost layer
    bool visible = false;
    bool minimized = false;
    std::vector<MenuView> menuBar;  // shown in a strip between the caption and the client area
    HWND owner = nullptr;           // the window it belongs to; null for none
};

// A menu the user is to pick from: the window's menu bar or a popup at a screen point.
struct MenuTrack {
    HWND hwnd = nullptr;
    std::vector<MenuView> items;
    bool bar = false;      // the menu bar; else a popup at (x, y)
    bool byMouse = false;  // the bar was clicked; else opened from the keyboard
    char mnemonic = 0;     // typed with Alt: opens the bar's item with that mnemonic
    int x = 0;
    int y = 0;
};

// A picture of a window's client area: X8R8G8B8, rows top-down. The pixels are
// the caller's and valid only during the call.
struct FrameView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    // The rows that may differ from the window's last frame of the same size; the rest are as
    // they were. All rows by default.
    int firstChanged = 0;
    int changedRows = -1;
    // The pixels stay as they are until the caller's TakeBackFrame for the window: a host that
    // shows pictures on another thread may read them there instead of copying them now.
    bool lent = false;
};

// One monitor of the desktop.
struct MonitorDesc {
    RECT rect{};      // desktop pixels; the primary monitor starts at (0, 0)
    RECT workArea{};  // the rect less task bars and docks
    int bitsPerPixel = 32;
    int refreshRate = 60;                // Hz; 0 when the host does not say
    std::string adapter;                 // the adapter's description (CP932); empty: a generic one
    std::vector<DisplayModeDesc> modes;  // in the host's order; empty: the usual sizes up to its own
};

// The host's screen-saver and power-saving switches, and the execution state
// (ES_* flags) that keeps the system and display awake.
struct PowerState {
    bool screenSaverActive = true;
    bool lowPowerActive = true;
    bool powerOffActive = true;
    uint32_t executionState = ES_CONTINUOUS;
};

// Which DirectInput entry points the host offers, and the newest version.
struct DirectInputSupport {
    bool com = true;
    bool module = true;
    uint32_t maxVersion = 0x0500;
};

// The sound calls a host device may refuse.
enum class AudioCall {
    Create,            // making the sound object at all
    Initialize,        // a sound object taking the output
    CooperativeLevel,  // detail: the DSSCL_* level asked for
    CreateBuffer,      // detail: the buffer's DSBCAPS_* flags
    PrimaryFormat,     // changing the output format
    Lock,              // locking buffer memory
    QueryNotify,       // getting a notification interface
    SetNotify,         // setting notification positions
};

class Backend {
public:
    virtual ~Backend() = default;

    // ---- Windows and frames ----
    // A top-level window was created or changed (shown, moved, sized, retitled, restyled).
    virtual void WindowChanged(const HostWindow& window) = 0;
    // The window is gone; the host forgets it.
    virtual void WindowDestroyed(HWND hwnd) = 0;
    // Takes the window's client picture to show, a copy unless it is lent; never shows it on the
    // calling thread. Once it returns, the host reads no pixels the window's pictures before lent.
    virtual void PresentFrame(HWND hwnd, const FrameView& frame) = 0;
    // The pixels of the window's last picture, if lent, are about to change or go: the host
    // copies what it still needs of them before it returns.
    virtual void TakeBackFrame(HWND) {}
    // Copies rows [first, first + rows) of the window's last picture, as PresentFrame took it, to
    // out, which takes row first, the next pitch bytes on; false, out untouched, when the host
    // holds no picture of that width and height for the window. The screen's picture leaves rows to the
    // host rather than copy them twice, and takes them back this way.
    virtual bool ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                                   int pitch) = 0;
    // The engine waits for the vertical blank: from then on frames are shown in step with the
    // display's refresh. Returns at once; a host without a refresh keeps no such step.
    virtual void WaitForVerticalBlank() = 0;

    // ---- Event pump ----
    // Moves pending host events into the state tables and message queues (HostEvents.h). Called
    // by every get, peek and wait of a message queue; does nothing off the backend's window thread.
    virtual void PumpEvents() = 0;
    // Whether the calling thread's host events come to it (the backend's window thread): its blocked
    // gets and waits then wait in WaitEvents, which WakeThread ends, rather than on its queue alone.
    virtual bool WaitsInHostEvents() = 0;
    // Blocks, pumping as PumpEvents does, until the calling thread has a message or an alert
    // (win/WindowInternal.h), host input newer than inputSeen comes (HostInputCount), or ms pass;
    // true when one of those came first. Host events that are not input do not end it.
    virtual bool WaitEvents(uint32_t ms, uint64_t inputSeen) = 0;
    // A message, send or alert was queued for the thread by another thread: a host whose event wait
    // blocks that thread wakes it.
    virtual void WakeThread(uint32_t threadId) = 0;
    // True when the calling thread's host event source has failed; GetMessageA then answers -1.
    virtual bool EventSourceFailed() = 0;
    // Which DirectInput entry points and version the host offers.
    virtual DirectInputSupport InputSupport() = 0;

    // ---- Audio ----
    // Whether the host has a sound output at all.
    virtual bool HasAudioDevice() = 0;
    // Opens the output, which from then on pulls frames from the mixer at its output rate on a
    // thread of its own; false when it cannot be opened.
    virtual bool OpenAudio(SoftwareMixer& mixer) = 0;
    // Stops pulling and closes the output.
    virtual void CloseAudio() = 0;
    // Whether the device refuses this call; one that can do all the mixer does refuses none.
    virtual bool RefusesAudioCall(AudioCall call, uint32_t detail) = 0;

    // ---- Cursor ----
    // The shape over client areas (GetCursor) or the pointer's visibility (IsCursorShown) changed;
    // the backend shows what those answer when it applies the change.
    virtual void CursorChanged() = 0;
    // Moves the host pointer to a screen point (a warp, not a user move).
    virtual void WarpCursor(int x, int y) = 0;
    // The window (null: none) holds the mouse: its moves and buttons go to it wherever the pointer is.
    virtual void SetMouseCapture(HWND hwnd) = 0;

    // ---- Dialogs ----
    // Shows a modal message box and returns the button chosen (IDOK ...); blocks the caller.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    // Shows a modal open, save or folder chooser and returns the choice; blocks the caller. A host
    // path with no engine form, or no chooser at all, answers cancelled.
    virtual FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) = 0;

    // Lets the user pick from a menu and returns the chosen command, 0 when the menu was closed;
    // blocks the caller, which is the window's thread.
    virtual UINT TrackMenu(const MenuTrack& track) = 0;

    // ---- Clipboard ----
    // The clipboard's text as CP932; empty when it holds none.
    virtual std::string GetClipboardText() = 0;
    // Replaces the clipboard's contents with CP932 text; false when the host refuses.
    virtual bool SetClipboardText(const std::string& cp932) = 0;

    // ---- Input method ----
    // Whether the host offers an input method at all.
    virtual bool HasInputMethod() = 0;
    // Starts or stops composing text for the window (its input context opened or closed).
    virtual void SetImeOpen(HWND hwnd, bool open) = 0;
    // Where the window draws the composition, in client pixels; candidates show beside it.
    virtual void SetImeCompositionRect(HWND hwnd, const RECT& rect) = 0;

    // ---- Monitors and system facts ----
    // The desktop's monitors, the primary first; never empty.
    virtual std::vector<MonitorDesc> Monitors() = 0;
    // The power switches as last set (or as the host had them).
    virtual PowerState GetPowerState() = 0;
    // Applies the switches: inhibits or allows the screen saver and display blanking.
    virtual void SetPowerState(const PowerState& state) = 0;
    // The DRIVE_* kind of storage holding an existing host path.
    virtual uint32_t DriveType(const std::string& hostPath) = 0;
    // Host folders of the mounted CD-ROM file systems, in mount-table order.
    virtual std::vector<std::string> CdRomMounts() = 0;
    // Physical memory, total and free now, in bytes.
    virtual MEMORYSTATUS MemoryStatus() = 0;
    // The smallest timer period the host can be asked for, in ms; false when it has no such timer.
    virtual bool TimerCaps(uint32_t* minPeriod) = 0;
    // The engine asks for a finer timer period (begin) or gives one up.
    virtual void TimerPeriod(uint32_t ms, bool begin) = 0;
};

// ReadPresentedRows over a backend's packed copy of a picture (width x height): checks the size and
// the rows asked for, then copies them.
bool CopyFrameRows(const uint32_t* pixels, int width, int height, int wantWidth, int wantHeight, int first, int rows,
                   uint32_t* out, int pitch);
// The same over a backend's pictures by window, each with pixels, width and height.
template <typename Frames>
bool ReadFrameRows(const Frames& frames, HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                   int pitch) {
    auto it = frames.find(hwnd);
    return it != frames.end() && CopyFrameRows(it->second.pixels.data(), it->second.width, it->second.height, width,
                                               height, first, rows, out, pitch);
}

// The backend every platform call goes through: the headless one until another is set.
Backend& GetBackend();
// Chooses the backend (null: the headless one); once, before any window, sound or input exists.
void SetBackend(Backend* backend);

}  // namespace platform
