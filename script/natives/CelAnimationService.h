#pragma once
// What the script message window asks of the cel animations that play its
// wait cursor. The effects layer's cel animation action stands behind it; the
// game installs it at start-up. The animation itself is a task on the list
// it was started on, so the window links it through an owner slot and never
// touches it after the list let it go.
#include <cstdint>

namespace pmk {

class AnimationPlayer;
class TaskBase;
class TimerTaskList;

class CelAnimationService {
public:
    virtual ~CelAnimationService() = default;
    // An endless animation of the player's cels on the list, drawn where the
    // player draws, without pauses between cels or random order; null when it
    // could not start.
    virtual TaskBase* Start(TimerTaskList* tasks, AnimationPlayer* player) = 0;
    // Keeps what lies under the cursor, so the cels can be drawn over it again.
    virtual void SaveBackground(TaskBase* animation) = 0;
    // Puts the background back: the cursor disappears; the task stays listed.
    virtual void Finish(TaskBase* animation) = 0;
};

// Null until the game installs one: no wait cursor can then start.
extern CelAnimationService* gCelAnimationService;

}  // namespace pmk
