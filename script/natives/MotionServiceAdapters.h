#pragma once
// The effects subsystem's timed objects behind the seams the animation and
// message-window natives call: frame-sequence tasks, cel animations and
// sprite resizes. Installed as the program's default; tests put recording
// fakes in their place.
#include "script/natives/CelAnimationService.h"
#include "script/natives/PathMotionActions.h"
#include "script/natives/RenderItemNatives.h"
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

// The sprite motion natives' actions, started on the scripts' task list.
class PathMotionFactoryAdapter : public PathMotionFactory {
public:
    std::unique_ptr<PathMotionAction> CreateMove(const MoveMotionOptions& options) override;
    std::unique_ptr<PathMotionAction> CreateSize(const SizeMotionOptions& options) override;
    std::unique_ptr<PathMotionAction> CreateRotateZoom(const RotateZoomMotionOptions& options) override;
};

// The render-item motion natives' actions.
class ItemMotionAdapter : public ItemMotionActions {
public:
    TaskBase* Create(const Settings& settings) override;
    int SetKeysFromText(TaskBase* action, const char* text) override;
    int SetKeys(TaskBase* action, int32_t count, const int32_t* triples) override;
    int StartOnItem(TaskBase* action, TimerTaskList* list, RenderItem* item) override;
    void Discard(TaskBase* action) override;
};

class CelAnimationAdapter : public CelAnimationService {
public:
    TaskBase* Start(TimerTaskList* tasks, AnimationPlayer* player) override;
    void SaveBackground(TaskBase* animation) override;
    void Finish(TaskBase* animation) override;
};

}  // namespace pmk
