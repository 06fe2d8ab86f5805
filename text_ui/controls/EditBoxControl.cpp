/*
 * Draws a text box into an image of its own and shows it through a sprite, with a blinking caret
 * and an optional strip for input-method text. Both ways of creating a box end in Build, which
 * sizes the image from the font and the line count, takes over the start text and finishes with
 * Redraw. Text, scroll column and line starts live in the base class; Redraw turns them into
 * pixels, while the caret and the strip both take their place from CaretPoint. Destroy returns the
 * control to its empty state, and Build runs it first, so a box can be created again.
 */
#include "text_ui/controls/EditBoxControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ImeContext.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

constexpr uint32_t kDarkEdge = 0x80000000;
constexpr uint32_t kLightEdge = 0x80FFFFFF;

Rgb ToRgb(uint32_t c) {
    return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// Empty or inverted rectangles are skipped, so callers may pass an area that margins have shrunk
// to nothing.
void Fill(ImageSurface& image, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t argb) {
    const Rect rect{l, t, r, b};
    if (rect.Width() > 0 && rect.Height() > 0) image.FillArgbRect(argb, &rect);
}

// Measures a single character, one or two bytes long. The width is the step along the line for
// vertical text too.
int32_t Advance(FontBase* font, const std::string& unit) {
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    font->MeasureText(unit.c_str(), &size, &ox, &oy, false, &count);
    return size.cx;
}

}  // namespace

int EditBoxListener::Update(uint32_t) {
    // A disabled task leaves the caret as it is, which is what lets HideCaret keep it hidden.
    if (enabled_ && caret_) caret_->SetVisible(caret_->IsVisible() ? 0 : 1);
    return 0;
}

EditBoxControl::~EditBoxControl() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
    Destroy();
}

void EditBoxControl::SetVisible(bool visible) {
    if (UiContainer* owner = GetOwner(); owner && !visible) {
        // Focus is given up only on hiding, but hover is cleared on showing as well.
        if (owner->IsFocused(this)) owner->SetFocus(nullptr);
    }
    if (UiContainer* owner = GetOwner(); owner && owner->IsHovered(this)) owner->ClearHover();
    sprite_.SetVisible(visible ? 1 : 0);
}

int EditBoxControl::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    if (sprite_.GetOwnerList()) {
        drawList_->SetPriority(&sprite_, static_cast<uint32_t>(priority), keepIfSame);
        drawList_->SetPriority(&caret_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        // The group counts only on this first insertion; later calls change nothing but the
        // priority.
        drawList_->Insert(&sprite_, static_cast<uint32_t>(priority), group);
        drawList_->Insert(&caret_, static_cast<uint32_t>(priority), group);
        sprite_.SetOwnerTag(group);
        caret_.SetOwnerTag(group);
        SetGroupId(group);
    }
    priority_ = priority;
    return 0;
}

void EditBoxControl::Destroy() {
    // The task holds a pointer to caret_, so it goes first. Likewise the sprites let go of their
    // images before those are destroyed. The font, the lists and the caller's buffer are not owned
    // and are merely forgotten.
    if (caretTask_ && caretTasks_) caretTasks_->Kill(caretTask_);
    caretTask_ = nullptr;
    caretTasks_ = nullptr;
    sprite_.RemoveFromList();
    caret_.RemoveFromList();
    sprite_.Reset();
    image_.Destroy();
    caret_.Reset();
    if (compositionSprite_) compositionSprite_->RemoveFromList();
    compositionSprite_.reset();
    compositionImage_.reset();
    composition_.clear();
    lastRange_[0] = lastRange_[1] = 0;
    ime_ = nullptr;
    drawList_ = nullptr;
    font_ = nullptr;
    callerBuffer_ = nullptr;
    width_ = height_ = 0;
    ResetText();
}

int EditBoxControl::Create(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime, FontBase* font,
                           int32_t length, char* buffer, int32_t x, int32_t y, int32_t margin, int32_t border,
                           int32_t group) {
    // 0 lines is how Build recognises a single-line box.
    return Build(list, priority, caretTasks, ime, font, 0, length, buffer, x, y, margin, 0, border, group);
}

int EditBoxControl::CreateMultiLine(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime,
                                    FontBase* font, int32_t lines, int32_t length, char* buffer, int32_t x, int32_t y,
                                    int32_t margin, int32_t spacing, int32_t border, int32_t group) {
    // A refused call still removes the box that was there before.
    if (lines < 2) {
        Destroy();
        return 1;
    }
    return Build(list, priority, caretTasks, ime, font, lines, length, buffer, x, y, margin, spacing, border, group);
}

int EditBoxControl::Build(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime, FontBase* font,
                          int32_t lines, int32_t length, char* buffer, int32_t x, int32_t y, int32_t margin,
                          int32_t spacing, int32_t border, int32_t group) {
    Destroy();
    // Drawing goes through the blended glyph path; a GDI font cannot draw here.
    if (!list || !font || font->GetKind() != 1 || !dynamic_cast<BlendedTextFont*>(font) || length < 1) return 1;
    const int32_t inset = margin + border;
    // A single line needs room for text, or scrolling would run past it.
    if (lines == 0 && length <= 2 * inset) return 1;
    // lfHeight is negative when it gives the character height instead of the cell height, hence
    // the absolute value.
    const int32_t a = std::abs(font->logFont.lfHeight);
    const bool vertical = font->logFont.lfEscapement == kVerticalAngle;
    // Room for the lines after the first. With a 16 pixel font, 3 lines, spacing 4, margin 2 and
    // border 1 this is 40, and the thickness is 16 + 6 + 40 = 62.
    const int32_t across = lines > 0 ? (lines - 1) * (spacing + a) : 0;
    const int32_t thickness = a + 2 * inset + across;
    const int32_t w = vertical ? thickness : length;
    const int32_t h = vertical ? length : thickness;
    if (lines > 0) {
        // Counted in bytes, two for a full-width character: length 200 with inset 3 and a 16 pixel
        // font holds 194 / 16 = 12 of them, so 24. Below 2 not even one would fit.
        lineWidth_ = (length - 2 * inset) / std::max(a, 1) * 2;
        if (lineWidth_ < 2) return 1;
        // One byte more per line leaves room for its newline: (24 + 1) * 3 = 75.
        maxLength_ = (lineWidth_ + 1) * lines;
    }
    if (image_.Create(w, h, 32, 0) != 0) {
        Destroy();
        return 2;
    }
    // Dark on the top and left, light on the bottom and right. Of the edge at the far end of the
    // text only one corner is painted here; for a single line Redraw paints the rest each time,
    // because text can run over it.
    if (border) {
        Fill(image_, 0, 0, w - 1, 1, kDarkEdge);
        Fill(image_, 0, 1, 1, h - 1, kDarkEdge);
        if (vertical) {
            Fill(image_, 0, h - 1, 1, h, kLightEdge);
            Fill(image_, w - 1, 0, w, h, kLightEdge);
        } else {
            Fill(image_, 0, h - 1, w, h, kLightEdge);
            Fill(image_, w - 1, 0, w, 1, kLightEdge);
        }
    }
    text_ = std::make_unique<char[]>(static_cast<size_t>(maxLength_) + 1);
    text_[0] = 0;
    if (buffer) {
        CopyText(buffer);
        // Ends the caller's text at the length the box has taken. The pointer is kept, so the
        // buffer must stay valid until Destroy.
        buffer[GetTextLength()] = 0;
        callerBuffer_ = buffer;
    }
    const Rect whole{0, 0, w, h};
    if (sprite_.SetImage(&image_, &whole, x, y) != 0) {
        Destroy();
        return -1;
    }
    sprite_.SetBlendMode(2);
    // Two pixels along the text and one character across it. The alpha is forced to opaque
    // whatever textColour_ holds.
    if (caret_.Setup(vertical ? a : 2, vertical ? 2 : a, textColour_ | 0xFF000000u, 0, 0) != 0) {
        Destroy();
        return -1;
    }
    caret_.SetVisible(0);
    if (caretTasks) {
        auto task = std::make_unique<EditBoxListener>(&caret_);
        // The list becomes the owner only once Add has succeeded; until then the unique_ptr frees
        // the task on the way out.
        if (caretTasks->Add(task.get(), kBlinkMs, kBlinkMs, 0) != 0) {
            Destroy();
            return 3;
        }
        caretTask_ = task.release();
        caretTask_->SetOwnerSlot(reinterpret_cast<TaskBase**>(&caretTask_));
        caretTasks_ = caretTasks;
    }
    width_ = w;
    height_ = h;
    margin_ = margin;
    font_ = font;
    vertical_ = vertical ? 1 : 0;
    if (lines > 0) {
        lineCount_ = lines;
        lineSpacing_ = spacing;
        // Vertical lines run from right to left, so the first one starts at the right: 3 + 40 + 16
        // = 59 in the example above, which is the width 62 less the inset.
        originX_ = vertical ? inset + across + a : inset;
        originY_ = inset;
        lineStarts_.assign(1, 0);
        linesUsed_ = 1;
    } else {
        originX_ = vertical ? inset + a : inset;
        originY_ = inset;
    }
    // Must be set before SetPriority, which does nothing without a list.
    drawList_ = list;
    SetPriority(priority, group, true);
    if (ime) {
        // Long enough for compositionLength_ full-width characters.
        const int32_t strip = compositionLength_ * a;
        compositionImage_ = std::make_unique<ImageSurface>();
        if (compositionImage_->Create(vertical ? a : strip, vertical ? strip : a, 32, 0) != 0) {
            Destroy();
            return 4;
        }
        compositionSprite_ = std::make_unique<Sprite>();
        const Rect all{0, 0, compositionImage_->GetWidth(), compositionImage_->GetHeight()};
        if (compositionSprite_->SetImage(compositionImage_.get(), &all, 0, 0) != 0) {
            Destroy();
            return -1;
        }
        compositionSprite_->SetBlendMode(2);
        // The strip goes in at priority 0, not at the box's, and SetPriority does not move it
        // later.
        list->Insert(compositionSprite_.get(), 0, group);
        compositionSprite_->SetOwnerTag(group);
        compositionSprite_->SetVisible(0);
        // Set last, so that the composition methods see a context only when the strip is complete.
        ime_ = ime;
    }
    border_ = static_cast<uint8_t>(border);
    Redraw();
    return 0;
}

// Repaints background and text from the current state. The font belongs to the caller, so its
// colour is put back at the end.
void EditBoxControl::Redraw() {
    if (!image_.GetBits() || !font_ || !text_) return;
    const int32_t w = width_;
    const int32_t h = height_;
    const bool single = !IsMultiLine();
    Rect area{0, 0, w, h};
    // The margin at the far end is taken off before the border: width 200, margin 2 and a border
    // give a right end of 198, then 197.
    if (single) (vertical_ ? area.bottom : area.right) -= margin_;
    if (border_) area = Rect{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    Fill(image_, area.left, area.top, area.right, area.bottom, background_);
    auto* blended = dynamic_cast<BlendedTextFont*>(font_);
    const Rgb saved = font_->textColor;
    font_->textColor = ToRgb(textColour_);
    const int32_t a = FontSize();
    const char* t = text_.get();
    if (!single) {
        // Refreshes lineStarts_, which the loop below walks.
        LayOutLines();
        for (size_t line = 0; line < lineStarts_.size(); ++line) {
            const int32_t start = lineStarts_[line];
            const int32_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : GetTextLength();
            const int32_t acrossStep = static_cast<int32_t>(line) * (a + lineSpacing_);
            int32_t along = 0;
            for (int32_t p = start; p < end && t[p];) {
                if (t[p] == '\n') break;
                // A lead byte with nothing after it counts as one byte, so p cannot step over the
                // terminator.
                const bool two = platform::IsDBCSLeadByte(t[p]) && t[p + 1];
                const std::string unit(t + p, two ? 2u : 1u);
                const int32_t px = vertical_ ? originX_ - acrossStep : originX_ + along;
                const int32_t py = vertical_ ? originY_ + along : originY_ + acrossStep;
                if (blended) blended->DrawTextBlended(image_, px, py, unit.c_str(), nullptr);
                // A fixed grid of whole and half characters, matching the byte count in
                // lineWidth_. The single line below uses measured widths instead.
                along += two ? a : a / 2;
                p += two ? 2 : 1;
            }
        }
    } else {
        const int32_t areaEnd = vertical_ ? area.bottom : area.right;
        int32_t pen = vertical_ ? originY_ : originX_;
        // column_ is the byte where the visible part starts and has to lie on a character
        // boundary. A character that starts before areaEnd is drawn whole, even if it ends beyond
        // it.
        for (int32_t p = column_; t[p] && pen < areaEnd;) {
            const bool two = platform::IsDBCSLeadByte(t[p]) && t[p + 1];
            const std::string unit(t + p, two ? 2u : 1u);
            if (blended) {
                blended->DrawTextBlended(image_, vertical_ ? originX_ : pen, vertical_ ? pen : originY_, unit.c_str(),
                                         nullptr);
            }
            pen += Advance(font_, unit);
            p += two ? 2 : 1;
        }
        // The far edge, and the background beyond the area hides a character that ran past it.
        const int32_t stop = border_ ? (vertical_ ? h - 1 : w - 1) : (vertical_ ? h : w);
        // With width 200, margin 2 and a border, pixels 197 and 198 are cleared and the edge is
        // drawn again at 199.
        if (vertical_) {
            Fill(image_, area.left, areaEnd, area.right, stop, background_);
            if (border_) Fill(image_, 1, h - 1, w - 1, h, kLightEdge);
        } else {
            Fill(image_, areaEnd, area.top, stop, area.bottom, background_);
            if (border_) Fill(image_, w - 1, 1, w, h - 1, kLightEdge);
        }
    }
    font_->textColor = saved;
    sprite_.InvalidateFromImage(false);
    sprite_.SetDirty(true);
}

// Several lines need an offset in both directions, a single line only one along the text. The sums
// are made in 64 bits and clamped, so a box placed at an extreme position cannot overflow.
void EditBoxControl::CaretPoint(int32_t* x, int32_t* y) const {
    int32_t cx = 0, cy = 0;
    if (IsMultiLine()) {
        GetCaretCell(&cx, &cy);
    } else if (vertical_) {
        cy = GetCaretOffset();
    } else {
        cx = GetCaretOffset();
    }
    *x = SaturateToInt32(int64_t{GetX()} + border_ + margin_ + cx);
    *y = SaturateToInt32(int64_t{GetY()} + border_ + margin_ + cy);
}

void EditBoxControl::PlaceCaret() {
    if (!text_) return;
    int32_t x = 0, y = 0;
    CaretPoint(&x, &y);
    caret_.SetPosition(x, y);
}

void EditBoxControl::ShowCaret() {
    if (!text_) return;
    PlaceCaret();
    // The caret shows at once and the blink interval starts over, so it does not vanish right
    // after a move.
    caret_.SetVisible(1);
    if (caretTask_ && caretTasks_) {
        caretTask_->SetEnabled(true);
        caretTasks_->Restart(caretTask_, kBlinkMs);
    }
}

void EditBoxControl::HideCaret() {
    // Without this the next tick would make the caret visible again.
    if (caretTask_) caretTask_->SetEnabled(false);
    caret_.SetVisible(0);
}

void EditBoxControl::HideComposition() {
    if (ime_ && compositionSprite_) compositionSprite_->SetVisible(0);
}

void EditBoxControl::UpdateComposition() {
    if (!ime_ || !compositionSprite_ || !text_) return;
    // Null means no new string, and the one fetched last stays in use. A negative cursor position
    // means that nothing is being composed.
    const char* s = ime_->FetchComposition();
    if (s) composition_ = s;
    const bool composing = ime_->GetCursorPosition() >= 0;
    if (!composing) composition_.clear();
    int32_t start = 0, end = 0;
    if (composing) {
        const int32_t c = ime_->GetCursorPosition();
        // A cursor at 4 gives the range 4 to 4, which DrawComposition shows as the one character
        // starting at byte 4. A cursor at 0 with a first clause ending at 6 marks bytes 0 to 5.
        if (c != 0) {
            start = end = c;
        } else {
            const int32_t e = ime_->GetFirstClauseEnd();
            if (e != ime_->GetDeltaStart()) end = e;
        }
    }
    int32_t x = 0, y = 0;
    CaretPoint(&x, &y);
    // Puts the candidate window beside the strip, or below it for horizontal text, so that it does
    // not cover the composition.
    if (vertical_) {
        ime_->SetCandidatePosition(x + compositionImage_->GetWidth(), y);
    } else {
        ime_->SetCandidatePosition(x, y + compositionImage_->GetHeight());
    }
    if (!s) {
        if (composition_.empty()) {
            compositionSprite_->SetVisible(0);
            return;
        }
        // Same text and same range: the strip's pixels are still right and it only has to follow
        // the caret.
        if (start == lastRange_[0] && end == lastRange_[1]) {
            compositionSprite_->SetPosition(x, y);
            compositionSprite_->SetVisible(1);
            return;
        }
    }
    lastRange_[0] = start;
    lastRange_[1] = end;
    compositionSprite_->SetPosition(x, y);
    DrawComposition(composition_.c_str(), start, end);
}

void EditBoxControl::DrawComposition(const char* text, int32_t start, int32_t end) {
    ImageSurface& img = *compositionImage_;
    const int32_t a = FontSize();
    // A character may start only where a full-width one still fits: a strip of 320 with a 16 pixel
    // font gives 305, so the last start is 304 and it ends at 320.
    const int32_t length = (vertical_ ? img.GetHeight() : img.GetWidth()) + 1 - a;
    const TextEffect savedEffect = font_->effect;
    const Rgb savedColour = font_->textColor;
    font_->effect = TextEffect::None;
    img.FillArgbRect(0, nullptr);
    int32_t pos = 0;  // along the strip
    for (int32_t p = 0; text[p] && pos < length;) {
        const bool lead = platform::IsDBCSLeadByte(text[p]);
        if (lead && !text[p + 1]) break;  // a composition cut inside a pair
        const std::string unit(text + p, lead ? 2u : 1u);
        // The first test keeps one character marked when start and end are equal.
        const bool inRange = p == start || (p > start && p < end);
        const uint32_t fore = inRange ? compositionB_ : compositionA_;
        const uint32_t back = inRange ? compositionA_ : compositionB_;
        const int32_t w = Advance(font_, unit);
        if (vertical_) {
            Fill(img, 0, pos, a, pos + w, 0xFF000000u | back);
        } else {
            Fill(img, pos, 0, pos + w, a, 0xFF000000u | back);
        }
        font_->textColor = ToRgb(fore);
        font_->DrawToSurface(img, vertical_ ? a : pos, vertical_ ? pos : 0, unit.c_str(), nullptr, nullptr);
        pos += w;
        p += static_cast<int32_t>(unit.size());
    }
    font_->effect = savedEffect;
    font_->textColor = savedColour;
    // Shows just the part that was drawn, and at least one pixel so that the rectangle is not
    // empty when the text is.
    const Rect drawn = vertical_ ? Rect{0, 0, a, std::max(pos, 1)} : Rect{0, 0, std::max(pos, 1), a};
    compositionSprite_->SetSourceRect(&drawn);
    compositionSprite_->SetDirty(true);
    compositionSprite_->SetVisible(1);
}

}  // namespace pmk
