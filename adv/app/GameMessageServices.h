#pragma once
// The application's side of the message windows: frame passes and the input
// the waits and skip tests read.
#include <atomic>

#include "adv/tgs/MessageFrameServices.h"

namespace pmk {

class AppConfig;
class GameApplication;
struct TgsUserSettings;

// The message windows' settings as the configuration record and the menu's
// save and load bytes hold them now.
void ReadMessageSettings(const AppConfig& config, const std::atomic<uint8_t> (&menuEnabled)[5], MessageWindowSettings* out);
// The user settings a run applies, as the configuration record holds them.
void ReadUserSettings(const AppConfig& config, TgsUserSettings* out);

class GameMessageServices final : public MessageFrameServices {
public:
    explicit GameMessageServices(GameApplication& app) : app_(app) {}
    int RunFramePass() override;
    int RunFramePassResting(std::optional<uint32_t> timeOut) override;
    bool IsMouseButton0Pressed() override;
    bool IsAction4Triggered() override;
    bool IsFastForwardKeyDown() override;
    // The voice table's character of the voice: -1 without a host, a table
    // entry or a name.
    int32_t VoiceSpeaker(const char* voice) override;
    void ReadSettings(MessageWindowSettings& settings) override;
    void ReadUserSettings(TgsUserSettings& settings) override;
    // Glides run on the frame's task list (the secondary one), beside the
    // sound fades; the main list is the effects'.
    void StartCursorGlide(int32_t x, int32_t y, uint32_t ms, TaskBase** out) override;
    TimerTaskList* TaskList(bool main) override;
    void SetMouseCursor(int32_t shape) override;
    void SetLateFrameCounting(bool on) override;
    void ReadSceneSettings(SceneSettings& settings) override;

private:
    GameApplication& app_;
};

}  // namespace pmk
