/*
 * Checks how a screen cursor position becomes a logical game position plus an edge code, in a
 * window and in full screen, and what leaving the picture does to the buttons, the system cursor
 * and the menu strip. Tests move the headless cursor, call UpdateMousePosition as a frame would,
 * then read the position, the edge and the messages recorded by the fake host. A coordinate of -1
 * means no position, and -2 means a margin beside the picture. Edge codes follow the numeric
 * keypad: 7 8 9 above, 4 and 6 at the sides, 1 2 3 below, 0 for none. State carries over between
 * updates, so the order of moves and updates matters.
 */
#include "framework/input/LogicalMousePosition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"

namespace pmk {
namespace {

// Answers from plain fields that a test may change between updates. The defaults give a 640 x 480
// window in screen mode 2 without a menu.
struct Host : MousePositionHost {
    bool active = true;
    bool menuOrModal = false;
    bool modal = false;
    bool iconic = false;
    uint8_t screenMode = 2;
    uint16_t logicalW = 640;
    uint16_t logicalH = 480;
    uint32_t menuId = 0;
    uint8_t menuKind = 0;
    uint8_t keyMode = 0;
    uint16_t menuDelay = 0;
    int32_t menuBarHeight = 20;
    bool menuShown = false;
    PictureGeometry geometry;
    uint8_t driverKind = 0;
    // Rises on BeginGdiAccess and falls on EndGdiAccess, so 0 means that the calls are balanced.
    int gdi = 0;
    std::vector<std::pair<platform::UINT, platform::WPARAM>> sent;
    platform::RECT client{100, 50, 740, 530};  // 640 x 480 at (100, 50)
    // Not owned, and null in tests that need no mouse device; SendToMainWindow checks for that.
    MouseDevice* mouse = nullptr;

    bool IsActive() const override { return active; }
    bool InMenuOrModal() const override { return menuOrModal; }
    bool IsModal() const override { return modal; }
    bool IsIconic() const override { return iconic; }
    uint8_t GetScreenMode() const override { return screenMode; }
    uint16_t GetLogicalWidth() const override { return logicalW; }
    uint16_t GetLogicalHeight() const override { return logicalH; }
    uint32_t GetMenuResourceId() const override { return menuId; }
    uint8_t GetFullScreenMenuKind() const override { return menuKind; }
    uint8_t GetSystemKeyMode() const override { return keyMode; }
    uint16_t GetMenuShowDelay() const override { return menuDelay; }
    int32_t GetMenuBarHeight() const override { return menuBarHeight; }
    bool IsFullScreenMenuShown() const override { return menuShown; }
    void SetFullScreenMenuShown(bool shown) override { menuShown = shown; }
    PictureGeometry GetPictureGeometry() const override { return geometry; }
    uint8_t GetDisplayDriverKind() const override { return driverKind; }
    void BeginGdiAccess() override { ++gdi; }
    void EndGdiAccess() override { --gdi; }
    void SendToMainWindow(platform::UINT message, platform::WPARAM wParam) override {
        sent.emplace_back(message, wParam);
        // The window thread's handler for the cursor message.
        if (message == kMsgShowSystemCursor && mouse) mouse->ShowSystemCursor(wParam != 0);
    }
    platform::RECT GetClientRectOnScreen() const override { return client; }
    void ScreenToClient(platform::POINT* p) const override {
        p->x -= client.left;
        p->y -= client.top;
    }
    void ClientToScreen(platform::POINT* p) const override {
        p->x += client.left;
        p->y += client.top;
    }
    MouseDevice* GetMouse() const override { return mouse; }
};

// A 4:3 picture of 640 x 480 stretched to 1440 x 1080 in the middle of a
// 1920 x 1080 screen: margins of 240 on the left and right.
PictureGeometry Stretched16By9() {
    PictureGeometry g;
    g.outputWidth = 1920;
    g.outputHeight = 1080;
    g.pictureWidth = 640;
    g.pictureHeight = 480;
    g.stretched = true;
    // The height limits the fit: 1080 / 480 = 2.25, so the width is 640 * 2.25 = 1440 and (1920 -
    // 1440) / 2 = 240 is left on each side.
    g.fitLeft = 240;
    g.fitTop = 0;
    g.fitWidth = 1440;
    g.fitHeight = 1080;
    return g;
}

class LogicalMouseTest : public ::testing::Test {
protected:
    // The cursor and the input source are process-wide, so each test starts by clearing what an
    // earlier one left.
    void SetUp() override {
        platform::ResetCursorState();
        platform::ResetInputSource();
    }
    void TearDown() override { platform::ResetCursorState(); }
    // Declared before the host, which points at it in some tests.
    MessageMouse messageMouse_;
    Host host_;
    // Works through the address of host_, so it is declared after it and destroyed before it.
    LogicalMousePosition mouse_{&host_};
};

// A tap and a move after it before the frame (a touchpad's tap, then the finger going on): that
// frame reads the pointer where the press was, so the click is on what was under it; the next
// frame follows the pointer. In the window and fitted to the full screen alike.
TEST_F(LogicalMouseTest, AFrameAfterAPressReadsThePointerWhereItWasPressed) {
    struct Case {
        const char* name;
        uint8_t screenMode;
        int pressX, pressY, laterX, laterY;
        MousePoint atPress, later;
    };
    const Case cases[] = {
        {"window", 2, 300, 250, 400, 330, {200, 200}, {300, 280}},
        {"full screen, fitted", 1, 960, 540, 1140, 540, {320, 240}, {400, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the input of the previous row, so that the press read below is the one made in
        // this row.
        platform::ResetInputSource();
        host_.screenMode = c.screenMode;
        host_.geometry = Stretched16By9();
        // In the window the client origin is subtracted: (300 - 100, 250 - 50) = (200, 200). In
        // full screen the fit is undone: (960 - 240) * 640 / 1440 = 320 and 540 * 480 / 1080 =
        // 240.
        platform::HeadlessInput::MoveMouse(c.pressX, c.pressY);
        platform::HeadlessInput::MouseButton(nullptr, 0, true);
        platform::HeadlessInput::MouseButton(nullptr, 0, false);
        platform::HeadlessInput::MoveMouse(c.laterX, c.laterY);
        EXPECT_TRUE(mouse_.UpdateMousePosition());
        EXPECT_EQ(mouse_.GetPosition().x, c.atPress.x);
        EXPECT_EQ(mouse_.GetPosition().y, c.atPress.y);
        // The press position serves one update. With no new press this one reads the current
        // cursor, in full screen (1140 - 240) * 640 / 1440 = 400.
        EXPECT_TRUE(mouse_.UpdateMousePosition());
        EXPECT_EQ(mouse_.GetPosition().x, c.later.x);
        EXPECT_EQ(mouse_.GetPosition().y, c.later.y);
    }
}

TEST_F(LogicalMouseTest, FullScreenStretchedGeometry) {
    host_.screenMode = 1;
    host_.geometry = Stretched16By9();
    struct Case {
        const char* name;
        int sx, sy;
        bool result;
        int32_t x, y;
        uint8_t edge;
    };
    // Results round down: 1679 gives 1439 * 640 / 1440 = 639.6, so 639, the last column. A margin
    // still returns true, with -2 on the axis that left the picture and the other axis scaled as
    // usual: 300 * 480 / 1080 = 133. Off the output the update returns false and both axes are -1.
    // In the picture's top-left pixel the top edge wins over the left one, while in the screen
    // corner the side margin decides.
    const Case cases[] = {
        {"picture centre", 960, 540, true, 320, 240, 0},
        {"picture top-left pixel", 240, 0, true, 0, 0, 8},
        {"just inside the right edge", 1679, 540, true, 639, 240, 6},
        {"left margin", 100, 540, true, -2, 240, 4},
        {"right margin", 1700, 300, true, -2, 133, 6},
        {"left margin corner", 0, 0, true, -2, 0, 4},
        {"another monitor", 2000, 540, false, -1, -1, 6},
        {"above the screen", 960, -10, false, -1, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MoveCursorTo(c.sx, c.sy);
        EXPECT_EQ(mouse_.UpdateMousePosition(), c.result);
        EXPECT_EQ(mouse_.GetPosition().x, c.x);
        EXPECT_EQ(mouse_.GetPosition().y, c.y);
        EXPECT_EQ(mouse_.GetEdge(), c.edge);
    }
}

TEST_F(LogicalMouseTest, FullScreenLetterboxMarginsAndOrigin) {
    // A 640 x 480 picture stretched to 1280 x 720 with bars above and below,
    // on a display whose picture starts at (10, 20) on the screen.
    host_.screenMode = 1;
    PictureGeometry g;
    g.originX = 10;
    g.originY = 20;
    g.outputWidth = 1280;
    g.outputHeight = 1024;
    g.pictureWidth = 640;
    g.pictureHeight = 480;
    g.stretched = true;
    g.fitLeft = 0;
    g.fitTop = 152;
    g.fitWidth = 1280;
    g.fitHeight = 720;
    host_.geometry = g;
    // Relative to the display's origin this is (640, 1000). The picture covers rows 152 to 871, so
    // y falls in the lower bar while x still scales to 320.
    platform::MoveCursorTo(10 + 640, 20 + 1000);  // bottom bar
    EXPECT_TRUE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, 320);
    EXPECT_EQ(mouse_.GetPosition().y, -2);
    EXPECT_EQ(mouse_.GetEdge(), 2);
    // The way back adds fit offset and origin after scaling: 320 * 1280 / 640 = 640 and 240 * 720
    // / 480 = 360.
    platform::POINT p{320, 240};
    mouse_.ClientToScreenPoint(&p);
    EXPECT_EQ(p.x, 10 + 640);
    EXPECT_EQ(p.y, 20 + 152 + 360);
}

// Without stretching, the screen pixel is the logical pixel, and column 639 is the last one, hence
// edge 6.
TEST_F(LogicalMouseTest, FullScreenUnstretchedUsesScreenPixels) {
    host_.screenMode = 1;
    host_.geometry.outputWidth = 640;
    host_.geometry.outputHeight = 480;
    host_.geometry.pictureWidth = 640;
    host_.geometry.pictureHeight = 480;
    platform::MoveCursorTo(639, 200);
    EXPECT_TRUE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, 639);
    EXPECT_EQ(mouse_.GetEdge(), 6);
}

// A 1024 x 576 picture fitted to a 1280 x 800 screen as the display reports it: drawn 1280 x 720
// between bars of 40, the picture's size the fitted one. Each edge of the picture and each bar
// gives its edge code: the logical point is measured against the logical screen.
TEST_F(LogicalMouseTest, FittedFullScreenGivesEveryEdgeAsTheDisplayReportsIt) {
    host_.screenMode = 1;
    host_.logicalW = 1024;
    host_.logicalH = 576;
    PictureGeometry g;
    g.outputWidth = 1280;
    g.outputHeight = 800;
    g.pictureWidth = 1280;
    g.pictureHeight = 720;
    g.stretched = true;
    g.fitTop = 40;
    g.fitWidth = 1280;
    g.fitHeight = 720;
    host_.geometry = g;
    struct Case {
        const char* name;
        int sx, sy;
        int32_t x, y;
        uint8_t edge;
    };
    // The scale is 1024 / 1280 = 0.8. Row 759 gives (759 - 40) * 0.8 = 575.2, so 575, and column
    // 1279 gives 1023. Measured against the reported picture of 1280 x 720, neither would count as
    // the last row or column.
    const Case cases[] = {
        {"the middle", 640, 400, 512, 288, 0},
        {"the top row", 640, 40, 512, 0, 8},
        {"the top bar", 640, 10, 512, -2, 8},
        {"the bottom row", 640, 759, 512, 575, 2},
        {"the bottom bar", 640, 790, 512, -2, 2},
        {"the left column", 0, 400, 0, 288, 4},
        {"the right column", 1279, 400, 1023, 288, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MoveCursorTo(c.sx, c.sy);
        EXPECT_TRUE(mouse_.UpdateMousePosition());
        EXPECT_EQ(mouse_.GetPosition().x, c.x);
        EXPECT_EQ(mouse_.GetPosition().y, c.y);
        EXPECT_EQ(mouse_.GetEdge(), c.edge);
    }
}

TEST_F(LogicalMouseTest, ZeroSizesNeverDivide) {
    host_.screenMode = 1;
    host_.geometry = Stretched16By9();
    // A fit width of 0 would be the divisor when scaling x, so the update has to give up and
    // report no position.
    host_.geometry.fitWidth = 0;
    platform::MoveCursorTo(960, 540);
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, -1);
    host_.geometry = Stretched16By9();
    // The way back divides by the logical size. With that at 0 the point falls on the fit's
    // top-left corner, (240, 0), whatever the input.
    host_.logicalW = 0;
    host_.logicalH = 0;
    platform::POINT p{5, 5};
    mouse_.ClientToScreenPoint(&p);
    EXPECT_EQ(p.x, 240);
    EXPECT_EQ(p.y, 0);
}

TEST_F(LogicalMouseTest, WindowedEdgesAndTheMessageMouse) {
    MessageMouse& mouse = messageMouse_;
    host_.mouse = &mouse;
    struct Case {
        const char* name;
        int sx, sy;
        uint8_t edge;
    };
    // The client area runs from (100, 50) up to, but not including, (740, 530), so x = 740 is
    // already outside.
    const Case cases[] = {
        {"above", 400, 10, 8},     {"below", 400, 600, 2},      {"left", 20, 300, 4},
        {"right", 800, 300, 6},    {"up-left", 20, 10, 7},      {"up-right", 800, 10, 9},
        {"down-left", 20, 600, 1}, {"down-right", 800, 600, 3}, {"right edge is outside", 740, 300, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from inside, because the edge is fixed on the way out and a second
        // outside point would not change it.
        platform::MoveCursorTo(400, 300);
        EXPECT_TRUE(mouse_.UpdateMousePosition());
        EXPECT_EQ(mouse_.GetPosition().x, 300);
        EXPECT_EQ(mouse_.GetPosition().y, 250);
        EXPECT_EQ(mouse_.GetEdge(), 0);
        platform::MoveCursorTo(c.sx, c.sy);
        EXPECT_FALSE(mouse_.UpdateMousePosition());
        EXPECT_EQ(mouse_.GetPosition().x, -1);
        EXPECT_EQ(mouse_.GetPosition().y, -1);
        EXPECT_EQ(mouse_.GetEdge(), c.edge);
    }
}

TEST_F(LogicalMouseTest, LeavingThroughTheCornerKeepsTheFirstEdgeAndForgetsHeldButtons) {
    MessageMouse& mouse = messageMouse_;
    // The button counts only while the position source is on the picture, so the update at (101,
    // 51) must come before ButtonDown.
    mouse.SetPositionSource(mouse_.GetPositionSource());
    host_.mouse = &mouse;
    platform::MoveCursorTo(101, 51);
    mouse_.UpdateMousePosition();
    mouse.ButtonDown(0);
    mouse.Poll();
    ASSERT_TRUE(mouse.IsDown(0));
    // Left of 100 and above 50 at once, which is the up-left code 7.
    platform::MoveCursorTo(90, 40);
    mouse_.UpdateMousePosition();
    EXPECT_EQ(mouse_.GetEdge(), 7);
    platform::MoveCursorTo(400, 10);  // still outside, now straight above
    mouse_.UpdateMousePosition();
    EXPECT_EQ(mouse_.GetEdge(), 7);
    // Coming back in drops the held button within the update itself; no poll runs in between.
    platform::MoveCursorTo(400, 300);
    mouse_.UpdateMousePosition();
    EXPECT_FALSE(mouse.IsDown(0));  // the release outside was never seen
}

TEST_F(LogicalMouseTest, WindowedCursorIsHiddenInsideAndShownOutside) {
    MessageMouse& mouse = messageMouse_;
    host_.mouse = &mouse;
    // Sets the wish to hidden; the next call changes what is shown but not the wish, so the two
    // disagree when the update runs.
    mouse.SetSystemCursorVisible(false, nullptr, 0);  // the game hides the cursor
    mouse.ShowSystemCursor(true);                     // but it is shown now
    platform::MoveCursorTo(400, 300);
    mouse_.UpdateMousePosition();
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0], std::make_pair(kMsgShowSystemCursor, platform::WPARAM{0}));
    platform::MoveCursorTo(10, 300);
    mouse_.UpdateMousePosition();
    ASSERT_EQ(host_.sent.size(), 2u);
    EXPECT_EQ(host_.sent[1], std::make_pair(kMsgShowSystemCursor, platform::WPARAM{1}));
    // The fake host has applied the last message to the mouse, so the shown state already fits and
    // no further message is sent.
    mouse_.UpdateMousePosition();
    EXPECT_EQ(host_.sent.size(), 2u);
}

TEST_F(LogicalMouseTest, ModalOrIconicGivesNoPosition) {
    platform::MoveCursorTo(400, 300);
    host_.menuOrModal = true;
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, -1);
    host_.menuOrModal = false;
    host_.iconic = true;
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    host_.iconic = false;
    // Mode 0 has no picture to map to: the update returns false and leaves the last position
    // alone.
    host_.screenMode = 0;
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, -1);  // unchanged
}

TEST_F(LogicalMouseTest, MenuStripShowsAfterTheDelayAndHidesBelowTheBar) {
    // A manual clock makes the delay exact, so 499 ms and 500 ms can be told apart.
    platform::ManualClock clock(10000);
    platform::ScopedClock scoped(&clock);
    MessageMouse& mouse = messageMouse_;
    host_.mouse = &mouse;
    // With the game's cursor hidden, opening the strip has to show it and closing the strip has to
    // hide it again, which gives the cursor messages checked below.
    mouse.SetSystemCursorVisible(false, nullptr, 0);
    host_.screenMode = 1;
    host_.geometry = Stretched16By9();
    host_.menuId = 101;
    host_.menuKind = 1;
    host_.keyMode = 2;
    host_.menuDelay = 500;
    host_.driverKind = 1;
    platform::MoveCursorTo(960, 0);
    EXPECT_TRUE(mouse_.UpdateMousePosition());  // resting starts the delay
    clock.AdvanceMs(499);
    EXPECT_TRUE(mouse_.UpdateMousePosition());
    EXPECT_TRUE(host_.sent.empty());
    clock.AdvanceMs(1);
    // At 500 ms the strip opens. This frame gives no position, because the pointer now belongs to
    // the menu, and GDI access is held until the strip closes.
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_TRUE(host_.menuShown);
    EXPECT_EQ(host_.gdi, 1);
    ASSERT_EQ(host_.sent.size(), 2u);
    EXPECT_EQ(host_.sent[0].first, kMsgShowFullScreenMenu);
    EXPECT_EQ(host_.sent[1], std::make_pair(kMsgShowSystemCursor, platform::WPARAM{1}));
    platform::MoveCursorTo(960, 15);  // on the bar
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_EQ(mouse_.GetPosition().x, -1);
    // The bar is 20 high, so 15 is still on it and 21 is below.
    platform::MoveCursorTo(960, 21);  // below it
    // The frame that closes the strip still returns false; the position comes back with the next
    // update.
    EXPECT_FALSE(mouse_.UpdateMousePosition());
    EXPECT_FALSE(host_.menuShown);
    EXPECT_EQ(host_.gdi, 0);
    ASSERT_EQ(host_.sent.size(), 4u);
    // Closing runs in the reverse order of opening: first the cursor, then the menu.
    EXPECT_EQ(host_.sent[2], std::make_pair(kMsgShowSystemCursor, platform::WPARAM{0}));
    EXPECT_EQ(host_.sent[3].first, kMsgHideFullScreenMenu);
    EXPECT_TRUE(mouse_.UpdateMousePosition());
    // Leaving the top row restarts the delay.
    platform::MoveCursorTo(960, 0);
    mouse_.UpdateMousePosition();
    clock.AdvanceMs(300);
    platform::MoveCursorTo(960, 5);
    mouse_.UpdateMousePosition();
    // The pointer is back on the top row, but the first update to see it there comes 600 ms after
    // the first rest. Had the delay not restarted at y = 5, the strip would open now.
    platform::MoveCursorTo(960, 0);
    clock.AdvanceMs(300);
    EXPECT_TRUE(mouse_.UpdateMousePosition());
    EXPECT_FALSE(host_.menuShown);
}

TEST_F(LogicalMouseTest, SetCursorPositionRecordsOnlyPointsOnTheScreen) {
    uint32_t warps = platform::GetCursorWarpCount();
    // Logical x = 640 is one past the last column. The cursor is still moved, to 100 + 640 = 740,
    // but the recorded position becomes -1 on both axes.
    mouse_.SetCursorPosition(640, 10);
    int x = 0;
    int y = 0;
    platform::GetCursorPos(&x, &y);
    EXPECT_EQ(x, 740);  // just right of the picture
    EXPECT_EQ(y, 60);
    EXPECT_EQ(mouse_.GetPosition().x, -1);
    EXPECT_EQ(mouse_.GetPosition().y, -1);
    mouse_.SetCursorPosition(639, 479);
    EXPECT_EQ(mouse_.GetPosition().x, 639);
    mouse_.SetCursorPosition(-5, 10);
    EXPECT_EQ(mouse_.GetPosition().x, -1);
    // Counts the calls for points off the screen too: those moved the cursor like the one on it.
    EXPECT_EQ(platform::GetCursorWarpCount(), warps + 3);
}

// The window thread shows or hides the system cursor itself (menu loop, the
// 0x9000 handler) and reads the game's wish, while the game thread reads both
// for the logical position and sets its wish: the flags are shared.
TEST_F(LogicalMouseTest, CursorFlagsAreSharedWithTheWindowThread) {
    // Drops the messages, so that updates on the game thread do not change the shown flag and the
    // window thread alone does.
    struct QuietHost : Host {
        void SendToMainWindow(platform::UINT, platform::WPARAM) override {}  // the window thread is below
    };
    QuietHost host;
    MessageMouse mouse;
    host.mouse = &mouse;
    LogicalMousePosition position(&host);
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::thread window([&] {
        for (int i = 0; !done.load(); ++i) {
            if (!mouse.SystemCursorWish()) mouse.ShowSystemCursor(i % 2 == 0);
        }
        // Runs after done has been seen, so it is the last write to the shown flag and makes the
        // final state certain.
        mouse.ShowSystemCursor(true);
    });
    for (int i = 0; i < kRounds; ++i) {
        platform::MoveCursorTo(i % 2 ? 400 : 10, 300);  // in and out of the client area
        position.UpdateMousePosition();
        mouse.SetSystemCursorVisible(i % 3 != 0, nullptr, kMsgShowSystemCursor);
    }
    // Set after the game thread's last call, so the join leaves both flags settled.
    done = true;
    window.join();
    EXPECT_TRUE(mouse.SystemCursorShown());
    // The last round is 1999, and 1999 % 3 = 1, so the final wish is to show the cursor.
    EXPECT_EQ(mouse.SystemCursorWish(), (kRounds - 1) % 3 != 0);
}

}  // namespace
}  // namespace pmk
