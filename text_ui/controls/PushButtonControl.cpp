/*
 * Drives a push button through its four states from mouse, focus and keys, leaving the drawing to
 * SetState in the subclass. Entering moves it from normal to hover and sends the enter notice, a
 * press moves it to pressed, and the release or the key timer brings it back to hover and calls
 * Click. The mouse and key paths share state_, and keyTimer_ tells which of them owns a press.
 */
#include "text_ui/controls/PushButtonControl.h"

#include "framework/core/Saturate.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

bool PushButtonControl::SetEnabled(bool enable) {
    if (!UiElement::SetEnabled(enable)) return false;
    // The look changes only after the base class accepted the change; otherwise state_ stays as it
    // was.
    SetState(enable ? kButtonNormal : kButtonDisabled);
    return true;
}

bool PushButtonControl::HitTest(int32_t x, int32_t y) {
    if (rectangleHit_) {
        return WithinBox(x, y, frameWidth_, height_);
    }
    return PixelHitTest(x, y);
}

int PushButtonControl::FrameForState(uint8_t state) const {
    switch (state) {
        case kButtonDisabled:
            if (!hasDisabledFrame_) return 0;
            // Frames are packed without gaps. With a hover frame the order is normal 0, hover 1,
            // pressed 2, disabled 3; without it pressed is 1 and disabled 2. With no disabled
            // frame the normal one is shown.
            return hasHoverFrame_ ? 3 : 2;
        case kButtonPressed:
            return hasHoverFrame_ ? 2 : 1;
        case kButtonHover:
            return 1;  // without a hover frame: the pressed frame
        default:
            return 0;
    }
}

void PushButtonControl::OnMouseMove(int32_t, int32_t) {
    // Hover and pressed return here, so the enter notice is sent once per visit, and a disabled
    // button does not react.
    if (state_ != kButtonNormal) return;
    SetState(kButtonHover);
    Enter();
}

void PushButtonControl::OnMouseLeave() {
    if (state_ != kButtonHover && state_ != kButtonPressed) return;
    // Leaving while pressed drops the press without a click, since the release is only counted in
    // the pressed state.
    SetState(kButtonNormal);
    NotifyLeave(GetOwner(), record_.get(), true);
}

bool PushButtonControl::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if (state_ == kButtonHover && mouse->IsPressed(0)) {
        SetState(kButtonPressed);
        keyTimer_.Clear();
        return true;
    }
    // The pending test keeps a press made by key from ending here at once, as the mouse button is
    // up during it.
    if (state_ == kButtonPressed && !keyTimer_.Pending() && !mouse->IsDown(0)) {
        SetState(kButtonHover);
        Click();
        return true;
    }
    return false;
}

void PushButtonControl::OnSetFocus(UiElement*, int32_t) {
    UiContainer* owner = GetOwner();
    uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    if (mode == 1) {
        // Only the pointer moves, to the button's centre: x 200 and width 101 give 250. The state
        // is left alone, so hover comes from the mouse move. Mode is non-zero only with an owner,
        // so no null test is needed.
        owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + (frameWidth_ >> 1)),
                            SaturateToInt32(int64_t{GetY()} + (height_ >> 1)));
        return;
    }
    if (state_ == kButtonNormal) {
        SetState(kButtonHover);
        Enter();
    }
    if (mode == 2) owner->MoveCursorAway();
}

void PushButtonControl::OnKillFocus(UiElement*) {
    if (state_ != kButtonHover && state_ != kButtonPressed) return;
    SetState(kButtonNormal);
    NotifyLeave(GetOwner(), record_.get(), false);
}

bool PushButtonControl::OnKey(ActionMap* actions) {
    if (state_ == kButtonHover) {
        keyTimer_.Clear();
        if (!actions || !actions->IsTriggered(kUiDecideButton)) return false;
        // Without a hover frame the decide key clicks at once; with one, the pressed look is shown
        // until the timer is due.
        if (hasHoverFrame_) {
            SetState(kButtonPressed);
            keyTimer_.Start(NowMs());
        } else {
            Click();
        }
        return true;
    }
    if (state_ == kButtonPressed) {
        if (keyTimer_.Due(NowMs())) {
            SetState(kButtonHover);
            keyTimer_.Clear();
            Click();
        }
        return true;
    }
    keyTimer_.Clear();
    return false;
}

void PushButtonControl::SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                                  int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound,
                                  const char* enterSound, const char* leaveSound, int32_t clickNumber,
                                  int32_t enterNumber, int32_t leaveNumber) {
    // Goes through the virtual call, so a subclass that overrides ClearNotify also sees the old
    // record go.
    ClearNotify();
    record_ = MakeActionRecord(argument, value, command, clickedFlag, hoverFlag, leaveFlag, clickSound, enterSound,
                               leaveSound, clickNumber, enterNumber, leaveNumber);
}

bool PushButtonControl::Click() { return NotifyClick(*this, record_.get()); }

}  // namespace pmk
