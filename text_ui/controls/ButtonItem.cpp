/*
 * Turns mouse and keyboard input over an undrawn rectangle into enter, leave and click
 * notifications. One flag, entered_, serves both inputs: movement or focus sets it, leaving or
 * losing focus clears it, and a press or the decide key counts only while it is set. Setup gives
 * the geometry and switches, and SetNotify the record behind the notifications.
 */
#include "text_ui/controls/ButtonItem.h"

#include "framework/core/Saturate.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

ButtonItem::~ButtonItem() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
}

int ButtonItem::Setup(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorX, int32_t cursorY,
                      bool active, bool clickable, int32_t group) {
    if (width <= 0 || height <= 0) return 1;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    // The default is the centre, added in 64 bits and saturated: x 10 with width 25 gives 10 + 12
    // = 22. Since a negative value selects this default, a negative cursor point can only be given
    // through SetCursorPoint.
    cursorX_ = cursorX < 0 ? SaturateToInt32(int64_t{x} + (width >> 1)) : cursorX;
    cursorY_ = cursorY < 0 ? SaturateToInt32(int64_t{y} + (height >> 1)) : cursorY;
    active_ = active;
    clickable_ = clickable;
    SetGroupId(group);
    return 0;
}

bool ButtonItem::HitTest(int32_t x, int32_t y) { return active_ && WithinBox(x, y, width_, height_); }

void ButtonItem::OnMouseMove(int32_t, int32_t) {
    // The flag makes enter fire once, whether the mouse or the focus came first.
    if (entered_) return;
    entered_ = true;
    NotifyEnter(GetOwner(), record_.get());
}

void ButtonItem::OnMouseLeave() {
    if (!entered_) return;
    entered_ = false;
    NotifyLeave(GetOwner(), record_.get(), true);
}

bool ButtonItem::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!entered_ || !mouse || !mouse->IsPressed(0)) return false;
    return Click();
}

void ButtonItem::OnSetFocus(UiElement*, int32_t) {
    UiContainer* owner = GetOwner();
    uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    // In mode 1 only the cursor is moved to the stored point; entered_ stays unchanged and no
    // enter notification is sent from here.
    if (mode == 1) {
        owner->SetCursorPos(cursorX_, cursorY_);
        return;
    }
    if (!entered_) {
        entered_ = true;
        NotifyEnter(owner, record_.get());
    }
    if (mode == 2) owner->MoveCursorAway();
}

void ButtonItem::OnKillFocus(UiElement*) {
    if (!entered_) return;
    entered_ = false;
    NotifyLeave(GetOwner(), record_.get(), false);
}

bool ButtonItem::OnKey(ActionMap* actions) {
    if (!entered_ || !actions || !actions->IsTriggered(kUiDecideButton)) return false;
    return Click();
}

void ButtonItem::SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                           int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                           const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber) {
    ClearNotify();
    record_ = MakeActionRecord(argument, value, command, clickedFlag, hoverFlag, leaveFlag, clickSound, enterSound,
                               leaveSound, clickNumber, enterNumber, leaveNumber);
}

bool ButtonItem::Click() {
    // An unclickable item still sends enter and leave; only the click is refused, and the false
    // result travels back through OnMouseButton and OnKey.
    if (!clickable_) return false;
    return NotifyClick(*this, record_.get());
}

}  // namespace pmk
