/*
 * Checks how MessageLoopApp::Run picks between the application's main routine and its own message
 * loop, and how messages, accelerators and quit requests pass through that loop and PumpMessages.
 * Tests post messages to a headless window or arm a failure, mostly from the callbacks that Run
 * reaches, then compare what arrived. The evidence is gDispatched, filled by the window procedure,
 * and terminateCodes, filled by the probe application. The thread queue and key state outlive an
 * application object, so they are emptied or reset between uses.
 */
#include "framework/app/MessageLoopApp.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

namespace pmk {
namespace {

using namespace platform;

// Global because a window procedure is a plain function with no fixture to write to. SetUp clears
// it before each test.
std::vector<UINT> gDispatched;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NCCREATE && msg != WM_CREATE && msg != WM_DESTROY && msg != WM_NCDESTROY) {
        gDispatched.push_back(msg);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A stand-in for the game's application: scripted Initialize and main routine.
class ProbeApp : public MessageLoopApp {
public:
    explicit ProbeApp(uint8_t mode) : MessageLoopApp(mode) {}
    int Initialize() override {
        ++initCalls;
        if (onInitialize) onInitialize(*this);
        return initResult;
    }
    void MainRoutine() override {
        ++mainCalls;
        if (onMain) onMain(*this);
    }
    void Terminate(int code) override { terminateCodes.push_back(code); }
    // Returning true keeps a message from being dispatched. The default of swallow matches none of
    // the messages posted here.
    bool PreTranslateMessage(MSG msg) override { return msg.message == swallow; }
    bool TextBoxHasKeyboard() const override { return typing; }
    using MessageLoopApp::SetAcceleratorWindow;

    int initResult = 0;
    int initCalls = 0;
    int mainCalls = 0;
    UINT swallow = 0xFFFFFFFF;
    bool typing = false;
    std::vector<int> terminateCodes;
    std::function<void(ProbeApp&)> onInitialize;
    std::function<void(ProbeApp&)> onMain;
};

class MessageLoopAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "Loop Test";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Loop Test", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Creating a window can produce messages of its own, so the queue is emptied and the log
        // cleared only after the window exists.
        DiscardThreadQueue();
        gDispatched.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        DiscardThreadQueue();
        UnregisterClassA("Loop Test", nullptr);
    }
    HWND window = nullptr;
};

// A nonzero result from Initialize means MainRoutine is not called and Run returns that value,
// such as 13 in the second row. On zero, mode 0 calls MainRoutine once, while mode 1 runs the loop
// instead.
TEST_F(MessageLoopAppTest, InitializeResultDecidesThePath) {
    struct Case {
        const char* name;
        uint8_t mode;
        int init;
        int mainCalls;
        int result;
    } cases[] = {
        {"second instance, single thread", 0, 3, 0, 3},
        {"failure, worker mode", 1, 13, 0, 13},
        {"success, single thread", 0, 0, 1, 0},
        {"success, worker mode", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeApp app(c.mode);
        app.initResult = c.init;
        // Worker mode runs the loop until WM_QUIT; the quit code is not the result.
        app.onInitialize = [](ProbeApp&) { PostQuitMessage(9); };
        app.onMain = [](ProbeApp&) {};
        char cmd[] = "/L x";
        EXPECT_EQ(app.Run(nullptr, nullptr, cmd, 5), c.result);
        EXPECT_EQ(app.initCalls, 1);
        EXPECT_EQ(app.mainCalls, c.mainCalls);
        // The braces make a one-element vector, so this asserts a single Terminate call carrying
        // Initialize's result, on failure as well as success.
        EXPECT_EQ(app.terminateCodes, std::vector<int>{c.init});
        EXPECT_EQ(app.GetCommandLine(), cmd);
        EXPECT_EQ(app.GetShowCommand(), 5);
        // A quit request that no loop has read would still be waiting when the next row starts.
        DiscardThreadQueue();
    }
}

TEST_F(MessageLoopAppTest, WorkerModeLoopDispatchesUntilQuit) {
    ProbeApp app(1);
    app.swallow = WM_USER + 2;
    app.onInitialize = [this](ProbeApp&) {
        PostMessageA(window, WM_USER + 1, 0, 0);
        PostMessageA(window, WM_USER + 2, 0, 0);
        PostMessageA(window, WM_MOUSEMOVE, 0, 0);  // the blocking loop dispatches pointer messages
        PostQuitMessage(0);
        // Posted behind the quit request, this message must stay in the queue: the loop ends at
        // quit, and the final count is 1.
        PostMessageA(window, WM_USER + 3, 0, 0);
    };
    EXPECT_EQ(app.Run(nullptr, nullptr, "", 1), 0);
    EXPECT_EQ(gDispatched, (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE}));
    EXPECT_EQ(CountPostedMessages(), 1);
}

// The cursor's shape is asked for all the same: the script's cursor shows in either mode.
TEST_F(MessageLoopAppTest, PumpWithoutAllThrowsPointerMovesAwayButSetsTheCursor) {
    ProbeApp app(0);
    for (UINT m : {WM_SETCURSOR, WM_NCHITTEST, WM_NCMOUSEMOVE, WM_MOUSEMOVE}) PostMessageA(window, m, 0, 0);
    // Passing false drops the three pointer messages but still takes them off the queue, hence the
    // count of 0 afterwards. Passing true lets WM_MOUSEMOVE through.
    EXPECT_EQ(app.PumpMessages(false), 0);
    EXPECT_EQ(gDispatched, (std::vector<UINT>{WM_SETCURSOR}));
    EXPECT_EQ(CountPostedMessages(), 0);
    gDispatched.clear();
    for (UINT m : {WM_SETCURSOR, WM_MOUSEMOVE}) PostMessageA(window, m, 0, 0);
    EXPECT_EQ(app.PumpMessages(true), 0);
    EXPECT_EQ(gDispatched, (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
}

TEST_F(MessageLoopAppTest, PumpStopsAtQuitAndLaterRunLoopEndsAtOnce) {
    ProbeApp app(1);
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(window, WM_USER + 2, 0, 0);
    PostQuitMessage(0);
    PostMessageA(window, WM_USER + 3, 0, 0);
    // A return of 1 reports that quit was met. The pump has removed the request itself but not
    // WM_USER + 3 behind it, so one message remains.
    EXPECT_EQ(app.PumpMessages(false), 1);
    EXPECT_TRUE(app.QuitSeen());
    EXPECT_EQ(gDispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(CountPostedMessages(), 1);
    // The loop would block in GetMessage if it did not see quit already set.
    EXPECT_EQ(app.Run(nullptr, nullptr, "", 1), 0);
    // Still 1, because the second loop takes nothing from the queue.
    EXPECT_EQ(CountPostedMessages(), 1);
    EXPECT_EQ(app.terminateCodes, std::vector<int>{0});
}

TEST_F(MessageLoopAppTest, AcceleratorTableTakesLowSixteenBitsOfTheId) {
    // The address of this variable acts as the module handle. The resource is registered under it
    // and Run receives the same pointer, so the table is loaded from inside Initialize.
    int anchor = 0;
    RegisterAcceleratorResource(&anchor, 102, {{FVIRTKEY, VK_ESCAPE, 7}});
    ProbeApp app(0);
    app.onInitialize = [this](ProbeApp& a) {
        // 0x10066 is 0x10000 + 0x66, and 0x66 is 102, so the cut id finds the registered table.
        // The failed load of 101 leaves no table behind, so 102 is loaded again for the main
        // routine.
        EXPECT_TRUE(a.LoadAccelerators(0x10066));
        EXPECT_FALSE(a.LoadAccelerators(101));
        EXPECT_EQ(a.GetAcceleratorTable(), nullptr);
        EXPECT_TRUE(a.LoadAccelerators(102));
        a.SetAcceleratorWindow(window);
    };
    app.onMain = [this](ProbeApp& a) {
        ResetKeyState();
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        a.PumpMessages(true);
    };
    app.Run(&anchor, nullptr, "", 1);
    // The accelerator's command, not the key itself, reached the window.
    EXPECT_EQ(gDispatched, std::vector<UINT>{WM_COMMAND});
}

// While a text box has the keyboard the keys that type are its own, Shift or not; chords with
// Ctrl or Alt and the keys that type nothing stay the accelerators'.
TEST_F(MessageLoopAppTest, KeysThatTypeGoToATextBoxPastTheAccelerators) {
    constexpr WPARAM kF1 = 0x70, kMinus = 0xBD;
    int anchor = 0;
    RegisterAcceleratorResource(&anchor, 102,
                                {{FVIRTKEY | FSHIFT, 'V', 1}, {FVIRTKEY | FALT, VK_RETURN, 2}, {FVIRTKEY | FCONTROL, 'S', 3},
                                 {FVIRTKEY, kF1, 4}, {FVIRTKEY | FSHIFT, kMinus, 5}});
    struct Case {
        const char* name;
        bool typing;
        std::vector<int> held;
        UINT message;
        WPARAM key;
        UINT reached;  // the command or the key message itself
    } cases[] = {
        {"Shift+V in a text box", true, {VK_SHIFT}, WM_KEYDOWN, 'V', WM_KEYDOWN},
        {"Shift+minus in a text box", true, {VK_SHIFT}, WM_KEYDOWN, kMinus, WM_KEYDOWN},
        {"Shift+V without one", false, {VK_SHIFT}, WM_KEYDOWN, 'V', WM_COMMAND},
        {"Alt+Enter in a text box", true, {VK_MENU}, WM_SYSKEYDOWN, VK_RETURN, WM_COMMAND},
        {"Ctrl+S in a text box", true, {VK_CONTROL}, WM_KEYDOWN, 'S', WM_COMMAND},
        {"F1 in a text box", true, {}, WM_KEYDOWN, kF1, WM_COMMAND},
    };
    ProbeApp app(0);
    app.onInitialize = [this](ProbeApp& a) {
        EXPECT_TRUE(a.LoadAccelerators(102));
        a.SetAcceleratorWindow(window);
    };
    app.onMain = [&](ProbeApp& a) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Modifiers must be in place before the pump runs, since accelerator matching reads
            // them from the key state and not from the posted message.
            ResetKeyState();
            for (int vk : c.held) SetKeyDown(vk, true);
            a.typing = c.typing;
            gDispatched.clear();
            PostMessageA(window, c.message, c.key, 0);
            a.PumpMessages(true);
            // ASSERT_FALSE leaves just this lambda, before an empty vector is indexed. Messages
            // after the first do not affect the row.
            ASSERT_FALSE(gDispatched.empty());
            EXPECT_EQ(gDispatched[0], c.reached);
        }
        ResetKeyState();
    };
    app.Run(&anchor, nullptr, "", 1);
}

TEST_F(MessageLoopAppTest, GetMessageErrorShowsTheLoopBoxAndEndsNormally) {
    struct Case {
        const char* title;
        std::string caption;
    } cases[] = {{nullptr, "\x83G\x83\x89\x81["}, {"Game", "Game"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        struct TitledApp : ProbeApp {
            const char* title;
            explicit TitledApp(const char* t) : ProbeApp(1), title(t) {}
            const char* GetTitle() const override { return title; }
        } app(c.title);
        ScriptedDialogs dialogs;
        // Declared after dialogs so that it is destroyed first, while the service it was given
        // still exists.
        ScopedDialogService scoped(&dialogs);
        // Armed from Initialize so that the failure meets the loop's first GetMessage. No quit is
        // posted, so the error alone has to end the loop.
        app.onInitialize = [](ProbeApp&) { FailNextGetMessage(); };
        EXPECT_EQ(app.Run(nullptr, nullptr, "", 1), 0);
        EXPECT_EQ(app.terminateCodes, std::vector<int>{0});
        auto shown = dialogs.Shown();
        ASSERT_EQ(shown.size(), 1u);
        // "GetMessage()でエラーが発生しました"
        EXPECT_EQ(shown[0].text,
                  "GetMessage()\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD");
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].type, MB_ICONHAND | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        EXPECT_EQ(shown[0].owner, GetDesktopWindow());
    }
}

}  // namespace
}  // namespace pmk
