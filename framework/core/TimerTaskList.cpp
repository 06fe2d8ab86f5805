/*
 * Schedules timed tasks held in one list, in the order they were added. Add stamps a task with its
 * due tick, and Walk, entered through RunDue or RunDueCatchingUp, updates the due ones and deletes
 * those that ended or were killed. Killing only marks a task dead, so its memory stays valid until
 * a walk, Destroy or Clear deletes it. Pausing works through the task's own depth counter, which
 * Walk and NextDue both check.
 */
#include "framework/core/TimerTaskList.h"

#include <algorithm>

#include "framework/core/TimerResolution.h"

namespace pmk {

TimerTaskList::~TimerTaskList() {
    for (TaskBase* t : tasks_) {
        // The base destructor would otherwise write null or 0 into the owner's slot. Finish is not
        // called on this path, unlike in Clear.
        t->DetachOwnerLink();
        delete t;
    }
}

int TimerTaskList::Add(TaskBase* task, uint32_t firstDelay, uint32_t interval, int32_t repeatCount) {
    if (!task) return 1;
    // Dead tasks still in the list count too, so a killed task is refused until it has been
    // removed.
    if (Contains(task)) return 2;
    task->identity = task;
    task->dueTick = NowMs() + firstDelay;
    task->interval = interval;
    task->repeatCount = repeatCount;
    tasks_.push_back(task);
    return 0;
}

TaskBase* TimerTaskList::FindLive(const TaskBase* task) const {
    for (TaskBase* t : tasks_) {
        // Skipping dead tasks makes a second Kill return false, so Finish is not run twice.
        if (t->identity == task && !t->dead) return t;
    }
    return nullptr;
}

bool TimerTaskList::Kill(const TaskBase* task) {
    TaskBase* t = FindLive(task);
    if (!t) return false;
    t->ClearOwnerLink();
    // Marked before Finish runs, so a Kill of the same task from inside Finish finds nothing live.
    t->dead = true;
    t->Finish();
    return true;
}

bool TimerTaskList::Destroy(const TaskBase* task) {
    if (!Kill(task)) return false;
    // The walk still holds an iterator to this entry and may be inside the task's Update; it
    // deletes the dead task itself.
    if (walking_ != 0) return true;
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (*it == task) {
            TaskBase* t = *it;
            tasks_.erase(it);
            delete t;
            break;
        }
    }
    return true;
}

void TimerTaskList::KillByType(int32_t typeCode) {
    // Finish may add tasks; the walk sees them and they are killed too when they match.
    for (TaskBase* t : tasks_) {
        if (t->dead || t->GetTypeCode() != typeCode) continue;
        t->ClearOwnerLink();
        t->dead = true;
        t->Finish();
    }
}

void TimerTaskList::Clear() {
    for (TaskBase* t : tasks_) {
        if (t->dead) continue;
        t->ClearOwnerLink();
        t->Finish();
    }
    std::list<TaskBase*> doomed;
    // The list is already empty while the destructors run, so one that looks into it meets no
    // half-deleted task.
    doomed.swap(tasks_);
    for (TaskBase* t : doomed) delete t;
}

TaskBase* TimerTaskList::FindByType(int32_t typeCode) const {
    for (TaskBase* t : tasks_) {
        if (!t->dead && t->GetTypeCode() == typeCode) return t;
    }
    return nullptr;
}

bool TimerTaskList::Contains(const TaskBase* task) const {
    for (const TaskBase* t : tasks_) {
        if (t->identity == task) return true;
    }
    return false;
}

void TimerTaskList::Restart(const TaskBase* task, uint32_t delay) {
    for (TaskBase* t : tasks_) {
        if (t->identity == task) {
            // Only the due tick moves; the interval and the remaining repeat count carry on as
            // they were.
            t->dueTick = NowMs() + delay;
            return;
        }
    }
}

bool TimerTaskList::PauseTask(const TaskBase* task) {
    for (TaskBase* t : tasks_) {
        if (t->identity == task) {
            t->Pause(NowMs());
            return true;
        }
    }
    return false;
}

bool TimerTaskList::ResumeTask(const TaskBase* task) {
    for (TaskBase* t : tasks_) {
        if (t->identity == task) {
            t->Resume(NowMs());
            return true;
        }
    }
    return false;
}

void TimerTaskList::PauseByType(int32_t typeCode) {
    // One reading serves the whole pass, so tasks paused together for the first time share the
    // same pause tick.
    uint32_t now = NowMs();
    for (TaskBase* t : tasks_) {
        if (typeCode < 0 || t->GetTypeCode() == typeCode) t->Pause(now);
    }
}

void TimerTaskList::ResumeByType(int32_t typeCode) {
    uint32_t now = NowMs();
    for (TaskBase* t : tasks_) {
        if (typeCode < 0 || t->GetTypeCode() == typeCode) t->Resume(now);
    }
}

std::vector<TaskBase*> TimerTaskList::LiveTasks() const {
    std::vector<TaskBase*> live;
    for (TaskBase* t : tasks_) {
        if (!t->dead) live.push_back(t);
    }
    return live;
}

bool TimerTaskList::NextDue(uint32_t now, uint32_t* due) const {
    bool any = false;
    int32_t soonest = 0;  // ticks from now
    for (const TaskBase* t : tasks_) {
        if (t->dead || t->pauseDepth != 0) continue;
        // The signed difference works across the clock's wrap, and an overdue task counts as 0
        // ticks away. With now 1000, due 990 gives 0 and due 1030 gives 30.
        int32_t in = std::max<int32_t>(static_cast<int32_t>(t->dueTick - now), 0);
        // A quiet task can only push its time later: overdue but quiet until now + 40 gives 40,
        // while a quiet tick already past changes nothing.
        if (uint32_t quiet = 0; t->QuietUntil(now, &quiet)) in = std::max(in, static_cast<int32_t>(quiet - now));
        if (!any || in < soonest) soonest = in;
        any = true;
    }
    if (any) *due = now + static_cast<uint32_t>(soonest);
    return any;
}

void TimerTaskList::RunDue(uint32_t now) { Walk(now ? now : NowMs(), false); }

void TimerTaskList::RunDueCatchingUp(uint32_t now) { Walk(now ? now : NowMs(), true); }

void TimerTaskList::Walk(uint32_t now, bool catchUp) {
    // A counter rather than a flag, so a walk started from inside an update does not clear the
    // mark of the outer one.
    ++walking_;
    // Tasks appended by an update join this walk; std::list keeps the
    // iterator valid across those appends.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        TaskBase* t = *it;
        bool ended = false;
        // Due ticks compare as signed differences so the 49.7-day wrap of the
        // millisecond clock does not stall or fire every task.
        while (t->pauseDepth == 0 && TickReached(now, t->dueTick)) {
            // A task that ends by itself is deleted without a Finish call; its destructor clears
            // the owner's slot.
            if (t->dead || t->Update(now) != 0) {
                ended = true;
                break;
            }
            // A count of 1 ends the task after one update. A count of 0 is never decremented, so
            // it means no limit.
            if (t->repeatCount != 0 && --t->repeatCount == 0) {
                ended = true;
                break;
            }
            if (t->interval == 0) break;
            t->dueTick += t->interval;
            if (!catchUp) {
                // With due 100, interval 10 and now 135, the task runs once and is next due at
                // 145. With now 105 it stays on its grid and is due at 110.
                if (TickReached(now, t->dueTick)) t->dueTick = now + t->interval;
                break;
            }
            // Catching up, the same task at 135 runs for 100, 110, 120 and 130, then waits for
            // 140. An update that kills its own task must stop those repeats.
            if (t->dead) break;
        }
        // Dead tasks go here even when paused or not yet due, as the loop above may not have run
        // for them.
        if (ended || t->dead) {
            delete t;
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    --walking_;
}

}  // namespace pmk
