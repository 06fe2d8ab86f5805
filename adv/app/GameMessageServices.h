#pragma once
// The application's side of the message windows: frame passes and the input
// the waits and skip tests read.
#include "adv/tgs/MessageFrameServices.h"

namespace pmk {

class GameApplication;

class GameMessageServices final : public MessageFrameServices {
public:
    explicit GameMessageServices(GameApplication& app) : app_(app) {}
    int RunFramePass() override;
    bool IsMouseButton0Pressed() override;
    bool IsAction4Triggered() override;
    bool IsFastForwardKeyDown() override;
    // No voice speakers until the sound manager answers them: the default frame.
    int32_t VoiceSpeaker(const char*) override { return -1; }

private:
    GameApplication& app_;
};

}  // namespace pmk
