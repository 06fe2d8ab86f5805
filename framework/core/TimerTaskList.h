#pragma once
// The scheduler of every timed object. The game loop calls RunDue on every
// pass with the current tick; the list owns its tasks from Add on and deletes
// them when they end or are killed. Used only on the game loop's thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "framework/core/TaskBase.h"

namespace pmk {

class TimerTaskList {
public:
    TimerTaskList() = default;
    // Deletes every task; owners' slots are left as they are.
    virtual ~TimerTaskList();
    TimerTaskList(const TimerTaskList&) = delete;
    TimerTaskList& operator=(const TimerTaskList&) = delete;

    // -> 1 null task, 2 already listed, 0 added with due = now + firstDelay.
    virtual int Add(TaskBase* task, uint32_t firstDelay, uint32_t interval, int32_t repeatCount);
    // Kills the first live task with that identity: owner slot cleared, Finish
    // called; deleted by the next run. False when there is none.
    virtual bool Kill(const TaskBase* task);
    virtual void KillByType(int32_t typeCode);
    // Kills the task and deletes it at once, for a task whose target is about
    // to go; inside a run it is deleted by that run instead. False when there
    // is no such live task.
    bool Destroy(const TaskBase* task);
    // Finishes the live tasks and deletes every task.
    virtual void Clear();
    virtual bool Contains(const TaskBase* task) const;
    virtual void Restart(const TaskBase* task, uint32_t delay);
    virtual bool PauseTask(const TaskBase* task);
    // A negative code pauses every task; dead tasks included.
    virtual void PauseByType(int32_t typeCode);
    virtual bool ResumeTask(const TaskBase* task);
    virtual void ResumeByType(int32_t typeCode);
    // Updates a late task once per missed interval. now 0 reads the clock.
    virtual void RunDueCatchingUp(uint32_t now);
    // Updates each due task once; missed intervals are dropped. now 0 reads the clock.
    virtual void RunDue(uint32_t now);

    // The earliest tick at which a live, unpaused task is due and not quiet,
    // into *due; a task already due gives now. False when there is none.
    bool NextDue(uint32_t now, uint32_t* due) const;

    // The live tasks in list order, copied so that the caller may kill them while walking.
    std::vector<TaskBase*> LiveTasks() const;
    // The first live task with that type code, or null.
    TaskBase* FindByType(int32_t typeCode) const;
    size_t Count() const { return tasks_.size(); }

private:
    TaskBase* FindLive(const TaskBase* task) const;
    void Walk(uint32_t now, bool catchUp);

    std::list<TaskBase*> tasks_;  // insertion order
    int walking_ = 0;
};

}  // namespace pmk
