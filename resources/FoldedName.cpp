/*
 * Hashes and compares strings that mix single bytes with two-byte lead and trail pairs, folding
 * codes as it goes so that no folded copy is stored. The hash and the comparison each carry their
 * own folding steps, and the rule between them runs one way: whatever the comparison takes as
 * equal must feed the same bytes into the hash. A fold added to the comparison needs its
 * counterpart in the hash, or equal names would land on different hashes.
 */
#include "resources/FoldedName.h"

namespace pmk {

namespace {

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
uint8_t LowerAscii(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 0x20) : b; }

// The NEC-selected Roman numerals (0x87 0x54-0x5D) are the IBM capital ones
// (0xFA 0x4A-0x53); the IBM small ones (0xFA 0x40-0x49) fold onto those too.
void FoldNumeral(uint8_t& lead, uint8_t& trail) {
    if (lead == 0x87 && trail >= 0x54 && trail <= 0x5D) {
        lead = 0xFA;
        trail = static_cast<uint8_t>(trail - 10);
    } else if (lead == 0xFA && trail >= 0x40 && trail <= 0x49) {
        trail = static_cast<uint8_t>(trail + 10);
    }
}

// Full-width capitals (0x82 0x60-0x79) read as the small letters (0x81-0x9A).
uint8_t FoldTrail(uint8_t lead, uint8_t trail) {
    if (lead == 0x82 && trail >= 0x60 && trail <= 0x79) return static_cast<uint8_t>(trail + 0x21);
    return trail;
}

}  // namespace

uint32_t FoldedNameHash(const char* name) {
    if (!name) return 0;
    uint32_t h = 0;
    auto mix = [&h](uint8_t x) {
        h += x;
        h += h << 10;
        h ^= h >> 6;
    };
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    while (*p) {
        uint8_t b = *p++;
        if (!IsLead(b)) {
            mix(LowerAscii(b));
            continue;
        }
        const uint8_t t = *p;
        // 0x87 0x54 is mixed as 0xFA 0x4A, the same two bytes that 0xFA 0x40 gives further down.
        if (b == 0x87 && t >= 0x54 && t <= 0x5D) {
            ++p;
            mix(0xFA);
            mix(static_cast<uint8_t>(t - 10));
            continue;
        }
        mix(b);
        // A lead byte right before the NUL is mixed alone; stepping over the NUL would read past
        // the string.
        if (t == 0) break;
        ++p;
        // Folds more than the comparison does (for any lead), which only costs collisions.
        if (t >= 0x60 && t <= 0x79)
            mix(static_cast<uint8_t>(t + 0x21));
        else if (t >= 0x40 && t <= 0x49)
            mix(static_cast<uint8_t>(t + 10));
        else
            mix(t);
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h == 0 ? 0xFFFFFFFFu : h;
}

bool FoldedNameEquals(const char* a, const char* b) {
    if (!a || !b) return false;
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    for (;;) {
        uint8_t cx = *x, cy = *y;
        if (cx == 0 || cy == 0) return cx == cy;
        if (!IsLead(cx) || !IsLead(cy)) {
            if (IsLead(cx) || IsLead(cy) || LowerAscii(cx) != LowerAscii(cy)) return false;
            ++x;
            ++y;
            continue;
        }
        uint8_t tx = x[1], ty = y[1];
        // A name cut off after a lead byte equals only one cut off after the same byte. Leaving
        // here also keeps the two-byte step from passing the NUL.
        if (tx == 0 || ty == 0) return tx == ty && cx == cy;
        FoldNumeral(cx, tx);
        FoldNumeral(cy, ty);
        if (cx != cy || FoldTrail(cx, tx) != FoldTrail(cy, ty)) return false;
        x += 2;
        y += 2;
    }
}

}  // namespace pmk
