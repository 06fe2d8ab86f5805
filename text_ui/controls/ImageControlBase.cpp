/*
 * Turns mouse, key and focus events into moves of a scroll bar's thumb, and plays its sounds.
 * Input ends in SetThumbOffset, SetScrollPos or Step, which the subclass implements, and this code
 * steers by their result, 0 meaning moved. A press is honoured in the hover state, so OnMouseMove
 * has to come before OnMouseButton; the button handler then runs repeatedly while the button is
 * held and works from trackState_, pageDirection_ and dragAnchor_. Capture is taken for dragging
 * and given back on release, leave or destruction.
 */
#include "text_ui/controls/ImageControlBase.h"

#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

constexpr uint8_t kKeyHome = 0xC7;  // DirectInput scan codes
constexpr uint8_t kKeyEnd = 0xCF;
constexpr uint8_t kWheelUp = 3;  // mouse keys
constexpr uint8_t kWheelDown = 4;

// Building a std::string from a null pointer is undefined, so null becomes the empty string, which
// the sound code reads as "no name".
std::string Copy(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

ImageControlBase::~ImageControlBase() { ReleaseCapture(); }

// The arrows are switched even when the base class reports false; the track's look then stays as
// it was.
bool ImageControlBase::SetEnabled(bool enable) {
    if (arrow1_) arrow1_->SetEnabled(enable);
    if (arrow2_) arrow2_->SetEnabled(enable);
    if (!UiElement::SetEnabled(enable)) return false;
    SetPartState(0, enable ? 0 : 3);
    return true;
}

void ImageControlBase::SetSounds(const char* clickName, const char* enterName, const char* leaveName,
                                 int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber) {
    // A name forces its number to 0, which keeps the later ">= 0" tests on the branch that passes
    // the name. Without a name, a negative number selects the built-in sound.
    clickName_ = Copy(clickName);
    enterName_ = Copy(enterName);
    leaveName_ = Copy(leaveName);
    clickNumber_ = clickName_.empty() ? clickNumber : 0;
    enterNumber_ = enterName_.empty() ? enterNumber : 0;
    leaveNumber_ = leaveName_.empty() ? leaveNumber : 0;
}

void ImageControlBase::PlayClick() {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (clickNumber_ >= 0) {
        owner->PlayControlSound(clickName_.empty() ? nullptr : clickName_.c_str(), clickNumber_, 0, 0);
    } else {
        owner->PlayControlSound(nullptr, kSoundClick, 0, 0);
    }
}

void ImageControlBase::TakeCapture() {
    if (GetOwner()) GetOwner()->SetCapture(true);
    capturing_ = true;
}

// The flag is cleared before the owner is called, so a nested call finds nothing left to release.
void ImageControlBase::ReleaseCapture() {
    if (!capturing_) return;
    capturing_ = false;
    if (GetOwner()) GetOwner()->SetCapture(false);
}

// A negative step counts thumb pixels: with step_ -5 and offset 20, forward gives 25 and back
// gives 15.
void ImageControlBase::StepBy(bool forward) {
    if (step_ > 0) {
        SetScrollPos(forward ? position_ + step_ : position_ - step_);
    } else if (step_ < 0) {
        SetThumbOffset(forward ? thumbOffset_ - step_ : thumbOffset_ + step_);
    } else {
        Step(forward);
    }
}

void ImageControlBase::OnMouseMove(int32_t, int32_t) {
    // Entering counts from the normal state alone, so further moves over a hovered, pressed or
    // disabled track neither repeat the sound nor change the look.
    if (trackState_ != 0) return;
    SetPartState(0, 1);
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (enterNumber_ >= 0) {
        owner->PlayControlSound(enterName_.empty() ? nullptr : enterName_.c_str(), enterNumber_, 0, 0);
    } else {
        owner->PlayControlSound(nullptr, kSoundEnter, 0, 0);
    }
}

void ImageControlBase::OnMouseLeave() {
    // Capture goes first, before the state test, so that a bar disabled in mid-drag also gives it
    // back.
    ReleaseCapture();
    if (trackState_ != 1 && trackState_ != 2) return;
    SetPartState(0, 0);
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (leaveNumber_ >= 0) {
        owner->PlayControlSound(leaveName_.empty() ? nullptr : leaveName_.c_str(), leaveNumber_, 0, 0);
    } else {
        owner->PlayControlSound(nullptr, kSoundLeave, 0, 0);
    }
}

bool ImageControlBase::OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) {
    if (!mouse) return false;
    const int32_t p = vertical_ ? y : x;
    const int32_t thumbStart = vertical_ ? thumbY_ : thumbX_;
    const uint32_t now = NowMs();
    auto trackStateFromCursor = [this] {
        int32_t cx = -1;
        int32_t cy = -1;
        if (GetOwner()) GetOwner()->GetLastCursor(&cx, &cy);
        SetPartState(0, TrackHitTest(cx, cy) ? 1 : 0);
    };
    if (trackState_ == 1 && mouse->IsPressed(0)) {
        dragAnchor_ = p;
        // With thumbStart 16, offset 20 and length 30 the thumb covers 36 to 65: a press at 35
        // pages back, one at 66 pages forward, and anything between grabs the thumb.
        if (p < thumbStart + thumbOffset_) {
            pageDirection_ = -1;
        } else if (p >= thumbStart + thumbOffset_ + thumbLength_) {
            pageDirection_ = 1;
        } else {
            pageDirection_ = 0;
            if (jumpMode_ == 0) TakeCapture();
        }
        PlayClick();
        bool pressed = true;
        if (jumpMode_ == 1 || jumpMode_ == 2) {
            // Centres the thumb on the cursor: a press at 80 with start 16 and length 30 asks for
            // offset 49. Mode 1 stops there if the press was off the thumb; mode 2 clears the
            // direction so that the held branch below drags.
            SetThumbOffset(p - thumbStart - (thumbLength_ >> 1));
            if (jumpMode_ == 1 && pageDirection_ != 0) return true;
            pageDirection_ = 0;
            TakeCapture();
        } else if (pageDirection_ != 0) {
            if (SetThumbOffset(thumbOffset_ + pageDirection_ * thumbLength_) == 0) {
                repeatPending_ = true;
                repeatAt_ = now + kFirstRepeatMs;
            } else {
                pressed = false;  // nothing to page: the wheel test below
            }
        }
        if (pressed) {
            SetPartState(0, 2);
            return true;
        }
    } else if (trackState_ == 2 && mouse->IsDown(0)) {
        if (pageDirection_ != 0) {
            // The page move comes before the beyond test, which reads the new offset. With start
            // 16, length 30 and the cursor at 100, offset 50 ends the thumb at 95 and paging goes
            // on; offset 80 covers 96 to 125 and ends it. Leaving state 2 keeps the held button
            // from paging again.
            if (repeatPending_ && TickReached(now, repeatAt_)) {
                bool moved = SetThumbOffset(thumbOffset_ + pageDirection_ * thumbLength_) == 0;
                bool beyond = pageDirection_ > 0 ? p >= thumbStart + thumbOffset_ + thumbLength_
                                                 : p < thumbStart + thumbOffset_;
                if (moved && beyond) {
                    PlayClick();
                    repeatAt_ = now + kRepeatMs;
                } else {
                    repeatPending_ = false;
                    trackStateFromCursor();
                }
            }
        } else if (SetThumbOffset(thumbOffset_ + p - dragAnchor_) == 0) {
            dragAnchor_ = p;
        }
        return true;
    } else if (trackState_ == 2) {
        repeatPending_ = false;
        trackStateFromCursor();
        ReleaseCapture();
        return true;
    }
    if (mouse->IsPressed(kWheelUp)) {
        StepBy(false);
        return true;
    }
    if (mouse->IsPressed(kWheelDown)) {
        StepBy(true);
        return true;
    }
    return false;
}

bool ImageControlBase::OnKey(ActionMap* actions) {
    if (!actions) return false;
    if (actions->IsTriggered(vertical_ ? kUiUp : kUiLeft)) {
        StepBy(false);
        return true;
    }
    if (actions->IsTriggered(vertical_ ? kUiDown : kUiRight)) {
        StepBy(true);
        return true;
    }
    // Action 0 means no page key is assigned. Paging moves by one thumb length in pixels, whatever
    // step_ says.
    if (pageBackAction_ && actions->IsTriggered(pageBackAction_)) {
        SetThumbOffset(thumbOffset_ - thumbLength_);
        return true;
    }
    if (pageForwardAction_ && actions->IsTriggered(pageForwardAction_)) {
        SetThumbOffset(thumbOffset_ + thumbLength_);
        return true;
    }
    KeyboardDevice* keyboard = GetOwner() ? GetOwner()->GetKeyboard() : nullptr;
    if (keyboard && keyboard->IsPressed(kKeyHome)) {
        SetThumbOffset(0);
        return true;
    }
    if (keyboard && keyboard->IsPressed(kKeyEnd)) {
        SetThumbOffset(thumbTravel_);
        return true;
    }
    return false;
}

// Mode 1 only places the cursor and leaves the track state alone. Otherwise the hover look and
// enter sound are borrowed from OnMouseMove, which ignores its coordinates.
void ImageControlBase::OnSetFocus(UiElement*, int32_t) {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    uint8_t mode = owner->GetFocusCursorMode();
    if (mode == 1) {
        int32_t along = LengthOf(arrow1_);
        if (vertical_) {
            owner->SetCursorPos(x_ + width_ / 2, y_ + along + height_ / 2);
        } else {
            owner->SetCursorPos(x_ + along + width_ / 2, y_ + height_ / 2);
        }
        return;
    }
    if (trackState_ == 0) OnMouseMove(0, 0);
    if (mode == 2) owner->MoveCursorAway();
}

void ImageControlBase::OnKillFocus(UiElement*) {
    if (trackState_ == 1 || trackState_ == 2) SetPartState(0, 0);
}

// Position 4 with both arrows gives 4, 5 and 6; without arrow 1 the bar takes 4 and arrow 2 takes
// 5. A negative position is passed on as -1 for each. container_ is remembered because
// RemoveFromContainer works from it.
int ImageControlBase::AddToContainer(UiContainer* container, int32_t position) {
    if (!container) return 1;
    if (GetOwner()) return -1;
    int32_t at = position;
    auto next = [&at] { return at >= 0 ? at++ : -1; };
    if (arrow1_) container->AddChild(arrow1_, next());
    int result = container->AddChild(this, next());
    if (arrow2_) container->AddChild(arrow2_, next());
    container_ = container;
    return result;
}

bool ImageControlBase::RemoveFromContainer() {
    if (!container_) return false;
    if (arrow1_) container_->RemoveChild(arrow1_);
    container_->RemoveChild(this);
    if (arrow2_) container_->RemoveChild(arrow2_);
    container_ = nullptr;
    return true;
}

}  // namespace pmk
