/*
 * Turns mouse, focus and key events into changes of state_, and moves a radio group's selection
 * from button to button. Hover and press are single steps up from a resting state, so the handlers
 * add 1 to state_ and rely on the enum order. A finished press ends in Toggle, which flips the
 * state, tells the group leader and then sends the click. The leader holds the list and selected_;
 * members hold a pointer to it and forward locking and deciding. The group's selected button
 * refuses hits and passes the focus on, so input cannot switch it off.
 */
#include "text_ui/controls/ToggleButtonBase.h"

#include <algorithm>
#include <new>

#include "framework/core/Saturate.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

// Virtual calls made here run this class's versions, as the subclass part is already gone. Ungroup
// unlinks both directions, because leader and members know each other by raw pointers that would
// dangle.
ToggleButtonBase::~ToggleButtonBase() {
    ClearNotify();
    Ungroup();
}

// Hover and press do not survive: state 4 becomes 7 when disabled, and 7 becomes 3, not 4, when
// enabled again.
bool ToggleButtonBase::SetEnabled(bool enable) {
    if (locked_) return false;
    if (members_) {
        for (ToggleButtonBase* m : *members_) m->SetEnabled(enable);
    }
    if (!UiElement::SetEnabled(enable)) return false;
    if (enable) {
        SetState(state_ == kToggleDisabledOn ? kToggleOn : kToggleOff);
    } else {
        SetState(state_ > kToggleOffPressed ? kToggleDisabledOn : kToggleDisabledOff);
    }
    return true;
}

// Index 0 is this button itself and members count from 1, so index 2 gives members_[1]. Anything
// outside 0 to the member count gives null.
ToggleButtonBase* ToggleButtonBase::ButtonAt(int32_t index) const {
    if (index == 0) return const_cast<ToggleButtonBase*>(this);
    if (!members_ || index < 0 || static_cast<size_t>(index) > members_->size()) return nullptr;
    return (*members_)[static_cast<size_t>(index - 1)];
}

bool ToggleButtonBase::IsGroupSelection() const {
    if (!IsRadio()) return false;
    const ToggleButtonBase* leader = leader_ ? leader_ : this;
    return leader->IsSelected(this);
}

bool ToggleButtonBase::HitTest(int32_t x, int32_t y) {
    if (locked_) return false;
    bool hit = rectangleHit_ ? WithinBox(x, y, frameWidth_, height_) : PixelHitTest(x, y);
    return hit && !IsGroupSelection();
}

// Only the resting states 0 and 3 move on, to 1 and 4, so the enter notice goes out once per hover
// and not on every mouse move.
void ToggleButtonBase::OnMouseMove(int32_t, int32_t) {
    if (state_ != kToggleOff && state_ != kToggleOn) return;
    SetState(static_cast<uint8_t>(state_ + 1));
    NotifyEnter(GetOwner(), record_.get());
}

bool ToggleButtonBase::DropHover() {
    switch (state_) {
        case kToggleOffHover:
        case kToggleOffPressed:
            SetState(kToggleOff);
            return true;
        case kToggleOnHover:
        case kToggleOnPressed:
            SetState(kToggleOn);
            return true;
        default:
            return false;
    }
}

void ToggleButtonBase::OnMouseLeave() {
    if (DropHover()) NotifyLeave(GetOwner(), record_.get(), true);
}

bool ToggleButtonBase::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if ((state_ == kToggleOffHover || state_ == kToggleOnHover) && mouse->IsPressed(0)) {
        SetState(static_cast<uint8_t>(state_ + 1));
        // Drops a wait left over from a key press, which would hold back the toggle on release.
        keyTimer_.Clear();
        return true;
    }
    // A key press reaches the pressed state with no mouse button held. Without the Pending test
    // that would pass for a release and toggle too soon.
    if ((state_ == kToggleOffPressed || state_ == kToggleOnPressed) && !keyTimer_.Pending() && !mouse->IsDown(0)) {
        Toggle(true);
        return true;
    }
    return false;
}

void ToggleButtonBase::OnSetFocus(UiElement*, int32_t direction) {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (locked_ || IsGroupSelection()) {
        // Passes the focus on; the container stops a walk that comes back here.
        int r = direction ? owner->FocusNext() : owner->FocusPrevious();
        if (r != 0) owner->SetFocus(nullptr);
        return;
    }
    uint8_t mode = owner->GetFocusCursorMode();
    if (mode == 1) {
        // Summed in 64 bits, so a position near the int32 limit clamps instead of overflowing. The
        // hover look is left to OnMouseMove, once the container sees the pointer here.
        owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + (frameWidth_ >> 1)),
                            SaturateToInt32(int64_t{GetY()} + (height_ >> 1)));
        return;
    }
    if (state_ == kToggleOff || state_ == kToggleOn) {
        SetState(static_cast<uint8_t>(state_ + 1));
        NotifyEnter(owner, record_.get());
    }
    if (mode == 2) owner->MoveCursorAway();
}

void ToggleButtonBase::OnKillFocus(UiElement*) {
    if (DropHover()) NotifyLeave(GetOwner(), record_.get(), false);
}

// For types 0 and 2 the decide key first shows the pressed state and starts keyTimer_; a later
// call toggles once the timer is due. Types 1 and 3 have no pressed frame of their own and skip
// the wait. While pressed, the answer is true, which keeps the container from moving the focus.
bool ToggleButtonBase::OnKey(ActionMap* actions) {
    if (state_ == kToggleOffHover || state_ == kToggleOnHover) {
        keyTimer_.Clear();
        if (!actions || !actions->IsTriggered(kUiDecideButton)) return false;
        if (type_ == 1 || type_ == 3) {
            Toggle(false);
        } else {
            SetState(static_cast<uint8_t>(state_ + 1));
            keyTimer_.Start(NowMs());
        }
        return true;
    }
    if (state_ == kToggleOffPressed || state_ == kToggleOnPressed) {
        if (keyTimer_.Due(NowMs())) {
            keyTimer_.Clear();
            Toggle(false);
        }
        return true;
    }
    keyTimer_.Clear();
    return false;
}

void ToggleButtonBase::Toggle(bool fromMouse) {
    if (!IsRadio()) {
        SetState(state_ < kToggleOn ? kToggleOnHover : kToggleOffHover);  // the value flips, the hover look stays
        Click();
        return;
    }
    // SelectMember turns the old selection off but leaves the new button's state alone, so it is
    // set here: 2 becomes 3, without a hover look.
    SetState(state_ < kToggleOn ? kToggleOn : kToggleOff);
    GroupLeader()->SelectMember(this);
    // As the group's selection the button no longer passes HitTest, so the hover ends now. It
    // already rests, so OnMouseLeave sends no leave notice.
    if (fromMouse && GetOwner()) GetOwner()->ClearHover();
    Click();
}

void ToggleButtonBase::SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                                 int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound,
                                 const char* enterSound, const char* leaveSound, int32_t clickNumber,
                                 int32_t enterNumber, int32_t leaveNumber) {
    ClearNotify();
    record_ = MakeActionRecord(argument, value, command, clickedFlag, hoverFlag, leaveFlag, clickSound, enterSound,
                               leaveSound, clickNumber, enterNumber, leaveNumber);
}

bool ToggleButtonBase::Click() { return NotifyClick(*this, record_.get()); }

bool ToggleButtonBase::SetChecked(bool on) {
    if (IsOnState(state_) == on) return false;
    if (!members_ && !leader_) {
        SetState(IsEnabled() ? (on ? kToggleOn : kToggleOff) : (on ? kToggleDisabledOn : kToggleDisabledOff));
        return true;
    }
    int32_t index = 0;
    if (leader_) {
        if (!leader_->members_) return false;
        auto& list = *leader_->members_;
        auto it = std::find(list.begin(), list.end(), this);
        if (it == list.end()) return false;
        index = static_cast<int32_t>(it - list.begin()) + 1;
    }
    if (on) {
        SetSelected(index);
    } else {
        int32_t count = static_cast<int32_t>(GroupLeader()->MemberCount());
        // The selection moves on and wraps to the leader: with 2 members, button 1 hands over to
        // 2, and button 2 to 0.
        SetSelected(index + 1 > count ? 0 : index + 1);
    }
    return true;
}

int ToggleButtonBase::SetSelected(int32_t index) {
    if (leader_) return leader_->SetSelected(index);
    if (!members_) return 1;
    // A negative index would read before the members.
    if (index < 0 || static_cast<size_t>(index) > members_->size()) return 2;
    if (index == selected_) return 0;
    // The leader's own enabled flag decides the look of both buttons.
    bool enabled = IsEnabled();
    if (ToggleButtonBase* old = ButtonAt(selected_)) old->SetState(enabled ? kToggleOff : kToggleDisabledOff);
    ButtonAt(index)->SetState(enabled ? kToggleOn : kToggleDisabledOn);
    selected_ = index;
    return 0;
}

int ToggleButtonBase::SelectMember(ToggleButtonBase* button) {
    if (!members_ || !button) return 1;
    if (ToggleButtonBase* old = ButtonAt(selected_); old && old != button) old->SetState(kToggleOff);
    auto it = std::find(members_->begin(), members_->end(), button);
    // A button that is not in the list gives 0, which is how the leader itself is recorded.
    selected_ = it == members_->end() ? 0 : static_cast<int32_t>(it - members_->begin()) + 1;
    return 0;
}

bool ToggleButtonBase::IsSelected(const ToggleButtonBase* button) const {
    if (!members_) return false;
    return ButtonAt(selected_) == button;
}

int ToggleButtonBase::AddMember(ToggleButtonBase* button) {
    if (!button || !members_) return 1;
    if (std::find(members_->begin(), members_->end(), button) != members_->end()) return 2;
    try {
        members_->push_back(button);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

int ToggleButtonBase::RemoveMember(ToggleButtonBase* button) {
    if (!button || !members_) return 1;
    auto it = std::find(members_->begin(), members_->end(), button);
    if (it == members_->end()) return 2;
    // Numbered from 1, as in ButtonAt. With 3 selected, removing member 1 gives 2, while removing
    // member 3 gives 0, the leader.
    int32_t index = static_cast<int32_t>(it - members_->begin()) + 1;
    if (index == selected_) {
        selected_ = 0;
    } else if (index < selected_) {
        --selected_;  // the selection stays with its button as the list closes up
    }
    members_->erase(it);
    return 0;
}

void ToggleButtonBase::Ungroup() {
    if (members_) {
        for (ToggleButtonBase* m : *members_) m->ClearLeader();
        members_.reset();
    }
    if (leader_) {
        leader_->RemoveMember(this);
        leader_ = nullptr;
    }
}

int ToggleButtonBase::BecomeLeader() {
    try {
        members_ = std::make_unique<std::vector<ToggleButtonBase*>>();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    selected_ = 0;
    return 0;
}

void ToggleButtonBase::SetLocked(bool locked) {
    if (leader_) {
        leader_->SetLocked(locked);
        return;
    }
    if (locked_ == locked) return;
    std::vector<ToggleButtonBase*> group;
    if (members_) group = *members_;
    group.push_back(this);
    UiContainer* owner = GetOwner();
    bool disabledLook = state_ == kToggleDisabledOff || state_ == kToggleDisabledOn;
    for (ToggleButtonBase* b : group) {
        if (locked && owner) {
            // Done before the lock, so that DropHover brings the button back to a resting state
            // and it is not locked in a hover look.
            if (owner->IsFocused(b)) owner->SetFocus(nullptr);
            if (owner->IsHovered(b)) owner->ClearHover();
        }
        b->locked_ = locked;
        // SetEnabled refuses while locked_ is set and would also switch to a disabled state, so
        // the byte is written directly. On unlocking, the whole group follows the leader's look as
        // found before the loop.
        b->SetEnabledByte(locked ? false : !disabledLook);
    }
}

int ToggleButtonBase::Decide() {
    if (leader_) return leader_->Decide();
    SetLocked(true);
    if (IsRadio()) {
        // The leader and its members all get the same number, so the choice can be read from
        // whichever cell the script set; null cells are skipped.
        WriteResult(selected_);
        if (members_) {
            for (ToggleButtonBase* m : *members_) m->WriteResult(selected_);
        }
    }
    return 0;
}

}  // namespace pmk
