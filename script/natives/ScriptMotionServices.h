#pragma once
// The timed objects of the effects subsystem that the animation natives
// start: sequence tasks over animation image sets (type 13000), cel
// animations of players (13001), player animations driven by a playing
// sound (13002) and key-point resizes of sprites. The game installs the real
// ones at start-up; without them those natives answer 0. A task handed back
// is owned by the list it was started on; a start that fails destroys the
// object and hands back null. Tasks that play a set or a player answer it
// through ScriptDataUser, so releasing that object kills them first.
#include <cstdint>

namespace pmk {

class AnimationPlayer;
class Drawable;
class Layer;
class QagAnimationData;
class SoundBuffer;
class Sprite;
class TaskBase;
class TimerTaskList;
struct SubtractiveRandomState;

struct Task13000Start {
    Layer* layer = nullptr;
    QagAnimationData* set = nullptr;
    int32_t sequence = 0;
    int32_t loopCount = 0;
    int32_t priority = 0;
    bool catchUp = true;
    bool finishAtEnd = true;
    bool releaseSetAtEnd = false;
    uint32_t startDelayMs = 0;
    // Stored in the task before the start; added to every frame's offset.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

struct PathSizeActionSetup {
    uint32_t intervalMs = 0;
    uint32_t delayMs = 0;
    bool showWhileRunning = false;
    double easing = 0;
    int32_t horizontalAnchor = 1;  // 0 left, 1 centre, 2 right
    int32_t verticalAnchor = 1;    // 0 top, 1 centre, 2 bottom
    bool fixedOrigin = true;
    bool animateAlpha = false;
    bool loop = false;
    int32_t boost = 1;
};

class ScriptMotionServices {
public:
    virtual ~ScriptMotionServices() = default;

    // A new Task13000 with the offsets stored, then Task13000::Start on list.
    virtual TaskBase* StartTask13000(TimerTaskList* list, const Task13000Start& start) = 0;
    // The play state byte of a Task13000: 0 waiting, 1 playing, 2 stopped on a last frame.
    virtual uint8_t GetTask13000PlayState(const TaskBase* task) = 0;
    // Sets the chain flag and the loop count of a Task13000.
    virtual void ChainTask13000(TaskBase* task, int32_t loopCount) = 0;
    // A new CelAnimationAction, CelAnimationAction::Start (list, player, target or null, ...).
    virtual TaskBase* StartCelAnimationAction(TimerTaskList* list, AnimationPlayer* player, Drawable* target,
                                              uint8_t loopCount, uint32_t pauseMs, uint32_t pauseRangeMs,
                                              bool pauseFirst, SubtractiveRandomState* random) = 0;
    // A new Task13002, Task13002::Start (list, player, the playing sound that drives it).
    virtual TaskBase* StartTask13002(TimerTaskList* list, AnimationPlayer* player, SoundBuffer* driver) = 0;
    // A new PathSizeAction, PathSizeAction::SetKeys with the one target size,
    // PathSizeAction::StartOnSprite (list, sprite).
    virtual TaskBase* StartPathSizeAction(TimerTaskList* list, Sprite* sprite, const PathSizeActionSetup& setup,
                                          int32_t width, int32_t height) = 0;
};

extern ScriptMotionServices* gScriptMotionServices;

}  // namespace pmk
