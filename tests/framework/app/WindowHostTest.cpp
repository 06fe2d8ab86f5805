/*
 * Checks how a window host passes a message along, what it does with IME messages and where it
 * places its window. A message goes to the registered handler, then to DefaultHandler, then to
 * DefWindowProcA; a nonzero answer passes it on, while 0 ends the chain there. TracingHost and
 * Handler record their steps in gTrail, which the fixture empties before each test. The placement
 * test creates no window and works on a scripted desktop and monitor list, which it restores at
 * the end.
 */
#include "framework/app/WindowHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/MonitorList.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Icon.h"
#include "platform/win/Message.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {
namespace {

using namespace platform;

std::vector<std::string> gTrail;

// Records only WM_CLOSE and WM_USER, so that other messages the window receives do not disturb the
// trail, and then leaves the decision to the real default handler.
class TracingHost : public AppWindowHost {
public:
    int DefaultHandler(WindowMessage& m) override {
        if (m.message == WM_CLOSE || m.message == WM_USER) gTrail.push_back("default");
        return AppWindowHost::DefaultHandler(m);
    }
};

// Gives a fixed answer: 0 for handled, 1 to pass the message on. It sets the result 5 in both
// cases; the test with answer 0 expects that value back from Send.
struct Handler : MessageHandler {
    int answer;
    explicit Handler(int a) : answer(a) {}
    int Invoke(WindowMessage& m) override {
        gTrail.push_back("handler");
        m.result = 5;
        return answer;
    }
};

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrail.clear();
        WindowDescription d;
        d.className = "Host Test";
        d.title = "t";
        d.clientWidth = 320;
        d.clientHeight = 200;
        d.style = 0x00CA0000;
        ASSERT_EQ(host.Create(nullptr, d, nullptr, true, true), 0);
        // Drops what creation left in the queue, so that the WM_CLOSE test finds WM_QUIT as the
        // first message.
        DiscardThreadQueue();
    }
    // Also runs after a test in which WM_CLOSE has already destroyed the window. Draining the
    // queue keeps a WM_QUIT from reaching the next test, and the class is unregistered last
    // because its window must be gone first.
    void TearDown() override {
        host.Destroy();
        DiscardThreadQueue();
        UnregisterClassA("Host Test", nullptr);
    }
    TracingHost host;
};

TEST_F(WindowHostTest, WindowWithoutIconIdShowsTheProgramsIcon) {
    HostWindow shown;
    ASSERT_TRUE(GetHostWindow(host.GetHwnd(), &shown));
    EXPECT_NE(shown.icon, nullptr);
    EXPECT_EQ(shown.icon, LoadIconA(nullptr, IDI_APPLICATION));
}

TEST_F(WindowHostTest, HandlerThenDefaultThenDefWindowProc) {
    host.SetMessageHandler(WM_CLOSE, std::make_unique<Handler>(1));
    host.Send(WM_CLOSE, 0, 0);  // the handler passes, the default passes, DefWindowProcA destroys
    EXPECT_EQ(gTrail, (std::vector<std::string>{"handler", "default"}));
    EXPECT_FALSE(host.IsAlive());
    MSG m{};
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // post-quit-on-destroy
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(WindowHostTest, HandledMessageStopsWithItsResult) {
    host.SetMessageHandler(WM_CLOSE, std::make_unique<Handler>(1));
    host.SetMessageHandler(WM_CLOSE, std::make_unique<Handler>(0));  // replaces the first
    EXPECT_EQ(host.Send(WM_CLOSE, 0, 0), 5);
    EXPECT_EQ(gTrail, std::vector<std::string>{"handler"});
    EXPECT_TRUE(host.IsAlive());
}

// A handler bound to no object does nothing, yet it ends the chain: the default handler is not
// reached, and WM_CLOSE does not destroy the window.
TEST_F(WindowHostTest, MemberHandlerWithoutObjectCountsAsHandled) {
    host.SetMessageHandler(WM_CLOSE, std::make_unique<MemberMessageHandler<WindowHostTest>>(nullptr, nullptr));
    host.Send(WM_CLOSE, 0, 0);
    EXPECT_TRUE(gTrail.empty());
    EXPECT_TRUE(host.IsAlive());
}

// Checks both the answer and the lParam left behind for DefWindowProcA. WM_IME_SETCONTEXT loses
// the bits 0xC000000F, so 0xFFFFFFFF becomes 0x3FFFFFF0, and is passed on with the reduced value.
// WM_IME_COMPOSITION is passed on when GCS_RESULTSTR is set; with only 0x1 set it stops here.
TEST_F(WindowHostTest, ImeDefaults) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LPARAM lParamAfter;
        int result;
    } cases[] = {
        {WM_IME_STARTCOMPOSITION, 0, 0, 0, 0},
        {WM_IME_COMPOSITION, 0, 0x1, 0x1, 0},
        {WM_IME_COMPOSITION, 0, GCS_RESULTSTR, GCS_RESULTSTR, 1},
        {WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(0xC000000F), 0, 1},
        {WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(0xFFFFFFFF), 0x3FFFFFF0, 1},
        {WM_IME_NOTIFY, IMN_OPENSTATUSWINDOW, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WindowMessage m{&host, c.message, c.wParam, c.lParam, 0};
        EXPECT_EQ(host.DefaultHandler(m), c.result);
        EXPECT_EQ(m.lParam, c.lParamAfter);
    }
    // In full screen the same notification is answered with 0 instead of 1, so it no longer goes
    // on to DefWindowProcA.
    host.fullScreen = true;
    WindowMessage status{&host, WM_IME_NOTIFY, IMN_OPENSTATUSWINDOW, 0, 0};
    EXPECT_EQ(host.DefaultHandler(status), 0);
}

// The names match as a whole and with their case, so neither Button nor EDITOR counts. A null name
// counts as standard.
TEST(WindowHost, StandardControlClassesAreExact) {
    for (const char* n : {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"}) {
        EXPECT_TRUE(IsStandardControlClass(n)) << n;
    }
    EXPECT_TRUE(IsStandardControlClass(nullptr));
    EXPECT_FALSE(IsStandardControlClass("Button"));
    EXPECT_FALSE(IsStandardControlClass("EDITOR"));
}

// A 640x480 client with caption and system menu is a 646x509 frame; the work area is 1920x1040.
TEST(WindowHost, ComputeWindowRectPlacement) {
    DesktopConfig saved = GetDesktopConfig();
    SetDesktopConfig(DesktopConfig{});
    // A null list makes the first cases use the single desktop's work area instead of a monitor
    // record.
    MonitorList* savedList = gMonitorList;
    gMonitorList = nullptr;
    // Half the work area is 960 by 520 and half the frame 323 by 254, as 509 / 2 is cut, so a
    // centred frame starts at 637, 266. From 1500 the frame would end at 2146, past 1920, so mode
    // 1 centres it. A 2400x1800 client needs a 2406x1829 frame; centring would give a negative
    // corner, which is held at 0, 0.
    struct Case {
        const char* name;
        uint8_t mode;
        int client;  // square-ish: width = client, height = client * 3 / 4
        int left, top;
        RECT expected;  // left, top, width, height
    } cases[] = {
        {"mode 0 keeps", 0, 640, -50, -60, {-50, -60, 646, 509}},
        {"mode 1 fits", 1, 640, 100, 200, {100, 200, 646, 509}},
        {"mode 1 unplaced", 1, 640, -1, -1, {960 - 323, 520 - 254, 646, 509}},
        {"mode 1 off the right", 1, 640, 1500, 0, {960 - 323, 520 - 254, 646, 509}},
        {"mode 2 centres", 2, 640, 100, 200, {960 - 323, 520 - 254, 646, 509}},
        {"mode 3 keeps", 3, 640, 5000, 5000, {5000, 5000, 646, 509}},
        {"larger than the work area", 2, 2400, 10, 10, {0, 0, 2406, 1829}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHost host;
        host.SetPlacementMode(c.mode);
        RECT r{};
        host.ComputeWindowRect(&r, c.client, c.client * 3 / 4, 0x00CA0000, 0, false, true, c.left, c.top);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        // right and bottom carry the width and height here, not the far edges: mode 3 at 5000
        // still expects 646.
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // Without WS_SYSMENU a menu never counts, whatever the argument says.
    WindowHost host;
    RECT withMenu{}, noSysMenu{};
    host.ComputeWindowRect(&withMenu, 640, 480, 0x00CA0000, 0, true, false, 0, 0);
    host.ComputeWindowRect(&noSysMenu, 640, 480, 0x00CA0000 & ~WS_SYSMENU, 0, true, false, 0, 0);
    EXPECT_EQ(withMenu.bottom - withMenu.top, 509 + GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(noSysMenu.bottom - noSysMenu.top, 509);
    // With two monitors the monitor list places the window on the monitor it is on.
    DesktopConfig two;
    two.monitors = 2;
    SetDesktopConfig(two);
    MonitorList monitors;
    gMonitorList = &monitors;
    WindowHost placed;
    placed.SetPlacementMode(1);
    RECT r{};
    // The second monitor spans 1920 to 3840. From 2000 the frame ends at 2646 and fits; from 3600
    // it would end at 4246 and does not. Its vertical centre is 540, half of the full 1080 and not
    // of the 1040 used in the cases above.
    placed.ComputeWindowRect(&r, 640, 480, 0x00CA0000, 0, false, true, 2000, 100);
    EXPECT_EQ(r.left, 2000);  // fits on the second monitor: kept
    EXPECT_EQ(r.top, 100);
    placed.ComputeWindowRect(&r, 640, 480, 0x00CA0000, 0, false, true, 3600, 100);
    EXPECT_EQ(r.left, 1920 + 960 - 323);  // off its right edge: centred on that monitor
    EXPECT_EQ(r.top, 540 - 254);
    WindowHost forced;
    forced.SetPlacementMode(2);
    forced.ComputeWindowRect(&r, 640, 480, 0x00CA0000, 0, false, true, 2000, 100);
    EXPECT_EQ(r.left, 1920 + 960 - 323);  // mode 2 forces: centred although it fits
    EXPECT_EQ(r.top, 540 - 254);
    // gMonitorList points at a local, so it must be put back before monitors goes out of scope.
    // The checks above are EXPECTs, which let the test run on to this line even when one fails.
    gMonitorList = savedList;
    SetDesktopConfig(saved);
}

}  // namespace
}  // namespace pmk
