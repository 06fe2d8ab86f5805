#pragma once
// The container scripts' UI parts live in until the pop-up hint window takes
// its place: input comes from the application's devices and logical cursor.
#include "text_ui/controls/UiContainer.h"

namespace pmk {

class ScriptUiContainer : public UiContainer {
public:
    // -1, -1 without an application.
    void GetCursorPos(int32_t* x, int32_t* y) override;
    ActionMap* GetActionMap() override { return actionMap_; }
    KeyboardDevice* GetKeyboard() override;
    MouseDevice* GetMouse() override;
    // The game's action map; null reads no actions.
    void SetActionMap(ActionMap* actions) { actionMap_ = actions; }

private:
    ActionMap* actionMap_ = nullptr;
};

}  // namespace pmk
