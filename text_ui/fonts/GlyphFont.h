#pragma once
// The font most text goes through: each character rasterised once into an
// 8-bit coverage glyph, kept in a least-recently-used cache, and composited
// onto images by the coverage blitters: plain, shadowed or edged, one colour
// or a top-to-bottom gradient, at any angle (2700 with an '@' face writes
// vertically), with picture glyphs from an ImageGlyphSet for the '@' codes.
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "graphics/GradientTable.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/GlyphBitmap.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

class ImageGlyphSet;

// One step through a drawn string. A byte 0x81-0x9F or 0xE0-0xFC leads a
// two-byte character (alone when the NUL follows it: the NUL stays the end);
// LF starts a new line; "@@" is one '@'; '@' and up to seven decimal digits
// is picture glyph n (no digit: picture 0); any other byte is a character.
struct TextCode {
    enum Kind { End, NewLine, Character, Picture };
    Kind kind = End;
    uint32_t code = 0;  // a two-byte character as lead x 256 + trail
};
// Reads the code at *p and moves *p past it (not past the NUL).
TextCode ReadTextCode(const char** p);
// Characters as the text codes read them, LF included; 0 for null or "".
int32_t CountTextCharacters(const char* text);

// Most glyphs a new font keeps (low 16 bits); 0 turns caching off.
extern uint32_t gGlyphCacheLimit;

using GlyphRef = std::shared_ptr<const GlyphBitmap>;

// Glyphs by key, most recently used first. A glyph is shared: whoever still
// holds one it evicts keeps it alive.
class GlyphCacheMap {
public:
    // The glyph under key, made most recent; null when absent.
    GlyphRef Find(uint64_t key);
    // Stores the glyph as most recent (an entry of that key only moves up).
    void Insert(uint64_t key, GlyphRef glyph);
    // Drops least recent entries until at most limit are left.
    void EvictTo(size_t limit);
    void Clear();
    size_t Count() const { return order_.size(); }

private:
    struct Entry {
        uint64_t key;
        GlyphRef glyph;
    };
    std::list<Entry> order_;  // front: most recent
    std::unordered_map<uint64_t, std::list<Entry>::iterator> index_;
};

class GlyphFont : public FontBase, public BlendedTextFont {
public:
    GlyphFont();
    ~GlyphFont() override;

    int GetKind() const override { return 1; }
    void Release() override;
    // Face (emptying the cache), height, bold and italic, then Realize's code.
    int SetFont(int32_t height, bool bold, bool italic, const char* face) override;
    // 0; 1 the companion font cannot be created; 2 the font cannot be created; -1 any other
    // failure. Every handle is released on failure.
    int Realize() override;
    // 3 for null; 0 when the same; else Realize's code.
    int SetFace(const char* face) override;
    int SetHeight(int32_t height) override;
    int SetBold(bool bold, bool italic) override;
    int SetAngle(int32_t angle) override;
    // 0 one-bit glyphs, 1 17 grey levels, 2 (and above) 65 levels.
    void SetAntialias(uint8_t mode) override;
    // Unrotated metrics; 0 without text or font, else the number of lines.
    int MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY, bool includeEffect,
                    int32_t* count) override;
    // Each: 0, or 1 without font, text or pixels (DrawToSurfaceAlpha also on an image that
    // is not 32-bit). out: the union of the boxes drawn; end: the pen after the last character.
    int DrawToSurface(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                      platform::POINT* end) override;
    int DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                           platform::POINT* end) override;
    // Source-over onto 32-bit images (others: nothing drawn, still 0).
    int DrawTextBlended(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT* end);
    int DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, Rect* out) override;

    // 0, or GradientTable::Build's code (the gradient then off).
    int SetGradient(bool enable, uint32_t top, uint32_t bottom, bool rebuild);
    void SetEdgeParameters(int32_t strength, int32_t radius);
    void SetCacheLimit(uint32_t limit);
    // ImageGlyphSet::Load's code; the set is made on first use.
    int LoadImageGlyphs(const char* file, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags);
    int LoadImageGlyphsMemory(const void* bytes, uint32_t size, int32_t count, int32_t cellWidth, int32_t cellHeight,
                              int flags);

    // The glyph of a character or picture (its edge variant with edge), through the cache;
    // null when it cannot be had.
    GlyphRef GetGlyph(const TextCode& code, bool edge);
    // The pen movement of a character with the font's metrics (bold included), unrotated.
    int32_t CharacterExtent(uint32_t code);

    size_t CachedGlyphs() const { return cache_.Count(); }
    uint32_t CacheLimit() const { return cacheLimit_; }
    int32_t EdgeStrength() const { return edgeStrength_; }
    int32_t EdgeRadius() const { return edgeRadius_; }
    int32_t EdgeNormaliser() const { return edgeNormaliser_; }
    bool GradientEnabled() const { return gradientEnabled_; }
    uint32_t GradientTop() const { return gradientTop_; }
    uint32_t GradientBottom() const { return gradientBottom_; }
    const GradientTable& GradientStrip() const { return gradient_; }
    ImageGlyphSet* ImageGlyphs() const { return imageGlyphs_; }
    platform::POINT AscentOffset() const { return platform::POINT{ascentX_, ascentY_}; }
    platform::HFONT GetFontHandle() const { return font_; }

private:
    enum class Pass { Surface, Blended };
    int Draw(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT* end, Pass pass);
    GlyphRef Rasterise(uint32_t code, bool edge);
    void EmptyCache();
    int Height() const;
    uint8_t Mode() const { return antialias > 2 ? 2 : antialias; }
    bool Bold() const { return logFont.lfWeight > 699; }
    void ReleaseCompanion();

    GlyphCacheMap cache_;
    uint32_t cacheLimit_ = 0;
    ImageGlyphSet* imageGlyphs_ = nullptr;
    uint32_t gradientTop_ = 0xFFFFFF;
    uint32_t gradientBottom_ = 0;
    GradientTable gradient_;
    bool gradientEnabled_ = false;
    platform::HFONT companionFont_ = nullptr;
    platform::HDC companionDc_ = nullptr;
    int32_t edgeStrength_ = 1024;
    int32_t edgeRadius_ = 2;
    int32_t edgeNormaliser_ = 1872;
    int32_t ascentX_ = 0;
    int32_t ascentY_ = 0;
};

}  // namespace pmk
