/*
 * Drives CursorMoveAction over a headless cursor and checks where it stands at chosen moments of a
 * glide. Start puts a glide on a TimerTaskList, RunAt runs the list at a given offset, and the
 * result is read back from the cursor in screen coordinates. A fake host supplies the window
 * offset and the active flag, which decide where logical points land and whether a glide may start
 * or go on. Glides that start are made with new and left to the list, which is empty again once
 * they finish.
 */
#include "framework/input/CursorMoveAction.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/win/Cursor.h"

namespace pmk {
namespace {

// A window whose client area starts at (100, 50) on the screen.
struct Host : MousePositionHost {
    // The one host answer the tests vary; the others are fixed.
    bool active = true;
    bool IsActive() const override { return active; }
    bool InMenuOrModal() const override { return false; }
    bool IsModal() const override { return false; }
    bool IsIconic() const override { return false; }
    uint8_t GetScreenMode() const override { return 2; }
    uint16_t GetLogicalWidth() const override { return 640; }
    uint16_t GetLogicalHeight() const override { return 480; }
    uint32_t GetMenuResourceId() const override { return 0; }
    uint8_t GetFullScreenMenuKind() const override { return 0; }
    uint8_t GetSystemKeyMode() const override { return 0; }
    uint16_t GetMenuShowDelay() const override { return 0; }
    int32_t GetMenuBarHeight() const override { return 0; }
    bool IsFullScreenMenuShown() const override { return false; }
    void SetFullScreenMenuShown(bool) override {}
    PictureGeometry GetPictureGeometry() const override { return {}; }
    uint8_t GetDisplayDriverKind() const override { return 0; }
    void BeginGdiAccess() override {}
    void EndGdiAccess() override {}
    void SendToMainWindow(platform::UINT, platform::WPARAM) override {}
    // The rectangle has to agree with the two conversions below: its corner is their offset, and
    // 740 - 100 by 530 - 50 gives the 640 x 480 logical size.
    platform::RECT GetClientRectOnScreen() const override { return {100, 50, 740, 530}; }
    void ScreenToClient(platform::POINT* p) const override {
        p->x -= 100;
        p->y -= 50;
    }
    void ClientToScreen(platform::POINT* p) const override {
        p->x += 100;
        p->y += 50;
    }
    MouseDevice* GetMouse() const override { return nullptr; }
};

// Gives screen coordinates, so expected values are the logical point plus (100, 50).
platform::POINT Cursor() {
    platform::POINT p{};
    platform::GetCursorPos(&p.x, &p.y);
    return p;
}

class CursorGlideTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetCursorState();
        platform::MoveCursorTo(100, 50);  // logical (0, 0)
    }
    void TearDown() override { platform::ResetCursorState(); }
    uint32_t Now() { return platform::timeGetTime(); }
    // Passes the list a computed time and leaves the clock at 10000, so start_ must match the
    // clock's initial value.
    void RunAt(uint32_t offset) { list_.RunDue(start_ + offset); }

    // Members are destroyed in reverse order: the list goes first, while the position source, the
    // host and the clock its tasks may use still exist, and the scope ends before the clock does.
    platform::ManualClock clock_{10000};
    platform::ScopedClock scoped_{&clock_};
    uint32_t start_ = 10000;
    Host host_;
    LogicalMousePosition app_{&host_};
    TimerTaskList list_;
};

// With e elapsed out of d, a positive exponent n gives d * (e/d)^n, so 1000 * 0.5^2 = 250. A
// negative one mirrors the curve, 1000 * (1 - 0.5^2) = 750, and 0 leaves the time linear. A zero
// duration gives 0 instead of dividing by it.
TEST(CursorGlideEasing, ExponentShapesTheElapsedTime) {
    struct Case {
        const char* name;
        uint32_t e, d;
        double exponent;
        uint32_t eased;
    };
    const Case cases[] = {
        {"linear", 500, 1000, 0.0, 500},
        {"ease-in squared", 500, 1000, 2.0, 250},
        {"ease-out squared", 500, 1000, -2.0, 750},
        {"ease-in at the end", 1000, 1000, 2.0, 1000},
        {"ease-out at the start", 0, 1000, -2.0, 0},
        {"cubic", 500, 1000, 3.0, 125},
        {"zero duration", 0, 0, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CursorMoveAction::Ease(c.e, c.d, c.exponent), c.eased);
    }
}

TEST_F(CursorGlideTest, GlidesWithEasingAndFinishesOnTarget) {
    auto* glide = new CursorMoveAction();
    ASSERT_EQ(glide->Start(&list_, &app_, 200, 100, 1000, 2.0, 0), 0);
    RunAt(0);
    EXPECT_EQ(Cursor().x, 100);
    // Eased time is 250 of 1000, so x moves 200 * 250 / 1000 = 50 and y moves 25 from the start at
    // (100, 50).
    RunAt(500);  // a quarter of the way
    EXPECT_EQ(Cursor().x, 150);
    EXPECT_EQ(Cursor().y, 75);
    RunAt(1000);
    EXPECT_EQ(Cursor().x, 300);
    EXPECT_EQ(Cursor().y, 150);
    EXPECT_EQ(list_.Count(), 0u);
}

TEST_F(CursorGlideTest, EaseOutCoversThreeQuartersAtHalfTime) {
    auto* glide = new CursorMoveAction();
    ASSERT_EQ(glide->Start(&list_, &app_, 200, 0, 1000, -2.0, 0), 0);
    RunAt(0);
    RunAt(500);
    EXPECT_EQ(Cursor().x, 250);
}

TEST_F(CursorGlideTest, ZeroDurationJumpsAndFinishes) {
    auto* glide = new CursorMoveAction();
    ASSERT_EQ(glide->Start(&list_, &app_, 30, 40, 0, 2.0, 0), 0);
    // The first run of the list is enough: the cursor lands on the target and the task is gone.
    RunAt(0);
    EXPECT_EQ(Cursor().x, 130);
    EXPECT_EQ(Cursor().y, 90);
    EXPECT_EQ(list_.Count(), 0u);
}

TEST_F(CursorGlideTest, LongGlidesMultiplyIn64Bits) {
    // Starts at logical x -40000, which makes the distance 80000. Halfway the product is
    // 4,000,000,000, above the signed 32-bit limit; divided by 100000 it is 40000, which brings
    // the cursor to logical 0, screen 100.
    platform::MoveCursorTo(-40000 + 100, 50);
    auto* glide = new CursorMoveAction();
    ASSERT_EQ(glide->Start(&list_, &app_, 40000, 0, 100000, 0.0, 0), 0);
    RunAt(0);
    RunAt(50000);  // 80000 x 50000 does not fit in 32 bits
    EXPECT_EQ(Cursor().x, 100);
}

TEST_F(CursorGlideTest, InactiveStartJumpsOnlyInModeTwo) {
    host_.active = false;
    // This glide can live on the stack because none of the calls below puts it on the list. Mode 2
    // moves the cursor to the target and still returns -1; a null list or position source gives 1
    // instead.
    CursorMoveAction glide;
    EXPECT_EQ(glide.Start(&list_, &app_, 10, 10, 500, 0.0, 0), -1);
    EXPECT_EQ(Cursor().x, 100);
    EXPECT_EQ(glide.Start(&list_, &app_, 10, 10, 500, 0.0, 1), -1);
    EXPECT_EQ(Cursor().x, 100);
    EXPECT_EQ(glide.Start(&list_, &app_, 10, 10, 500, 0.0, 2), -1);
    EXPECT_EQ(Cursor().x, 110);
    EXPECT_EQ(list_.Count(), 0u);
    EXPECT_EQ(glide.Start(nullptr, &app_, 10, 10, 500, 0.0, 2), 1);
    EXPECT_EQ(glide.Start(&list_, nullptr, 10, 10, 500, 0.0, 2), 1);
}

TEST_F(CursorGlideTest, ANewGlideEndsTheOldOneByItsMode) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool active;
        int32_t x;  // where the first glide leaves the cursor
    };
    const Case cases[] = {
        {"mode 0 stays", 0, true, 150},
        {"mode 1 finishes while active", 1, true, 300},
        {"mode 2 finishes", 2, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MoveCursorTo(100, 50);
        auto* first = new CursorMoveAction();
        ASSERT_EQ(first->Start(&list_, &app_, 200, 0, 1000, 0.0, c.mode), 0);
        RunAt(0);
        RunAt(250);
        // A linear quarter of 200 is 50, so the first glide is at 150 when the second one begins.
        ASSERT_EQ(Cursor().x, 150);
        auto* second = new CursorMoveAction();
        // The old glide's own mode decides how it ends, not the 0 passed here. The cursor is
        // checked before the list runs again, so any jump to 300 has happened inside this Start.
        ASSERT_EQ(second->Start(&list_, &app_, 0, 0, 1000, 0.0, 0), 0);
        EXPECT_EQ(Cursor().x, c.x);
        // Drops the second glide, so the next row does not begin by ending it.
        list_.Clear();
    }
}

TEST_F(CursorGlideTest, DeactivationStopsAGlideUnlessModeTwo) {
    auto* glide = new CursorMoveAction();
    ASSERT_EQ(glide->Start(&list_, &app_, 200, 0, 1000, 0.0, 1), 0);
    RunAt(0);
    host_.active = false;
    // A glide still running would be at 200 by now. The inactive host makes mode 1 drop it where
    // it stands, although the same mode jumps to the target when replaced while active.
    RunAt(500);
    EXPECT_EQ(Cursor().x, 100);
    EXPECT_EQ(list_.Count(), 0u);
}

}  // namespace
}  // namespace pmk
