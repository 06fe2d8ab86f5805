#pragma once
// The message windows' services with nothing happening. The base leaves the
// task lists, the cursor and the settings alone; the quiet services add
// frame passes that go on, no click, no key and no speaker.
#include <cstdint>

#include "adv/tgs/MessageFrameServices.h"

namespace pmk::testsupport {

class FrameServicesWithoutTasks : public MessageFrameServices {
public:
    void StartCursorGlide(int32_t, int32_t, uint32_t, TaskBase** out) override { *out = nullptr; }
    TimerTaskList* TaskList(bool) override { return nullptr; }
    void SetMouseCursor(int32_t) override {}
    void SetLateFrameCounting(bool) override {}
    void ReadSceneSettings(SceneSettings&) override {}
    void ReadSettings(MessageWindowSettings&) override {}
    void ReadUserSettings(TgsUserSettings&) override {}
};

class QuietFrameServices final : public FrameServicesWithoutTasks {
public:
    int RunFramePass() override { return 1; }
    int RunFramePassResting(std::optional<uint32_t>) override { return 1; }
    bool IsMouseButton0Pressed() override { return false; }
    bool IsAction4Triggered() override { return false; }
    bool IsFastForwardKeyDown() override { return false; }
    int32_t VoiceSpeaker(const char*) override { return -1; }
};

}  // namespace pmk::testsupport
