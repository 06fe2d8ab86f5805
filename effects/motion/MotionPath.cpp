/*
 * Turns a compact motion text into a list of keys, or straight into its end state. NextToken is
 * the one reader of the grammar; Walk groups its tokens into position keys and records, and
 * PathState carries position, zoom, units and pivot from one key to the next. Parse walks the text
 * twice, first to count and find errors, then to fill an array of the counted size, while
 * EvaluateMotionPath walks it once and keeps only the final state. Both need ReadTarget first,
 * since many letters are relative to the target's size and screen. ComputeSpline prepares the
 * tables that EvalCubic reads.
 */
#include "effects/motion/MotionPath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Key arithmetic is done in 64 bits and brought back here, so a huge count in the text stops at
// the range's end instead of overflowing.
int32_t Clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t TruncToInt(double v) {
    // Only NaN differs from itself. It and values out of range are handled first because
    // converting them to an integer is undefined; -3.7 becomes -3.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// What the target looks like when the text is read.
struct PathTarget {
    int32_t screenW = 0, screenH = 0;
    int32_t w = 0, h = 0;
    int32_t x = 0, y = 0;
    uint8_t alpha = 255;
    double zoom = 1.0;
    double angle = 0.0;
    // Where the letter c puts a drawable: a sprite's own picture offset, or the centred place for
    // other kinds.
    int32_t cx = 0, cy = 0;
    int32_t pivotX = 0, pivotY = 0;
    bool isLayer = false;
};

// The drawable wins when both are given. Its screen is reached through the list and layer that
// hold it, so a drawable outside a layer has no target.
int ReadTarget(const Drawable* drawable, const Layer* layer, PathTarget* t) {
    if (drawable != nullptr) {
        const DrawList* list = drawable->GetOwnerList();
        const Layer* owner = list ? list->GetOwnerLayer() : nullptr;
        const ImageSurface* screen = owner ? owner->GetTarget() : nullptr;
        if (screen == nullptr || screen->GetWidth() == 0) return MotionPath::kNoTarget;
        t->screenW = screen->GetWidth();
        t->screenH = screen->GetHeight();
        t->w = drawable->GetWidth();
        t->h = drawable->GetHeight();
        t->x = drawable->GetX();
        t->y = drawable->GetY();
        t->alpha = drawable->GetAlpha();
        if (drawable->GetKind() == Drawable::kSprite) {
            const auto* sprite = static_cast<const Sprite*>(drawable);
            t->zoom = sprite->GetZoom();
            // The sprite counts angles in 512ths of the unit the text uses.
            t->angle = sprite->GetAngle() / 512.0;
            if (const ImageBase* image = sprite->GetImage()) {
                t->cx = image->GetOffsetX();
                t->cy = image->GetOffsetY();
            }
        } else {
            t->cx = (t->screenW - t->w) >> 1;
            t->cy = (t->screenH - t->h) >> 1;
        }
        // The pivot is the middle of the screen's bottom edge, seen from the place the letter c
        // stands for: on a screen 800 wide with cx = 300 it lies at 100.
        t->pivotX = (t->screenW >> 1) - t->cx;
        t->pivotY = t->screenH - t->cy;
        return MotionPath::kOk;
    }
    if (layer == nullptr) return MotionPath::kNoTarget;
    const ImageSurface* screen = layer->GetTarget();
    if (screen == nullptr || screen->GetWidth() == 0) return MotionPath::kNoTarget;
    // A stretched or rotated background shows through the work image; an
    // offset would not move what is seen.
    if (layer->GetWorkImage() != nullptr) return MotionPath::kTransformedBackground;
    ImageBase* background = nullptr;
    layer->GetBackground(&background, &t->x, &t->y, nullptr, nullptr, nullptr);
    if (background == nullptr) return MotionPath::kNoBackground;
    t->isLayer = true;
    t->screenW = screen->GetWidth();
    t->screenH = screen->GetHeight();
    t->w = background->GetWidth();
    t->h = background->GetHeight();
    t->pivotX = t->w >> 1;
    t->pivotY = t->h >> 1;
    return MotionPath::kOk;
}

// Modifiers add to the position key being read, a record closes that key and takes an entry of its
// own, and a space only closes it.
enum class TokenKind { End, Space, Modifier, Record, Bad, BadRandomTime };

struct Token {
    TokenKind kind = TokenKind::End;
    char letter = 0;
    char sub = 0;  // the letter after "!", 0 for a bare "!"
    bool hasA = false;
    bool hasComma = false;
    bool hasB = false;
    int32_t a = 0;
    int32_t b = 0;
    bool hasD = false;
    double d = 0.0;
};

// Absent lets the letter fall back on its default; Bad makes the whole token bad.
enum class Num { Absent, Ok, Bad };

// Digits only. A sign where an unsigned number may stand is refused: it
// would otherwise be read again as a modifier and the record count would
// depend on which way the text is read.
Num ReadUnsigned(const char** p, int32_t* out) {
    const char* s = *p;
    if (*s == '+' || *s == '-') return Num::Bad;
    if (!IsDigit(*s)) return Num::Absent;
    int32_t v = 0;
    if (!ParseSignedInt(&s, &v)) return Num::Bad;
    *p = s;
    *out = v;
    return Num::Ok;
}

// A sign counts as part of the number only if a digit follows: "<-3" is one token, while in "<+"
// the plus is the next modifier.
Num ReadSigned(const char** p, int32_t* out) {
    const char* s = *p;
    const char* digits = (*s == '+' || *s == '-') ? s + 1 : s;
    if (!IsDigit(*digits)) return Num::Absent;
    if (!ParseSignedInt(&s, out)) return Num::Bad;
    *p = s;
    return Num::Ok;
}

Num ReadDecimal(const char** p, double* out, bool allowSign) {
    const char* s = *p;
    const bool sign = *s == '+' || *s == '-';
    if (sign && !allowSign) return Num::Bad;
    if (!IsDigit(sign ? s[1] : s[0])) return Num::Absent;
    if (!ParseSignedDecimal(&s, out)) return Num::Bad;
    *p = s;
    return Num::Ok;
}

void SkipSpaces(const char** p) {
    while (**p == ' ') ++*p;
}

// The one reader of the grammar: both passes of Parse and the one-shot
// evaluation take their tokens from here.
Token NextToken(const char** p) {
    Token t;
    const char c = **p;
    // The cursor stays on the terminator, so it is never moved beyond the text.
    if (c == '\0') return t;
    ++*p;
    t.letter = c;
    // True means that a number was read; a bad number also marks the token as bad.
    auto fail = [&t](Num n) {
        if (n == Num::Bad) t.kind = TokenKind::Bad;
        return n == Num::Ok;
    };
    if (c == ' ') {
        t.kind = TokenKind::Space;
        return t;
    }
    if (IsDigit(c)) {
        // Steps back so that the number is read with its first digit; the letter '1' then stands
        // for every time record.
        --*p;
        t.kind = TokenKind::Record;
        t.letter = '1';
        t.hasA = fail(ReadUnsigned(p, &t.a));
        return t;
    }
    switch (c) {
    case 'c':
    case 'l':
    case 'r':
    case 'u':
    case 'd':
    case 'i': t.kind = TokenKind::Modifier; return t;
    case '!':
        t.kind = TokenKind::Modifier;
        // strchr also finds the terminator, so the second test keeps the cursor from stepping over
        // it.
        if (std::strchr("lricud", **p) != nullptr && **p != '\0') t.sub = *(*p)++;
        return t;
    case '<':
    case '>':
    case '-':
    case '+':
    case '$':
    case '%':
    case '[':
    case ']':
    case '^':
    case '_':
    case 'O':
        t.kind = TokenKind::Modifier;
        t.hasA = fail(ReadSigned(p, &t.a));
        return t;
    case 'P':
    case 'p':
        t.kind = TokenKind::Modifier;
        t.hasA = fail(ReadSigned(p, &t.a));
        // Either number may be left out: "P,40" sets y alone and "P10" x alone.
        if (t.kind == TokenKind::Modifier && **p == ',') {
            ++*p;
            t.hasComma = true;
            t.hasB = fail(ReadSigned(p, &t.b));
        }
        return t;
    case 'R':
    case 'Z':
        t.kind = TokenKind::Modifier;
        t.hasD = fail(ReadDecimal(p, &t.d, c == 'R'));
        return t;
    case 'F':
    case 'B':
    case 'S':
    case 'N': t.kind = TokenKind::Record; return t;
    case 'A':
        t.kind = TokenKind::Record;
        t.hasD = fail(ReadDecimal(p, &t.d, true));
        return t;
    case 'M':
    case 'L':
        t.kind = TokenKind::Record;
        t.hasA = fail(ReadUnsigned(p, &t.a));
        return t;
    case 'o':
    case 'z':
        t.kind = TokenKind::Record;
        t.hasA = fail(ReadUnsigned(p, &t.a));
        if (t.kind == TokenKind::Record && **p == ',') {
            ++*p;
            t.hasComma = true;
            t.hasB = fail(ReadUnsigned(p, &t.b));
        }
        return t;
    // The comma between the two times is optional, so "t100,200" and "t 100 200" read alike; if
    // either number is missing the token is BadRandomTime.
    case 't': {
        t.kind = TokenKind::Record;
        SkipSpaces(p);
        Num n = ReadUnsigned(p, &t.a);
        if (n == Num::Ok) {
            SkipSpaces(p);
            if (**p == ',') ++*p;
            SkipSpaces(p);
            n = ReadUnsigned(p, &t.b);
        }
        if (n == Num::Bad)
            t.kind = TokenKind::Bad;
        else if (n == Num::Absent)
            t.kind = TokenKind::BadRandomTime;
        return t;
    }
    default: t.kind = TokenKind::Bad; return t;
    }
}

// The running state of a reading: the current key, units and pivot.
struct PathState {
    const PathTarget* target = nullptr;
    int32_t x = 0, y = 0;
    uint8_t alpha = 255;
    double zoom = 1.0;
    double angle = 0.0;
    int32_t swayXSpan = 0, swayYSpan = 0, swayXOffset = 0, swayYOffset = 0;
    int32_t moveUnit = 25;
    int32_t swayUnit = 50;
    // The working pivot; R and Z copy it to the final one, so a pivot set after the last of them
    // does not reach the final pivot.
    int32_t pivotX = 0, pivotY = 0;
    int32_t finalPivotX = 0, finalPivotY = 0;
    bool zoomUsed = false;
    bool rotationUsed = false;
    double largestZoom = 1.0;
    uint8_t frontBack = 0;

    void ApplyModifier(const Token& t);
    // Applies the record's effect on the reading and fills rec when given.
    void ApplyRecord(const Token& t, MotionKey* rec);
};

void PathState::ApplyModifier(const Token& t) {
    const PathTarget& g = *target;
    // Without a number a step counts once: "<" moves by 25 at the starting unit, "<3" by 75.
    const int64_t n = t.hasA ? t.a : 1;
    switch (t.letter) {
    case 'c':
        // For a layer x and y are offsets into the background, not places on the screen: a width
        // of 1000 on a screen of 800 centres at 100.
        x = g.isLayer ? (g.w - g.screenW) >> 1 : g.cx;
        y = g.isLayer ? (g.h - g.screenH) >> 1 : g.cy;
        break;
    case 'l':
        if (g.isLayer) {
            x = 0;
        } else {
            x = g.cx - (g.screenW >> 2);
            y = g.cy;
        }
        break;
    case 'r':
        if (g.isLayer) {
            x = g.w - g.screenW;
        } else {
            x = g.cx + (g.screenW >> 2);
            y = g.cy;
        }
        break;
    case 'u': y = 0; break;
    case 'd': y = g.isLayer ? g.h - g.screenH : g.screenH - g.h; break;
    case 'i': y = (g.screenH - g.h) / 2; break;
    case '!':
        switch (t.sub) {
        case 'l':
            x = -g.w;
            y = g.cy;
            break;
        case 'r':
        case 'i':
            x = g.screenW;
            y = g.cy;
            break;
        case 'c':
            x = g.cx;
            y = g.screenH;
            break;
        case 'u': y = -g.h; break;
        default: y = g.screenH; break;  // "!d" and a bare "!"
        }
        break;
    case '<': x = Clamp32(x - n * moveUnit); break;
    case '>': x = Clamp32(x + n * moveUnit); break;
    case '-': y = Clamp32(y - n * moveUnit); break;
    case '+': y = Clamp32(y + n * moveUnit); break;
    case 'P':
    case 'p': {
        const int32_t bx = t.letter == 'p' ? g.cx : 0, by = t.letter == 'p' ? g.cy : 0;
        if (t.hasA) x = Clamp32(int64_t{bx} + t.a);
        if (t.hasB) y = Clamp32(int64_t{by} + t.b);
        break;
    }
    case '$':
        // The band from offset to offset + span stays centred: "$2" at unit 50 adds 100 to the
        // span and takes 50 from the offset. "[" takes the full amount from the offset and so
        // grows one way, "]" leaves the offset alone and grows the other way.
        swayXSpan = Clamp32(swayXSpan + n * swayUnit);
        swayXOffset = Clamp32(swayXOffset - int64_t{swayUnit / 2} * n);
        break;
    case '%':
        swayYSpan = Clamp32(swayYSpan + n * swayUnit);
        swayYOffset = Clamp32(swayYOffset - int64_t{swayUnit / 2} * n);
        break;
    case '[':
        swayXOffset = Clamp32(swayXOffset - n * swayUnit);
        swayXSpan = Clamp32(swayXSpan + n * swayUnit);
        break;
    case ']': swayXSpan = Clamp32(swayXSpan + n * swayUnit); break;
    case '^':
        swayYOffset = Clamp32(swayYOffset - n * swayUnit);
        swayYSpan = Clamp32(swayYSpan + n * swayUnit);
        break;
    case '_': swayYSpan = Clamp32(swayYSpan + n * swayUnit); break;
    // Only the low 8 bits stay: 256 becomes 0 and -1 becomes 255.
    case 'O': alpha = static_cast<uint8_t>(t.hasA ? t.a : 255); break;
    case 'R':
        angle = t.hasD ? t.d : 0.0;
        rotationUsed = true;
        finalPivotX = pivotX;
        finalPivotY = pivotY;
        break;
    case 'Z':
        zoom = t.hasD ? t.d : 1.0;
        zoomUsed = true;
        finalPivotX = pivotX;
        finalPivotY = pivotY;
        if (zoom > largestZoom) largestZoom = zoom;
        break;
    default: break;
    }
}

void PathState::ApplyRecord(const Token& t, MotionKey* rec) {
    MotionKey r;
    switch (t.letter) {
    case '1':
        r.kind = MotionKey::kTime;
        r.a = t.a;
        break;
    case 't':
        // The two limits become a start and a count of values: "t100,200" gives 100 and 101.
        r.kind = MotionKey::kRandomTime;
        r.a = t.a;
        // Kept as the unsigned span; max below min gives a wrapped span the
        // player treats as unsigned too.
        r.b = static_cast<int32_t>(static_cast<uint32_t>(t.b) - static_cast<uint32_t>(t.a) + 1u);
        break;
    case 'A':
        r.kind = MotionKey::kEasing;
        // alpha serves as a flag here: it tells a given 0 from no number, as both leave zoom at 0.
        r.alpha = t.hasD ? 1 : 0;
        r.zoom = t.hasD ? t.d : 0.0;
        break;
    case 'F':
        r.kind = MotionKey::kFront;
        frontBack = 1;
        break;
    case 'B':
        r.kind = MotionKey::kBack;
        frontBack = 2;
        break;
    case 'S': r.kind = MotionKey::kSplineOn; break;
    case 'N': r.kind = MotionKey::kSplineOff; break;
    case 'M':
        r.kind = MotionKey::kMoveUnit;
        moveUnit = t.hasA ? t.a : 25;
        r.a = moveUnit;
        break;
    case 'L':
        r.kind = MotionKey::kSwayUnit;
        swayUnit = t.hasA ? t.a : 50;
        r.a = swayUnit;
        break;
    case 'o':
        r.kind = MotionKey::kPivot;
        // The letter o moves the working pivot on from where it is; z below sets it anew, with the
        // middle of the target for numbers left out.
        if (t.hasA) pivotX = Clamp32(int64_t{pivotX} + t.a);
        if (t.hasComma && t.hasB) pivotY = Clamp32(int64_t{pivotY} + t.b);
        r.a = pivotX;
        r.b = pivotY;
        break;
    case 'z':
        r.kind = MotionKey::kPivot;
        pivotX = t.hasA ? t.a : target->w / 2;
        pivotY = (t.hasComma && t.hasB) ? t.b : target->h / 2;
        r.a = pivotX;
        r.b = pivotY;
        break;
    default: break;
    }
    r.zoom = r.kind == MotionKey::kEasing ? r.zoom : 0.0;
    r.keyNumber = 0;
    if (rec != nullptr) *rec = r;
}

// Reads the whole text; calls onKey(state) at the end of every position
// key and onRecord(token) for every record token. Returns 0, 4 or 6 (4 wins
// over 6 wherever it stands, so the first error is not the one reported).
template <class OnKeyStart, class OnKey, class OnRecord>
int Walk(const char* text, OnKeyStart onKeyStart, OnKey onKey, OnRecord onRecord, PathState* state, bool stopAtError) {
    const char* p = text;
    bool inKey = false;
    int result = 0;
    for (;;) {
        const Token t = NextToken(&p);
        if (t.kind == TokenKind::Bad) return MotionPath::kBadCharacter;
        if (t.kind == TokenKind::BadRandomTime) {
            // A bad random time lets the reading go on, to find out whether a bad character
            // follows, unless the caller stops at errors.
            if (stopAtError) return MotionPath::kBadRandomTime;
            result = MotionPath::kBadRandomTime;
            continue;
        }
        if (t.kind == TokenKind::Modifier) {
            // onKeyStart runs before the modifier is applied, because Parse clears the sway there;
            // the other way round the key's first sway letter would be lost.
            if (!inKey) {
                inKey = true;
                onKeyStart();
            }
            state->ApplyModifier(t);
            continue;
        }
        // Any valid token but a modifier closes the open key, the end of the text included, so the
        // last key is not lost.
        if (inKey) {
            inKey = false;
            onKey();
        }
        if (t.kind == TokenKind::End) return result;
        if (t.kind == TokenKind::Record) onRecord(t);
    }
}

}  // namespace

bool ParseSignedInt(const char** cursor, int32_t* value) {
    if (cursor == nullptr || *cursor == nullptr) return false;
    const char* s = *cursor;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!IsDigit(*s)) return false;
    int64_t v = 0;
    while (IsDigit(*s)) {
        v = v * 10 + (*s++ - '0');
        // One more than the largest value is let through so that -2147483648 can be read; testing
        // at each digit keeps the 64-bit sum from overflowing.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return false;
    if (value != nullptr) *value = static_cast<int32_t>(v);
    *cursor = s;
    return true;
}

// A digit must come first, so "5." is read and ".5" refused; an exponent is left in the text. The
// cursor moves only on success.
bool ParseSignedDecimal(const char** cursor, double* value) {
    if (cursor == nullptr || *cursor == nullptr) return false;
    const char* s = *cursor;
    const char* start = s;
    if (*s == '+' || *s == '-') ++s;
    const char* body = s;
    if (!IsDigit(*s)) return false;
    while (IsDigit(*s)) ++s;
    if (*s == '.') {
        ++s;
        while (IsDigit(*s)) ++s;
    }
    // With a sign and the terminator at most 33 characters go into the buffer.
    if (s - body > 31) return false;
    char buffer[40];
    const size_t length = static_cast<size_t>(s - start);
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    if (value != nullptr) *value = std::strtod(buffer, nullptr);
    *cursor = s;
    return true;
}

void MotionPath::Clear() {
    keys_.reset();
    splineX_.reset();
    splineY_.reset();
    splinePoints_ = 0;
    count_ = 0;
}

int MotionPath::Parse(const char* text, const Drawable* drawable, const Layer* layer) {
    // A failed parse leaves the path empty, not with its former keys.
    Clear();
    if (text == nullptr) return kNoTarget;
    PathTarget target;
    if (const int r = ReadTarget(drawable, layer, &target); r != kOk) return r;

    // Counting pass: also finds every error before anything is built.
    PathState counting;
    // The counting state gets neither the target's place nor the records' effects; the number of
    // tokens does not depend on them.
    counting.target = &target;
    int32_t records = 0;
    bool anyToken = false;
    const int counted = Walk(
        text, [] {}, [&] { ++records, anyToken = true; }, [&](const Token&) { ++records, anyToken = true; }, &counting,
        false);
    if (counted != kOk) return counted;
    if (!anyToken) return kEmpty;

    // One entry more than was counted, for entry 0: the target as it stands now, where the motion
    // begins.
    auto keys = std::unique_ptr<MotionKey[]>(new (std::nothrow) MotionKey[static_cast<size_t>(records) + 1]);
    if (!keys) return kNoTarget;
    MotionKey& k0 = keys[0];
    k0.kind = MotionKey::kPosition;
    k0.alpha = target.alpha;
    k0.a = target.x;
    k0.b = target.y;
    k0.zoom = target.zoom;
    k0.angle = target.angle;
    k0.keyNumber = 0;

    PathState s;
    s.target = &target;
    s.x = target.x;
    s.y = target.y;
    s.alpha = target.alpha;
    s.zoom = target.zoom;
    s.angle = target.angle;
    s.pivotX = s.finalPivotX = target.pivotX;
    s.pivotY = s.finalPivotY = target.pivotY;
    s.largestZoom = target.zoom;
    // The time in force for each key until a time record replaces it. Random times leave it alone,
    // so the total counts the last fixed time in their place.
    int32_t segmentTime = defaultSegmentTime_;
    int32_t total = 0;
    int32_t lastKey = -1;
    int32_t index = 1;
    int32_t keyNumber = 0;
    bool spline = false;
    // Sway holds for one key only; position, alpha, zoom and angle carry over to the next.
    const auto startKey = [&] { s.swayXSpan = s.swayYSpan = s.swayXOffset = s.swayYOffset = 0; };
    const auto endKey = [&] {
        if (index > records) return;
        MotionKey& k = keys[index];
        k.kind = MotionKey::kPosition;
        k.alpha = s.alpha;
        k.a = s.x;
        k.b = s.y;
        k.swayXSpan = s.swayXSpan;
        k.swayYSpan = s.swayYSpan;
        k.swayXOffset = s.swayXOffset;
        k.swayYOffset = s.swayYOffset;
        k.zoom = s.zoom;
        k.angle = s.angle;
        // Counts position keys only, with entry 0 as number 0; EvalCubic uses it as the index into
        // the spline tables.
        k.keyNumber = ++keyNumber;
        lastKey = index++;
        // For "100 c 200 r l" the sum is 100 + 200 + 200 = 500.
        total = Clamp32(int64_t{total} + segmentTime);
    };
    const auto record = [&](const Token& t) {
        if (index > records) return;
        s.ApplyRecord(t, &keys[index]);
        if (t.letter == '1') segmentTime = t.a;
        if (t.letter == 'S') spline = true;
        ++index;
    };
    // The result needs no test: the counting pass has read the same text without an error.
    Walk(text, startKey, endKey, record, &s, false);

    keys_ = std::move(keys);
    count_ = records + 1;
    lastKey_ = lastKey;
    finalPivotX_ = s.finalPivotX;
    finalPivotY_ = s.finalPivotY;
    defaultPivotX_ = target.pivotX;
    defaultPivotY_ = target.pivotY;
    frontBack_ = s.frontBack;
    zoomUsed_ = s.zoomUsed ? 1 : 0;
    rotationUsed_ = s.rotationUsed ? 1 : 0;
    largestZoom_ = s.largestZoom;
    totalTime_ = total;
    // Entry 0 is a point too, so two keys in the text are enough for a curve.
    if (spline && keyNumber + 1 >= 3) ComputeSpline(keyNumber + 1);
    return kOk;
}

// Takes over the array in any case; fewer than two entries are refused and the former path stays.
int MotionPath::SetKeys(std::unique_ptr<MotionKey[]> keys, int32_t count, int32_t splinePoints, bool useSpline) {
    if (!keys || count < 2) return 1;
    Clear();
    keys_ = std::move(keys);
    count_ = count;
    if (useSpline && splinePoints >= 3) ComputeSpline(splinePoints);
    return 0;
}

void MotionPath::ComputeSpline(int32_t n) {
    splineX_.reset();
    splineY_.reset();
    splinePoints_ = 0;
    if (n < 3 || !keys_) return;
    // P(0) .. P(n - 1) are the position keys in record order, then P(n) = P(1)
    // and P(n + 1) = P(2): the curve leaves the last key as a loop would.
    const size_t size = static_cast<size_t>(n) + 2;
    std::unique_ptr<double[]> px(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> py(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> mx(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> my(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> c(new (std::nothrow) double[size]);
    // Without memory there are no tables, and EvalCubic falls back on straight lines.
    if (!px || !py || !mx || !my || !c) return;
    int32_t found = 0;
    for (int32_t i = 0; i < count_ && found < n; ++i) {
        if (keys_[i].kind != MotionKey::kPosition) continue;
        px[found] = keys_[i].a;
        py[found] = keys_[i].b;
        ++found;
    }
    if (found < n) return;
    px[n] = px[1], py[n] = py[1];
    px[n + 1] = px[2], py[n + 1] = py[2];
    // Solves m(j - 1) + 4 m(j) + m(j + 1) = second difference of p at j, with m zero at both ends;
    // m is a sixth of the curve's second derivative. One pass down removes the lower terms, one
    // pass up gives the solution.
    const auto solve = [&](const double* p, double* m) {
        // m holds r' while eliminating, then the solution.
        m[0] = m[n + 1] = 0.0;
        for (int32_t j = 1; j <= n; ++j) m[j] = p[j + 1] - 2 * p[j] + p[j - 1];
        // The divisors run 4, 3.75, 3.73 and stay above 3, so no division by zero can occur.
        c[1] = 4.0;
        for (int32_t j = 2; j <= n; ++j) {
            c[j] = 4.0 - 1.0 / c[j - 1];
            m[j] -= m[j - 1] / c[j - 1];
        }
        m[n] /= c[n];
        for (int32_t j = n - 1; j >= 1; --j) m[j] = (m[j] - m[j + 1]) / c[j];
    };
    solve(px.get(), mx.get());
    solve(py.get(), my.get());
    splineX_ = std::move(mx);
    splineY_ = std::move(my);
    splinePoints_ = n;
}

void MotionPath::EvalLinear(const MotionKey& a, const MotionKey& b, double t, int32_t* x, int32_t* y) {
    *x = TruncToInt(a.a + (static_cast<double>(b.a) - a.a) * t);
    *y = TruncToInt(a.b + (static_cast<double>(b.b) - a.b) * t);
}

void MotionPath::EvalCubic(const MotionKey& a, const MotionKey& b, double t, int32_t* x, int32_t* y) const {
    // The earlier key's number picks the segment; the tables have two entries more than
    // splinePoints_, so i + 1 is still inside at the limit.
    const int32_t i = a.keyNumber;
    // Keys handed over by SetKeys may number beyond the tables.
    if (!splineX_ || i < 0 || i > splinePoints_) {
        EvalLinear(a, b, t, x, y);
        return;
    }
    // At t = 0 this gives p0, and at t = 1 the m terms cancel and leave p1, so neighbouring
    // segments meet at the keys.
    const auto eval = [&](double p0, double p1, const double* m) {
        return TruncToInt(p0 + t * ((p1 - p0) - (2 * m[i] + m[i + 1])) + 3 * m[i] * t * t +
                          (m[i + 1] - m[i]) * t * t * t);
    };
    *x = eval(a.a, b.a, splineX_.get());
    *y = eval(a.b, b.b, splineY_.get());
}

// Builds no keys: only the state after the last token matters, so there is nothing to count or
// allocate.
int EvaluateMotionPath(const char* text, const Drawable* drawable, const Layer* layer, MotionEndState* out) {
    if (text == nullptr) return MotionPath::kNoTarget;
    PathTarget target;
    if (const int r = ReadTarget(drawable, layer, &target); r != MotionPath::kOk) return r;
    MotionEndState local;
    MotionEndState& o = out ? *out : local;
    PathState s;
    s.target = &target;
    s.x = target.x;
    s.y = target.y;
    s.alpha = target.alpha;
    s.pivotX = s.finalPivotX = target.pivotX;
    s.pivotY = s.finalPivotY = target.pivotY;
    o.x = s.x;
    o.y = s.y;
    o.pivotX = target.pivotX;
    o.pivotY = target.pivotY;
    const int r = Walk(
        text, [] {}, [] {}, [&](const Token& t) { s.ApplyRecord(t, nullptr); }, &s, true);
    o.x = s.x;
    o.y = s.y;
    // Both kinds of reading error come back as kBadCharacter; by then the output already holds the
    // position reached.
    if (r != 0) return MotionPath::kBadCharacter;
    o.alpha = s.alpha;
    o.frontBack = s.frontBack;
    // 0 stands for no Z or R in the text; the target's own zoom and angle are not passed on.
    o.zoom = s.zoomUsed ? s.zoom : 0.0;
    o.angle = s.rotationUsed ? s.angle : 0.0;
    if (s.zoomUsed || s.rotationUsed) {
        o.pivotX = s.finalPivotX;
        o.pivotY = s.finalPivotY;
    }
    return 0;
}

}  // namespace pmk
