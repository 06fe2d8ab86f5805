/*
 * Draws multi-line text with GDI, either straight into a DC or as coverage blended onto an image.
 * The setters change logFont and call Realize, which makes the GDI font and selects it into a
 * private DC that MeasureText needs. DrawToDC walks the lines and draws background, effect and
 * text in that order. The two surface methods measure first, then have a second, temporary GdiFont
 * draw into an 8-bit DIB, at four times the size when antialiased. The DIB's pixels serve as
 * coverage, coloured through gCoverageDrawing or the mask functions.
 */
#include "text_ui/fonts/GdiFont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/core/Saturate.h"
#include "graphics/DibSurface.h"
#include "graphics/Kernels.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/fonts/CoverageBlitters.h"
#include "text_ui/fonts/CoverageDrawing.h"
#include "text_ui/fonts/SoftEdge.h"

namespace pmk {

namespace {

// Passes the calls on to the free blitting functions, so that the drawing code below depends only
// on the interface and the pointer to it can be exchanged.
class Blitters final : public CoverageDrawing {
public:
    void Threshold(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                   int32_t height, int32_t pitch) override {
        BlitCoverageThreshold(image, coverage, colour, x, y, width, height, pitch, nullptr);
    }
    void Blend(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
               int32_t height, int32_t pitch, int32_t opacity) override {
        BlitCoverageBlend(image, coverage, colour, x, y, width, height, pitch, nullptr, opacity);
    }
    bool Spread(uint8_t* destination, int32_t destinationPitch, int32_t destinationRows, const uint8_t* source,
                int32_t sourcePitch, int32_t width, int32_t height, int32_t strength, int32_t radius,
                int32_t normaliser) override {
        return SpreadCoverage(destination, destinationPitch, destinationRows, source, sourcePitch, width, height,
                              strength, radius, normaliser);
    }
};

}  // namespace

// The local static is built on first use, which lets the pointer below take its address during
// start-up.
CoverageDrawing& BlitterCoverageDrawing() {
    static Blitters blitters;
    return blitters;
}

// May be set to null: DrawToSurface then returns 3, while DrawToSurfaceAlpha needs it only for an
// antialiased edge.
CoverageDrawing* gCoverageDrawing = &BlitterCoverageDrawing();

namespace {

// One line of text, measured and drawn where it lies: bytes [begin, begin + length).
struct Span {
    // Points into the caller's text and has no NUL of its own, so it must be used together with
    // length.
    const char* begin;
    int length;
    bool endedByLf;
};

// Splits at LF up to the NUL. A lead byte takes the next byte with it, unless that is the NUL,
// which stays the end.
template <typename F>
int EachLine(const char* text, F f, int32_t* characters) {
    // Lines are counted by their ends, so empty text is one empty line and "a\n" gives two, the
    // second empty. The character count leaves out the LFs and takes a double-byte pair as one.
    int lines = 0;
    int32_t count = 0;
    const char* p = text;
    const char* start = p;
    for (;;) {
        if (*p == '\0' || *p == '\n') {
            const bool lf = *p == '\n';
            f(Span{start, static_cast<int>(p - start), lf});
            ++lines;
            if (!lf) break;
            start = ++p;
            continue;
        }
        p += platform::IsDBCSLeadByte(*p) && p[1] != '\0' ? 2 : 1;
        ++count;
    }
    if (characters != nullptr) *characters = count;
    return lines;
}

// Red is in the high byte here, while a COLORREF has red in the low byte. The blitters take this
// form and GDI takes Ref's, so the two cannot be exchanged.
uint32_t Word(const Rgb& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

platform::COLORREF Ref(const Rgb& c) { return platform::RGB(c.r, c.g, c.b); }

// A temporary 8-bit DIB with its own DC and a grey ramp, cleared to 0.
bool MakeWorkDib(DibSurface* dib, int32_t width, int32_t height) {
    // Text that measures zero in either direction stops here, and the drawing method returns 2.
    if (width <= 0 || height <= 0) return false;
    return dib->Create(width, height, 8, 1) == 0 && dib->SetPalette(nullptr, 256, 0) == 0 && dib->HasDC();
}

void ClearDib(DibSurface& dib) {
    // Cleared row by row, so neither the pitch nor the row order matters. One byte is one pixel at
    // 8 bits.
    for (int32_t y = 0; y < dib.GetHeight(); ++y) std::memset(dib.GetRowPointer(y), 0, static_cast<size_t>(dib.GetWidth()));
}

int BitsOf(const ImageBase& image) {
    // An image that is not a DibSurface gives 0, so a result of 32 also proves the type.
    // DrawToSurfaceAlpha relies on that for its static_cast.
    const auto* dib = dynamic_cast<const DibSurface*>(&image);
    return dib != nullptr ? dib->GetBitsPerPixel() : 0;
}

}  // namespace

GdiFont::GdiFont() = default;

GdiFont::~GdiFont() { Release(); }

void GdiFont::Release() {
    // The DC goes first because the font is still selected into it, and GDI does not delete a font
    // that a DC holds.
    if (dc_ != nullptr) platform::DeleteDC(dc_);
    if (font_ != nullptr) platform::DeleteObject(font_);
    dc_ = nullptr;
    font_ = nullptr;
}

int GdiFont::Realize() {
    // The new font is made before the old one is touched, but a failure still releases both
    // handles, so the object is then without a font until a later Realize succeeds.
    platform::HFONT created = platform::CreateFontIndirectA(&logFont);
    if (created == nullptr) {
        Release();
        return 1;
    }
    // The DC is kept across font changes; the screen DC is borrowed only to make a compatible one.
    if (dc_ == nullptr) {
        platform::HDC screen = platform::GetDC(nullptr);
        dc_ = platform::CreateCompatibleDC(screen);
        if (screen != nullptr) platform::ReleaseDC(nullptr, screen);
    }
    if (dc_ == nullptr || platform::SelectObject(dc_, created) == nullptr) {
        platform::DeleteObject(created);
        Release();
        return -1;
    }
    // Selecting the new font has freed the old one from the DC, so it can be deleted now and not
    // earlier.
    if (font_ != nullptr) platform::DeleteObject(font_);
    font_ = created;
    return 0;
}

// A null face keeps the current name, so only size and style change.
int GdiFont::SetFont(int32_t height, bool bold, bool italic, const char* face) {
    if (face != nullptr) {
        std::strncpy(logFont.lfFaceName, face, sizeof(logFont.lfFaceName) - 1);
        // strncpy writes no NUL when the name fills the space, so the last byte is set by hand and
        // longer names are cut.
        logFont.lfFaceName[sizeof(logFont.lfFaceName) - 1] = '\0';
    }
    // A negative lfHeight asks GDI for the character height rather than the cell height. The sign
    // of the argument does not matter: 16 and -16 both store -16.
    logFont.lfHeight = -std::abs(height);
    logFont.lfItalic = italic ? 1 : 0;
    logFont.lfWeight = bold ? platform::FW_BOLD : platform::FW_NORMAL;
    return Realize();
}

int GdiFont::SetFace(const char* face) {
    if (face == nullptr) return 2;
    if (platform::lstrcmpA(face, logFont.lfFaceName) == 0) return 0;
    std::strncpy(logFont.lfFaceName, face, sizeof(logFont.lfFaceName) - 1);
    logFont.lfFaceName[sizeof(logFont.lfFaceName) - 1] = '\0';
    return Realize();
}

int GdiFont::SetHeight(int32_t height) {
    // Compared in the stored negative form, so the same size with the other sign does not rebuild
    // the font.
    if (-std::abs(height) == logFont.lfHeight) return 0;
    logFont.lfHeight = -std::abs(height);
    return Realize();
}

int GdiFont::SetBold(bool bold, bool italic) {
    logFont.lfWeight = bold ? platform::FW_BOLD : platform::FW_NORMAL;
    logFont.lfItalic = italic ? 1 : 0;
    return Realize();
}

int GdiFont::SetAngle(int32_t angle) {
    if (angle == logFont.lfEscapement && angle == logFont.lfOrientation) return 0;
    // Both fields take the same angle, so the baseline and the single characters turn together.
    logFont.lfEscapement = logFont.lfOrientation = angle;
    return Realize();
}

int GdiFont::MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY,
                         bool includeEffect, int32_t* count) {
    // Returns before anything is written, so size, the offsets and count keep the caller's values.
    if (text == nullptr || dc_ == nullptr || size == nullptr) return 0;
    int64_t width = 0, height = 0;  // many lines of a script's spacing add up past 32 bits
    const int lines = EachLine(
        text,
        [&](const Span& s) {
            platform::SIZE line;
            // A line GDI cannot measure counts as 0 x 0 and does not stop the rest.
            if (!platform::GetTextExtentPoint32A(dc_, s.begin, s.length, &line)) line = {};
            width = std::max<int64_t>(width, line.cx);
            // Spacing is added only after a line that ends in LF, so it lies between lines. Three
            // lines of 16 with spacing 4 give 48 + 8 = 56.
            height += line.cy + (s.endedByLf ? HeldLineSpacing() : 0);
        },
        count);
    // Slanted glyphs lean out past their advance width; a third of the height is added for that,
    // so height 18 adds 6.
    if (logFont.lfItalic) width += std::abs(logFont.lfHeight) / 3;
    int32_t ox = 0, oy = 0;
    if (includeEffect && effect == TextEffect::Shadow) {
        // The box grows by the shadow's distance on either side, but the offset moves only for a
        // shadow to the left or above. Shadow (-3, 2) adds 3 to the width and 2 to the height and
        // gives offsets (-3, 0).
        width += std::abs(HeldShadowX());
        height += std::abs(HeldShadowY());
        ox = std::min(0, HeldShadowX());
        oy = std::min(0, HeldShadowY());
    } else if (includeEffect && effect == TextEffect::Edge) {
        // The edge reaches one pixel out on each side, hence two more in both sizes and an offset
        // of -1.
        width += 2;
        height += 2;
        ox = oy = -1;
    }
    size->cx = SaturateToInt32(width);
    size->cy = SaturateToInt32(height);
    if (offsetX != nullptr) *offsetX = ox;
    if (offsetY != nullptr) *offsetY = oy;
    return lines;
}

// Draws with this object's font into any DC. The DC's former font is put back at the end, but its
// text colour and background mode stay changed.
int GdiFont::DrawToDC(platform::HDC dc, int32_t x, int32_t y, const char* text) {
    if (font_ == nullptr || text == nullptr) return 1;
    platform::HGDIOBJ previous = platform::SelectObject(dc, font_);
    int32_t k = 0x10000, s = 0;
    const bool turned = RotationOf(logFont.lfEscapement, &k, &s);
    const int32_t step = std::abs(logFont.lfHeight) + HeldLineSpacing();
    // The step down to the next line is turned with the text. The product is taken in 64 bits
    // before the 16.16 shift: step 20 with s = 0x8000 gives stepX = -10.
    const int32_t stepX = turned ? static_cast<int32_t>(-(int64_t{step} * s) >> 16) : 0;
    const int32_t stepY = turned ? static_cast<int32_t>((int64_t{step} * k) >> 16) : step;
    int32_t sx = HeldShadowX(), sy = HeldShadowY();
    if (turned) {
        // The shadow offset turns by the same angle, so the shadow stays on the same side of the
        // glyphs.
        sx = static_cast<int32_t>((int64_t{k} * HeldShadowX() - int64_t{s} * HeldShadowY()) >> 16);
        sy = static_cast<int32_t>((int64_t{s} * HeldShadowX() + int64_t{k} * HeldShadowY()) >> 16);
    }
    // With an effect, each line is drawn several times, and in OPAQUE mode a later pass would wipe
    // out the earlier ones. The background is therefore filled once per line as a box and the text
    // drawn transparently. Turned text gets no box, since FillRect can only fill an upright one.
    const bool paintBox = !transparentBackground && effect != TextEffect::None && !turned;
    if (transparentBackground || effect != TextEffect::None) {
        platform::SetBkMode(dc, platform::TRANSPARENT);
    } else {
        platform::SetBkMode(dc, platform::OPAQUE);
        platform::SetBkColor(dc, Ref(background));
    }
    // Pens walk from a script's place: kept wide, each line placed held to the range.
    int64_t penX = x, penY = y;
    EachLine(
        text,
        [&](const Span& line) {
            if (paintBox) {
                // The line's box, widened to where its shadow or edge reaches.
                platform::SIZE extent;
                platform::GetTextExtentPoint32A(dc, line.begin, line.length, &extent);
                int64_t left = penX, top = penY, right = penX + extent.cx, bottom = penY + extent.cy;
                // Only the side the shadow falls on moves: shadow (-3, 2) takes left down by 3 and
                // bottom up by 2.
                if (effect == TextEffect::Shadow) {
                    (HeldShadowX() < 0 ? left : right) += HeldShadowX();
                    (HeldShadowY() < 0 ? top : bottom) += HeldShadowY();
                } else {
                    --left, --top, ++right, ++bottom;
                }
                if (logFont.lfItalic) right += std::abs(logFont.lfHeight) / 3;
                const platform::RECT r{HeldTextNumber(left), HeldTextNumber(top), HeldTextNumber(right),
                                       HeldTextNumber(bottom)};
                platform::HBRUSH brush = platform::CreateSolidBrush(Ref(background));
                platform::FillRect(dc, &r, brush);
                platform::DeleteObject(static_cast<platform::HGDIOBJ>(brush));
            }
            // The effect is drawn before the text, so the text colour covers it where they
            // overlap.
            if (effect != TextEffect::None) {
                platform::SetTextColor(dc, Ref(effectColor));
                if (effect == TextEffect::Shadow) {
                    platform::TextOutA(dc, HeldTextNumber(penX + sx), HeldTextNumber(penY + sy), line.begin,
                                       line.length);
                } else {
                    // The line is drawn at its eight neighbouring places; the text pass then
                    // covers the middle and leaves a one-pixel outline.
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (dx != 0 || dy != 0)
                                platform::TextOutA(dc, HeldTextNumber(penX + dx), HeldTextNumber(penY + dy), line.begin,
                                                   line.length);
                }
            }
            platform::SetTextColor(dc, Ref(textColor));
            platform::TextOutA(dc, HeldTextNumber(penX), HeldTextNumber(penY), line.begin, line.length);
            penX += stepX;
            penY += stepY;
        },
        nullptr);
    // Leaving font_ selected in the caller's DC would keep Release from deleting it.
    if (previous != nullptr) platform::SelectObject(dc, previous);
    return 0;
}

namespace {

// A place from a script moved by a text offset, held to the 32-bit range: text
// far off the picture draws nothing either way.
int32_t Shifted(int32_t place, int64_t by) { return SaturateToInt32(place + by); }

}  // namespace

// Colours are laid down in the order background, effect, text. The background is filled before the
// work DIB is made, so it may already be painted when 2 or 3 is returned.
int GdiFont::DrawToSurface(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT*) {
    if (font_ == nullptr || image.GetBits() == nullptr || text == nullptr) return 1;
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    // Measured with the effect included, so w and h cover shadow or edge as well, and ox and oy
    // say how far the box starts left of and above (x, y).
    MeasureText(text, &size, &ox, &oy, true, nullptr);
    const int32_t w = size.cx, h = size.cy;
    const Rect box{Shifted(x, ox), Shifted(y, oy), Shifted(x, int64_t{ox} + w), Shifted(y, int64_t{oy} + h)};
    if (out != nullptr) *out = box;
    if (!transparentBackground) {
        if (auto* dib = dynamic_cast<DibSurface*>(&image)) dib->FillRect(background.r, background.g, background.b, &box, nullptr);
    }
    const bool smooth = antialias != 0;
    // A separate font leaves this one's handles and size untouched. It starts with no effect and a
    // transparent background, so only glyph pixels are written to the DIB.
    GdiFont work;
    work.logFont = logFont;
    work.lineSpacing = HeldLineSpacing();
    DibSurface dib;
    if (!MakeWorkDib(&dib, smooth ? 4 * w : w, smooth ? 4 * h : h)) return 2;
    if (gCoverageDrawing == nullptr) return 3;
    if (smooth) {
        // Height and spacing are scaled together, or the lines would drift apart from the measured
        // box after the reduction.
        work.logFont.lfHeight = -4 * std::abs(logFont.lfHeight);
        work.lineSpacing = HeldLineSpacing() * 4;
        work.textColor = Rgb{15, 15, 15};
        if (work.Realize() != 0 || work.DrawToDC(dib.GetDC(), 0, 0, text) != 0) return 3;
        ReduceCoverage4x4(dib.GetBits(), dib.GetPitch(), w, h);
        // The reduced picture lies in the DIB's own buffer at the DIB's pitch, which belongs to a
        // row of 4 * w, so pitch must be passed along and not taken as w.
        const uint8_t* coverage = dib.GetBits();
        const int32_t pitch = dib.GetPitch();
        if (effect == TextEffect::Edge) {
            std::vector<uint8_t> edge;
            edge.resize(static_cast<size_t>(w) * h, 0);
            // Measuring added 2 to each size for the edge, so w - 2 by h - 2 is the text alone,
            // and spreading it by radius 1 fills the box again. A text of 40 x 16 is spread into
            // 42 x 18.
            if (w < 2 || h < 2 || !gCoverageDrawing->Spread(edge.data(), w, h, coverage, pitch, w - 2, h - 2, 512, 1, 6553)) {
                return 2;
            }
            gCoverageDrawing->Blend(image, edge.data(), Word(effectColor), Shifted(x, ox), Shifted(y, oy), w, h, w,
                                    255);
        } else if (effect == TextEffect::Shadow) {
            // The shadow reuses the text's coverage at a moved place, so the glyphs are rendered
            // only once.
            gCoverageDrawing->Blend(image, coverage, Word(effectColor), Shifted(x, HeldShadowX()),
                                    Shifted(y, HeldShadowY()), w, h, pitch, 255);
        }
        gCoverageDrawing->Blend(image, coverage, Word(textColor), x, y, w, h, pitch, 255);
        return 0;
    }
    work.textColor = Rgb{255, 255, 255};
    if (effect == TextEffect::Edge) {
        work.effect = TextEffect::Edge;
        work.effectColor = Rgb{255, 255, 255};
        // Drawing at (-ox, -oy), here (1, 1), makes room for the copies to the left and above,
        // which would otherwise be cut off at the DIB's border.
        if (work.Realize() != 0 || work.DrawToDC(dib.GetDC(), -ox, -oy, text) != 0) return 3;
        gCoverageDrawing->Threshold(image, dib.GetBits(), Word(effectColor), Shifted(x, ox), Shifted(y, oy), w, h,
                                    dib.GetPitch());
        // Edge and text are both white in the DIB and cannot be told apart there, so the text is
        // rendered again alone for its own colour. The font itself is unchanged and needs no
        // second Realize.
        ClearDib(dib);
        work.effect = TextEffect::None;
        if (work.DrawToDC(dib.GetDC(), 0, 0, text) != 0) return 3;
    } else if (work.Realize() != 0 || work.DrawToDC(dib.GetDC(), 0, 0, text) != 0) {
        return 3;
    }
    if (effect == TextEffect::Shadow) {
        gCoverageDrawing->Threshold(image, dib.GetBits(), Word(effectColor), Shifted(x, HeldShadowX()),
                                    Shifted(y, HeldShadowY()), w, h, dib.GetPitch());
    }
    gCoverageDrawing->Threshold(image, dib.GetBits(), Word(textColor), x, y, w, h, dib.GetPitch());
    return 0;
}

// Replaces the colour and alpha of the text's box instead of blending onto what was there. Colours
// are written first over the whole box, then the coverage of text and effect together becomes the
// alpha. The background colour plays no part.
int GdiFont::DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                                platform::POINT*) {
    if (font_ == nullptr || image.GetBits() == nullptr || text == nullptr || BitsOf(image) != 32) return 1;
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    MeasureText(text, &size, &ox, &oy, true, nullptr);
    const int32_t w = size.cx, h = size.cy;
    const Rect box{Shifted(x, ox), Shifted(y, oy), Shifted(x, int64_t{ox} + w), Shifted(y, int64_t{oy} + h)};
    if (out != nullptr) *out = box;
    const bool smooth = antialias != 0;
    // All sizes and positions in the work DIB are multiplied by f, so one path serves both the
    // antialiased and the plain case.
    const int32_t f = smooth ? 4 : 1;
    GdiFont work;
    work.logFont = logFont;
    work.logFont.lfHeight = -f * std::abs(logFont.lfHeight);
    work.lineSpacing = HeldLineSpacing() * f;
    work.textColor = smooth ? Rgb{15, 15, 15} : Rgb{255, 255, 255};
    DibSurface dib;
    if (!MakeWorkDib(&dib, f * w, f * h)) return 2;
    if (work.Realize() != 0) return 2;
    const auto render = [&](int32_t px, int32_t py) {
        // The result can be ignored: DrawToDC fails only without a font or text, and both have
        // been checked by now.
        work.DrawToDC(dib.GetDC(), px * f, py * f, text);
        if (smooth) ReduceCoverage4x4(dib.GetBits(), dib.GetPitch(), w, h);
    };
    render(0, 0);
    // The 32-bit test at the top has already proved that the image is a DibSurface.
    auto& target = static_cast<DibSurface&>(image);
    uint8_t* pixels = image.GetBits();
    const int32_t iw = image.GetWidth(), ih = image.GetHeight(), ipitch = image.GetPitch();
    const auto fillBox = [&](const Rgb& c) { target.FillRect(c.r, c.g, c.b, &box, nullptr); };
    if (effect == TextEffect::Edge) {
        // Filling the whole box with the edge colour gives half-covered outer pixels that colour
        // too, so no old picture colour shows through their alpha.
        fillBox(effectColor);
        BlendColorThroughMask(x, y, textColor.r, textColor.g, textColor.b, pixels, iw, ih, ipitch, dib.GetBits(), w, h,
                              dib.GetPitch());
        // The antialiased edge gets its alpha by spreading the text's coverage and is finished
        // here. The plain one renders again with the edge effect and goes on to the common copy
        // below.
        if (smooth) {
            std::vector<uint8_t> edge(static_cast<size_t>(w) * h, 0);
            if (gCoverageDrawing == nullptr || w < 2 || h < 2 ||
                !gCoverageDrawing->Spread(edge.data(), w, h, dib.GetBits(), dib.GetPitch(), w - 2, h - 2, 512, 1, 6553)) {
                return 3;
            }
            CopyCoverageToAlpha(image, edge.data(), box.left, box.top, w, h, w);
            return 0;
        }
        ClearDib(dib);
        work.effect = TextEffect::Edge;
        work.effectColor = Rgb{255, 255, 255};
        render(-ox, -oy);
    } else if (effect == TextEffect::Shadow) {
        fillBox(textColor);
        FillColorThroughMask(Shifted(x, HeldShadowX()), Shifted(y, HeldShadowY()), effectColor.r, effectColor.g,
                             effectColor.b, pixels, iw, ih, ipitch, dib.GetBits(), w, h, dib.GetPitch());
        BlendColorThroughMask(x, y, textColor.r, textColor.g, textColor.b, pixels, iw, ih, ipitch, dib.GetBits(), w, h,
                              dib.GetPitch());
        ClearDib(dib);
        // The alpha needs text and shadow as one shape, so both are drawn in the same value. The
        // shadow is scaled with f: for shadow -3 at f = 4, the text starts at 12 and its shadow at
        // 12 - 12 = 0, the DIB's left border.
        work.effect = TextEffect::Shadow;
        work.effectColor = work.textColor;
        work.shadowX = HeldShadowX() * f;
        work.shadowY = HeldShadowY() * f;
        render(-ox, -oy);
    } else {
        // The coverage of the first render is still in the DIB, so only the colour has to be set.
        fillBox(textColor);
    }
    CopyCoverageToAlpha(image, dib.GetBits(), box.left, box.top, w, h, dib.GetPitch());
    return 0;
}

void CopyCoverageToAlpha(ImageBase& image, const uint8_t* coverage, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t pitch) {
    // Clipping at the left or top also moves the start in the coverage: x = -3 begins three bytes
    // into each row.
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t right = std::min(image.GetWidth(), Shifted(x, width)),
                  bottom = std::min(image.GetHeight(), Shifted(y, height));
    if (left >= right || top >= bottom || image.GetBits() == nullptr) return;
    const uint8_t* from = coverage + static_cast<ptrdiff_t>(top - y) * pitch + (left - x);
    uint8_t* to = image.GetRowPointer(top) + static_cast<ptrdiff_t>(left) * 4;
    const int32_t n = right - left;
    // The kernel gets the gap from a row's end to the next row's start, not the pitch: 10 pixels
    // in an image pitch of 256 leave 216.
    KernelAlphaFrom8(to, from, image.GetPitch() - n * 4, pitch - n, n, bottom - top);
}

}  // namespace pmk
