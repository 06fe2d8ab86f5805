/*
 * Script calls become font work here: arguments are read from their slots, refused with a failure
 * code when unusable, and handed to the display's font factory, a font object or a text-drawing
 * function. Fonts reach scripts as integers from the shared handle table and are resolved anew on
 * a later call, so no script holds a pointer to one. Two pieces of state outlive a call: the
 * default font, which both destroy natives must keep from dangling, and the installed-font list.
 * That list has to be filled by an enumeration before the name natives find anything in it.
 */
#include "script/natives/FontNatives.h"

#include <cstring>
#include <string>

#include "display/device/Display.h"
#include "platform/gdi/Gdi.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/DisplayObjectNatives.h"
#include "script/natives/ScriptFormatter.h"
#include "script/natives/ScriptWrites.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

// These are compared with what GetKind answers, so they must stay equal to the numbers the font
// classes report.
constexpr int kGdiFontKind = 0;
constexpr int kGlyphFontKind = 1;
// Formatted text is cut to what a 512-byte buffer holds with its terminator,
// the room scripts were written against.
constexpr size_t kFormattedTextLimit = 511;

// Face names handed to scripts are copies the host keeps under the list's
// address, one key per index.
FontList gFontList;

FontBase* FontArg(NativeArgs& args, int k) { return args.handle<FontBase>(k); }

// Keeps the low eight bits only: -1 reads as 255 and 256 as 0, so a flag passed as 256 counts as
// off.
uint8_t Byte(NativeArgs& args, int k) { return static_cast<uint8_t>(args.i32(k)); }

// Takes three consecutive slots, red first; with first = 2 the colour comes from slots 2, 3 and 4.
Rgb ColorArgs(NativeArgs& args, int first) {
    return Rgb{Byte(args, first), Byte(args, first + 1), Byte(args, first + 2)};
}

// Accepts null and answers null for it or for another kind of font, so callers can pass a FontArg
// result straight in and test once.
GlyphFont* AsGlyphFont(FontBase* font) {
    return font && font->GetKind() == kGlyphFontKind ? dynamic_cast<GlyphFont*>(font) : nullptr;
}

// The image text methods' surface of the object in slot 0, or null.
ImageSurface* TextSurfaceArg(NativeArgs& args) { return DrawingImage(args.handle<ImageBase>(0)); }

enum class DrawKind { Gdi, Plain, Blended };

// Shared body of the three plain drawing natives, which differ only in the function called at the
// end. It answers -1 for a faulted argument or an object without a surface, and otherwise the
// drawing function's own code.
int32_t DrawTextNative(NativeArgs& args, DrawKind kind) {
    ImageSurface* surface = TextSurfaceArg(args);
    const int32_t x = args.i32(1);
    const int32_t y = args.i32(2);
    const char* text = args.str(3);
    bool badFont = false;
    FontBase* font = args.handleOrNone<FontBase>(4, &badFont);
    if (args.Faulted() || !surface) return -1;
    // A handle that names no font is not the default: it draws nothing,
    // with the methods' own no-font code.
    if (badFont) return 2;
    switch (kind) {
    case DrawKind::Gdi: return DrawTextWithDC(*surface, x, y, text, font);
    case DrawKind::Plain: return DrawText(*surface, x, y, text, font);
    case DrawKind::Blended: return DrawTextBlended(*surface, x, y, text, font);
    }
    // Reached only by a kind outside the enum; it gives that path a value to return.
    return -1;
}

// Natives 187 and 188: the measured size and offsets, or the line count 0
// with nothing written.
struct Measured {
    int lines = 0;
    platform::SIZE size{};
    int32_t dx = 0;
    int32_t dy = 0;
};

// Collects the outputs of one MeasureText call, which start at zero. The call also demands a place
// for a count, which is dropped here.
Measured Measure(FontBase& font, const char* text) {
    Measured m;
    int32_t count = 0;
    m.lines = font.MeasureText(text, &m.size, &m.dx, &m.dy, true, &count);
    return m;
}

// Lets a script leave out the outputs it does not want: an empty reference is skipped.
void PutIfGiven(const ScriptRef& ref, int32_t value) {
    if (ref) ref.Set(value);
}

}  // namespace

FontList& ScriptFontList() { return gFontList; }

void ClearScriptFontList() { gFontList.fonts.clear(); }

// Handles are filed under FontBase, so the factory's pointer is cast to that type first. A null
// font, or one that is no FontBase, gives 0.
int32_t FontHandleOf(DisplayFont* font) {
    auto* f = dynamic_cast<FontBase*>(font);
    return f ? ScriptHandles().HandleOf<FontBase>(f) : 0;
}

int32_t Native_DestroyAllFonts(NativeArgs&) {
    if (!gDisplay) return 0;
    // Ask the handle table whether the default font went with the others:
    // a default left pointing at a deleted font would be drawn with next.
    const int32_t defaultHandle = gDefaultFont ? ScriptHandles().HandleOf<FontBase>(gDefaultFont) : 0;
    // The handle has to be taken before this call. Afterwards gDefaultFont may point at freed
    // memory, and only the number can still be looked up.
    gDisplay->DestroyAllFonts();
    if (defaultHandle != 0 && !ScriptHandles().Resolve<FontBase>(defaultHandle)) gDefaultFont = nullptr;
    return 0;
}

// The factory reports success as 0, while the script gets a handle on success and 0 on failure, so
// the two senses are turned round here.
int32_t Native_CreateGdiFont(NativeArgs& args) {
    const char* face = args.str(0);
    const int32_t height = args.i32(1);
    if (args.Faulted() || !gDisplay) return 0;
    DisplayFont* font = nullptr;
    if (gDisplay->CreateGdiFont(&font, face, height) != 0) return 0;
    return FontHandleOf(font);
}

int32_t Native_CreateGlyphFont(NativeArgs& args) {
    const char* face = args.str(0);
    const int32_t height = args.i32(1);
    if (args.Faulted() || !gDisplay) return 0;
    DisplayFont* font = nullptr;
    if (gDisplay->CreateGlyphFont(&font, face, height) != 0) return 0;
    return FontHandleOf(font);
}

// Takes the script's variable rather than its value, so that the variable can be zeroed once the
// font is gone. Answers 1 for a missing variable or a handle that resolves to nothing, 2 without a
// display, and otherwise the display's code.
int32_t Native_DestroyFont(NativeArgs& args) {
    ScriptRef var = args.ref(0);
    if (args.Faulted() || !var) return 1;
    FontBase* font = ScriptHandles().Resolve<FontBase>(var.Get());
    if (!font) return 1;
    if (!gDisplay) return 2;
    // The display receives the address of this copy and can change it; font keeps the old address
    // for the comparison below.
    DisplayFont* listed = font;
    const int r = gDisplay->DestroyFont(&listed);
    if (r == 0) {
        // Only the address is compared, as the font itself no longer exists at this point.
        if (gDefaultFont == font) gDefaultFont = nullptr;
        var.Set(0);
    }
    return r;
}

// The default is a borrowed pointer. An argument that gives no font leaves the old default in
// place, so this native cannot clear it.
int32_t Native_SetDefaultFont(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    gDefaultFont = font;
    return 1;
}

int32_t Native_SetFontFace(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    const char* face = args.str(1);
    if (args.Faulted() || !font) return -1;
    return font->SetFace(face);
}

int32_t Native_SetFontHeight(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    return font->SetHeight(args.i32(1));
}

int32_t Native_SetFontBold(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    return font->SetBold(Byte(args, 1) != 0, Byte(args, 2) != 0);
}

int32_t Native_SetFontAngle(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    return font->SetAngle(args.i32(1));
}

// Setters like this one answer 1 for done and 0 for no font; those that pass on a font method's
// code use -1 for no font instead.
int32_t Native_SetFontAntialias(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    font->SetAntialias(Byte(args, 1));
    return 1;
}

int32_t Native_SetFontColor(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    font->textColor = ColorArgs(args, 1);
    return 1;
}

// The effect and both shadow offsets are replaced together, so a script that wants to change one
// must pass the other two again.
int32_t Native_SetFontEffect(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    font->effect = static_cast<TextEffect>(Byte(args, 1));
    font->shadowX = args.i32(2);
    font->shadowY = args.i32(3);
    return 1;
}

int32_t Native_SetFontEffectColor(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    font->effectColor = ColorArgs(args, 1);
    return 1;
}

// The colour is stored for both kinds, but the on/off byte in slot 1 matters to a GDI font only. A
// font of neither kind is left unchanged and still answers 1.
int32_t Native_SetFontBackground(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    const uint8_t on = Byte(args, 1);
    const Rgb colour = ColorArgs(args, 2);
    if (font->GetKind() == kGdiFontKind) {
        font->SetBackground(on != 0, colour.r, colour.g, colour.b);
    } else if (font->GetKind() == kGlyphFontKind) {
        font->background = colour;  // a glyph font has no background flag to set
    }
    return 1;
}

int32_t Native_SetFontLineSpacing(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return 0;
    font->lineSpacing = args.i32(1);
    return 1;
}

// The method is reachable through the base class, so the kind test is what keeps other fonts out;
// -2 tells a script the font exists but is the wrong kind.
int32_t Native_SetFontUnderline(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    if (font->GetKind() != kGdiFontKind) return -2;
    return font->SetUnderlineStrikeOut(Byte(args, 1) != 0, Byte(args, 2) != 0);
}

int32_t Native_SetFontQuality(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    if (font->GetKind() != kGdiFontKind) return -2;
    return font->SetQuality(Byte(args, 1));
}

// Answers 0 both for no font and for a font of the wrong kind. The limit keeps its low 16 bits:
// 70000 arrives as 4464.
int32_t Native_SetGlyphCacheLimit(NativeArgs& args) {
    GlyphFont* font = AsGlyphFont(FontArg(args, 0));
    if (!font) return 0;
    font->SetCacheLimit(static_cast<uint16_t>(args.i32(1)));
    return 1;
}

// A bad file name or font gives -1 before the kind is looked at, then -2 for a font that is not a
// glyph font; beyond that the result is the loader's.
int32_t Native_LoadGlyphImages(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    const char* file = args.str(1);
    if (args.Faulted() || !font) return -1;
    GlyphFont* glyph = AsGlyphFont(font);
    if (!glyph) return -2;
    return glyph->LoadImageGlyphs(file, args.i32(2), args.i32(3), args.i32(4), Byte(args, 5));
}

int32_t Native_SetGlyphGradient(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    if (!font) return -1;
    GlyphFont* glyph = AsGlyphFont(font);
    if (!glyph) return -2;
    // The final argument is fixed here, so scripts have no say in it.
    return glyph->SetGradient(Byte(args, 1) != 0, args.u32(2), args.u32(3), true);
}

int32_t Native_SetGlyphEdge(NativeArgs& args) {
    GlyphFont* font = AsGlyphFont(FontArg(args, 0));
    if (!font) return 0;
    font->SetEdgeParameters(args.i32(1), args.i32(2));
    return 1;
}

// Script variables are written only after every check has passed, so a result of 0 or -1 leaves
// them as they were.
int32_t Native_MeasureText(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    const char* text = args.str(1);
    const ScriptRef width = args.ref(2), height = args.ref(3), dx = args.ref(4), dy = args.ref(5);
    if (args.Faulted()) return 0;
    if (!font) return -1;
    const Measured m = Measure(*font, text);
    if (m.lines == 0) return 0;
    PutIfGiven(width, m.size.cx);
    PutIfGiven(height, m.size.cy);
    PutIfGiven(dx, m.dx);
    PutIfGiven(dy, m.dy);
    return m.lines;
}

// Follows the same result rules as Native_MeasureText, but reports the box around the text after
// rotation. A box from left -10 to right 30 gives width 40 and left -10.
int32_t Native_MeasureRotatedText(NativeArgs& args) {
    FontBase* font = FontArg(args, 0);
    const char* text = args.str(1);
    const ScriptRef width = args.ref(2), height = args.ref(3), left = args.ref(4), top = args.ref(5);
    if (args.Faulted()) return 0;
    if (!font) return -1;
    const Measured m = Measure(*font, text);
    if (m.lines == 0) return 0;
    Rect box;
    font->GetRotatedRect(&box, m.dx, m.dy, m.size.cx, m.size.cy);
    PutIfGiven(width, box.right - box.left);
    PutIfGiven(height, box.bottom - box.top);
    PutIfGiven(left, box.left);
    PutIfGiven(top, box.top);
    return m.lines;
}

// There is no font slot: the values for the format start at slot 4, so null is passed as the font.
int32_t Native_DrawTextFormat(NativeArgs& args) {
    ImageSurface* surface = TextSurfaceArg(args);
    const int32_t x = args.i32(1);
    const int32_t y = args.i32(2);
    const char* format = args.str(3);
    if (args.Faulted() || !surface) return -1;
    const std::string text = FormatScriptText(args, format ? format : "", 4, kFormattedTextLimit);
    // Formatting reads further arguments, which can fault in their turn, so the first check does
    // not cover them.
    if (args.Faulted()) return -1;
    return DrawTextWithDC(*surface, x, y, text.c_str(), nullptr);
}

int32_t Native_DrawTextGdi(NativeArgs& args) { return DrawTextNative(args, DrawKind::Gdi); }
int32_t Native_DrawText(NativeArgs& args) { return DrawTextNative(args, DrawKind::Plain); }
int32_t Native_DrawTextBlended(NativeArgs& args) { return DrawTextNative(args, DrawKind::Blended); }

int32_t Native_EnumerateFonts(NativeArgs& args) {
    const uint8_t flags = Byte(args, 0);
    const uint8_t charset = Byte(args, 1);
    auto window = static_cast<platform::HWND>(gAppNativeServices ? gAppNativeServices->MainWindow() : nullptr);
    platform::HDC dc = platform::GetDC(window);
    // Earlier copies name faces of the old list.
    if (auto* host = dynamic_cast<GameScriptHost*>(args.Vm())) host->DropHandedOut(&gFontList);
    const int r = EnumerateFonts(gFontList, dc, flags, charset);
    // The window must be the one given to GetDC. A null context is not released, though the
    // enumeration has still been run with it.
    if (dc) platform::ReleaseDC(window, dc);
    return r;
}

// An index outside the list writes an empty string and answers 0, so the buffer is terminated in
// that case too. The result speaks for the index alone.
int32_t Native_GetFontName(NativeArgs& args) {
    const int32_t index = args.i32(0);
    const uint32_t buffer = args.u32(1);
    if (args.Faulted()) return 0;
    const bool inRange = index >= 0 && static_cast<size_t>(index) < gFontList.fonts.size();
    const char* name = inRange ? gFontList.fonts[static_cast<size_t>(index)].lfFaceName : "";
    // The count stops at the size of the field, so a face name that fills it without a terminator
    // is not read past its end. "Arial" gives 5, and 6 bytes are asked for below.
    const size_t length = strnlen(name, sizeof(platform::LOGFONTA::lfFaceName));
    uint8_t* out = WritableSpan(args, buffer, length + 1);
    if (out) {
        std::memcpy(out, name, length);
        out[length] = 0;
    }
    return inRange ? 1 : 0;
}

int32_t Native_GetFontNamePointer(NativeArgs& args) {
    const int32_t index = args.i32(0);
    if (args.Faulted() || index < 0 || static_cast<size_t>(index) >= gFontList.fonts.size()) return 0;
    auto* host = dynamic_cast<GameScriptHost*>(args.Vm());
    if (!host) return 0;
    const platform::LOGFONTA& f = gFontList.fonts[static_cast<size_t>(index)];
    // The bounded copy also supplies the terminator that c_str() needs.
    const std::string name(f.lfFaceName, strnlen(f.lfFaceName, sizeof f.lfFaceName));
    // The list's address and the index form the key that Native_EnumerateFonts later drops, so an
    // address given out here is good only until the next enumeration.
    return static_cast<int32_t>(host->HandOutString(&gFontList, index, name.c_str()));
}

}  // namespace pmk
