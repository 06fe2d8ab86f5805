/*
 * Stands in for a desktop by keeping in memory what the windowing layer reports and answering its
 * questions from what tests have set. One process-wide object serves both sides: the layer calls
 * its Backend overrides, and the free functions further down read or change the same fields. Its
 * maps and structs are guarded by mutex_, its atomics are used without it, and the tables behind
 * State() have a mutex of their own. A presented picture is copied into the window's frame, and a
 * lent one is later compared with that copy. An event wait either blocks on the thread's queue or
 * steps the injected clock.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/backend/HostEvents.h"
#include "platform/backend/HostFacts.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessMenus.h"
#include "platform/core/Clock.h"
#include "platform/core/DriveType.h"
#include "platform/text/CodePage.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowInternal.h"

namespace platform {
namespace {

// Per thread, so a failure asked for on one thread can't surface in another thread's message loop.
thread_local bool tFailNextGet = false;

class Headless final : public Backend {
public:
    void WindowChanged(const HostWindow& window) override {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_[window.hwnd] = window;
    }

    // Drops what is kept under this handle. A lend still open is forgotten without being compared,
    // so the lender's pixels are not read here.
    void WindowDestroyed(HWND hwnd) override {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_.erase(hwnd);
        frames_.erase(hwnd);
        lends_.erase(hwnd);
        imeOpen_.erase(hwnd);
    }

    void PresentFrame(HWND hwnd, const FrameView& frame) override {
        // The pitch is in bytes and a pixel takes four, so a 640-wide picture needs a pitch of at
        // least 2560. A picture that fails these tests is ignored: the earlier frame, its serial
        // and any open lend stay as they were.
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied into the window's own buffer: a new one at each present cost a fresh mapping of
        // the whole picture under the sanitizers.
        HeadlessFrame& shown = frames_[hwnd];
        // Must come before the copy below: the check compares the lender's pixels with the
        // previous picture, which is about to be overwritten.
        CheckLend(hwnd, shown);
        // Rows the caller left alone are as they were, as a desktop host keeps them.
        int first = 0, last = frame.height;
        // A partial copy needs an earlier picture of the same size to fill in the other rows; a
        // first present, a new size or a negative changedRows copies the whole height. The range
        // is clamped to the picture: with height 480, firstChanged 470 and changedRows 20, rows
        // 470 to 479 are copied.
        if (shown.width == frame.width && shown.height == frame.height && frame.changedRows >= 0) {
            first = std::clamp(frame.firstChanged, 0, frame.height);
            last = std::clamp(first + frame.changedRows, first, frame.height);
        }
        shown.width = frame.width;
        shown.height = frame.height;
        // At an unchanged size this leaves the stored pixels alone, which the partial copy relies
        // on. The stored rows are packed, so the source steps by its pitch and the copy by the
        // width.
        shown.pixels.resize(size_t(frame.width) * size_t(frame.height));
        const auto* row = reinterpret_cast<const uint8_t*>(frame.pixels) + ptrdiff_t(first) * frame.pitch;
        for (int y = first; y < last; ++y, row += frame.pitch) {
            std::memcpy(&shown.pixels[size_t(y) * size_t(frame.width)], row, size_t(frame.width) * 4);
        }
        // Counted even when no row changed, so each accepted present gives the window a new
        // serial. The count is shared by the windows, which keeps serials distinct between them.
        shown.serial = ++presents_;
        // Copied at once all the same; kept to check that the lender leaves the pixels alone.
        if (frame.lent && first < last) {
            // Only the address is kept, already moved to the first copied row, so the lender's
            // memory must stay readable until the lend ends. Rows outside the range are not
            // watched.
            lends_[hwnd] = {reinterpret_cast<const uint8_t*>(frame.pixels) + ptrdiff_t(first) * frame.pitch,
                            frame.pitch, first, last};
        }
    }

    // The lender calls this before drawing into the pixels again; a change made earlier is what
    // gets counted. Without a frame or an open lend it does nothing.
    void TakeBackFrame(HWND hwnd) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = frames_.find(hwnd);
        if (it != frames_.end()) CheckLend(hwnd, it->second);
    }

    bool ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                           int pitch) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return ReadFrameRows(frames_, hwnd, width, height, first, rows, out, pitch);
    }

    void WaitForVerticalBlank() override { verticalBlankWaits_.fetch_add(1); }

    // Tests inject events themselves, straight into the tables and queues.
    void PumpEvents() override {}
    // Injected events come straight into the tables and queues, whose own waits see them.
    bool WaitsInHostEvents() override { return false; }
    void WakeThread(uint32_t) override {}
    // On the host's clock the wait blocks on the queue; on the injected clock it moves the clock
    // itself, in steps that stop at the test player's next act, so a rest never carries the clock
    // past the player's input.
    bool WaitEvents(uint32_t ms, uint64_t inputSeen) override {
        // inputSeen is handed on so that input arriving since the caller last looked can end the
        // wait.
        if (!ClockInjected()) return WaitOnThreadQueue(ms, inputSeen);
        uint64_t now = Now();
        // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
        const uint64_t end = now + uint64_t{ms} * kNsPerMs;
        for (;;) {
            InputSchedule* player = schedule_.load();
            // Tested before the deadline, so a wait of 0 ms still reports input that is already
            // there. TakeDirectInput uses up its answer, and it is not asked when a queued message
            // already ends the wait.
            if (ThreadWakeDue(inputSeen) || (player && player->TakeDirectInput())) return true;
            if (now >= end) return false;
            uint64_t until = end;
            // A player that names a time not after now is treated as due one nanosecond later, so
            // until stays ahead of now and the loop moves forward.
            if (player) until = std::min(until, std::max(player->NextActNanoseconds(now), now + 1));
            // Sleep takes whole milliseconds, so the step is rounded up: 2,500,000 ns becomes 3
            // ms. Rounded down, a rest of less than a millisecond would become Sleep(0) and might
            // not advance the clock.
            Sleep(static_cast<uint32_t>((until - now + kNsPerMs - 1) / kNsPerMs));
            now = Now();  // a reading may hand the player's input in
        }
    }
    // Reads and clears the flag in one go, so one request fails one call.
    bool EventSourceFailed() override { return std::exchange(tFailNextGet, false); }

    DirectInputSupport InputSupport() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return inputSupport_;
    }

    bool HasAudioDevice() override { return GetDirectSoundFaults().deviceCount > 0; }
    // The output is pumped by tests through HeadlessAudio, so opening starts nothing.
    bool OpenAudio(SoftwareMixer&) override {
        audioOpen_.store(true);
        return true;
    }
    void CloseAudio() override { audioOpen_.store(false); }

    // Consulted at the time of each call, so a fault set halfway through a test affects the calls
    // after it. What detail means depends on the call: a cooperative level, or the buffer's flags.
    bool RefusesAudioCall(AudioCall call, uint32_t detail) override {
        const DirectSoundFaults& f = GetDirectSoundFaults();
        switch (call) {
        case AudioCall::Create: return f.failCreate;
        case AudioCall::Initialize: return f.failInitialize;
        // Level 2 is refused when bit 2 (value 4) is set. Levels of 32 and up are let through, as
        // shifting a 32-bit value that far is undefined.
        case AudioCall::CooperativeLevel: return detail < 32 && (f.refusedLevels & (1u << detail));
        case AudioCall::CreateBuffer: return (detail & f.refusedBufferFlags) != 0;
        case AudioCall::PrimaryFormat: return f.failPrimaryFormat;
        case AudioCall::Lock: return f.failLock;
        case AudioCall::QueryNotify: return f.failNotify;
        case AudioCall::SetNotify: return f.failSetNotify;
        }
        return false;
    }

    void CursorChanged() override {
        // Both values are fetched before mutex_ is taken, so the cursor code is not entered with
        // this lock held.
        HCURSOR shape = GetCursor();
        bool visible = IsCursorShown();
        std::lock_guard<std::mutex> lock(mutex_);
        cursor_ = shape;
        cursorVisible_ = visible;
    }

    // As on the desktop, a pointer put over a window's client area asks the window for its shape,
    // even where it already was: that is how a new shape shows at once.
    void WarpCursor(int x, int y) override {
        warps_.fetch_add(1);
        HWND over = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [hwnd, w] : windows_) {
                // Right and bottom edges are exclusive: a client area from 0 to 640 takes x = 639
                // but not 640. Coordinates are the desktop's, as the client rectangles are stored.
                const RECT& c = w.client;
                if (!w.visible || w.minimized || x < c.left || x >= c.right || y < c.top || y >= c.bottom) continue;
                // A topmost window (the full-screen menu strip) lies over the others.
                if (!over || (w.exStyle & WS_EX_TOPMOST)) over = hwnd;
            }
        }
        // Called after the lock is released, since handling the event may lead back into this
        // backend, for instance to CursorChanged, which takes the same non-recursive mutex. The
        // handle is null when no window lies under the point.
        PointerOverClientEvent(over);
    }

    void SetMouseCapture(HWND hwnd) override { capture_.store(hwnd); }

    // Without a script the box goes to the terminal and its default button answers: no one said yes.
    int ShowMessageBox(const MessageBoxRequest& r) override {
        if (ScriptedDialogs* script = GetDialogService()) return script->ShowMessageBox(r);
        std::fprintf(stderr, "[%s] %s\n", Cp932ToTerminal(r.caption).c_str(), Cp932ToTerminal(r.text).c_str());
        return ScriptedDialogs::DefaultButton(r.type);
    }

    FileDialogAnswer ShowFileDialog(const FileDialogRequest& r) override {
        if (ScriptedDialogs* script = GetDialogService()) return script->ShowFileDialog(r);
        std::fprintf(stderr, "pellmark: no file chooser without a display; [%s] taken as cancelled\n",
                     Cp932ToTerminal(r.title).c_str());
        return {};
    }

    UINT TrackMenu(const MenuTrack& track) override { return TrackHeadlessMenu(track); }

    std::string GetClipboardText() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return clipboard_;
    }

    bool SetClipboardText(const std::string& cp932) override {
        std::lock_guard<std::mutex> lock(mutex_);
        clipboard_ = cp932;
        return true;
    }

    bool HasInputMethod() override { return imeAvailable_.load(); }

    void SetImeOpen(HWND hwnd, bool open) override {
        std::lock_guard<std::mutex> lock(mutex_);
        imeOpen_[hwnd] = open;
    }

    void SetImeCompositionRect(HWND, const RECT&) override {}

    // A list set by the test is returned as it is. Otherwise the monitors are laid side by side:
    // with two of width 1920, the second runs from x = 1920 to 3840. At least one is reported,
    // even for a count of zero or less.
    std::vector<MonitorDesc> Monitors() override {
        DesktopConfig d = Desktop();
        if (!d.list.empty()) return d.list;
        std::vector<MonitorDesc> monitors(size_t(std::max(d.monitors, 1)));
        for (size_t i = 0; i < monitors.size(); ++i) {
            int left = int(i) * d.width;
            monitors[i].rect = {left, 0, left + d.width, d.height};
            monitors[i].workArea = i == 0 ? d.workArea : monitors[i].rect;
            monitors[i].bitsPerPixel = d.bitsPerPixel;
        }
        return monitors;
    }

    PowerState GetPowerState() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return power_;
    }

    void SetPowerState(const PowerState& state) override {
        std::lock_guard<std::mutex> lock(mutex_);
        power_ = state;
    }

    uint32_t DriveType(const std::string& hostPath) override {
        // DRIVE_UNKNOWN doubles as "no override", so that type can't itself be forced.
        uint32_t forced = driveOverride_.load();
        return forced != DRIVE_UNKNOWN ? forced : HostDriveType(hostPath);
    }

    std::vector<std::string> CdRomMounts() override {
        std::string table;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The path is copied so that the file is read without holding the lock.
            table = mountTable_;
        }
        return HostCdRomMounts(table);
    }

    MEMORYSTATUS MemoryStatus() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (memoryInjected_) return memory_;
        }
        return HostMemoryStatus();
    }

    // When the timer is set as unavailable, minPeriod is left untouched.
    bool TimerCaps(uint32_t* minPeriod) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!timerAvailable_) return false;
        if (minPeriod) *minPeriod = timerMinPeriod_;
        return true;
    }

    // Keeps a balance, not a list: the period's length is ignored, and an end without a begin
    // takes the count below zero.
    void TimerPeriod(uint32_t, bool begin) override { periodsOpen_.fetch_add(begin ? 1 : -1); }

    static constexpr uint64_t kNsPerMs = 1000000;
    // The counter's reading is used directly as nanoseconds, the unit InputSchedule speaks in.
    static uint64_t Now() { return static_cast<uint64_t>(QueryPerformanceCounter()); }

    // ---- What the test-facing functions reach ----
    DesktopConfig Desktop() {
        std::lock_guard<std::mutex> lock(mutex_);
        return desktop_;
    }

    std::mutex mutex_;
    std::map<HWND, HostWindow> windows_;
    std::map<HWND, HeadlessFrame> frames_;
    uint64_t presents_ = 0;
    // Pictures lent and not yet taken back: their rows [firstRow, lastRow) from first on.
    struct Lend {
        // Borrowed from the lender, never freed here.
        const uint8_t* first = nullptr;
        int pitch = 0;
        int firstRow = 0;
        int lastRow = 0;
    };
    std::map<HWND, Lend> lends_;
    std::atomic<int> lentChanged_{0};

    // Ends the window's lend, counting it when the lender changed the pixels before taking them back.
    void CheckLend(HWND hwnd, const HeadlessFrame& shown) {
        // The caller holds mutex_ and passes the frame the lend was copied into, not yet
        // overwritten. The entry is removed before comparing, so a lend is checked once.
        auto it = lends_.find(hwnd);
        if (it == lends_.end()) return;
        const Lend lend = it->second;
        lends_.erase(it);
        const uint8_t* row = lend.first;
        for (int y = lend.firstRow; y < lend.lastRow; ++y, row += lend.pitch) {
            // Compares the visible width and skips any padding the pitch adds. The first differing
            // row settles it, so a picture adds one to the count however many rows changed.
            if (std::memcmp(row, &shown.pixels[size_t(y) * size_t(shown.width)], size_t(shown.width) * 4) != 0) {
                lentChanged_.fetch_add(1);
                return;
            }
        }
    }
    std::map<HWND, bool> imeOpen_;
    DirectInputSupport inputSupport_;
    HCURSOR cursor_ = LoadCursorA(nullptr, IDC_ARROW);
    bool cursorVisible_ = true;
    std::string clipboard_;
    DesktopConfig desktop_;
    PowerState power_;
    std::string mountTable_ = kHostMountTable;
    bool memoryInjected_ = false;
    MEMORYSTATUS memory_;
    bool timerAvailable_ = true;
    uint32_t timerMinPeriod_ = 1;
    std::atomic<bool> audioOpen_{false};
    std::atomic<uint32_t> warps_{0};
    std::atomic<int> verticalBlankWaits_{0};
    std::atomic<HWND> capture_{nullptr};
    std::atomic<bool> imeAvailable_{true};
    std::atomic<uint32_t> driveOverride_{DRIVE_UNKNOWN};
    std::atomic<int> periodsOpen_{0};
    std::atomic<InputSchedule*> schedule_{nullptr};
};

Headless& Instance() {
    // Built on first use, which the language makes safe between threads; its cursor field calls
    // LoadCursorA at that moment.
    static Headless backend;
    return backend;
}

}  // namespace

Backend& HeadlessBackend() { return Instance(); }

bool GetHostWindow(HWND hwnd, HostWindow* out) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    auto it = h.windows_.find(hwnd);
    if (it == h.windows_.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool GetPresentedFrame(HWND hwnd, HeadlessFrame* out) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    auto it = h.frames_.find(hwnd);
    if (it == h.frames_.end()) return false;
    // A new HeadlessFrame has serial 0, which no present uses, so it is filled. The size test also
    // refills a frame whose pixels the caller moved away while keeping its serial.
    if (out && (out->serial != it->second.serial || out->pixels.size() != it->second.pixels.size())) *out = it->second;
    return true;
}

int CountWindows() {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.windows.size());
}

int InvalidateCount(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The desktop is tested first because Live is for windows; a handle that is no longer live
    // counts 0 and is not dereferenced.
    if (hwnd == nullptr || hwnd == GetDesktopWindow()) return s.desktopInvalidations;
    return s.Live(hwnd) ? hwnd->invalidations : 0;
}

int CountPostedMessages() {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.queues.find(GetCurrentThreadId());
    // A thread without a queue counts 0, and asking doesn't create one.
    return it == s.queues.end() ? 0 : static_cast<int>(it->second->posted.size());
}

void DiscardThreadQueue() {
    // Runs before the lock is taken: pending sends call window procedures, which may need the same
    // mutex. Messages those procedures post are dropped below with the rest.
    ProcessSentMessages();
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.queues.find(GetCurrentThreadId());
    if (it != s.queues.end()) it->second->posted.clear();
}

void FailNextGetMessage() { tFailNextGet = true; }

void SetDirectInputSupport(const DirectInputSupport& support) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    h.inputSupport_ = support;
}

// The pointer is not owned. Set null before the schedule is destroyed, and not while another
// thread is in a wait that may still be using it.
void SetInputSchedule(InputSchedule* schedule) { Instance().schedule_.store(schedule); }

bool IsAudioOutputOpen() { return Instance().audioOpen_.load(); }

int VerticalBlankWaits() { return Instance().verticalBlankWaits_.load(); }

int LentPicturesChanged() { return Instance().lentChanged_.load(); }

HWND GetHostMouseCapture() { return Instance().capture_.load(); }

uint32_t GetCursorWarpCount() { return Instance().warps_.load(); }

HCURSOR GetHostCursor(bool* visible) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    if (visible) *visible = h.cursorVisible_;
    return h.cursor_;
}

void ResetCursorState() {
    ResetCursor();
    // Cleared last, so a warp made during the reset would not be counted either.
    Instance().warps_.store(0);
}

void SetImeAvailable(bool available) { Instance().imeAvailable_.store(available); }

bool IsHostImeOpen(HWND hwnd) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    auto it = h.imeOpen_.find(hwnd);
    return it != h.imeOpen_.end() && it->second;
}

void ResetImeState() {
    // Called outside the lock, since closing contexts may report back through SetImeOpen, which
    // takes it. Clearing the map afterwards also removes entries such reports leave.
    ResetImeContexts();
    Headless& h = Instance();
    h.imeAvailable_.store(true);
    std::lock_guard<std::mutex> lock(h.mutex_);
    h.imeOpen_.clear();
}

void SetDesktopConfig(const DesktopConfig& config) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    h.desktop_ = config;
}

DesktopConfig GetDesktopConfig() { return Instance().Desktop(); }

PowerState GetPowerState() { return Instance().GetPowerState(); }

void SetPowerState(const PowerState& state) { Instance().SetPowerState(state); }

void SetDriveTypeOverride(uint32_t type) { Instance().driveOverride_.store(type); }

void SetMountTableForTesting(const char* hostPath) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    // The path is copied into a string, so the caller's buffer need not outlive the call.
    h.mountTable_ = hostPath ? hostPath : kHostMountTable;
}

void SetTimerDevCaps(bool available, uint32_t minPeriod) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    h.timerAvailable_ = available;
    h.timerMinPeriod_ = minPeriod;
}

int TimerPeriodsOpen() { return Instance().periodsOpen_.load(); }

ScopedMemoryStatus::ScopedMemoryStatus(uint64_t totalPhys, uint64_t availPhys, uint64_t totalPageFile,
                                       uint64_t availPageFile) {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    // Keeps what was in force, the host's figures or an outer scope's, so scopes can nest if they
    // end in reverse order.
    hadPrevious_ = h.memoryInjected_;
    previous_ = h.memory_;
    h.memoryInjected_ = true;
    // Fields not assigned here keep the values memory_ already had.
    h.memory_.dwTotalPhys = totalPhys;
    h.memory_.dwAvailPhys = availPhys;
    h.memory_.dwTotalPageFile = totalPageFile;
    h.memory_.dwAvailPageFile = availPageFile;
}

ScopedMemoryStatus::~ScopedMemoryStatus() {
    Headless& h = Instance();
    std::lock_guard<std::mutex> lock(h.mutex_);
    h.memoryInjected_ = hadPrevious_;
    h.memory_ = previous_;
}

}  // namespace platform
