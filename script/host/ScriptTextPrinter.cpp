/*
 * Draws a script's message text onto a bound surface, one character at a time, while the inherited
 * reader moves through the text. DrawNext lets the reader advance and then hands the bytes it
 * passed to DrawRange, which works through the markup again and moves the pen. MeasureText walks
 * the same markup for plain text, so a change to the markup concerns the reader and both of these.
 * Setup must bind a surface and a font before message text can be drawn, and the bindings are
 * checked at each use, because scripts may free the objects in between. Read marks and taken
 * choices are kept by the VM.
 */
#include "script/host/ScriptTextPrinter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "platform/text/ShiftJis.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/vm/ScriptVm.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {

ScriptTextPrinter* gScriptTextPrinter = nullptr;

namespace {

// char may be signed, and lead bytes lie above 127, so the cast keeps them from turning negative.
bool IsLead(char c) { return platform::IsDBCSLeadByte(static_cast<uint8_t>(c)); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The font reads a lone '@' as picture glyph 0; it draws an '@' only for "@@".
constexpr const char* kLiteralAt = "@@";

// Past a command starting at '<': up to and including the next '>' (a lead
// byte takes its trail byte along, so a trail byte equal to '>' does not end
// it), then a '\' right after it, so a command at a line's end keeps the line.
const char* SkipCommand(const char* p, const char* end) {
    ++p;
    while (p < end && *p != '>') p += IsLead(*p) && p + 1 < end ? 2 : 1;
    // Without a closing '>' p is already at end and stays there.
    if (p < end) ++p;
    if (p < end && *p == '\\') ++p;
    return p;
}

// A '[' record: '[', NUL, a 4-byte field, its uint16 length, the bytes.
const char* SkipRecord(const char* p, const char* end) {
    // The fixed part is 1 + 1 + 4 + 2 = 8 bytes, with the length at offset 6. A length of 10 moves
    // on by 18; one that reaches past the end gives end.
    if (end - p < 8) return end;
    uint16_t n;
    std::memcpy(&n, p + 6, 2);
    return end - p - 8 < n ? end : p + 8 + n;
}

template <class Family>
int32_t HandleFor(Family* object) {
    // Callers name the base type, so that Alive later resolves the handle under the same type.
    return object ? ScriptHandles().HandleOf<Family>(object) : 0;
}

// A binding is live while its handle still names the object (no handle: not checked).
template <class Family>
bool Alive(Family* object, int32_t handle) {
    return object && (handle == 0 || ScriptHandles().Resolve<Family>(handle) == object);
}

}  // namespace

std::optional<std::string_view> ScriptTextPrinter::ArenaStrings::Resolve(uint8_t flag, uint32_t address) const {
    const ScriptArena& arena = vm_.Arena();
    // With the flag set, the address is that of a word holding the string's real address. The view
    // returned points into the arena and copies nothing.
    if (flag != 0) {
        int32_t word = 0;
        if (!arena.Read32(address, word)) return std::nullopt;
        address = static_cast<uint32_t>(word);
    }
    const int64_t length = arena.StringLength(address);
    if (length < 0) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(arena.Ptr(address)), static_cast<size_t>(length));
}

ScriptTextPrinter::ScriptTextPrinter(ScriptVm& vm) : vm_(vm), strings_(vm) { SetResolver(&strings_); }

ScriptTextPrinter::~ScriptTextPrinter() = default;

bool ScriptTextPrinter::IsMessageRead(uint8_t kind, uint32_t number) const {
    return vm_.IsMessageRead(number & 0xFFFF, kind != 0);
}

int ScriptTextPrinter::MarkMessageRead(uint8_t kind, uint32_t number) {
    return vm_.MarkMessageRead(number & 0xFFFF, kind != 0);
}

bool ScriptTextPrinter::IsMessageRead(uint8_t kind, int16_t number) {
    // The cast comes before widening, so -1 becomes 65535, the mark the overload with the wider
    // number uses as well.
    return vm_.IsMessageRead(static_cast<uint16_t>(number), kind != 0);
}

void ScriptTextPrinter::MarkMessageRead(uint8_t kind, int16_t number) {
    vm_.MarkMessageRead(static_cast<uint16_t>(number), kind != 0);
}

void ScriptTextPrinter::OnTextSet() {
    // Lets RestoreReadPosition tell a new text from an old one at the same address.
    ++textNumber_;
    ResetPosition();
}

void ScriptTextPrinter::ResetPosition() {
    penX_ = startX_;
    penY_ = startY_;
}

ImageSurface* ScriptTextPrinter::Target() const {
    // The handle checked is the owner's, as the surface drawn on may be part of another image.
    return Alive<ImageBase>(targetOwner_, targetHandle_) ? target_ : nullptr;
}

Sprite* ScriptTextPrinter::BoundSprite() const { return Alive<Drawable>(sprite_, spriteHandle_) ? sprite_ : nullptr; }

FontBase* ScriptTextPrinter::Font() const { return Alive<FontBase>(font_, fontHandle_) ? font_ : nullptr; }

int ScriptTextPrinter::Setup(ImageSurface* target, Sprite* sprite, int32_t x, int32_t y, FontBase* font,
                             uint8_t drawMode, uint8_t centre, int32_t spacing, ImageBase* owner) {
    // Tested before any field is written, so a refused call keeps the former binding.
    if (!target || !font) return 1;
    target_ = target;
    targetOwner_ = owner ? owner : target;
    targetHandle_ = HandleFor<ImageBase>(targetOwner_);
    sprite_ = sprite;
    spriteHandle_ = HandleFor<Drawable>(sprite);
    font_ = font;
    fontHandle_ = HandleFor<FontBase>(font);
    drawMode_ = drawMode;
    centre_ = centre;
    spacing_ = spacing;
    // The start is also where '\' and the end of a page bring the pen back to.
    startX_ = penX_ = x;
    startY_ = penY_ = y;
    return 0;
}

int ScriptTextPrinter::DrawString(ImageSurface& target, FontBase& font, uint8_t mode, int32_t x, int32_t y,
                                  const char* text, Rect* out, int32_t* endX) {
    // The end starts at the given position, and the box with a left of -1, which callers take to
    // mean that nothing was drawn.
    platform::POINT end{x, y};
    *out = Rect{-1, 0, 0, 0};
    int r;
    if (mode == 0) {
        r = font.DrawToSurface(target, x, y, text, out, &end);
    } else if (auto* glyphs = dynamic_cast<GlyphFont*>(&font)) {
        r = glyphs->DrawTextBlended(static_cast<ImageBase&>(target), x, y, text, out, &end);
    } else if (auto* blended = dynamic_cast<BlendedTextFont*>(&font)) {
        // Fonts without a pen report end where their box ends.
        r = blended->DrawTextBlended(target, x, y, text, out);
        end.x = out->right;
    } else {
        // Modes other than 0 need a font that can blend; with any other font the draw fails.
        r = 1;
    }
    if (endX) *endX = end.x;
    return r;
}

bool ScriptTextPrinter::DrawUnit(ImageSurface& target, FontBase& font, const char* text, bool twoByte) {
    // The height may be negative, which in a LOGFONT means character height, so only its size
    // counts.
    const int32_t cell = std::abs(font.logFont.lfHeight);
    int32_t x = penX_;
    if (twoByte && centre_) {
        platform::SIZE size{0, 0};
        font.MeasureText(text, &size, nullptr, nullptr, false, nullptr);
        // A glyph 20 wide in a cell of 24 starts 2 further right. One 27 wide gives -3 >> 1 = -2
        // and starts 2 to the left, overlapping both sides.
        x += (cell - size.cx) >> 1;
    }
    Rect drawn;
    int32_t endX = x;
    // On failure the pen stays put, so the next unit is drawn in this one's place.
    if (DrawString(target, font, drawMode_, x, penY_, text, &drawn, &endX) != 0) return false;
    // Centred two-byte characters move the pen by a whole cell whatever their width, which keeps
    // columns aligned; other units move it by what the font reports.
    const int32_t advance = twoByte && centre_ ? cell : endX - penX_;
    penX_ += advance + spacing_;
    if (drawn.left != -1 && !drawn.IsEmpty()) {
        target.MarkChanged(drawn);
        if (Sprite* sprite = BoundSprite()) {
            Rect copy = drawn;
            sprite->InvalidateImageRect(&copy);
        }
    }
    // Blank glyphs count too; DrawAll uses this number to tell whether anything was drawn.
    ++drawnUnits_;
    return true;
}

int ScriptTextPrinter::DrawRange(const char* from, const char* to) {
    if (!from || !to || from >= to) return 1;
    ImageSurface* target = Target();
    FontBase* font = Font();
    // A freed surface or font is not an error here: the range is passed over and the result is 0.
    if (!target || !font) return 0;
    const int32_t lineStep = std::abs(font->logFont.lfHeight) + font->lineSpacing;
    const char* p = from;
    // The longest unit is '@', six digits and the NUL, exactly 8 bytes.
    char unit[8];
    while (p < to) {
        const char c = *p;
        if (c == 0) break;
        if (c == '$' || c == '&') {
            // These marks draw nothing and the range goes on behind them, whereas MeasureText
            // stops at them.
            ++p;
        } else if (c == '<' && p + 1 < to && p[1] == '<') {
            // As the token reader has it: "<<" is a literal '<'.
            DrawUnit(*target, *font, "<", false);
            p += 2;
        } else if (c == '<') {
            p = SkipCommand(p, to);
        } else if (c == '\\') {
            penX_ = startX_;
            penY_ += lineStep;
            ++p;
        } else if (c == '[' && p + 1 < to && p[1] == 0) {
            p = SkipRecord(p, to);
        } else if (c == '[' && p + 1 < to) {
            // '[' escapes the character after it, whatever that is.
            const bool twoByte = IsLead(p[1]) && p + 2 < to && p[2] != 0;
            // A lead byte at the end of the range, or before a NUL, is taken as a single byte, so
            // the NUL is never swallowed.
            const size_t n = twoByte ? 2 : 1;
            std::memcpy(unit, p + 1, n);
            unit[n] = 0;
            DrawUnit(*target, *font, unit[0] == '@' ? kLiteralAt : unit, twoByte);
            p += 1 + n;
        } else if (IsLead(c) && p + 1 < to && p[1] != 0) {
            unit[0] = c;
            unit[1] = p[1];
            unit[2] = 0;
            DrawUnit(*target, *font, unit, true);
            p += 2;
        } else if (c == '@' && p + 1 < to && p[1] == '@') {
            DrawUnit(*target, *font, kLiteralAt, false);
            p += 2;
        } else if (c == '@') {
            // The digits go to the font together with the '@': "@12a" draws the unit "@12" and
            // then "a". A seventh digit would be drawn as text.
            size_t n = 1;
            while (n < 7 && p + n < to && IsDigit(p[n])) ++n;
            std::memcpy(unit, p, n);
            unit[n] = 0;
            p += n;
            DrawUnit(*target, *font, unit, false);
        } else {
            unit[0] = c;
            unit[1] = 0;
            DrawUnit(*target, *font, unit, false);
            ++p;
        }
    }
    return 0;
}

int ScriptTextPrinter::DrawNext(bool run) {
    if (!Target() || !Body()) return 1;
    // Kept because NextToken moves the pointer; the bytes between the two positions are what gets
    // drawn.
    const char* before = ReadPointer();
    int t = NextToken();
    if (t != kTokenCharacter) {
        // The text after a page's end starts again at the top left.
        if (t == kTokenPageEnd || t == kTokenTextEnd) ResetPosition();
        return t;
    }
    // Takes in the characters up to the next token and draws them in one go; that token's code is
    // then the result.
    if (run) t = SkipToNextToken();
    DrawRange(before, ReadPointer());
    return t;
}

int ScriptTextPrinter::Rewind(int32_t n, bool draw) {
    // The reader returns to the start even when a missing surface makes the call fail below.
    if (Body()) SetReadPointer(Body());
    if (!Body() || (draw && !Target())) return -1;
    ResetPosition();
    const int r = NextCommand(n);
    // Redraws from the start up to the command reached, so the surface shows the text as of that
    // point; a negative result draws nothing.
    if (r >= 0 && draw) DrawRange(Body(), ReadPointer());
    return r;
}

bool ScriptTextPrinter::DrawAll() {
    if (!Target() || !Body() || !ReadPointer()) return false;
    ResetPosition();
    // Counted afresh, so the result speaks only for this redraw up to the read pointer.
    drawnUnits_ = 0;
    DrawRange(Body(), ReadPointer());
    return drawnUnits_ > 0;
}

int32_t ScriptTextPrinter::MeasureText(char* buffer, size_t capacity, bool lineBreaks) const {
    const char* p = Body();
    if (!p) return 0;
    const char* end = BodyEnd();
    size_t count = 0;
    size_t written = 0;  // whole units only, so a cut never splits a character
    auto put = [&](const char* bytes, size_t n) {
        // Once a unit does not fit, written falls behind count and nothing later is stored, even
        // if it is shorter. With a capacity of 4 and two two-byte characters, the first is stored,
        // the second is not as 2 + 2 leaves no room for the NUL, and the result is 5.
        if (buffer && written == count && count + n < capacity) {
            std::memcpy(buffer + count, bytes, n);
            written += n;
        }
        count += n;
    };
    while (p < end && *p != 0 && *p != '$' && *p != '&') {
        const char c = *p;
        if (c == '<' && p[1] == '<') {
            put("<", 1);
            p += 2;
        } else if (c == '<') {
            p = SkipCommand(p, end);
        } else if (c == '@') {
            if (p[1] == '@') {
                put("@", 1);
                p += 2;
            } else {
                size_t n = 1;
                while (n < 7 && p + n < end && IsDigit(p[n])) ++n;
                // Picture glyphs have no text form and add nothing to the count.
                p += n;
            }
        } else if (c == '[') {
            if (p + 1 < end && p[1] != 0) {
                put(p + 1, 1);
                p += 2;
            } else {
                p = SkipRecord(p, end);
            }
        } else if (c == '\\') {
            if (lineBreaks) put("\r\n", 2);
            ++p;
        } else if (IsLead(c) && p + 1 < end && p[1] != 0) {
            put(p, 2);
            p += 2;
        } else {
            put(p, 1);
            ++p;
        }
    }
    if (buffer && capacity > 0) buffer[written] = 0;
    // The full size with the NUL, whatever the buffer held, so a call without a buffer tells how
    // much to allocate.
    return static_cast<int32_t>(count + 1);
}

int ScriptTextPrinter::DrawOnce(const char* text, int32_t x, int32_t y, ImageSurface* target, FontBase* font,
                                uint8_t drawMode) {
    // Null arguments and a mode of 255 stand for the bound values. The pen is neither used nor
    // moved, and the bound sprite is not told of the change.
    if (!target) target = Target();
    if (!font) font = Font();
    if (drawMode == 255) drawMode = drawMode_;
    if (!target || !font) return 1;
    if (!text) return 2;
    Rect drawn;
    if (DrawString(*target, *font, drawMode, x, y, text, &drawn, nullptr) != 0) return 3;
    if (drawn.left != -1 && target->ClipToClipRect(&drawn) && !drawn.IsEmpty()) target->MarkChanged(drawn);
    return 0;
}

int ScriptTextPrinter::DrawTextPart(int32_t x, int32_t y, int32_t part, ImageSurface* target, FontBase* font,
                                    uint8_t drawMode) {
    // The first call only asks for the size. A part that is missing or empty is passed on as null,
    // which DrawOnce answers with 2 once it has a surface and a font.
    const int32_t size = GetTextPart(part, nullptr, 0);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        GetTextPart(part, text.data(), text.size());
    }
    return DrawOnce(size > 0 ? text.c_str() : nullptr, x, y, target, font, drawMode);
}

int ScriptTextPrinter::DrawChoiceText(int32_t n, int32_t x, int32_t y, ImageSurface* target, FontBase* font,
                                      uint8_t drawMode) {
    return DrawOnce(GetChoice(n), x, y, target, font, drawMode);
}

bool ScriptTextPrinter::SelectChoice(uint8_t n) {
    // The result is kept even when n is out of range or the mode is 2; only the taken mark depends
    // on those.
    SetChoiceResult(n);
    const uint8_t kind = ChoiceMode();
    if (ChoiceCount() > 0 && kind != 2 && n < ChoiceCount()) {
        // Options are marked under consecutive numbers: option 2 of choice 100 is 102. The sum is
        // 32 bits wide, so 65535 + 1 does not wrap to 0.
        vm_.MarkChoiceTaken(static_cast<uint16_t>(ChoiceNumber()) + uint32_t{n}, kind != 0);
    }
    return true;
}

uint8_t ScriptTextPrinter::GetChoiceState() const { return ChoiceCount() > 0 ? ChoiceResult() : 0xFF; }

bool ScriptTextPrinter::IsChoiceTaken(uint8_t n) const {
    const uint8_t kind = ChoiceMode();
    // The same conditions and numbering as in SelectChoice; they must change together or marks
    // will not be found.
    if (ChoiceCount() <= 0 || kind == 2 || n >= ChoiceCount()) return false;
    return vm_.IsChoiceTaken(static_cast<uint16_t>(ChoiceNumber()) + uint32_t{n}, kind != 0);
}

bool ScriptTextPrinter::SaveReadPosition() {
    if (!Body() || !ReadPointer()) return false;
    savedText_ = Body();
    savedTextNumber_ = textNumber_;
    // An offset rather than a pointer; it means something only within the text noted beside it.
    savedOffset_ = static_cast<int32_t>(ReadPointer() - Body());
    return true;
}

bool ScriptTextPrinter::RestoreReadPosition() {
    // The address alone is not enough, since another text may have been set in the same place. A
    // mismatch leaves the reader where it is.
    if (!Body() || Body() != savedText_ || textNumber_ != savedTextNumber_) return false;
    return SetReadPointer(Body() + savedOffset_);
}

uint32_t ScriptTextPrinter::ChoiceTextCopy(int32_t n) {
    const char* text = GetChoice(n);
    // Scripts reach memory by arena address, so the text is copied there; 0 says that there is no
    // such choice.
    return text ? choiceCopy_.Set(vm_.Arena(), text) : 0;
}

}  // namespace pmk
