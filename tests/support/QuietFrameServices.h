#pragma once
// The message windows' services with nothing happening: every frame pass goes
// on, no click, no key, no speaker.
#include <cstdint>

#include "adv/tgs/MessageFrameServices.h"

namespace pmk::testsupport {

class QuietFrameServices final : public MessageFrameServices {
public:
    int RunFramePass() override { return 1; }
    bool IsMouseButton0Pressed() override { return false; }
    bool IsAction4Triggered() override { return false; }
    bool IsFastForwardKeyDown() override { return false; }
    int32_t VoiceSpeaker(const char*) override { return -1; }
};

}  // namespace pmk::testsupport
