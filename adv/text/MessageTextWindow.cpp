// Layout of a message page: the blob and its records, the measuring pass with
// its line boxes, balloon placement, the drawing pass and ruby.
#include "adv/text/MessageTextWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "adv/text/MessageBlob.h"
#include "adv/tgs/TgsFrame.h"
#include "text_ui/fonts/GlyphFont.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

constexpr uint8_t kFullWidthSpace[2] = {0x81, 0x40};

bool IsFullWidthSpace(const MessageBlobItem& item) {
    // The bytes are compared as unsigned: where char is signed, 0x81 would read as a negative
    // number and never match.
    return item.length == 2 && static_cast<uint8_t>(item.text[0]) == kFullWidthSpace[0] &&
           static_cast<uint8_t>(item.text[1]) == kFullWidthSpace[1];
}

// Measured sizes are read the same way for both directions, cx along the line and cy across it; a
// vertical page swaps them only when it builds its boxes.
int32_t Along(const platform::SIZE& s) { return s.cx; }
int32_t Across(const platform::SIZE& s) { return s.cy; }

}  // namespace

// One box exists from the start and the list never shrinks, so boxes_[0] can be used without a
// check.
MessageTextWindow::MessageTextWindow() { boxes_.push_back({}); }

MessageTextWindow::~MessageTextWindow() { StopWaitCursor(); }

bool MessageTextWindow::SetFrameGrid(int32_t left, int32_t top, int32_t tileWidth, int32_t tileHeight) {
    const bool ok = TextWindowPart::SetFrameGrid(left, top, tileWidth, tileHeight);
    if (ok) {
        grid_ = true;
        // Kept so that ShowPlate can cut the same frame picture for the name plate in the same
        // way.
        gridArgs_ = {left, top, tileWidth, tileHeight};
    }
    return ok;
}

int MessageTextWindow::Create(DrawList* list, int32_t priority, int32_t width, int32_t height, int32_t x, int32_t y,
                              FontBase* main, FontBase* annotation, int32_t group) {
    const int r = TextWindowPart::Create(list, priority, width, height, x, y, main, annotation, group);
    if (r != 0 || !annotation) return r;
    // The plate is optional: if it cannot be created the window still counts as created, and later
    // uses ask IsCreated first. It starts at 1 by 1 and gets its size from the speaker's name in
    // ShowPlate.
    if (plate_.Create(list, priority, 1, 1, x, y, annotation, nullptr, group) == 0) {
        plate_.SetTextRect(kPlateMarginX, kPlateMarginY, kPlateMarginX, kPlateMarginY, false);
        plate_.SetVisible(false);
    }
    plateShown_ = false;
    return 0;
}

void MessageTextWindow::SetVisible(bool visible) {
    // A balloon without text has no size worth showing.
    if (visible && IsBalloon() && blob_.empty()) return;
    TextWindowPart::SetVisible(visible);
    // plateShown_ remembers whether the page wants a plate, so hiding and showing the window does
    // not bring up one for a page without a speaker.
    if (plate_.IsCreated()) plate_.SetVisible(visible && plateShown_);
}

void MessageTextWindow::SetPosition(int32_t x, int32_t y) {
    // The plate moves by the same distance as the window, so this must run while GetX and GetY
    // still give the old position. A window going from 100 to 130 takes a plate at 100 to 130.
    if (plate_.IsCreated()) plate_.MoveTo(plate_.GetX() + x - GetX(), plate_.GetY() + y - GetY());
    TextWindowPart::SetPosition(x, y);
}

void MessageTextWindow::ShowPlate() {
    if (!plate_.IsCreated() || speaker_.empty()) return;
    FontBase* font = plate_.MainFont();
    platform::SIZE size{};
    if (!font || font->MeasureText(speaker_.c_str(), &size, nullptr, nullptr, true, nullptr) < 0) return;
    const int32_t w = size.cx + 2 * kPlateMarginX, h = size.cy + 2 * kPlateMarginY;
    // The plate wears the window's frame picture, whichever the page chose.
    if (grid_ && FrameImage() && (!plate_.FrameImage() || plateFrameSerial_ != FrameSerial())) {
        plate_.FreeFrameImages(false);
        plate_.SetFrameGrid(gridArgs_[0], gridArgs_[1], gridArgs_[2], gridArgs_[3]);
        plate_.SetFrameImagesFromSurfaces(const_cast<ImageSurface*>(FrameImage()), nullptr, nullptr, false);
        plateFrameSerial_ = FrameSerial();
    }
    if (plate_.GetWidth() != w || plate_.GetHeight() != h) {
        // Gives up only when both fail: a failed resize is followed by an attempt to create the
        // plate anew at the wanted size.
        if (plate_.Resize(w, h, false) != 0 && plate_.Recreate(w, h) != 0) return;
    }
    plate_.ClearPage(true);
    plate_.PrintAt(speaker_.c_str(), 0, 0, false);
    // The plate stands on the window's top edge, flush left, so its height must be settled before
    // this.
    plate_.MoveTo(GetX(), GetY() - plate_.GetHeight());
    plateShown_ = true;
    plate_.SetVisible(IsVisible());
}

void MessageTextWindow::HidePlate() {
    plateShown_ = false;
    if (plate_.IsCreated()) plate_.SetVisible(false);
}

int MessageTextWindow::OnFrame(uint32_t now) {
    UpdateReveal(now);
    return 0;
}

void MessageTextWindow::Release() {
    StopWaitCursor();
    ClearText();
    plate_.Release();
    TextWindowPart::Release();
}

int MessageTextWindow::SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) {
    if (plate_.IsCreated()) {
        plate_.SetBackground(style, colour, alpha, false);
        // The plate's own repaint was held back above; a visible plate is redrawn whole here, name
        // included.
        if (plateShown_) ShowPlate();
    }
    const int r = TextWindowPart::SetBackground(style, colour, alpha, repaint);
    // Hiding the cursor must put the new background back, not the old one.
    if (r == 0 && cursor_) cursor_->SaveBackground();
    return r;
}

void MessageTextWindow::ClearPage(bool repaint) { TextWindowPart::ClearPage(repaint); }

int MessageTextWindow::SetText(const uint8_t* bytes, size_t length) {
    // Clears the speaker and voice as well, so SetNameAndVoice has to come after this call. Null
    // or empty input therefore leaves the window without a page.
    ClearText();
    if (!bytes || length == 0) return 1;
    blob_.assign(bytes, bytes + length);
    blob_.push_back(0);
    blob_.push_back(0);
    return 0;
}

void MessageTextWindow::ClearText() {
    blob_.clear();
    // A reveal under way is dropped where it stands, not completed.
    revealState_ = kNoReveal;
    speaker_.clear();
    voice_.clear();
    HidePlate();
}

void MessageTextWindow::SetNameAndVoice(const char* name, const char* voice) {
    speaker_ = CutOnCharacter(name, kSpeakerBytes);
    voice_ = CutOnCharacter(voice, kVoiceBytes);
}

void MessageTextWindow::SetAnchor(uint8_t mode, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) {
    anchorMode_ = mode;
    anchorX_ = x;
    anchorY_ = y;
    // A left of 0 or more sets a clamp rectangle and -1 removes it; any other negative value
    // leaves the previous rectangle in force.
    if (left >= 0) {
        clamp_ = Rect{left, top, right, bottom};
    } else if (left == -1) {
        clamp_.left = -1;
    }
}

// ---- Measuring ----

void MessageTextWindow::BeginMeasure() {
    mode_ = kMeasuring;
    // The drawing pass of the last page left its box metrics in the base.
    UpdateLineHeight();
    // The box starts empty at the cursor. GrowBox only widens it, so it keeps containing the
    // line's start, and equal left and right edges mark a line without glyphs for NextLine and
    // EndMeasure.
    boxes_[0] = LineBox{cursorX_, cursorY_, cursorX_, cursorY_, false};
    startX_ = cursorX_;
    startY_ = cursorY_;
    lineIndex_ = 0;
    rubyOpen_ = false;
}

void MessageTextWindow::GrowBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    LineBox& b = boxes_[static_cast<size_t>(lineIndex_)];
    b.left = std::min(b.left, left);
    b.top = std::min(b.top, top);
    b.right = std::max(b.right, right);
    b.bottom = std::max(b.bottom, bottom);
}

int MessageTextWindow::MeasureChar(const char* unit, size_t length) {
    if (mode_ != kMeasuring) return 1;
    if (!mainFont_) return 0;
    const auto b0 = static_cast<uint8_t>(unit[0]);
    const bool twoByte = length == 2 && platform::IsDBCSLeadByte(b0);
    const bool picture = b0 == '@' && length > 1 && unit[1] != '@';
    const int32_t f = FontHeight(mainFont_);
    int result = 0;
    // Past the threshold a character normally opens a new line. One that may not begin a line can
    // still hang at the end if a full cell fits: with cells of 24 and the area ending at 480, it
    // stays at 450 (474) but wraps at 460 (484).
    if (wrap_ && AlongLine() > wrapThreshold_) {
        const bool noBreak = twoByte ? IsNoBreakDoubleByte(b0, static_cast<uint8_t>(unit[1]))
                                     : IsNoBreakSingleByte(picture ? 0 : b0);
        if (!noBreak || AlongLine() + f > AreaEnd()) {
            NextLine();
            result = -1;
        }
    }
    previousChar_[0] = picture ? 0 : b0;
    previousChar_[1] = twoByte ? static_cast<uint8_t>(unit[1]) : 0;

    char piece[8] = {};
    // At most seven bytes are copied, so the zero-filled buffer stays terminated.
    std::memcpy(piece, unit, std::min(length, sizeof piece - 1));
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    mainFont_->MeasureText(piece, &size, &ox, &oy, false, &count);
    const int32_t along = Along(size), across = Across(size);
    int32_t advance = along;
    const bool centred = twoByte && fixedWideCells_;
    // In fixed cells a two-byte glyph advances by the font height and its box is centred in the
    // cell: a glyph 20 long in a cell of 24 starts 2 pixels in.
    if (centred) advance = f;
    if (vertical_) {
        // A column runs down from its right edge at the cursor.
        const int32_t top = cursorY_ + (centred ? (f - along) / 2 : 0);
        GrowBox(cursorX_ - across, top, cursorX_, top + along);
    } else {
        const int32_t left = cursorX_ + (centred ? (f - along) / 2 : 0);
        GrowBox(left, cursorY_, left + along, cursorY_ + across);
    }
    // Noted before the cursor moves on: ruby without a marked start belongs to this last character
    // alone.
    lastCharAlong_ = AlongLine();
    AlongLine() += characterSpacing_ + advance;
    pageStart_ = false;
    return result;
}

// Has three behaviours: outside a pass the base class breaks the line, the measuring pass opens a
// new box, and the drawing pass goes to the next measured box. True means there is no further
// line.
bool MessageTextWindow::NextLine() {
    if (mode_ == kIdle) return TextWindowPart::NextLine();
    if (mode_ == kMeasuring) {
        // The reference is valid only until push_back below, which may move the boxes, so the step
        // is worked out first.
        const LineBox& b = boxes_[static_cast<size_t>(lineIndex_)];
        const bool empty = b.left == b.right;
        const int32_t extent = vertical_ ? b.right - b.left : b.bottom - b.top;
        // The line's measured extent takes the place of the nominal height: with pitch 30, height
        // 24 and an extent of 34 the step is 40 plus the gap. Empty lines, and pages that reserve
        // ruby room, use the plain pitch.
        const int32_t step =
            lineGap_ + ((empty || reserveAnnotationSpace_) ? linePitch_ : linePitch_ - lineHeight_ + extent);
        if (vertical_) {
            cursorX_ -= step;
            cursorY_ = marginTop_ + indent_;
        } else {
            cursorY_ += step;
            cursorX_ = marginLeft_ + indent_;
        }
        ++lineIndex_;
        if (static_cast<size_t>(lineIndex_) >= boxes_.size()) boxes_.push_back({});
        boxes_[static_cast<size_t>(lineIndex_)] = LineBox{cursorX_, cursorY_, cursorX_, cursorY_, false};
    } else {
        // The drawing pass never runs past the lines it measured.
        if (replayIndex_ >= lineIndex_) return true;
        PrepareLine(++replayIndex_);
    }
    // A ruby span broken across lines restarts here, so the ruby is laid over only the part on the
    // last line.
    if (rubyOpen_) rubyStart_ = AlongLine();
    return false;
}

// Valid only between measuring and the end of EndMeasure's preparation: after that, right and
// bottom hold each box's width and height instead of its edges.
Rect MessageTextWindow::UnionOfBoxes() const {
    Rect u{boxes_[0].left, boxes_[0].top, boxes_[0].right, boxes_[0].bottom};
    for (int32_t i = 1; i <= lineIndex_; ++i) {
        const LineBox& b = boxes_[static_cast<size_t>(i)];
        u.left = std::min(u.left, b.left);
        u.top = std::min(u.top, b.top);
        u.right = std::max(u.right, b.right);
        u.bottom = std::max(u.bottom, b.bottom);
    }
    return u;
}

void MessageTextWindow::PrepareLine(int32_t line) {
    const LineBox& b = boxes_[static_cast<size_t>(line)];
    const int32_t rubyRoom = annotationFont_ ? FontHeight(annotationFont_) + annotationGap_ : 0;
    int32_t pitch = vertical_ ? b.right : b.bottom;  // width or height
    if (vertical_) {
        // A column's right edge; the effect's room lies beyond it in the image.
        cursorX_ = b.left + b.right - extentX_;
        cursorY_ = b.top;
    } else {
        cursorX_ = b.left;
        cursorY_ = b.top;
    }
    // Boxes in the page image count from the text's corner; the padding leaves room for a shadow
    // or edge reaching left of or above it.
    if (mode_ == kReplayImage) {
        cursorX_ += padLeft_;
        cursorY_ += padTop_;
    }
    if (vertical_ && b.hasRuby) {
        // The ruby takes the right of the column.
        pitch -= rubyRoom;
        cursorX_ -= rubyRoom;
    }
    // These overwrite the base's metrics with the line's own, and UpdateLineHeight in EndReplay
    // restores them.
    linePitch_ = pitch;
    lineHeight_ = pitch - effectExtent_;
}

void MessageTextWindow::PlaceBalloon() {
    const int32_t w = width_, h = height_;
    // Mode 0 centres the balloon on the anchor, 2 puts its right edge there, and other modes its
    // left edge. With width 200, anchor 600 and a clamp of 0 to 640, mode 0 gives 500, pulled back
    // to 440.
    int32_t x = anchorMode_ == 0 ? anchorX_ - w / 2 : anchorMode_ == 2 ? anchorX_ - w : anchorX_;
    int32_t y = anchorY_;
    if (clamp_.left >= 0) {
        // Pulled back from the right and bottom edges, but never past the left
        // and top: a balloon larger than its rectangle keeps its first line and
        // the start of its lines in it.
        x = std::max(clamp_.left, std::min(x, clamp_.right - w));
        y = std::max(clamp_.top, std::min(y, clamp_.bottom - h));
    }
    SetPosition(x, y);
}

// Turns the measured boxes into drawing positions. The order matters: the union needs true edges,
// the balloon's resize may shift the columns, and only then are right and bottom replaced by sizes
// for PrepareLine.
int MessageTextWindow::EndMeasure(bool balloon, bool reveal) {
    if (mode_ != kMeasuring) return 1;
    LineBox& last = boxes_[static_cast<size_t>(lineIndex_)];
    // A page ending in a line break keeps room for that last line.
    if (lineIndex_ > 0 && last.left == last.right) {
        if (vertical_) {
            last.left -= linePitch_;
        } else {
            last.bottom += linePitch_;
        }
    }
    Rect u = UnionOfBoxes();
    const int32_t w = u.Width(), ht = u.Height();

    extentX_ = extentY_ = padLeft_ = padTop_ = 0;
    if (mainFont_ && mainFont_->effect == TextEffect::Shadow) {
        // A shadow offset of 3 needs 3 extra pixels and no padding, while -3 needs 3 extra and a
        // padding of 3. An edge of radius 2 needs 2 on each side, 4 in all.
        extentX_ = std::abs(mainFont_->shadowX);
        extentY_ = std::abs(mainFont_->shadowY);
        padLeft_ = mainFont_->shadowX < 0 ? -mainFont_->shadowX : 0;
        padTop_ = mainFont_->shadowY < 0 ? -mainFont_->shadowY : 0;
    } else if (mainFont_ && mainFont_->effect == TextEffect::Edge) {
        const auto* glyphs = dynamic_cast<const GlyphFont*>(mainFont_);
        const int32_t e = glyphs ? glyphs->EdgeRadius() : 0;
        padLeft_ = padTop_ = e;
        extentX_ = extentY_ = 2 * e;
    }

    if (balloon) {
        const int32_t oldWidth = width_;
        if (Resize(w + marginLeft_ + marginRight_, ht + marginTop_ + marginBottom_, false) != 0) return 3;
        Redraw();
        // Columns hang from the right edge, which moved with the width.
        if (vertical_ && width_ != oldWidth) {
            const int32_t dx = width_ - oldWidth;
            for (int32_t i = 0; i <= lineIndex_; ++i) {
                boxes_[static_cast<size_t>(i)].left += dx;
                boxes_[static_cast<size_t>(i)].right += dx;
            }
            u.left += dx;
            u.right += dx;
            startX_ += dx;
        }
    }
    cursorX_ = startX_;
    cursorY_ = startY_;

    for (int32_t i = 0; i <= lineIndex_; ++i) {
        LineBox& b = boxes_[static_cast<size_t>(i)];
        const int32_t bw = b.right - b.left + extentX_, bh = b.bottom - b.top + extentY_;
        // Only the page image has its own origin; for direct drawing the boxes stay in window
        // coordinates.
        if (reveal) {
            b.left -= u.left;
            b.top -= u.top;
        }
        b.right = bw;
        b.bottom = bh;
    }
    effectExtent_ = vertical_ ? extentX_ : extentY_;

    if (reveal) {
        // A page without glyphs can measure zero, but the image is still given at least one pixel
        // each way.
        const int32_t iw = std::max(w + extentX_, 1), ih = std::max(ht + extentY_, 1);
        if (offscreen_.GetBits()) {
            if (offscreen_.Resize(iw, ih) != 0) return 2;
        } else if (offscreen_.Create(iw, ih, 32, 0) != 0) {
            return 3;
        }
        // The image may be reused from the previous page, whose pixels would otherwise be revealed
        // with this one.
        offscreen_.FillArgbRect(0, nullptr);
        // Where the image lies on the window: every glyph lands where it was measured.
        startX_ = u.left - padLeft_;
        startY_ = u.top - padTop_;
    }
    mode_ = reveal ? kReplayImage : kReplayDirect;
    replayIndex_ = 0;
    PrepareLine(0);
    return 0;
}

void MessageTextWindow::EndReplay() {
    // The cursor was counted within the image; adding the image's position brings it back to the
    // window, where the wait cursor and further text expect it.
    if (mode_ == kReplayImage) {
        cursorX_ += startX_;
        cursorY_ += startY_;
    }
    mode_ = kIdle;
    UpdateLineHeight();
}

// ---- Passes ----

int MessageTextWindow::AdvanceText(bool clearPage) {
    if (blob_.empty() || !owner_) return 1;
    // A reveal still reads the boxes and the page image, both of which a new page would overwrite.
    if (revealState_ != kNoReveal) return 2;
    if (clearPage) ClearPage(true);

    // A balloon takes the size of its text: it wraps where it would meet its
    // clamp rectangle, not at whatever size the last page left it.
    const bool balloon = IsBalloon();
    // A reference to the window's real size along the line, borrowed below to set the wrapping
    // width. restoreArea must run before anything relies on that size, as EndMeasure does when it
    // resizes a balloon.
    int32_t& along = vertical_ ? height_ : width_;
    const int32_t realAlong = along, realThreshold = wrapThreshold_;
    if (balloon && clamp_.left >= 0) {
        along = vertical_ ? clamp_.bottom - clamp_.top : clamp_.right - clamp_.left;
        UpdateWrapThreshold();
    }
    const int32_t measureAlong = along, measureThreshold = wrapThreshold_;
    auto restoreArea = [&] {
        along = realAlong;
        wrapThreshold_ = realThreshold;
    };

    BeginMeasure();
    for (MessageBlobReader reader(blob_);;) {
        const MessageBlobItem item = reader.Next();
        if (item.kind == MessageBlobItem::kEnd) break;
        if (item.kind == MessageBlobItem::kRecord) {
            // Records run in this pass and again in the drawing pass, so layout changes take
            // effect at the same characters in both. A positive result abandons the page only
            // here; the drawing pass ignores it.
            if (owner_->RunTextCommand(item.record) > 0) {
                restoreArea();
                return 3;
            }
            continue;
        }
        MeasureChar(item.text, item.length);
    }
    restoreArea();
    owner_->ApplyPendingFonts();

    // Into the page image at any speed: drawn straight onto the window, a page shown at
    // once would round its glyphs' edges otherwise than the same page revealed.
    const int measured = EndMeasure(balloon, true);
    if (measured != 0) {
        mode_ = kIdle;
        return -1;
    }
    // Needs the size EndMeasure has just set, and comes before ShowPlate, which reads the window's
    // position.
    if (balloon) PlaceBalloon();
    if (speaker_.empty()) {
        HidePlate();
    } else {
        ShowPlate();
    }

    // The drawing pass wraps exactly where the measuring pass did; in the
    // image the area starts where the image does.
    const int32_t d = vertical_ ? startY_ : startX_;
    const int32_t laidAlong = along, laidThreshold = wrapThreshold_;
    along = measureAlong - d;
    wrapThreshold_ = measureThreshold - d;
    ImageSurface* target = &offscreen_;
    int32_t count = 0;
    for (MessageBlobReader reader(blob_);;) {
        const MessageBlobItem item = reader.Next();
        if (item.kind == MessageBlobItem::kEnd) break;
        if (item.kind == MessageBlobItem::kRecord) {
            owner_->RunTextCommand(item.record);
            continue;
        }
        char piece[8] = {};
        std::memcpy(piece, item.text, item.length);
        const char* p = piece;
        if (PutCharTo(&p, target) > 0) break;
        ++count;
    }
    along = laidAlong;
    wrapThreshold_ = laidThreshold;
    owner_->ApplyPendingFonts();
    EndReplay();

    charactersDrawn_ = count;
    revealState_ = kRevealPending;
    // Forty characters at 50 ms each take 2000 ms, however long their lines are.
    revealDuration_ = count * msPerCharacter_;
    // Without a speed the whole page is laid on now, and the wait cursor follows.
    if (msPerCharacter_ == 0) CompleteReveal();
    return 0;
}

// Measures from the current cursor and returns the number of lines, 0 without characters, -1 for
// null data or -2 when a command stops it. The measuring mode stays on, so a caller that wants to
// draw goes on with EndMeasure.
int MessageTextWindow::MeasureText(std::span<const uint8_t> blob, Rect* out, bool execute, bool skipSpaces) {
    if (!blob.data()) return -1;
    BeginMeasure();
    int32_t count = 0;
    for (MessageBlobReader reader(blob);;) {
        const MessageBlobItem item = reader.Next();
        if (item.kind == MessageBlobItem::kEnd) break;
        if (item.kind == MessageBlobItem::kRecord) {
            if (execute && owner_ && owner_->RunTextCommand(item.record) > 0) return -2;
            continue;
        }
        if (skipSpaces && IsFullWidthSpace(item)) continue;
        MeasureChar(item.text, item.length);
        ++count;
    }
    charactersDrawn_ = count;
    if (execute && owner_) owner_->ApplyPendingFonts();
    if (count == 0) return 0;
    if (out) *out = UnionOfBoxes();
    return lineIndex_ + 1;
}

int MessageTextWindow::PrintTextAt(std::span<const uint8_t> blob, int32_t x, int32_t y, bool execute,
                                   bool skipSpaces) {
    if (!blob.data()) return 1;
    cursorX_ = x + marginLeft_;
    cursorY_ = y + marginTop_;
    // With execute the text is measured first and then replayed straight onto the window, with no
    // reveal. Without it, records are passed over and no measuring is done.
    if (execute) {
        if (MeasureText(blob, nullptr, true, skipSpaces) == -2) return 2;
        if (EndMeasure(false, false) != 0) mode_ = kIdle;
    }
    for (MessageBlobReader reader(blob);;) {
        const MessageBlobItem item = reader.Next();
        if (item.kind == MessageBlobItem::kEnd) break;
        if (item.kind == MessageBlobItem::kRecord) {
            if (execute && owner_) owner_->RunTextCommand(item.record);
            continue;
        }
        if (skipSpaces && IsFullWidthSpace(item)) continue;
        char piece[8] = {};
        std::memcpy(piece, item.text, item.length);
        const char* p = piece;
        if (PutCharTo(&p, nullptr) > 0) break;
    }
    if (owner_) owner_->ApplyPendingFonts();
    // Leaves the drawing pass and puts back the line metrics PrepareLine replaced.
    if (execute) EndReplay();
    return 0;
}

// ---- Ruby ----

bool MessageTextWindow::MarkRubyStart() {
    if (mode_ == kIdle) return false;
    // The span runs from here to the cursor at the next DrawRuby, which closes it again.
    rubyOpen_ = true;
    rubyStart_ = AlongLine();
    return true;
}

// Called in both passes: while measuring it only enlarges the line's box, and while drawing it
// places the text over the base characters before the cursor.
int MessageTextWindow::DrawRuby(const char* text, ImageSurface* target) {
    if (mode_ == kIdle) return 1;
    if (!annotationFont_ || !text) return 2;
    const int32_t s = rubyOpen_ ? rubyStart_ : mode_ == kMeasuring ? lastCharAlong_ : PreviousCursorPosition();
    // The spacing after the last base character is not part of the span: with the cursor at 148,
    // spacing 4 and a start of 96, it is 48 long.
    const int32_t b = AlongLine() - characterSpacing_ - s;
    if (b <= 0) {
        rubyOpen_ = false;
        return vertical_ ? 3 : 4;
    }
    const int32_t r = FontHeight(annotationFont_), m = mainFont_ ? FontHeight(mainFont_) : 0;
    const int32_t gap = annotationGap_, l = lineHeight_;
    if (mode_ == kMeasuring) {
        rubyOpen_ = false;
        LineBox& box = boxes_[static_cast<size_t>(lineIndex_)];
        box.hasRuby = true;
        if (vertical_) {
            // The box grows to the left, so the column's right edge stays put; PrepareLine later
            // takes the ruby's room from that side.
            if (box.right - box.left < r + m + gap) box.left = box.right - (r + m + gap);
        } else if (box.bottom - box.top < r + gap + m) {
            if (!reserveAnnotationSpace_) {
                box.bottom = box.top + r + gap + m;
            } else {
                // The room kept above each line is taken into its box: the first line's lies
                // above the page's start, and a revealed page's image would cut the ruby off.
                // The glyphs sit at the box's bottom, where they were.
                box.top = box.bottom - (r + gap + m);
            }
        }
        return 0;
    }
    if (!target) target = mode_ == kReplayImage ? &offscreen_ : &Surface();
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, ignored = 0;
    annotationFont_->MeasureText(text, &size, &ox, &oy, false, &ignored);
    const int32_t e = Along(size);
    int32_t n = 0;
    for (MessageBlobReader reader(std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));;) {
        if (reader.Next().kind != MessageBlobItem::kCharacter) break;
        ++n;
    }
    const bool open = rubyOpen_;
    rubyOpen_ = false;
    if (n == 0) return 5;
    // On a horizontal page the ruby sits directly above the main glyphs at the line's bottom: with
    // line height 36, main font 24, ruby 10 and gap 2 the offset is 0, the top of the line.
    const int32_t acrossPos = vertical_ ? cursorX_ + gap + r - (open ? (l - m) / 2 : l - m) : cursorY_ + l - m - r - gap;
    auto draw = [&](const char* piece, int32_t along) {
        const int32_t x = vertical_ ? acrossPos : along;
        const int32_t y = vertical_ ? along : acrossPos;
        DrawTextBlended(*target, x, y, piece, annotationFont_);
        // Only drawing straight onto the window is reported as changed here; the page image
        // reaches the window through BlendFromImage, which reports its own area.
        if (target == &Surface()) {
            Rect box = vertical_ ? Rect{x - r, y, x, y + e} : Rect{x, y, x + e, y + r};
            Surface().MarkChanged(box);
            GetSprite().InvalidateImageRect(&box);
        }
    };
    if (!open) {
        // Unmarked ruby is centred over the last character and may overhang it: with start 96,
        // base 24 and ruby 36 it begins at 90.
        draw(text, s + (b - e) / 2);
        return 0;
    }
    // Spread evenly over the span; wider ruby gives a negative step and overlaps.
    const int32_t gapStep = (b - e) / (n + 1);
    // The division's remainder is halved onto the front. Base 48, ruby 30 and 3 characters give a
    // step of 4 and a rest of 2, so they start at 5, 19 and 33 from the span's start and leave 5
    // at the end.
    const int32_t rest = (b - e) - gapStep * (n + 1);
    int32_t pos = s + rest / 2 + gapStep;
    for (MessageBlobReader reader(std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));;) {
        const MessageBlobItem item = reader.Next();
        if (item.kind != MessageBlobItem::kCharacter) break;
        char piece[8] = {};
        std::memcpy(piece, item.text, item.length);
        draw(piece, pos);
        // Advances by the average character length, so the spacing is even only when the ruby
        // characters are equally long.
        pos += gapStep + e / n;
    }
    return 0;
}

}  // namespace pmk
