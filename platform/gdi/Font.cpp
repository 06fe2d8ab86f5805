/*
 * Provides GDI-style text calls on top of a font service: creating fonts, measuring text, fetching
 * glyph bitmaps, drawing and listing families. Calls that need a face take the font lock and go
 * through FontOfDC, which reopens the face when the service has changed since it was opened. Text
 * is decoded from CP932 one character at a time, and the face supplies coverage and advances in
 * pixels. Bold, italic and escapement are not asked of the service; they are worked out here on
 * the rendered bitmaps. The colour and mode setters only change the DC's text state, which
 * TextOutA reads when it draws.
 */
#include "platform/gdi/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"

namespace platform {

namespace {

constexpr int kMaxEm = 4096;
constexpr int kDefaultEm = 16;
// Bounds em times matrix scale: an em of 4096 passes at scale 2 and is refused at 3.
constexpr int kMaxGlyphPixels = 8192;
constexpr uint32_t kMissingGlyph = 0;  // the face's missing glyph

// The sign of the height makes no difference: -24 and 24 both give an em of 24 pixels.
int EmOf(const LOGFONTA& lf) { return lf.lfHeight == 0 ? kDefaultEm : std::abs(lf.lfHeight); }

// The face name as far as its NUL (at most 31 bytes), '@' taken off.
std::string FaceOf(const LOGFONTA& lf, bool* vertical) {
    const size_t n = strnlen(lf.lfFaceName, sizeof(lf.lfFaceName) - 1);
    std::string face(lf.lfFaceName, n);
    *vertical = !face.empty() && face[0] == '@';
    if (*vertical) face.erase(0, 1);
    return face;
}

// A face name that is not valid CP932 becomes an empty one, which leaves the choice to the
// service. Weight and slant are not passed on, so fonts differing only in those ask for the same
// face.
std::shared_ptr<FontFace> OpenFace(const LOGFONTA& lf, FontService& service) {
    bool vertical = false;
    const std::string cp932 = FaceOf(lf, &vertical);
    std::string utf8;
    if (!Cp932ToUtf8(cp932, &utf8)) utf8.clear();
    FontRequest request;
    request.face = ResolveFaceAlias(utf8);
    request.em = EmOf(lf);
    request.vertical = vertical;
    return service.Open(request);
}

// The font a DC draws with, opened on the current service; lock held.
struct DcFont {
    LOGFONTA logFont;
    std::shared_ptr<FontFace> face;
};

// False when the DC has no text state or no face could be opened. The caller must hold the font
// lock, since this may replace the face in the font object or the shared default.
bool FontOfDC(HDC hdc, DcFont* out) {
    if (TextStateOf(hdc) == nullptr) return false;
    FontService& service = CurrentFontService();
    if (FontObject* f = SelectedFont(hdc); f != nullptr) {
        out->logFont = f->logFont;
        if (f->generation != FontServiceGeneration()) {
            // The generation is recorded even when opening fails, so a null face is not tried
            // again until the service changes.
            f->face = OpenFace(f->logFont, service);
            f->generation = FontServiceGeneration();
        }
        out->face = f->face;
    } else {
        // One default face serves the DCs with no font selected. It is reopened by the same
        // generation rule as a created font.
        static uint64_t defaultGeneration = 0;
        static std::shared_ptr<FontFace> defaultFace;
        if (defaultGeneration != FontServiceGeneration()) {
            defaultGeneration = FontServiceGeneration();
            defaultFace = OpenFace(LOGFONTA{}, service);
        }
        out->logFont = LOGFONTA{};
        out->logFont.lfHeight = -kDefaultEm;
        out->logFont.lfWeight = FW_NORMAL;
        out->face = defaultFace;
    }
    return out->face != nullptr;
}

// Calls f with each character's code point: a byte that is no CP932 character (a lead byte
// without its trail too) is a one-byte missing glyph.
template <typename F>
void EachChar(const char* text, int count, F f) {
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        // A length of 0 means no character starts here. Stepping on by one byte keeps the loop
        // moving and lets the next byte be decoded in its own right.
        const size_t len = Cp932DecodeChar(text + i, n - i, &cp);
        if (len == 0) {
            f(kMissingGlyph);
            i += 1;
        } else {
            f(cp);
            i += len;
        }
    }
}

// A character given as GDI gives it to GetGlyphOutlineA: lead << 8 | trail, or one byte.
uint32_t CodePointOf(uint32_t ch) {
    // 0x82A0 becomes the bytes 82 A0 and is decoded from the first; 0x41 becomes 00 41 and is
    // decoded from the second alone.
    char bytes[2] = {static_cast<char>(ch >> 8), static_cast<char>(ch)};
    const bool two = ch > 0xFF;
    uint32_t cp = 0;
    const size_t len = Cp932DecodeChar(two ? bytes : bytes + 1, two ? 2 : 1, &cp);
    // The decoder must use up all the bytes given. For 0x4142 it takes just the 0x41, length 1
    // instead of 2, so the result is the missing glyph.
    return len == (two ? 2u : 1u) ? cp : kMissingGlyph;
}

// A turn of angle tenths of a degree counter-clockwise (y up); exact at the quarter turns.
struct Turn {
    double c = 1.0, s = 0.0;
    bool any = false;
};

Turn TurnOf(int32_t angle) {
    Turn t;
    // The remainder keeps the sign of angle, hence the second step: -900 becomes 2700, and 4500
    // becomes 900.
    const int32_t a = ((angle % 3600) + 3600) % 3600;
    if (a == 0) return t;
    t.any = true;
    // Set by hand because the cosine of a rounded quarter turn is a tiny number, not zero, and
    // would blur what should be an exact pixel mapping.
    switch (a) {
    case 900: t.c = 0.0, t.s = 1.0; break;
    case 1800: t.c = -1.0, t.s = 0.0; break;
    case 2700: t.c = 0.0, t.s = -1.0; break;
    default: {
        const double r = a * 3.14159265358979323846 / 1800.0;
        t.c = std::cos(r);
        t.s = std::sin(r);
    }
    }
    return t;
}

// Turns a glyph about its baseline origin: its box, coverage and advance. One-bit glyphs take
// the nearest source pixel, grey ones the bilinear mix of the four around it.
void TurnGlyph(GlyphImage* g, const Turn& t, bool mono) {
    // An empty glyph keeps its box. The advance is left as a length along the baseline; callers
    // split it with the turn's cosine and sine.
    if (g->width > 0 && g->rows > 0) {
        const double xs[2] = {static_cast<double>(g->left), static_cast<double>(g->left) + g->width};
        const double ys[2] = {static_cast<double>(g->top) - g->rows, static_cast<double>(g->top)};
        // The new box encloses the four turned corners. A glyph with left 0, top 10, width 4 and
        // 10 rows turned by 900 spans x from -10 to 0 and y from 0 to 4, giving left -10, top 4,
        // width 10 and 4 rows.
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (double x : xs)
            for (double y : ys) {
                const double rx = x * t.c - y * t.s, ry = x * t.s + y * t.c;
                minX = std::min(minX, rx), maxX = std::max(maxX, rx);
                minY = std::min(minY, ry), maxY = std::max(maxY, ry);
            }
        // The small tolerance keeps a rounding error, such as an edge at 4.0000000000001, from
        // adding an empty column or row.
        const int left = static_cast<int>(std::floor(minX + 1e-9)), right = static_cast<int>(std::ceil(maxX - 1e-9));
        const int bottom = static_cast<int>(std::floor(minY + 1e-9)), top = static_cast<int>(std::ceil(maxY - 1e-9));
        const int width = std::max(1, right - left), rows = std::max(1, top - bottom);
        std::vector<uint8_t> out(static_cast<size_t>(width) * rows, 0);
        const auto at = [&](int col, int row) -> double {
            if (col < 0 || row < 0 || col >= g->width || row >= g->rows) return 0.0;
            return g->coverage[static_cast<size_t>(row) * g->width + col];
        };
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < width; ++i) {
                // Works from target to source: each target pixel's centre is turned back the other
                // way, so the turned image has no holes. Rows count downwards while y points up,
                // hence top - j.
                const double px = left + i + 0.5, py = top - j - 0.5;
                const double x = px * t.c + py * t.s, y = -px * t.s + py * t.c;
                const double u = x - g->left, v = g->top - y;  // source column and row, centres at +0.5
                double value = 0.0;
                if (mono) {
                    value = at(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
                } else {
                    // Shifts to coordinates where whole numbers are pixel centres: u = 2.5 gives
                    // fu = 2 and wu = 0, so column 2 counts in full. Neighbours outside the glyph
                    // read as 0, which fades its edges.
                    const double fu = u - 0.5, fv = v - 0.5;
                    const int c0 = static_cast<int>(std::floor(fu)), r0 = static_cast<int>(std::floor(fv));
                    const double wu = fu - c0, wv = fv - r0;
                    value = (at(c0, r0) * (1 - wu) + at(c0 + 1, r0) * wu) * (1 - wv) +
                            (at(c0, r0 + 1) * (1 - wu) + at(c0 + 1, r0 + 1) * wu) * wv;
                }
                // Adding a half before the cast rounds to nearest, and the clamp keeps 255 + 0.5
                // in range.
                out[static_cast<size_t>(j) * width + i] = static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
            }
        }
        g->left = left;
        g->top = top;
        g->width = width;
        g->rows = rows;
        g->coverage = std::move(out);
    }
}

void FillTextMetrics(const DcFont& font, TEXTMETRICA* tm) {
    const FaceMetrics& m = font.face->Metrics();
    *tm = TEXTMETRICA{};
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmHeight = m.ascent + m.descent;
    // The part of the cell beyond the em: height 20 with an em of 16 gives 4. A face whose cell is
    // smaller than its em reports 0.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - EmOf(font.logFont));
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = font.logFont.lfWeight == 0 ? FW_NORMAL : font.logFont.lfWeight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font.logFont.lfItalic;
    tm->tmUnderlined = font.logFont.lfUnderline;
    tm->tmStruckOut = font.logFont.lfStrikeOut;
    // Bit 0 set means variable pitch here, as GDI has it; 2 and 4: an outline TrueType font.
    tm->tmPitchAndFamily = static_cast<uint8_t>((m.fixedPitch ? 0 : 1) | 2 | 4);
    tm->tmCharSet = font.logFont.lfCharSet;
}

// Sums advances alone, without rendering, so undecodable bytes count with the missing glyph's
// width.
int ExtentOf(FontFace& face, const char* text, int count) {
    int cx = 0;
    EachChar(text, count, [&](uint32_t cp) { cx += face.Advance(cp); });
    return cx;
}

// CP932 of a UTF-8 name cut to at most max bytes on a character boundary; empty when not CP932.
std::string Cp932Name(const std::string& utf8, size_t max) {
    std::string out;
    if (!Utf8ToCp932(utf8, &out)) return {};
    size_t keep = 0;
    // With max 31, sixteen two-byte characters (32 bytes) are cut to fifteen, 30 bytes, instead of
    // leaving half a character at the end.
    for (size_t i = 0; i < out.size();) {
        const size_t len = IsDBCSLeadByte(out[i]) && i + 1 < out.size() ? 2 : 1;
        if (i + len > max) break;
        i += len;
        keep = i;
    }
    out.resize(keep);
    return out;
}

}  // namespace

// Returns null for a missing description, a height beyond 4096 either way, or a face that will not
// open, so a registered font starts out with a usable face.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (font == nullptr || font->lfHeight < -kMaxEm || font->lfHeight > kMaxEm) return nullptr;
    auto object = std::make_unique<FontObject>();
    object->logFont = *font;
    // The caller's name may fill the whole array; the copy kept for later reopening is always
    // terminated.
    object->logFont.lfFaceName[sizeof(object->logFont.lfFaceName) - 1] = '\0';
    {
        std::lock_guard<std::mutex> lock(FontLock());
        // Taken under the same lock as the face, because FontOfDC later compares it to decide
        // whether that face is still current.
        object->generation = FontServiceGeneration();
        object->face = OpenFace(object->logFont, CurrentFontService());
    }
    if (object->face == nullptr) return nullptr;
    return RegisterFont(std::move(object));
}

bool GetTextMetricsA(HDC hdc, TEXTMETRICA* out) {
    if (out == nullptr) return false;
    std::lock_guard<std::mutex> lock(FontLock());
    DcFont font;
    if (!FontOfDC(hdc, &font)) return false;
    FillTextMetrics(font, out);
    return true;
}

uint32_t GetOutlineTextMetricsA(HDC hdc, uint32_t size, OUTLINETEXTMETRICA* out) {
    std::lock_guard<std::mutex> lock(FontLock());
    DcFont font;
    if (!FontOfDC(hdc, &font)) return 0;
    // A null buffer asks for the size needed. This comes before the size check, so the size passed
    // with it does not matter.
    if (out == nullptr) return sizeof(OUTLINETEXTMETRICA);
    if (size < sizeof(OUTLINETEXTMETRICA)) return 0;
    const FaceMetrics& m = font.face->Metrics();
    *out = OUTLINETEXTMETRICA{};
    out->otmSize = sizeof(OUTLINETEXTMETRICA);
    FillTextMetrics(font, &out->otmTextMetrics);
    out->otmEMSquare = static_cast<uint32_t>(m.unitsPerEm);
    out->otmAscent = m.typoAscent;
    out->otmDescent = m.typoDescent;
    out->otmLineGap = static_cast<uint32_t>(std::max(0, m.typoLineGap));
    out->otmMacAscent = m.ascent;
    // The face gives its descent as a positive distance below the baseline, while this field and
    // the box's bottom are measured upwards, hence the minus.
    out->otmMacDescent = -m.descent;
    out->otmrcFontBox = RECT{0, m.ascent, m.maxCharWidth, -m.descent};
    out->otmItalicAngle = font.logFont.lfItalic ? -120 : 0;
    out->otmsCharSlopeRise = 1;
    return sizeof(OUTLINETEXTMETRICA);
}

bool GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* out) {
    if (out == nullptr || count < 0 || (text == nullptr && count > 0)) return false;
    std::lock_guard<std::mutex> lock(FontLock());
    DcFont font;
    if (!FontOfDC(hdc, &font)) return false;
    const FaceMetrics& m = font.face->Metrics();
    // The width runs along the unturned baseline; neither escapement nor the extra ink of bold and
    // italic is counted.
    out->cx = ExtentOf(*font.face, text, count);
    out->cy = m.ascent + m.descent;
    return true;
}

// Answers from a one-entry cache of the last rendered glyph, then fills in the metrics and, if
// asked, packs the bits. Format 0 gives metrics only and returns 0; a null buffer or zero size
// returns the byte count needed. Failures return GDI_ERROR, and metrics are written before the
// buffer size is checked.
uint32_t GetGlyphOutlineA(HDC hdc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics, uint32_t size, void* buffer,
                          const MAT2* matrix) {
    if (metrics == nullptr || matrix == nullptr) return GDI_ERROR;
    if (format != 0 && format != GGO_BITMAP && format != GGO_GRAY4_BITMAP && format != GGO_GRAY8_BITMAP) {
        return GDI_ERROR;
    }
    const MAT2& t = *matrix;
    const int scale = t.eM11.value;
    // Only an equal whole-number enlargement of 1 to 8 on both axes is accepted: no fractions,
    // mirroring, shear or rotation.
    if (t.eM11.fract != 0 || t.eM22.fract != 0 || t.eM22.value != scale || t.eM12.value != 0 || t.eM12.fract != 0 ||
        t.eM21.value != 0 || t.eM21.fract != 0 || scale < 1 || scale > 8) {
        return GDI_ERROR;
    }
    std::lock_guard<std::mutex> lock(FontLock());
    DcFont font;
    if (!FontOfDC(hdc, &font)) return GDI_ERROR;
    // A glyph past this many pixels a side would take hundreds of megabytes.
    if (EmOf(font.logFont) * scale > kMaxGlyphPixels) return GDI_ERROR;
    // Callers ask for the size, then for the bits: the glyph rendered for the first call serves
    // the second. The face is watched, not held: faces close when their fonts go.
    struct LastGlyph {
        std::weak_ptr<FontFace> face;
        uint32_t codePoint = 0;
        int scale = 0;
        bool mono = false;
        int32_t escapement = 0;
        bool valid = false;
        GlyphImage image;
    };
    // Shared by all DCs and guarded by the font lock, which stays held while the image is read
    // below.
    static LastGlyph last;
    const uint32_t cp = CodePointOf(ch);
    const bool mono = format == GGO_BITMAP;
    const Turn turn = TurnOf(font.logFont.lfEscapement);
    // A closed face locks to null and cannot equal the DC's open one, so a new face that happens
    // to reuse its address does not match either.
    if (!(last.valid && last.face.lock() == font.face && last.codePoint == cp && last.scale == scale && last.mono == mono &&
          last.escapement == font.logFont.lfEscapement)) {
        last.valid = false;
        GlyphImage rendered;
        if (!font.face->Render(cp, scale, mono, &rendered)) return GDI_ERROR;
        // The turning and packing loops index coverage by width and rows, so a face whose buffer
        // disagrees with its box must stop here.
        if (rendered.width < 0 || rendered.rows < 0 ||
            rendered.coverage.size() != static_cast<size_t>(rendered.width) * rendered.rows) {
            return GDI_ERROR;
        }
        // The font's escapement turns the glyph about its baseline origin.
        if (turn.any) TurnGlyph(&rendered, turn, mono);
        last = LastGlyph{font.face, cp, scale, mono, font.logFont.lfEscapement, true, std::move(rendered)};
    }
    const GlyphImage& g = last.image;
    const bool blank = g.width == 0 || g.rows == 0;
    *metrics = GLYPHMETRICS{};
    // A glyph with no ink, such as a space, reports a 1 by 1 box but returns 0 bytes below.
    metrics->gmBlackBoxX = blank ? 1 : static_cast<uint32_t>(g.width);
    metrics->gmBlackBoxY = blank ? 1 : static_cast<uint32_t>(g.rows);
    metrics->gmptGlyphOrigin = POINT{g.left, g.top};
    // The advance follows the turned baseline: 10 pixels at 900 give X 0 and Y 10.
    metrics->gmCellIncX = static_cast<int16_t>(std::lround(g.advance * turn.c));
    metrics->gmCellIncY = static_cast<int16_t>(std::lround(g.advance * turn.s));
    if (format == 0 || blank) return 0;
    // Rows are padded to four bytes. A width of 33 takes 8 bytes in one-bit form; a width of 5
    // takes 8 in the grey forms, which use a byte a pixel.
    const size_t pitch =
        format == GGO_BITMAP ? static_cast<size_t>((g.width + 31) / 32) * 4 : static_cast<size_t>((g.width + 3) & ~3);
    const size_t needed = pitch * static_cast<size_t>(g.rows);
    if (buffer == nullptr || size == 0) return static_cast<uint32_t>(needed);
    if (size < needed) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, needed);
    // Coverage to grey levels, (v * n + 127) / 255, looked up.
    static const auto levelTables = [] {
        std::array<std::array<uint8_t, 256>, 2> t{};
        // Full coverage 255 gives 16 or 64, and 128 gives 8 or 32, so the scales run from 0 up to
        // and including 16 and 64.
        for (int v = 0; v < 256; ++v) {
            t[0][v] = static_cast<uint8_t>((v * 16 + 127) / 255);
            t[1][v] = static_cast<uint8_t>((v * 64 + 127) / 255);
        }
        return t;
    }();
    const uint8_t* level = levelTables[format == GGO_GRAY4_BITMAP ? 0 : 1].data();
    for (int y = 0; y < g.rows; ++y) {
        const uint8_t* from = g.coverage.data() + static_cast<size_t>(y) * g.width;
        uint8_t* row = out + pitch * y;
        if (format == GGO_BITMAP) {
            // Half coverage or more sets a bit, leftmost pixel in the highest one: x = 10 lands in
            // byte 1 as 0x20.
            for (int x = 0; x < g.width; ++x)
                if (from[x] >= 128) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else {
            for (int x = 0; x < g.width; ++x) row[x] = level[from[x]];
        }
    }
    return static_cast<uint32_t>(needed);
}

// Draws the background box first when the mode is opaque, then renders, styles, turns and paints
// one character after another along the baseline. A glyph that fails does not stop the rest; the
// call returns false at the end.
bool TextOutA(HDC hdc, int x, int y, const char* text, int count) {
    if (count < 0 || (text == nullptr && count > 0)) return false;
    std::lock_guard<std::mutex> lock(FontLock());
    DcFont font;
    if (!FontOfDC(hdc, &font)) return false;
    const TextState state = *TextStateOf(hdc);
    const FaceMetrics& m = font.face->Metrics();
    // A COLORREF has red in its low byte and PaintMask is given red in the high one: 0x0000FF
    // becomes 0xFF0000.
    const auto rgb = [](COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // (x, y) is the top left of the first cell; the escapement turns the baseline about it.
    const Turn turn = TurnOf(font.logFont.lfEscapement);
    // The baseline origin lies one ascent below the top left corner, and that offset turns too.
    // With an ascent of 14 and (100, 50), it is (100, 64) unturned and (114, 50) at 900.
    const double originX = x + m.ascent * turn.s, originY = y + m.ascent * turn.c;
    // Paints a 0/255 image whose ink box sits at (left, top above the baseline) from the origin.
    std::vector<uint8_t> mask;
    const auto paint = [&](GlyphImage& image, double atX, double atY, uint32_t colour) {
        if (turn.any) TurnGlyph(&image, turn, true);
        // Nothing to paint counts as success, so a space does not make the whole call fail.
        if (image.width <= 0 || image.rows <= 0) return true;
        mask.resize(image.coverage.size());
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = image.coverage[i] >= 128 ? 1 : 0;
        const int left = static_cast<int>(std::lround(atX)) + image.left;
        const int top = static_cast<int>(std::lround(atY)) - image.top;
        return PaintMask(hdc, left, top, image.width, image.rows, mask.data(), image.width, colour);
    };
    if (state.bkMode == OPAQUE) {
        const int cx = ExtentOf(*font.face, text, count), cy = m.ascent + m.descent;
        if (cx > 0 && cy > 0) {
            GlyphImage box;
            // With its top at the ascent, the box covers the full cell, and paint turns it about
            // the same origin as the glyphs.
            box.top = m.ascent;
            box.width = cx;
            box.rows = cy;
            box.coverage.assign(static_cast<size_t>(cx) * cy, 255);
            paint(box, originX, originY, rgb(state.bkColor));
        }
    }
    const bool bold = font.logFont.lfWeight >= 600;
    const bool italic = font.logFont.lfItalic != 0;
    double pen = 0.0;  // along the baseline
    bool drew = true;
    EachChar(text, count, [&](uint32_t cp) {
        GlyphImage g;
        // Screen y grows downwards, so moving along a counter-clockwise baseline subtracts the
        // sine part.
        const double penX = originX + pen * turn.c, penY = originY - pen * turn.s;
        if (!font.face->Render(cp, 1, true, &g) || g.coverage.size() != static_cast<size_t>(g.width) * g.rows) {
            drew = false;
            // The pen still moves by the face's advance, which keeps the following characters in
            // place.
            pen += font.face->Advance(cp);
            return;
        }
        if (g.width > 0 && g.rows > 0) {
            // Italic leans each row right by a third of its height above the baseline.
            const auto lean = [&](int row) {
                const int above = g.top - row;
                // Division by 3 rounded down on both sides of the baseline: 5 rows above gives 1,
                // 2 rows below gives -1. Plain integer division would round the lower rows towards
                // zero.
                return above >= 0 ? above / 3 : -((-above + 2) / 3);
            };
            // The bottom row leans least and the top row most. With top 9 and 12 rows, low is -1
            // and high is 3, so the image starts one pixel further left and is 4 columns wider.
            const int low = lean(g.rows - 1), high = italic ? lean(0) : low;
            const int shiftBase = italic ? low : 0;
            const int width = g.width + (bold ? 1 : 0) + (italic ? high - low : 0);
            GlyphImage ink;
            ink.left = g.left + shiftBase;
            ink.top = g.top;
            ink.width = width;
            ink.rows = g.rows;
            ink.coverage.assign(static_cast<size_t>(width) * g.rows, 0);
            for (int row = 0; row < g.rows; ++row) {
                const int shift = italic ? lean(row) - shiftBase : 0;
                // The shift runs from 0 in the bottom row to high - low in the top one, so the
                // glyph and its bold column stay inside the widened row.
                uint8_t* to = ink.coverage.data() + static_cast<size_t>(row) * width + shift;
                const uint8_t* from = g.coverage.data() + static_cast<size_t>(row) * g.width;
                for (int col = 0; col < g.width; ++col) {
                    if (from[col] >= 128) {
                        to[col] = 255;
                        // Bold repeats the ink one pixel to the right. Clear source pixels write
                        // nothing, so they cannot wipe out a column set by their left neighbour.
                        if (bold) to[col + 1] = 255;
                    }
                }
            }
            if (!paint(ink, penX, penY, rgb(state.textColor))) drew = false;
        }
        // The plain advance is used, so bold and italic text keeps the spacing of the regular
        // face.
        pen += g.advance;
    });
    return drew;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    TextState* s = TextStateOf(hdc);
    if (s == nullptr) return CLR_INVALID;
    const COLORREF old = s->textColor;
    // Dropping the top byte keeps a stored colour from being equal to CLR_INVALID, the failure
    // answer.
    s->textColor = color & 0x00FFFFFF;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    TextState* s = TextStateOf(hdc);
    if (s == nullptr) return CLR_INVALID;
    const COLORREF old = s->bkColor;
    s->bkColor = color & 0x00FFFFFF;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    TextState* s = TextStateOf(hdc);
    // An unknown mode leaves the state as it was and returns 0, the same answer as for a bad DC.
    if (s == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = s->bkMode;
    s->bkMode = mode;
    return old;
}

// Collects the list under the font lock and calls proc only after releasing it. The callback may
// then use the text calls of this file, which take the same non-recursive lock and would otherwise
// hang.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, intptr_t param, uint32_t) {
    if (TextStateOf(hdc) == nullptr || font == nullptr || proc == nullptr) return 0;
    struct Entry {
        std::string name;  // CP932
        uint8_t charset;
        bool fixed;
    };
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(FontLock());
        const std::vector<FontFamily> families = CurrentFontService().Families();
        const auto add = [&](const std::string& utf8, const FontFamily& f) {
            const std::string name = Cp932Name(utf8, 31);
            if (name.empty()) return;
            // A family is listed once per charset it covers, and a Japanese one again under its
            // '@' name for vertical text, so a single family can give three entries.
            if (f.latin) entries.push_back({name, ANSI_CHARSET, f.fixedPitch});
            if (f.japanese) {
                entries.push_back({name, SHIFTJIS_CHARSET, f.fixedPitch});
                const std::string twin = Cp932Name("@" + utf8, 31);
                if (!twin.empty()) entries.push_back({twin, SHIFTJIS_CHARSET, f.fixedPitch});
            }
        };
        for (const FontFamily& f : families) add(f.name, f);
        // The Windows faces are listed under their own names when what stands in for them is there.
        for (const FaceAlias& alias : WindowsFaceAliases()) {
            for (const FontFamily& f : families) {
                if (f.name == alias.family ||
                    std::find(f.otherNames.begin(), f.otherNames.end(), alias.family) != f.otherNames.end()) {
                    add(alias.windowsName, f);
                    break;
                }
            }
        }
    }
    const size_t faceLength = strnlen(font->lfFaceName, sizeof(font->lfFaceName));
    const std::string face(font->lfFaceName, faceLength);
    // Stays 1 when no entry passes the filters and proc is never called.
    int answer = 1;
    for (const Entry& e : entries) {
        if (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != e.charset) continue;
        // An empty face name lets all names through; otherwise the whole name must match, so a
        // plain name does not bring up its '@' twin.
        if (!face.empty() && lstrcmpiA(face.c_str(), e.name.c_str()) != 0) continue;
        ENUMLOGFONTEXA record;
        LOGFONTA& lf = record.elfLogFont;
        lf.lfHeight = -kDefaultEm;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = e.charset;
        lf.lfOutPrecision = 3;
        lf.lfClipPrecision = 2;
        lf.lfQuality = 1;
        lf.lfPitchAndFamily = e.fixed ? FIXED_PITCH : VARIABLE_PITCH;
        std::memcpy(lf.lfFaceName, e.name.data(), e.name.size());
        std::memcpy(record.elfFullName, e.name.data(), e.name.size());
        std::memcpy(record.elfStyle, "Regular", 8);
        const char* script = e.charset == SHIFTJIS_CHARSET ? "Japanese" : "Western";
        std::memcpy(record.elfScript, script, std::strlen(script) + 1);
        TEXTMETRICA tm;
        // Sizes here are nominal, the default em of 16, as no face is opened for the listing.
        tm.tmHeight = kDefaultEm;
        tm.tmWeight = FW_NORMAL;
        tm.tmCharSet = e.charset;
        tm.tmPitchAndFamily = static_cast<uint8_t>((e.fixed ? 0 : 1) | 2 | 4);
        // A zero from proc ends the listing and becomes the result; otherwise its last answer is
        // returned.
        answer = proc(&record.elfLogFont, &tm, TRUETYPE_FONTTYPE, param);
        if (answer == 0) break;
    }
    return answer;
}

}  // namespace platform
