#pragma once
// The container scripts' UI parts live in until the pop-up hint window takes
// its place: input comes from the application's devices and logical cursor.
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

// Given to the scroll bars scripts create: activating a bar reports its user
// word to the container as the clicked value.
class ContainerClickListener : public ScrollListener {
public:
    explicit ContainerClickListener(UiContainer& container) : container_(container) {}
    void OnActivated(ImageControlBase* bar, int32_t position) override;
    void OnLimit(ImageControlBase*) override {}

private:
    UiContainer& container_;
};

class ScriptUiContainer : public UiContainer {
public:
    // -1, -1 without an application.
    void GetCursorPos(int32_t* x, int32_t* y) override;
    ActionMap* GetActionMap() override { return actionMap_; }
    KeyboardDevice* GetKeyboard() override;
    MouseDevice* GetMouse() override;
    // The game's action map; null reads no actions.
    void SetActionMap(ActionMap* actions) { actionMap_ = actions; }

    // What the player clicked since the last take; -1 nothing.
    void SetClickedValue(int32_t value) override { clickedValue_ = value; }
    int32_t TakeClickedValue() {
        const int32_t value = clickedValue_;
        clickedValue_ = -1;
        return value;
    }
    ScrollListener* ClickListener() { return &clickListener_; }

private:
    ActionMap* actionMap_ = nullptr;
    int32_t clickedValue_ = -1;
    ContainerClickListener clickListener_{*this};
};

}  // namespace pmk
