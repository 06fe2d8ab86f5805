#include "platform/backend/sdl/SdlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/backend/HostFacts.h"
#include "platform/backend/ZenityChooser.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlClipboard.h"
#include "platform/backend/sdl/SdlEvents.h"
#include "platform/backend/sdl/SdlMenuDrawing.h"
#include "platform/backend/sdl/SdlMenus.h"
#include "platform/backend/sdl/SdlMessageBoxes.h"
#include "platform/backend/sdl/SdlMonitors.h"
#include "platform/backend/sdl/SdlMouse.h"
#include "platform/backend/sdl/SdlSticks.h"
#include "platform/backend/sdl/SdlTextInput.h"
#include "platform/backend/sdl/SdlWindowThread.h"
#include "platform/backend/sdl/SdlWindows.h"
#include "platform/backend/sdl/XConnectionWait.h"
#include "platform/backend/sdl/XErrorTolerance.h"
#include "platform/backend/sdl/XFocusOutNews.h"
#include "platform/core/Clock.h"
#include "platform/win/WindowInternal.h"

namespace platform {
namespace sdl {
namespace {

// The backend: what the layer asks of the host, each concern handled by its part; what other
// threads hand over is applied by the window thread's next pump, in one pass over the parts.
class Sdl final : public Backend {
public:
    Sdl() {
        // The engine scales with its own letterbox logic; the host only copies pixels.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Only the software renderer draws on the window's surface: the surface goes straight to
        // the X server, changed rectangles alone, not redrawn whole through GL at each update.
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_StopTextInput();  // on until the engine opens its input context
        // An Alt whose Tab a window manager took is not an Alt alone.
        XFocusOutNews::Listen();
        monitors_.Read();
        // The engine's pointer starts where the player's is: a first switch to full screen keeps it
        // there instead of taking it to the corner, where the full-screen menu would open.
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        MoveCursorTo(x, y);
    }

    ~Sdl() override {
        audio_.Close();
        windows_.ReleaseAll();
        drawing_.ReleaseAll();
        boxes_.Release();
        mouse_.Release();
        sticks_.Release();
        audio_.Release();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // ---- Windows and frames ----
    void WindowChanged(const HostWindow& window) override {
        windows_.Changed(window);
        // A window already shown takes its changes at the next pump, as one: a switch of screen
        // mode goes through several styles and places that the desktop must not show one by one.
        if (!thread_.OnIt()) {
            thread_.Wake();
        } else if (!windows_.IsShown(window.hwnd)) {
            ApplyPending();
        }
    }

    void WindowDestroyed(HWND hwnd) override {
        windows_.Destroyed(hwnd);
        ApplyOrWake();
    }

    void PresentFrame(HWND hwnd, const FrameView& frame) override {
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return;
        // Shown at the window thread's next pump, never here: a picture handed over in bands
        // goes to the screen once, whole.
        if (windows_.Present(hwnd, frame) && !thread_.OnIt()) thread_.Wake();
    }

    void TakeBackFrame(HWND hwnd) override { windows_.TakeBack(hwnd); }

    bool ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                           int pitch) override {
        return windows_.ReadPresentedRows(hwnd, width, height, first, rows, out, pitch);
    }

    void WaitForVerticalBlank() override {
        if (!windows_.WantVsync()) return;
        ApplyOrWake();
    }

    // ---- Event pump ----
    void PumpEvents() override {
        // Past a broken connection every request would only fill the X library's buffer, which
        // then ends the program: nothing is shown or read while the session ends.
        if (!thread_.OnIt() || TheDisplayIsGone()) return;
        ApplyPending();
        // The X connection is read at most once a millisecond: a frame peeks at its message queue
        // several times, and each read is a round of system calls. What SDL holds is handled at once.
        // SDL also does its own rounds as it pumps (the screen saver, the input method, devices):
        // a wait that found the connection quiet holds them back no longer than kPumpAtLeastEvery.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRead_ >= kReadEvery || now - lastPump_ >= kPumpAtLeastEvery) {
            SDL_PumpEvents();
            lastRead_ = lastPump_ = now;
        }
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) events_.Handle(e);
        events_.CheckActivation();
    }

    bool WaitsInHostEvents() override { return thread_.OnIt(); }

    // Only what reaches the engine ends the wait: input, and messages the events post (a close,
    // a repaint, a move). The rest (the audio device, the keymap, the window's own states, the
    // wakes of other threads' hand-overs) is handled and the wait goes on.
    bool WaitEvents(uint32_t ms, uint64_t inputSeen) override {
        if (!thread_.OnIt()) return WaitOnThreadQueue(ms, inputSeen);
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            PumpEvents();
            if (ThreadWakeDue(inputSeen)) return true;
            const Uint32 spent = SDL_GetTicks() - start;
            if (spent >= ms) return false;
            // The wait ends in time to tell the engine that the keyboard left for good.
            int wait = static_cast<int>(std::min<uint32_t>(ms - spent, INT32_MAX));
            const int activation = events_.CheckActivation();
            if (activation >= 0) wait = std::min(wait, activation + 1);
            const int held = windows_.HeldWaitMs();
            if (held >= 0) wait = std::min(wait, held);
            // Pictures coming a refresh apart: the wait ends at the next one's time, and the game's
            // thread hands it over without a wake (one through the X server each picture).
            const int stream = windows_.StreamWaitMs();
            if (stream >= 0) wait = std::min(wait, stream);
            // GL's question costs the window thread a moment: it is asked while the game rests.
            if (const int ask = windows_.AskGlInMs(); ask >= 0 && held < 0 && stream < 0) {
                if (ask == 0) {
                    windows_.AskGlNow();
                    continue;
                }
                wait = std::min(wait, ask);
            }
            const int64_t perMs = QueryPerformanceFrequency() / 1000;
            windows_.WaitingUntil(stream >= 0 ? QueryPerformanceCounter() + wait * perMs : 0);
            if ((stream >= 0 || wait <= kConnectionWaitMs || TheDisplayIsGone()) && WaitOnConnection(wait)) {
                windows_.WaitingUntil(0);
                continue;
            }
            SDL_Event e;
            const bool got = SDL_WaitEventTimeout(&e, wait);
            windows_.WaitingUntil(0);
            lastRead_ = lastPump_ = std::chrono::steady_clock::now();  // it pumped as it returned
            if (got) events_.Handle(e);
        }
    }

    void WakeThread(uint32_t threadId) override {
        if (threadId == thread_.ThreadId()) thread_.Wake();
    }
    bool EventSourceFailed() override { return false; }
    DirectInputSupport InputSupport() override { return {}; }

    // ---- Audio ----
    bool HasAudioDevice() override { return audio_.HasDevice(); }
    bool OpenAudio(SoftwareMixer& mixer) override { return audio_.Open(mixer); }
    void CloseAudio() override { audio_.Close(); }
    bool RefusesAudioCall(AudioCall, uint32_t) override { return false; }

    // ---- Cursor ----
    void CursorChanged() override {
        mouse_.CursorChanged();
        ApplyOrWake();
    }

    void WarpCursor(int x, int y) override {
        mouse_.Warp(x, y);
        ApplyOrWake();
    }

    void SetMouseCapture(HWND hwnd) override {
        mouse_.Capture(hwnd);
        ApplyOrWake();
    }

    // ---- Dialogs ----
    int ShowMessageBox(const MessageBoxRequest& r) override { return boxes_.Show(r); }
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& r) override { return RunZenityChooser(r); }
    UINT TrackMenu(const MenuTrack& track) override { return menus_.Track(track); }

    // ---- Clipboard ----
    std::string GetClipboardText() override { return clipboard_.Text(); }

    bool SetClipboardText(const std::string& cp932) override {
        if (!clipboard_.SetText(cp932)) return false;
        ApplyOrWake();
        return true;
    }

    // ---- Input method ----
    bool HasInputMethod() override { return true; }

    void SetImeOpen(HWND hwnd, bool open) override {
        textInput_.SetOpen(hwnd, open);
        ApplyOrWake();
    }

    void SetImeCompositionRect(HWND, const RECT& rect) override {
        textInput_.SetCompositionRect(rect);
        ApplyOrWake();
    }

    // ---- Monitors and system facts ----
    std::vector<MonitorDesc> Monitors() override { return monitors_.List(); }

    PowerState GetPowerState() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return power_;
    }

    void SetPowerState(const PowerState& state) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            power_ = state;
            powerChanged_ = true;
        }
        ApplyOrWake();
    }

    uint32_t DriveType(const std::string& hostPath) override { return HostDriveType(hostPath); }
    std::vector<std::string> CdRomMounts() override { return HostCdRomMounts(kHostMountTable); }
    MEMORYSTATUS MemoryStatus() override { return HostMemoryStatus(); }

    bool TimerCaps(uint32_t* minPeriod) override {
        if (minPeriod) *minPeriod = 1;
        return true;
    }
    // The host's sleeps are already fine-grained.
    void TimerPeriod(uint32_t, bool) override {}

private:
    // What another thread hands over is applied by the window thread's next pump: a window thread
    // blocked in its event wait is woken for it.
    void ApplyOrWake() {
        if (thread_.OnIt()) {
            ApplyPending();
        } else {
            thread_.Wake();
        }
    }

    // Between pictures a refresh apart, and for a frame's short rest, the wait sleeps on the X
    // connection itself: a picture then costs no round of reads. What SDL's other threads post
    // (an audio device) waits for the wait's end, kConnectionWaitMs at most. Not while SDL must
    // pump to see input that comes another way (a stick, the input method's text). False when it
    // did not wait.
    bool WaitOnConnection(int ms) {
        if (!TheDisplayIsGone() && (sticks_.AnyOpen() || SDL_IsTextInputActive())) return false;
        if (!connection_.Bound()) {
            for (auto& [hwnd, shown] : windows_.All()) {
                if (shown.window && connection_.Bind(shown.window)) break;
            }
        }
        switch (connection_.Wait(ms, thread_.WakeFd())) {
        case XConnectionWait::Outcome::kUnavailable: return false;
        // Nothing came: nothing to read at the next pump either.
        case XConnectionWait::Outcome::kTimeout: lastRead_ = std::chrono::steady_clock::now(); break;
        case XConnectionWait::Outcome::kReadable: lastRead_ = {}; break;
        case XConnectionWait::Outcome::kWoken: break;
        }
        return true;
    }

    // Applies what was handed over (window thread).
    void ApplyPending() {
        if (TheDisplayIsGone()) return;
        windows_.ApplyPending();
        mouse_.ApplyPending();
        textInput_.ApplyPending();
        bool powerChanged = false;
        PowerState power;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            powerChanged = std::exchange(powerChanged_, false);
            power = power_;
        }
        if (powerChanged) {
            bool awake = !power.screenSaverActive || (power.executionState & ES_DISPLAY_REQUIRED);
            awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
        }
        clipboard_.ApplyPending();
    }

    static constexpr std::chrono::milliseconds kReadEvery{1};
    static constexpr std::chrono::milliseconds kPumpAtLeastEvery{100};
    static constexpr int kConnectionWaitMs = 50;
    // When PumpEvents or an event wait last read the X connection, or found it had nothing to
    // read; and when SDL last pumped (window thread).
    std::chrono::steady_clock::time_point lastRead_{};
    std::chrono::steady_clock::time_point lastPump_{};
    XConnectionWait connection_;

    SdlWindowThread thread_;
    SdlMonitors monitors_;
    SdlMenuDrawing drawing_{monitors_};
    SdlWindows windows_{thread_, monitors_, drawing_};
    SdlMouse mouse_{windows_};
    SdlTextInput textInput_{windows_};
    SdlSticks sticks_;
    SdlAudio audio_;
    SdlClipboard clipboard_{thread_};
    SdlEvents events_{windows_, monitors_, mouse_, textInput_, sticks_};
    SdlMenus menus_{thread_, windows_, drawing_, events_, mouse_};
    SdlMessageBoxes boxes_{thread_, windows_, events_};
    std::mutex mutex_;
    PowerState power_;
    bool powerChanged_ = false;
};

}  // namespace
}  // namespace sdl

std::unique_ptr<Backend> CreateSdlBackend(std::string* why) {
    // SIGTERM belongs to the session's end (win/SessionEnd.h), not to an SDL quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl::TolerateVanishedWindowsBeforeVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        if (why) *why = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    sdl::TolerateVanishedWindows();
    return std::make_unique<sdl::Sdl>();
}

}  // namespace platform
