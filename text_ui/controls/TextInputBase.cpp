/*
 * Turns keys, typed bytes and mouse clicks into edits of one NUL-terminated buffer and moves of a
 * byte caret. An edit changes the bytes first, then settles the caret through ReplaceCaret, then
 * has the derived box redraw and show the caret. With several lines, WalkLines decides where they
 * break and LocateCaret derives caretLine_ and column_ from that; on a single line, column_ is the
 * first visible byte and ScrollToCaret keeps it in step with the caret. Focus changes go through
 * the owning container and switch the input method, the mode indicator and the mouse cursor.
 */
#include "text_ui/controls/TextInputBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/Saturate.h"
#include "framework/input/ActionMap.h"
#include "framework/input/ImeContext.h"
#include "framework/input/MouseDevice.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/controls/IndicatorBase.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

namespace {

constexpr uint8_t kVkEnd = 0x23;
constexpr uint8_t kVkHome = 0x24;
constexpr uint8_t kVkLeft = 0x25;
constexpr uint8_t kVkUp = 0x26;
constexpr uint8_t kVkRight = 0x27;
constexpr uint8_t kVkDown = 0x28;
constexpr uint8_t kVkDelete = 0x2E;

bool IsLead(char c) { return platform::IsDBCSLeadByte(c); }

// The second byte of a two-byte character.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

bool TextInputBase::IsFocusedChild() const { return GetOwner() && GetOwner()->IsFocused(this); }

// The length is counted afresh on each call and stored nowhere, so it stays right after code
// writes a NUL into the buffer.
int32_t TextInputBase::GetTextLength() const { return text_ ? static_cast<int32_t>(std::strlen(text_.get())) : 0; }

// lfHeight is negative when a font is requested by character height, hence the absolute value.
int32_t TextInputBase::FontSize() const { return font_ ? std::abs(font_->logFont.lfHeight) : 0; }

// The result is signed like n, and it is 0 when the walk cannot move, which callers use to detect
// either end of the text. pos must lie on a character boundary.
int32_t TextInputBase::StepChars(int32_t pos, int32_t n) const {
    if (!text_) return 0;
    const char* t = text_.get();
    int32_t q = pos;
    if (n > 0) {
        for (; n > 0 && t[q]; --n) q += (IsLead(t[q]) && t[q + 1]) ? 2 : 1;
        return q - pos;
    }
    for (; n < 0 && q > 0; ++n) {
        if (q - 2 >= 0 && IsLead(t[q - 2])) {
            // The bytes of the lead range that end at q - 2: an odd run makes
            // the previous character two bytes (a trail byte may be in that range too).
            int32_t run = 0;
            // With the bytes 83 83 41 and q at 3, the run from index 1 covers two bytes, so 41
            // stands alone and the step is 1. With 41 83 83 the run is one byte, so the step is 2.
            for (int32_t i = q - 2; i >= 0 && IsLead(t[i]); --i) ++run;
            q -= (run & 1) ? 2 : 1;
        } else {
            q -= 1;
        }
    }
    return q - pos;
}

int32_t TextInputBase::Measure(int32_t from, int32_t to) const {
    if (!font_ || !text_ || to <= from) return 0;
    const std::string part(text_.get() + from, static_cast<size_t>(to - from));
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    font_->MeasureText(part.c_str(), &size, &ox, &oy, false, &count);
    return size.cx;
}

// Clearing lineCount_ also makes IsMultiLine false, and without a buffer SetMaxLength is accepted
// again.
void TextInputBase::ResetText() {
    text_.reset();
    lineStarts_.clear();
    lineCount_ = 0;
    linesUsed_ = 0;
    caret_ = caretLine_ = column_ = 0;
}

// The closing NUL can land at index maxLength_, so the buffer must hold maxLength_ + 1 bytes.
void TextInputBase::CopyText(const char* text) {
    if (!text_) return;
    int32_t n = 0;
    // Whole characters only: a pair that would not fit, or a lead byte before the NUL, is left out.
    while (text[n]) {
        const int32_t size = IsLead(text[n]) ? 2 : 1;
        if (size == 2 && !text[n + 1]) break;
        if (n + size > maxLength_) break;
        n += size;
    }
    std::memcpy(text_.get(), text, static_cast<size_t>(n));
    text_[n] = 0;
}

// CopyText and OnChar trust maxLength_ as the bound of the existing buffer, so it may not change
// while there is one.
int TextInputBase::SetMaxLength(int32_t n) {
    if (text_) return 1;
    maxLength_ = n;
    return 0;
}

int TextInputBase::SetCompositionStyle(int32_t length, uint32_t colourA, uint32_t colourB) {
    if (length > 0) compositionLength_ = length;
    if (colourA != kKeepColour) compositionA_ = colourA;
    if (colourB != kKeepColour) compositionB_ = colourB;
    return 0;
}

// The caller's buffer must have room for the text and its NUL; no size is checked here.
int TextInputBase::Commit() {
    if (!callerBuffer_ || !text_) return 1;
    SetLocked(true);
    std::memcpy(callerBuffer_, text_.get(), static_cast<size_t>(GetTextLength()) + 1);
    return 0;
}

// The flag is set before the focus is given up, so a focus change that comes back to this box
// already finds it locked.
void TextInputBase::SetLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    if (locked && IsFocusedChild()) GetOwner()->SetFocus(nullptr);
}

int TextInputBase::ClearText() {
    if (!text_) return 1;
    text_[0] = 0;
    caret_ = caretLine_ = column_ = 0;
    Redraw();
    ShowCaret();
    return 0;
}

// The caret returns to the start, and column_ at 0 also undoes any horizontal scrolling.
int TextInputBase::SetText(const char* text) {
    if (!text_ || !text) return 1;
    CopyText(text);
    caret_ = caretLine_ = column_ = 0;
    Redraw();
    if (IsFocusedChild()) ShowCaret();
    return 0;
}

// --- Editing -----------------------------------------------------------------

void TextInputBase::InsertByte(uint8_t b) {
    char* t = text_.get();
    const int32_t len = GetTextLength();
    // The extra byte in the count moves the NUL along with the tail. The caller must have checked
    // for room, and a two-byte character takes two calls, between which the text holds half a
    // character.
    std::memmove(t + caret_ + 1, t + caret_, static_cast<size_t>(len - caret_) + 1);
    t[caret_] = static_cast<char>(b);
    ++caret_;
}

// Works from the bytes as they stand after the edit, so it must run after the buffer and caret_
// have changed. The step is how many characters a single-line box scrolls at a time: 5 after a
// backspace, 1 after typing or a forward delete.
void TextInputBase::ReplaceCaret(int32_t step) {
    if (IsMultiLine()) {
        caret_ = LocateCaret(caret_);
    } else {
        ScrollToCaret(step);
    }
}

void TextInputBase::DeleteBackward() {
    if (!text_ || caret_ == 0) return;
    // StepChars returns a negative distance here, so the sign is turned to give the size of the
    // character before the caret, 1 or 2 bytes.
    const int32_t back = -StepChars(caret_, -1);
    char* t = text_.get();
    std::memmove(t + caret_ - back, t + caret_, static_cast<size_t>(GetTextLength() - caret_) + 1);
    caret_ -= back;
    ReplaceCaret(5);
    Redraw();
    ShowCaret();
}

void TextInputBase::DeleteForward() {
    if (!text_ || !text_[caret_]) return;
    const int32_t size = StepChars(caret_, 1);
    char* t = text_.get();
    std::memmove(t + caret_, t + caret_ + size, static_cast<size_t>(GetTextLength() - caret_ - size) + 1);
    ReplaceCaret(1);
    Redraw();
    ShowCaret();
}

// The text itself does not change, so there is no Redraw here; ScrollToCaret asks for one when the
// visible part shifts.
void TextInputBase::MoveCaret(bool forward) {
    if (!text_) return;
    const int32_t step = StepChars(caret_, forward ? 1 : -1);
    if (step == 0) return;
    caret_ += step;
    if (IsMultiLine()) {
        caret_ = LocateCaret(caret_);
    } else {
        ScrollToCaret(3);
    }
    ShowCaret();
}

void TextInputBase::MoveLine(bool down) {
    if (!text_ || !IsMultiLine()) return;
    // The lines as the text stands now: the drawn ones lag behind an edit
    // until the next redraw, and a line start of theirs can fall inside a character.
    std::vector<int32_t> starts;
    int32_t end = 0;
    WalkLines(&starts, &end);
    // This refreshes caretLine_ and column_ from the current text before the target line is
    // derived from them.
    caret_ = LocateCaret(caret_);
    const int32_t last = static_cast<int32_t>(starts.size()) - 1;
    const int32_t target = down ? std::min(caretLine_ + 1, last) : std::max(caretLine_ - 1, 0);
    if (target == caretLine_) return;
    const char* t = text_.get();
    const int32_t start = starts[static_cast<size_t>(target)];
    int32_t j = 0;
    int32_t units = 0;
    // column_ counts bytes, so the walk goes by whole characters to avoid landing inside one:
    // column 3 on a line of two-byte characters ends at 4. The width check stops it at a character
    // that has wrapped to the next line.
    while (j < column_) {
        const char c = t[start + j];
        if (c == 0 || c == '\n') break;
        const int32_t size = (IsLead(c) && t[start + j + 1]) ? 2 : 1;
        if (units + size > lineWidth_) break;
        units += size;
        j += size;
    }
    caretLine_ = target;
    column_ = j;
    caret_ = start + j;
    ShowCaret();
}

// Each byte takes one unit of lineWidth_, so a two-byte character takes two. With a width of 4,
// "abcde" starts lines at 0 and 4, and a two-byte character after "abc" moves whole to the next
// line. The text must exist.
void TextInputBase::WalkLines(std::vector<int32_t>* starts, int32_t* end) const {
    starts->assign(1, 0);
    const char* t = text_.get();
    int32_t p = 0;
    int32_t units = 0;
    while (t[p]) {
        // The line feed is tested before the width and takes no units, so "abcd" and its line feed
        // fit a width of 4 without an empty line between them and the next text.
        if (t[p] == '\n') {
            // The LF ends its line and belongs to it.
            ++p;
            if (!t[p]) {
                // A line feed at the end of the text opens an empty line for the caret, provided a
                // line is left.
                if (static_cast<int32_t>(starts->size()) < lineCount_) starts->push_back(p);
                break;
            }
            if (static_cast<int32_t>(starts->size()) >= lineCount_) break;
            starts->push_back(p);
            units = 0;
            continue;
        }
        const int32_t size = (IsLead(t[p]) && t[p + 1]) ? 2 : 1;
        if (units + size > lineWidth_) {
            if (static_cast<int32_t>(starts->size()) >= lineCount_) break;
            starts->push_back(p);
            units = 0;
        }
        units += size;
        p += size;
    }
    *end = p;
}

// Text beyond the last line is lost from the buffer, not just hidden, and the caret is pulled back
// to the cut.
void TextInputBase::LayOutLines() {
    if (!text_ || !IsMultiLine()) return;
    int32_t end = 0;
    WalkLines(&lineStarts_, &end);
    text_[end] = 0;
    linesUsed_ = static_cast<int32_t>(lineStarts_.size());
    if (caret_ > end) caret_ = end;
}

int32_t TextInputBase::LocateCaret(int32_t target) {
    if (!text_) return 0;
    std::vector<int32_t> starts;
    int32_t end = 0;
    WalkLines(&starts, &end);
    const int32_t t = std::clamp(target, 0, end);
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= t) ++line;
    caretLine_ = static_cast<int32_t>(line);
    column_ = t - starts[line];
    return t;
}

// Two widths from the start are subtracted because Measure gives 0 for a reversed range; this way
// a caret left of the first visible byte yields a negative offset.
int32_t TextInputBase::GetCaretOffset() const { return Measure(0, caret_) - Measure(0, column_); }

void TextInputBase::ScrollToCaret(int32_t step) {
    if (!text_ || IsMultiLine()) return;
    const int32_t before = column_;
    const int32_t len = GetTextLength();
    const int32_t limit = (vertical_ ? height_ : width_) - 2 * margin_ - 2 * border_;
    const bool atEnd = caret_ >= len;
    // At the end of the text an offset of 0 also scrolls back, since otherwise the box would show
    // nothing before the caret. The check for column 0 ends the loop when no further step back is
    // possible.
    while (atEnd ? GetCaretOffset() <= 0 : GetCaretOffset() < 0) {
        if (column_ == 0) break;
        column_ += StepChars(column_, -step);
    }
    while (GetCaretOffset() >= limit) {
        const int32_t moved = StepChars(column_, step);
        // A full step is refused if it would carry the first visible byte past the caret or cannot
        // move at all, which also ends the loop when the limit is too small to satisfy.
        if (moved == 0 || column_ + moved > caret_) {
            // Show the last character or two, starting on a character boundary.
            int32_t q = len;
            while (q > 0 && len - q < 2) q += StepChars(q, -1);
            column_ = std::min(q, caret_);
            break;
        }
        column_ += moved;
    }
    if (column_ != before) Redraw();
}

// Positions come from the fixed grid, not from measured text: a two-byte character is one font
// size long, a single byte half of it.
void TextInputBase::GetCaretCell(int32_t* x, int32_t* y) const {
    const int32_t a = FontSize();
    int32_t along = 0;
    if (text_ && !lineStarts_.empty()) {
        // The caret line may be newer than the drawn lines, so it is held within them.
        const size_t line = std::min<size_t>(static_cast<size_t>(caretLine_), lineStarts_.size() - 1);
        const char* t = text_.get();
        for (int32_t p = lineStarts_[line]; p < caret_ && t[p];) {
            const bool two = IsLead(t[p]) && t[p + 1];
            along += two ? a : a / 2;
            p += two ? 2 : 1;
        }
    }
    if (vertical_) {
        *x = (lineCount_ - 1 - caretLine_) * (a + lineSpacing_);
        *y = along;
    } else {
        *x = along;
        *y = caretLine_ * (a + lineSpacing_);
    }
}

// Picks the nearer side of the character under p. For one spanning 20 to 36, p at 27 is 9 from its
// right edge, at least half its width, and gives the position before it; p at 29 gives the one
// after.
int32_t TextInputBase::ByteAtPixel(int32_t p) const {
    if (!text_) return 0;
    const char* t = text_.get();
    int32_t q = column_;
    int32_t previous = 0;
    while (t[q]) {
        const int32_t next = q + StepChars(q, 1);
        const int32_t w = Measure(column_, next);
        if (w >= p) {
            const int32_t own = w - previous;
            return (w - p >= own / 2) ? q : next;
        }
        previous = w;
        q = next;
    }
    return q;
}

int32_t TextInputBase::ByteAtPoint(int32_t along, int32_t across) const {
    if (!text_ || lineStarts_.empty()) return 0;
    const int32_t a = FontSize();
    int32_t line = 0;
    for (int32_t d = a; d < across; d += a + lineSpacing_) ++line;
    line = std::min(line, std::max(0, std::min(linesUsed_, static_cast<int32_t>(lineStarts_.size())) - 1));
    const char* t = text_.get();
    const int32_t start = lineStarts_[static_cast<size_t>(line)];
    int32_t p = start;
    int32_t sum = 0;
    int32_t last = 0;
    bool lastTwo = false;
    // Stopping at the line feed keeps a click beyond a short line on that line, before its line
    // feed.
    while (sum < along && t[p] && t[p] != '\n' && p - start < lineWidth_) {
        lastTwo = IsLead(t[p]) && t[p + 1];
        last = lastTwo ? 2 : 1;
        sum += lastTwo ? a : a / 2;
        p += last;
    }
    // The walk has just passed the clicked character, so it steps back if the click was in its
    // first half: for a size of 16, along 8 goes before it and 9 after it.
    if (last && sum - (lastTwo ? a / 2 : a / 4) >= along) p -= last;
    return p;
}

// --- Events ------------------------------------------------------------------

bool TextInputBase::HitTest(int32_t x, int32_t y) {
    const bool inside = WithinBox(x, y, width_, height_);
    if (!inside) return false;
    UiContainer* owner = GetOwner();
    if (!owner) return true;
    owner->SetCursorShape(vertical_ ? 5 : 4);
    if (focusOnHover_ && !locked_ && !owner->IsFocused(this)) {
        // Set before the focus is requested, because OnSetFocus reads it to leave the mouse cursor
        // where it is. On that path OnSetFocus does not show the caret, so it is shown here.
        focusFromMouse_ = true;
        owner->SetFocus(this);
        ShowCaret();
    }
    return true;
}

// Moving the mouse brings back the cursor that HideCursorForTyping took away.
void TextInputBase::OnMouseMove(int32_t, int32_t) {
    if (!cursorHidden_) return;
    if (GetOwner()) GetOwner()->SetCursorVisible(true);
    cursorHidden_ = false;
}

void TextInputBase::OnMouseLeave() {
    if (focusFromMouse_) return;
    UiContainer* owner = GetOwner();
    if (!owner) return;
    owner->SetCursorShape(0);
    if (cursorHidden_) {
        owner->SetCursorVisible(true);
        cursorHidden_ = false;
    }
}

bool TextInputBase::OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) {
    if (locked_ || !mouse || !mouse->IsDown(0) || !text_) return false;
    UiContainer* owner = GetOwner();
    if (owner && !owner->IsFocused(this)) {
        focusFromMouse_ = true;
        owner->SetFocus(this);
    }
    // The same inset as in ScrollToCaret, so a click in the far margin counts as one at the end of
    // the visible text area.
    const int32_t inset = 2 * (border_ + margin_);
    int32_t along, across;
    if (vertical_) {
        along = std::min(y - originY_, height_ - inset);
        // Vertical lines advance leftwards from originX_, so the distance across them grows as x
        // falls.
        across = originX_ - x;
    } else {
        along = std::min(x - originX_, width_ - inset);
        across = y - originY_;
    }
    if (IsMultiLine()) {
        caret_ = LocateCaret(ByteAtPoint(along, across));
    } else {
        caret_ = ByteAtPixel(along);
    }
    ShowCaret();
    return true;
}

// A locked box passes the focus on in the direction it came from, or clears it when the container
// reports failure.
void TextInputBase::OnSetFocus(UiElement*, int32_t direction) {
    UiContainer* owner = GetOwner();
    if (locked_) {
        if (!owner) return;
        const int r = direction == 1 ? owner->FocusNext() : owner->FocusPrevious();
        if (r != 0) owner->SetFocus(nullptr);
        return;
    }
    if ((imeAllowed_ || fullWidthOnly_) && ime_ && !ime_->IsOpen() && owner) owner->SetImeOpen(true);
    if (indicator_) indicator_->SetVisible(true);
    if (focusFromMouse_) {
        focusFromMouse_ = false;
        return;
    }
    if (owner) {
        const uint8_t mode = owner->GetFocusCursorMode();
        if (mode == 1) {
            if (vertical_) {
                // The sum is made in 64 bits and then limited, so a box at an extreme position
                // cannot overflow the coordinate.
                owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + width_ / 2),
                                    SaturateToInt32(int64_t{GetY()} + border_));
            } else {
                owner->SetCursorPos(SaturateToInt32(int64_t{GetX()} + border_),
                                    SaturateToInt32(int64_t{GetY()} + height_ / 2));
            }
        } else if (mode == 2) {
            owner->MoveCursorAway();
        }
    }
    ShowCaret();
}

// Undoes what gaining the focus and typing switched on, including a mouse cursor still hidden by
// typing.
void TextInputBase::OnKillFocus(UiElement*) {
    if (indicator_) indicator_->SetVisible(false);
    HideComposition();
    UiContainer* owner = GetOwner();
    if ((imeAllowed_ || fullWidthOnly_) && ime_ && ime_->IsOpen() && owner) owner->SetImeOpen(false);
    HideCaret();
    if (cursorHidden_ && owner) {
        owner->SetCursorVisible(true);
        cursorHidden_ = false;
    }
}

// The indicator and composition are updated even without an action map. The result is true for the
// arrow directions this box uses itself: along the text, and across the lines only when it has
// several.
bool TextInputBase::OnKey(ActionMap* actions) {
    if (indicator_) indicator_->Update();
    UpdateComposition();
    if (!actions) return false;
    auto any = [&](uint32_t a, uint32_t b) { return actions->IsTriggered(a) || actions->IsTriggered(b); };
    const bool along = vertical_ ? any(kUiUp, kUiDown) : any(kUiLeft, kUiRight);
    const bool cross = IsMultiLine() && (vertical_ ? any(kUiLeft, kUiRight) : any(kUiUp, kUiDown));
    return along || cross;
}

void TextInputBase::HideCursorForTyping() {
    UiContainer* owner = GetOwner();
    if (!owner || !owner->IsHovered(this)) return;
    if (!cursorHidden_) {
        owner->SetCursorVisible(false);
        cursorHidden_ = true;
    }
    owner->HideHint();
}

// In vertical writing the left key goes to the next line and the right key to the previous one, as
// lines run right to left. Arrows without a use in this box return false.
bool TextInputBase::OnKeyDown(uint8_t key) {
    if (!text_) return false;
    const bool multi = IsMultiLine();
    switch (key) {
    case kVkLeft:
        if (!vertical_)
            MoveCaret(false);
        else if (multi)
            MoveLine(true);
        else
            return false;
        break;
    case kVkRight:
        if (!vertical_)
            MoveCaret(true);
        else if (multi)
            MoveLine(false);
        else
            return false;
        break;
    case kVkUp:
        if (vertical_)
            MoveCaret(false);
        else if (multi)
            MoveLine(false);
        else
            return false;
        break;
    case kVkDown:
        if (vertical_)
            MoveCaret(true);
        else if (multi)
            MoveLine(true);
        else
            return false;
        break;
    case kVkEnd:
        caret_ = GetTextLength();
        ReplaceCaret(1);
        Redraw();
        ShowCaret();
        break;
    case kVkHome:
        // Zero suits both meanings of column_: the start of the first line, or an unscrolled
        // single line.
        caret_ = caretLine_ = column_ = 0;
        Redraw();
        ShowCaret();
        break;
    case kVkDelete: DeleteForward(); break;
    default: return false;
    }
    HideCursorForTyping();
    return true;
}

bool TextInputBase::OnChar(const char* bytes, int32_t count) {
    if (!text_ || !bytes || count <= 0) return true;
    const bool multi = IsMultiLine();
    int32_t linesUsed = linesUsed_;
    int32_t limit = maxLength_;
    if (multi) {
        int32_t lfs = 0;
        if (linesUsed_ > 1) {
            for (const char* p = text_.get(); *p; ++p) lfs += *p == '\n';
        }
        // One byte per line is held back for line feeds, and each one already in the text gives
        // its byte back. With a maximum of 100, 4 lines and one line feed, the limit is 97.
        limit = maxLength_ - lineCount_ + lfs;
    }
    bool inserted = false;
    for (int32_t i = 0; i < count; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 8) {
            // Handled at once, so a backspace among typed bytes removes the character inserted
            // just before it.
            DeleteBackward();
            continue;
        }
        // A carriage return leaves the box instead of entering text, and the bytes after it are
        // dropped.
        if (b == 13) {
            if (UiContainer* owner = GetOwner()) {
                if (owner->FocusNext() != 0) owner->SetFocus(nullptr);
            }
            return true;
        }
        if (b == 9 || b == 27 || b == 0) continue;  // a NUL would end the text under the caret
        if (b == 10) {
            // Lines made by wrapping count as used too, so a line feed is refused once the grid is
            // full.
            if (!multi || linesUsed >= lineCount_) continue;
            ++linesUsed;
            ++limit;
        }
        const bool lead = platform::IsDBCSLeadByte(b);
        if (lead && (i + 1 >= count || bytes[i + 1] == 0)) break;  // half a character: dropped
        // A lead byte before a byte no character ends with (a line feed, a
        // backspace) is dropped: taken as a pair it would hide an LF from the
        // line count while the text's LF count still saw it.
        if (lead && !IsTrailByte(static_cast<uint8_t>(bytes[i + 1]))) continue;
        if (!lead && fullWidthOnly_) continue;
        const int32_t size = lead ? 2 : 1;
        // The lines' reserve never lets the text outgrow its buffer.
        if (GetTextLength() + size > std::min(limit, maxLength_)) break;
        InsertByte(b);
        if (lead) InsertByte(static_cast<uint8_t>(bytes[++i]));
        inserted = true;
    }
    if (inserted) {
        ReplaceCaret(1);
        Redraw();
        ShowCaret();
        HideCursorForTyping();
    }
    return true;
}

}  // namespace pmk
