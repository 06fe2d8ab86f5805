// The parts table reader of SpPartsEffect: two passes over the file, the
// first counting records so that every key array is allocated once at its
// final size, the second filling them. All or nothing.
#include <algorithm>
#include <cstring>
#include <new>

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "effects/sprite/SpPartsEffect.h"
#include "framework/core/ArgCursor.h"
#include "framework/core/File.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {

namespace {

constexpr uint32_t kLineSize = 1024;
// Length without the terminator; path buffers hold one more.
constexpr size_t kMaxImagePath = 258;
constexpr int kPivotPoint = 5;  // SetPivot: the point given, not an anchor

// Record and Key lines each take a slot in the key array. A Sway line takes none, because its
// values are stored in the next key.
enum class Line { Ignore, KeyedPart, StripPart, Record, Sway, Key };

// Classifies lines alike in both passes: the skipped sections and the lines
// ignored up to the next part line.
class LineFilter {
public:
    explicit LineFilter(bool looping) : looping_(looping) {}

    // The order of the tests matters. A skipped section swallows everything up to "#e", part lines
    // included; after "#n" or a strip part everything up to the next part line is dropped, "#s"
    // included.
    Line Classify(const char* s) {
        if (inSection_) {
            if (s[0] == '#' && s[1] == 'e') inSection_ = false;
            return Line::Ignore;
        }
        const bool part = s[0] == '*' || s[0] == '$';
        if (toNextPart_ && !part) return Line::Ignore;
        toNextPart_ = false;
        // The empty line must leave here, because strchr below would also match the terminating
        // zero and call it a Record.
        if (s[0] == '\0' || (s[0] == '/' && s[1] == '/')) return Line::Ignore;
        if (part) {
            // The lines after a strip part are not its own.
            if (s[0] == '$') toNextPart_ = true;
            return s[0] == '*' ? Line::KeyedPart : Line::StripPart;
        }
        if (s[0] == '#') {
            // Only a path that does not loop skips the section; when looping, the "#s" and "#e"
            // lines are ignored and the lines between them are read normally.
            if (s[1] == 's' && !looping_) inSection_ = true;
            if (s[1] == 'n') toNextPart_ = true;
            return Line::Ignore;
        }
        if (std::strchr("trasfbc", s[0]) != nullptr) return Line::Record;
        if (s[0] == 'l') return Line::Sway;
        // Whatever is left counts as a position key, including a line that starts with a comma
        // because its x is left out.
        return Line::Key;
    }

private:
    bool looping_;
    bool inSection_ = false;
    bool toNextPart_ = false;
};

const char* SkipBlanks(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

// Comma-separated fields where an empty one keeps its value: a cursor on
// the start of each field in turn.
class Fields {
public:
    // In "10,,128" the cursor stands on 10, then on an empty field, then on 128, so a caller
    // changes the first and third values and keeps the second.
    explicit Fields(const char* s) : p_(SkipBlanks(s)) {}
    // Moves past the comma ending the current field; false at the line's end.
    bool Next() {
        while (*p_ != '\0' && *p_ != ',') ++p_;
        if (*p_ == '\0') return false;
        p_ = SkipBlanks(p_ + 1);
        return true;
    }
    bool Empty() const { return *p_ == '\0' || *p_ == ','; }
    // On an empty or unreadable field neither the cursor nor *out changes, so callers preload *out
    // with the default.
    bool Int(int32_t* out) {
        if (Empty()) return false;
        ArgCursor c(p_);
        int32_t v = 0;
        if (c.ReadInteger(&v) != 0) return false;
        p_ = c.Position();
        *out = v;
        return true;
    }
    bool Real(double* out) {
        if (Empty()) return false;
        ArgCursor c(p_);
        double v = 0;
        if (c.ReadReal(&v) != 0) return false;
        p_ = c.Position();
        *out = v;
        return true;
    }

private:
    const char* p_;
};

int32_t Scaled(int32_t v, double scale) { return SaturateToInt32(v * scale); }

// The rest of a record line after its first word.
const char* Arguments(const char* line) {
    ArgCursor c(line);
    c.SkipWord();
    return c.Position();
}

// The image's path: the table's folder and the name after the part mark.
bool ImagePath(const char* table, const char* line, char* out) {
    const char* name = line + 1;
    // The name ends at a blank, comma or parenthesis. The zero test comes first since strchr would
    // find the terminator too. With table "data/face.txt" the line "*eye.png" gives
    // "data/eye.png".
    size_t n = 0;
    while (name[n] != '\0' && std::strchr(" \t,()", name[n]) == nullptr) ++n;
    size_t folder = 0;
    for (size_t i = 0; table[i] != '\0'; ++i)
        if (table[i] == '\\' || table[i] == '/') folder = i + 1;
    // Checked before any copying; out must have room for kMaxImagePath + 1 characters.
    if (folder + n > kMaxImagePath) return false;
    std::memcpy(out, table, folder);
    std::memcpy(out + folder, name, n);
    out[folder + n] = '\0';
    return true;
}

// Loads the part's image at the scale, at least 8 x 8 when scaled.
bool LoadPartImage(const char* path, double scale, ImageSurface* image) {
    if (scale == 1.0) return image->LoadImage(path, nullptr, 0, 0) == 0;
    ImageSurface loaded;
    if (loaded.LoadImage(path, nullptr, 0, 0) != 0) return false;
    // A 40 x 10 image at scale 0.5 becomes 20 x 8, the height being raised from 5.
    const int32_t w = std::max(8, Scaled(loaded.GetWidth(), scale));
    const int32_t h = std::max(8, Scaled(loaded.GetHeight(), scale));
    if (image->Create(w, h, 32, 0) != 0) return false;
    image->SetHasAlpha(loaded.HasAlpha());
    // The offsets are scaled with the picture because LoadParts adds them to the positions without
    // scaling them again.
    image->SetOffsetX(Scaled(loaded.GetOffsetX(), scale));
    image->SetOffsetY(Scaled(loaded.GetOffsetY(), scale));
    const Size size{w, h};
    // The library's stretch is tried first; a missing library or hook, or a nonzero result, falls
    // back to BltStretch.
    if (gTvpglLibrary != nullptr && gTvpglHooks.stretchCopy != nullptr &&
        gTvpglHooks.stretchCopy(image, &loaded, &size, 0, 0, nullptr, 0, 1, 255, 0) == 0)
        return true;
    return image->BltStretch(&loaded, &size, 0, 0, nullptr, 0) == 0;
}

// The running values of a keyed part while its lines are read.
struct KeyState {
    // Fields left empty in a key line keep these values from the key before. The sway spans and
    // offsets are the exception: they are cleared after each key.
    int32_t x = 0, y = 0;
    uint8_t alpha = 255;
    double zoom = 1.0;
    double angle = 0.0;
    int32_t sway[4] = {};
    int32_t pivotX = 0, pivotY = 0;
    int32_t keyNumber = 0;
};

}  // namespace

// Pass 1 creates the parts and puts their sprites into the layers, pass 2 turns the lines into key
// records. Both classify lines with an equal filter, so the counts of the first pass match what
// the second one stores. visibleA_ and visibleB_ must be set beforehand.
int SpPartsEffect::LoadParts(const char* fileName, Layer* layerA, int32_t x, int32_t y, uint32_t basePriority,
                             bool looping, double scale, Layer* layerB, int32_t* failedLine) {
    ReleaseParts();
    if (layerA == nullptr) return 1;
    if (fileName == nullptr) return 2;
    File file;
    if (file.OpenRead(fileName) != 0) return 2;
    char line[kLineSize];
    int32_t lineNumber = 0;
    // Captures lineNumber by reference, so it reports the line reached in the pass under way.
    // Checks made after the first pass's loop report the last line read.
    const auto fail = [&](int code) {
        ReleaseParts();
        if (failedLine != nullptr) *failedLine = lineNumber;
        file.Close();
        return code;
    };
    // The returned pointer lies inside the shared line buffer and is valid only until the next
    // call.
    const auto readLine = [&]() -> const char* {
        if (file.ReadLine(line, kLineSize) <= 0) return nullptr;
        line[kLineSize - 1] = '\0';
        ++lineNumber;
        return SkipBlanks(line);
    };

    // Pass 1: parts, images, sprites and strips; record counts.
    {
        LineFilter filter(looping);
        uint32_t priority = basePriority;
        SpPartRecord* current = nullptr;
        while (const char* s = readLine()) {
            const Line kind = filter.Classify(s);
            if (kind == Line::KeyedPart || kind == Line::StripPart) {
                auto part = std::unique_ptr<SpPartRecord>(new (std::nothrow) SpPartRecord);
                if (!part) return fail(-1);
                char path[kMaxImagePath + 1];
                if (!ImagePath(fileName, s, path) || !LoadPartImage(path, scale, &part->image)) return fail(3);
                if (kind == Line::KeyedPart) {
                    // The sprite keeps pointing at the part's own image. The part lives on the
                    // heap, so moving its unique_ptr into parts_ does not move the image.
                    part->spriteA.SetImage(&part->image, nullptr, 0, 0);
                    part->spriteA.SetStretchFilter(1);
                    layerA->GetDrawList()->Insert(&part->spriteA, priority, 0);
                    if (layerB != nullptr) {
                        part->spriteB.SetImage(&part->image, nullptr, 0, 0);
                        layerB->GetDrawList()->Insert(&part->spriteB, priority, 0);
                    }
                } else {
                    // Defaults for fields left out: "$bar.png,10,,2" sets v[0] to 10 and v[2] to
                    // 2, while v[1] stays the image's vertical offset and the other three keep
                    // their values.
                    int32_t v[6] = {part->image.GetOffsetX(), part->image.GetOffsetY(), 0, 255, 0, 2000};
                    const char* rest = s + 1;
                    while (*rest != '\0' && std::strchr(" \t,()", *rest) == nullptr) ++rest;
                    rest = SkipBlanks(rest);
                    // The comma after the name only separates it from the numbers; left in place
                    // it would count as an empty first field.
                    if (*rest == ',') ++rest;
                    Fields fields(rest);
                    for (int i = 0; i < 6; ++i) {
                        fields.Int(&v[i]);
                        if (!fields.Next()) break;
                    }
                    Layer* layers[2] = {layerA, layerB};
                    const bool visible[2] = {visibleA_, visibleB_};
                    for (int i = 0; i < (layerB != nullptr ? 2 : 1); ++i) {
                        auto strip = std::unique_ptr<SpLoopEffect>(new (std::nothrow) SpLoopEffect);
                        if (!strip) return fail(-1);
                        if (strip->SetupStrip(layers[i], &part->image, v[0], v[1], v[2], static_cast<uint8_t>(v[3]),
                                              priority, static_cast<uint8_t>(v[4]), static_cast<uint32_t>(v[5]),
                                              0) != 0)
                            return fail(3);
                        // With two layers each strip follows the visibility of its own side from
                        // the start.
                        if (layerB != nullptr && !visible[i]) strip->Command({1, 0});
                        (i == 0 ? part->stripA : part->stripB) = std::move(strip);
                    }
                    // Marks a strip. The filter ignores all lines up to the next part, so nothing
                    // increments this value.
                    part->recordCount = -1;
                }
                // Each later part gets a priority one lower, whether keyed or strip; SetupV
                // derives the front priority from this.
                --priority;
                parts_.push_back(std::move(part));
                current = parts_.back().get();
            } else if (kind == Line::Record) {
                if (current == nullptr) return fail(4);
                ++current->recordCount;
            } else if (kind == Line::Key) {
                if (current == nullptr) return fail(5);
                ++current->recordCount;
                ++current->positionKeys;
            }
        }
        if (parts_.empty()) return fail(6);
        for (auto& part : parts_) {
            if (part->recordCount < 0) continue;
            if (part->positionKeys == 0) return fail(7);
            // A single record can only be the position key required above. Such a part needs no
            // array and is merely placed, which the 0 tells SetupV.
            if (part->recordCount >= 2) {
                part->keys.reset(new (std::nothrow) MotionKey[static_cast<size_t>(part->recordCount)]);
                if (!part->keys) return fail(-1);
            } else {
                part->recordCount = 0;
            }
        }
    }

    // Pass 2: the records of each keyed part, and its first key placed.
    if (file.Seek(0) != 0) return fail(-1);
    lineNumber = 0;
    // A fresh filter, since the first one may have ended inside a section or in the lines after a
    // strip.
    LineFilter filter(looping);
    size_t next = 0;
    SpPartRecord* part = nullptr;
    KeyState k;
    int32_t index = 0, keys = 0;
    bool recordBeforeKey = false;
    while (const char* s = readLine()) {
        const Line kind = filter.Classify(s);
        if (kind == Line::KeyedPart || kind == Line::StripPart) {
            // The count belongs to the part just finished, so it is stored before part moves on.
            if (part != nullptr && part->recordCount >= 0) part->positionKeys = keys;
            part = next < parts_.size() ? parts_[next++].get() : nullptr;
            if (part == nullptr || part->recordCount < 0) continue;
            // Nothing carries over from the part before. Until a key says otherwise, the part sits
            // at its image offset plus the caller's x and y, with the pivot at the middle of the
            // already scaled image.
            k = KeyState{};
            k.x = part->image.GetOffsetX() + x;
            k.y = part->image.GetOffsetY() + y;
            k.pivotX = part->image.GetWidth() / 2;
            k.pivotY = part->image.GetHeight() / 2;
            index = keys = 0;
            recordBeforeKey = false;
            continue;
        }
        // Skips what precedes the first part; only a sway line can reach this, as records and keys
        // there already failed in pass 1.
        if (part == nullptr || part->recordCount < 0) continue;
        MotionKey r;
        // Null for a part that is only placed: its line is still parsed for the sprite's state,
        // but no record is stored.
        MotionKey* slot = part->keys && index < part->recordCount ? &part->keys[static_cast<size_t>(index)] : nullptr;
        if (kind == Line::Record) {
            Fields f(Arguments(s));
            switch (s[0]) {
            case 't':
                r.kind = MotionKey::kTime;
                if (!f.Int(&r.a)) return fail(8);
                if (r.a == 0) return fail(9);
                break;
            case 'r': {
                int32_t low = 0, high = 0;
                if (!f.Int(&low) || !f.Next() || !f.Int(&high)) return fail(8);
                r.kind = MotionKey::kRandomTime;
                r.a = low;
                // The number of possible times, both ends included: 500 to 800 gives 301. Unsigned
                // arithmetic keeps extreme bounds from overflowing a signed value.
                r.b = static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u);
                break;
            }
            case 'a': {
                r.kind = MotionKey::kEasing;
                double e = 0.0;
                // For an easing record alpha only tells whether a number was given, and zoom
                // carries that number.
                r.alpha = f.Real(&e) ? 1 : 0;
                r.zoom = e;
                break;
            }
            case 's': {
                // A bare "s" switches the spline on and "s 0" switches it off. Switching it on
                // anywhere marks the whole part as a spline part.
                int32_t on = 1;
                f.Int(&on);
                r.kind = on != 0 ? MotionKey::kSplineOn : MotionKey::kSplineOff;
                if (on != 0) part->spline = true;
                break;
            }
            case 'f': r.kind = MotionKey::kFront; break;
            case 'b': r.kind = MotionKey::kBack; break;
            default: {  // 'c'
                int32_t v = 0;
                // A coordinate left out keeps the pivot used so far. At scale 2, "c 10" moves the
                // pivot's x to 20 and leaves y alone.
                if (f.Int(&v)) k.pivotX = Scaled(v, scale);
                if (f.Next() && f.Int(&v)) k.pivotY = Scaled(v, scale);
                r.kind = MotionKey::kPivot;
                r.a = k.pivotX;
                r.b = k.pivotY;
                break;
            }
            }
            recordBeforeKey = true;
            if (slot) *slot = r;
            ++index;
        } else if (kind == Line::Sway) {
            Fields f(Arguments(s));
            for (int i = 0; i < 4; ++i) {
                int32_t v = 0;
                if (f.Int(&v)) k.sway[i] = Scaled(v, scale);
                if (!f.Next()) break;
            }
        } else if (kind == Line::Key) {
            // Together with this check the first stored record is always a position key, which
            // SetupFromKeys relies on when it takes the first zoom and angle from Key(0). Sway
            // lines may come earlier.
            if (keys == 0 && recordBeforeKey) return fail(10);
            Fields f(s);
            int32_t v = 0;
            double d = 0.0;
            // Only the table's number is scaled here: 40 at scale 0.5, with image offset 6 and x
            // 100, gives 126.
            if (f.Int(&v)) k.x = Scaled(v, scale) + part->image.GetOffsetX() + x;
            if (f.Next()) {
                if (f.Int(&v)) k.y = Scaled(v, scale) + part->image.GetOffsetY() + y;
                if (f.Next()) {
                    if (f.Int(&v)) k.alpha = static_cast<uint8_t>(v);
                    if (f.Next()) {
                        if (f.Real(&d)) {
                            // A zoom of 0 stands for 1.0. The largest zoom starts at 1.0, so a
                            // part that only shrinks still reserves its full size.
                            k.zoom = d == 0.0 ? 1.0 : d;
                            part->zoomUsed = true;
                            if (k.zoom > part->largestZoom) part->largestZoom = k.zoom;
                        }
                        if (f.Next() && f.Real(&d)) {
                            k.angle = d;
                            part->rotationUsed = true;
                        }
                    }
                }
            }
            r.kind = MotionKey::kPosition;
            r.a = k.x;
            r.b = k.y;
            r.alpha = k.alpha;
            r.zoom = k.zoom;
            r.angle = k.angle;
            r.swayXSpan = k.sway[0];
            r.swayYSpan = k.sway[1];
            r.swayXOffset = k.sway[2];
            r.swayYOffset = k.sway[3];
            r.keyNumber = k.keyNumber++;
            // A sway line applies to the next key alone.
            for (int32_t& w : k.sway) w = 0;
            if (slot) *slot = r;
            ++index;
            // The first key places the sprite at once, so a part without a worker is complete
            // here. The pivot is still the image's middle, as no pivot record may come before this
            // key.
            if (keys++ == 0) {
                part->spriteA.SetPosition(k.x, k.y);
                part->spriteA.SetPivot(kPivotPoint, k.pivotX, k.pivotY);
                part->spriteA.SetAlpha(k.alpha);
                if (layerB != nullptr) {
                    part->spriteA.SetVisible(visibleA_ ? 1 : 0);
                    part->spriteB.ShareStateFrom(&part->spriteA);
                    // Set after the state was copied from A, so that B ends with its own side's
                    // visibility.
                    part->spriteB.SetVisible(visibleB_ ? 1 : 0);
                }
            }
        }
    }
    // No part line follows the last part, so its count is stored here.
    if (part != nullptr && part->recordCount >= 0) part->positionKeys = keys;
    file.Close();
    return 0;
}

}  // namespace pmk
