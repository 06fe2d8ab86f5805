/*
 * Drives a task list with a hand-set clock and probe tasks that log their updates, finishes and
 * deletions. Add takes a delay, an interval and a repeat count, and sets the due tick from the
 * clock, while the run calls are given the current tick as an argument. Kill finishes a task and
 * clears its owner's slot at once, but the object stays listed until a run or Clear deletes it. A
 * task that ends by its repeat count or its own return value is deleted without Finish.
 */
#include "framework/core/TimerTaskList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Clock.h"

namespace pmk {
namespace {

// Probe tasks write here even from their destructors, so a log must outlive the list that owns
// them.
struct Log {
    std::vector<std::pair<int, uint32_t>> updates;  // (task id, now)
    std::vector<int> finished;
    std::vector<int> deleted;
    int UpdatesOf(int id) const {
        int n = 0;
        for (auto& u : updates) n += u.first == id;
        return n;
    }
};

class ProbeTask : public TaskBase {
public:
    ProbeTask(Log& log, int id, int32_t type = 0) : log_(log), id_(id), type_(type) {}
    ~ProbeTask() override { log_.deleted.push_back(id_); }
    int32_t GetTypeCode() const override { return type_; }
    int Update(uint32_t now) override {
        log_.updates.push_back({id_, now});
        if (onUpdate) onUpdate();
        // A nonzero return ends the task. With finishAfter 3 the first two updates return 0 and
        // the third returns 1; a start value of 0 is never counted down.
        return finishAfter > 0 && --finishAfter == 0 ? 1 : 0;
    }
    void Finish() override { log_.finished.push_back(id_); }

    std::function<void()> onUpdate;
    int finishAfter = 0;  // 0: never finishes by itself

private:
    Log& log_;
    int id_;
    int32_t type_;
};

class TimerTaskListTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the list goes before the log its tasks write to,
    // and the scope ends before the clock it points at.
    platform::ManualClock clock{10000};
    platform::ScopedClock scoped{&clock};
    Log log;
    TimerTaskList list;

    ProbeTask* Make(int id, int32_t type = 0) { return new ProbeTask(log, id, type); }
};

TEST_F(TimerTaskListTest, DestroyDeletesAtOnceOutsideARunAndAfterItInside) {
    ProbeTask* a = Make(1);
    ProbeTask* b = Make(2);
    list.Add(a, 0, 10, 0);
    list.Add(b, 0, 10, 0);
    EXPECT_TRUE(list.Destroy(a));
    EXPECT_EQ(log.finished, std::vector<int>{1});
    EXPECT_EQ(log.deleted, std::vector<int>{1});
    EXPECT_FALSE(list.Destroy(a));
    // From inside a run the task is deleted by the run itself, never under its walk.
    ProbeTask* c = Make(3);
    list.Add(c, 0, 10, 0);
    b->onUpdate = [&] { EXPECT_TRUE(list.Destroy(c)); };
    // b was added before c, so its callback destroys c before the walk gets there; c is deleted
    // without an update.
    list.RunDue(10000);
    EXPECT_EQ(log.deleted, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.UpdatesOf(3), 0);
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(TimerTaskListTest, AddRejectsNullAndDuplicates) {
    EXPECT_EQ(list.Add(nullptr, 0, 0, 0), 1);
    ProbeTask* t = Make(1);
    EXPECT_EQ(list.Add(t, 50, 10, 3), 0);
    EXPECT_EQ(list.Add(t, 0, 0, 0), 2);
    EXPECT_EQ(list.Count(), 1u);
    // 10000 + 50. The refused second Add had delay 0 and would have given 10000, so this also
    // shows that it left the task alone.
    EXPECT_EQ(t->dueTick, 10050u);
    EXPECT_EQ(t->identity, t);
}

// One 100 ms task reached 350 ms late: the plain run updates once and drops
// the missed intervals; the catching-up run updates once per missed interval.
TEST_F(TimerTaskListTest, LateTaskPlainAgainstCatchingUp) {
    // The task is due at 10000. The plain run updates once and counts the next interval from now,
    // 10350 + 100. The catching-up run updates for 10000, 10100, 10200 and 10300, which leaves
    // 10400 as the next due tick.
    struct Case {
        const char* name;
        bool catchUp;
        int updates;
        uint32_t nextDue;
    } cases[] = {
        {"plain", false, 1, 10350 + 100},
        {"catching up", true, 4, 10000 + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log local;
        TimerTaskList l;
        auto* t = new ProbeTask(local, 1);
        l.Add(t, 0, 100, 0);
        if (c.catchUp) {
            l.RunDueCatchingUp(10350);
        } else {
            l.RunDue(10350);
        }
        EXPECT_EQ(local.UpdatesOf(1), c.updates);
        EXPECT_EQ(t->dueTick, c.nextDue);
        // Updates that catch up also receive the run's tick, not the tick they missed.
        for (auto& u : local.updates) EXPECT_EQ(u.second, 10350u);
    }
}

TEST_F(TimerTaskListTest, RepeatCountAndSelfFinishEndTasks) {
    TaskBase* slotA = nullptr;
    TaskBase* slotB = nullptr;
    ProbeTask* once = Make(1);
    once->SetOwnerSlot(&slotA);
    slotA = once;
    ProbeTask* untilDone = Make(2);
    untilDone->finishAfter = 3;
    untilDone->SetOwnerSlot(&slotB);
    slotB = untilDone;
    // Repeat count 1 ends the task after one update; the 0 in the next call sets no limit, so that
    // task ends only by its own return value.
    list.Add(once, 0, 10, 1);
    list.Add(untilDone, 0, 0, 0);  // interval 0: every run from due on

    list.RunDue(10000);
    EXPECT_EQ(log.deleted, std::vector<int>{1});
    EXPECT_EQ(slotA, nullptr);
    EXPECT_EQ(slotB, untilDone);
    list.RunDue(10001);
    list.RunDue(10002);
    EXPECT_EQ(log.UpdatesOf(1), 1);
    EXPECT_EQ(log.UpdatesOf(2), 3);
    EXPECT_EQ(slotB, nullptr);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(log.finished.empty());  // ending is not a kill
}

TEST_F(TimerTaskListTest, KillInsideAnotherUpdateFinishesAtOnceAndDeletesOnWalk) {
    TaskBase* victimSlot = nullptr;
    ProbeTask* killer = Make(1);
    ProbeTask* victim = Make(2);
    victim->SetOwnerSlot(&victimSlot);
    victimSlot = victim;
    // The killer is listed first, so the victim is already dead when the walk reaches it: it is
    // deleted there and never updated.
    killer->onUpdate = [&] {
        EXPECT_TRUE(list.Kill(victim));
        EXPECT_EQ(log.finished, std::vector<int>{2});
        EXPECT_EQ(victimSlot, nullptr);
        EXPECT_TRUE(list.Contains(victim));  // still listed until the walk reaches it
        EXPECT_FALSE(list.Kill(victim));     // already dead
    };
    list.Add(killer, 0, 0, 1);
    list.Add(victim, 0, 0, 0);
    list.RunDue(10000);
    EXPECT_EQ(log.UpdatesOf(2), 0);
    EXPECT_EQ(log.deleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.finished, std::vector<int>{2});
}

TEST_F(TimerTaskListTest, TaskAddedDuringRunJoinsTheSameWalk) {
    ProbeTask* parent = Make(1);
    // The child is due at the clock's 10000, the tick being run, and is added behind the parent,
    // so the walk still meets it.
    parent->onUpdate = [&] { list.Add(Make(2), 0, 0, 1); };
    list.Add(parent, 0, 0, 1);
    list.RunDue(10000);
    EXPECT_EQ(log.UpdatesOf(2), 1);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(TimerTaskListTest, DueTicksSurviveTheClockWrap) {
    clock.SetMs(0xFFFFFF00u);
    ProbeTask* t = Make(1);
    list.Add(t, 0x200, 0x100, 0);
    // 0xFFFFFF00 + 0x200 passes 2^32 and leaves 0x100. At 0xFFFFFFF0 the task is still 0x110 ticks
    // away, although a plain unsigned comparison would call it overdue.
    EXPECT_EQ(t->dueTick, 0x100u);  // wrapped past zero
    for (bool catchUp : {false, true}) {
        SCOPED_TRACE(catchUp);
        // Just before the wrap the task is not due, though its due tick is numerically smaller.
        if (catchUp) {
            list.RunDueCatchingUp(0xFFFFFFF0u);
        } else {
            list.RunDue(0xFFFFFFF0u);
        }
        EXPECT_EQ(log.UpdatesOf(1), 0);
    }
    list.RunDue(0xFFu);
    EXPECT_EQ(log.UpdatesOf(1), 0);
    list.RunDue(0x100u);
    EXPECT_EQ(log.UpdatesOf(1), 1);
    EXPECT_EQ(t->dueTick, 0x200u);

    // A task due just before the wrap, run just after it, fires.
    ProbeTask* u = Make(2);
    clock.SetMs(0xFFFFFFF0u);
    // Due at 0xFFFFFFF8; tick 0x4 comes 12 ticks later, across the wrap.
    list.Add(u, 0x8, 0, 1);
    list.RunDue(0x4u);
    EXPECT_EQ(log.UpdatesOf(2), 1);
}

TEST_F(TimerTaskListTest, PauseAndResumeMoveDueByThePausedSpan) {
    clock.SetMs(1000);
    ProbeTask* t = Make(1, kTypeWipe);
    list.Add(t, 200, 0, 0);  // due 1200
    // -1 selects tasks whatever their type code, here a kTypeWipe one.
    list.PauseByType(-1);
    list.PauseByType(-1);  // nested: the first pause tick stays
    clock.SetMs(1300);
    list.RunDue(0);
    EXPECT_EQ(log.UpdatesOf(1), 0);
    list.ResumeByType(-1);
    EXPECT_EQ(t->pauseDepth, 1);
    clock.SetMs(1600);
    list.ResumeByType(-1);
    // The outer pause ran from 1000 to 1600 on the clock, so 1200 moves on by 600. The inner
    // Resume at 1300 moved nothing.
    EXPECT_EQ(t->dueTick, 1800u);
    list.RunDue(1799);
    EXPECT_EQ(log.UpdatesOf(1), 0);
    list.RunDue(1800);
    EXPECT_EQ(log.UpdatesOf(1), 1);
}

TEST_F(TimerTaskListTest, ByTypeOperationsTouchOnlyThatType) {
    ProbeTask* music = Make(1, kTypeMusicFade);
    ProbeTask* channel = Make(2, kTypeChannelFade);
    ProbeTask* music2 = Make(3, kTypeMusicFade);
    for (ProbeTask* t : {music, channel, music2}) list.Add(t, 0, 0, 0);

    list.PauseByType(kTypeChannelFade);
    EXPECT_EQ(channel->pauseDepth, 1);
    EXPECT_EQ(music->pauseDepth, 0);
    list.RunDue(10000);
    EXPECT_EQ(log.UpdatesOf(2), 0);
    EXPECT_EQ(log.UpdatesOf(1), 1);
    list.ResumeByType(kTypeChannelFade);
    EXPECT_EQ(channel->pauseDepth, 0);

    // Of two tasks with this type, the one added first is returned.
    EXPECT_EQ(list.FindByType(kTypeMusicFade), music);
    list.KillByType(kTypeMusicFade);
    EXPECT_EQ(log.finished, (std::vector<int>{1, 3}));
    // Both killed tasks are still listed until the next run, but the search passes over dead ones.
    EXPECT_EQ(list.FindByType(kTypeMusicFade), nullptr);
    list.KillByType(kTypeMusicFade);  // dead tasks are not finished twice
    EXPECT_EQ(log.finished.size(), 2u);
    list.RunDue(10001);
    EXPECT_EQ(log.deleted, (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(TimerTaskListTest, ClearFinishesLiveTasksAndDestructorLeavesSlots) {
    TaskBase* slotLive = nullptr;
    ProbeTask* live = Make(1);
    live->SetOwnerSlot(&slotLive);
    slotLive = live;
    ProbeTask* dead = Make(2);
    list.Add(live, 0, 0, 0);
    list.Add(dead, 0, 0, 0);
    list.Kill(dead);
    list.Clear();
    // Task 2 was finished by Kill, so Clear finishes only the live task 1 and then deletes both.
    EXPECT_EQ(log.finished, (std::vector<int>{2, 1}));
    EXPECT_EQ(slotLive, nullptr);
    EXPECT_EQ(log.deleted.size(), 2u);
    EXPECT_EQ(list.Count(), 0u);

    TaskBase* slot = nullptr;
    {
        // Destroying a list differs from Clear: the live task is not finished and its owner's slot
        // is not written.
        TimerTaskList scopedList;
        ProbeTask* t = Make(3);
        t->SetOwnerSlot(&slot);
        slot = t;
        scopedList.Add(t, 0, 0, 0);
    }
    EXPECT_NE(slot, nullptr);  // the owner is gone with the list; its slot is not written
    EXPECT_TRUE(log.finished.size() == 2u);
}

TEST_F(TimerTaskListTest, RestartMovesDueFromNow) {
    ProbeTask* t = Make(1);
    list.Add(t, 100, 0, 0);
    clock.SetMs(10500);
    list.Restart(t, 30);
    // Counted from the clock, 10500 + 30, not from the earlier due tick of 10100.
    EXPECT_EQ(t->dueTick, 10530u);
}

}  // namespace
}  // namespace pmk
