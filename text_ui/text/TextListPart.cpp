/*
 * Keeps the clickable items of a printed text and turns mouse and key input into hovering and
 * deciding. While text is printed, AddItem opens an item, BeginItemSpan and EndItemSpan record the
 * areas its text takes, and FinishItem completes it and unlocks the list. Input then moves
 * hoverIndex_ between completed items, and DecideItem locks the list again and reports the choice
 * to the container. Sounds, hints, cursor shapes and commands all go through the container, which
 * may be absent.
 */
#include "text_ui/text/TextListPart.h"

#include <cstdlib>

#include "framework/core/Saturate.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/text/LineBreakTables.h"

namespace pmk {

namespace {

// Null and empty text are treated alike: both are stored as empty, and NameOrNull turns empty back
// into null.
std::string Stored(const char* text) { return text ? std::string(text) : std::string(); }
const char* NameOrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

TextListPart::TextListPart() = default;

TextListPart::~TextListPart() { ClearItems(); }

const TextItem* TextListPart::Item(int32_t n) const {
    if (n < 0 || n >= ItemCount()) return nullptr;
    return items_[static_cast<size_t>(n)].get();
}

// An item still being printed is not completed, so it can be neither highlighted nor decided.
bool TextListPart::IsCompleted(int32_t n) const {
    const TextItem* item = Item(n);
    return item && item->completed;
}

int32_t TextListPart::FontHeight(const FontBase* font) const {
    return font ? std::abs(font->logFont.lfHeight) : 0;
}

// hoverHint_ points into an item's own string, so the hint is hidden and the pointer dropped
// before the items are freed. hoverIndex_ keeps its value, so later users must check it against
// the list.
void TextListPart::ClearItems() {
    UiContainer* owner = GetOwner();
    if (owner && owner->IsHovered(this)) owner->HideHint();
    hoverHint_ = nullptr;
    items_.clear();
    itemOpen_ = false;
    spanOpen_ = false;
}

int TextListPart::AddItem(const char* argument, int32_t value, const char* command, const char* hint,
                          int32_t* clickedFlag, int32_t* hoverFlag, int32_t* leaveFlag, uint32_t highlight,
                          const char* clickSound, const char* enterSound, const char* leaveSound,
                          int32_t clickSoundNumber, int32_t enterSoundNumber, int32_t leaveSoundNumber) {
    // Items do not nest: the open one must be finished or cleared before the next is added.
    if (!itemMapEnabled_ || itemOpen_) return 1;
    auto item = std::make_unique<TextItem>();
    item->argument = Stored(argument);
    item->value = value;
    item->command = Stored(command);
    item->hint = Stored(hint);
    item->clickedFlag = clickedFlag;
    item->hoverFlag = hoverFlag;
    item->leaveFlag = leaveFlag;
    item->highlight = highlight;
    item->clickSound = Stored(clickSound);
    item->enterSound = Stored(enterSound);
    item->leaveSound = Stored(leaveSound);
    // A named sound plays by its name: its number becomes 0.
    item->clickSoundNumber = item->clickSound.empty() ? clickSoundNumber : 0;
    item->enterSoundNumber = item->enterSound.empty() ? enterSoundNumber : 0;
    item->leaveSoundNumber = item->leaveSound.empty() ? leaveSoundNumber : 0;
    items_.push_back(std::move(item));
    itemOpen_ = true;
    spanOpen_ = false;
    return 0;
}

int TextListPart::BeginItemSpan() {
    if (!itemMapEnabled_ || items_.empty()) return 0;
    if (spanOpen_) return 1;
    TextItem& item = *items_.back();
    TextItemSpan span;
    // The area starts before the spacing: a cursor at 100 with a left spacing of 2 gives 98.
    // Vertical text lies to the left of the cursor, so a line height of 16 moves that on to 81.
    span.x = cursorX_ - spacingLeft_;
    if (vertical_) span.x -= lineHeight_ + 1;
    span.y = cursorY_ - spacingTop_;
    item.spans.push_back(span);
    spanOpen_ = true;
    return static_cast<int>(item.spans.size());
}

// Measures along the writing direction from the span's start to the cursor; the other side is the
// line pitch. A start of 98 and a cursor at 180 give 82, an italic font 16 high adds 4, and a
// right spacing of 2 makes 88.
void TextListPart::EndItemSpan() {
    if (!spanOpen_ || items_.empty() || items_.back()->spans.empty()) return;
    TextItemSpan& span = items_.back()->spans.back();
    int32_t length;
    if (vertical_) {
        span.width = linePitch_;
        length = cursorY_ - span.y;
    } else {
        span.height = linePitch_;
        length = cursorX_ - span.x;
    }
    // Slanted letters reach past the cursor, so a quarter of the font height is added.
    if (mainFont_ && mainFont_->logFont.lfItalic) length += FontHeight(mainFont_) >> 2;
    // A cursor that has gone back behind the start must not leave a negative size.
    if (length < 1) {
        length = 0;
    } else {
        length += vertical_ ? spacingBottom_ : spacingRight_;
    }
    (vertical_ ? span.height : span.width) = length;
    MarkItemArea(span.x, span.y, span.width, span.height);
    spanOpen_ = false;
}

// Stops items that appear under a resting mouse from reacting at once. HitTest lifts this when the
// mouse has moved away from the position saved here, or when a fresh press arrives.
void TextListPart::SuppressHover() {
    if (UiContainer* owner = GetOwner()) {
        owner->GetCursorPos(&savedMouseX_, &savedMouseY_);
        freshPress_.Arm(owner->GetMouse());
    }
    hoverSuppressed_ = true;
}

// The last span is closed before the item counts as completed, so its areas are final once it can
// be hit. An open item is always the last in the list, so back() exists here. Unlocking undoes the
// lock an earlier decision left.
void TextListPart::FinishItem() {
    if (!itemOpen_) return;
    itemOpen_ = false;
    EndItemSpan();
    items_.back()->completed = true;
    SuppressHover();
    SetItemsLocked(false);
}

bool TextListPart::DecideItem(int32_t n) {
    TextItem* item = IsCompleted(n) ? items_[static_cast<size_t>(n)].get() : nullptr;
    UiContainer* owner = GetOwner();
    const int32_t word = GetUserWord();
    // A user word of 0 or more is the base of the reported value: word 10 and item 2 report 12. A
    // negative n reports the word alone and then returns false, as no item was decided.
    if (word >= 0) {
        if (n >= 0 && !item) return false;
        const int32_t clicked = n >= 0 ? word + n : word;
        if (clicked >= 0 && owner) owner->SetClickedValue(clicked);
    }
    if (!item) return false;
    // Locked first, so the mouse and key handlers take no second decision until the list is
    // unlocked.
    SetItemsLocked(true);
    if (owner) {
        // A negative number selects the default sound. A named sound was stored with number 0, so
        // it takes this branch.
        if (item->clickSoundNumber >= 0) {
            owner->PlayControlSound(NameOrNull(item->clickSound), item->clickSoundNumber, 0, 0);
        } else {
            owner->PlayControlSound(nullptr, kSoundClick, 0, 0);
        }
    }
    // Set before the command runs, so the command already finds it at 1.
    if (item->clickedFlag) *item->clickedFlag = 1;
    if (owner && (!item->command.empty() || !item->argument.empty() || item->value != 0)) {
        owner->RunControlCommand(NameOrNull(item->command), NameOrNull(item->argument), item->value);
    }
    return true;
}

// Leaves hoverIndex_ to the caller, which stores n once this has succeeded.
bool TextListPart::HighlightItem(int32_t n) {
    if (!IsCompleted(n)) return false;
    TextItem& item = *items_[static_cast<size_t>(n)];
    if (item.hoverFlag) *item.hoverFlag = 1;
    if (item.leaveFlag) *item.leaveFlag = 0;
    if (UiContainer* owner = GetOwner()) {
        if (item.enterSoundNumber >= 0) {
            owner->PlayControlSound(NameOrNull(item.enterSound), item.enterSoundNumber, 0, 0);
        } else {
            owner->PlayControlSound(nullptr, kSoundEnter, 0, 0);
        }
    }
    if (!item.hint.empty()) hoverHint_ = item.hint.c_str();
    ShowItemHighlight(n, true);
    return true;
}

void TextListPart::UnhighlightItem(int32_t n) {
    // The index may be stale (the items were cleared): only an existing item is touched.
    if (TextItem* item = n >= 0 && n < ItemCount() ? items_[static_cast<size_t>(n)].get() : nullptr) {
        if (item->hoverFlag) *item->hoverFlag = 0;
        if (item->leaveFlag) *item->leaveFlag = 1;
        if (UiContainer* owner = GetOwner()) {
            if (item->leaveSoundNumber >= 0) {
                owner->PlayControlSound(NameOrNull(item->leaveSound), item->leaveSoundNumber, 0, 0);
            } else {
                owner->PlayControlSound(nullptr, kSoundLeave, 0, 0);
            }
        }
    }
    hoverHint_ = nullptr;
    // Works on hoverIndex_ and not on n, so callers change hoverIndex_ after this call, not
    // before.
    ShowItemHighlight(hoverIndex_, false);
}

void TextListPart::LeaveHover() {
    if (hoverIndex_ < 0) return;
    UiContainer* owner = GetOwner();
    // Tested before UnhighlightItem, which clears hoverHint_. hoverIndex_ is not reset here; the
    // callers store the new index next.
    if (hoverHint_ && owner) {
        owner->HideHint();
        owner->RestartHoverTimer();
    }
    UnhighlightItem(hoverIndex_);
}

bool TextListPart::MoveToItem(int32_t n) {
    if (!IsCompleted(n)) return false;
    UiContainer* owner = GetOwner();
    const uint8_t mode = owner ? owner->GetFocusCursorMode() : 0;
    // In mode 1 the mouse pointer itself is moved, to the middle of the item's first span, and
    // highlighting is left to the mouse handling. With the part at 200, a span at 98 and a width
    // of 88 it goes to 342. The other modes highlight the item directly.
    if (mode == 1) {
        const TextItem& item = *items_[static_cast<size_t>(n)];
        if (!item.spans.empty() && owner) {
            const TextItemSpan& s = item.spans.front();
            owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + s.x + s.width / 2),
                                SaturateToInt32(int64_t{GetY()} + s.y + s.height / 2));
        }
        return true;
    }
    if (owner && owner->IsHovered(this)) owner->ClearHover();
    if (mode == 2 && hoverIndex_ >= 0) LeaveHover();
    HighlightItem(n);
    hoverIndex_ = n;
    if (mode == 2 && owner) owner->MoveCursorAway();
    return true;
}

bool TextListPart::HitTest(int32_t x, int32_t y) {
    UiContainer* owner = GetOwner();
    // A drag comes before every other test, so a fast mouse that slips off the frame keeps hold of
    // it. The anchor is relative to the part: grabbed at 12, with the mouse now at 300, the part
    // moves to 288. The drag ends at the first test that finds the button up.
    if (dragging_) {
        MouseDevice* mouse = owner ? owner->GetMouse() : nullptr;
        if (mouse && mouse->IsDown(0)) {
            SetPosition(x - dragAnchorX_, y - dragAnchorY_);
            return true;
        }
        dragging_ = false;
    }
    const int32_t rx = SaturateToInt32(int64_t{x} - GetX());
    const int32_t ry = SaturateToInt32(int64_t{y} - GetY());
    // The frame is tested before the lock, so the window can still be dragged while its items are
    // locked.
    if (frameDragAlpha_ != 0 && HitTestFrame(rx, ry)) {
        if (!itemsLocked_ && hoverIndex_ >= 0) {
            UnhighlightItem(hoverIndex_);
            hoverIndex_ = -1;
        }
        if (owner) owner->SetCursorShape(3);
        return true;
    }
    if (itemsLocked_) return false;
    // A mouse that trembles by up to 3 pixels does not count as moved; 4 on either axis does.
    if (hoverSuppressed_ && (std::abs(x - savedMouseX_) > 3 || std::abs(y - savedMouseY_) > 3)) {
        hoverSuppressed_ = false;
    }
    // A press made on the items after they came is meant for them, moved or not.
    if (hoverSuppressed_ && owner && freshPress_.Take(owner->GetMouse())) hoverSuppressed_ = false;
    const int32_t n = ItemAtPoint(rx, ry);
    if (!IsCompleted(n)) return false;
    if (owner) owner->SetCursorShape(1);
    return true;
}

void TextListPart::OnMouseMove(int32_t x, int32_t y) {
    UiContainer* owner = GetOwner();
    if (itemsLocked_) {
        // The item pointer shape set by HitTest must not remain once the items are locked.
        if (owner && owner->GetCursorShape() == 1) owner->SetCursorShape(0);
        return;
    }
    if (frameDragAlpha_ != 0 && HitTestFrame(x, y)) {
        if (hoverIndex_ >= 0) {
            UnhighlightItem(hoverIndex_);
            hoverIndex_ = -1;
        }
        if (owner) owner->SetCursorShape(3);
        return;
    }
    int32_t n = ItemAtPoint(x, y);
    if (!IsCompleted(n)) n = -1;
    // Staying on the same item ends here, so its sound and flags are not triggered again by each
    // small movement.
    if (n == hoverIndex_) return;
    LeaveHover();
    if (n >= 0 && !HighlightItem(n)) n = -1;
    hoverIndex_ = n;
}

void TextListPart::OnMouseLeave() {
    dragging_ = false;
    // While the list is locked the hover is kept, so a decided item stays highlighted.
    if (!itemsLocked_ && hoverIndex_ >= 0) {
        UnhighlightItem(hoverIndex_);
        hoverIndex_ = -1;
    }
    if (UiContainer* owner = GetOwner()) owner->SetCursorShape(0);
}

void TextListPart::OnKillFocus(UiElement*) {
    dragging_ = false;
    if (!itemsLocked_ && hoverIndex_ >= 0) {
        UnhighlightItem(hoverIndex_);
        hoverIndex_ = -1;
    }
    UiContainer* owner = GetOwner();
    if (owner && owner->GetCursorShape() != 0) owner->SetCursorShape(0);
}

bool TextListPart::OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) {
    if (!mouse || !mouse->IsPressed(0)) return false;
    // The suppression keeps a click from deciding an item that has just appeared under a resting
    // mouse. Over the frame the hover has been dropped, so a press there goes on to start a drag.
    if (!itemsLocked_ && !hoverSuppressed_ && hoverIndex_ >= 0) {
        DecideItem(hoverIndex_);
        return true;
    }
    if (frameDragAlpha_ != 0 && HitTestFrame(x, y)) {
        dragAnchorX_ = x;
        dragAnchorY_ = y;
        dragging_ = true;
        return true;
    }
    return false;
}

void TextListPart::OnSetFocus(UiElement*, int32_t direction) {
    const int32_t completed = CompletedCount();
    // A nonzero direction enters at the first item, zero at the last. With nothing to select,
    // focus passes on in the same direction, and is given up when no other element takes it.
    if (completed > 0 && !itemsLocked_) {
        MoveToItem(direction ? 0 : completed - 1);
        return;
    }
    UiContainer* owner = GetOwner();
    if (!owner) return;
    const int r = direction ? owner->FocusNext() : owner->FocusPrevious();
    if (r != 0) owner->SetFocus(nullptr);
}

bool TextListPart::OnKey(ActionMap* actions) {
    // Just the last item can be unfinished, so the completed ones are 0 to completed - 1.
    const int32_t completed = CompletedCount();
    if (completed <= 0 || itemsLocked_) return false;
    UiContainer* owner = GetOwner();
    const uint8_t move = owner ? owner->GetFocusMove(actions) : static_cast<uint8_t>(kFocusMoveNone);
    // The owner is not null here, because without one move is kFocusMoveNone. From the first item
    // focus goes to the previous element; if none takes it, the selection wraps round, with three
    // items from 0 to 2.
    if (move == kFocusMovePrevious) {
        hoverSuppressed_ = false;
        bool moved = hoverIndex_ > 0 ? MoveToItem(hoverIndex_ - 1) : owner->FocusPrevious() == 0;
        if (!moved) MoveToItem(completed - 1);
        return true;
    }
    if (move == kFocusMoveNext) {
        hoverSuppressed_ = false;
        // Without a hovered item, or on the last one, focus goes on to the next element, and wraps
        // to item 0 if none takes it.
        bool moved = hoverIndex_ < 0 || hoverIndex_ >= completed - 1 ? owner->FocusNext() == 0
                                                                        : MoveToItem(hoverIndex_ + 1);
        if (!moved) MoveToItem(0);
        return true;
    }
    if (hoverIndex_ >= 0 && actions && actions->IsTriggered(kUiDecideButton)) {
        DecideItem(hoverIndex_);
        return true;
    }
    return false;
}

bool TextListPart::IsNoBreakSingleByte(uint8_t c) {
    // The pmk:: prefix is needed: without it the member would call itself.
    return pmk::IsNoBreakSingleByte(c, previousChar_[0], previousChar_[1]);
}

bool TextListPart::IsNoBreakDoubleByte(uint8_t lead, uint8_t trail) {
    return pmk::IsNoBreakDoubleByte(lead, trail, previousChar_[0], previousChar_[1]);
}

}  // namespace pmk
