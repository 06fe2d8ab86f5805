/*
 * Keeps a list of elements and lets each Update deliver input to them in a fixed order: mouse,
 * text, the focused element's keys, then a focus move, stopping at the first that is taken. Hover
 * and focus are separate pointers, but a focus change clears the hover, and a new hover tells the
 * focused element that the mouse left. Handlers may call back into the container, so these
 * pointers are updated before a handler runs, and FocusWalk keeps elements that pass the focus on
 * from sending it round forever. Elements are linked through owner_ and not deleted here.
 */
#include "text_ui/controls/UiContainer.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "framework/core/Saturate.h"
#include "framework/input/ActionMap.h"
#include "framework/input/KeyboardDevice.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

namespace {

// DirectInput scan codes.
constexpr uint8_t kKeyTab = 0x0F;
constexpr uint8_t kKeyLeftShift = 0x2A;
constexpr uint8_t kKeyRightShift = 0x36;

}  // namespace

// Nested focus changes share walked_, and only the outermost walk clears it, on entry and on exit.
// An element that passes the focus on from OnSetFocus thus runs inside its caller's walk, where a
// second visit is noticed.
class UiContainer::FocusWalk {
public:
    explicit FocusWalk(UiContainer& container) : container_(container) {
        if (container_.walkDepth_++ == 0) container_.walked_.clear();
    }
    ~FocusWalk() {
        if (--container_.walkDepth_ == 0) container_.walked_.clear();
    }
    FocusWalk(const FocusWalk&) = delete;
    FocusWalk& operator=(const FocusWalk&) = delete;

private:
    UiContainer& container_;
};

// Each pop detaches the current list and brings back the newest saved one; the last one restored
// is left to the final call. Subclass overrides do not run from here, since that part is already
// gone.
UiContainer::~UiContainer() {
    while (PopChildList() == 0) {
    }
    RemoveAllChildren();
}

bool UiContainer::IsCandidate(const UiElement* element) {
    return element->IsEnabled() && element->IsVisible();
}

bool UiContainer::InCurrentList(const UiElement* element) const {
    return std::find(children_.begin(), children_.end(), element) != children_.end();
}

UiElement* UiContainer::ChildAt(size_t n) const {
    if (n >= children_.size()) return nullptr;
    return *std::next(children_.begin(), static_cast<std::ptrdiff_t>(n));
}

int UiContainer::SetFocus(UiElement* element) {
    if (!element) {
        ChangeFocus(nullptr, 1);
        return 0;
    }
    if (children_.empty()) return 1;
    if (!InCurrentList(element)) return 2;
    if (!IsCandidate(element)) return 3;
    ChangeFocus(element, 1);
    return 0;
}

int UiContainer::SetFocusKeepingPointer(UiElement* element) {
    // The previous value is put back, not plain false, so a nested call does not end the outer
    // one's hold on the pointer.
    const bool kept = std::exchange(keepPointer_, true);
    const int r = SetFocus(element);
    keepPointer_ = kept;
    return r;
}

// If A and B both pass the focus on, A leads to B and B back to A. A is already in walked_, so the
// focus is cleared and the walk ends.
bool UiContainer::ChangeFocus(UiElement* element, int32_t direction) {
    if (element == focused_) return true;
    FocusWalk walk(*this);
    bool cameBack = false;
    if (element && std::find(walked_.begin(), walked_.end(), element) != walked_.end()) {
        // Every element on the way passed the focus on: nobody takes it.
        element = nullptr;
        cameBack = true;
        if (!focused_) return false;
    }
    UiElement* old = focused_;
    // Set before the handlers run: an element that calls FocusNext from OnSetFocus must be found
    // as the starting point.
    focused_ = element;
    if (element) walked_.push_back(element);
    // Has to come before OnSetFocus. If the new focus is also the hovered element, a later
    // OnMouseLeave would take away the hover look it had just been given.
    ClearHover();
    if (old) old->OnKillFocus(element);
    if (element) element->OnSetFocus(old, direction);
    return !cameBack;
}

// ChangeFocus can return true although a nested call inside it has cleared the focus, so focused_
// is tested as well.
int UiContainer::FocusCandidate(UiElement* element, int32_t direction) {
    // Passed on all the way round, the focus ends nowhere.
    return ChangeFocus(element, direction) && focused_ ? 0 : 2;
}

// Searches behind the focused child, then wraps: with A, B, C and B focused, C is tried before A.
// If the focused element is not in the list, focusedAt is the end and the second loop covers the
// whole list.
int UiContainer::FocusNext() {
    if (children_.empty()) return 1;
    auto it = children_.begin();
    auto focusedAt = children_.end();
    if (focused_) {
        focusedAt = std::find(children_.begin(), children_.end(), focused_);
        it = focusedAt == children_.end() ? children_.end() : std::next(focusedAt);
    }
    for (; it != children_.end(); ++it) {
        if (IsCandidate(*it)) return FocusCandidate(*it, 1);
    }
    if (!focused_) return 2;
    if (focusedAt == children_.begin()) return -1;
    for (it = children_.begin(); it != focusedAt; ++it) {
        if (IsCandidate(*it)) return FocusCandidate(*it, 1);
    }
    return -1;
}

// Mirrors FocusNext on reverse iterators. Direction 0 lets an element that passes the focus on
// keep going backwards.
int UiContainer::FocusPrevious() {
    if (children_.empty()) return 1;
    auto it = children_.rbegin();
    auto focusedAt = children_.rend();
    if (focused_) {
        focusedAt = std::find(children_.rbegin(), children_.rend(), focused_);
        it = focusedAt == children_.rend() ? children_.rend() : std::next(focusedAt);
    }
    for (; it != children_.rend(); ++it) {
        if (IsCandidate(*it)) return FocusCandidate(*it, 0);
    }
    if (!focused_) return 2;
    if (focusedAt == children_.rbegin()) return -1;
    for (it = children_.rbegin(); it != focusedAt; ++it) {
        if (IsCandidate(*it)) return FocusCandidate(*it, 0);
    }
    return -1;
}

void UiContainer::RemoveAllChildren() {
    if (children_.empty()) return;
    // Focus and hover end while owner_ is still set, so the handlers can still reach the
    // container.
    ChangeFocus(nullptr, 1);
    ClearHover();
    lastX_ = -1;
    lastY_ = -1;
    for (UiElement* e : children_) e->owner_ = nullptr;
    children_.clear();
}

int UiContainer::PushChildList() {
    if (children_.empty()) return 1;
    // Focus and hover must not point into a list that is put aside. Its elements keep owner_, so
    // AddChild still refuses them.
    ResetInputState();
    try {
        saved_.push_back(std::make_unique<ChildList>());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    saved_.back()->swap(children_);
    return 0;
}

int UiContainer::PopChildList() {
    if (saved_.empty()) return 1;
    RemoveAllChildren();
    children_.swap(*saved_.back());
    saved_.pop_back();
    return 0;
}

int UiContainer::AddChild(UiElement* element, int32_t position) {
    if (!element) return 1;
    if (element->owner_) return 2;
    auto where = children_.end();
    if (position >= 0 && static_cast<size_t>(position) < children_.size()) {
        where = std::next(children_.begin(), position);
    }
    try {
        children_.insert(where, element);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    // Set only after the insert, so that a failed one leaves the element free to be added later.
    element->owner_ = this;
    return 0;
}

void UiContainer::RemoveChild(UiElement* element) {
    if (!element) return;
    if (hovered_ == element) ClearHover();
    auto unlink = [element](ChildList& list) {
        auto it = std::find(list.begin(), list.end(), element);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
    if (unlink(children_)) {
        element->owner_ = nullptr;
        if (focused_ == element) {
            focused_ = nullptr;
            element->OnKillFocus(nullptr);
        }
        return;
    }
    for (auto& saved : saved_) {
        if (unlink(*saved)) {
            element->owner_ = nullptr;
            return;
        }
    }
}

bool UiContainer::ClearHover() {
    if (!hovered_) return false;
    UiElement* element = hovered_;
    // Cleared first, so a ClearHover called from OnMouseLeave returns at once instead of
    // recursing.
    hovered_ = nullptr;
    element->OnMouseLeave();
    HideHint();
    return true;
}

void UiContainer::ResetInputState() {
    ChangeFocus(nullptr, 1);
    ClearHover();
    hoverTiming_ = false;
    hoverStart_ = 0;
    // With -1, -1 stored, the next Step takes a pointer on the screen as moved and hit-tests
    // again.
    lastX_ = -1;
    lastY_ = -1;
}

void UiContainer::SetActive(bool active) {
    if (!active) ResetInputState();
    active_ = active;
}

void UiContainer::SetHintMode(bool enabled, uint32_t delay, uint32_t duration) {
    hintEnabled_ = enabled;
    hintDelay_ = delay;
    hintDuration_ = duration;
    if (!enabled) HideHint();
}

void UiContainer::HideHint() {
    if (!hintShown_) return;
    HideHintWindow();
    hintShown_ = false;
    hoverTiming_ = false;
    hoverStart_ = 0;
}

void UiContainer::SetCapture(bool capture) {
    capture_ = capture;
    if (!capture) {
        lastX_ = -1;
        lastY_ = -1;
    }
}

void UiContainer::StartHoverTimer(uint32_t now) {
    hoverStart_ = now;
    hoverTiming_ = true;
}

uint8_t UiContainer::GetFocusMove(ActionMap* actions) {
    KeyboardDevice* keyboard = GetKeyboard();
    if (!keyboard || !actions) return kFocusMoveNone;
    bool tab = keyboard->IsPressed(kKeyTab);
    bool shift = keyboard->IsDown(kKeyLeftShift) || keyboard->IsDown(kKeyRightShift);
    // Previous wins when both directions are triggered, and Tab with Shift has to be tested before
    // Tab alone.
    if (actions->IsTriggered(kUiUp) || actions->IsTriggered(kUiLeft)) return kFocusMovePrevious;
    if (tab && shift) return kFocusMovePrevious;
    if (actions->IsTriggered(kUiDown) || actions->IsTriggered(kUiRight)) return kFocusMoveNext;
    if (tab) return kFocusMoveNext;
    return kFocusMoveNone;
}

bool UiContainer::MoveFocus(UiElement* focused, uint8_t move) {
    int result;
    if (move == kFocusMovePrevious) {
        result = FocusPrevious();
    } else if (move == kFocusMoveNext) {
        result = FocusNext();
    } else {
        return false;
    }
    if (result == 0) return true;
    if (result == -1 && focused) {
        // The only candidate is already focused: it hears of the move again.
        FocusWalk walk(*this);
        // ChangeFocus would return early for an element that is already focused, so OnSetFocus is
        // called directly. Entering the element by hand lets the walk notice a pass that comes
        // round to it.
        walked_.push_back(focused);
        focused->OnSetFocus(focused, move == kFocusMovePrevious ? 0 : 1);
        return true;
    }
    return false;
}

int UiContainer::Update(uint32_t now) {
    lastUpdate_ = Step(now);
    return lastUpdate_;
}

UiElement* UiContainer::HitChild(int32_t x, int32_t y) const {
    for (UiElement* e : children_) {
        if (IsCandidate(e) && e->HitTest(x, y)) return e;
    }
    return nullptr;
}

int UiContainer::Step(uint32_t now) {
    if (!active_) return kUiUpdateInactive;
    int32_t x = -1;
    int32_t y = -1;
    GetCursorPos(&x, &y);
    bool moved = x != lastX_ || y != lastY_;
    if (!PreUpdate(now, &moved, x, y)) return kUiUpdateInactive;
    // A child that shows up under (or goes from under) a resting pointer changes the hover as a move
    // would: a button faded in beneath the pointer takes the next press.
    if (!moved && !capture_ && lastX_ >= 0 && HitChild(x, y) != hovered_) moved = true;

    int32_t rx = x;
    int32_t ry = y;
    if (moved) {
        // Movement pushes the start on, so the delay counts from when the pointer came to rest.
        if (hoverTiming_) hoverStart_ = now;
        lastX_ = x;
        lastY_ = y;
        if (!capture_) {
            UiElement* hit = HitChild(x, y);
            if (hit != hovered_) {
                UiElement* old = hovered_;
                hovered_ = nullptr;
                if (old) old->OnMouseLeave();
                // The pointer takes over from the keyboard: a focused control drops its hover look
                // but keeps the focus.
                if (focused_ && focused_ != hit) focused_->OnMouseLeave();
                hovered_ = hit;
                if (hit) hit->OnMouseEnter();
                // HideHint can stop the timer, so it has to run before StartHoverTimer.
                HideHint();
                StartHoverTimer(now);
            }
        }
        if (hovered_) {
            rx = SaturateToInt32(int64_t{x} - hovered_->GetX());
            ry = SaturateToInt32(int64_t{y} - hovered_->GetY());
            hovered_->OnMouseMove(rx, ry);
        }
    } else if (hovered_) {
        const char* text = hovered_->GetHintText();
        // Unsigned subtraction survives a wrap of the tick counter: start 0xFFFFFFFB and now 5
        // give 10.
        uint32_t elapsed = now - hoverStart_;
        // Summed in 64 bits so that large settings cannot wrap. Delay 500 and duration 3000 allow
        // the hint from 500 to 3500 ms; duration 0 sets no time limit.
        uint64_t end = uint64_t{hintDelay_} + hintDuration_;
        if (text && !hintShown_ && hintEnabled_ && hoverTiming_ && elapsed >= hintDelay_ &&
            (hintDuration_ == 0 || elapsed <= end)) {
            ShowHint(text, x, y);
            hintShown_ = true;
        } else if (hintShown_ && hintDuration_ != 0 && elapsed > end) {
            HideHint();
        }
        rx = SaturateToInt32(int64_t{x} - hovered_->GetX());
        ry = SaturateToInt32(int64_t{y} - hovered_->GetY());
    }
    if (hovered_ && hovered_->OnMouseButton(rx, ry, GetMouse())) {
        HideHint();
        return kUiUpdateMouse;
    }

    UiElement* focused = focused_;
    if (HandleTextInput(focused)) return kUiUpdateText;
    ActionMap* actions = GetActionMap();
    if (focused) {
        if (focused->OnKey(actions)) return kUiUpdateKey;
        // OnKey may have moved the focus or removed the element, so its neighbours are read only
        // if it is still focused.
        if (actions && focused_ == focused) {
            // A neighbour link comes before the list order; if SetFocus refuses it, MoveFocus
            // below still gets its turn.
            for (int32_t i = kUiUp; i <= kUiRight; ++i) {
                UiElement* neighbour = focused->GetNeighbour(i);
                if (neighbour && actions->IsTriggered(static_cast<uint32_t>(i)) && SetFocus(neighbour) == 0) {
                    return kUiUpdateFocus;
                }
            }
        }
    }
    if (MoveFocus(focused_, GetFocusMove(actions))) return kUiUpdateFocus;
    return kUiUpdateNothing;
}

}  // namespace pmk
