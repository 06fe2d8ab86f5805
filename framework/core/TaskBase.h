#pragma once
// The base of every timed object (sound fades, wipes, path motions, effects,
// script tasks, the cursor glide). The TimerTaskList schedules tasks through
// the public scheduler fields; the owner may leave a slot that is cleared
// when the task goes, so it never keeps a dangling reference.
#include <cstdint>

namespace pmk {

// Type codes returned by TaskBase::GetTypeCode; the scheduler cancels by them.
enum EObjectTypeCode : int32_t {
    kTypeNone = 0,  // tasks without a code (sound-buffer fades, the message print task)
    kTypeMusicFade = 10000,
    kTypeMusicCrossFade = 10001,
    kTypeMusicFade2 = 10002,
    kTypeMusicDucking = 10003,
    kTypeChannelFade = 10004,
    kTypeWipe = 11000,
    kTypePathMotionFirst = 12000,
    kTypePathMotionLast = 12008,
    kTypeScriptTask = 13000,
    kTypeCelAnimation = 13001,
    kTypeScriptTask2 = 13002,
    kTypeLayerEffect = 14000,
    kTypeSpriteEffect = 14001,
    kTypeStaffRoll = 14002,
    kTypeScreenEffect = 14003,
    kTypeAnimatedBackground = 15000,
    kTypeCursorGlide = 20000,
};

// The priority nest that boosting effects, transitions and actions enter and
// leave; installed by the game at start-up, null until then.
extern void (*gRaisePriorityCallback)();
extern void (*gLowerPriorityCallback)();

// A quiet tick for a task that waits to be started again from outside.
inline uint32_t QuietForever(uint32_t now) { return now + 0x7FFFFFFFu; }

class TaskBase {
public:
    TaskBase() = default;
    // Clears the owner's slot, when one is linked, and revokes the task's script handle.
    virtual ~TaskBase();
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    virtual int32_t GetTypeCode() const { return kTypeNone; }
    // now: the millisecond tick -> 0 keep running, non-zero finished.
    virtual int Update(uint32_t now) = 0;
    // Called once when the scheduler kills the task.
    virtual void Finish() = 0;
    // The first pause records now; paused time does not count towards the due tick.
    virtual void Pause(uint32_t now);
    virtual void Resume(uint32_t now);
    // For a task its list runs on every pass: true when no update before
    // *tick would change anything (an animation between cels, an effect
    // between its runs), so a loop with nothing else due may sleep until then.
    virtual bool QuietUntil(uint32_t now, uint32_t* tick) const { return false; }

    // Links the owner's pointer to this task; it reads null once the task is gone.
    void SetOwnerSlot(TaskBase** slot) {
        ownerSlot_ = slot;
        handleSlot_ = nullptr;
    }
    // Links a script variable holding the task's handle; it reads 0 once the task is gone.
    void SetHandleSlot(int32_t* slot) {
        handleSlot_ = slot;
        ownerSlot_ = nullptr;
    }
    bool HasOwnerLink() const { return ownerSlot_ || handleSlot_; }
    // Writes null (or 0) into the owner's slot, then forgets the link.
    void ClearOwnerLink();
    // Forgets the link without touching the owner's slot.
    void DetachOwnerLink() {
        ownerSlot_ = nullptr;
        handleSlot_ = nullptr;
    }

    // Scheduler fields, written by TimerTaskList.
    const TaskBase* identity = nullptr;
    uint32_t dueTick = 0;
    uint32_t interval = 0;    // 0: no rescheduling, updated on every run from due on
    int32_t repeatCount = 0;  // 0: unlimited
    bool dead = false;
    int32_t pauseDepth = 0;
    uint32_t pauseTick = 0;

private:
    TaskBase** ownerSlot_ = nullptr;
    int32_t* handleSlot_ = nullptr;
};

}  // namespace pmk
