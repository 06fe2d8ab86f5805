/*
 * Drives a scripted Application subclass through start, screen-mode switches, modal states,
 * activation and shutdown on a headless backend, then checks exit codes, message boxes, windows,
 * surfaces and log files. Tests take one of two paths: Run covers a whole life from start to
 * Terminate, while Initialize followed by a later Terminate keeps the game open so that messages
 * can be sent to it. Adapters, surface faults, drive type, desktop, lock folder and base folder
 * are process-wide, so a test sets them before the step they influence and puts them back
 * afterwards. Message boxes go to a scripted dialog service that records them and gives preset
 * answers. In worker mode the step callback runs on a second thread, which is why results shared
 * with it are atomic.
 */
#include "framework/app/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/device/Canvas.h"
#include "framework/app/AppMessages.h"
#include "framework/app/StartupLog.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TimerResolution.h"
#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessAdapters.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/core/DriveType.h"
#include "platform/core/Sync.h"
#include "platform/gdi/Screen.h"
#include "platform/win/Cursor.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/FakeSystemFacts.h"
#include "tests/support/PlainWindow.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using namespace platform;

// The only adapter drives another monitor: the device list cannot be built.
void NoAdapterForTheMonitor() {
    // The handle is just a number cast to HMONITOR, chosen to match no monitor of the desktop. The
    // adapter list stays in force until ResetDirectDrawAdapters, so a caller outside the fixture
    // would have to reset it itself.
    DirectDrawAdapterInfo a = testsupport::Adapter(false, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    a.monitor = reinterpret_cast<HMONITOR>(uintptr_t{0x7777});
    SetDirectDrawAdapters({a});
}

// Combines the process id with a call counter: in process 4120 the second call gives "Pmk Test App
// 4120-2". The name also serves as window class name, so two apps alive in one process need
// different ones. The counter is a plain int, so call this from the test's main thread.
std::string UniqueName() {
    static int n = 0;
    // Test processes run side by side: the lock names must differ between them.
    return "Pmk Test App " + std::to_string(getpid()) + "-" + std::to_string(++n);
}

// The game layer as tests need it: scripted hooks, a recorded shutdown.
class TestApp : public Application {
public:
    // The name is copied into appInfo in PreInitialize and not before, so a test may still replace
    // it between construction and Initialize or Run.
    TestApp() { name = UniqueName(); }
    // The base runs first so that the name and the configure callback override what it sets.
    // Settings changed in configure are in place before the later start steps read them, and the
    // callback has run even when preInitResult then makes the start fail.
    int PreInitialize() override {
        Application::PreInitialize();
        appInfo.appName = name;
        if (configure) configure(*this);
        return preInitResult;
    }
    // A non-zero result ends the start with code 8 and without a message box.
    int OnCreateWindow() override { return createWindowResult; }
    // The pointer refers to the string's own buffer, so logDirectory must not be changed while the
    // caller still uses the answer.
    const char* GetLogDirectory() override { return logDirectory.empty() ? nullptr : logDirectory.c_str(); }
    // The callback runs before the result is given back, so a test can inspect the fully started
    // app even when the result then ends the start with code 13.
    int OnStartupComplete() override {
        if (onStartupComplete) onStartupComplete(*this);
        return startupCompleteResult;
    }
    // Appends instead of overwriting, so comparing with a one-element vector proves both the code
    // and that the hook ran exactly once.
    void OnTerminate(int code) override { terminated.push_back(code); }
    // Used in run mode 0. Without a callback it returns at once, and a plain Run therefore starts,
    // ends and gives 0.
    void MainRoutine() override {
        if (mainRoutine) mainRoutine(*this);
    }
    // A non-zero value refuses the loop: neither MainLoopStep nor MainLoopEnd is called then.
    int MainLoopBegin() override { return loopBeginResult; }
    // The counter goes up before the callback, so the callback sees 1 on its first call. A result
    // of 1 ends the worker's loop, which makes an app without a callback finish after one step.
    int MainLoopStep() override {
        ++steps;
        return step ? step(*this) : 1;
    }
    void MainLoopEnd() override { ++loopEnds; }
    // The event must be set before the base call. The base waits for the display lock, and the
    // worker-mode test holds that lock while it waits for this event; setting it afterwards would
    // leave both threads waiting for each other.
    int OnActivate(WindowMessage& m) override {
        activateEntered.Set();
        return Application::OnActivate(m);  // takes the display lock
    }
    // Tests stand in for the window thread's handlers.
    using Application::SetAppActive;
    using Application::SetLastMenuExitTick;

    std::string name;
    int preInitResult = 0;
    int createWindowResult = 0;
    int startupCompleteResult = 0;
    int loopBeginResult = 0;
    std::string logDirectory;  // empty: the hook answers null
    // Atomic because the worker thread counts here in worker mode while the test thread reads the
    // values.
    std::atomic<int> steps{0};
    std::atomic<int> loopEnds{0};
    EventObject activateEntered;
    std::vector<int> terminated;
    std::function<void(TestApp&)> configure;
    std::function<void(TestApp&)> onStartupComplete;
    std::function<void(TestApp&)> mainRoutine;
    std::function<int(TestApp&)> step;
    // A flag instead of a direct call because the start-up log test replaces configure after its
    // arrange step has run. A configure set by arrange would be lost, while the flag survives and
    // is read by the replacement.
    bool canvasTooLarge = false;
};

// A logical screen whose canvas would need more memory than any image may have.
void CanvasTooLarge(TestApp& a) {
    // 60000 x 60000 is 3,600,000,000 pixels, which even at one byte a pixel is more than a signed
    // 32-bit size can hold (2,147,483,647).
    a.windowSettings.SetWidth(60000);
    a.windowSettings.SetHeight(60000);
}

// Puts the process-wide platform state into a known condition before a test and back afterwards,
// so that tests do not depend on their order.
class ApplicationTest : public ::testing::Test {
protected:
    // The old desktop is saved before the default one replaces it. Emptying the queue drops
    // messages an earlier test left behind, such as a WM_QUIT that would end this test's message
    // loop at once.
    void SetUp() override {
        savedDesktop = GetDesktopConfig();
        DesktopConfig d;
        SetDesktopConfig(d);
        DiscardThreadQueue();
    }
    // Runs after an ASSERT has left a test early as well, so a fault or drive type set by that
    // test cannot reach the next one.
    void TearDown() override {
        ResetDirectDrawAdapters();
        SetCreateSurfaceFault(0);
        SetDriveTypeOverride(DRIVE_UNKNOWN);
        SetDesktopConfig(savedDesktop);
        DiscardThreadQueue();
    }
    // Starts the app with its screen canvas all one colour (kCanvasColour); null when it has none.
    static Canvas* StartWithFilledCanvas(TestApp& app) {
        // Null stands for two cases, a failed start and a start without a canvas; callers treat
        // both as a failure. The fill covers 640 x 480, the logical size used when a test sets no
        // other.
        if (app.Initialize() != 0) return nullptr;
        Canvas* canvas = app.display.GetScreenCanvas();
        if (canvas) canvas->GetImage()->FillArgb(0, 0, 640, 480, 0xFF000000u | kCanvasColour);
        return canvas;
    }
    // Holds no alpha byte. The fill adds 0xFF000000, and the checks mask the pixel read with
    // 0xFFFFFF before they compare.
    static constexpr uint32_t kCanvasColour = 0x2468AC;
    // Starts the app and switches it to an exclusive full screen with a flip chain to lose.
    static bool StartInExclusiveFullScreen(TestApp& app) {
        // The setting has to go through configure, since it must be in place before the display
        // opens. The && chain tries the switch after a successful start, and the last term
        // confirms that the mode reached really is exclusive.
        app.configure = [](TestApp& a) { a.engineSettings.SetU8(5, 0); };
        return app.Initialize() == 0 && app.SwitchScreenMode(1, 32, 0) == 0 && app.display.ExclusiveFullScreen();
    }
    // Declared before the scope object that points to it, so it is built first and destroyed last.
    // Swapping the two would leave the dialog service pointing at a destroyed object.
    ScriptedDialogs dialogs;
    ScopedDialogService scopedDialogs{&dialogs};
    DesktopConfig savedDesktop;
};

// Added to the icon in the style of boxes owned by the desktop window instead of the game's
// window: 0x1000 | 0x10000 = 0x11000.
constexpr uint32_t kDesktopOwned = MB_SYSTEMMODAL | MB_SETFOREGROUND;

// The facts are handed to the constructor, so the answer comes from them and not from the machine
// that runs the test. In the Windows API platform id 1 is the Windows 95 line and 2 is Windows NT,
// so the loop expects false, then true.
TEST(ApplicationSystemInfo, SystemKeyHookAsksTheMachinesPlatform) {
    for (uint32_t platformId : {1u, 2u}) {
        auto facts = std::make_unique<testsupport::FakeSystemFacts>();
        facts->os = {platformId, 4, 10, 1998, ""};
        Application app(std::move(facts));
        EXPECT_EQ(app.IsNtPlatform(), platformId == 2);
    }
}

// One row for each way a start can fail. Every row goes through the same checks: exit code, reason
// on stderr, a single Terminate with that code, no window left over, and the expected box or none.
TEST_F(ApplicationTest, StartupFailuresEndWithTheirCodeAndMessage) {
    struct Case {
        const char* name;
        // Runs on a constructed app before Run. Settings that must be changed after the base's
        // PreInitialize are set in a nested configure callback instead.
        std::function<void(TestApp&)> arrange;
        int code;
        const char* message;  // null: no box
        uint32_t style;
        bool fatalAtTerminate = false;  // the failed retry leaves fatal code 2 for Terminate's box
    } cases[] = {
        {"pre-initialise fails", [](TestApp& a) { a.preInitResult = 5; }, 1, nullptr, 0},
        {"started from a CD-ROM", [](TestApp&) { SetDriveTypeOverride(DRIVE_CDROM); }, 2, appmsg::kStartFromHardDisk,
         MB_ICONEXCLAMATION | kDesktopOwned},
        {"256-colour desktop, window only",
         [](TestApp& a) {
             DesktopConfig d;
             d.bitsPerPixel = 8;
             SetDesktopConfig(d);
             a.systemInfo.UpdateScreen();  // the depth is the system information's, read when it was made
             a.configure = [](TestApp& b) { b.windowSettings.SetU8(19, 0); };
         },
         5, appmsg::kNeedHighColour, MB_ICONINFORMATION | kDesktopOwned},
        {"window larger than the desktop, window only",
         [](TestApp& a) {
             DesktopConfig d;
             d.width = 640;
             d.height = 480;
             SetDesktopConfig(d);
             // The monitor list was read when the app was made, under the default desktop, so it
             // has to be read again to see the 640 x 480 one.
             a.monitorList.Enumerate();
             a.configure = [](TestApp& b) { b.windowSettings.SetU8(19, 0); };
         },
         5, appmsg::kNeedLargerScreen, MB_ICONINFORMATION | kDesktopOwned},
        {"no display device, full screen only",
         [](TestApp& a) {
             NoAdapterForTheMonitor();
             a.configure = [](TestApp& b) { b.windowSettings.SetU8(19, 1); };
         },
         5, appmsg::kNoDisplayDevice, MB_ICONHAND | kDesktopOwned},
        {"canvas fails", [](TestApp& a) { a.configure = CanvasTooLarge; }, 7, appmsg::kCanvasFailed,
         MB_ICONHAND | kDesktopOwned},
        {"window hook fails", [](TestApp& a) { a.createWindowResult = 1; }, 8, nullptr, 0},
        {"window class taken",
         [](TestApp& a) {
             // Takes the class name before the app does, so the app's own registration under the
             // same name fails.
             WNDCLASSEXA wc{};
             wc.lpfnWndProc = &DefWindowProcA;
             wc.lpszClassName = a.name.c_str();
             RegisterClassExA(&wc);
         },
         11, appmsg::kWindowFailed, MB_ICONHAND | kDesktopOwned},
        {"no screen mode",
         [](TestApp& a) {
             // Without a canvas every mode needs a primary surface, which cannot be made.
             a.configure = [](TestApp& b) { b.engineSettings.SetU8(5, 0); };
             // With no canvas to fall back on, full screen and window both ask for a primary
             // surface, so the first attempt and the retry fail alike and the start ends with 12.
             SetCreateSurfaceFault(DDSCAPS_PRIMARYSURFACE);
         },
         12, "\x89\xE6\x96\xCA\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s : 5", MB_ICONHAND | kDesktopOwned,
         true},
        {"startup hook fails", [](TestApp& a) { a.startupCompleteResult = 1; }, 13, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each row, placed over the fixture's for this scope, so the number
        // of boxes shown starts at zero.
        ScriptedDialogs local;
        ScopedDialogService scoped(&local);
        {
            TestApp app;
            c.arrange(app);
            // Counted after arrange and before Run, so a difference afterwards can only come from
            // the start itself.
            int windowsBefore = CountWindows();
            testing::internal::CaptureStderr();
            EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), c.code);
            const std::string said = testing::internal::GetCapturedStderr();
            // A desktop's box leaves nothing in a log: the code and its own reason go to stderr.
            const std::string line = "pellmark: the game ended with code " + std::to_string(c.code) + ": ";
            const size_t at = said.find(line);
            ASSERT_NE(at, std::string::npos) << said;
            // Cuts out the reason between the fixed prefix and the line's end. For code 5 the
            // prefix is 38 characters long; if it starts at 0 and the newline is at 60, the reason
            // is the 22 characters from 38 on.
            const std::string why = said.substr(at + line.size(), said.find('\n', at) - at - line.size());
            // The two phrases below are general ones. Finding either means that the failing step
            // gave no explanation of its own.
            EXPECT_NE(why, "it could not start") << "no reason of its own";
            EXPECT_NE(why, "a failure") << "no reason of its own";
            EXPECT_EQ(app.terminated, std::vector<int>{c.code});  // Terminate once, with the code
            EXPECT_EQ(CountWindows(), windowsBefore);             // nothing left behind
            auto shown = local.Shown();
            if (c.message) {
                // Where the retry failed too, two boxes appear in order: first the start's own
                // message, then the one from Terminate with the fatal code.
                ASSERT_EQ(shown.size(), c.fatalAtTerminate ? 2u : 1u);
                if (c.fatalAtTerminate) {
                    // Compares the last three bytes, a two-byte sequence followed by the digit 2,
                    // which is the fatal code. The literal is split because a hex escape takes in
                    // as many hex digits as follow, so \x81F2 in one piece would be read as a
                    // single number.
                    EXPECT_EQ(shown[1].text.substr(shown[1].text.size() - 3),
                              "\x81"
                              "F2");
                }
                EXPECT_EQ(shown[0].text, c.message);
                EXPECT_EQ(shown[0].caption, app.name);
                EXPECT_EQ(shown[0].type, c.style);
                EXPECT_EQ(shown[0].owner, GetDesktopWindow());
            } else {
                EXPECT_TRUE(shown.empty());
            }
            // Also removes the class that the "window class taken" row registered itself.
            UnregisterClassA(app.name.c_str(), nullptr);
        }
        // TearDown runs once after the whole table, so the rows must undo their own changes. A
        // drive type left at CD-ROM, for instance, would end the following rows with 2.
        SetDriveTypeOverride(DRIVE_UNKNOWN);
        SetDesktopConfig(DesktopConfig{});
        ResetDirectDrawAdapters();
        SetCreateSurfaceFault(0);
        DiscardThreadQueue();
    }
}

// With both modes offered, a missing display device is no reason to stop. The player gets a
// warning, the modes offered drop to 0 (window only) and the game opens in a window, whereas the
// full-screen-only row of the table above ends with 5.
TEST_F(ApplicationTest, DeviceListFailureWithBothModesFallsBackToWindow) {
    TestApp app;
    NoAdapterForTheMonitor();
    uint8_t opened = 0;
    // The mode has to be read while the game is up, because Terminate closes the display and
    // PresentMode then gives kOpening again.
    app.onStartupComplete = [&](TestApp& a) { opened = a.display.PresentMode(); };
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, appmsg::kDisplayDeviceWindowOnly);
    EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION | kDesktopOwned);
    EXPECT_EQ(app.windowSettings.ScreenModesOffered(), 0);
    EXPECT_EQ(opened, Display::kWindowed);
}

// The start succeeds, yet the fatal code of the first attempt stays set. It produces a single box
// at Terminate and becomes the result of Run.
TEST_F(ApplicationTest, RetryInAWindowLeavesFatalCodeTwoShownAtTerminate) {
    TestApp app;
    // The first switch (full screen, a flip chain without a canvas) fails; the forced retry in a window succeeds.
    app.configure = [](TestApp& a) {
        a.engineSettings.SetU8(5, 0);
        a.screenState.SetMode(1);
    };
    // Strikes requests for a flip chain. The forced retry in a window does not ask for one, so it
    // goes through while the fault is still active.
    SetCreateSurfaceFault(DDSCAPS_FLIP);
    bool sawFatal = false;
    // Read inside the start-up hook, which shows that the start carried on with the code already
    // set.
    app.onStartupComplete = [&](TestApp& a) { sawFatal = a.FatalErrorCode() == 2; };
    // The forced end the box reports is the process's exit code too, and stderr says why.
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "pellmark: the game ended with code 2: its screen mode could not be switched\n"),
              std::string::npos);
    EXPECT_TRUE(sawFatal);
    auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, std::string("\x97\x5C\x8A\xFA\x82\xB9\x82\xCA\x83G\x83\x89\x81["
                                         "\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xBD\x82\xBD\x82\xDF\x81"
                                         "A\x8B\xAD\x90\xA7\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
                                         "BErrorCode\x81"
                                         "F2"));
    EXPECT_EQ(shown[0].type, MB_ICONHAND | kDesktopOwned);
    // OnTerminate gets the code Run passed to Terminate, which is 0 for a normal end. The fatal
    // code 2 appears in the box, on stderr and in the result of Run.
    EXPECT_EQ(app.terminated, std::vector<int>{0});
}

// Long application names too: the lock's file name must not outgrow the host's limit.
TEST_F(ApplicationTest, SecondInstanceEndsWithThreeAndNoWindow) {
    // A folder of its own, so that finding it empty later proves the lock files are gone.
    testsupport::TempFolder locks;
    SetMutexFolder(locks.Host().c_str());
    // Length 0 stands for the normal name left as it is.
    for (size_t length : {size_t{0}, size_t{254}}) {
        SCOPED_TRACE(length);
        TestApp first;
        // Pads the name with 'n' up to 254 characters. With the 11 characters of "Pellmark DX" in
        // front that makes 265, more than the 255 bytes common file systems allow for one file
        // name.
        if (length) first.name.resize(length, 'n');
        ASSERT_EQ(first.Initialize(), 0);
        HWND firstWindow = first.MainWindow();
        ASSERT_TRUE(IsWindow(firstWindow));
        // Takes the first window out of the foreground and minimises it, so that the checks after
        // the second start can tell whether that start brought it back.
        SetForegroundWindow(nullptr);
        ShowWindow(firstWindow, SW_MINIMIZE);
        {
            TestApp second;
            second.name = first.name;
            // The first instance's windows are part of this count; the second must add none.
            int windows = CountWindows();
            EXPECT_EQ(second.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 3);
            EXPECT_EQ(CountWindows(), windows);
            EXPECT_EQ(second.display.PresentMode(), Display::kOpening);  // never opened
            EXPECT_EQ(second.display.GetDirectDraw(), nullptr);
            // The refused instance still goes through Terminate, with its own code.
            EXPECT_EQ(second.terminated, std::vector<int>{3});
        }
        EXPECT_EQ(GetForegroundWindow(), firstWindow);  // brought forward
        EXPECT_FALSE(IsIconic(firstWindow));
        first.Terminate(0);
        // Needed before the third start uses the same name: a class still registered under it
        // would make that start end with 11 instead of 0.
        UnregisterClassA(first.name.c_str(), nullptr);
        // The lock and its file went with the first instance.
        EXPECT_TRUE(std::filesystem::is_empty(locks.Host()));
        // Starting once more under the same name shows that the lock can be taken again after the
        // first instance ended.
        TestApp third;
        third.name = first.name;
        EXPECT_EQ(third.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    }
    // The folder setting is process-wide and the temporary folder goes away with this test, so
    // later tests must not keep using it.
    SetMutexFolder(nullptr);
}

// The lock is named after the game, so two different games run side by side.
TEST_F(ApplicationTest, InstanceLockCarriesTheGameName) {
    testsupport::TempFolder locks;
    SetMutexFolder(locks.Host().c_str());
    TestApp first;
    ASSERT_EQ(first.Initialize(), 0);
    // Opening succeeds only when a mutex of exactly this name exists, so it proves both that the
    // lock is held and how its name is composed. The handle is a second reference to the mutex and
    // has to be closed, or the mutex would outlive the first app.
    HANDLE held = OpenMutexA(MUTEX_ALL_ACCESS, false, ("Pellmark DX" + first.name).c_str());
    EXPECT_NE(held, nullptr);
    if (held) CloseHandle(held);
    {
        TestApp other;
        EXPECT_EQ(other.Initialize(), 0) << "another game is no second instance";
        other.Terminate(0);
        UnregisterClassA(other.name.c_str(), nullptr);
    }
    first.Terminate(0);
    UnregisterClassA(first.name.c_str(), nullptr);
    SetMutexFolder(nullptr);
}

// Without the lock a second copy could run on the same save folder.
TEST_F(ApplicationTest, InstanceLockThatCannotBeMadeEndsWithOne) {
    testsupport::TempFolder locks;
    // The subfolder is not created, so the lock file cannot be made in it.
    SetMutexFolder((locks.Host() + "/missing").c_str());
    TestApp app;
    const int windows = CountWindows();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(app.terminated, std::vector<int>{1});
    // Not without a word: the start says what stood in the way, on stderr and, for a player who
    // started it from the desktop, in a box.
    EXPECT_NE(said.find("pellmark: " + app.name + " cannot start: "), std::string::npos) << said;
    EXPECT_NE(said.find(locks.Host() + "/missing/pellmark-"), std::string::npos) << said;
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test. The rest of the text names the path and differs from run to run.
    EXPECT_EQ(shown[0].text.rfind(appmsg::kInstanceLockFailed, 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find(locks.Host() + "/missing/pellmark-"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].type, MB_ICONHAND | kDesktopOwned);
    EXPECT_EQ(shown[0].owner, GetDesktopWindow());
    SetMutexFolder(nullptr);
}

// Follows the worker path to its end: WM_CLOSE asks the worker to stop, the loop ends, MainLoopEnd
// runs once, and after that the window is destroyed.
TEST_F(ApplicationTest, WorkerModeEndsThroughWorkerFinishedAndCloseOnlyStops) {
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(0, 1); };
    std::atomic<bool> aliveAfterClose{false};
    std::atomic<uint8_t> boxAnswer{0};
    app.step = [&](TestApp& a) {
        // Confined to the first step so that the question is asked once.
        if (a.steps == 1) {
            // Holding the display lock while the window thread needs it for
            // WM_ACTIVATE must not deadlock a request sent meanwhile.
            LockGuard guard(a.displayLock);
            // Posted, not sent: a send would wait for the handler, which in turn waits for the
            // lock this thread holds.
            PostMessageA(a.MainWindow(), WM_ACTIVATE, 1, 0);
            a.activateEntered.Wait(0xFFFFFFFFu);  // the window thread now waits for the lock
            // The window thread is blocked on the display lock at this moment, so the request must
            // reach it even while it waits there.
            boxAnswer = a.RequestMessageBox(1, "q", 3);
        }
        // Posted after the lock is released, so the window thread can get through WM_ACTIVATE and
        // reach this message.
        PostMessageA(a.MainWindow(), WM_CLOSE, 0, 0);
        while (a.workerThread.ShouldContinue()) a.workerThread.WaitForStopRequest(0xFFFFFFFFu);
        // WM_CLOSE only asked the worker to stop; the window is still there.
        aliveAfterClose = IsWindow(a.MainWindow());
        // 0 would carry the loop on, but the stop request has already arrived, so this stays the
        // only step.
        return 0;
    };
    // The answer has to be in place before Run, since the box opens while Run is under way.
    dialogs.Answer(IDNO);
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(app.steps.load(), 1);
    EXPECT_TRUE(aliveAfterClose.load());
    EXPECT_EQ(app.loopEnds.load(), 1);
    EXPECT_EQ(boxAnswer.load(), 0);  // "no"
    EXPECT_FALSE(app.mainHost.IsAlive());
    EXPECT_EQ(app.terminated, std::vector<int>{0});
    auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Button kind 1 asks for yes and no, and icon 3 is the question mark: 0x20 | 0x04 = 0x24.
    EXPECT_EQ(shown[0].type, MB_ICONQUESTION | MB_YESNO);
}

TEST_F(ApplicationTest, GameThreadReadsMenuStateWhileTheWindowThreadChangesIt) {
    // The menu loop and modal state change on the window thread whenever the user
    // opens a menu; the game thread reads them every frame for the mouse position.
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(0, 1); };
    app.step = [](TestApp& a) {
        // Each change is posted, then awaited while the game thread keeps reading;
        // waiting keeps the end state certain, since the worker's closing send is
        // handled ahead of posted messages.
        for (int i = 0; i < 200; ++i) {
            // Even rounds enter the menu loop and odd rounds leave it. Round 199 is the last and
            // leaves it, which is why the game must not be modal after Run.
            const bool enter = i % 2 == 0;
            PostMessageA(a.MainWindow(), enter ? WM_ENTERMENULOOP : WM_EXITMENULOOP, 0, 0);
            // The waiting loop is the test itself: the state is read here and in
            // UpdateMousePosition just while the window thread is changing it.
            while (a.IsModal() != enter) {
                a.UpdateMousePosition();
                std::this_thread::yield();
            }
        }
        return 1;
    };
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_FALSE(app.IsModal());
}

TEST_F(ApplicationTest, WorkerLoopBeginRefusedSkipsLoopAndEnd) {
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(0, 1); };
    // The window still has to go although the loop never ran, so Run gives 0 and the host is no
    // longer alive.
    app.loopBeginResult = 1;
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(app.steps.load(), 0);
    EXPECT_EQ(app.loopEnds.load(), 0);
    EXPECT_FALSE(app.mainHost.IsAlive());
}

// The box belongs to the main window. Before Initialize there is none, so the call gives 0 and the
// dialog service is not even asked.
TEST_F(ApplicationTest, RequestMessageBoxNeedsTheMainWindow) {
    TestApp app;
    EXPECT_EQ(app.RequestMessageBox(0, "x", 1), 0);
    EXPECT_EQ(dialogs.ShownCount(), 0u);
    ASSERT_EQ(app.Initialize(), 0);
    EXPECT_EQ(app.RequestMessageBox(0, "x", 1), 1);  // the preset answer
    // An answer serves one box: this one is used up by the OK/Cancel question, so the next
    // question falls back to its default button.
    dialogs.Answer(IDCANCEL);
    EXPECT_EQ(app.RequestMessageBox(2, "y", 2), 0);
    // A question whose default is No: with no one to answer it, the answer is No.
    EXPECT_EQ(app.RequestMessageBox(3, "z", 1), 0);
    dialogs.Answer(IDYES);
    EXPECT_EQ(app.RequestMessageBox(3, "z", 1), 1);
    auto shown = dialogs.Shown();
    // Four boxes, because the call made before Initialize showed nothing. Index 2 is therefore the
    // first of the two default-No questions.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].owner, app.MainWindow());
    EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[1].type, MB_ICONINFORMATION | MB_OKCANCEL);
    EXPECT_EQ(shown[2].type, MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2);
    app.Terminate(0);
}

// The style is the sum of a button set and an icon. Kinds 0 to 2 are OK, yes/no and OK/cancel;
// kind 3 is yes/no with the second button as default, so icon 2 gives 0x44 | 0x100 = 0x144. Icon
// values outside 1 to 4, here 0 and 9, add no icon.
TEST(MessageBoxStyle, IconKindsAndButtonSets) {
    struct Case {
        uint8_t icon;
        uint32_t ok, yesNo, okCancel;
    } cases[] = {{1, 0x30, 0x34, 0x31}, {2, 0x40, 0x44, 0x41}, {3, 0x20, 0x24, 0x21},
                 {4, 0x10, 0x14, 0x11}, {0, 0x00, 0x04, 0x01}, {9, 0x00, 0x04, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(MessageBoxStyle(0, c.icon, false), c.ok);
        EXPECT_EQ(MessageBoxStyle(1, c.icon, false), c.yesNo);
        EXPECT_EQ(MessageBoxStyle(2, c.icon, false), c.okCancel);
        EXPECT_EQ(MessageBoxStyle(3, c.icon, false), c.yesNo | MB_DEFBUTTON2);
    }
    // The last argument marks a box owned by the desktop: 0x10 for the icon, plus 0x1000 system
    // modal and 0x10000 set foreground.
    EXPECT_EQ(MessageBoxStyle(0, 4, true), 0x11010u);
}

// The table shows three rules. F10 released is dropped with either flag value. Escape released is
// dropped in full screen (mode 1) and passed in a window (mode 2). With flags 0 other system keys
// are dropped as well, except Alt, F4 and F10 going down. An ordinary WM_KEYDOWN passes in all
// cases tried.
TEST_F(ApplicationTest, PreTranslateDropsSystemKeysByFlagsAndMode) {
    constexpr UINT kUp = WM_SYSKEYUP;
    constexpr UINT kDown = WM_SYSKEYDOWN;
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        // Bit 0 lets system keys pass. The 0x02 row shows that another bit also keeps a key press
        // from being dropped, so "blocked" on the way down means no bit set.
        uint8_t flags;
        uint8_t mode;
        bool dropped;
    } cases[] = {
        {"F10 up, keys pass", kUp, 0x79, 0x01, 2, true},
        {"F10 up, keys blocked", kUp, 0x79, 0x00, 2, true},
        {"Alt up, keys pass", kUp, VK_MENU, 0x01, 2, false},
        {"Alt up, keys blocked", kUp, VK_MENU, 0x00, 2, true},
        {"X down, keys blocked", kDown, 'X', 0x00, 2, true},
        {"Alt down, keys blocked", kDown, VK_MENU, 0x00, 2, false},
        {"F4 down, keys blocked", kDown, 0x73, 0x00, 2, false},
        {"F10 down, keys blocked", kDown, 0x79, 0x00, 2, false},
        {"X down, bit 1 only", kDown, 'X', 0x02, 2, false},
        {"Escape up, full screen", kUp, VK_ESCAPE, 0x01, 1, true},
        {"Escape up, window", kUp, VK_ESCAPE, 0x01, 2, false},
        {"key down, keys blocked", WM_KEYDOWN, 'X', 0x00, 1, false},
    };
    TestApp app;
    // One app serves all rows, so flags and mode are set again before each call. It is not
    // initialised: the decision needs no window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.SetScreenModeFlags(c.flags);
        app.screenState.SetMode(c.mode);
        EXPECT_EQ(app.PreTranslateMessage(MSG{nullptr, c.message, c.key, 0, 0, {0, 0}}), c.dropped);
    }
}

TEST_F(ApplicationTest, ScreenModeRequestPacksItsArguments) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    // Stands in for the real handler to see the packed argument. The answer travels back through
    // the int32 that lParam points to, not through the return value, so 77 shows that the request
    // reads it from there.
    struct Recorder : MessageHandler {
        WPARAM seen = 0;
        int Invoke(WindowMessage& m) override {
            seen = m.wParam;
            *reinterpret_cast<int32_t*>(m.lParam) = 77;
            return 0;
        }
    };
    // The host takes ownership of the handler, so a raw pointer is kept to read the recorded
    // value. It must be read before Terminate.
    auto recorder = std::make_unique<Recorder>();
    Recorder* r = recorder.get();
    app.mainHost.SetMessageHandler(kMsgScreenMode, std::move(recorder));
    EXPECT_EQ(app.RequestScreenMode(1, 16, 0), 77);
    // Mode 1 sits in bits 16 to 23 and depth 16 (0x10) in bits 8 to 15: 0x10000 | 0x1000 =
    // 0x11000. The third argument is 0 and adds nothing.
    EXPECT_EQ(r->seen, 0x00011000u);
    app.Terminate(0);
}

TEST_F(ApplicationTest, FullScreenAndBackRestoresPositionMenuAndSystemMenu) {
    TestApp app;
    app.configure = [](TestApp& a) { a.windowSettings.SetU16(14, 101); };
    ASSERT_EQ(app.Initialize(), 0);
    HWND w = app.MainWindow();
    // The app has to know the menu as well as the window: full screen takes it off the window, and
    // the way back attaches it again from what the app remembers.
    app.SetMenuBar(CreateMenu());
    SetMenu(w, app.MenuBar());
    RECT before{};
    GetWindowRect(w, &before);
    // Moves the window away from where the start placed it, so that coming back to 100, 50 proves
    // that the position was remembered. The size is unchanged and compared later.
    MoveWindow(w, 100, 50, before.right - before.left, before.bottom - before.top, true);
    EXPECT_EQ(app.SwitchScreenMode(2, 32, 0), 0);  // already in a window: nothing happens
    EXPECT_EQ(app.display.PresentMode(), Display::kWindowed);

    ASSERT_EQ(app.SwitchScreenMode(1, 16, 0), 0);
    EXPECT_EQ(app.screenState.Mode(), 1);
    EXPECT_EQ(app.screenState.FullScreenDepth(), 16);
    EXPECT_EQ(GetMenu(w), nullptr);
    // 0x900A0000 is WS_POPUP, WS_VISIBLE, WS_SYSMENU and WS_MINIMIZEBOX: no caption and no border.
    // WS_MINIMIZE is masked out because it is a state and not part of the chosen style.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongPtrA(w, GWL_STYLE)) & ~WS_MINIMIZE, 0x900A0000u);
    EXPECT_TRUE(IsTopmost(w));
    // Moving, sizing and maximising make no sense in full screen, so just these three entries
    // remain. The count of 6 checked after the return shows that the removed ones came back.
    EXPECT_EQ(GetMenuItemIds(GetSystemMenu(w, false)), (std::vector<UINT>{SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
    EXPECT_NE(app.ScreenModeFlags() & 0x08, 0);

    ASSERT_EQ(app.SwitchScreenMode(2, 16, 0), 0);
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.top, 50);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(GetMenu(w), app.MenuBar());
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, false)), 6);
    EXPECT_FALSE(IsTopmost(w));
    // The 16 used in full screen does not survive the return to a window, although 16 was passed
    // for that switch too.
    EXPECT_EQ(app.screenState.FullScreenDepth(), 3);
    EXPECT_FALSE(app.IsSwitchingMode());
    app.Terminate(0);
    // The test made the menu, so it destroys it, after Terminate has finished with it.
    DestroyMenu(app.MenuBar());
}

TEST_F(ApplicationTest, FailedSwitchKeepsTheModeAndShiftsPositiveCodes) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    // Put in place after the start, so the window opens normally and only the switch meets an
    // adapter that will not initialise.
    DirectDrawAdapterInfo refusing = testsupport::Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    refusing.initializeFails = true;
    SetDirectDrawAdapters({refusing});
    // Failures inside the switch are moved up by one: DirectDraw's 1 comes out as 2. That keeps 1
    // free for "there is no main window", which the app without Initialize below gets.
    EXPECT_EQ(app.SwitchScreenMode(1, 32, 0), 2);  // DirectDraw would not open: 1
    EXPECT_EQ(app.screenState.Mode(), 2);
    EXPECT_FALSE(app.IsSwitchingMode());
    ResetDirectDrawAdapters();
    app.Terminate(0);
    TestApp noWindow;
    EXPECT_EQ(noWindow.SwitchScreenMode(1, 32, 1), 1);
}

TEST_F(ApplicationTest, CentringLargerThanWorkAreaGoesToOrigin) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    HWND big = testsupport::OpenPlainWindow("Centre Test", "", 0, 0, 0, 3000, 2000);
    ASSERT_TRUE(app.CentreWindow(big));
    RECT r{};
    GetWindowRect(big, &r);
    // Half of the 1920 wide work area is 960 and half of the window is 1500, so the left edge is
    // -540. It is not raised to 0.
    EXPECT_EQ(r.left, 960 - 1500);  // each half taken first: negative stays for dialogs
    EXPECT_TRUE(IsTopmost(big));
    testsupport::ClosePlainWindow(big, "Centre Test");
    app.Terminate(0);
}

TEST_F(ApplicationTest, SingleThreadCloseDestroysAndTerminateRestoresPower) {
    TestApp app;
    app.configure = [](TestApp& a) {
        a.engineSettings.SetU8(24, 1);
        a.engineSettings.SetU8(25, 1);
        a.engineSettings.SetU8(26, 1);
    };
    // Taken before Run, so the comparison at the end covers everything the start changed and
    // Terminate has to undo.
    PowerState start = GetPowerState();
    // The power settings are in effect between start and Terminate, so they have to be checked
    // from inside the main routine.
    app.mainRoutine = [&](TestApp& a) {
        PowerState p = GetPowerState();
        EXPECT_FALSE(p.screenSaverActive);
        EXPECT_FALSE(p.lowPowerActive);
        EXPECT_FALSE(p.powerOffActive);
        EXPECT_EQ(p.executionState, ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        // In run mode 0 there is no worker to ask, so pumping the posted WM_CLOSE destroys the
        // window at once. In worker mode the same message leaves the window alive.
        PostMessageA(a.MainWindow(), WM_CLOSE, 0, 0);
        a.PumpMessages(true);
        EXPECT_FALSE(a.mainHost.IsAlive());
    };
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    PowerState end = GetPowerState();
    EXPECT_EQ(end.screenSaverActive, start.screenSaverActive);
    EXPECT_EQ(end.lowPowerActive, start.lowPowerActive);
    EXPECT_EQ(end.executionState, start.executionState);
    EXPECT_EQ(app.display.PresentMode(), Display::kOpening);  // closed at Terminate
    EXPECT_EQ(app.display.GetDirectDraw(), nullptr);
}

TEST_F(ApplicationTest, DisplayChangeUpdatesTheDesktopTheSystemInformationReports) {
    TestApp app;
    // WM_DISPLAYCHANGE carries the depth in wParam and the size in lParam, with the height in the
    // upper half: 600 << 16 | 800 = 0x02580320. The handler is called directly, so no window is
    // needed.
    WindowMessage m{nullptr, WM_DISPLAYCHANGE, 16, static_cast<LPARAM>(600u << 16 | 800u), 0};
    app.OnDisplayChange(m);
    EXPECT_EQ(app.systemInfo.BitsPerPixel(), 16);
    EXPECT_EQ(app.systemInfo.ScreenWidth(), 800);
    EXPECT_EQ(app.systemInfo.ScreenHeight(), 600);
    // Starts as true, the opposite of the expected result, so the check fails if the function does
    // not write it.
    bool highColour = true, fits = false;
    WindowMessage eight{nullptr, WM_DISPLAYCHANGE, 8, static_cast<LPARAM>(600u << 16 | 800u), 0};
    app.OnDisplayChange(eight);
    app.CheckDisplayFit(&highColour, &fits);
    EXPECT_FALSE(highColour);
}

// The log is written as the start goes on, so a failed start leaves the sections up to the failing
// step and lacks the later ones. Each row names texts that must occur in order and texts that must
// not occur at all.
TEST_F(ApplicationTest, StartupLogStopsAtTheFailingStepAndIsNotWrittenWhenSwitchedOff) {
    struct Case {
        const char* name;
        uint8_t logSwitch;
        std::function<void(TestApp&)> arrange;
        int code;
        std::vector<const char*> present;  // in the log, in this order
        std::vector<const char*> absent;
    } cases[] = {
        {"switch off", 0, [](TestApp&) {}, 0, {}, {}},
        // Kind 0 without an instance has no DirectInput: the log shows the kind it fell back to.
        {"whole start",
         1,
         [](TestApp&) {},
         0,
         {"< Initialize Start...", "[ System ]", "[ CPU ]", "[ Input Windows API ]", "[ DirectSound ]",
          "[ Window Mode ]", "[ Drive Info ]", " [/] ", "[ Application ]", "[ Process ]", "< Initialize Done..."},
         {"[ DirectInput ]", ":\\"}},
        {"canvas fails", 1, [](TestApp& a) { a.canvasTooLarge = true; }, 7, {"[ CPU ]", "HTT "}, {"JoyStick", "Done"}},
        {"start-up hook fails",
         1,
         [](TestApp& a) { a.startupCompleteResult = 1; },
         13,
         {"[ DirectSound ]", "< GDI >"},
         {"[ Drive Info ]", "Done"}},
    };
    // configure changes the global base folder to the temporary one. The old bytes are kept and
    // copied back after each row, since the temporary folder does not outlive its row.
    char savedBase[kMaxPath];
    std::memcpy(savedBase, gBaseDirectory, sizeof savedBase);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        ScriptedDialogs local;
        ScopedDialogService scoped(&local);
        {
            TestApp app;
            c.arrange(app);
            app.configure = [&](TestApp& a) {
                // A failing ASSERT in the lambda leaves the lambda and not the test. It works here
                // because the lambda returns nothing.
                ASSERT_EQ(SetBaseDirectory(temp.Engine().c_str()), 0);
                a.engineSettings.SetU8(14, c.logSwitch);
                a.engineSettings.SetInputKind(0);
                a.windowSettings.SetU8(21, 1);
                if (a.canvasTooLarge) CanvasTooLarge(a);
            };
            EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), c.code);
            UnregisterClassA(app.name.c_str(), nullptr);
        }
        std::memcpy(gBaseDirectory, savedBase, sizeof savedBase);
        DiscardThreadQueue();
        if (!c.logSwitch) {
            EXPECT_FALSE(temp.HostExists("SYS_LOG.TXT"));
            continue;
        }
        const std::vector<uint8_t> bytes = temp.ReadHostFile("SYS_LOG.TXT");
        const std::string log(bytes.begin(), bytes.end());
        // The search for a piece begins where the previous one was found, which checks the order
        // as well as the presence. A missing piece leaves the position alone, so the remaining
        // ones are still checked.
        size_t at = 0;
        for (const char* piece : c.present) {
            const size_t found = log.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece;
            if (found != std::string::npos) at = found;
        }
        for (const char* piece : c.absent) EXPECT_EQ(log.find(piece), std::string::npos) << piece;
        // Folders as the player finds them on this machine.
        EXPECT_NE(log.find("Directory: " + temp.Host() + "/\r\n"), std::string::npos) << log;
    }
}

// Shows where the log goes: to the base folder when that is also the save folder or when the hook
// gives null, otherwise to the folder the hook names. A folder that does not exist ends the start
// with 6.
TEST_F(ApplicationTest, StartupLogGoesToTheLogFolderOrTheBaseFolder) {
    struct Case {
        const char* name;
        uint8_t saveFolderKind;
        const char* logDirectory;  // below the temp folder; null: the hook answers null
        int code;
        const char* file;  // where SYS_LOG.TXT appears, below the temp folder; null: nowhere
    } cases[] = {
        {"save folder is the base folder", 1, "save\\", 0, "SYS_LOG.TXT"},
        {"own save folder", 0, "save\\", 0, "save/SYS_LOG.TXT"},
        {"hook has no folder", 0, nullptr, 0, "SYS_LOG.TXT"},
        {"log folder missing", 0, "missing\\", 6, nullptr},
    };
    char savedBase[kMaxPath];
    std::memcpy(savedBase, gBaseDirectory, sizeof savedBase);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        // Writing a file brings the save folder into being. No such step is taken for "missing",
        // which is what makes that row fail.
        temp.WriteHostFile("save/keep", std::string("x"));
        ScriptedDialogs local;
        ScopedDialogService scoped(&local);
        {
            TestApp app;
            if (c.logDirectory) app.logDirectory = temp.EnginePath(c.logDirectory);
            app.configure = [&](TestApp& a) {
                ASSERT_EQ(SetBaseDirectory(temp.Engine().c_str()), 0);
                a.engineSettings.SetU8(14, 1);
                a.windowSettings.SetU8(21, c.saveFolderKind);
            };
            EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), c.code);
            if (c.file) {
                EXPECT_TRUE(temp.HostExists(c.file));
                EXPECT_EQ(local.ShownCount(), 0u);
            } else {
                // The log is not quietly written to the base folder instead; the start reports the
                // failure and stops.
                EXPECT_FALSE(temp.HostExists("SYS_LOG.TXT"));
                auto shown = local.Shown();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].text, appmsg::kLogCreateFailed);
                EXPECT_EQ(shown[0].type, MB_ICONHAND | kDesktopOwned);
                EXPECT_EQ(shown[0].owner, GetDesktopWindow());
            }
            UnregisterClassA(app.name.c_str(), nullptr);
        }
        std::memcpy(gBaseDirectory, savedBase, sizeof savedBase);
        DiscardThreadQueue();
    }
}

// A note from before the log is opened goes into its notes section; one from after its last
// section (something play found wrong) goes to its end at once, and none reaches the next game's.
TEST_F(ApplicationTest, NotesAfterStartUpGoToTheEndOfItsLog) {
    char savedBase[kMaxPath];
    std::memcpy(savedBase, gBaseDirectory, sizeof savedBase);
    testsupport::TempFolder temp;
    ScriptedDialogs local;
    ScopedDialogService scoped(&local);
    // Added before any app exists, so the note has to be kept until a log is opened.
    AddStartupNote("before the log");
    {
        TestApp app;
        app.configure = [&](TestApp& a) {
            ASSERT_EQ(SetBaseDirectory(temp.Engine().c_str()), 0);
            a.engineSettings.SetU8(14, 1);
            a.windowSettings.SetU8(21, 1);
        };
        EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
        UnregisterClassA(app.name.c_str(), nullptr);
    }
    std::memcpy(gBaseDirectory, savedBase, sizeof savedBase);
    DiscardThreadQueue();
    // By now the app is gone and the base folder has been put back, yet the note must still find
    // the log that was just finished.
    AddStartupNote("during play");
    const std::vector<uint8_t> bytes = temp.ReadHostFile("SYS_LOG.TXT");
    const std::string log(bytes.begin(), bytes.end());
    const size_t notes = log.find("[ Notes ]\r\nbefore the log\r\n");
    const size_t closing = log.find("< Initialize Done...");
    EXPECT_NE(notes, std::string::npos) << log;
    EXPECT_LT(notes, closing);
    ASSERT_GE(log.size(), 13u);
    // 13 is the 11 characters of "during play" plus CR and LF, so the note is the very last thing
    // in the file.
    EXPECT_EQ(log.substr(log.size() - 13), "during play\r\n");
    NoteStartupLogFinished(nullptr);
}

// Kind 0 asks for DirectInput. When that is not available the start does not fail but changes the
// setting to 1, so later code reads the kind really in use.
TEST_F(ApplicationTest, InputKindZeroWithoutDirectInputFallsBackToPolling) {
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(16, 0); };
    ASSERT_EQ(app.Initialize(), 0);
    EXPECT_EQ(app.engineSettings.InputKind(), 1);
    EXPECT_NE(app.inputManager.GetKeyboard(), nullptr);
    // Kind 1 is not window messages: the button handlers are not installed.
    EXPECT_FALSE(app.mainHost.HasHandler(WM_LBUTTONDOWN));
    EXPECT_TRUE(app.mainHost.HasHandler(WM_ENTERSIZEMOVE));
    // The run mode is 0 here, and the handler for the worker's end is not installed in that mode.
    EXPECT_FALSE(app.mainHost.HasHandler(kMsgWorkerFinished));
    app.Terminate(0);
}

TEST_F(ApplicationTest, FullScreenMenuWindowIsMadeOnceThenShownAgain) {
    TestApp app;
    app.configure = [](TestApp& a) { a.windowSettings.SetU16(14, 101); };
    ASSERT_EQ(app.Initialize(), 0);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    // 0 means the menu window was made. The later call gives -1 because the window already exists
    // and is just shown again, so -1 is not an error here.
    EXPECT_EQ(app.ShowFullScreenMenu(), 0);
    HWND menuWindow = app.menuHost.GetHwnd();
    EXPECT_EQ(GetClassNameA(menuWindow), "PMK DX FullScreenMenu");
    EXPECT_EQ(GetParent(menuWindow), app.MainWindow());
    EXPECT_TRUE(IsWindowVisible(menuWindow));
    EXPECT_NE(GetWindowLongPtrA(menuWindow, GWL_STYLE) & WS_MAXIMIZE, 0);
    // Hiding keeps the window, which is why the handle stays good for the second showing. The
    // switch back to a window destroys it.
    app.mainHost.Send(kMsgHideFullScreenMenu, 0, 0);
    EXPECT_FALSE(IsWindowVisible(menuWindow));
    EXPECT_EQ(app.ShowFullScreenMenu(), -1);
    EXPECT_TRUE(IsWindowVisible(menuWindow));
    // Back to a window: the menu window goes and the bar returns to the main window.
    ASSERT_EQ(app.SwitchScreenMode(2, 0, 0), 0);
    EXPECT_FALSE(IsWindow(menuWindow));
    app.Terminate(0);
}

TEST_F(ApplicationTest, AltReleaseSoonAfterTheMenuClosedOrAfterAnotherKeyDoesNotReopenIt) {
    // A clock set by hand makes the waiting times exact. It starts well above 100, so the earlier
    // tick calculated below stays positive.
    ManualClock clock(50000);
    ScopedClock scoped(&clock);
    TestApp app;
    app.configure = [](TestApp& a) { a.windowSettings.SetU16(14, 101); };
    ASSERT_EQ(app.Initialize(), 0);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    app.SetAppActive(true);
    // The menu closed 100 ms ago, at 49900. The first Alt release comes too soon after that and
    // opens nothing, while the releases at 50200 are 300 ms after it; the limit lies somewhere
    // between.
    app.SetLastMenuExitTick(NowMs() - 100);
    // The host's keys: Alt pressed and released alone, or with Enter between (Alt+Enter).
    constexpr uint8_t kDikAlt = 0x38, kDikReturn = 0x1C;
    auto altAlone = [] {
        platform::KeyEvent(nullptr, kDikAlt, true);
        platform::KeyEvent(nullptr, kDikAlt, false);
    };
    altAlone();
    EXPECT_EQ(app.mainHost.Send(WM_SYSKEYUP, VK_MENU, 0), 0);  // handled, no menu
    EXPECT_FALSE(app.menuHost.IsAlive());
    EXPECT_FALSE(app.InMenuLoop());
    clock.AdvanceMs(200);    // 300 ms since the menu closed
    SetCursorPos(100, 100);  // over the picture
    // Gives the order Alt down, Enter down, Enter up, Alt up. Alt is the last key released but was
    // not used alone, so its release must not open the menu, although enough time has passed by
    // now.
    for (uint8_t key : {kDikAlt, kDikReturn}) platform::KeyEvent(nullptr, key, true);
    for (uint8_t key : {kDikReturn, kDikAlt}) platform::KeyEvent(nullptr, key, false);
    EXPECT_EQ(app.mainHost.Send(WM_SYSKEYUP, VK_MENU, 0), 0);  // Alt+Enter's Alt: no menu
    EXPECT_FALSE(app.menuHost.IsAlive());
    // The same release at the same time now opens the menu, which shows that the key in between
    // was what had prevented it.
    altAlone();
    app.mainHost.Send(WM_SYSKEYUP, VK_MENU, 0);
    EXPECT_TRUE(app.menuHost.IsAlive());
    EXPECT_TRUE(app.InMenuLoop());
    EXPECT_TRUE(app.IsModal());
    app.menuHost.Send(WM_ENTERMENULOOP, 0, 0);
    int x = 0, y = 0;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, 28);                               // onto the menu bar
    EXPECT_EQ(y, app.GetMenuBarHeight() - 20 + 1);  // 20: the menu bar's own height
    app.mainHost.Send(WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(app.InMenuLoop());
    EXPECT_FALSE(app.IsModal());
    EXPECT_FALSE(IsWindowVisible(app.menuHost.GetHwnd()));
    // Leaving the menu loop records the time, 50200 on this clock, from which the next Alt release
    // is measured.
    EXPECT_EQ(app.LastMenuExitTick(), NowMs());
    app.Terminate(0);
}

TEST_F(ApplicationTest, PaintWhileModalCopiesTheScreenCanvasToTheWindow) {
    TestApp app;
    ASSERT_NE(StartWithFilledCanvas(app), nullptr);
    app.BeginModal();  // the game is not drawing: the window thread paints
    app.mainHost.Send(WM_PAINT, 0, 0);
    ScreenFrame frame;
    ASSERT_TRUE(ReadScreen(app.MainWindow(), &frame));
    // Row 10, column 10: in a frame 640 wide that is index 6410.
    EXPECT_EQ(frame.pixels[size_t(frame.width) * 10 + 10] & 0xFFFFFF, kCanvasColour);
    app.EndModal();
    app.Terminate(0);
}

TEST_F(ApplicationTest, AfterASwitchBackTheFirstPresentShowsTheWholePicture) {
    TestApp app;
    Canvas* canvas = StartWithFilledCanvas(app);
    ASSERT_NE(canvas, nullptr);
    canvas->Invalidate(nullptr);
    // This present uses up the invalidated area, so nothing is left marked for drawing. The last
    // present can cover the black only if the switch itself marks the whole picture again.
    ASSERT_EQ(app.display.Present(), 0);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    ASSERT_EQ(app.SwitchScreenMode(2, 32, 0), 0);
    // The window back from full screen holds what the host left there: here, black.
    ASSERT_TRUE(DrawOnScreen(app.MainWindow(), [](uint32_t* pixels, int width, int height) {
        std::fill(pixels, pixels + size_t(width) * size_t(height), 0u);
    }));
    ASSERT_EQ(app.display.Present(), 0);
    ScreenFrame frame;
    ASSERT_TRUE(ReadScreen(app.MainWindow(), &frame));
    // Samples the first pixel, the start of the middle row and the last pixel. For 640 x 480 these
    // are 0, 153600 and 307199.
    for (const size_t at : {size_t(0), size_t(frame.width) * size_t(frame.height) / 2, frame.pixels.size() - 1})
        EXPECT_EQ(frame.pixels[at] & 0xFFFFFF, kCanvasColour) << at;
    app.Terminate(0);
}

TEST_F(ApplicationTest, ModalBracketInFullScreenHandsTheScreenToGdiAndBack) {
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(5, 0); };  // a primary to hand over
    ASSERT_EQ(app.Initialize(), 0);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    // The count is compared with its value before the bracket, since the start and the switch may
    // already have flipped to GDI.
    const int flipsToGdi = app.display.GetDirectDraw()->GetRecord().flipToGdiCalls;
    PowerState before = GetPowerState();
    // The screen saver must be on beforehand, or finding it off inside the bracket would prove
    // nothing.
    ASSERT_TRUE(before.screenSaverActive);
    app.BeginModal();
    EXPECT_TRUE(app.display.GdiAccess());
    EXPECT_EQ(app.display.GetDirectDraw()->GetRecord().flipToGdiCalls, flipsToGdi + 1);
    EXPECT_FALSE(GetPowerState().screenSaverActive);
    EXPECT_FALSE(app.IsRunning());
    EXPECT_TRUE(IsCursorShown());
    app.EndModal();
    EXPECT_FALSE(app.display.GdiAccess());
    EXPECT_TRUE(GetPowerState().screenSaverActive);
    EXPECT_TRUE(app.IsRunning());
    EXPECT_FALSE(app.IsModal());
    app.Terminate(0);
}

TEST_F(ApplicationTest, EndModalKeepsTheCursorTheGameWantsShown) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    MouseDevice* mouse = app.inputManager.GetMouse();
    ASSERT_NE(mouse, nullptr);
    for (bool wish : {false, true}) {
        SCOPED_TRACE(wish);
        // Inside the bracket the cursor shows whatever the wish is. Afterwards it has to follow
        // the wish again, so both values are tried.
        mouse->SetSystemCursorVisible(wish, nullptr, 0);
        app.BeginModal();
        EXPECT_TRUE(IsCursorShown());
        app.EndModal();
        EXPECT_EQ(IsCursorShown(), wish);
    }
    app.Terminate(0);
}

TEST_F(ApplicationTest, WaitModalEndsWhenTheWaitIsEnded) {
    TestApp app;
    app.configure = [](TestApp& a) { a.engineSettings.SetU8(0, 1); };
    std::atomic<int> fromWorker{99};
    // 99 is not a result of WaitModal, so it means that no answer has been given yet.
    app.step = [&](TestApp& a) {
        fromWorker = a.WaitModal(nullptr);  // on the worker: 1 at once
        HWND owner = a.MainWindow();
        // No wait is under way at this point, because the call above came back at once; ending it
        // must do no harm to the rest of the run.
        a.EndWaitModal(&owner);
        return 1;
    };
    EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(fromWorker.load(), 1);

    // On the window thread the wait pumps messages until the worker ends it.
    ManualClock clock;
    ScopedClock scoped(&clock);
    TestApp waiter;
    waiter.configure = [](TestApp& a) { a.engineSettings.SetU8(0, 1); };
    std::atomic<int> waitResult{99};
    std::atomic<bool> ownerDisabled{false};
    // WaitModal waits only when the window thread calls it. A handler for a private message moves
    // the call there, and the pointers let it report to the test.
    struct Waits : MessageHandler {
        TestApp* app;
        std::atomic<int>* result;
        std::atomic<bool>* disabled;
        int Invoke(WindowMessage&) override {
            HWND owner = app->MainWindow();
            *result = app->WaitModal(&owner);
            return 0;
        }
    };
    waiter.onStartupComplete = [&](TestApp& a) {
        auto h = std::make_unique<Waits>();
        h->app = &a;
        h->result = &waitResult;
        h->disabled = &ownerDisabled;
        // Installed in the start-up hook, when the main window exists and the worker's first step
        // has still to post the message.
        a.mainHost.SetMessageHandler(WM_USER + 7, std::move(h));
    };
    waiter.step = [&](TestApp& a) {
        PostMessageA(a.MainWindow(), WM_USER + 7, 0, 0);
        while (!a.InModalWait()) std::this_thread::yield();
        // The wait is announced just before the owner goes disabled: give the main thread a moment.
        for (int i = 0; i < 1000 && IsWindowEnabled(a.MainWindow()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The worker acknowledges once; the main thread waits on until the wait is ended.
        EXPECT_EQ(a.ModalWaitState(), 1);
        // The first call takes the state from 1 to 2 and the second leaves it at 2. Acknowledging
        // does not end the wait, so the result is still 99.
        a.AcknowledgeModalWait();
        a.AcknowledgeModalWait();
        EXPECT_EQ(a.ModalWaitState(), 2);
        EXPECT_EQ(waitResult.load(), 99);
        // Has to be read before EndWaitModal, while the owner is still kept disabled.
        ownerDisabled = !IsWindowEnabled(a.MainWindow());
        HWND owner = a.MainWindow();
        a.EndWaitModal(&owner);
        // Finishing now would end the loop and the wait with WM_QUIT instead.
        while (waitResult.load() == 99) std::this_thread::yield();
        return 1;
    };
    EXPECT_EQ(waiter.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(waitResult.load(), 0);
    EXPECT_TRUE(ownerDisabled.load());

    TestApp single;
    ASSERT_EQ(single.Initialize(), 0);  // run mode 0 from the settings
    // Without a worker thread nobody could end the wait, so the call returns 0 without waiting.
    EXPECT_EQ(single.WaitModal(nullptr), 0);
    single.Terminate(0);
}

TEST_F(ApplicationTest, CentreWindowOverTheMainClientArea) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "Dialog Test";
    RegisterClassExA(&wc);
    HWND dialog = CreateWindowExA(0, "Dialog Test", "", 0, 0, 0, 200, 100, app.MainWindow(), nullptr, nullptr, nullptr);
    RECT client{};
    app.GetClientRectOnScreen(&client);
    ASSERT_TRUE(app.CentreWindow(dialog));
    RECT r{};
    GetWindowRect(dialog, &r);
    // The client area is 640 x 480 and the dialog 200 x 100, so the offsets are 220 and 190 from
    // the client area's corner on the screen.
    EXPECT_EQ(r.left, client.left + ((640 - 200) >> 1));
    EXPECT_EQ(r.top, client.top + ((480 - 100) >> 1));
    EXPECT_FALSE(IsTopmost(dialog));
    ShowWindow(app.MainWindow(), SW_HIDE);  // a hidden parent: centred on the work area, topmost
    ASSERT_TRUE(app.CentreWindow(dialog));
    EXPECT_TRUE(IsTopmost(dialog));
    // The window goes before its class, because a class with a living window cannot be
    // unregistered.
    DestroyWindow(dialog);
    UnregisterClassA("Dialog Test", nullptr);
    app.Terminate(0);
}

TEST_F(ApplicationTest, ActivationInFullScreenRestoresTheSurfacesOrEndsWithFatalOne) {
    TestApp app;
    ASSERT_TRUE(StartInExclusiveFullScreen(app));
    // Sent straight to the host, so the handler has finished when the next line checks its effect.
    app.mainHost.Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(app.IsActive());
    EXPECT_EQ(app.FullScreenLeft(), 0);
    // Lost while away, and restored on return.
    DirectDrawSurface* primary = app.display.GetPrimarySurface();
    SetSurfaceLost(primary, true);
    app.mainHost.Send(WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(app.IsActive());
    EXPECT_EQ(primary->IsLost(), DD_OK);
    EXPECT_EQ(app.FatalErrorCode(), 0);
    // Lost for good, and the surfaces cannot be made again.
    app.mainHost.Send(WM_ACTIVATEAPP, 0, 0);
    SetSurfaceLost(primary, true);
    // Two ways back have to be closed: restoring the surface and, with the fault on the next line,
    // making a new one. With either open the return would succeed and no fatal code would be set.
    SetSurfaceRestoreFails(primary, true);
    SetCreateSurfaceFault(DDSCAPS_PRIMARYSURFACE);
    app.mainHost.Send(WM_ACTIVATEAPP, 1, 0);
    SetCreateSurfaceFault(0);
    EXPECT_TRUE(app.display.FullScreenModeSet());
    EXPECT_EQ(app.FatalErrorCode(), 1);
    // Cleared because Terminate would otherwise show the box for a fatal code.
    app.ClearFatalError();
    app.Terminate(0);
}

// Another program takes the keyboard from an exclusive full screen: the desktop takes the screen
// back, the window goes iconic and the flip chain reads lost; the player comes back and the game
// finds its surfaces restored, without an error.
TEST_F(ApplicationTest, TheScreenTakenBackByTheDesktopIsRestoredOnTheReturn) {
    TestApp app;
    ASSERT_TRUE(StartInExclusiveFullScreen(app));
    DirectDrawSurface* primary = app.display.GetPrimarySurface();
    DirectDrawSurface* back = app.display.GetBackSurface();
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(back, nullptr);
    // Focus changes arrive as messages in this thread's queue, so nothing happens in the app until
    // they are dispatched.
    auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    // The window must have the keyboard first; otherwise taking it away would not be a change.
    HeadlessInput::Focus(app.MainWindow());
    pump();

    HeadlessInput::Focus(nullptr);
    pump();
    EXPECT_FALSE(app.IsActive());
    EXPECT_TRUE(IsIconic(app.MainWindow()));
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);

    HeadlessInput::Focus(app.MainWindow());
    pump();
    EXPECT_TRUE(app.IsActive());
    EXPECT_FALSE(IsIconic(app.MainWindow()));
    EXPECT_EQ(app.FatalErrorCode(), 0);
    // Asked for anew instead of using the pointers from above, since coming back may have replaced
    // the surfaces.
    EXPECT_EQ(app.display.GetPrimarySurface()->IsLost(), DD_OK);
    EXPECT_EQ(app.display.GetBackSurface()->IsLost(), DD_OK);
    EXPECT_EQ(app.display.PresentSurfaces(), 0);
    app.Terminate(0);
    // The headless input state is shared by the process, so the focus set here must not carry over
    // to another test.
    HeadlessInput::Reset();
    DiscardThreadQueue();
}

// Losing activation destroys the menu window but not the menu bar it carried, and leaves the main
// window and the display mode as they are.
TEST_F(ApplicationTest, DeactivationInExclusiveFullScreenOnlyDropsTheMenuWindow) {
    TestApp app;
    app.configure = [](TestApp& a) { a.windowSettings.SetU16(14, 101); };
    ASSERT_EQ(app.Initialize(), 0);
    HMENU bar = CreateMenu();
    app.SetMenuBar(bar);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    ASSERT_TRUE(app.display.ExclusiveFullScreen());
    ASSERT_EQ(app.ShowFullScreenMenu(), 0);
    HWND menuWindow = app.menuHost.GetHwnd();
    app.mainHost.Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(IsWindow(menuWindow));
    EXPECT_EQ(app.FullScreenLeft(), 0);  // the system gives an exclusive mode back itself
    EXPECT_TRUE(app.display.FullScreenModeSet());
    EXPECT_FALSE(IsIconic(app.MainWindow()));
    // The bar survived the menu window and returns to the main window.
    ASSERT_EQ(app.SwitchScreenMode(2, 0, 0), 0);
    EXPECT_EQ(GetMenu(app.MainWindow()), bar);
    app.Terminate(0);
    DestroyMenu(bar);
}

// The same loss is staged in both run modes. In worker mode the handler tries to bring the
// surfaces back, fails and sets fatal code 1; in run mode 0 it leaves them alone and the code
// stays 0.
TEST_F(ApplicationTest, DisplayChangeRestoresSurfacesOnlyInWorkerMode) {
    for (uint8_t runMode : {0, 1}) {
        SCOPED_TRACE(runMode);
        TestApp app;
        app.configure = [runMode](TestApp& a) {
            a.engineSettings.SetU8(0, runMode);
            a.engineSettings.SetU8(5, 0);  // surfaces of DirectDraw, which the change can lose
        };
        std::atomic<uint8_t> fatal{0};
        // The game's side: the display lost its surfaces for good, then the desktop changed.
        auto changeDisplay = [&fatal](TestApp& a) {
            DirectDrawSurface* back = a.display.GetBackSurface();
            ASSERT_NE(back, nullptr);
            // Lost, not restorable and not replaceable: whoever tries to recover must fail, so the
            // fatal code shows whether an attempt was made.
            SetSurfaceLost(back, true);
            SetSurfaceRestoreFails(back, true);
            SetCreateSurfaceFault(DDSCAPS_OFFSCREENPLAIN);
            a.mainHost.Send(WM_DISPLAYCHANGE, 32, 0);
            SetCreateSurfaceFault(0);
            // The pointer is compared before it is used. If the app has given up the old surface
            // it may no longer exist; if it is still in use, it is repaired so that the rest of
            // the run can draw.
            if (a.display.GetBackSurface() == back) {
                SetSurfaceRestoreFails(back, false);
                SetSurfaceLost(back, false);
            }
            // Read before it is cleared. Cleared so that Run ends with 0 in both modes and no box
            // appears.
            fatal = a.FatalErrorCode();
            a.ClearFatalError();
        };
        // Both callbacks are set, and the run mode decides which one is used: the main routine in
        // mode 0, the step in mode 1.
        app.mainRoutine = changeDisplay;
        app.step = [&](TestApp& a) {
            changeDisplay(a);
            return 1;
        };
        EXPECT_EQ(app.Run(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
        EXPECT_EQ(fatal.load(), runMode == 1 ? 1 : 0);
    }
}

// A 1024x576 game in full screen on a monitor of another shape: the picture is fitted between
// bars, and the pointer reads the point drawn under it, both ways (a warp lands on it).
TEST_F(ApplicationTest, FullScreenPointerOnAFittedPictureReadsThePointDrawnUnderIt) {
    struct Case {
        const char* name;
        int width, height;  // the monitor
        // At 1280 x 800 the scale is 1280 / 1024 = 1.25 and the picture 720 high, leaving bars of
        // 40: the point is 640, 40 + 500. At 1280 x 1024 the bars are 152. At 2560 x 1080 the
        // scale is 1080 / 576 = 1.875 and the picture 1920 wide, with side bars of 320: 320 + 960,
        // 750.
        POINT screen;       // where the logical point (512, 400) is drawn
    };
    const Case cases[] = {
        {"bars above and below, 16:10", 1280, 800, {640, 40 + 500}},
        {"tall bars, 5:4", 1280, 1024, {640, 152 + 500}},
        {"bars left and right", 2560, 1080, {320 + 960, 750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DesktopScope desktop;
        // No mode of the game's size: full screen keeps the desktop's and fits the picture.
        desktop.SetMonitors({testsupport::Monitor(0, c.width, c.height, "", {{c.width, c.height, 32, 60}})});
        TestApp app;
        app.configure = [](TestApp& a) {
            a.windowSettings.SetWidth(1024);
            a.windowSettings.SetHeight(576);
        };
        ASSERT_EQ(app.Initialize(), 0);
        app.SetAppActive(true);
        ASSERT_EQ(app.SwitchScreenMode(1, 0, 0), 0);  // at the desktop's depth
        ASSERT_TRUE(app.display.State().stretched);
        SetCursorPos(c.screen.x, c.screen.y);
        app.UpdateMousePosition();
        EXPECT_EQ(app.MousePosition().x, 512);
        EXPECT_EQ(app.MousePosition().y, 400);
        // The reverse direction: the logical point has to give exactly the screen position that
        // was read as that point.
        POINT back{512, 400};
        app.ClientToScreenPoint(&back);
        EXPECT_EQ(back.x, c.screen.x);
        EXPECT_EQ(back.y, c.screen.y);
        ASSERT_EQ(app.SwitchScreenMode(2, 0, 0), 0);
    }
}

TEST_F(ApplicationTest, CursorKeepsItsLogicalPointAcrossSwitches) {
    TestApp app;
    ASSERT_EQ(app.Initialize(), 0);
    app.SetAppActive(true);
    RECT client{};
    app.GetClientRectOnScreen(&client);
    // Places the cursor at the logical point 100, 50. The update that follows stores it, and the
    // switch moves the cursor to where that stored point is drawn in the new mode.
    SetCursorPos(client.left + 100, client.top + 50);
    app.UpdateMousePosition();
    ASSERT_EQ(app.MousePosition().x, 100);
    ASSERT_EQ(app.MousePosition().y, 50);
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    int x = 0, y = 0;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, 100);  // the full-screen picture starts at the screen's origin
    EXPECT_EQ(y, 50);
    // Reads the position again in full screen, so that the switch back starts from a current
    // point.
    app.UpdateMousePosition();
    ASSERT_EQ(app.SwitchScreenMode(2, 0, 0), 0);
    // Asked for again, since the check must use where the client area is after the switch.
    app.GetClientRectOnScreen(&client);
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, client.left + 100);
    EXPECT_EQ(y, client.top + 50);

    // Off the picture: the cursor lands in the window's centre.
    SetCursorPos(client.left - 300, client.top - 300);
    app.UpdateMousePosition();
    ASSERT_EQ(app.SwitchScreenMode(1, 32, 0), 0);
    ASSERT_EQ(app.SwitchScreenMode(2, 0, 0), 0);
    RECT wr{};
    GetWindowRect(app.MainWindow(), &wr);
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, (wr.left + wr.right) / 2);
    EXPECT_EQ(y, (wr.top + wr.bottom) / 2);
    app.Terminate(0);
}

}  // namespace
}  // namespace pmk
