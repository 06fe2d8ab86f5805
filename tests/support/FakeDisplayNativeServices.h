#pragma once
// The application's side of the display natives for a test: its own task
// list, the clear-each-frame byte and the two settings, installed for the
// fake's lifetime.
#include <cstdint>

#include "framework/core/TimerTaskList.h"
#include "script/natives/DisplayNativeServices.h"

namespace pmk::testsupport {

class FakeDisplayNativeServices : public DisplayNativeServices {
public:
    FakeDisplayNativeServices() { gDisplayNativeServices = this; }
    ~FakeDisplayNativeServices() override { gDisplayNativeServices = nullptr; }

    TimerTaskList* Tasks() override { return &tasks; }
    uint8_t* ClearEachFrameFlag() override { return &clearEachFrame; }
    uint8_t ImageCacheSetting() override { return imageCacheSetting; }
    bool NoPriorityChanges() override { return noPriorityChanges; }

    TimerTaskList tasks;
    uint8_t clearEachFrame = 0;
    uint8_t imageCacheSetting = 0;
    bool noPriorityChanges = false;
};

}  // namespace pmk::testsupport
