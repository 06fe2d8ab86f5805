/*
 * Checks how a task's due tick moves over nested pauses, and how its destructor resets the handle
 * or pointer through which an owner refers to it.
 */
#include "framework/core/TaskBase.h"

#include <gtest/gtest.h>

namespace pmk {
namespace {

class IdleTask : public TaskBase {
public:
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
};

TEST(TaskBase, PauseNestsAndResumeShiftsDueByPausedSpan) {
    IdleTask t;
    t.dueTick = 1200;
    t.Pause(1000);
    t.Pause(1300);  // the first pause's tick stays
    EXPECT_EQ(t.pauseTick, 1000u);
    t.Resume(1400);
    EXPECT_EQ(t.pauseDepth, 1);
    EXPECT_EQ(t.dueTick, 1200u);
    t.Resume(1600);
    // Only the last Resume moves the due tick, by the span since the first Pause: 1600 - 1000 =
    // 600, and 1200 + 600 = 1800.
    EXPECT_EQ(t.pauseDepth, 0);
    EXPECT_EQ(t.dueTick, 1800u);
    t.Resume(2000);  // unpaired: nothing moves
    EXPECT_EQ(t.pauseDepth, 0);
    EXPECT_EQ(t.dueTick, 1800u);
}

TEST(TaskBase, DestructionClearsTheOwnersSlot) {
    int32_t scriptVariable = 0x40100007;
    auto* handled = new IdleTask;
    handled->SetHandleSlot(&scriptVariable);
    delete handled;
    EXPECT_EQ(scriptVariable, 0);

    TaskBase* ownerPointer = nullptr;
    auto* owned = new IdleTask;
    owned->SetOwnerSlot(&ownerPointer);
    ownerPointer = owned;
    delete owned;
    EXPECT_EQ(ownerPointer, nullptr);

    TaskBase* detached = nullptr;
    auto* t = new IdleTask;
    t->SetOwnerSlot(&detached);
    detached = t;
    t->DetachOwnerLink();
    delete t;
    // The detached slot keeps the deleted task's address, so it may be compared but not followed.
    EXPECT_NE(detached, nullptr);
}

}  // namespace
}  // namespace pmk
