#pragma once
// The running game as the in-game dialogs see it: the application's frame
// loop, task lists and settings, the script UI root and sounds, and the
// screen canvas's layer.
#include "adv/app/InGameDialog.h"

namespace pmk {

class GameApplication;

class GameDialogHost : public InGameDialogHost {
public:
    explicit GameDialogHost(GameApplication& app) : app_(app) {}

    int RunFramePass() override;
    UiContainer* UiRoot() override;
    Layer* DefaultLayer() override;
    TimerTaskList* EffectTasks() override;
    TimerTaskList* MainTasks() override;
    void PlaySound(int32_t channel) override;
    int StartCursorGlide(int32_t x, int32_t y, uint32_t durationMs, TaskBase** out) override;
    bool ShowPopupHints() override;
    uint32_t PopupHintDelay() override;
    void SetHintFont(FontBase* font) override;

private:
    GameApplication& app_;
};

}  // namespace pmk
