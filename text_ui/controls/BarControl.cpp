/*
 * Runs a push button as a small state machine and shows its state as the colour of a rectangle in
 * a draw list. Mouse movement or focus takes it from normal to hover, a press to pressed, and a
 * mouse release or the end of the key timer back to hover with a click. Enter, leave and click
 * notifications all use the one record set by SetNotify. BarControl has to be created before its
 * priority, size or list can be changed, and a failed Create leaves it released.
 */
#include "text_ui/controls/BarControl.h"

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

// --- ImagePartBase -----------------------------------------------------------

bool ImagePartBase::SetEnabled(bool enable) {
    if (!UiElement::SetEnabled(enable)) return false;
    SetState(0);
    return true;
}

bool ImagePartBase::HitTest(int32_t x, int32_t y) { return WithinBox(x, y, width_, height_); }

void ImagePartBase::OnMouseMove(int32_t, int32_t) {
    // Repeated moves while hovering or pressed stop here, so one visit sends a single enter
    // notification.
    if (state_ != 0) return;
    SetState(1);
    NotifyEnter(GetOwner(), record_.get());
}

void ImagePartBase::OnMouseLeave() {
    if (state_ != 1 && state_ != 2) return;
    SetState(0);
    NotifyLeave(GetOwner(), record_.get(), true);
}

bool ImagePartBase::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if (state_ == 1 && mouse->IsPressed(0)) {
        SetState(2);
        // The release branch below waits for a timer that is not pending, so a leftover key press
        // must not block it.
        keyTimer_.Clear();
        return true;
    }
    // State 2 is also reached by key. While the key timer is pending OnKey finishes that press;
    // otherwise the mouse button, being up, would count as a release at once.
    if (state_ == 2 && !keyTimer_.Pending() && !mouse->IsDown(0)) {
        SetState(1);
        Click();
        return true;
    }
    return false;
}

void ImagePartBase::OnSetFocus(UiElement*, int32_t) {
    UiContainer* owner = GetOwner();
    // Without an owner the mode is 0, which keeps both owner calls below from running on null.
    uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    if (mode == 1) {
        // The centre is summed in 64 bits and then saturated, so a position near the int32_t limit
        // cannot overflow. X 100 with width 51 gives 100 + 25 = 125.
        owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + (width_ >> 1)),
                            SaturateToInt32(int64_t{GetY()} + (height_ >> 1)));
        return;
    }
    if (state_ == 0) {
        SetState(1);
        NotifyEnter(owner, record_.get());
    }
    if (mode == 2) owner->MoveCursorAway();
}

void ImagePartBase::OnKillFocus(UiElement*) {
    if (state_ != 1 && state_ != 2) return;
    SetState(0);
    NotifyLeave(GetOwner(), record_.get(), false);
}

// A key click takes several calls: the decide key in hover enters pressed and starts the timer,
// later calls return true while it runs, and the call that finds it due goes back to hover and
// clicks. In the normal state the key is not consumed.
bool ImagePartBase::OnKey(ActionMap* actions) {
    if (state_ == 1) {
        keyTimer_.Clear();
        if (!actions || !actions->IsTriggered(kUiDecideButton)) return false;
        SetState(2);
        keyTimer_.Start(NowMs());
        return true;
    }
    if (state_ == 2) {
        if (keyTimer_.Due(NowMs())) {
            SetState(1);
            keyTimer_.Clear();
            Click();
        }
        return true;
    }
    keyTimer_.Clear();
    return false;
}

void ImagePartBase::SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                              int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                              const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber) {
    ClearNotify();
    record_ = MakeActionRecord(argument, value, command, clickedFlag, hoverFlag, leaveFlag, clickSound, enterSound,
                               leaveSound, clickNumber, enterNumber, leaveNumber);
}

bool ImagePartBase::Click() { return NotifyClick(*this, record_.get()); }

// --- BarControl --------------------------------------------------------------

BarControl::~BarControl() {
    // Both steps belong in this destructor: Release is pure virtual in ImagePartBase, whose own
    // destructor could no longer reach this version or rect_.
    if (GetOwner()) GetOwner()->RemoveChild(this);
    Release();
}

void BarControl::SetVisible(bool visible) {
    if (!visible) DropOwnerFocusAndHover();
    rect_.SetVisible(visible ? 1 : 0);
}

int BarControl::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    // A rectangle already in the list is only reordered and its group stays as it was; group is
    // used on insertion alone.
    if (rect_.GetOwnerList() == drawList_) {
        drawList_->SetPriority(&rect_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        drawList_->Insert(&rect_, static_cast<uint32_t>(priority), group);
        SetGroupId(group);
    }
    // Remembered so that SetDrawList can insert the rectangle into another list at the same
    // priority.
    priority_ = priority;
    return 0;
}

int BarControl::SetDrawList(DrawList* list) {
    if (!drawList_ || !list || !rect_.GetOwnerList()) return 1;
    rect_.GetOwnerList()->Remove(&rect_);
    drawList_ = list;
    list->Insert(&rect_, static_cast<uint32_t>(priority_), GetGroupId());
    return 0;
}

void BarControl::Release() {
    if (drawList_ && rect_.GetOwnerList()) rect_.GetOwnerList()->Remove(&rect_);
    drawList_ = nullptr;
    // The colours are kept, so a later Create with kKeepColor still finds the earlier ones.
    width_ = 0;
}

int BarControl::SetState(uint8_t state) {
    if (state == state_) return 0;
    state_ = state;
    rect_.SetArgb(state == 1 ? hoverColor_ : state == 2 ? pressedColor_ : normalColor_);
    return 0;
}

int BarControl::Create(DrawList* list, int32_t priority, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t colour, uint32_t hoverColour, uint32_t pressedColour, int32_t group) {
    // Creating again on the same list: with drawList_ null, Release skips the removal, and
    // SetPriority below can reorder the linked rectangle instead of inserting it anew. A different
    // list makes Release unlink it first.
    if (list == drawList_) drawList_ = nullptr;
    Release();
    // Stored before the checks, because Release needs a non-null drawList_ to unlink the rectangle
    // on the failure paths.
    drawList_ = list;
    if (!list || width <= 0 || height <= 0) {
        Release();
        return 1;
    }
    if (colour != kKeepColor) normalColor_ = colour;
    if (rect_.Setup(width, height, normalColor_, x, y) != 0) {
        Release();
        return 2;
    }
    width_ = width;
    height_ = height;
    if (hoverColour != kKeepColor) hoverColor_ = hoverColour;
    if (pressedColour != kKeepColor) pressedColor_ = pressedColour;
    SetPriority(priority, group, true);
    return 0;
}

int BarControl::SetSize(int32_t width, int32_t height) {
    if (!drawList_) return 1;
    // Each side is judged separately: a call with 0 and 20 changes the height alone, and the
    // rectangle then receives the stored width with it.
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
    rect_.SetSize(width_, height_);
    return 0;
}

}  // namespace pmk
