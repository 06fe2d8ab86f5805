/*
 * Records the starts asked of the animation services and puts a simple task on the caller's list
 * for each that succeeds. The Start methods first store their arguments in the vector for their
 * kind, then go through Started, which makes the task and adds it to the list. The play state and
 * chaining methods work on the task returned earlier, so a test can set playState on it or read
 * chained and loopCount. With failStarts set the arguments are still recorded, but no task is
 * made.
 */
#pragma once
// Stands for the effects subsystem's timed objects behind the animation
// natives: every start is recorded with its arguments, and a started object
// is a plain task of the right type code on the list, answering the set or
// player it plays, so releases can be seen to kill it. Starts can be made to
// fail.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "script/natives/ScriptMotionServices.h"
#include "script/natives/ScriptObjectList.h"

namespace pmk::testsupport {

// The two bases give the list a task to hold and let a search by data find which task uses a given
// object. Update and Finish do nothing, so the fields change only when a test or
// RecordingScriptMotion sets them.
class RecordedTask : public TaskBase, public ScriptDataUser {
public:
    RecordedTask(int32_t type, const void* data) : type_(type), data_(data) {}
    int32_t GetTypeCode() const override { return type_; }
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
    const void* UsedData() const override { return data_; }

    uint8_t playState = 0;
    bool chained = false;
    int32_t loopCount = 0;

private:
    int32_t type_;
    // Only compared or handed out as an address; the task does not own it.
    const void* data_;
};

class RecordingScriptMotion : public ScriptMotionServices {
public:
    TaskBase* StartTask13000(TimerTaskList* list, const Task13000Start& start) override {
        // Recorded before the start is tried, so failed starts are counted too.
        task13000.push_back(start);
        auto* task = Started(list, kTypeScriptTask, start.set);
        // Started may return null.
        if (task) task->loopCount = start.loopCount;
        return task;
    }
    uint8_t GetTask13000PlayState(const TaskBase* task) override {
        // The cast is unchecked, here and in ChainTask13000: the task must be one that this class
        // started.
        return static_cast<const RecordedTask*>(task)->playState;
    }
    void ChainTask13000(TaskBase* task, int32_t loopCount) override {
        auto* t = static_cast<RecordedTask*>(task);
        t->chained = true;
        t->loopCount = loopCount;
    }
    TaskBase* StartCelAnimationAction(TimerTaskList* list, AnimationPlayer* player, Drawable* target, uint8_t loopCount,
                                      uint32_t pauseMs, uint32_t pauseRangeMs, bool pauseFirst,
                                      SubtractiveRandomState* random) override {
        cel.push_back({player, target, loopCount, pauseMs, pauseRangeMs, pauseFirst, random});
        // The player is the used data, not the target, so the task is found through its player.
        return Started(list, kTypeCelAnimation, player);
    }
    TaskBase* StartTask13002(TimerTaskList* list, AnimationPlayer* player, SoundBuffer* driver) override {
        driven.push_back({player, driver});
        return Started(list, kTypeScriptTask2, player);
    }
    TaskBase* StartPathSizeAction(TimerTaskList* list, Sprite* sprite, const PathSizeActionSetup& setup, int32_t width,
                                  int32_t height) override {
        resizes.push_back({sprite, setup, width, height});
        // For a resize the sprite itself is the used data.
        return Started(list, 12001, sprite);
    }

    struct Cel {
        AnimationPlayer* player;
        Drawable* target;
        uint8_t loopCount;
        uint32_t pauseMs, pauseRangeMs;
        bool pauseFirst;
        SubtractiveRandomState* random;
    };
    struct Driven {
        AnimationPlayer* player;
        SoundBuffer* driver;
    };
    struct Resize {
        Sprite* sprite;
        PathSizeActionSetup setup;
        int32_t width, height;
    };
    // One entry for each start asked for, in order within its kind; the order between kinds is not
    // kept.
    std::vector<Task13000Start> task13000;
    std::vector<Cel> cel;
    std::vector<Driven> driven;
    std::vector<Resize> resizes;
    bool failStarts = false;

private:
    // Returns null when starts are set to fail, when there is no list, or when the list refuses
    // the task.
    RecordedTask* Started(TimerTaskList* list, int32_t type, const void* data) {
        if (failStarts || !list) return nullptr;
        auto* task = new RecordedTask(type, data);
        if (list->Add(task, 0, 0, 0) != 0) {
            // A refused task is on no list, so it has to be deleted here; after a successful Add
            // this class no longer deletes it.
            delete task;
            return nullptr;
        }
        return task;
    }
};

}  // namespace pmk::testsupport
