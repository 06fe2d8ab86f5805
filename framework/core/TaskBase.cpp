/*
 * Cuts a task's link to its owner when it goes, and shifts its due tick past paused time.
 */
#include "framework/core/TaskBase.h"

#include "framework/core/ObjectRevocation.h"

namespace pmk {

void (*gRaisePriorityCallback)() = nullptr;
void (*gLowerPriorityCallback)() = nullptr;

TaskBase::~TaskBase() {
    ClearOwnerLink();
    RevokeObjectHandle(this);
}

void TaskBase::ClearOwnerLink() {
    if (ownerSlot_) *ownerSlot_ = nullptr;
    if (handleSlot_) *handleSlot_ = 0;
    DetachOwnerLink();
}

void TaskBase::Pause(uint32_t now) {
    if (pauseDepth++ == 0) pauseTick = now;
}

void TaskBase::Resume(uint32_t now) {
    if (pauseDepth <= 0) return;  // unpaired resume: nothing to undo
    // Due 1000, paused at 900, resumed at 1500: the due tick becomes 1600, still 100 ms away.
    if (--pauseDepth == 0) dueTick += now - pauseTick;
}

}  // namespace pmk
