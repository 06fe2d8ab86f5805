/*
 * Answers the container's input queries from the global application and passes an activated bar's
 * user word on as the clicked value. Both device getters give null while no application exists, so
 * callers must check.
 */
#include "script/natives/ScriptUiContainer.h"

#include "framework/app/Application.h"

namespace pmk {

void ContainerClickListener::OnActivated(ImageControlBase* bar, int32_t) {
    if (bar) container_.SetClickedValue(bar->GetUserWord());
}

void ScriptUiContainer::GetCursorPos(int32_t* x, int32_t* y) {
    MousePoint point = gApplication ? gApplication->MousePosition() : MousePoint{};
    if (!gApplication) point.x = point.y = -1;
    // Either pointer may be null when only one coordinate is wanted.
    if (x) *x = point.x;
    if (y) *y = point.y;
}

KeyboardDevice* ScriptUiContainer::GetKeyboard() {
    return gApplication ? gApplication->inputManager.GetKeyboard() : nullptr;
}

MouseDevice* ScriptUiContainer::GetMouse() {
    return gApplication ? gApplication->inputManager.GetMouse() : nullptr;
}

}  // namespace pmk
