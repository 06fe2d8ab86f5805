/*
 * Starts the application, runs its worker thread and takes everything down again. Initialize goes
 * from settings and the single-instance lock through screen checks, log, display, window and input
 * to the first screen switch, and starts the worker near the end. The worker runs WorkerMain,
 * which repeats MainLoopStep and then tells the main window that it has finished. Terminate first
 * gets that worker and the window to end, then releases the display, the hosts and the lock.
 * WaitModal and EndWaitModal share modalWait_ to hold the calling thread while its messages are
 * still served.
 */
#include "framework/app/Application.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "framework/app/AppMessages.h"
#include "framework/app/StartupLog.h"
#include "framework/app/TextSink.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "platform/core/DriveType.h"
#include "platform/core/MutexOwner.h"
#include "platform/text/CodePage.h"
#include "platform/win/KeyState.h"
#include "platform/win/RaiseRequests.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "text_ui/fonts/FontCreators.h"

namespace pmk {

using namespace platform;

Application* gApplication = nullptr;

namespace {

constexpr uint32_t kNullBrush = 5;
constexpr uint32_t kBlackBrush = 4;

// The static inside the function is built on first use, so no start-up order between globals
// matters. It stays empty until a step is set.
std::function<void()>& InstanceCheckStep() {
    static std::function<void()> step;
    return step;
}

}  // namespace

void Application::SetInstanceCheckStepForTesting(std::function<void()> step) { InstanceCheckStep() = std::move(step); }

// A null facts argument selects the host's own facts. systemInfo and displayLock are built from
// systemFacts_ and display, and members are built in the order the class declares them, so both
// sources must be declared before their users.
Application::Application(std::unique_ptr<SystemFacts> facts)
    : MessageLoopApp(1),
      systemFacts_(facts ? std::move(facts) : std::make_unique<HostSystemFacts>()),
      systemInfo(*systemFacts_),
      displayLock(display.GetLock()) {
    gDisplay = &display;
    gResourceDisplay = &display;
    gTextureDisplay = &display;
    display.SetTextCreators(&TextCreators());
    PublishFileManager(&fileManager);
    gImageLoaderManager = &imageLoaderManager;
    gApplication = this;
    InitModuleDirectory(nullptr);
    SetOwnBaseFolder(gBaseDirectory);
}

Application::~Application() {
    // The worker runs member functions of this object, so it must have ended before any member
    // goes away.
    workerThread.Join();
    // An application that never ran (a failed start, a test) still lets go of its lock.
    if (instanceMutex_) {
        ReleaseMutex(instanceMutex_);
        CloseHandle(instanceMutex_);
    }
    // Each global is cleared only while it still points at this object, so an application built
    // later keeps the pointers it has published.
    if (gMonitorList == &monitorList) gMonitorList = nullptr;
    if (gFileManager == &fileManager) PublishFileManager(nullptr);
    if (gImageLoaderManager == &imageLoaderManager) gImageLoaderManager = nullptr;
    if (gApplication == this) gApplication = nullptr;
    if (gResourceDisplay == &display) gResourceDisplay = nullptr;
    if (gTextureDisplay == &display) gTextureDisplay = nullptr;
    if (gDisplay == &display) gDisplay = nullptr;
}

void Application::SetOwnBaseFolder(const char* folder) {
    // One byte is kept for the terminator, so a folder that is too long is cut to fit without an
    // error. The folder must not be null.
    const size_t n = strnlen(folder, sizeof ownBaseFolder_ - 1);
    std::memcpy(ownBaseFolder_, folder, n);
    ownBaseFolder_[n] = '\0';
}

std::string Application::Format(const char* pattern, int value) {
    // The pattern must take exactly one int. Results longer than 511 characters are cut.
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

bool Application::IsIconic() const { return platform::IsIconic(MainWindow()); }

PictureGeometry Application::GetPictureGeometry() const {
    // One copy of the state fills all the fields, so they describe the same moment.
    const DisplayState d = display.State();
    PictureGeometry g;
    g.originX = d.pictureOriginX;
    g.originY = d.pictureOriginY;
    g.outputWidth = d.outputWidth;
    g.outputHeight = d.outputHeight;
    g.pictureWidth = d.pictureWidth;
    g.pictureHeight = d.pictureHeight;
    g.stretched = d.stretched;
    g.fitLeft = d.fitRect.left;
    g.fitTop = d.fitRect.top;
    g.fitWidth = d.fitRect.width;
    g.fitHeight = d.fitRect.height;
    return g;
}

RECT Application::GetClientRectOnScreen() const {
    RECT r{};
    GetClientRectOnScreen(&r);
    return r;
}

void Application::ScreenToClient(POINT* p) const {
    // Client point (0, 0) converted to the screen gives the offset to subtract: with the origin at
    // (100, 50), screen point (130, 70) becomes (30, 20).
    POINT origin{0, 0};
    platform::ClientToScreen(MainWindow(), &origin);
    p->x -= origin.x;
    p->y -= origin.y;
}

void Application::ClientToScreen(POINT* p) const { platform::ClientToScreen(MainWindow(), p); }

int Application::PreInitialize() {
    appInfo.SetDefaults();
    return 0;
}

// Returns 0, or the result of the first step that fails. A failing step undoes nothing made before
// it; the lock, for example, is let go in Terminate or the destructor. New steps must come after
// whatever they read: the settings are filled by PreInitialize, and the input devices need the
// main window.
int Application::Initialize() {
    // Lives to every return below, each of which closes it: a failed start leaves the lines so far.
    File logFile;
    FileSink logSink(logFile);
    StartupLog log(logSink);
    bool logging = false;
    NoteStartupLogFinished(nullptr);  // a game started before in this process keeps its notes

    if (PreInitialize() != 0) return StartFailed(1, "its game folder or settings could not be read");
    // A stored window mode contradicts a full-screen-only application. Mode 0 means not chosen,
    // and the first screen switch below then takes the mode from what is offered.
    if (windowSettings.ScreenModesOffered() == 1 && screenState.Mode() == 2) screenState.SetMode(0);

    if (!windowSettings.AllowCdStart()) {
        // Every host folder is one drive here, so the folder itself is asked, not its root.
        if (GetDriveTypeA(ownBaseFolder_) == DRIVE_CDROM) {
            ShowMessage(appmsg::kStartFromHardDisk, 1, GetDesktopWindow());
            return StartFailed(2, "it was started from a CD; it starts from a hard disk only");
        }
    }

    if (windowSettings.SingleInstance()) {
        // The application's name is part of the lock's name, so applications with different names
        // do not shut each other out. The name must be final once PreInitialize returns.
        std::string name = "Pellmark DX" + appInfo.appName;
        HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, false, name.c_str());
        if (!other) {
            // Runs between the check and the creation of the lock, so a test can let another copy
            // take it in that gap.
            if (InstanceCheckStep()) InstanceCheckStep()();
            // Without the lock a second copy could run on the same save folder.
            instanceMutex_ = CreateMutexA(nullptr, true, name.c_str());
            if (!instanceMutex_) {
                const std::string reason = platform::MutexFailure();
                std::fprintf(stderr, "pellmark: %s cannot start: %s\n",
                             platform::Cp932ToTerminal(appInfo.appName).c_str(), reason.c_str());
                // Started from the desktop, the player never sees the terminal.
                ShowMessage((appmsg::kInstanceLockFailed + ToCp932(reason)).c_str(), 4, GetDesktopWindow());
                return StartFailed(1, "its single-instance lock could not be made");
            }
            // A copy started at the same moment took the lock first: it runs and this one gives way.
            if (!HoldsMutex(instanceMutex_)) std::swap(other, instanceMutex_);
        }
        // Set either by the open above or by the swap after a lost race. The swap also leaves
        // instanceMutex_ null, so the destructor does not release a lock this copy never held.
        if (other) {
            const char* n = appInfo.appName.c_str();
            // CreateMainWindow uses the application name as both window class and title, so the
            // same text is searched for twice.
            HWND first = FindWindowA(n, n);
            bool raised = false;
            if (first) {
                SetForegroundWindow(first);
                ShowWindow(first, SW_SHOWNORMAL);
                raised = true;
            } else {
                // The first copy is another process: it is asked to come forward itself.
                raised = RaiseLockOwner(other);
            }
            CloseHandle(other);
            // Otherwise a second start would end without a word.
            std::fprintf(stderr, "pellmark: %s is already running%s\n", platform::Cp932ToTerminal(appInfo.appName).c_str(),
                         raised ? "; its window is brought to the front" : "");
            return StartFailed(3, "another copy of it is running");
        }
    }

    RegisterHandlers();

    switch (ChooseScreenMode()) {
    case 1:
        ShowMessage(appmsg::kNeedHighColour, 2, GetDesktopWindow());
        return StartFailed(5, "the screen shows too few colours");
    case 2:
        ShowMessage(appmsg::kNeedLargerScreen, 2, GetDesktopWindow());
        return StartFailed(5, "the screen is smaller than the game");
    default: break;
    }

    // Must come before both the log's processor section and the restriction of features, which
    // work on what is found here.
    IdentifyCpu();

    if (engineSettings.WriteStartupLog()) {
        // Without a log folder of its own the log goes to the base folder.
        const char* dir = windowSettings.SaveFolderKind() == 1 ? nullptr : GetLogDirectory();
        char path[kMaxPath];
        if (JoinPath(path, sizeof path, "SYS_LOG.TXT", dir) == 0 || logFile.Create(path, true) != 0) {
            ShowMessage(appmsg::kLogCreateFailed, 4, GetDesktopWindow());
            return StartFailed(6, "its start-up log SYS_LOG.TXT could not be made");
        }
        logWritten_ = true;
        logging = true;
        log.WriteOpening(systemFacts_->LocalTime(), appInfo);
        log.WriteSystem(systemInfo, monitorList.Records(), gBaseDirectory);
        log.WriteNotes();
        // Before the settings clear any feature, so the log shows what the processor has.
        const bool withClock = engineSettings.LogCpuClock() != 0;
        log.WriteCpu(gCpuInfo, withClock, withClock ? static_cast<uint32_t>(MeasureCpuClockMhz()) : 0,
                     systemInfo.ProcessorCount());
    }

    RestrictCpuFeatures(engineSettings.AllowCmov(), engineSettings.AllowMmx(), engineSettings.AllowSse(),
                        engineSettings.AllowSse2());

    const int width = windowSettings.Width();
    const int height = windowSettings.Height();
    // Without a usable device, a full-screen-only application cannot start. Any other goes on in a
    // window: the offer, the mode and flag 0x04 are all changed together, and CreateMainWindow
    // then leaves out the maximise box.
    if (display.BuildDeviceList(&monitorList, width, height, useDirectDrawForDeviceList_) != 0) {
        if (windowSettings.ScreenModesOffered() == 1) {
            ShowMessage(appmsg::kNoDisplayDevice, 4, GetDesktopWindow());
            return StartFailed(5, "no display device can show it");
        }
        ShowMessage(appmsg::kDisplayDeviceWindowOnly, 1, GetDesktopWindow());
        windowSettings.SetScreenModesOffered(0);
        screenState.SetMode(2);
        screenModeFlags_ &= ~0x04;
    }

    if (engineSettings.ScreenCanvas() != 0) {
        Canvas* canvas = nullptr;
        // The canvas always has 32 bits per pixel; setting 2 passes option 2 and any other
        // non-zero setting passes 0. With setting 0 there is no canvas and the display only learns
        // the size.
        if (display.CreateCanvas(&canvas, width, height, 32, engineSettings.ScreenCanvas() == 2 ? 2 : 0) != 0) {
            ShowMessage(appmsg::kCanvasFailed, 4, GetDesktopWindow());
            return StartFailed(7, "its screen canvas could not be made");
        }
        display.SetScreenCanvas(canvas);
    } else {
        display.SetScreenSize(width, height);
    }

    if (OnCreateWindow() != 0) return StartFailed(8, "its window could not be prepared");

    SetRunMode(engineSettings.RunMode());
    gMonitorList = &monitorList;

    int created = CreateMainWindow();
    // CreateMainWindow has already shown its message and called StartFailed, so its result is
    // passed on as it is.
    if (created != 0) return created;

    if (windowSettings.AcceleratorId() != 0 && LoadAccelerators(windowSettings.AcceleratorId())) {
        SetAcceleratorWindow(MainWindow());
    }
    SetImeEnabled(false);

    uint8_t inputKind = engineSettings.InputKind();
    // DirectInput is tried only for kind 0, and a failure changes the kind to 1. The result is
    // written back so that the settings name the kind really in use.
    if (inputKind == 0 && inputManager.InitDirectInput(true, GetInstance()) != 0) inputKind = 1;
    engineSettings.SetInputKind(inputKind);
    inputManager.CreateDevices(MainWindow(), inputKind, inputKind);
    if (engineSettings.Joystick()) inputManager.AddJoystick(-1, MainWindow());
    if (MouseDevice* mouse = inputManager.GetMouse()) mouse->SetPositionSource(mouseTracker.GetPositionSource());
    if (logging) {
        log.WriteInput(InputSummary::Of(inputManager, inputKind));
        EnumerateSoundDevices();
        log.WriteSound(gSoundDeviceList);
    }

    int mode = screenState.Mode();
    int depth = screenState.FullScreenDepth();
    // The offer doubles as the starting mode: 1 starts full screen, while 2, which offers both,
    // starts in a window. The depth then comes from the system instead of the saved state.
    if (mode == 0) {
        mode = windowSettings.ScreenModesOffered();
        depth = systemInfo.BitsPerPixel();
    }
    int r = SwitchScreenMode(mode, depth, 2);
    if (r != 0) {
        // A second try with mode 0 and the system's depth is made only if the application may run
        // in a window and the display has a device. Otherwise the first error is the one reported.
        if (windowSettings.ScreenModesOffered() != 1 && display.State().hasDevice) {
            fatalErrorCode_ = 2;
            screenState.SetMode(0);
            r = SwitchScreenMode(0, systemInfo.BitsPerPixel(), 1);
        }
        if (r != 0) {
            ShowMessage(Format(appmsg::kScreenInitFailed, r).c_str(), 4, GetDesktopWindow());
            return StartFailed(12, "its screen could not be set up");
        }
    }

    if (logging) {
        log.WriteDisplay(display.State(), screenState.Mode(), engineSettings.LogDirect3DCaps() != 0,
                         engineSettings.ZBuffer() != 0);
    }

    InitBlendTables();

    // Runs after the window, input, screen and blend tables are ready, and before the worker
    // exists, so the hook does not share its data with WorkerMain.
    if (OnStartupComplete() != 0) return StartFailed(13, "its start-up did not complete");

    if (logging) {
        log.WriteDrives(systemInfo);
        log.WriteWindows(*systemFacts_);
        log.WriteProcesses(systemInfo);
        log.WriteClosing(systemFacts_->LocalTime());
        NoteStartupLogFinished(logFile.GetPath());
    }

    // Run mode 0 starts no worker.
    if (GetRunMode() != 0 && workerThread.SetCallback(RefCountedCallback::Bind(this, &Application::WorkerMain)) != 0) {
        return StartFailed(13, "its worker thread could not start");
    }

    // No step after this can fail, so a failed start returns before the system's power settings
    // are touched.
    SetPowerSettings();
    return 0;
}

int Application::CreateMainWindow() {
    WindowDescription d;
    d.left = screenState.WindowLeft();
    d.top = screenState.WindowTop();
    d.clientWidth = windowSettings.Width();
    d.clientHeight = windowSettings.Height();
    d.style = windowSettings.Style();
    d.exStyle = windowSettings.ExStyle();
    d.iconId = windowSettings.IconId();
    d.menuId = windowSettings.MenuId();
    d.placementMode = 1;
    // The field carries a stock brush number cast to a handle, not a brush that was created. With
    // a screen canvas the null brush keeps the window from painting a background of its own.
    d.background =
        reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(engineSettings.ScreenCanvas() ? kNullBrush : kBlackBrush));
    d.title = appInfo.appName.c_str();
    d.className = appInfo.appName.c_str();
    if (d.menuId != 0) {
        menuBarHeight_ = GetSystemMetrics(SM_CYMENU);
        // Kind 1 also counts a caption and two dialog frames: a menu of 20, a caption of 22 and
        // frames of 3 give 20 + 22 + 6 = 48.
        if (windowSettings.FullScreenMenuKind() == 1) {
            menuBarHeight_ += GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
        }
    }
    // The box stays only when both screen modes are offered and flag 0x04 is set.
    if (!(windowSettings.ScreenModesOffered() == 2 && (screenModeFlags_ & 0x04))) d.style &= ~WS_MAXIMIZEBOX;
    if (mainHost.Create(GetInstance(), d, nullptr, true, true) != 0) {
        ShowMessage(appmsg::kWindowFailed, 4, GetDesktopWindow());
        return StartFailed(11, "its window could not be made");
    }
    return 0;
}

void Application::SetPowerSettings() {
    if (engineSettings.ScreenSaverOff()) {
        // The old value is saved before the change, and a non-zero value later tells
        // RestorePowerSettings to switch the feature back on. One that was already off stays off.
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &savedScreenSaver_, 0);
        if (savedScreenSaver_) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    }
    if (engineSettings.PowerSavingOff()) {
        SystemParametersInfoA(SPI_GETLOWPOWERACTIVE, 0, &savedLowPower_, 0);
        SystemParametersInfoA(SPI_GETPOWEROFFACTIVE, 0, &savedPowerOff_, 0);
        if (savedLowPower_) SystemParametersInfoA(SPI_SETLOWPOWERACTIVE, 0, nullptr, 0);
        if (savedPowerOff_) SystemParametersInfoA(SPI_SETPOWEROFFACTIVE, 0, nullptr, 0);
    }
    if (engineSettings.KeepAwake()) {
        savedExecutionState_ = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        // A separate flag records the change, because the saved state itself may be 0 and cannot
        // serve as the marker.
        executionStateKept_ = true;
    }
}

void Application::RestorePowerSettings() {
    if (savedScreenSaver_) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    if (savedLowPower_) SystemParametersInfoA(SPI_SETLOWPOWERACTIVE, 1, nullptr, 0);
    if (savedPowerOff_) SystemParametersInfoA(SPI_SETPOWEROFFACTIVE, 1, nullptr, 0);
    if (executionStateKept_) {
        SetThreadExecutionState(savedExecutionState_);
        executionStateKept_ = false;
    }
    // Clearing the saved values makes a second call do nothing.
    savedScreenSaver_ = savedLowPower_ = savedPowerOff_ = 0;
}

// Ends the application in a fixed order. OnTerminate runs before the display is closed, and
// OnTerminated after the display, menu and main window have been let go, so work that needs any of
// them belongs in the first hook.
void Application::Terminate(int code) {
    // A worker still running (a game ended without its loop) leaves first, as at a close: it sends
    // its last message to the window, so the queue is served until the window is gone.
    const bool worker = !SingleThreadMode() && workerThread.IsRunning();
    if (mainHost.IsAlive() && (SingleThreadMode() || worker)) {
        if (worker)
            workerThread.RequestStop();
        else
            DestroyWindow(MainWindow());
        MSG msg{};
        // Ends when the quit has been seen, when GetMessageA returns 0 for a quit message, or when
        // it returns -1 for an error.
        while (!QuitSeen() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Waiting here comes after the message loop: a wait before it would leave the worker's last
    // message to the window unserved.
    workerThread.Join();
    OnTerminate(code);
    RestorePowerSettings();
    display.Close();
    menuHost.Destroy();
    mainHost.Destroy();
    keyboardHook.Remove();
    FreeSoundDeviceList();
    OnTerminated(code);
    // Held through the game's last writes: a copy started meanwhile would sweep their temp files.
    if (instanceMutex_) {
        ReleaseMutex(instanceMutex_);
        CloseHandle(instanceMutex_);
        // Set to null so that the destructor does not release and close it a second time.
        instanceMutex_ = nullptr;
    }
    // The main window is gone by now, so the desktop window owns the message. Code 0 means no
    // fatal error and leaves the exit code alone.
    if (fatalErrorCode_ != 0) {
        ShowMessage(Format(appmsg::kUnexpectedError, fatalErrorCode_).c_str(), 4, GetDesktopWindow());
        SetExitCode(fatalErrorCode_, fatalErrorCode_ == 1   ? "its drawing surfaces were lost and could not be restored"
                                     : fatalErrorCode_ == 2 ? "its screen mode could not be switched"
                                                            : "its error byte forced the end");
    }
}

void Application::WorkerMain() {
    // MainLoopEnd runs only if MainLoopBegin succeeded, but the finishing message is sent in both
    // cases, since the main thread must learn that the worker is done.
    if (MainLoopBegin() == 0) {
        while (workerThread.ShouldContinue()) {
            if (MainLoopStep() != 0) break;
        }
        MainLoopEnd();
    }
    SendToMainWindow(kMsgWorkerFinished, 0, 0);
}

int Application::MainLoopStep() {
    // The default step only rests, at most about 62 times a second (1000 / 16). Returning 0 keeps
    // the loop going; any other value ends it.
    Sleep(16);
    return 0;
}

// Holds the calling thread until modalWait_ returns to 0. Gives 0 for a normal end or in
// single-thread mode, 1 when the worker itself calls, -1 when the message pump returns 1, and -2
// when the worker is to stop. After -2 the owner is still disabled, and EndWaitModal enables it
// again.
int Application::WaitModal(HWND* owner) {
    if (SingleThreadMode()) return 0;
    if (workerThread.GetThreadId() == GetCurrentThreadId()) return 1;
    // Set before the worker is woken, so that it finds the flag already raised.
    modalWait_ = 1;
    AlertThread(workerThread.GetThreadId());  // out of a rest
    if (owner && *owner) EnableWindow(*owner, false);
    for (;;) {
        // The flag is polled, so its clearing is noticed after about 10 ms, plus the time the
        // messages take.
        Sleep(10);
        if (PumpMessages(true) == 1) {
            // Clearing the caller's handle makes a following EndWaitModal skip the window.
            if (owner) *owner = nullptr;
            return -1;
        }
        if (!workerThread.ShouldContinue()) return -2;
        if (modalWait_ == 0) return 0;
    }
}

int Application::EndWaitModal(HWND* owner) {
    // A null owner pointer or an empty handle is allowed; the wait is released either way.
    if (owner && *owner) EnableWindow(*owner, true);
    modalWait_ = 0;
    return 0;
}

}  // namespace pmk
