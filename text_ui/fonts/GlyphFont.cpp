/*
 * Turns strings into painted, measured or alpha-masked text, using GDI outlines for characters and
 * a picture set for '@' codes. The setters edit logFont and call Realize when the GDI font has to
 * be rebuilt; until that has succeeded, nothing can be measured or drawn. Measuring and drawing
 * both walk the string with ReadTextCode. Drawing passes each code to GetGlyph, which answers from
 * the cache or calls Rasterise, then hands the coverage to the blitters and moves the pen by the
 * glyph's advance. A setting that changes the bitmaps but is not in the cache key must empty the
 * cache.
 */
#include "text_ui/fonts/GlyphFont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/Saturate.h"
#include "graphics/DibSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TrigTables.h"
#include "platform/text/ShiftJis.h"
#include "text_ui/fonts/CoverageBlitters.h"
#include "text_ui/fonts/ImageGlyphSet.h"
#include "text_ui/fonts/SoftEdge.h"

namespace pmk {

// Read once, in the constructor, and cut to 16 bits there: a later change affects only fonts made
// afterwards.
uint32_t gGlyphCacheLimit = 512;

namespace {

// Tenths of a degree, 3600 to a turn. This angle gets its own branches because the pen then runs
// straight down and the gradient strip still applies.
constexpr int32_t kVertical = 2700;

// Lead bytes of two-byte Shift-JIS characters. 0xA0 to 0xDF lie between the two ranges and stay
// single-byte. The cast matters because a signed char would make these bytes negative and fail
// every comparison.
bool IsLead(char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Packs to 0x00RRGGBB, the form in which the blitters here are given their colour.
uint32_t Word(const Rgb& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// c(i): the 16.16 cosine of step i of 512 per turn.
int64_t Cos(int32_t i) { return gTrigTables->cosine[i & 511]; }

// Tenths of a degree to table steps: 900 gives 128 and 2700 gives 384. The product is widened so
// that no angle overflows, and angles within 7 of zero truncate to step 0. Negative or oversized
// steps are wrapped by the mask in Cos.
int32_t AngleIndex(int32_t angle) { return static_cast<int32_t>(int64_t{angle} * 512 / 3600); }

void Unite(Rect* into, const Rect& r) {
    // A blitter that painted nothing leaves its zeroed rectangle, which would otherwise drag the
    // union to the origin.
    if (r.IsEmpty()) return;
    if (into->IsEmpty()) {
        *into = r;
        return;
    }
    into->left = std::min(into->left, r.left);
    into->top = std::min(into->top, r.top);
    into->right = std::max(into->right, r.right);
    into->bottom = std::max(into->bottom, r.bottom);
}

// The one or two bytes of a character, as GetTextExtentPoint32A takes them.
int CodeBytes(uint32_t code, char* bytes) {
    // Lead byte first, undoing the packing in ReadTextCode: 0x82A0 becomes 0x82, 0xA0.
    if (code > 0xFF) {
        bytes[0] = static_cast<char>(code >> 8);
        bytes[1] = static_cast<char>(code);
        return 2;
    }
    bytes[0] = static_cast<char>(code);
    return 1;
}

// A non-owning reference to a picture glyph: the set outlives the drawing.
GlyphRef Borrowed(const GlyphBitmap* g) { return g ? GlyphRef(GlyphRef(), g) : nullptr; }

}  // namespace

// Takes one item from the string and moves *p past it. A null or finished string leaves *p alone
// and returns the default TextCode, which the loops here take as End, so calling again at the end
// is harmless.
TextCode ReadTextCode(const char** p) {
    const char* s = *p;
    TextCode out;
    if (s == nullptr || *s == '\0') return out;
    if (*s == '\n') {
        *p = s + 1;
        out.kind = TextCode::NewLine;
        return out;
    }
    // This must come before the '@' test, since '@' (0x40) is also a valid second byte in
    // Shift-JIS. A lead byte right before the terminator falls through as a single character;
    // taking it as a pair would carry *p past the end of the string.
    if (IsLead(*s) && s[1] != '\0') {
        *p = s + 2;
        out.kind = TextCode::Character;
        out.code = uint32_t{static_cast<uint8_t>(s[0])} << 8 | static_cast<uint8_t>(s[1]);
        return out;
    }
    // "@@" is a literal '@'; otherwise the digits that follow name a picture. "@12a" gives picture
    // 12 and then the character 'a', and an '@' without digits gives picture 0.
    if (*s == '@') {
        if (s[1] == '@') {
            *p = s + 2;
            out.kind = TextCode::Character;
            out.code = '@';
            return out;
        }
        ++s;
        uint32_t n = 0;
        // At most seven digits are taken, so n stays at or below 9999999 and cannot overflow. An
        // eighth digit is read next as an ordinary character.
        for (int digits = 0; digits < 7 && *s >= '0' && *s <= '9'; ++digits, ++s)
            n = n * 10 + static_cast<uint32_t>(*s - '0');
        *p = s;
        out.kind = TextCode::Picture;
        out.code = n;
        return out;
    }
    *p = s + 1;
    out.kind = TextCode::Character;
    out.code = static_cast<uint8_t>(*s);
    return out;
}

// Counts items up to End, so line breaks and pictures count too: "A\nB" gives 3, where the count
// from MeasureText gives 2.
int32_t CountTextCharacters(const char* text) {
    int32_t n = 0;
    for (const char* p = text; ReadTextCode(&p).kind != TextCode::End;) ++n;
    return n;
}

// ---- cache ----

GlyphRef GlyphCacheMap::Find(uint64_t key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // A hit moves to the front, which keeps the list in order of last use. splice relinks the node
    // without copying it, so the iterators stored in index_ stay valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->glyph;
}

// A key already present keeps its old glyph and only becomes the most recent; the glyph passed in
// is dropped.
void GlyphCacheMap::Insert(uint64_t key, GlyphRef glyph) {
    const auto it = index_.find(key);
    if (it != index_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return;
    }
    order_.push_front(Entry{key, std::move(glyph)});
    index_.emplace(key, order_.begin());
}

// Drops the least recently used entries from the back; a limit of 0 empties the cache. Glyphs are
// shared references, so one still held by a drawing loop outlives its entry.
void GlyphCacheMap::EvictTo(size_t limit) {
    while (order_.size() > limit) {
        // The index goes first because the key is read from the list node that pop_back destroys.
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

void GlyphCacheMap::Clear() {
    index_.clear();
    order_.clear();
}

// ---- font ----

GlyphFont::GlyphFont() : cacheLimit_(gGlyphCacheLimit & 0xFFFF) {}

GlyphFont::~GlyphFont() {
    if (imageGlyphs_ != nullptr) imageGlyphs_->Release();
    imageGlyphs_ = nullptr;
    Release();
    gradient_.Clear();
    cache_.Clear();
}

// The magnitude is taken in 64 bits and then capped, because INT32_MIN has no positive counterpart
// in 32 bits.
int GlyphFont::Height() const { return static_cast<int>(std::min<int64_t>(std::llabs(logFont.lfHeight), INT32_MAX)); }

// The device context goes before the font, since GDI does not delete a font that is still selected
// into one. Clearing the handles makes a second call harmless.
void GlyphFont::ReleaseCompanion() {
    if (companionDc_ != nullptr) platform::DeleteDC(companionDc_);
    if (companionFont_ != nullptr) platform::DeleteObject(companionFont_);
    companionDc_ = nullptr;
    companionFont_ = nullptr;
}

// Leaves the font unrealized: Draw then returns 1, and GetGlyph gives null for characters. logFont
// and the cache are untouched, so a later Realize can start again from them.
void GlyphFont::Release() {
    ReleaseCompanion();
    if (dc_ != nullptr) platform::DeleteDC(dc_);
    if (font_ != nullptr) platform::DeleteObject(font_);
    dc_ = nullptr;
    font_ = nullptr;
}

void GlyphFont::EmptyCache() { cache_.Clear(); }

namespace {

platform::HDC ScreenCompatibleDc() {
    // The screen context is only borrowed as a model and has to be given back, while the caller
    // owns the new one.
    platform::HDC screen = platform::GetDC(nullptr);
    platform::HDC dc = platform::CreateCompatibleDC(screen);
    if (screen != nullptr) platform::ReleaseDC(nullptr, screen);
    return dc;
}

// Selects font into *dc (made on first use) and deletes the font it replaces; false when it cannot.
bool Install(platform::HFONT font, platform::HDC* dc, platform::HFONT* held) {
    if (*dc == nullptr) *dc = ScreenCompatibleDc();
    if (*dc == nullptr || platform::SelectObject(*dc, font) == nullptr) return false;
    // The old font can be deleted only now, after the new one has taken its place in the context.
    // When Install returns false the caller still owns the font it passed and must delete it.
    if (*held != nullptr) platform::DeleteObject(*held);
    *held = font;
    return true;
}

}  // namespace

// Builds the GDI objects from logFont and works out where the baseline lies from the pen. Returns
// 0 on success, 1 when the companion font cannot be created, 2 when the main font cannot, and -1
// when a context, selection or metrics call fails. Every failure ends in Release, so a half-built
// font is never left behind.
int GlyphFont::Realize() {
    // A bold font also keeps a normal-weight companion in its own context; CharacterExtent
    // measures with that one and adds the widening itself.
    if (Bold()) {
        platform::LOGFONTA normal = logFont;
        normal.lfWeight = platform::FW_NORMAL;
        platform::HFONT companion = platform::CreateFontIndirectA(&normal);
        if (companion == nullptr) {
            Release();
            return 1;
        }
        if (!Install(companion, &companionDc_, &companionFont_)) {
            platform::DeleteObject(companion);
            Release();
            return -1;
        }
    } else {
        ReleaseCompanion();
    }
    platform::HFONT created = platform::CreateFontIndirectA(&logFont);
    if (created == nullptr) {
        Release();
        return 2;
    }
    if (!Install(created, &dc_, &font_)) {
        platform::DeleteObject(created);
        Release();
        return -1;
    }
    platform::TEXTMETRICA tm;
    if (!platform::GetTextMetricsA(dc_, &tm)) {
        Release();
        return -1;
    }
    int32_t ascent = tm.tmAscent;
    platform::OUTLINETEXTMETRICA otm;
    // With internal leading present, the outline metrics' ascent replaces tmAscent. The call
    // returns 0 for fonts without outlines, which then keep tmAscent.
    if (tm.tmInternalLeading > 0 && platform::GetOutlineTextMetricsA(dc_, sizeof(otm), &otm) != 0)
        ascent = otm.otmAscent;
    const int32_t t = AngleIndex(logFont.lfOrientation);
    if (t == 0 || gTrigTables == nullptr) {
        ascentX_ = 0;
        ascentY_ = ascent;
    } else {
        // Turns the upright offset (0, ascent) by the font's angle. Cos(t + 128) is minus the
        // sine, so X becomes ascent times the sine and Y ascent times the cosine. At 2700 and
        // ascent 20 this gives (-20, 0): the baseline lies left of the pen.
        ascentX_ = static_cast<int32_t>((-(ascent * Cos(t + 128))) >> 16);
        ascentY_ = static_cast<int32_t>((ascent * Cos(t)) >> 16);
    }
    return 0;
}

// Sets everything at once and always rebuilds the font. A null face keeps the current one, and
// with it the cache, because height, weight and slant are all part of the key.
int GlyphFont::SetFont(int32_t height, bool bold, bool italic, const char* face) {
    if (face != nullptr) {
        if (cacheLimit_ != 0) EmptyCache();
        std::strncpy(logFont.lfFaceName, face, sizeof(logFont.lfFaceName) - 1);
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand.
        logFont.lfFaceName[sizeof(logFont.lfFaceName) - 1] = '\0';
    }
    // The height is stored negative, which GDI reads as character height rather than cell height.
    // The sign passed in therefore makes no difference, and INT32_MIN is handled apart because abs
    // would overflow on it.
    const int32_t h = height == INT32_MIN ? INT32_MIN + 1 : -std::abs(height);
    const bool heightChanged = h != logFont.lfHeight;
    logFont.lfHeight = h;
    // The strip has one entry per pixel of height and must follow it. lfHeight has to be stored
    // first, since SetGradient takes the count from Height().
    if (heightChanged && gradientEnabled_) SetGradient(true, gradientTop_, gradientBottom_, true);
    logFont.lfItalic = italic ? 1 : 0;
    logFont.lfWeight = bold ? platform::FW_BOLD : platform::FW_NORMAL;
    return Realize();
}

// Returns 3 for a null name and 0 without any work for the current face; otherwise it returns the
// result of Realize. The face is not in the cache key, so old glyphs would be served for the new
// face if the cache were kept.
int GlyphFont::SetFace(const char* face) {
    if (face == nullptr) return 3;
    if (platform::lstrcmpA(face, logFont.lfFaceName) == 0) return 0;
    EmptyCache();
    std::strncpy(logFont.lfFaceName, face, sizeof(logFont.lfFaceName) - 1);
    logFont.lfFaceName[sizeof(logFont.lfFaceName) - 1] = '\0';
    return Realize();
}

int GlyphFont::SetHeight(int32_t height) {
    const int32_t h = height == INT32_MIN ? INT32_MIN + 1 : -std::abs(height);
    if (h == logFont.lfHeight) return 0;
    // The whole height is in the cache key, so glyphs of other heights can stay.
    logFont.lfHeight = h;
    if (gradientEnabled_) SetGradient(true, gradientTop_, gradientBottom_, true);
    return Realize();
}

// Weight and slant have their own bits in the cache key, so glyphs of the other styles stay cached
// and are found again when the style is switched back.
int GlyphFont::SetBold(bool bold, bool italic) {
    const int32_t weight = bold ? platform::FW_BOLD : platform::FW_NORMAL;
    const uint8_t slant = italic ? 1 : 0;
    if (weight == logFont.lfWeight && slant == logFont.lfItalic) return 0;
    logFont.lfWeight = weight;
    logFont.lfItalic = slant;
    return Realize();
}

int GlyphFont::SetAngle(int32_t angle) {
    if (angle == logFont.lfEscapement && angle == logFont.lfOrientation) return 0;
    EmptyCache();
    // Both fields must hold the same angle: Rasterise turns glyphs and advances by the
    // orientation, while GeometryOf turns line steps and shadows by the escapement.
    logFont.lfEscapement = logFont.lfOrientation = angle;
    if (imageGlyphs_ != nullptr) imageGlyphs_->SetAngle(angle);
    return Realize();
}

void GlyphFont::SetAntialias(uint8_t mode) {
    if (mode == antialias) return;
    // The key does not record the mode, so glyphs rendered in the old one have to go. The GDI font
    // is the same for every mode and is not rebuilt.
    EmptyCache();
    antialias = mode;
}

void GlyphFont::SetEdgeParameters(int32_t strength, int32_t radius) {
    if (strength == edgeStrength_ && radius == edgeRadius_) return;
    EmptyCache();
    edgeStrength_ = strength;
    edgeRadius_ = radius;
    // The normaliser belongs to the radius and must change with it. The picture set is handed all
    // three values because it makes its own edge variants.
    edgeNormaliser_ = SoftEdgeNormaliser(radius);
    if (imageGlyphs_ != nullptr) imageGlyphs_->SetEdgeParameters(strength, radius, edgeNormaliser_);
}

// Disabling keeps the colours and the strip, so enabling again with the same values costs nothing.
// With rebuild false only the colours are stored and the strip stays as it is.
int GlyphFont::SetGradient(bool enable, uint32_t top, uint32_t bottom, bool rebuild) {
    if (!enable) {
        gradientEnabled_ = false;
        return 0;
    }
    // The top byte is cleared so that the colours compare equal to the signed values kept in the
    // strip.
    gradientTop_ = top & 0xFFFFFF;
    gradientBottom_ = bottom & 0xFFFFFF;
    const int32_t count = Height();
    if (rebuild && (gradient_.count != count || gradient_.from != static_cast<int32_t>(gradientTop_) ||
                    gradient_.to != static_cast<int32_t>(gradientBottom_) || gradient_.entries == nullptr)) {
        const int code =
            gradient_.Build(count, static_cast<int32_t>(gradientTop_), static_cast<int32_t>(gradientBottom_), 32);
        // A failed build switches the gradient off, and text falls back to textColor.
        if (code != 0) {
            gradientEnabled_ = false;
            return code;
        }
    }
    gradientEnabled_ = true;
    return 0;
}

// Only the low 16 bits count. 0 turns caching off: the entries are dropped, and GetGlyph then
// neither looks up nor stores.
void GlyphFont::SetCacheLimit(uint32_t limit) {
    cacheLimit_ = limit & 0xFFFF;
    cache_.EvictTo(cacheLimit_);
}

int GlyphFont::LoadImageGlyphs(const char* file, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags) {
    if (imageGlyphs_ == nullptr) {
        imageGlyphs_ = new (std::nothrow) ImageGlyphSet;
        if (imageGlyphs_ == nullptr) return 3;
        // A new set has missed every earlier SetEdgeParameters call, since the font forwards those
        // only to a set that exists. The angle is passed below for the same reason.
        imageGlyphs_->SetEdgeParameters(edgeStrength_, edgeRadius_, edgeNormaliser_);
    }
    imageGlyphs_->SetAngle(logFont.lfEscapement);
    return imageGlyphs_->Load(file, count, cellWidth, cellHeight, flags);
}

// The same steps as LoadImageGlyphs with the pictures read from memory; a change to the set-up of
// one belongs in the other as well.
int GlyphFont::LoadImageGlyphsMemory(const void* bytes, uint32_t size, int32_t count, int32_t cellWidth,
                                     int32_t cellHeight, int flags) {
    if (imageGlyphs_ == nullptr) {
        imageGlyphs_ = new (std::nothrow) ImageGlyphSet;
        if (imageGlyphs_ == nullptr) return 3;
        imageGlyphs_->SetEdgeParameters(edgeStrength_, edgeRadius_, edgeNormaliser_);
    }
    imageGlyphs_->SetAngle(logFont.lfEscapement);
    return imageGlyphs_->LoadMemory(bytes, size, count, cellWidth, cellHeight, flags);
}

int32_t GlyphFont::CharacterExtent(uint32_t code) {
    char bytes[2];
    const int n = CodeBytes(code, bytes);
    platform::SIZE size;
    if (Bold() && companionDc_ != nullptr) {
        if (!platform::GetTextExtentPoint32A(companionDc_, bytes, n, &size)) return 0;
        // Bold width is the normal width plus a fiftieth plus one: 20 becomes 21 and 100 becomes
        // 103. A failed measurement counts as 0.
        return size.cx + size.cx / 50 + 1;
    }
    if (dc_ == nullptr || !platform::GetTextExtentPoint32A(dc_, bytes, n, &size)) return 0;
    return size.cx;
}

// Pictures come straight from their set, and characters from the cache or Rasterise. Null means no
// glyph could be had, and the drawing loops then skip the character without moving the pen.
GlyphRef GlyphFont::GetGlyph(const TextCode& code, bool edge) {
    if (code.kind == TextCode::Picture) {
        if (imageGlyphs_ == nullptr) return nullptr;
        return Borrowed(
            imageGlyphs_->GetGlyph(static_cast<int32_t>(std::min<uint32_t>(code.code, INT32_MAX)), Mode(), edge));
    }
    if (code.kind != TextCode::Character || dc_ == nullptr) return nullptr;
    // Bits 0 to 15 hold the code, 16 to 47 the height, 48 italic, 49 bold and 50 the edge variant.
    // Code 0x41 at height 24 in bold gives 0x2000000180041.
    const uint64_t key = (code.code & 0xFFFF) | uint64_t{static_cast<uint32_t>(Height())} << 16 |
                         uint64_t{logFont.lfItalic != 0} << 48 | uint64_t{Bold()} << 49 | uint64_t{edge} << 50;
    if (cacheLimit_ != 0) {
        if (GlyphRef hit = cache_.Find(key)) return hit;
    }
    GlyphRef made = Rasterise(code.code, edge);
    // Failed glyphs are not stored, so each later request tries again.
    if (made != nullptr && cacheLimit_ != 0) {
        try {
            cache_.Insert(key, made);
        } catch (const std::bad_alloc&) {
            // Out of memory for the entry: the glyph still draws, uncached.
        }
        // Evicting after the insertion keeps the new glyph, which is at the front of the list, and
        // drops the oldest.
        cache_.EvictTo(cacheLimit_);
    }
    return made;
}

// Fetches the outline bitmap, thickens it if needed, brings it to one byte of coverage per pixel
// and last adds the edge. The order is fixed: the mono thickening needs 1-bit rows, and the edge
// step needs coverage on the 0 to 255 scale. Any failed step gives null.
GlyphRef GlyphFont::Rasterise(uint32_t code, bool edge) {
    const uint8_t mode = Mode();
    static constexpr uint32_t kFormats[3] = {platform::GGO_BITMAP, platform::GGO_GRAY4_BITMAP,
                                             platform::GGO_GRAY8_BITMAP};
    const auto matrix = [](int16_t scale) {
        platform::MAT2 m{};
        m.eM11.value = scale;
        m.eM22.value = scale;
        return m;
    };
    platform::MAT2 mat = matrix(1);
    uint32_t format = kFormats[mode];
    platform::GLYPHMETRICS gm;
    // A call without a buffer only asks for the size. 0 means a character without ink, such as a
    // space.
    uint32_t size = platform::GetGlyphOutlineA(dc_, code, format, &gm, 0, nullptr, &mat);
    int32_t shift = 0;
    bool blank = false;
    if (size == platform::GDI_ERROR) {
        if (mode == 0) {
            blank = true;  // a one-bit glyph that cannot be had draws as a space
        } else {
            // Grey outlines refused: one-bit at 4x or 8x, reduced to the levels below.
            shift = mode == 1 ? 2 : 3;
            // At 4x each final pixel covers 16 one-bit samples, which gives the same 0 to 16
            // levels as GGO_GRAY4_BITMAP; at 8x it covers 64 and matches GGO_GRAY8_BITMAP. The
            // scaling calls further down therefore serve both routes.
            format = platform::GGO_BITMAP;
            mat = matrix(static_cast<int16_t>(1 << shift));
            size = platform::GetGlyphOutlineA(dc_, code, format, &gm, 0, nullptr, &mat);
            if (size == platform::GDI_ERROR) return nullptr;
        }
    }
    auto glyph = std::shared_ptr<GlyphBitmap>(new (std::nothrow) GlyphBitmap);
    if (!glyph) return nullptr;
    // The advance comes from the text extent and not from the outline metrics, so drawn lines
    // match the widths MeasureText adds up.
    const int32_t cx = CharacterExtent(code);
    const int32_t angle = logFont.lfOrientation;
    if (angle == 0 || gTrigTables == nullptr) {
        glyph->advanceX = cx;
    } else if (angle == kVertical) {
        glyph->advanceY = cx;
    } else {
        const int32_t t = AngleIndex(angle);
        // Turns the advance by the angle with Y pointing down, hence the minus sign: at 900 an
        // advance of 20 becomes (0, -20), straight up.
        glyph->advanceX = static_cast<int32_t>((cx * Cos(t)) >> 16);
        glyph->advanceY = static_cast<int32_t>(-(cx * Cos(t - 128)) >> 16);
    }
    // A blank glyph keeps width 0 and no bits but has its advance, so the pen still moves past it.
    if (blank || size == 0 || gm.gmBlackBoxY == 0 || gm.gmBlackBoxX == 0) {
        glyph->xOffset = ascentX_;
        glyph->yOffset = ascentY_;
        return glyph;
    }
    // The shift brings an origin measured on the enlarged outline back to final pixels. The
    // outline's Y counts up from the baseline and the bitmap's counts down, so it is subtracted.
    glyph->xOffset = ascentX_ + (gm.gmptGlyphOrigin.x >> shift);
    glyph->yOffset = ascentY_ - (gm.gmptGlyphOrigin.y >> shift);
    const bool mono = format == platform::GGO_BITMAP;
    const int64_t w = gm.gmBlackBoxX, h = gm.gmBlackBoxY;
    // Rows are padded to four bytes. A width of 21 takes 4 bytes as one-bit rows (3 rounded up)
    // and 24 as grey.
    const int64_t pitch = mono ? (((w + 7) / 8 + 3) & ~int64_t{3}) : ((w + 3) & ~int64_t{3});
    // The outline call must hand over exactly the rows it describes: anything else is a failed glyph.
    if (pitch * h != size || pitch * h > kMaxImageBytes) return nullptr;
    glyph->width = static_cast<int32_t>(w);
    glyph->height = static_cast<int32_t>(h);
    glyph->pitch = static_cast<int32_t>(pitch);
    glyph->bits.reset(new (std::nothrow) uint8_t[size]());
    if (!glyph->bits) return nullptr;
    if (platform::GetGlyphOutlineA(dc_, code, format, &gm, size, glyph->bits.get(), &mat) != size) return nullptr;
    if (Bold() && (shift != 0 || gNtPlatform == 0)) {
        // The stroke is added on the enlarged bitmap, so the amount is enlarged as well: height 24
        // at shift 2 gives 96, which is 96/50 + 1 = 2 of the small columns.
        const int32_t amount = static_cast<int32_t>(std::min<int64_t>(int64_t{Height()} << shift, INT32_MAX));
        if (!(mono ? glyph->EmboldenMono(amount) : glyph->EmboldenGray(amount))) return nullptr;
    }
    if (mode == 0) {
        if (!glyph->ExpandMono()) return nullptr;
    } else {
        // Only the enlarged one-bit route needs reducing; a grey outline already holds levels.
        if (shift == 2 && !glyph->Reduce4x4()) return nullptr;
        if (shift == 3 && !glyph->Reduce8x8()) return nullptr;
        // Taken after thickening and reducing, as both can change the pitch or the height.
        const int32_t bytes = glyph->pitch * glyph->height;
        if (mode == 1)
            ScaleGray16(glyph->bits.get(), bytes);
        else
            ScaleGray64(glyph->bits.get(), bytes);
    }
    if (edge) {
        const bool ok =
            mode != 0 ? glyph->SoftEdge(edgeStrength_, edgeRadius_, edgeNormaliser_) : glyph->Dilate(edgeRadius_);
        if (!ok) return nullptr;
    }
    return glyph;
}

// Measures the text as if it were upright and returns the number of lines, or 0 when text, font or
// size is missing. The offsets tell how far the box reaches left of and above the pen once an
// effect is counted. A break at the end still opens a line: "A\n" gives 2.
int GlyphFont::MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY,
                           bool includeEffect, int32_t* count) {
    if (text == nullptr || dc_ == nullptr || size == nullptr) return 0;
    const int32_t height = Height();
    const int32_t pictureAdvance = imageGlyphs_ != nullptr ? imageGlyphs_->GetCellWidth() : 0;
    int64_t width = 0, line = 0, total = 0;
    int32_t characters = 0;
    int lines = 1;
    for (const char* p = text;;) {
        const TextCode c = ReadTextCode(&p);
        if (c.kind == TextCode::End) break;
        if (c.kind == TextCode::NewLine) {
            width = std::max(width, line);
            // Spacing is added per break and not after the last line: two lines of height 20 with
            // spacing 4 come to 44.
            total += height + HeldLineSpacing();
            ++lines;
            line = 0;
            continue;
        }
        line += c.kind == TextCode::Picture ? pictureAdvance : CharacterExtent(c.code);
        ++characters;
    }
    // The last line has no break after it to bring it into the maximum.
    width = std::max(width, line);
    total += height;
    if (logFont.lfItalic) width += height / 3;
    int32_t ox = 0, oy = 0;
    if (includeEffect && effect == TextEffect::Shadow) {
        width += std::abs(HeldShadowX());
        total += std::abs(HeldShadowY());
        // Only a shadow to the left or upward moves the box's corner. A shadow of (-3, 2) adds 3
        // to the width and 2 to the height, and gives the offset (-3, 0).
        ox = std::min(0, HeldShadowX());
        oy = std::min(0, HeldShadowY());
    } else if (includeEffect && effect == TextEffect::Edge) {
        width += 2 * int64_t{edgeRadius_};
        total += 2 * int64_t{edgeRadius_};
        ox = oy = -edgeRadius_;
    }
    size->cx = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    size->cy = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    if (offsetX != nullptr) *offsetX = ox;
    if (offsetY != nullptr) *offsetY = oy;
    if (count != nullptr) *count = characters;
    return lines;
}

namespace {

// Line step and shadow offset of the font's angle.
struct Geometry {
    int32_t stepX = 0, stepY = 0;
    int32_t shadowX = 0, shadowY = 0;
    bool gradient = false;  // the strip applies (angles 0 and 2700)
    bool vertical = false;
};

Geometry GeometryOf(const FontBase& f, int32_t height, bool gradientOn) {
    Geometry g;
    const int64_t l = int64_t{height} + f.HeldLineSpacing();
    const int32_t angle = f.logFont.lfEscapement;
    int32_t k = 0, s = 0;
    g.shadowX = f.HeldShadowX();
    g.shadowY = f.HeldShadowY();
    if (RotationOf(angle, &k, &s)) {
        // A new line moves at right angles to the text, so the step (0, l) is turned by k and s,
        // both 16.16. Where RotationOf returns false the step goes straight down.
        g.stepX = static_cast<int32_t>(-(l * s) >> 16);
        g.stepY = static_cast<int32_t>((l * k) >> 16);
        // At 2700 the shadow keeps its offset as set; at the other turned angles it turns with the
        // text.
        if (angle != kVertical) {
            g.shadowX = static_cast<int32_t>((int64_t{k} * f.HeldShadowX() - int64_t{s} * f.HeldShadowY()) >> 16);
            g.shadowY = static_cast<int32_t>((int64_t{k} * f.HeldShadowY() + int64_t{s} * f.HeldShadowX()) >> 16);
        }
    } else {
        g.stepY = static_cast<int32_t>(l);
    }
    g.vertical = angle == kVertical;
    g.gradient = gradientOn && (angle == 0 || g.vertical);
    return g;
}

}  // namespace

// The common body of the surface and blended passes. Returns 1 when font, text or pixels are
// missing; a glyph that cannot be had is skipped and does not change the result. out receives the
// union of what was painted and end the final pen position.
int GlyphFont::Draw(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT* end,
                    Pass pass) {
    if (font_ == nullptr || text == nullptr || image.GetBits() == nullptr) return 1;
    const bool smooth = Mode() != 0;
    // A blended pass on an image that is not 32-bit paints nothing but still walks the text, so
    // end is filled in as usual.
    const bool paint = pass == Pass::Surface || BitsPerPixel(image) == 32;
    const Geometry geo = GeometryOf(*this, Height(), gradientEnabled_ && gradient_.entries != nullptr);
    const uint32_t textWord = Word(textColor), effectWord = Word(effectColor);
    Rect drawn{x, y, x, y};
    const auto solid = [&](const GlyphBitmap& g, uint32_t colour, int32_t px, int32_t py) {
        Rect r{};
        const uint8_t* bits = g.bits.get();
        if (pass == Pass::Blended)
            BlitCoverageOver(image, bits, colour, px, py, g.width, g.height, g.pitch, &r, 255);
        else if (smooth)
            BlitCoverageBlend(image, bits, colour, px, py, g.width, g.height, g.pitch, &r, 255);
        else
            BlitCoverageThreshold(image, bits, colour, px, py, g.width, g.height, g.pitch, &r);
        Unite(&drawn, r);
    };
    const auto inTextColour = [&](const GlyphBitmap& g, int32_t px, int32_t py) {
        if (!geo.gradient) {
            solid(g, textWord, px, py);
            return;
        }
        Rect r{};
        // The glyph's offsets from the pen go along with the pixel position, because bitmaps start
        // at different heights in the line while the strip spans the whole of it.
        const StripPlacement place{geo.vertical, g.xOffset, g.yOffset, logFont.lfHeight};
        const uint8_t* bits = g.bits.get();
        if (pass == Pass::Blended)
            BlitGradientOver(image, bits, gradient_, place, px, py, g.width, g.height, g.pitch, &r, 255);
        else if (smooth)
            BlitGradientBlend(image, bits, gradient_, place, px, py, g.width, g.height, g.pitch, &r, 255);
        else
            BlitGradientThreshold(image, bits, gradient_, place, px, py, g.width, g.height, g.pitch, &r);
        Unite(&drawn, r);
    };
    // Pens walk from a script's place: kept wide, each glyph placed held to the range.
    int64_t lineX = x, lineY = y, penX = x, penY = y;
    for (const char* p = text;;) {
        const TextCode c = ReadTextCode(&p);
        if (c.kind == TextCode::End) break;
        if (c.kind == TextCode::NewLine) {
            // The start of the line is kept apart from the pen, since on slanted text a break has
            // to go back along both axes before stepping.
            lineX += geo.stepX;
            lineY += geo.stepY;
            penX = lineX;
            penY = lineY;
            continue;
        }
        // Both references are held to the end of the character: fetching the glyph may evict the
        // edge variant from the cache, and a small cache may evict the glyph itself.
        GlyphRef outline;
        if (effect == TextEffect::Edge) {
            outline = GetGlyph(c, true);
            if (outline == nullptr) continue;
            // Edge or shadow is painted before the glyph itself, so the text colour ends up on
            // top.
            if (paint && outline->width > 0 && outline->height > 0)
                solid(*outline, effectWord, SaturateToInt32(penX + outline->xOffset),
                      SaturateToInt32(penY + outline->yOffset));
        }
        const GlyphRef glyph = GetGlyph(c, false);
        if (glyph == nullptr) continue;
        if (paint && glyph->width > 0 && glyph->height > 0) {
            if (effect == TextEffect::Shadow)
                solid(*glyph, effectWord, SaturateToInt32(penX + glyph->xOffset + geo.shadowX),
                      SaturateToInt32(penY + glyph->yOffset + geo.shadowY));
            inTextColour(*glyph, SaturateToInt32(penX + glyph->xOffset), SaturateToInt32(penY + glyph->yOffset));
        }
        // The plain glyph's advance is used for every effect, so an edge does not change the
        // spacing.
        penX += glyph->advanceX;
        penY += glyph->advanceY;
    }
    if (out != nullptr) *out = drawn;
    if (end != nullptr) *end = platform::POINT{SaturateToInt32(penX), SaturateToInt32(penY)};
    return 0;
}

int GlyphFont::DrawToSurface(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                             platform::POINT* end) {
    return Draw(image, x, y, text, out, end, Pass::Surface);
}

int GlyphFont::DrawTextBlended(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                               platform::POINT* end) {
    return Draw(image, x, y, text, out, end, Pass::Blended);
}

int GlyphFont::DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, Rect* out) {
    return Draw(surface, x, y, text, out, nullptr, Pass::Blended);
}

// Writes colour and coverage separately for 32-bit images: first the colour under each glyph, then
// the glyph's shape into the alpha. Other depths return 1.
int GlyphFont::DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                                  platform::POINT* end) {
    if (font_ == nullptr || text == nullptr || image.GetBits() == nullptr || BitsPerPixel(image) != 32) return 1;
    // Relies on the caller passing a DibSurface, which FillRect needs.
    auto& target = static_cast<DibSurface&>(image);
    const bool smooth = Mode() != 0;
    const Geometry geo = GeometryOf(*this, Height(), gradientEnabled_ && gradient_.entries != nullptr);
    const bool withEffect = effect != TextEffect::None;
    Rect drawn{x, y, x, y};
    if (withEffect) {
        platform::SIZE size;
        int32_t ox = 0, oy = 0;
        // font_ is set only once dc_ exists and both are cleared together, so this call gets past
        // its checks and fills in size.
        MeasureText(text, &size, &ox, &oy, true, nullptr);
        Rect box;
        // The measured box is upright and relative to the pen, so it is turned first and then
        // moved to x, y. Filling it gives the glyphs' soft borders a known colour to mix with in
        // place of the old picture.
        GetRotatedRect(&box, ox, oy, size.cx, size.cy);
        box = SaturatedShift(box, x, y);
        const Rgb& fill = effect == TextEffect::Shadow ? textColor : effectColor;
        Rect r{};
        if (target.FillRect(fill.r, fill.g, fill.b, &box, &r)) Unite(&drawn, r);
    }
    uint8_t* pixels = image.GetBits();
    const int32_t iw = image.GetWidth(), ih = image.GetHeight(), ipitch = image.GetPitch();
    const auto colour = [&](const GlyphBitmap& g, int32_t px, int32_t py) {
        Rect r{};
        if (geo.gradient) {
            const StripPlacement place{geo.vertical, g.xOffset, g.yOffset, logFont.lfHeight};
            if (smooth)
                BlitGradientBlend(image, g.bits.get(), gradient_, place, px, py, g.width, g.height, g.pitch, &r, 255);
            else
                BlitGradientThreshold(image, g.bits.get(), gradient_, place, px, py, g.width, g.height, g.pitch, &r);
        } else if (smooth) {
            BlitCoverageBlend(image, g.bits.get(), Word(textColor), px, py, g.width, g.height, g.pitch, &r, 255);
        } else {
            BlitCoverageThreshold(image, g.bits.get(), Word(textColor), px, py, g.width, g.height, g.pitch, &r);
        }
        Unite(&drawn, r);
    };
    // Pens walk from a script's place: kept wide, each glyph placed held to the range.
    int64_t lineX = x, lineY = y, penX = x, penY = y;
    for (const char* p = text;;) {
        const TextCode c = ReadTextCode(&p);
        if (c.kind == TextCode::End) break;
        if (c.kind == TextCode::NewLine) {
            lineX += geo.stepX;
            lineY += geo.stepY;
            penX = lineX;
            penY = lineY;
            continue;
        }
        GlyphRef outline;
        if (effect == TextEffect::Edge) {
            outline = GetGlyph(c, true);
            if (outline == nullptr) continue;
        }
        const GlyphRef glyph = GetGlyph(c, false);
        if (glyph == nullptr) continue;
        const GlyphBitmap& g = *glyph;
        const int32_t gx = SaturateToInt32(penX + g.xOffset), gy = SaturateToInt32(penY + g.yOffset);
        const int32_t sx = SaturateToInt32(int64_t{gx} + geo.shadowX), sy = SaturateToInt32(int64_t{gy} + geo.shadowY);
        if (g.width > 0 && g.height > 0) {
            if (withEffect) {
                // With an effect on, no outline here means a shadow, because a missing edge
                // variant has already skipped the character. The shadow's colour goes in first so
                // that the text colour covers it where they overlap.
                if (outline == nullptr) {
                    FillColorThroughMask(sx, sy, effectColor.r, effectColor.g, effectColor.b, pixels, iw, ih, ipitch,
                                         g.bits.get(), g.width, g.height, g.pitch);
                }
                colour(g, gx, gy);
                if (outline == nullptr) {
                    Rect r{};
                    WriteCoverageAlpha(image, g.bits.get(), sx, sy, g.width, g.height, g.pitch, &r, true);
                    Unite(&drawn, r);
                }
            } else {
                // Without an effect the whole glyph box gets flat colour or gradient, and the
                // letter's shape comes only from the alpha written below.
                Rect box{gx, gy, SaturateToInt32(int64_t{gx} + g.width), SaturateToInt32(int64_t{gy} + g.height)}, r{};
                if (geo.gradient)
                    FillGradientBox(image, gradient_,
                                    StripPlacement{geo.vertical, g.xOffset, g.yOffset, logFont.lfHeight}, gx, gy,
                                    g.width, g.height, &r);
                else
                    target.FillRect(textColor.r, textColor.g, textColor.b, &box, &r);
                Unite(&drawn, r);
            }
        }
        // An edge variant supplies the alpha when there is one, since it has to cover the edge as
        // well as the letter. Otherwise the glyph's own coverage is used, and a blank glyph writes
        // none.
        const GlyphBitmap* alpha = outline != nullptr ? outline.get() : (g.width > 0 ? &g : nullptr);
        if (alpha != nullptr && alpha->width > 0 && alpha->height > 0) {
            Rect r{};
            WriteCoverageAlpha(image, alpha->bits.get(), SaturateToInt32(penX + alpha->xOffset),
                               SaturateToInt32(penY + alpha->yOffset), alpha->width, alpha->height, alpha->pitch, &r,
                               withEffect);
            Unite(&drawn, r);
        }
        // Outside the size tests, so blanks move the pen too.
        penX += g.advanceX;
        penY += g.advanceY;
    }
    if (out != nullptr) *out = drawn;
    if (end != nullptr) *end = platform::POINT{SaturateToInt32(penX), SaturateToInt32(penY)};
    return 0;
}

}  // namespace pmk
