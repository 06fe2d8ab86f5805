// How a text window places text: the cursor, line height and pitch,
// horizontal and vertical writing, the wrap threshold with hanging punctuation,
// indentation, annotations (ruby), pictures, short horizontal runs in vertical
// text, aligned and evenly spread strings, and the page-full rule.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/Saturate.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/controls/ColorKey.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {

namespace {

// Turns strings, characters and pictures into positions on the window surface and moves a cursor
// past them. Characters and pictures first test the cursor against the wrap threshold, break the
// line through NextLine if needed, open an item span if an item is being built, draw, and then
// advance along the line. Horizontally the cursor is the top left of the line; in vertical writing
// it is the top right of the column, and columns run leftwards. Line height, pitch and threshold
// are cached, so they must be refreshed when the font, spacing, margins or direction change. A
// full page is reported before anything is consumed, so the caller can clear the page and repeat
// the call.
constexpr int32_t kVerticalAngle = 2700;
constexpr size_t kFaceField = 32;  // the face name field, its NUL included

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One unit of text as PutChar takes it, with the bytes the no-break tests see.
struct TextUnit {
    size_t length = 1;
    bool twoByte = false;
    // Stays zero for a picture code, so its digits are not tested as printed characters.
    uint8_t noBreak[2] = {0, 0};
};

// The string must not be empty: a NUL would count as a unit of one byte and carry the caller past
// the end. "@12a" gives a unit of three bytes, and a single '@' without a digit gives one byte.
TextUnit NextUnit(const char* s) {
    TextUnit u;
    const auto b = static_cast<uint8_t>(s[0]);
    if (platform::IsDBCSLeadByte(b) && s[1] != 0) {
        u.length = 2;
        u.twoByte = true;
        u.noBreak[0] = b;
        u.noBreak[1] = static_cast<uint8_t>(s[1]);
    } else if (b == '@' && s[1] == '@') {
        u.length = 2;
        u.noBreak[0] = '@';
    } else if (b == '@' && IsDigit(s[1])) {
        // A picture code: '@' and at most six digits; a seventh is the next call's.
        while (u.length < 7 && IsDigit(s[u.length])) ++u.length;
    } else if (b != '@') {
        // A lead byte right before the NUL is taken alone; the NUL stays.
        u.noBreak[0] = b;
    }
    return u;
}

// Changes a font's face; false when the font refuses or the name would not fit its field.
bool ChangeFace(FontBase* font, const std::string& face) {
    // 31 bytes is the longest name that fits beside its NUL, so a 31-byte face cannot also take a
    // leading '@'.
    if (face.size() >= kFaceField) return false;
    return font->SetFace(face.c_str()) == 0;
}

}  // namespace

// ---- Metrics of TextListPart ----

void TextListPart::UpdateLineHeight() {
    if (!mainFont_) return;
    int32_t h = FontHeight(mainFont_);
    if (!vertical_ && reserveAnnotationSpace_ && annotationFont_) h += FontHeight(annotationFont_) + annotationGap_;
    lineHeight_ = std::max(h, minimumLineHeight_);
    linePitch_ = lineHeight_ + (vertical_ ? spacingLeft_ + spacingRight_ : spacingTop_ + spacingBottom_);
}

bool TextListPart::UpdateWrapThreshold() {
    if (!mainFont_) return false;
    // Past this position only no-break characters may still hang on the line. With an area end of
    // 632, a font height of 24 and a hang count of 2, the threshold is 584. The hang count is
    // stored unrestricted, hence the 64-bit product and the saturation.
    wrapThreshold_ = SaturateToInt32(int64_t{AreaEnd()} - int64_t{FontHeight(mainFont_)} * hangCount_);
    return true;
}

void TextListPart::RefreshWrapThreshold() {
    if (mainFont_) UpdateWrapThreshold();
}

// NextLine comes first so that the line moves even with wrapping off; wrap_ affects just the
// result.
bool TextListPart::LineFeed() { return NextLine() && wrap_; }

// Kept relative to the margin, since NextLine and HomeCursor add it back to the margin.
void TextListPart::SetIndentHere() { indent_ = vertical_ ? cursorY_ - marginTop_ : cursorX_ - marginLeft_; }

// The caller must keep the string alive until the next character is put with it or the page is
// cleared.
bool TextListPart::SetAnnotationText(const char* text) {
    if (!annotationFont_) return false;
    annotationText_ = text;
    return true;
}

int TextListPart::GetMarkOffset() { return vertical_ ? spacingLeft_ + (lineHeight_ >> 1) : spacingTop_ + lineHeight_; }
// The vertical cursor is the column's right edge, so the cell starts lineHeight_ + spacingLeft_ to
// its left.
int TextListPart::GetCellOffsetX() { return vertical_ ? spacingRight_ - linePitch_ : -spacingLeft_; }
int TextListPart::GetCellOffsetY() { return -spacingTop_; }

// Mode 0 centres in both directions; 1, 2 and 3 centre, start or end the text along the line and
// leave the line itself alone. The whole string is drawn in one piece without wrapping.
void TextListPart::PrintAligned(const char* text, int mode) {
    if (!mainFont_ || !text || mode < 0 || mode > 3) return;
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    mainFont_->MeasureText(text, &size, &ox, &oy, false, &count);
    Rect box;
    mainFont_->GetRotatedRect(&box, 0, 0, size.cx, size.cy);
    const int32_t fx = width_ - marginLeft_ - marginRight_ + spacingLeft_ + spacingRight_ - box.Width();
    const int32_t fy = height_ - marginTop_ - marginBottom_ + spacingTop_ + spacingBottom_ - box.Height();
    // A coordinate left at -1 tells SetCursor to keep the current one. Text longer than the area
    // also gives a negative position along the line, so in modes 1 and 3 it prints from where the
    // cursor stands.
    int32_t x = -1, y = -1;
    switch (mode) {
    case 0:
        x = vertical_ ? (fx >> 1) - spacingRight_ - box.left + 1 : fx >> 1;
        y = fy >> 1;
        break;
    case 1:
        (vertical_ ? y : x) = vertical_ ? fy >> 1 : fx >> 1;
        break;
    case 2:
        (vertical_ ? y : x) = 0;
        break;
    default:
        (vertical_ ? y : x) = vertical_ ? fy : fx;
        break;
    }
    PrintAt(text, x, y, true);
}

void TextListPart::PrintSpread(const char* text, const Rect* rect) {
    if (!mainFont_ || !text || !rect || rect->IsEmpty()) return;
    const int32_t w = rect->Width() + spacingLeft_ + spacingRight_;
    const int32_t h = rect->Height() + spacingTop_ + spacingBottom_;
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    mainFont_->MeasureText(text, &size, &ox, &oy, false, &count);
    Rect box;
    mainFont_->GetRotatedRect(&box, 0, 0, size.cx, size.cy);
    int32_t characters = 0;
    for (const char* p = text; *p; p += NextUnit(p).length) ++characters;
    if (characters == 0) return;
    // There is one gap more than characters, as the text also gets a gap before and after it. A
    // free width of 108 with 4 characters makes 5 gaps of 21; of the remainder 3, half rounded
    // down, 1, goes to each end.
    const int32_t n = characters + 1;
    int32_t step, rest;
    if (vertical_) {
        SetCursor(((w - box.Width()) >> 1) - spacingRight_ - box.left + 1, rect->top);
        step = (h - box.Height()) / n;
        rest = ((h - box.Height()) % n) >> 1;
    } else {
        SetCursor(rect->left, (h - box.Height()) >> 1);
        step = (w - box.Width()) / n;
        rest = ((w - box.Width()) % n) >> 1;
    }
    // Opened before the leading gap is added to the cursor.
    if (itemOpen_) BeginItemSpan();
    AlongLine() += rest;
    const char* p = text;
    while (*p) {
        AlongLine() += step;
        // A full page consumes nothing, so going on would repeat the same character forever; the
        // remaining text is dropped.
        if (PutChar(&p) == 1) break;
    }
    AlongLine() += step + rest;
}

// ---- Placement of TextWindowPart ----

void TextWindowPart::SetCursor(int32_t x, int32_t y) {
    x = HeldTextNumber(x);
    y = HeldTextNumber(y);
    // Moving along the current line keeps an open item span and the line height. A move that also
    // sets the position across lines falls through, closes the span and measures the line anew.
    if (!vertical_ && y < 0) {
        if (x >= 0) cursorX_ = x + marginLeft_;
        return;
    }
    if (vertical_ && x < 0) {
        if (y >= 0) cursorY_ = y + marginTop_;
        return;
    }
    if (itemOpen_) EndItemSpan();
    if (x >= 0) cursorX_ = x + marginLeft_;
    if (y >= 0) cursorY_ = y + marginTop_;
    UpdateLineHeight();
}

// Horizontally a cell stands on the bottom of the line: height 24 in a line of 36 starts 12 below
// the cursor. Vertically it is centred in the column: width 24 in 36 starts 30 left of the cursor.
void TextWindowPart::GetCellOrigin(int32_t* x, int32_t* y, int32_t w, int32_t h) {
    if (vertical_) {
        *x = cursorX_ - ((lineHeight_ - w) >> 1) - w;
        *y = cursorY_;
    } else {
        *x = cursorX_;
        *y = cursorY_ + lineHeight_ - h;
    }
}

// Unlike HomeCursor this also drops the indent, and an annotation still waiting for its character,
// which would otherwise land on the new page.
void TextWindowPart::ClearPage(bool repaint) {
    if (vertical_) {
        cursorX_ = width_ - marginRight_ + 1;
        cursorY_ = marginTop_;
    } else {
        cursorX_ = marginLeft_;
        cursorY_ = marginTop_;
    }
    previousCursor_ = AlongLine();
    indent_ = 0;
    if (repaint) Redraw();
    annotationText_ = nullptr;
}

void TextWindowPart::HomeCursor(bool repaint) {
    if (vertical_) {
        cursorX_ = width_ - marginRight_ + 1;
        cursorY_ = marginTop_ + indent_;
    } else {
        cursorX_ = marginLeft_ + indent_;
        cursorY_ = marginTop_;
    }
    previousCursor_ = AlongLine();
    if (repaint) Redraw();
}

bool TextWindowPart::NextLine() {
    const int32_t oldPitch = linePitch_;
    const int32_t oldHeight = lineHeight_;
    // The next line is measured with the current fonts before deciding whether it fits, so the old
    // values are saved above.
    UpdateLineHeight();
    const bool full = vertical_ ? cursorX_ - oldPitch - lineGap_ - lineHeight_ <= marginLeft_
                                : cursorY_ + oldPitch + lineGap_ + lineHeight_ > height_ - marginBottom_;
    // The page keeps its current line, so its metrics return to what that line was laid out with.
    if (full) {
        linePitch_ = oldPitch;
        lineHeight_ = oldHeight;
        return true;
    }
    // A span covers a single line; the callers open a new one after the break, so a wrapped item
    // gets one span per line.
    if (itemOpen_) EndItemSpan();
    if (vertical_) {
        cursorX_ -= linePitch_ + lineGap_;
        cursorY_ = marginTop_ + indent_;
        if (cursorX_ - lineHeight_ - lineGap_ - linePitch_ <= marginLeft_) lastLine_ = true;
    } else {
        cursorY_ += linePitch_ + lineGap_;
        cursorX_ = marginLeft_ + indent_;
        // Looks one line further ahead. With a pitch of 40, a height of 36, no gap and an area
        // from 8 to 92, the second line starts at 48, and since 48 + 36 + 40 exceeds 92 it is
        // marked as the last.
        if (cursorY_ + lineHeight_ + lineGap_ + linePitch_ > height_ - marginBottom_) lastLine_ = true;
    }
    return false;
}

// Either of w and h may be null.
int32_t TextWindowPart::MeasureAlong(FontBase* font, const char* text, int32_t* w, int32_t* h) {
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    font->MeasureText(text, &size, &ox, &oy, false, &count);
    if (w) *w = size.cx;
    if (h) *h = size.cy;
    return size.cx;  // the pen travels along the text's own baseline, whatever the angle
}

void TextWindowPart::Invalidate(ImageSurface* target, const Rect& rect) {
    // Drawing to another surface does not change what the sprite shows.
    if (target != &surface_) return;
    Rect r = rect;
    surface_.MarkChanged(r);
    sprite_.InvalidateImageRect(&r);
}

// The advance is measured apart from the drawing, so a unit that fails to draw still takes up its
// place.
bool TextWindowPart::DrawUnit(FontBase* font, ImageSurface* target, int32_t x, int32_t y, const char* text,
                              int32_t* advance) {
    int32_t w = 0, h = 0;
    *advance = MeasureAlong(font, text, &w, &h);
    const int r = DrawTextBlended(*target, x, y, text, font);
    // The box the text covers: vertical text runs down from its right edge.
    const Rect box = font->logFont.lfEscapement == kVerticalAngle ? Rect{x - h, y, x, y + w} : Rect{x, y, x + w, y + h};
    Invalidate(target, box);
    return r == 0;
}

int TextWindowPart::PutCharTo(const char** text, ImageSurface* target) {
    // Empty text also returns 0, so a loop must test the text itself to know when to stop.
    if (!mainFont_ || !text || !*text || **text == 0) return 0;
    if (!target) target = &surface_;
    const char* s = *text;
    const TextUnit unit = NextUnit(s);
    const int32_t f = FontHeight(mainFont_);
    int result = 0;
    if (wrap_ && AlongLine() > wrapThreshold_) {
        const bool noBreak = unit.twoByte ? IsNoBreakDoubleByte(unit.noBreak[0], unit.noBreak[1])
                                          : IsNoBreakSingleByte(unit.noBreak[0]);
        // A no-break character may hang beyond the threshold as long as a full font height still
        // fits. With a threshold of 584 and an end of 632 it stays on the line up to position 608
        // and wraps from 609.
        if (!noBreak || AlongLine() + f > AreaEnd()) {
            if (NextLine()) return 1;
            result = -1;
        }
    }
    *text += unit.length;
    previousChar_[0] = unit.noBreak[0];
    previousChar_[1] = unit.noBreak[1];
    // Must follow the wrap above, because NextLine closes the span.
    if (itemOpen_) BeginItemSpan();

    // The longest unit is '@' with six digits, seven bytes, which leaves room for the NUL.
    char piece[8] = {};
    std::memcpy(piece, s, unit.length);
    const int32_t l = lineHeight_;
    int32_t x, y, advance = 0;
    // Each two-byte character gets a square cell of the font height with the glyph centred in it.
    // A glyph 20 wide in a font of 24 is shifted by 2, and the cursor still advances 24.
    if (fixedWideCells_ && unit.twoByte) {
        int32_t w = 0, h = 0;
        MeasureAlong(mainFont_, piece, &w, &h);
        if (vertical_) {
            x = cursorX_ - ((l - f) >> 1);
            y = cursorY_ + ((f - h) >> 1);
        } else {
            x = cursorX_ + ((f - w) >> 1);
            y = cursorY_ + l - f;
        }
        int32_t ignored = 0;
        DrawUnit(mainFont_, target, x, y, piece, &ignored);
        advance = f;
    } else {
        x = vertical_ ? cursorX_ - ((l - f) >> 1) : cursorX_;
        // Standing the glyph on the bottom of the line leaves the reserved annotation space above
        // it.
        y = vertical_ ? cursorY_ : cursorY_ + l - f;
        DrawUnit(mainFont_, target, x, y, piece, &advance);
    }

    // The annotation belongs to this one unit and is centred on its advance. One 40 wide over an
    // advance of 24 starts 8 before the character and so overhangs it on both sides.
    if (annotationText_ && annotationFont_) {
        const int32_t w = MeasureAlong(annotationFont_, annotationText_, nullptr, nullptr);
        const int32_t af = FontHeight(annotationFont_);
        int32_t ax, ay, ignored = 0;
        if (vertical_) {
            // Vertical text hangs left from its x, so this is the annotation's right edge; its
            // left edge is annotationGap_ away from the character.
            ax = x + af + annotationGap_;
            ay = y + (advance >> 1) - (w >> 1);
        } else {
            ax = x + (advance >> 1) - (w >> 1);
            ay = y - annotationGap_ - af;
        }
        DrawUnit(annotationFont_, target, ax, ay, annotationText_, &ignored);
        annotationText_ = nullptr;
    }
    // Remembers where this unit began, before the advance is added.
    previousCursor_ = AlongLine();
    AlongLine() += characterSpacing_ + advance;
    pageStart_ = false;
    return result;
}

void TextWindowPart::PrintAt(const char* text, int32_t x, int32_t y, bool throughSetCursor) {
    if (!mainFont_ || !text) return;
    if (throughSetCursor) {
        SetCursor(x, y);
    } else {
        // Negative coordinates are taken as they are here, no span is closed and the line height
        // is not refreshed.
        cursorX_ = x + marginLeft_;
        cursorY_ = y + marginTop_;
    }
    if (itemOpen_) BeginItemSpan();
    previousChar_[0] = previousChar_[1] = 0;
    const int32_t f = FontHeight(mainFont_);
    const int32_t l = lineHeight_;
    const int32_t px = vertical_ ? cursorX_ - ((l - f) >> 1) : cursorX_;
    const int32_t py = vertical_ ? cursorY_ : cursorY_ + l - f;
    int32_t advance = 0;
    DrawUnit(mainFont_, &surface_, px, py, text, &advance);
    previousCursor_ = AlongLine();
    AlongLine() += characterSpacing_ + advance;
    pageStart_ = false;
}

int TextWindowPart::DrawImageAt(const char* file, int32_t keyX, int32_t keyY) {
    auto image = std::make_unique<ImageSurface>();
    // Loaded before any wrapping, so a missing picture leaves the cursor and the line untouched.
    if (!file || image->LoadImage(file, nullptr, 0, 0) != 0) return 2;
    ApplyColorKey(*image, keyX, keyY);
    int result = 0;
    // A picture has no hanging exception: past the threshold it goes to a new line.
    if (wrap_ && AlongLine() > wrapThreshold_) {
        if (NextLine()) return 1;
        result = -1;
    }
    if (itemOpen_) BeginItemSpan();
    previousChar_[0] = previousChar_[1] = 0;
    const int32_t l = lineHeight_;
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    const int32_t x = vertical_ ? cursorX_ - ((iw - l) >> 1) - 1 - l : cursorX_;
    // A picture taller than the line grows upwards: 48 high in a line of 36 starts 12 above the
    // cursor.
    const int32_t y = vertical_ ? cursorY_ : cursorY_ + l - ih;
    if (image->HasAlpha()) {
        surface_.BltAlphaOver(image.get(), 255, x, y, nullptr);
    } else {
        surface_.BltRgbOnly(image.get(), x, y, nullptr);
    }
    Invalidate(&surface_, Rect{x, y, x + iw, y + ih});
    previousCursor_ = AlongLine();
    AlongLine() += characterSpacing_ + (vertical_ ? ih : iw);
    pageStart_ = false;
    return result;
}

// Draws a short upright string, such as two digits, across the column.
int TextWindowPart::PutHorizontalRun(const char* text) {
    if (!vertical_) return 2;
    if (!mainFont_ || !text) return 3;
    int result = 0;
    if (wrap_ && AlongLine() > wrapThreshold_) {
        if (NextLine()) return 1;
        result = -1;
    }
    // Copied, because the run is drawn in another face and this one is put back afterwards.
    const std::string face = mainFont_->logFont.lfFaceName;
    // Drops the leading '@' that SetVertical put before the name, which selects the upright face.
    if (face.empty() || !ChangeFace(mainFont_, face.substr(1))) return 3;
    mainFont_->SetAngle(0);
    int32_t w = 0, h = 0;
    // Measured after the face and angle change, as the width of the upright text is what centres
    // it in the column.
    MeasureAlong(mainFont_, text, &w, &h);
    if (itemOpen_) BeginItemSpan();
    previousChar_[0] = previousChar_[1] = 0;
    const int32_t l = lineHeight_;
    int32_t ignored = 0;
    DrawUnit(mainFont_, &surface_, cursorX_ - ((w - l) >> 1) - l + 1, cursorY_, text, &ignored);
    ChangeFace(mainFont_, face);
    mainFont_->SetAngle(kVerticalAngle);
    previousCursor_ = cursorY_;
    // The run takes one font height of the column however wide it is.
    cursorY_ += characterSpacing_ + FontHeight(mainFont_);
    pageStart_ = false;
    return result;
}

int TextWindowPart::SetVertical(bool on, bool repaint) {
    // Set first, since ClearPage picks the starting corner and direction from it.
    vertical_ = on;
    if (repaint && IsCreated()) ClearPage(true);
    FontBase* fonts[2] = {mainFont_, annotationFont_};
    for (int i = 0; i < 2; ++i) {
        FontBase* font = fonts[i];
        if (!font) continue;
        const std::string face = font->logFont.lfFaceName;
        if (on) {
            // With its '@' the face must still fit the 32-byte field.
            if (face.empty() || face[0] != '@') {
                // On Windows a face name with a leading '@' selects glyphs turned for vertical
                // writing.
                if (!ChangeFace(font, "@" + face)) return i == 0 ? 1 : 3;
            }
            font->SetAngle(kVerticalAngle);
        } else {
            if (!face.empty() && face[0] == '@') {
                if (!ChangeFace(font, face.substr(1))) return i == 0 ? 2 : 4;
            }
            font->SetAngle(0);
        }
    }
    // The end of the line is now measured on the other axis, so the old threshold no longer
    // applies.
    RefreshWrapThreshold();
    return 0;
}

}  // namespace pmk
