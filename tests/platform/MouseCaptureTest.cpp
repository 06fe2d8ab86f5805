/*
 * Tests that one window at a time holds the mouse and that the holder is told when it loses it.
 * Recording notes each WM_CAPTURECHANGED in gChanges, where hwnd is the loser. The host's view,
 * GetHostMouseCapture, has to change together with GetCapture.
 */
#include "platform/win/MouseCapture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Message.h"

namespace platform {
namespace {

std::vector<MSG> gChanges;

LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CAPTURECHANGED) gChanges.push_back({hwnd, msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(MouseCapture, OneHolderToldWhenItLosesTheMouse) {
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &Recording;
    wc.lpszClassName = "Capture Test";
    RegisterClassExA(&wc);
    HWND a = CreateWindowExA(0, "Capture Test", "a", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "Capture Test", "b", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Drops whatever creating the windows may have left.
    gChanges.clear();

    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(GetHostMouseCapture(), a);
    // Nobody held the mouse before, so nobody is told.
    EXPECT_TRUE(gChanges.empty());

    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(gChanges.size(), 1u);
    EXPECT_EQ(gChanges[0].hwnd, a);
    // The message names the window that takes over.
    EXPECT_EQ(gChanges[0].lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(GetHostMouseCapture(), b);

    EXPECT_TRUE(ReleaseCapture());
    ASSERT_EQ(gChanges.size(), 2u);
    EXPECT_EQ(gChanges[1].hwnd, b);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetHostMouseCapture(), nullptr);
    // With no holder left there is nothing to release.
    EXPECT_FALSE(ReleaseCapture());

    // A destroyed holder holds nothing, and a dead window cannot take the mouse.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
    // Null here means both that nobody held the mouse and that the dead window did not get it.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    ReleaseCapture();
    DestroyWindow(b);
    DiscardThreadQueue();
    UnregisterClassA("Capture Test", nullptr);
}

}  // namespace
}  // namespace platform
