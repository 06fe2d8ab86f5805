#pragma once
// The one seam between the GDI font calls and the host's fonts. The real
// service sits on FreeType, fontconfig and HarfBuzz; tests install a fake of
// box glyphs. What every service keeps to:
// - The em is |lfHeight| pixels (cell heights are never asked for).
// - Metrics come from the OS/2 table: tmAscent/tmDescent from usWinAscent and
//   usWinDescent, otmAscent = sTypoAscender, otmDescent = sTypoDescender,
//   otmLineGap = sTypoLineGap, all scaled to the em and rounded.
// - Advances are whole pixels; a text extent is the sum of the advances along
//   the baseline, nothing kerned or shaped between characters.
// - Text is CP932 and reaches the service as code points (platform/text).
// - Coverage is the host's normal anti-aliased rendering, 0..255; a grey
//   format of n levels stores (v * n + 127) / 255. A 1-bit glyph comes from
//   the monochrome rendering.
// - A glyph buffer is exactly pitch x rows bytes.
// - A vertical face ('@') gives two-byte characters their 'vert' form, turned
//   90 degrees counter-clockwise about the em box's centre.
// Glyphs are never emboldened or slanted here: callers synthesise both.
// Every call is made with FontLock() held, so a service needs no lock of its own.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct FontRequest {
    std::string face;  // UTF-8, without the '@'; empty: the best Japanese face
    int em = 16;       // pixels
    bool vertical = false;
};

struct FaceMetrics {
    int ascent = 0;   // tmAscent
    int descent = 0;  // tmDescent
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int typoAscent = 0;   // otmAscent
    int typoDescent = 0;  // otmDescent (negative below the baseline)
    int typoLineGap = 0;
    int unitsPerEm = 0;
    bool fixedPitch = false;
    std::string family;  // UTF-8, the name the face was found under
};

// A rendered glyph: coverage bytes, rows top-down, width bytes a row.
struct GlyphImage {
    int left = 0;    // ink's left edge from the pen
    int top = 0;     // ink's top edge above the baseline
    int width = 0;   // 0 for a glyph without ink
    int rows = 0;
    int advance = 0;  // pixels along the baseline
    std::vector<uint8_t> coverage;  // width x rows; 0 or 255 when monochrome
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FaceMetrics& Metrics() const = 0;
    // The advance of a code point at the face's em; the missing glyph's when the face lacks it.
    virtual int Advance(uint32_t codePoint) = 0;
    // The glyph at em x scale pixels; false when it cannot be rendered.
    virtual bool Render(uint32_t codePoint, int scale, bool mono, GlyphImage* out) = 0;
};

struct FontFamily {
    std::string name;  // UTF-8; the Japanese name where the face has one
    bool fixedPitch = false;
    bool japanese = false;  // covers charset 128
    bool latin = true;      // covers charset 0
    std::vector<std::string> otherNames;  // UTF-8, the family's names in other languages
};

class FontService {
public:
    virtual ~FontService() = default;
    // Null only when no usable font exists at all.
    virtual std::shared_ptr<FontFace> Open(const FontRequest& request) = 0;
    virtual std::vector<FontFamily> Families() = 0;
};

// A Windows face name (UTF-8) and the family standing in for it.
struct FaceAlias {
    const char* windowsName;
    const char* family;
};
// The Windows Japanese faces, in their Japanese and ASCII spellings.
const std::vector<FaceAlias>& WindowsFaceAliases();
// The family for a face name (UTF-8, no '@'): an alias's family, else the name itself.
std::string ResolveFaceAlias(const std::string& face);

// The lock every font call holds while it talks to the service: dialogs
// measure on the window thread while the game draws on its own.
std::mutex& FontLock();
// The service in use (call with FontLock() held): the installed one, else the host's, created on first use.
FontService& CurrentFontService();
// Installs a service (null: back to the host's); the caller keeps it alive while installed.
void SetFontService(FontService* service);
// Counts installations (call with FontLock() held): faces opened before the last one are opened again.
uint64_t FontServiceGeneration();
// The host's service on FreeType, fontconfig and HarfBuzz.
std::unique_ptr<FontService> CreateHostFontService();

}  // namespace platform
