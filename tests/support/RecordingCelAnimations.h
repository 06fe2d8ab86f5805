#pragma once
// Cel animations for the wait cursor as a list of what was asked: each start
// puts a plain task of the cel-animation type on the list given, which a test
// can kill like any task; starts can be made to fail.
#include <string>
#include <vector>

#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "script/natives/CelAnimationService.h"

namespace pmk::testsupport {

class RecordingCelAnimations final : public CelAnimationService {
public:
    class CelTask final : public TaskBase {
    public:
        int32_t GetTypeCode() const override { return kTypeCelAnimation; }
        int Update(uint32_t) override { return 0; }
        void Finish() override {}
    };

    RecordingCelAnimations() : saved_(gCelAnimationService) { gCelAnimationService = this; }
    ~RecordingCelAnimations() override { gCelAnimationService = saved_; }

    TaskBase* Start(TimerTaskList* tasks, AnimationPlayer*) override {
        calls.push_back("start");
        if (refuseStart || !tasks) return nullptr;
        auto* task = new CelTask;
        tasks->Add(task, 0, 0, 0);
        return task;
    }
    void SaveBackground(TaskBase*) override { calls.push_back("save"); }
    void Finish(TaskBase*) override { calls.push_back("finish"); }

    std::vector<std::string> calls;
    bool refuseStart = false;

private:
    CelAnimationService* saved_;
};

}  // namespace pmk::testsupport
