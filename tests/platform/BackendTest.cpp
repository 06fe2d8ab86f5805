/*
 * Checks the boundary between the Win32-style window, input and sound calls and the backend behind
 * them, using the headless host. The calls go in on one side, and queries such as GetHostWindow,
 * GetPresentedFrame and GetHostCursor show what reached the host. In the other direction,
 * HeadlessInput injects desktop events and a window procedure records the messages they cause.
 * Window, cursor and input state is shared by the process, so the tests reset what they change.
 */
#include "platform/backend/Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/dsound/DirectSound.h"
#include "platform/win/Cursor.h"
#include "platform/win/Ime.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/PlainWindow.h"

namespace platform {
namespace {

// A caption makes the client area differ from the outer frame, so the test can tell the two
// rectangles apart.
constexpr uint32_t kFramed = WS_CAPTION | WS_SYSMENU;

// Opens a framed, visible window for each test and afterwards closes it and resets the input and
// IME state, which would otherwise carry over into the next test.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Position 10, 20 and size 300 by 200 put the frame's right edge at 310 and its bottom at
        // 220.
        window_ = pmk::testsupport::OpenPlainWindow("Backend Test", "first", kFramed | WS_VISIBLE, 10, 20, 300, 200);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        pmk::testsupport::ClosePlainWindow(window_, "Backend Test");
        HeadlessInput::Reset();
        ResetImeState();
    }

    // Reads the host's present view of the window afresh, so it must be called again after a
    // change. A window the host does not know fails the test but still returns a default
    // HostWindow.
    HostWindow Host() {
        HostWindow h;
        EXPECT_TRUE(GetHostWindow(window_, &h));
        return h;
    }

    HWND window_ = nullptr;
};

TEST_F(BackendTest, TopLevelWindowChangesReachTheHost) {
    HostWindow created = Host();
    EXPECT_EQ(created.title, "first");
    EXPECT_TRUE(created.visible);
    EXPECT_EQ(created.frame.left, 10);
    EXPECT_EQ(created.frame.bottom, 220);
    RECT client{};
    GetClientRect(window_, &client);
    // Only sizes are compared, because GetClientRect gives a rectangle that starts at 0, 0.
    EXPECT_EQ(created.client.right - created.client.left, client.right);
    EXPECT_EQ(created.client.bottom - created.client.top, client.bottom);

    // The changes build on each other in one window. The minimised case expects the window still
    // to count as visible, so hiding comes last. In the move, 5 + 400 gives the right edge 405 and
    // 6 + 300 the bottom 306.
    struct Case {
        const char* name;
        std::function<void(HWND)> change;
        std::function<bool(const HostWindow&)> seen;
    } cases[] = {
        {"retitled", [](HWND w) { SetWindowTextA(w, "second"); },
         [](const HostWindow& h) { return h.title == "second"; }},
        {"moved", [](HWND w) { MoveWindow(w, 5, 6, 400, 300, true); },
         [](const HostWindow& h) { return h.frame.left == 5 && h.frame.right == 405 && h.frame.bottom == 306; }},
        {"topmost", [](HWND w) { SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         [](const HostWindow& h) { return (h.exStyle & WS_EX_TOPMOST) != 0; }},
        {"made borderless", [](HWND w) { SetWindowLongPtrA(w, GWL_STYLE, WS_POPUP | WS_VISIBLE); },
         [](const HostWindow& h) { return h.style == (WS_POPUP | WS_VISIBLE); }},
        {"minimised", [](HWND w) { ShowWindow(w, SW_MINIMIZE); },
         [](const HostWindow& h) { return h.minimized && h.visible; }},
        {"hidden", [](HWND w) { ShowWindow(w, SW_HIDE); }, [](const HostWindow& h) { return !h.visible; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(window_);
        EXPECT_TRUE(c.seen(Host()));
    }

    HWND child =
        CreateWindowExA(0, "Backend Test", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window_, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(GetHostWindow(child, nullptr));  // drawn inside its parent, not a host window
    DestroyWindow(window_);
    EXPECT_FALSE(GetHostWindow(window_, nullptr));
}

TEST_F(BackendTest, PresentedFrameIsTheHostsOwnCopy) {
    // Two rows of three pixels, each row padded to 16 bytes.
    std::vector<uint32_t> picture = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xBEEF};
    // The view is pixels, width, height and bytes per row. 16 bytes hold four pixels of which
    // three are shown, so 0xDEAD and 0xBEEF must not turn up in the frame.
    GetBackend().PresentFrame(window_, {picture.data(), 3, 2, 16});
    // Changed after the present: the frame must still begin with 1, which shows that the host does
    // not refer back to this buffer.
    picture[0] = 99;
    HeadlessFrame frame;
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(frame.pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    // Rows shorter than the width would be read past; such a frame is not taken.
    GetBackend().PresentFrame(window_, {picture.data(), 3, 2, 8});
    // Three pixels need 12 bytes and the row claims 8. The picture's first pixel is 99 by now, so
    // reading 1 proves that the earlier frame is still the one held.
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    EXPECT_EQ(frame.pixels[0], 1u);

    // The frame held is read again without a copy; a newer one, of this window or another, is copied.
    GetBackend().PresentFrame(window_, {picture.data(), 3, 2, 16});
    // The same HeadlessFrame is passed in again, still holding the older picture, and must be
    // brought up to date.
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    EXPECT_EQ(frame.pixels[0], 99u);
    HWND other = CreateWindowExA(0, "Backend Test", "", kFramed | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    std::vector<uint32_t> otherPicture(6, 42);
    // Presented twice because the first window has also had two frames accepted. A count of frames
    // alone could then not tell the two windows' pictures apart, and the frame held would wrongly
    // be kept.
    for (int i = 0; i < 2; ++i) GetBackend().PresentFrame(other, {otherPicture.data(), 3, 2, 12});
    ASSERT_TRUE(GetPresentedFrame(other, &frame));
    EXPECT_EQ(frame.pixels, otherPicture);
    DestroyWindow(other);

    // The presented frame goes away with its window.
    DestroyWindow(window_);
    EXPECT_FALSE(GetPresentedFrame(window_, nullptr));
}

// Rows a present leaves out stay as the last picture had them, and the picture's rows can be read
// back only at its own size.
TEST_F(BackendTest, RowsLeftOutStayAndReadBack) {
    std::vector<uint32_t> first = {1, 2, 3, 4, 5, 6}, second(6, 77);
    GetBackend().PresentFrame(window_, {first.data(), 3, 2, 12});
    FrameView lower{second.data(), 3, 2, 12};
    // Marks only row 1 as changed. The buffer holds 77 in row 0 too, so a 77 there would show that
    // the mark was ignored.
    lower.firstChanged = 1;
    lower.changedRows = 1;
    GetBackend().PresentFrame(window_, lower);
    HeadlessFrame frame;
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    EXPECT_EQ(frame.pixels, (std::vector<uint32_t>{1, 2, 3, 77, 77, 77}));

    // Read into rows padded to 16 bytes: the padding is left alone.
    std::vector<uint32_t> out(8, 0xAB);
    // Asks for a 3 by 2 picture, two rows from row 0, into rows of 16 bytes. The fourth pixel of
    // each row is padding and keeps 0xAB.
    ASSERT_TRUE(GetBackend().ReadPresentedRows(window_, 3, 2, 0, 2, out.data(), 16));
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 2, 3, 0xAB, 77, 77, 77, 0xAB}));
    // A refused read must not write anything, so the buffer is compared with this filler after
    // each case. Rows past the end means first row 1 plus 2 rows in a picture of 2.
    const std::vector<uint32_t> untouched(8, 0xCD);
    struct Case {
        const char* what;
        HWND hwnd;
        int width, height, first, rows;
    } cases[] = {
        {"another width", window_, 2, 2, 0, 1},  {"another height", window_, 3, 3, 0, 1},
        {"rows past the end", window_, 3, 2, 1, 2}, {"a row before the first", window_, 3, 2, -1, 1},
        {"a window never shown", nullptr, 3, 2, 0, 1},
    };
    for (const Case& c : cases) {
        out = untouched;
        EXPECT_FALSE(GetBackend().ReadPresentedRows(c.hwnd, c.width, c.height, c.first, c.rows, out.data(), 16))
            << c.what;
        EXPECT_EQ(out, untouched) << c.what;
    }
}

TEST_F(BackendTest, CursorAndInputMethodReachTheHost) {
    bool visible = false;
    EXPECT_EQ(GetHostCursor(&visible), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(visible);
    ShowCursor(false);
    GetHostCursor(&visible);
    EXPECT_FALSE(visible);
    // ShowCursor keeps a count, and the cursor shows while it is 0 or more. The first hide made it
    // -1, this one makes it -2, and one show brings it only to -1. The second show reaches 0.
    ShowCursor(false);
    ShowCursor(true);
    GetHostCursor(&visible);
    EXPECT_FALSE(visible);  // the count is still below 0
    ShowCursor(true);
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_EQ(GetHostCursor(&visible), LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_TRUE(visible);

    // The test looks at the increase, since earlier moves may already have been counted.
    uint32_t warps = GetCursorWarpCount();
    SetCursorPos(7, 8);
    EXPECT_EQ(GetCursorWarpCount(), warps + 1);
    HeadlessInput::MoveMouse(9, 9);  // the user's move is no warp
    EXPECT_EQ(GetCursorWarpCount(), warps + 1);

    HIMC himc = ImmGetContext(window_);
    ASSERT_NE(himc, nullptr);
    ImmSetOpenStatus(himc, true);
    EXPECT_TRUE(IsHostImeOpen(window_));
    ImmSetOpenStatus(himc, false);
    EXPECT_FALSE(IsHostImeOpen(window_));
    ImmReleaseContext(window_, himc);
}

// The window procedure is a plain function without captures, so its record has to live outside the
// test.
std::vector<MSG> gArrived;

// Records and then passes on to the default handling, which window creation and the follow-up
// messages depend on.
LRESULT Arrive(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    gArrived.push_back({hwnd, msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The main window's handlers are reached only through messages a backend posts from what the desktop
// does: each message the engine handles comes from the event that causes it, injected here as the
// headless host's input.
TEST(HostEventMessages, EachHandledMessageComesFromItsDesktopEvent) {
    // These are scan codes, while the messages carry virtual keys: 0x1E must arrive as 'A' and
    // 0x38 as VK_MENU.
    constexpr uint8_t kDikA = 0x1E, kDikAlt = 0x38;
    // A popup without a border has its client area at the window's own corner, so the points a few
    // pixels further in lie on the client.
    constexpr int kLeft = 100, kTop = 80;
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &Arrive;
    wc.lpszClassName = "Host Event Test";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "Host Event Test", "host events", WS_POPUP | WS_VISIBLE, kLeft, kTop, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    HeadlessInput::Reset();
    // The order matters: the second case repeats the focus of the first, the third takes it away,
    // and the fourth gives it back and leaves it with the window for the cases after it.
    struct Case {
        const char* name;
        std::function<void()> event;
        // 0 stands for an event that must not bring a WM_ACTIVATEAPP; other messages are then
        // ignored.
        UINT message;
        WPARAM wParam;  // checked unless ~0
    } cases[] = {
        {"the keyboard comes to the window: the program is active", [w] { HeadlessInput::Focus(w); }, WM_ACTIVATEAPP, 1},
        {"the keyboard comes again: it stays active", [w] { HeadlessInput::Focus(w); }, 0, 0},
        {"the keyboard goes elsewhere", [] { HeadlessInput::Focus(nullptr); }, WM_ACTIVATEAPP, 0},
        {"the window is activated", [w] { HeadlessInput::Focus(w); }, WM_ACTIVATE, 1},
        {"the pointer comes over the client", [w] { HeadlessInput::MoveMouseOver(w, kLeft + 5, kTop + 5); },
         WM_SETCURSOR, WPARAM(~0)},
        {"the program puts the pointer on the client", [] { SetCursorPos(kLeft + 7, kTop + 9); }, WM_SETCURSOR,
         WPARAM(~0)},
        {"a key goes down", [w] { HeadlessInput::KeyDown(w, kDikA); }, WM_KEYDOWN, 'A'},
        {"and up", [w] { HeadlessInput::KeyUp(w, kDikA); }, WM_KEYUP, 'A'},
        {"Alt goes down", [w] { HeadlessInput::KeyDown(w, kDikAlt); }, WM_SYSKEYDOWN, VK_MENU},
        {"and up", [w] { HeadlessInput::KeyUp(w, kDikAlt); }, WM_SYSKEYUP, VK_MENU},
        {"the wheel turns", [w] { HeadlessInput::MouseWheel(w, 120); }, WM_MOUSEWHEEL, WPARAM(120) << 16},
        {"the left button", [w] { HeadlessInput::MouseButton(w, 0, true); }, WM_LBUTTONDOWN, WPARAM(~0)},
        {"released", [w] { HeadlessInput::MouseButton(w, 0, false); }, WM_LBUTTONUP, WPARAM(~0)},
        {"the right button", [w] { HeadlessInput::MouseButton(w, 1, true); }, WM_RBUTTONDOWN, WPARAM(~0)},
        {"released", [w] { HeadlessInput::MouseButton(w, 1, false); }, WM_RBUTTONUP, WPARAM(~0)},
        {"the middle button", [w] { HeadlessInput::MouseButton(w, 2, true); }, WM_MBUTTONDOWN, WPARAM(~0)},
        {"released", [w] { HeadlessInput::MouseButton(w, 2, false); }, WM_MBUTTONUP, WPARAM(~0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queue and record are emptied before the event, so a message left from the previous case
        // cannot satisfy this one.
        DiscardThreadQueue();
        gArrived.clear();
        c.event();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        const bool activation = std::any_of(gArrived.begin(), gArrived.end(),
                                            [](const MSG& a) { return a.message == WM_ACTIVATEAPP; });
        if (c.message == 0) {
            EXPECT_FALSE(activation);
            continue;
        }
        // One match is enough, since an event may cause several messages: gaining the focus brings
        // both WM_ACTIVATEAPP and WM_ACTIVATE. For WM_SETCURSOR the low word of lParam is the
        // hit-test code, and 1 means the client area. The wheel's 120 sits in the high word of
        // wParam, with no keys held in the low word.
        EXPECT_TRUE(std::any_of(gArrived.begin(), gArrived.end(), [&](const MSG& a) {
            return a.hwnd == w && a.message == c.message && (c.wParam == WPARAM(~0) || a.wParam == c.wParam) &&
                   (c.message != WM_SETCURSOR || (a.lParam & 0xFFFF) == 1);
        }));
    }
    HeadlessInput::Reset();
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(w);
    UnregisterClassA("Host Event Test", nullptr);
}

TEST(BackendAudio, OutputIsOpenWhileAnInitialisedObjectLives) {
    IDirectSound* first = nullptr;
    IDirectSound* second = nullptr;
    ASSERT_EQ(CoCreateDirectSound(&first), DS_OK);
    ASSERT_EQ(CoCreateDirectSound(&second), DS_OK);
    EXPECT_FALSE(IsAudioOutputOpen());  // made, not initialised
    ASSERT_EQ(first->Initialize(nullptr), DS_OK);
    EXPECT_TRUE(IsAudioOutputOpen());
    ASSERT_EQ(second->Initialize(nullptr), DS_OK);
    // The second object is initialised too, so letting go of the first must not close the output
    // they share. Only the last release does.
    first->Release();
    EXPECT_TRUE(IsAudioOutputOpen());
    second->Release();
    EXPECT_FALSE(IsAudioOutputOpen());
}

}  // namespace
}  // namespace platform
