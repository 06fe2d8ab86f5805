/*
 * Implements the natives' motion interfaces on top of the effects subsystem's task classes. The
 * Start methods share one pattern: the task is allocated without throwing, held by a unique_ptr
 * while it starts, and released to the task list only on success, so a failure destroys it and
 * answers null. The path and item factories instead hand out unstarted actions, which need their
 * keys and then a start call. Static initialization puts the adapters in place behind global
 * pointers.
 */
#include "script/natives/MotionServiceAdapters.h"

#include <memory>
#include <new>

#include "effects/motion/CelAnimationAction.h"
#include "effects/motion/FrameSequenceTasks.h"
#include "display/scene/Sprite.h"
#include "effects/motion/PathActions.h"
#include "graphics/AnimationPlayer.h"
#include "media/StaticSoundBuffer.h"
#include "script/natives/AnimationNatives.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptObjectList.h"

namespace pmk {

namespace {

// The tasks that play a script's animation set or player name it, so that
// releasing the set or player kills them first.
class ScriptTask13000 : public Task13000, public ScriptDataUser {
public:
    // The pointer is kept only to be reported by UsedData(); the task does not own the set through
    // it.
    explicit ScriptTask13000(const void* set) : set_(set) {}
    const void* UsedData() const override { return set_; }

private:
    const void* set_;
};

class ScriptCelAnimation : public CelAnimationAction, public ScriptDataUser {
public:
    // Names the player the animation runs on, which must be the same one that is later passed to
    // Start.
    explicit ScriptCelAnimation(const void* player) : player_(player) {}
    const void* UsedData() const override { return player_; }

private:
    const void* player_;
};

class ScriptTask13002 : public Task13002, public ScriptDataUser {
public:
    explicit ScriptTask13002(const void* player) : player_(player) {}
    const void* UsedData() const override { return player_; }

private:
    const void* player_;
};

// An action that is also the natives' handle on it: destroyed by its holder
// before a successful start, by the task list after it.
template <class Action>
class ScriptPathAction final : public Action, public PathMotionAction {
public:
    using Action::Action;
    // The qualified name calls the base version directly; an unqualified call would come back to
    // this override and never end.
    int SetKeysFromText(const char* text) override { return Action::SetKeysFromText(text); }
    int SetKeys(int32_t count, const int32_t* triples) override {
        // Decided at compile time for each action class: one that has a SetKeys taking a count and
        // triples gets the call, and any other still compiles and answers kBadArguments when a
        // script tries it.
        if constexpr (requires(Action& a) { a.SetKeys(count, triples); }) {
            return Action::SetKeys(count, triples);
        } else {
            return PathActionBase::kBadArguments;
        }
    }
    // The list is fixed here to gTaskList, since the interface lets the caller name only the
    // target.
    int StartOnSprite(Drawable* target) override { return Action::StartOnSprite(gTaskList, target); }
    int32_t TaskHandle() const override {
        // The handle is made for the TaskBase part of the object, not for its PathMotionAction
        // part, so it can be used where a task handle is expected. The const_cast is needed
        // because this method is const.
        return ScriptHandles().HandleOf<TaskBase>(const_cast<ScriptPathAction*>(this));
    }
};

template <class Action, class... Args>
std::unique_ptr<PathMotionAction> MakePathAction(Args&&... args) {
    // When memory runs out the result is an empty pointer, which the caller has to check before
    // setting keys.
    return std::unique_ptr<PathMotionAction>(new (std::nothrow) ScriptPathAction<Action>(args...));
}

// One shared instance of each adapter is enough, because the adapter classes declare no fields;
// what belongs to a single motion lives in its task.
MotionServiceAdapter gMotionServiceAdapter;
CelAnimationAdapter gCelAnimationAdapter;
PathMotionFactoryAdapter gPathMotionFactoryAdapter;
ItemMotionAdapter gItemMotionAdapter;

// The comma expression makes the install call run during static initialization; the bool exists
// only to carry it. The factory object is defined above, so it is constructed before its address
// is handed over.
[[maybe_unused]] const bool kPathMotionFactoryInstalled =
    (SetPathMotionFactory(&gPathMotionFactoryAdapter), true);

}  // namespace

// These three interfaces are reached through plain global pointers, so replacing one means
// assigning another object to it, with no setter to call.
ScriptMotionServices* gScriptMotionServices = &gMotionServiceAdapter;
CelAnimationService* gCelAnimationService = &gCelAnimationAdapter;
ItemMotionActions* gItemMotionActions = &gItemMotionAdapter;

std::unique_ptr<PathMotionAction> PathMotionFactoryAdapter::CreateMove(const MoveMotionOptions& o) {
    return MakePathAction<PathMoveAction>(o.interval, o.delay, o.showWhileRunning, o.easing, o.moveMode, o.spline,
                                          o.loop, o.boost);
}

std::unique_ptr<PathMotionAction> PathMotionFactoryAdapter::CreateSize(const SizeMotionOptions& o) {
    // Only the vertical anchor is narrowed here, to its low 8 bits; the other options go on as
    // they stand.
    return MakePathAction<PathSizeAction>(o.interval, o.delay, o.showWhileRunning, o.easing, o.horizontalAnchor,
                                          static_cast<uint8_t>(o.verticalAnchor), o.fixedOrigin, o.animateAlpha,
                                          o.loop, o.boost);
}

std::unique_ptr<PathMotionAction> PathMotionFactoryAdapter::CreateRotateZoom(const RotateZoomMotionOptions& o) {
    return MakePathAction<PathRotateZoomAction>(o.interval, o.delay, o.showWhileRunning, o.easing, o.animateZoom,
                                                o.animateAlpha, o.loop, o.boost);
}

// Gives an unstarted action, or null when memory runs out. The caller owns it until StartOnItem
// succeeds and must pass it to Discard if it is never started.
TaskBase* ItemMotionAdapter::Create(const Settings& s) {
    return new (std::nothrow)
        PathMoveAction(s.interval, s.delay, s.showWhileRunning, s.easing, s.moveMode, s.spline, s.loop, s.boost);
}

int ItemMotionAdapter::SetKeysFromText(TaskBase* action, const char* text) {
    // The interface passes plain TaskBase pointers, so the type is checked on every call. Null or
    // a task of another class answers kBadArguments.
    auto* move = dynamic_cast<PathMoveAction*>(action);
    return move ? move->SetKeysFromText(text) : PathActionBase::kBadArguments;
}

int ItemMotionAdapter::SetKeys(TaskBase* action, int32_t count, const int32_t* triples) {
    auto* move = dynamic_cast<PathMoveAction*>(action);
    return move ? move->SetKeys(count, triples) : PathActionBase::kBadArguments;
}

int ItemMotionAdapter::StartOnItem(TaskBase* action, TimerTaskList* list, RenderItem* item) {
    auto* move = dynamic_cast<PathMoveAction*>(action);
    // A failed start deletes nothing here: the action stays with the caller.
    return move ? move->StartOnItem(list, item) : PathActionBase::kBadArguments;
}

// Meant for an action the task list has not taken over; a null pointer does nothing.
void ItemMotionAdapter::Discard(TaskBase* action) { delete action; }

TaskBase* MotionServiceAdapter::StartTask13000(TimerTaskList* list, const Task13000Start& start) {
    std::unique_ptr<ScriptTask13000> task(new (std::nothrow) ScriptTask13000(start.set));
    if (!task) return nullptr;
    // The offset is set ahead of Start, so it is already in place if starting makes use of it.
    task->SetOffset(start.offsetX, start.offsetY);
    if (task->Start(list, start.layer, start.set, start.sequence, start.loopCount,
                    static_cast<uint32_t>(start.priority), start.catchUp, start.finishAtEnd, start.releaseSetAtEnd,
                    start.startDelayMs) != 0)
        return nullptr;
    // From here the list owns the task, and the returned pointer is only a reference to it.
    return task.release();
}

uint8_t MotionServiceAdapter::GetTask13000PlayState(const TaskBase* task) {
    const auto* t = dynamic_cast<const Task13000*>(task);
    // 0 also stands for null and for a task of another class.
    return t ? t->State() : 0;
}

void MotionServiceAdapter::ChainTask13000(TaskBase* task, int32_t loopCount) {
    auto* t = dynamic_cast<Task13000*>(task);
    // Null or a task of another class is passed over silently, as there is no result to report it
    // with.
    if (!t) return;
    t->RequestNextSequence();
    t->SetLoopCount(loopCount);
}

TaskBase* MotionServiceAdapter::StartCelAnimationAction(TimerTaskList* list, AnimationPlayer* player,
                                                        Drawable* target, uint8_t loopCount, uint32_t pauseMs,
                                                        uint32_t pauseRangeMs, bool pauseFirst,
                                                        SubtractiveRandomState* random) {
    std::unique_ptr<ScriptCelAnimation> action(new (std::nothrow) ScriptCelAnimation(player));
    if (!action) return nullptr;
    // Any result but 0 is a failure, and the action is destroyed on return.
    if (action->Start(list, player, target, loopCount, pauseMs, pauseRangeMs, pauseFirst, random) != 0)
        return nullptr;
    return action.release();
}

TaskBase* MotionServiceAdapter::StartTask13002(TimerTaskList* list, AnimationPlayer* player, SoundBuffer* driver) {
    // The task needs the concrete buffer class, so null or another kind of sound buffer is refused
    // before anything is allocated.
    auto* sound = dynamic_cast<StaticSoundBuffer*>(driver);
    if (!sound) return nullptr;
    std::unique_ptr<ScriptTask13002> task(new (std::nothrow) ScriptTask13002(player));
    if (!task || task->Start(list, player, sound) != 0) return nullptr;
    return task.release();
}

TaskBase* MotionServiceAdapter::StartPathSizeAction(TimerTaskList* list, Sprite* sprite,
                                                    const PathSizeActionSetup& setup, int32_t width, int32_t height) {
    // A plain PathSizeAction, without the handle interface of ScriptPathAction: the caller gets
    // the task pointer itself.
    std::unique_ptr<PathSizeAction> action(new (std::nothrow) PathSizeAction(
        setup.intervalMs, setup.delayMs, setup.showWhileRunning, setup.easing,
        static_cast<uint8_t>(setup.horizontalAnchor), static_cast<uint8_t>(setup.verticalAnchor), setup.fixedOrigin,
        setup.animateAlpha, setup.loop, setup.boost != 0));
    if (!action) return nullptr;
    // One key of three values, and the count given to SetKeys is in triples, not in numbers: a
    // resize to 64 by 48 passes {64, 48, 255} with a count of 1.
    const int32_t key[3] = {width, height, 255};
    if (action->SetKeys(1, key) != 0) return nullptr;
    const int r = action->StartOnSprite(list, static_cast<Drawable*>(sprite));
    // Success is compared with kStarted by name; every other result destroys the action and
    // answers null.
    if (r == PathActionBase::kStarted) return action.release();
    return nullptr;
}

TaskBase* CelAnimationAdapter::Start(TimerTaskList* tasks, AnimationPlayer* player) {
    std::unique_ptr<CelAnimationAction> action(new (std::nothrow) CelAnimationAction);
    // Started with no target, zero loop count, no pauses and no random source. Unlike
    // ScriptCelAnimation, this action does not report its player through UsedData().
    if (!action || action->Start(tasks, player, nullptr, 0, 0, 0, false, nullptr) != 0) return nullptr;
    return action.release();
}

void CelAnimationAdapter::SaveBackground(TaskBase* animation) {
    // Null or a task that is not a cel animation is ignored, as in Finish below.
    if (auto* a = dynamic_cast<CelAnimationAction*>(animation)) a->SaveBackground(nullptr);
}

void CelAnimationAdapter::Finish(TaskBase* animation) {
    if (auto* a = dynamic_cast<CelAnimationAction*>(animation)) a->Finish();
}

}  // namespace pmk
