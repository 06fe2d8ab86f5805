/*
 * Runs hover, press and decision for a vertical list whose look and row geometry come from virtual
 * methods such as SetRowState and ItemAtPoint. Mouse input passes through HitTest and then
 * OnMouseMove or OnMouseButton, keys pass through OnKey and MoveToItem, and both paths end in
 * HighlightItem, LeaveHover and DecideItem. They share hoverIndex_ and pressState_, while
 * keyTimer_ tells a press made by key from one made by mouse. A decision locks the rows until
 * AddItem or a SetItemsLocked call opens them again.
 */
#include "text_ui/controls/ListBoxControl.h"

#include <cstdlib>

#include "framework/core/BitArray.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

const char* NameOrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
std::string Copy(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

ListBoxControl::~ListBoxControl() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
    items_.clear();
}

const ListItem* ListBoxControl::Item(int32_t n) const {
    return n >= 0 && n < itemCount_ ? items_[static_cast<size_t>(n)].get() : nullptr;
}

bool ListBoxControl::IsSelectable(int32_t n) const {
    if (n < 0 || n >= itemCount_) return false;
    const ListItem* item = items_[static_cast<size_t>(n)].get();
    // A row without a record is selectable, because only a record can carry the disabled mark.
    return !item || !item->disabled;
}

// The search includes from itself: with rows 1 and 2 of four disabled, from 1 and step 1 give row
// 3. A start outside the list gives -1 at once, so OnKey can pass hoverIndex_ + 1 even on the last
// row.
int32_t ListBoxControl::FirstSelectable(int32_t from, int32_t step) const {
    for (int32_t n = from; n >= 0 && n < itemCount_; n += step) {
        if (IsSelectable(n)) return n;
    }
    return -1;
}

void ListBoxControl::ClearItems() {
    UiContainer* owner = GetOwner();
    // hoverHint_ points into a record's string, so the hint is hidden and the pointer dropped
    // before the records are destroyed.
    if (owner && owner->IsHovered(this)) owner->HideHint();
    hoverHint_ = nullptr;
    items_.clear();
    itemCount_ = 0;
    // The hover ends here without UnhighlightItem, so no leave sound plays and the callers' hover
    // and leave flags keep their values.
    hoverIndex_ = -1;
    pressState_ = 0;
}

// Only the pointers are kept, so both targets must outlive the binding. A null target switches off
// that one report in DecideItem.
int ListBoxControl::BindResult(BitArray* bits, int32_t offset, int32_t* result) {
    bits_ = bits;
    bitOffset_ = offset;
    result_ = result;
    return 0;
}

int ListBoxControl::CopyBinding(const ListBoxControl* other) {
    if (!other) return 1;
    bits_ = other->bits_;
    bitOffset_ = other->bitOffset_;
    result_ = other->result_;
    showBound_ = other->showBound_;
    return 0;
}

int ListBoxControl::SetSounds(const char* clickName, const char* enterName, const char* leaveName, int32_t clickNumber,
                              int32_t enterNumber, int32_t leaveNumber) {
    clickName_ = Copy(clickName);
    enterName_ = Copy(enterName);
    leaveName_ = Copy(leaveName);
    // A given name forces number 0, which leads DecideItem into the branch that passes the name.
    // Without a name, a negative number selects kSoundClick.
    clickNumber_ = clickName ? 0 : clickNumber;
    enterNumber_ = enterName ? 0 : enterNumber;
    leaveNumber_ = leaveName ? 0 : leaveNumber;
    return 0;
}

void ListBoxControl::SetTextColours(uint32_t normal, uint32_t bound, uint32_t hover, uint32_t disabled) {
    normalColour_ = normal;
    boundColour_ = bound;
    hoverColour_ = hover;
    disabledColour_ = disabled;
}

void ListBoxControl::SetGradientColours(uint32_t normalTop, uint32_t normalBottom, uint32_t boundTop,
                                        uint32_t boundBottom, uint32_t hoverTop, uint32_t hoverBottom,
                                        uint32_t disabledTop, uint32_t disabledBottom) {
    normalGradient_[0] = normalTop;
    normalGradient_[1] = normalBottom;
    boundGradient_[0] = boundTop;
    boundGradient_[1] = boundBottom;
    hoverGradient_[0] = hoverTop;
    hoverGradient_[1] = hoverBottom;
    disabledGradient_[0] = disabledTop;
    disabledGradient_[1] = disabledBottom;
}

void ListBoxControl::SetHighlightInsets(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    insetLeft_ = left;
    insetTop_ = top;
    insetRight_ = right;
    insetBottom_ = bottom;
}

int ListBoxControl::AddItem(const char* text, bool disabled, int32_t value, const char* argument, int32_t commandNumber,
                            const char* command, const char* hint, int32_t* clickedFlag, int32_t* hoverFlag,
                            int32_t* leaveFlag) {
    auto given = [](const char* s) { return s && *s; };
    std::unique_ptr<ListItem> item;
    // A row given nothing is stored as a null pointer, so items_ keeps one entry per row and
    // indexes stay aligned. Value 0 counts as given and makes a record, a negative value alone
    // does not.
    if (disabled || value >= 0 || commandNumber != -1 || given(text) || given(argument) || given(command) ||
        given(hint) || clickedFlag || hoverFlag || leaveFlag) {
        item = std::make_unique<ListItem>();
        item->text = Copy(text);
        item->disabled = disabled;
        item->value = value;
        item->argument = Copy(argument);
        item->commandNumber = commandNumber;
        item->command = Copy(command);
        item->hint = Copy(hint);
        item->clickedFlag = clickedFlag;
        item->hoverFlag = hoverFlag;
        item->leaveFlag = leaveFlag;
    }
    items_.push_back(std::move(item));
    ++itemCount_;
    if (UiContainer* owner = GetOwner()) {
        // Remembers where the pointer stood when the rows came. Together with hoverSuppressed_
        // below, this keeps OnMouseButton from taking a press until EndSuppression sees real
        // movement or a fresh press.
        owner->GetCursorPos(&savedMouseX_, &savedMouseY_);
        freshPress_.Arm(owner->GetMouse());
    }
    hoverSuppressed_ = true;
    // New rows reopen a list that an earlier decision locked.
    SetItemsLocked(false);
    return 0;
}

bool ListBoxControl::DecideItem(int32_t n) {
    ListItem* item = n >= 0 && n < itemCount_ ? items_[static_cast<size_t>(n)].get() : nullptr;
    if (item) {
        // A negative value falls back to the row index: row 3 with value -1 and bitOffset_ 100
        // sets bit 103 and stores 3 in the result. A row without a record reports neither.
        const int32_t v = item->value < 0 ? n : item->value;
        if (bits_) bits_->Set(static_cast<uint32_t>(v + bitOffset_), true);
        if (result_) *result_ = v;
    }
    UiContainer* owner = GetOwner();
    const int32_t word = GetUserWord();
    // The clicked value is built from the row index, not from the item's value: user word 50 and
    // row 3 give 53.
    if (word >= 0 && owner) owner->SetClickedValue(n >= 0 ? word + n : word);
    // The lock comes before the command, so an unlock made while the command runs is not
    // overwritten afterwards.
    SetItemsLocked(true);
    if (owner) {
        if (clickNumber_ >= 0) {
            owner->PlayControlSound(NameOrNull(clickName_), clickNumber_, 0, 0);
        } else {
            owner->PlayControlSound(nullptr, kSoundClick, 0, 0);
        }
    }
    if (item) {
        if (item->clickedFlag) *item->clickedFlag = 1;
        // Only number 0 with no command and no argument means nothing to run; the default -1 still
        // reaches RunControlCommand.
        if (owner && (!item->command.empty() || !item->argument.empty() || item->commandNumber != 0)) {
            owner->RunControlCommand(NameOrNull(item->command), NameOrNull(item->argument), item->commandNumber);
        }
    }
    return true;
}

// Does not touch hoverIndex_. The caller must set it right after, otherwise LeaveHover would not
// find this row to undo.
bool ListBoxControl::HighlightItem(int32_t n) {
    SetRowState(n, 1);
    pressState_ = 1;
    UiContainer* owner = GetOwner();
    if (owner) {
        if (enterNumber_ >= 0) {
            owner->PlayControlSound(NameOrNull(enterName_), enterNumber_, 0, 0);
        } else {
            owner->PlayControlSound(nullptr, kSoundEnter, 0, 0);
        }
    }
    if (ListItem* item = n >= 0 && n < itemCount_ ? items_[static_cast<size_t>(n)].get() : nullptr) {
        if (item->hoverFlag) *item->hoverFlag = 1;
        if (item->leaveFlag) *item->leaveFlag = 0;
        // Borrowed from the record, so it is valid only while that record lives; UnhighlightItem
        // and ClearItems drop it.
        if (!item->hint.empty()) hoverHint_ = item->hint.c_str();
    }
    return true;
}

void ListBoxControl::UnhighlightItem(int32_t n) {
    SetRowState(n, 0);
    pressState_ = 0;
    UiContainer* owner = GetOwner();
    if (owner) {
        if (leaveNumber_ >= 0) {
            owner->PlayControlSound(NameOrNull(leaveName_), leaveNumber_, 0, 0);
        } else {
            owner->PlayControlSound(nullptr, kSoundLeave, 0, 0);
        }
    }
    if (ListItem* item = n >= 0 && n < itemCount_ ? items_[static_cast<size_t>(n)].get() : nullptr) {
        if (item->hoverFlag) *item->hoverFlag = 0;
        if (item->leaveFlag) *item->leaveFlag = 1;
    }
    hoverHint_ = nullptr;
}

void ListBoxControl::LeaveHover() {
    if (hoverIndex_ < 0) return;
    UiContainer* owner = GetOwner();
    // Must run before UnhighlightItem, which clears hoverHint_ and with it the sign that a hint
    // has to be hidden.
    if (hoverHint_ && owner) {
        owner->HideHint();
        owner->RestartHoverTimer();
    }
    UnhighlightItem(hoverIndex_);
    hoverIndex_ = -1;
}

bool ListBoxControl::MoveToItem(int32_t n) {
    UiContainer* owner = GetOwner();
    const uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    // In mode 1 only the pointer moves. The highlight and hoverIndex_ follow later through
    // OnMouseMove, so they are still the old ones when this returns.
    if (mode == 1) {
        int32_t x = 0, y = 0;
        // Onto the row, not beside it: the next update hovers what lies under the pointer.
        if (GetItemClickPoint(n, &x, &y) && owner) owner->SetCursorPos(x, y);
        return true;
    }
    if (owner && owner->IsHovered(this)) owner->ClearHover();
    // The row left behind loses its hover look, or two rows would show it.
    if (hoverIndex_ >= 0 && hoverIndex_ != n) LeaveHover();
    // When n is already the hover row it is highlighted again, which puts pressState_ back to 1
    // and repeats the enter sound.
    HighlightItem(n);
    hoverIndex_ = n;
    if (mode == 2 && owner) owner->MoveCursorAway();
    return true;
}

void ListBoxControl::EndSuppression(int32_t x, int32_t y) {
    // More than 3 pixels on either axis are needed: from a saved x of 100, 103 keeps the
    // suppression and 104 ends it.
    if (hoverSuppressed_ && (std::abs(x - savedMouseX_) > 3 || std::abs(y - savedMouseY_) > 3)) {
        hoverSuppressed_ = false;
    }
    // A press made on the rows after they came is meant for them, moved or not.
    UiContainer* owner = GetOwner();
    if (hoverSuppressed_ && owner && freshPress_.Take(owner->GetMouse())) hoverSuppressed_ = false;
}

bool ListBoxControl::HitTest(int32_t x, int32_t y) {
    UiContainer* owner = GetOwner();
    // A running drag is handled before any bounds test, so a pointer that outruns the list still
    // pulls it along. The grab point stays under the pointer: grabbed at (10, 5), a pointer at
    // (210, 105) puts the list at (200, 100).
    if (dragging_) {
        MouseDevice* mouse = owner ? owner->GetMouse() : nullptr;
        if (mouse && mouse->IsDown(0)) {
            SetPosition(x - dragX_, y - dragY_);
            return true;
        }
        dragging_ = false;
    }
    // A script may place the list anywhere: a point far from it stays far.
    const int32_t lx = SaturateToInt32(int64_t{x} - GetX());
    const int32_t ly = SaturateToInt32(int64_t{y} - GetY());
    if (frameDragAlpha_ != 0 && HitTestFrame(lx, ly)) {
        if (!itemsLocked_) LeaveHover();
        if (owner) owner->SetCursorShape(3);
        return true;
    }
    // Tested after the frame, so a locked list can still be dragged while its rows take no hits.
    if (itemsLocked_) return false;
    EndSuppression(x, y);
    if (ItemAtPoint(lx, ly) >= 0) {
        if (owner) owner->SetCursorShape(1);
        return true;
    }
    return false;
}

void ListBoxControl::OnMouseMove(int32_t x, int32_t y) {
    UiContainer* owner = GetOwner();
    if (itemsLocked_) {
        // Shape 1 is the one HitTest sets over a row; it is taken back once the rows are locked
        // under the pointer.
        if (owner && owner->GetCursorShape() == 1) owner->SetCursorShape(0);
        return;
    }
    if (frameDragAlpha_ != 0 && HitTestFrame(x, y)) return;
    const int32_t n = ItemAtPoint(x, y);
    if (n == hoverIndex_) return;
    // Leaving comes first so that only one row is lit. With n at -1 the pointer is between rows
    // and nothing new is entered.
    LeaveHover();
    if (n >= 0) {
        HighlightItem(n);
        hoverIndex_ = n;
    }
}

void ListBoxControl::OnMouseLeave() {
    dragging_ = false;
    // In a locked list the hover is kept, so the decided row holds its look when the pointer goes
    // away.
    if (!itemsLocked_) LeaveHover();
    if (UiContainer* owner = GetOwner()) owner->SetCursorShape(0);
}

void ListBoxControl::OnKillFocus(UiElement*) {
    dragging_ = false;
    if (!itemsLocked_) LeaveHover();
    UiContainer* owner = GetOwner();
    if (owner && owner->GetCursorShape() != 0) owner->SetCursorShape(0);
}

bool ListBoxControl::OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) {
    if (frameDragAlpha_ != 0 && HitTestFrame(x, y)) {
        dragging_ = true;
        // These are list-relative, which is why HitTest can subtract them from the pointer's
        // position to place the list.
        dragX_ = x;
        dragY_ = y;
        return true;
    }
    if (!mouse) return false;
    // A press takes the row under its own point: the hover may still show another row (the
    // focus put it on the first) or none yet, and the player pressed where the pointer is.
    if (pressState_ != 2 && mouse->IsPressed(0) && !itemsLocked_ && !hoverSuppressed_) {
        if (const int32_t n = ItemAtPoint(x, y); n >= 0) {
            if (n != hoverIndex_) {
                LeaveHover();
                HighlightItem(n);
                hoverIndex_ = n;
            }
            SetRowState(n, 2);
            pressState_ = 2;
            // Marks the press as the mouse's own: a key timer still pending would block the
            // release test below.
            keyTimer_.Clear();
            return true;
        }
    }
    // A press made by key is left to OnKey, since the mouse button is up all through it. Moving to
    // another row while holding the button also cancels the press, because LeaveHover and
    // HighlightItem bring pressState_ back to 1.
    if (pressState_ == 2 && !keyTimer_.Pending() && !mouse->IsDown(0)) {
        pressState_ = 1;
        DecideItem(hoverIndex_);
        return true;
    }
    return false;
}

void ListBoxControl::OnSetFocus(UiElement*, int32_t direction) {
    if (itemCount_ > 0 && !itemsLocked_) {
        // Non-zero direction enters from the top, zero from the bottom. If the rows are locked or
        // none is selectable, the focus is passed on the same way.
        const int32_t n = direction ? FirstSelectable(0, 1) : FirstSelectable(itemCount_ - 1, -1);
        if (n >= 0) {
            MoveToItem(n);
            return;
        }
    }
    if (UiContainer* owner = GetOwner()) {
        const int r = direction ? owner->FocusNext() : owner->FocusPrevious();
        if (r != 0) owner->SetFocus(nullptr);
    }
}

bool ListBoxControl::OnKey(ActionMap* actions) {
    if (itemsLocked_) return false;
    UiContainer* owner = GetOwner();
    const uint8_t move = owner ? owner->GetFocusMove(actions) : static_cast<uint8_t>(kFocusMoveNone);
    if (move == kFocusMovePrevious) {
        // A move by key also lifts the suppression, so a following mouse press is accepted without
        // pointer travel.
        hoverSuppressed_ = false;
        const int32_t n = hoverIndex_ > 0 ? FirstSelectable(hoverIndex_ - 1, -1) : -1;
        if (n >= 0) return MoveToItem(n);
        // From the first selectable row, or with no hover, the focus goes to the previous control.
        // If that fails, OnSetFocus wraps to the last selectable row.
        if (!owner || owner->FocusPrevious() != 0) OnSetFocus(nullptr, 0);
        return true;
    }
    if (move == kFocusMoveNext) {
        hoverSuppressed_ = false;
        const int32_t n = hoverIndex_ >= 0 ? FirstSelectable(hoverIndex_ + 1, 1) : -1;
        if (n >= 0) return MoveToItem(n);
        if (!owner || owner->FocusNext() != 0) OnSetFocus(nullptr, 1);
        return true;
    }
    if (hoverIndex_ < 0) return false;
    if (pressState_ == 1) {
        keyTimer_.Clear();
        if (!actions || !actions->IsTriggered(kUiDecideButton)) return false;
        // With a pressed cell the row first shows it and the decision waits for the timer; without
        // one there is nothing to show, so it is decided at once.
        if (hasPressedCell_) {
            SetRowState(hoverIndex_, 2);
            pressState_ = 2;
            keyTimer_.Start(NowMs());
        } else {
            DecideItem(hoverIndex_);
        }
        return true;
    }
    // The key stays consumed until the timer is due, so a second decide key cannot trigger the row
    // twice.
    if (pressState_ == 2) {
        if (keyTimer_.Due(NowMs())) {
            pressState_ = 1;
            keyTimer_.Clear();
            DecideItem(hoverIndex_);
        }
        return true;
    }
    keyTimer_.Clear();
    return false;
}

}  // namespace pmk
