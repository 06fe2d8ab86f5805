#pragma once
// Fonts on device contexts, over the font service (FontService.h pins the
// metrics, extents and glyph formats). Text is CP932; a lead byte without its
// trail byte is a one-byte missing glyph. A font is created for any face: the
// Windows Japanese faces map to the IPA fonts, any other face (and "") to the
// best Japanese match, and creation fails only without a usable font or with
// |lfHeight| above 4096. A face beginning with '@' writes vertically.
#include <cstdint>

#include "platform/gdi/Gdi.h"

namespace platform {

using HFONT = GdiObject*;
using COLORREF = uint32_t;  // 0x00BBGGRR

struct LOGFONTA {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 0;
    int32_t tmDigitizedAspectY = 0;
    uint8_t tmFirstChar = 0;
    uint8_t tmLastChar = 0;
    uint8_t tmDefaultChar = 0;
    uint8_t tmBreakChar = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};
static_assert(sizeof(TEXTMETRICA) == 56);

// The name pointers of the original layout are byte offsets here, 32 bits each.
struct OUTLINETEXTMETRICA {
    uint32_t otmSize = 0;
    TEXTMETRICA otmTextMetrics;
    uint8_t otmFiller = 0;
    uint8_t otmPanoseNumber[10] = {};
    uint32_t otmfsSelection = 0;
    uint32_t otmfsType = 0;
    int32_t otmsCharSlopeRise = 0;
    int32_t otmsCharSlopeRun = 0;
    int32_t otmItalicAngle = 0;
    uint32_t otmEMSquare = 0;
    int32_t otmAscent = 0;
    int32_t otmDescent = 0;
    uint32_t otmLineGap = 0;
    uint32_t otmsCapEmHeight = 0;
    uint32_t otmsXHeight = 0;
    RECT otmrcFontBox{};
    int32_t otmMacAscent = 0;
    int32_t otmMacDescent = 0;
    uint32_t otmMacLineGap = 0;
    uint32_t otmusMinimumPPEM = 0;
    POINT otmptSubscriptSize{};
    POINT otmptSubscriptOffset{};
    POINT otmptSuperscriptSize{};
    POINT otmptSuperscriptOffset{};
    uint32_t otmsStrikeoutSize = 0;
    int32_t otmsStrikeoutPosition = 0;
    int32_t otmsUnderscoreSize = 0;
    int32_t otmsUnderscorePosition = 0;
    uint32_t otmpFamilyName = 0;
    uint32_t otmpFaceName = 0;
    uint32_t otmpStyleName = 0;
    uint32_t otmpFullName = 0;
};
static_assert(sizeof(OUTLINETEXTMETRICA) == 212);

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

struct FIXED {
    uint16_t fract = 0;
    int16_t value = 0;
};

struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
};

struct GLYPHMETRICS {
    uint32_t gmBlackBoxX = 0;
    uint32_t gmBlackBoxY = 0;
    POINT gmptGlyphOrigin{};  // the ink's top left from the pen, y up
    int16_t gmCellIncX = 0;
    int16_t gmCellIncY = 0;
};

struct ENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    char elfFullName[64] = {};
    char elfStyle[32] = {};
    char elfScript[32] = {};
};

using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, uint32_t fontType, intptr_t param);

inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;
inline constexpr uint32_t TRUETYPE_FONTTYPE = 4;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr uint32_t GGO_BITMAP = 1;
inline constexpr uint32_t GGO_GRAY4_BITMAP = 5;
inline constexpr uint32_t GGO_GRAY8_BITMAP = 6;
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t{g} << 8 | uint32_t{b} << 16; }

HFONT CreateFontIndirectA(const LOGFONTA* font);
// Selecting a font into a DC (any kind) goes through SelectObject; DeleteObject refuses a font
// that a DC has selected. A DC starts with a 16-pixel stock font, which SelectObject hands back
// and which cannot be deleted; selecting it back lets go of the DC's font.
bool GetTextMetricsA(HDC hdc, TEXTMETRICA* out);
// The bytes written (212), or 0; with out null, the size needed.
uint32_t GetOutlineTextMetricsA(HDC hdc, uint32_t size, OUTLINETEXTMETRICA* out);
bool GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* out);
// GGO_BITMAP (1-bit rows padded to 32 bits) or GGO_GRAY4/8_BITMAP (bytes 0..16 or 0..64, rows
// padded to 32 bits) of the character (a two-byte CP932 code as lead << 8 | trail), under a MAT2
// scaling both axes by a whole factor 1..8. The size needed when buffer is null or size 0, else
// the bytes written; GDI_ERROR on failure, a short buffer or an em x factor past 8192 pixels.
// Bold and italic are not applied; the font's escapement (tenths of a degree, counter-clockwise)
// turns the glyph about its baseline origin, and gmCellIncX/Y carry the turned advance (y up).
uint32_t GetGlyphOutlineA(HDC hdc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics, uint32_t size, void* buffer,
                          const MAT2* matrix);
// Draws with the cell's top left at (x, y): 1-bit glyphs in the text colour (alpha 0 on 32-bit
// targets, the nearest palette index on 8-bit ones), bold and italic synthesised, and with OPAQUE
// the extent's cx x tmHeight filled in the background colour first. The escapement turns the line
// (glyphs, baseline and the OPAQUE box) about (x, y).
bool TextOutA(HDC hdc, int x, int y, const char* text, int count);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
// Calls proc for each (family, charset) matching font's lfCharSet (DEFAULT_CHARSET: all) and
// face (empty: all), with an ENUMLOGFONTEXA behind the LOGFONTA; stops when proc returns 0.
// Returns proc's last answer, 1 when none was called.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, intptr_t param, uint32_t flags);

}  // namespace platform
