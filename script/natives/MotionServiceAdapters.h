#pragma once
// The effects subsystem's timed objects behind the seams the animation and
// message-window natives call: frame-sequence tasks, cel animations and
// sprite resizes. Installed as the program's default; tests put recording
// fakes in their place.
#include "script/natives/CelAnimationService.h"
#include "script/natives/ScriptMotionServices.h"

namespace pmk {

class MotionServiceAdapter : public ScriptMotionServices {
public:
    TaskBase* StartTask13000(TimerTaskList* list, const Task13000Start& start) override;
    uint8_t GetTask13000PlayState(const TaskBase* task) override;
    void ChainTask13000(TaskBase* task, int32_t loopCount) override;
    TaskBase* StartCelAnimationAction(TimerTaskList* list, AnimationPlayer* player, Drawable* target,
                                      uint8_t loopCount, uint32_t pauseMs, uint32_t pauseRangeMs, bool pauseFirst,
                                      SubtractiveRandomState* random) override;
    TaskBase* StartTask13002(TimerTaskList* list, AnimationPlayer* player, SoundBuffer* driver) override;
    TaskBase* StartPathSizeAction(TimerTaskList* list, Sprite* sprite, const PathSizeActionSetup& setup,
                                  int32_t width, int32_t height) override;
};

class CelAnimationAdapter : public CelAnimationService {
public:
    TaskBase* Start(TimerTaskList* tasks, AnimationPlayer* player) override;
    void SaveBackground(TaskBase* animation) override;
    void Finish(TaskBase* animation) override;
};

}  // namespace pmk
