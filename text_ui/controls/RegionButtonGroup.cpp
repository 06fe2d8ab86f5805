/*
 * Turns the areas of an 8-bit image into buttons, where a pixel's value is the index of its
 * region. HitTest stores the region under the pointer in hitRegion_, and OnMouseMove compares it
 * with hoveredRegion_ to leave one region and enter the next, so a hit test has to come before the
 * move. Keys and SelectRegion skip the map and go through HoverRegion. Both ways lead to Click,
 * which reports the region, locks the group and runs its command. Create must succeed before
 * regions can be set.
 */
#include "text_ui/controls/RegionButtonGroup.h"

#include <new>

#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

std::string Copy(const char* s) { return s ? std::string(s) : std::string(); }
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

RegionButtonGroup::~RegionButtonGroup() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
    ClearItems();
}

bool RegionButtonGroup::RegionEnabled(int32_t index) const {
    // Only the low byte of enabled counts. Map values at or above count_ are refused too, so such
    // pixels act as background: with 5 regions, a pixel of 255 is a miss.
    return index >= 0 && index < count_ && static_cast<size_t>(index) < slots_.size() &&
           (slots_[static_cast<size_t>(index)].enabled & 0xFF) != 0;
}

RegionItem* RegionButtonGroup::ItemOf(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
    return slots_[static_cast<size_t>(index)].item.get();
}

int32_t RegionButtonGroup::NextEnabled(int32_t from, int32_t step) const {
    // The start itself is skipped, unlike an inclusive search: -1 with step 1 begins at region 0,
    // and count_ with step -1 begins at the last one.
    for (int32_t i = from + step; i >= 0 && i < count_; i += step) {
        if (RegionEnabled(i)) return i;
    }
    return -1;
}

void RegionButtonGroup::PlaySound(const std::string& name, int32_t number, int32_t fallback) {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (number >= 0) {
        owner->PlayControlSound(OrNull(name), number, 0, 0);
    } else {
        owner->PlayControlSound(nullptr, fallback, 0, 0);
    }
}

int RegionButtonGroup::Create(const char* mapFile, int32_t regionCount, int32_t x, int32_t y, bool clickable,
                              int32_t group) {
    uint8_t count = static_cast<uint8_t>(regionCount);
    if (count == 0) return 1;
    // The image is loaded before the old regions are touched, so result 2 leaves the slots, the
    // hover and the count as they were.
    if (!mapFile || map_.LoadImage8(mapFile, nullptr, 0, 0) != 0) return 2;
    // The hovered region and the hint belong to the slots about to go.
    ClearItems();
    hoveredRegion_ = -1;
    hitRegion_ = -1;
    pressState_ = 0;
    try {
        // The new slots are complete before the swap. If memory runs out, the group is left empty
        // with count_ 0, and the setters then return 1.
        std::vector<RegionSlot> slots(count);
        slots_.swap(slots);
    } catch (const std::bad_alloc&) {
        slots_.clear();
        count_ = 0;
        return 3;
    }
    count_ = count;
    x_ = x;
    y_ = y;
    clickable_ = clickable;
    SetGroupId(group);
    return 0;
}

int RegionButtonGroup::SetRegionEnabled(int32_t index, int32_t enabled) {
    if (slots_.empty()) return 1;
    uint8_t i = static_cast<uint8_t>(index);
    // A negative index is caught here as well: -1 becomes 255, and count_ is at most 255.
    if (i >= count_) return 2;
    slots_[i].enabled = enabled;
    return 0;
}

void RegionButtonGroup::ClearItems() {
    if (GetOwner() && GetOwner()->IsHovered(this)) GetOwner()->HideHint();
    // The hint points into an item's string, so it is dropped before the items are. The slots and
    // their enabled marks stay.
    currentHint_ = nullptr;
    for (RegionSlot& slot : slots_) slot.item.reset();
}

int RegionButtonGroup::SetRegionItem(int32_t index, const char* argument, int32_t value, const char* command,
                                     const char* hint, int32_t* clickedFlag, int32_t* hoverFlag,
                                     int32_t* leaveFlag) {
    if (slots_.empty()) return 1;
    uint8_t i = static_cast<uint8_t>(index);
    if (i >= count_) return 2;
    // The item is built completely before the slot changes, so running out of memory returns 3 and
    // keeps the old item.
    std::unique_ptr<RegionItem> item;
    try {
        item = std::make_unique<RegionItem>();
        item->argument = Copy(argument);
        item->command = Copy(command);
        item->hint = Copy(hint);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    item->value = value;
    item->clickedFlag = clickedFlag;
    item->hoverFlag = hoverFlag;
    item->leaveFlag = leaveFlag;
    // The shown hint must not outlive the item it came from.
    if (hoveredRegion_ == i && currentHint_) currentHint_ = OrNull(item->hint);
    slots_[i].item = std::move(item);
    return 0;
}

int RegionButtonGroup::SetSounds(const char* clickName, const char* enterName, const char* leaveName,
                                 int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber) {
    clickName_ = Copy(clickName);
    enterName_ = Copy(enterName);
    leaveName_ = Copy(leaveName);
    // A name forces number 0, because PlaySound passes the name only when the number is not
    // negative; otherwise it plays the fallback.
    clickNumber_ = clickName_.empty() ? clickNumber : 0;
    enterNumber_ = enterName_.empty() ? enterNumber : 0;
    leaveNumber_ = leaveName_.empty() ? leaveNumber : 0;
    return 0;
}

bool RegionButtonGroup::HitTest(int32_t x, int32_t y) {
    if (slots_.empty()) return false;
    // Cleared first, so each early return below leaves no region for OnMouseMove to enter.
    hitRegion_ = -1;
    uint32_t col = static_cast<uint32_t>(x) - static_cast<uint32_t>(GetX());
    uint32_t row = static_cast<uint32_t>(y) - static_cast<uint32_t>(GetY());
    // The unsigned difference covers both sides with one comparison: x 10 against a left edge of
    // 20 wraps to a huge column and is refused.
    if (col >= static_cast<uint32_t>(map_.GetWidth()) || row >= static_cast<uint32_t>(map_.GetHeight())) return false;
    const uint8_t* line = map_.GetRowPointer(static_cast<int32_t>(row));
    if (!line) return false;
    int32_t value = line[col];
    if (!RegionEnabled(value)) return false;
    hitRegion_ = value;
    return true;
}

void RegionButtonGroup::LeaveHovered() {
    if (hoveredRegion_ < 0) return;
    UiContainer* owner = GetOwner();
    // Must come before LeaveRegion, which clears currentHint_ and so the reason to hide it.
    if (currentHint_ && owner) {
        // The next region's hint waits its own delay.
        owner->HideHint();
        owner->RestartHoverTimer();
    }
    LeaveRegion(hoveredRegion_);
    hoveredRegion_ = -1;
}

void RegionButtonGroup::OnMouseMove(int32_t, int32_t) {
    // The coordinates are not used; the region comes from the last HitTest. A value of -1 there
    // means the hovered region is left and none is entered.
    if (locked_ || hitRegion_ == hoveredRegion_) return;
    LeaveHovered();
    if (hitRegion_ >= 0) EnterRegion(hitRegion_);
    hoveredRegion_ = hitRegion_;
}

void RegionButtonGroup::OnMouseLeave() {
    if (locked_ || hoveredRegion_ < 0) return;
    LeaveRegion(hoveredRegion_);
    hoveredRegion_ = -1;
}

void RegionButtonGroup::OnKillFocus(UiElement*) { OnMouseLeave(); }

bool RegionButtonGroup::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    // pressState_ is 1 only after EnterRegion. Sliding to another region with the button held runs
    // LeaveRegion and EnterRegion, which return it to 1, so the release then clicks nothing.
    if (pressState_ == 1 && mouse->IsPressed(0) && !locked_ && hoveredRegion_ >= 0) {
        pressState_ = 2;
        return true;
    }
    if (pressState_ == 2 && !mouse->IsDown(0)) {
        pressState_ = 1;
        Click(hoveredRegion_);
        return true;
    }
    return false;
}

void RegionButtonGroup::OnSetFocus(UiElement*, int32_t direction) {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    if (!slots_.empty() && !locked_) {
        // Non-zero direction starts at the first enabled region, zero at the last. If none is
        // enabled or the group is locked, the focus moves on to a neighbour.
        int32_t region = direction ? NextEnabled(-1, 1) : NextEnabled(count_, -1);
        if (region >= 0) {
            HoverRegion(region);
            return;
        }
    }
    // Passes the focus on; the container stops a walk that comes back here.
    int r = direction ? owner->FocusNext() : owner->FocusPrevious();
    if (r != 0) owner->SetFocus(nullptr);
}

bool RegionButtonGroup::OnKey(ActionMap* actions) {
    UiContainer* owner = GetOwner();
    if (locked_ || !owner) return false;
    uint8_t move = owner->GetFocusMove(actions);
    if (move == kFocusMovePrevious) {
        // At region 0 or with no hover there is nothing before it inside the group, so the focus
        // is offered to the previous control.
        int32_t region = hoveredRegion_ > 0 ? NextEnabled(hoveredRegion_, -1) : -1;
        if (region >= 0) {
            HoverRegion(region);
        } else if (owner->FocusPrevious() != 0) {
            OnSetFocus(nullptr, 0);  // nothing else to focus: wrap to the last region
        }
        return true;
    }
    if (move == kFocusMoveNext) {
        int32_t region = hoveredRegion_ >= 0 ? NextEnabled(hoveredRegion_, 1) : -1;
        if (region >= 0) {
            HoverRegion(region);
        } else if (owner->FocusNext() != 0) {
            OnSetFocus(nullptr, 1);
        }
        return true;
    }
    // The key clicks at once, with no pressed phase. Requiring state 1 keeps it from clicking
    // while a mouse press is still held.
    if (hoveredRegion_ >= 0 && pressState_ == 1 && actions && actions->IsTriggered(kUiDecideButton)) {
        Click(hoveredRegion_);
        return true;
    }
    return false;
}

int RegionButtonGroup::SelectRegion(int32_t index) {
    UiContainer* owner = GetOwner();
    if (!owner || slots_.empty() || locked_) return 1;
    uint8_t i = static_cast<uint8_t>(index);
    if (i >= count_) return 1;
    if (!RegionEnabled(i)) return 2;
    // The focus is taken before the hover is set, so the requested region wins even if gaining the
    // focus hovered another one. A refused focus returns 1, a disabled region 2.
    if (!owner->IsFocused(this) && owner->SetFocus(this) != 0) return 1;
    HoverRegion(i);
    return 0;
}

bool RegionButtonGroup::Click(int32_t index) {
    if (!clickable_) return false;
    UiContainer* owner = GetOwner();
    RegionItem* item = nullptr;
    if (GetUserWord() >= 0) {
        // The user word is the base of the reported value: word 200 and region 3 give 203. A
        // negative word reports no value, though the click still locks the group and sounds.
        if (owner) owner->SetClickedValue(index >= 0 ? GetUserWord() + index : GetUserWord());
        item = ItemOf(index);
    }
    // Locked before the command runs, so a command that opens the group again is not undone here.
    SetLocked(true);
    PlaySound(clickName_, clickNumber_, kSoundClick);
    if (item) {
        if (item->clickedFlag) *item->clickedFlag = 1;
        if (owner && (!item->command.empty() || !item->argument.empty() || item->value != 0)) {
            owner->RunControlCommand(OrNull(item->command), OrNull(item->argument), item->value);
        }
    }
    return true;
}

bool RegionButtonGroup::HoverRegion(int32_t index) {
    UiContainer* owner = GetOwner();
    uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    if (owner && owner->IsHovered(this)) owner->ClearHover();
    // In every mode the last region is left, so only one keeps its hover flag.
    LeaveHovered();
    EnterRegion(index);
    hoveredRegion_ = index;
    // Mode stays 0 without an owner, so owner is not null here.
    if (mode == 2) owner->MoveCursorAway();
    return true;
}

bool RegionButtonGroup::EnterRegion(int32_t index) {
    pressState_ = 1;
    PlaySound(enterName_, enterNumber_, kSoundEnter);
    if (RegionItem* item = ItemOf(index)) {
        if (item->hoverFlag) *item->hoverFlag = 1;
        if (item->leaveFlag) *item->leaveFlag = 0;
        // Borrowed from the item, so SetRegionItem and ClearItems have to replace or drop it when
        // the item goes.
        if (!item->hint.empty()) currentHint_ = item->hint.c_str();
    }
    return true;
}

void RegionButtonGroup::LeaveRegion(int32_t index) {
    pressState_ = 0;
    PlaySound(leaveName_, leaveNumber_, kSoundLeave);
    if (RegionItem* item = ItemOf(index)) {
        if (item->hoverFlag) *item->hoverFlag = 0;
        if (item->leaveFlag) *item->leaveFlag = 1;
    }
    currentHint_ = nullptr;
}

}  // namespace pmk
