/*
 * Runs a dialog drawn by the program itself: a list of controls, the input that acts on them and
 * the procedure that hears of the results. Open lets the procedure fill the panel; pointer, wheel
 * and key calls then find a control, change its state and notify the procedure, until End makes
 * the panel refuse further input. A few ids carry the state between calls: the focus, the pressed
 * control, the dragged trackbar and the open list, with 0 meaning none. Tick has to be called
 * regularly for a held trackbar press to repeat. Most input calls return whether they took effect
 * or used the input.
 */
#include "adv/app/DialogPanel.h"

#include <algorithm>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/KeyState.h"

namespace pmk {

namespace {

constexpr int kDefaultButton = 1;
constexpr int kCancelCommand = 2;
constexpr int kVkSpace = 0x20;
constexpr int kVkBack = 0x08;
constexpr int kVkPrior = 0x21;
constexpr int kVkNext = 0x22;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkDelete = 0x2E;
constexpr int kVkF4 = 0x73;
constexpr int kEditInset = 3;  // where an edit's text starts
// Width assumed for each byte when no measuring function is set.
constexpr int kBytePixels = 6;

// The right and bottom edges lie outside, so controls that touch never share a pixel.
bool Inside(const platform::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool IsButton(PanelItemKind kind) {
    return kind == PanelItemKind::PushButton || kind == PanelItemKind::CheckBox || kind == PanelItemKind::RadioButton ||
           kind == PanelItemKind::Tab;
}

// The byte lengths of a Shift-JIS text's characters, walked from its start.
size_t CharLength(const std::string& text, size_t at) {
    return platform::IsDBCSLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}
// Gives the start of the last character that begins before the caret. The walk starts at 0 because
// a trail byte can have the value of a lead byte, so stepping back could misjudge it. For a
// two-byte character followed by a one-byte one, caret 3 gives 2 and caret 2 gives 0.
size_t PreviousBoundary(const std::string& text, size_t caret) {
    size_t last = 0;
    for (size_t at = 0; at < caret && at < text.size(); at += CharLength(text, at)) last = at;
    return last;
}
// A caret set from outside (the text replaced) is kept inside the text and on a boundary.
size_t Boundary(const std::string& text, size_t caret) {
    // Rounds down: caret 1 inside a leading two-byte character becomes 0, and a caret past the end
    // becomes the text's size.
    size_t at = 0;
    while (at < text.size() && at + CharLength(text, at) <= caret) at += CharLength(text, at);
    return at;
}

}  // namespace

// The thumb's left edge travels over the width less the thumb. With 100 pixels of travel and a
// range of 0 to 10, position 3 lies 30 pixels along; an empty range keeps the thumb at the left.
// The product is 64-bit so that wide ranges do not overflow.
platform::RECT TrackbarThumb(const PanelItem& item) {
    const platform::RECT& r = item.rect;
    const int span = std::max(0, static_cast<int>(r.right - r.left) - kThumbWidth);
    const int range = item.maximum - item.minimum;
    const int offset = range > 0 ? static_cast<int>(static_cast<int64_t>(item.position - item.minimum) * span / range) : 0;
    return {r.left + offset, r.top, r.left + offset + kThumbWidth, r.bottom};
}

// The inverse of TrackbarThumb, taking x as the middle of the thumb, hence the half width
// subtracted. The span is at least 1 because it is the divisor. With a span of 100 and a range of
// 10, 34 pixels along gives (340 + 50) / 100 = 3, and 35 gives 4.
int TrackbarPositionAt(const PanelItem& item, int x) {
    const int span = std::max(1, static_cast<int>(item.rect.right - item.rect.left) - kThumbWidth);
    const int along = std::clamp(x - static_cast<int>(item.rect.left) - kThumbWidth / 2, 0, span);
    const int range = std::max(0, item.maximum - item.minimum);
    // Rounded to the nearest position.
    return item.minimum + static_cast<int>((static_cast<int64_t>(along) * range + span / 2) / span);
}

// The 2 extra pixels are a border of one above and one below the entries. Turning a y into an
// entry therefore subtracts 1 first.
platform::RECT DropListRect(const PanelItem& item) {
    const int n = static_cast<int>(item.entries.size());
    return {item.rect.left, item.rect.bottom, item.rect.right, item.rect.bottom + n * kListEntryHeight + 2};
}

int TextViewLines(const PanelItem& item) {
    if (item.text.empty()) return 0;
    const auto breaks = std::count(item.text.begin(), item.text.end(), '\n');
    // A last line without its "\n" still shows.
    return static_cast<int>(breaks) + (item.text.back() == '\n' ? 0 : 1);
}

// Each line takes its font height plus 2 pixels, and 4 pixels of the control's height are kept
// free. A height of 100 with 12-pixel text gives 96 / 14 = 6 rows. The minimum of 1 keeps paging
// moving in a very low view.
int TextViewRows(const PanelItem& item) {
    const int line = (item.look.pixels > 0 ? item.look.pixels : 12) + 2;
    return std::max(1, static_cast<int>(item.rect.bottom - item.rect.top - 4) / line);
}

int TextViewLastFirstLine(const PanelItem& item) { return std::max(0, TextViewLines(item) - TextViewRows(item)); }

DialogPanel::DialogPanel(std::string caption, platform::RECT rect, std::vector<PanelItem> items, Procedure procedure)
    : caption_(std::move(caption)), rect_(rect), items_(std::move(items)), procedure_(std::move(procedure)) {}

// The procedure's Init runs before the first focus is chosen, so it may still fill, enable or
// disable controls.
void DialogPanel::Open() {
    ended_ = false;
    pressed_ = dragging_ = dropped_ = paging_ = 0;
    focus_ = 0;
    if (procedure_) procedure_(*this, Event::Init, 0);
    // SetItems resets the focus, so the procedure's choice has to be saved first.
    const int chosen = focus_;
    SetItems(std::move(items_));
    // A focus the opening gave stays, as a dialog procedure's own SetFocus does.
    if (chosen != 0) SetFocus(chosen);
}

// Drops every press, drag and open list, since their ids may name controls that are gone. The
// focus goes to the first control able to take it, without a FocusLost for the old one. Pointers
// obtained from Find before this call must not be used afterwards.
void DialogPanel::SetItems(std::vector<PanelItem> items) {
    items_ = std::move(items);
    focus_ = 0;
    pressed_ = dragging_ = dropped_ = paging_ = 0;
    for (PanelItem& item : items_) {
        if (TakesFocus(item)) {
            focus_ = item.id;
            if (item.kind == PanelItemKind::Edit) item.caret = item.text.size();
            CaretMoved();
            break;
        }
    }
}

// The first control with the id wins, so ids should be unique. The pointer points into items_ and
// lasts only until the list is replaced.
PanelItem* DialogPanel::Find(int id) {
    for (PanelItem& item : items_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

const PanelItem* DialogPanel::Find(int id) const { return const_cast<DialogPanel*>(this)->Find(id); }

bool DialogPanel::TakesFocus(const PanelItem& item) const {
    return item.enabled && item.kind != PanelItemKind::Text && item.kind != PanelItemKind::Frame;
}

void DialogPanel::Notify(Event event, int id) {
    if (procedure_) procedure_(*this, event, id);
}

// Restarts the blink, so the caret is visible straight after it moves or the text changes.
void DialogPanel::CaretMoved() { caretSince_ = platform::timeGetTime(); }

// The new focus is in place before the old edit's FocusLost goes out, so the procedure already
// sees it. An edit gaining the focus gets its caret at the end; a mouse press then moves it to the
// point clicked.
void DialogPanel::MoveFocus(int id) {
    const int left = focus_;
    if (left == id) return;
    focus_ = id;
    if (PanelItem* edit = Find(id); edit && edit->kind == PanelItemKind::Edit) {
        edit->caret = edit->text.size();
        CaretMoved();
    }
    const PanelItem* was = Find(left);
    if (was && was->kind == PanelItemKind::Edit) Notify(Event::FocusLost, left);
}

// Frames let the point through, but disabled controls are still hit and so shield whatever lies
// beneath them.
int DialogPanel::HitTest(int x, int y) const {
    // Later controls lie over earlier ones (the frame holds the text).
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->kind != PanelItemKind::Frame && Inside(it->rect, x, y)) return it->id;
    }
    return 0;
}

// Scroll is sent only for a real change, and the false result tells Tick that the end of the range
// is reached. The inner max keeps the clamp's bounds in order when the maximum lies below the
// minimum.
bool DialogPanel::MoveTrack(PanelItem& item, int position) {
    position = std::clamp(position, item.minimum, std::max(item.minimum, item.maximum));
    if (position == item.position) return false;
    item.position = position;
    Notify(Event::Scroll, item.id);
    return true;
}

// Closes the list in any case, but sends Change only for a valid entry that differs from the
// selected one. Callers can therefore pass a row computed from a border pixel, or -1 from an empty
// list.
bool DialogPanel::Choose(PanelItem& list, int entry) {
    const int id = list.id;
    dropped_ = 0;
    if (entry < 0 || entry >= static_cast<int>(list.entries.size()) || entry == list.selected) return true;
    list.selected = entry;
    Notify(Event::Change, id);
    return true;
}

size_t DialogPanel::CaretAt(const PanelItem& edit, int x) const {
    // The caret goes to the character boundary nearest the point; widths grow along the text,
    // so a binary search measures few heads.
    const int along = x - static_cast<int>(edit.rect.left) - kEditInset;
    // Holds every place the caret may stand, from 0 to the text's end, so an empty text still has
    // one.
    std::vector<size_t> ends{0};
    for (size_t at = 0; at < edit.text.size();) {
        at += CharLength(edit.text, at);
        ends.push_back(at);
    }
    auto width = [&](size_t end) {
        const std::string_view head(edit.text.data(), end);
        return measure_ ? measure_(head) : static_cast<int>(end) * kBytePixels;
    };
    size_t lo = 0, hi = ends.size() - 1;  // the first end at least as wide as along, or the last
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (width(ends[mid]) < along) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    size_t best = ends[lo];
    // The boundary before may be nearer; a tie goes to the later one. At 6 pixels a byte in a text
    // of single-byte characters, 8 pixels along lies between 6 and 12 and gives 1, while 9 gives
    // 2.
    if (lo > 0 && along - width(ends[lo - 1]) < width(ends[lo]) - along) best = ends[lo - 1];
    return best;
}

// Trackbars, lists, text views and edits react on the press itself. Buttons are only remembered in
// pressed_, and Release decides whether a click came of it.
bool DialogPanel::Press(int x, int y) {
    if (ended_) return false;
    pressed_ = paging_ = 0;
    if (dropped_ != 0) {
        PanelItem* list = Find(dropped_);
        if (list && Inside(DropListRect(*list), x, y)) {
            // Chosen on release, as a drag from the box onto an entry chooses too.
            pressed_ = dropped_;
            return true;
        }
        // A press anywhere else only closes the list.
        dropped_ = 0;
        // As pressed_ is still 0, the release that follows does not click the control under the
        // pointer.
        return true;
    }
    const int id = HitTest(x, y);
    PanelItem* item = Find(id);
    if (!item || !item->enabled) return false;
    pressed_ = id;
    switch (item->kind) {
    case PanelItemKind::Trackbar: {
        MoveFocus(id);
        const platform::RECT thumb = TrackbarThumb(*item);
        if (Inside(thumb, x, y)) {
            // Nothing moves yet; the first Drag centres the thumb on the pointer.
            dragging_ = id;
        } else {
            // Held, the press pages again after a pause, then steadily, until the thumb comes under the pointer.
            paging_ = x < thumb.left ? -1 : 1;
            pointerX_ = x;
            nextPageAt_ = platform::timeGetTime() + kPageRepeatDelayMs;
            // The first page comes at once, and Tick supplies the rest from nextPageAt_ on.
            MoveTrack(*item, item->position + paging_ * item->pageSize);
        }
        return true;
    }
    case PanelItemKind::DropList:
        MoveFocus(id);
        dropped_ = id;
        highlight_ = item->selected;
        return true;
    case PanelItemKind::TextView: {
        MoveFocus(id);
        // On the scroll bar, above or below the thumb: a page.
        if (x < item->rect.right - kScrollBarWidth || TextViewLastFirstLine(*item) == 0) return true;
        const int lines = TextViewLines(*item), rows = TextViewRows(*item);
        const int height = static_cast<int>(item->rect.bottom - item->rect.top);
        const int thumbTop = static_cast<int>(item->rect.top) + height * item->firstLine / lines;
        ScrollView(*item, item->firstLine + (y < thumbTop ? -rows : rows));
        return true;
    }
    case PanelItemKind::Edit: {
        MoveFocus(id);
        item->caret = CaretAt(*item, x);
        CaretMoved();
        return true;
    }
    default: return IsButton(item->kind);
    }
}

// Returns true only when something visible changed. A paging press merely records the pointer,
// which Tick compares with the thumb.
bool DialogPanel::Drag(int x, int y) {
    if (ended_) return false;
    if (paging_ != 0) {
        pointerX_ = x;
        return false;
    }
    if (dragging_ != 0) {
        PanelItem* track = Find(dragging_);
        return track && MoveTrack(*track, TrackbarPositionAt(*track, x));
    }
    if (dropped_ != 0) {
        const PanelItem* list = Find(dropped_);
        if (!list || !Inside(DropListRect(*list), x, y)) return false;
        const int entry = (y - static_cast<int>(list->rect.bottom) - 1) / kListEntryHeight;
        // The lower border pixel computes to one past the last entry, hence the upper check.
        if (entry == highlight_ || entry >= static_cast<int>(list->entries.size())) return false;
        highlight_ = entry;
        return true;
    }
    return false;
}

// Acts on the control under the pointer, not the focused one, and does nothing while a list is
// open. Positive notches go up: a text view moves three lines for each, and a list steps one
// entry, so from entry 1 three notches give -2, clamped to 0.
bool DialogPanel::Wheel(int x, int y, int notches) {
    if (ended_ || dropped_ != 0 || notches == 0) return false;
    PanelItem* item = Find(HitTest(x, y));
    if (!item) return false;
    if (item->kind == PanelItemKind::TextView) return ScrollView(*item, item->firstLine - 3 * notches);
    if (item->kind != PanelItemKind::DropList || !item->enabled || item->entries.empty()) return false;
    // A closed list steps its choice as the arrows do, up toward the first entry.
    const int last = static_cast<int>(item->entries.size()) - 1;
    const int at = std::clamp(item->selected - notches, 0, last);
    if (at == item->selected) return false;
    return Choose(*item, at);
}

// The paged trackbar is the one in pressed_, and paging stops if it has vanished or been disabled
// since the press.
bool DialogPanel::Tick() {
    if (paging_ == 0 || ended_) return false;
    PanelItem* track = Find(pressed_);
    if (!track || track->kind != PanelItemKind::Trackbar || !track->enabled) {
        paging_ = 0;
        return false;
    }
    const uint32_t now = platform::timeGetTime();
    bool moved = false;
    // Signed, so that the clock wrapping round does not stall the repeat.
    while (static_cast<int32_t>(now - nextPageAt_) >= 0) {
        nextPageAt_ += kPageRepeatMs;
        const platform::RECT thumb = TrackbarThumb(*track);
        const bool reached = paging_ < 0 ? pointerX_ >= thumb.left : pointerX_ < thumb.right;
        if (reached || !MoveTrack(*track, track->position + paging_ * track->pageSize)) break;
        moved = true;
    }
    // Drops the backlog left after an early break; otherwise a pointer moved away later would set
    // off a burst of pages.
    if (static_cast<int32_t>(now - nextPageAt_) >= 0) nextPageAt_ = now + kPageRepeatMs;
    return moved;
}

// Unlike a trackbar's move, scrolling text sends no event to the procedure.
bool DialogPanel::ScrollView(PanelItem& view, int firstLine) {
    firstLine = std::clamp(firstLine, 0, TextViewLastFirstLine(view));
    if (firstLine == view.firstLine) return false;
    view.firstLine = firstLine;
    return true;
}

// Takes the press state out first, so it cannot outlast the button. Ending a drag or a paging
// press uses up the release, so neither can also become a click.
bool DialogPanel::Release(int x, int y) {
    if (ended_) return false;
    const int id = std::exchange(pressed_, 0);
    if (std::exchange(dragging_, 0) != 0) return true;
    if (std::exchange(paging_, 0) != 0) return true;
    if (dropped_ != 0) {
        PanelItem* list = Find(dropped_);
        if (!list || !Inside(DropListRect(*list), x, y)) return false;  // still open
        // A release on the lower border computes to one past the last entry, so Choose closes the
        // list without a change.
        return Choose(*list, (y - static_cast<int>(list->rect.bottom) - 1) / kListEntryHeight);
    }
    // A click is a press and a release on the same button.
    const PanelItem* item = Find(id);
    if (!item || !IsButton(item->kind) || HitTest(x, y) != id) return false;
    return Click(id);
}

// Both calls must run, so the results are kept apart; a short-circuiting expression would skip
// Release after a successful Press.
bool DialogPanel::ClickAt(int x, int y) {
    const bool pressed = Press(x, y);
    const bool released = Release(x, y);
    return pressed || released;
}

// Shared by the mouse and the keyboard. A disabled control refuses it, and a drop list toggles
// open or closed without a Command.
bool DialogPanel::Click(int id) {
    if (ended_) return false;
    PanelItem* item = Find(id);
    if (!item || !item->enabled) return false;
    switch (item->kind) {
    case PanelItemKind::CheckBox: item->checked = !item->checked; break;
    case PanelItemKind::RadioButton:
    case PanelItemKind::Tab:
        for (PanelItem& other : items_) {
            // Radio buttons and tabs exclude only controls of their own kind and group.
            if (other.kind == item->kind && other.group == item->group) other.checked = false;
        }
        item->checked = true;
        break;
    case PanelItemKind::Edit:
    case PanelItemKind::TextView:
    case PanelItemKind::Trackbar: MoveFocus(id); return true;
    case PanelItemKind::DropList:
        MoveFocus(id);
        dropped_ = dropped_ == id ? 0 : id;
        highlight_ = item->selected;
        return true;
    case PanelItemKind::PushButton: break;
    default: return false;
    }
    // The checked state and the focus change before Command is sent. An edit being left thus
    // reports FocusLost first, and the procedure can take over its text before it handles the
    // button.
    MoveFocus(id);
    Notify(Event::Command, id);
    return true;
}

// Also returns true when the control already has the focus.
bool DialogPanel::SetFocus(int id) {
    const PanelItem* item = Find(id);
    if (!item || !TakesFocus(*item)) return false;
    MoveFocus(id);
    return true;
}

// A maximum below the minimum is raised to it, which keeps the bounds valid for the clamp. The
// position is pulled into the new range without a Scroll event.
void DialogPanel::SetTrackRange(int id, int minimum, int maximum) {
    PanelItem* item = Find(id);
    if (!item) return;
    item->minimum = minimum;
    item->maximum = std::max(minimum, maximum);
    item->position = std::clamp(item->position, item->minimum, item->maximum);
}

// Set by the program, so no Scroll is sent, and a procedure may call this while handling one
// without calling itself again.
void DialogPanel::SetTrackPosition(int id, int position) {
    if (PanelItem* item = Find(id)) item->position = std::clamp(position, item->minimum, item->maximum);
}

int DialogPanel::TrackPosition(int id) const {
    const PanelItem* item = Find(id);
    return item ? item->position : 0;
}

// Shown during even blink periods since the last caret movement, starting with the first. The
// unsigned difference stays right when the clock wraps round.
bool DialogPanel::CaretShown() const {
    const PanelItem* edit = Find(focus_);
    if (!edit || edit->kind != PanelItemKind::Edit || !edit->enabled || ended_) return false;
    const uint32_t since = platform::timeGetTime() - caretSince_;
    return (since / kCaretBlinkMs) % 2 == 0;
}

// With the list open, keys move only the highlight, and Enter, F4 or Alt with an up or down arrow
// takes it. With the list closed, arrows, Home and End change the selection directly.
bool DialogPanel::ListKey(PanelItem& list, int virtualKey, bool alt) {
    const int last = static_cast<int>(list.entries.size()) - 1;
    const bool toggle = virtualKey == kVkF4 || (alt && (virtualKey == platform::VK_DOWN || virtualKey == platform::VK_UP));
    if (dropped_ == list.id) {
        if (toggle || virtualKey == platform::VK_RETURN) return Choose(list, highlight_);
        if (virtualKey == platform::VK_ESCAPE) {
            dropped_ = 0;
            return true;
        }
        int at = highlight_;
        if (virtualKey == platform::VK_UP || virtualKey == platform::VK_LEFT) at = std::max(0, at - 1);
        if (virtualKey == platform::VK_DOWN || virtualKey == platform::VK_RIGHT) at = std::min(last, at + 1);
        if (virtualKey == kVkHome) at = 0;
        if (virtualKey == kVkEnd) at = last;
        highlight_ = at;
        // An open list uses up every key, even those that do nothing to it.
        return true;
    }
    if (toggle) {
        dropped_ = list.id;
        highlight_ = list.selected;
        return true;
    }
    int at = list.selected;
    if (virtualKey == platform::VK_UP || virtualKey == platform::VK_LEFT) {
        at = std::max(0, at - 1);
    } else if (virtualKey == platform::VK_DOWN || virtualKey == platform::VK_RIGHT) {
        at = std::min(last, at + 1);
    } else if (virtualKey == kVkHome) {
        at = 0;
    } else if (virtualKey == kVkEnd) {
        at = last;
    } else {
        return false;
    }
    // At either end the entry equals the selected one, so no Change is sent, though the key still
    // counts as used.
    Choose(list, at);
    return true;
}

// Moving the caret only restarts the blink, while deleting also sends Change. Backspace at the
// start and Delete at the end return false and send nothing.
bool DialogPanel::EditKey(PanelItem& edit, int virtualKey) {
    std::string& text = edit.text;
    size_t& caret = edit.caret;
    caret = Boundary(text, caret);
    switch (virtualKey) {
    case platform::VK_LEFT: caret = PreviousBoundary(text, caret); break;
    case platform::VK_RIGHT:
        if (caret < text.size()) caret += CharLength(text, caret);
        break;
    case kVkHome: caret = 0; break;
    case kVkEnd: caret = text.size(); break;
    case kVkBack:
    case kVkDelete: {
        if (!edit.enabled) return false;
        // A character goes whole, both bytes of a two-byte one.
        size_t from = caret, to = caret;
        if (virtualKey == kVkBack) {
            if (caret == 0) return false;
            // After a two-byte character at the start, caret 2 gives from 0 to 2, so both bytes
            // go.
            from = PreviousBoundary(text, caret);
        } else {
            if (caret >= text.size()) return false;
            to = caret + CharLength(text, caret);
        }
        text.erase(from, to - from);
        caret = from;
        CaretMoved();
        Notify(Event::Change, edit.id);
        return true;
    }
    default: return false;
    }
    CaretMoved();
    return true;
}

// Reports the key as used even at the end of the range, where MoveTrack changes nothing.
bool DialogPanel::TrackKey(PanelItem& track, int virtualKey) {
    int to = track.position;
    switch (virtualKey) {
    case platform::VK_LEFT:
    case platform::VK_UP: to -= track.lineSize; break;
    case platform::VK_RIGHT:
    case platform::VK_DOWN: to += track.lineSize; break;
    case kVkPrior: to -= track.pageSize; break;
    case kVkNext: to += track.pageSize; break;
    case kVkHome: to = track.minimum; break;
    case kVkEnd: to = track.maximum; break;
    default: return false;
    }
    MoveTrack(track, to);
    return true;
}

// The target may overshoot at either end, as ScrollView clamps it.
bool DialogPanel::ViewKey(PanelItem& view, int virtualKey) {
    const int rows = TextViewRows(view);
    int to = view.firstLine;
    switch (virtualKey) {
    case platform::VK_UP: --to; break;
    case platform::VK_DOWN: ++to; break;
    case kVkPrior: to -= rows; break;
    case kVkNext: to += rows; break;
    case kVkHome: to = 0; break;
    case kVkEnd: to = TextViewLastFirstLine(view); break;
    default: return false;
    }
    ScrollView(view, to);
    return true;
}

// The open list comes first, so Enter picks its entry instead of pressing a button, and Escape
// closes the list instead of cancelling the dialog. Tab, Enter and Escape come next, and the
// focused control gets whatever remains.
bool DialogPanel::KeyDown(int virtualKey, bool shift, bool alt) {
    if (ended_) return false;
    PanelItem* focused = Find(focus_);
    if (dropped_ != 0) {
        PanelItem* list = Find(dropped_);
        if (!list) {
            dropped_ = 0;
        } else if (virtualKey != platform::VK_TAB) {
            ListKey(*list, virtualKey, alt);
            return true;
        } else {
            // Tab takes the highlighted entry and then goes on to move the focus.
            Choose(*list, highlight_);
        }
    }
    // Tab, Enter and Escape move and answer only by themselves: with Alt held they are the
    // desktop's and the window's (Alt+Enter switches the screen, it is no yes).
    if (alt && (virtualKey == platform::VK_TAB || virtualKey == platform::VK_RETURN ||
                virtualKey == platform::VK_ESCAPE))
        return false;
    if (virtualKey == platform::VK_TAB) {
        std::vector<int> order;
        for (const PanelItem& item : items_) {
            if (TakesFocus(item)) order.push_back(item.id);
        }
        if (order.empty()) return false;
        size_t at = 0;
        while (at < order.size() && order[at] != focus_) ++at;
        if (at == order.size()) {
            // The focused control may have been disabled since, or there may be no focus; Tab then
            // starts from the first control and Shift+Tab from the last.
            MoveFocus(shift ? order.back() : order.front());
        } else {
            // Adding the size less 1 steps back without going below 0: of three controls,
            // Shift+Tab from the first gives (0 + 2) % 3 = 2, the last.
            MoveFocus(order[(at + (shift ? order.size() - 1 : 1)) % order.size()]);
        }
        return true;
    }
    if (virtualKey == platform::VK_RETURN) {
        return Click(focused && focused->kind == PanelItemKind::PushButton ? focus_ : kDefaultButton);
    }
    if (virtualKey == platform::VK_ESCAPE) {
        // Sent without going through Click, so Escape works even if no control has this id or the
        // control is disabled.
        Notify(Event::Command, kCancelCommand);
        return true;
    }
    if (!focused || !focused->enabled) return false;
    switch (focused->kind) {
    case PanelItemKind::Edit: return EditKey(*focused, virtualKey);
    case PanelItemKind::DropList: return ListKey(*focused, virtualKey, alt);
    case PanelItemKind::TextView: return ViewKey(*focused, virtualKey);
    case PanelItemKind::Trackbar: return TrackKey(*focused, virtualKey);
    default: return virtualKey == kVkSpace && IsButton(focused->kind) && Click(focus_);
    }
}

// The text must consist of whole characters: a lone lead byte would pair with the byte after it
// and shift the boundaries that follow.
bool DialogPanel::Type(std::string_view cp932) {
    PanelItem* item = Find(focus_);
    if (ended_ || !item || item->kind != PanelItemKind::Edit || !item->enabled) return false;
    item->caret = Boundary(item->text, item->caret);
    item->text.insert(item->caret, cp932);
    item->caret += cp932.size();
    CaretMoved();
    Notify(Event::Change, item->id);
    return true;
}

// Only asks: the panel stays open unless the procedure calls End.
void DialogPanel::Close() {
    if (!ended_ && procedure_) procedure_(*this, Event::Close, 0);
}

// The procedure may call this from within an event. Press and drag ids can stay behind, since
// input is refused from here on and Open clears them.
void DialogPanel::End(int result) {
    ended_ = true;
    result_ = result;
    dropped_ = paging_ = 0;
}

}  // namespace pmk
