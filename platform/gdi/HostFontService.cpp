// The host's fonts: fontconfig finds them, FreeType renders them, HarfBuzz
// finds the vertical forms.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/gdi/FontService.h"

namespace platform {

namespace {

// An opened font file, shared by every size of it.
struct LoadedFace {
    // Owned here, as is the shaper. The shaper holds its own reference on the face, so
    // FT_Done_Face below drops only the one taken by FT_New_Face, and FreeType closes the file
    // when both are gone.
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    bool fixedPitch = false;
    std::string family;

    ~LoadedFace() {
        if (shaper != nullptr) hb_font_destroy(shaper);
        if (face != nullptr) FT_Done_Face(face);
    }
};

// Font units to pixels at the given em, rounded to nearest with halves away from zero, so that a
// value and its negative scale alike: 250 units at em 10 of 1000 per em is 2.5 and gives 3, and
// -250 gives -3. The product is formed in 64 bits because long may have only 32.
int Scale(long units, int em, int unitsPerEm) {
    const long long v = static_cast<long long>(units) * em;
    const long long half = unitsPerEm / 2;
    return static_cast<int>(v >= 0 ? (v + half) / unitsPerEm : -((-v + half) / unitsPerEm));
}

// A two-byte CP932 character (halfwidth katakana are one byte).
bool TwoByte(uint32_t cp) { return cp >= 0x100 && !(cp >= 0xFF61 && cp <= 0xFF9F); }

// One size of a LoadedFace, upright or for vertical text. Metrics are worked out once, from font
// units. The FT_Face is shared with other sizes, so nothing here may count on the pixel size or
// glyph slot that an earlier call left in it.
class HostFace final : public FontFace {
public:
    HostFace(std::shared_ptr<LoadedFace> loaded, int em, bool vertical)
        : loaded_(std::move(loaded)), em_(em), vertical_(vertical) {
        FT_Face f = loaded_->face;
        // Every scaling divides by this, so it is kept at 1 or more.
        const int upem = std::max<int>(1, f->units_per_EM);
        metrics_.unitsPerEm = upem;
        metrics_.family = loaded_->family;
        metrics_.fixedPitch = loaded_->fixedPitch;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        // FreeType's descender is negative below the baseline while usWinDescent is a positive
        // distance, hence the sign change. The typo descent keeps its sign. These values stand
        // when the font has no usable OS/2 table.
        long winAscent = f->ascender, winDescent = -f->descender;
        long typoAscent = f->ascender, typoDescent = f->descender, typoGap = 0, average = 0;
        // Version 0xFFFF is FreeType's mark for a missing OS/2 table. The average width then stays
        // 0.
        if (os2 != nullptr && os2->version != 0xFFFF) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
            typoAscent = os2->sTypoAscender;
            typoDescent = os2->sTypoDescender;
            typoGap = os2->sTypoLineGap;
            average = os2->xAvgCharWidth;
        }
        metrics_.ascent = Scale(winAscent, em, upem);
        metrics_.descent = Scale(winDescent, em, upem);
        metrics_.typoAscent = Scale(typoAscent, em, upem);
        metrics_.typoDescent = Scale(typoDescent, em, upem);
        metrics_.typoLineGap = Scale(typoGap, em, upem);
        if (hhea != nullptr) {
            // What the hhea line height has beyond the Windows ascent and descent. With gap 90,
            // ascender 880, descender -120 and Windows values 860 and 140, that is 1090 - 1000 =
            // 90 units, or 2 pixels at em 20 of 1000 per em. A taller Windows cell would make it
            // negative, so it stops at 0.
            const long extra = hhea->Line_Gap + hhea->Ascender - hhea->Descender - (winAscent + winDescent);
            metrics_.externalLeading = std::max(0, Scale(extra, em, upem));
        }
        metrics_.aveCharWidth = Scale(average, em, upem);
        metrics_.maxCharWidth = Scale(f->bbox.xMax - f->bbox.xMin, em, upem);
        // Left in font units, since Render needs it at other pixel sizes than em_: 880 and -120
        // give 380.
        centreY_ = (typoAscent + typoDescent) / 2;
    }

    const FaceMetrics& Metrics() const override { return metrics_; }

    // Asks for the width in font units, so neither hinting nor the size last set on the shared
    // face can affect it. A character the font lacks gets the width of glyph 0, and a FreeType
    // error gives 0.
    int Advance(uint32_t codePoint) override {
        FT_Fixed units = 0;
        if (FT_Get_Advance(loaded_->face, GlyphOf(codePoint), FT_LOAD_NO_SCALE, &units) != 0) return 0;
        return Scale(static_cast<long>(units), em_, metrics_.unitsPerEm);
    }

    // Draws one glyph as one coverage byte per pixel, 0 to 255. Use out only when this returns
    // true: an unexpected pixel format is found after its fields have been filled in.
    bool Render(uint32_t codePoint, int scale, bool mono, GlyphImage* out) override {
        FT_Face f = loaded_->face;
        // The glyph is drawn scale times larger, and left, top and advance come out in those
        // larger pixels. Em 16 at scale 4 is drawn at 64; a scale below 1 counts as 1.
        const int px = em_ * std::max(1, scale);
        // Set on every call, because another size may have used the same face since.
        if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px)) != 0) return false;
        const FT_UInt glyph = GlyphOf(codePoint);
        // Embedded bitmaps are skipped so that scalable glyphs arrive as outlines, which the turn
        // below needs.
        const FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(f, glyph, load) != 0) return false;
        FT_GlyphSlot slot = f->glyph;
        if (vertical_ && TwoByte(codePoint) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Turned a quarter counter-clockwise about the em box's centre (26.6 pixels).
            const FT_Pos cx = static_cast<FT_Pos>(px) * 32;
            // Half an em across is px * 64 / 2, so px * 32. At 16 pixels that is 512, or 8 pixels;
            // a centreY_ of 380 in 1000 gives 389, about 6 pixels above the baseline.
            const FT_Pos cy = static_cast<FT_Pos>(centreY_) * px * 64 / metrics_.unitsPerEm;
            FT_Outline_Translate(&slot->outline, -cx, -cy);
            // In 16.16 fixed point this maps (x, y) to (-y, x), so a point to the right goes to
            // the top. It turns about the origin, hence the move of the centre there before and
            // back after.
            FT_Matrix turn{0, -0x10000, 0x10000, 0};
            FT_Outline_Transform(&slot->outline, &turn);
            FT_Outline_Translate(&slot->outline, cx, cy);
        }
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& b = slot->bitmap;
        out->left = slot->bitmap_left;
        out->top = slot->bitmap_top;
        out->width = static_cast<int>(b.width);
        out->rows = static_cast<int>(b.rows);
        FT_Fixed units = 0;
        FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &units);
        // Scaled afresh from font units rather than multiplied up from Advance, so the rounding
        // differs: 333 units of 1000 are 3 pixels at em 10, but 13, not 12, at scale 4.
        out->advance = Scale(static_cast<long>(units), px, metrics_.unitsPerEm);
        // A blank glyph such as a space has no rows: the coverage is empty, the loops do nothing
        // and the call still succeeds.
        out->coverage.assign(static_cast<size_t>(out->width) * out->rows, 0);
        for (int y = 0; y < out->rows; ++y) {
            // Source rows are pitch bytes apart, which may include padding; the rows written are
            // packed.
            const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
            uint8_t* to = out->coverage.data() + static_cast<size_t>(y) * out->width;
            for (int x = 0; x < out->width; ++x) {
                if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Eight pixels to a byte, leftmost in the highest bit: x = 10 is byte 1,
                    // shifted right by 5.
                    to[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
                } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    // Fewer grey levels are stretched to the full range: level 8 of 17 becomes 8 *
                    // 255 / 16 = 127.
                    to[x] = b.num_grays == 256 ? row[x] : static_cast<uint8_t>(row[x] * 255 / (b.num_grays - 1));
                } else {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // The glyph index for a character, shared by Advance and Render so that width and picture
    // belong to the same glyph. Upright text and one-byte characters use the font's character map;
    // two-byte characters in vertical text are shaped, which lets the font substitute its vertical
    // form.
    FT_UInt GlyphOf(uint32_t codePoint) {
        if (vertical_ && TwoByte(codePoint)) {
            hb_buffer_t* buffer = hb_buffer_create();
            hb_buffer_add_utf32(buffer, &codePoint, 1, 0, 1);
            // Set before the guess, which fills in only what is still unset: script and language
            // are guessed, the direction stays top to bottom.
            hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
            hb_buffer_guess_segment_properties(buffer);
            // The range from 0 to the largest unsigned value covers the whole buffer.
            const hb_feature_t vert{HB_TAG('v', 'e', 'r', 't'), 1, 0, static_cast<unsigned>(-1)};
            hb_shape(loaded_->shaper, buffer, &vert, 1);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            // After shaping, codepoint holds a glyph index, not a character. If shaping does not
            // give exactly one glyph, the plain mapped one is used. It must be read before the
            // buffer that owns info is destroyed.
            const FT_UInt glyph = count == 1 ? info[0].codepoint : FT_Get_Char_Index(loaded_->face, codePoint);
            hb_buffer_destroy(buffer);
            return glyph;
        }
        return FT_Get_Char_Index(loaded_->face, codePoint);
    }

    std::shared_ptr<LoadedFace> loaded_;
    int em_;
    bool vertical_;
    long centreY_ = 0;
    FaceMetrics metrics_;
};

bool SameName(const char* a, const std::string& b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a), reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// Open looks the requested name up in byName_; a new name goes through Match, MatchPattern and
// Load, which shares files through byFile_. Families asks fontconfig directly and uses neither
// map. The class takes no lock, so calls must not overlap.
class HostFontService final : public FontService {
public:
    HostFontService() {
        // A failure here is only remembered: Open then returns null.
        ready_ = FT_Init_FreeType(&library_) == 0;
        config_ = FcInitLoadConfigAndFonts();
    }

    ~HostFontService() override {
        // The maps go first, so that a face they alone still own is closed while its library
        // exists.
        byName_.clear();
        byFile_.clear();
        if (config_ != nullptr) FcConfigDestroy(config_);
        if (ready_) FT_Done_FreeType(library_);
    }

    std::shared_ptr<FontFace> Open(const FontRequest& request) override {
        if (!ready_ || config_ == nullptr || request.em <= 0) return nullptr;
        auto found = byName_.find(request.face);
        // A null result is stored too, so a name that found nothing is not tried again during the
        // service's life. Names differing only in case get separate entries here but can share one
        // LoadedFace through byFile_.
        if (found == byName_.end()) found = byName_.emplace(request.face, Match(request.face)).first;
        if (found->second == nullptr) return nullptr;
        return std::make_shared<HostFace>(found->second, request.em, request.vertical);
    }

    std::vector<FontFamily> Families() override {
        std::vector<FontFamily> out;
        if (config_ == nullptr) return out;
        FcPattern* pattern = FcPatternCreate();
        // The listed patterns carry only these properties, so anything read in the loop must be
        // named here.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_LANG, FC_FONTFORMAT, nullptr);
        FcFontSet* set = FcFontList(config_, pattern, objects);
        std::map<std::string, size_t> seen;
        for (int i = 0; set != nullptr && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FcChar8* format = nullptr;
            if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
                (std::strcmp(reinterpret_cast<char*>(format), "TrueType") != 0 &&
                 std::strcmp(reinterpret_cast<char*>(format), "CFF") != 0)) {
                continue;
            }
            std::string name = PreferredName(p);
            if (name.empty()) continue;
            FontFamily family;
            family.name = name;
            FcChar8* other = nullptr;
            for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &other) == FcResultMatch; ++n) {
                if (name != reinterpret_cast<char*>(other)) family.otherNames.emplace_back(reinterpret_cast<char*>(other));
            }
            int spacing = 0;
            // Character-cell fonts rank above FC_MONO and count as fixed; dual-width ones rank
            // below and do not, nor do fonts that state no spacing.
            family.fixedPitch = FcPatternGetInteger(p, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch) {
                family.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
                family.latin = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("en")) == FcLangEqual;
            }
            // Maps a name to its index in out, so the styles of a family merge into one entry.
            // Languages and other names add up, while fixedPitch stays as the first style had it.
            auto [at, added] = seen.emplace(name, out.size());
            if (added) {
                out.push_back(family);
            } else {
                out[at->second].japanese |= family.japanese;
                out[at->second].latin |= family.latin;
                for (const std::string& other : family.otherNames) {
                    auto& names = out[at->second].otherNames;
                    if (std::find(names.begin(), names.end(), other) == names.end()) names.push_back(other);
                }
            }
        }
        // The strings read above belong to this set and have been copied by now.
        if (set != nullptr) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return out;
    }

private:
    // The family name marked as Japanese, else the first one, else empty. Entry i of the language
    // list describes entry i of the family list, so both are read with the same index.
    static std::string PreferredName(FcPattern* p) {
        FcChar8* first = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &first) != FcResultMatch) return {};
        for (int i = 0;; ++i) {
            FcChar8* lang = nullptr;
            FcChar8* name = nullptr;
            if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) != FcResultMatch ||
                FcPatternGetString(p, FC_FAMILY, i, &name) != FcResultMatch) {
                break;
            }
            if (std::strcmp(reinterpret_cast<char*>(lang), "ja") == 0) return reinterpret_cast<char*>(name);
        }
        return reinterpret_cast<char*>(first);
    }

    // The named family when installed, else fontconfig's best Japanese face.
    std::shared_ptr<LoadedFace> Match(const std::string& face) {
        if (!face.empty()) {
            if (auto named = MatchPattern(face); named != nullptr) return named;
        }
        return MatchPattern({});
    }

    // Asks fontconfig for the closest outline font with Japanese. With a family given, the answer
    // counts only if it really bears that name; null otherwise, which sends Match on to the
    // default.
    std::shared_ptr<LoadedFace> MatchPattern(const std::string& family) {
        FcPattern* pattern = FcPatternCreate();
        if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // Both substitutions have to be applied before FcFontMatch, which expects a completed
        // pattern.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr) return nullptr;
        std::shared_ptr<LoadedFace> loaded;
        // FcFontMatch offers a near font even when the family is not installed, so all the names
        // of the match are compared with the one asked for. An empty family accepts whatever came.
        bool named = family.empty();
        for (int i = 0; !named; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, i, &name) != FcResultMatch) break;
            named = SameName(reinterpret_cast<char*>(name), family);
        }
        FcChar8* file = nullptr;
        int index = 0;
        if (named && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            int spacing = 0;
            const bool fixed = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
            // The file string belongs to match, so loading comes before match is destroyed.
            loaded = Load(reinterpret_cast<char*>(file), index, fixed, PreferredName(match));
        }
        FcPatternDestroy(match);
        return loaded;
    }

    std::shared_ptr<LoadedFace> Load(const std::string& file, int index, bool fixed, const std::string& family) {
        // One collection file can hold several fonts, so the index is part of the key.
        const std::string key = file + '\n' + std::to_string(index);
        if (auto it = byFile_.find(key); it != byFile_.end()) return it->second;
        auto loaded = std::make_shared<LoadedFace>();
        // Returning here lets the LoadedFace close a face that opened but cannot be scaled.
        // Failures are not entered in byFile_.
        if (FT_New_Face(library_, file.c_str(), index, &loaded->face) != 0 || !FT_IS_SCALABLE(loaded->face)) {
            return nullptr;
        }
        loaded->shaper = hb_ft_font_create_referenced(loaded->face);
        // Either fontconfig or the font itself may declare a fixed pitch.
        loaded->fixedPitch = fixed || FT_IS_FIXED_WIDTH(loaded->face);
        loaded->family = family;
        byFile_.emplace(key, loaded);
        return loaded;
    }

    FT_Library library_ = nullptr;
    bool ready_ = false;
    FcConfig* config_ = nullptr;
    // Matches are kept, so switching faces costs a lookup.
    std::map<std::string, std::shared_ptr<LoadedFace>> byName_;
    std::map<std::string, std::shared_ptr<LoadedFace>> byFile_;
};

}  // namespace

std::unique_ptr<FontService> CreateHostFontService() { return std::make_unique<HostFontService>(); }

}  // namespace platform
