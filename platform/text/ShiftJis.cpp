/*
 * Changes case and compares strings of code page 932, folding only ASCII letters. The in-place
 * conversions and the case-blind comparison both keep track of two-byte characters, whose second
 * byte may look like a letter. lstrcmpA needs no such care, as it compares plain bytes.
 */
#include "platform/text/ShiftJis.h"

namespace platform {
namespace {

template <typename Map>
size_t MapBuffer(char* s, size_t n, Map map) {
    size_t i = 0;
    while (i < n && s[i] != '\0') {
        if (IsDBCSLeadByte(s[i])) {
            // A lead byte cut off by the end or the terminator advances by one, so the scan never
            // passes either.
            i += (i + 1 < n && s[i + 1] != '\0') ? 2 : 1;
            continue;
        }
        s[i] = map(s[i]);
        ++i;
    }
    return i;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

char* CharUpperA(char* s) {
    MapBuffer(s, static_cast<size_t>(-1), Upper);
    return s;
}
char* CharLowerA(char* s) {
    MapBuffer(s, static_cast<size_t>(-1), Lower);
    return s;
}
size_t CharUpperBuffA(char* s, size_t n) { return MapBuffer(s, n, Upper); }
size_t CharLowerBuffA(char* s, size_t n) { return MapBuffer(s, n, Lower); }

int lstrcmpiA(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    bool trail = false;  // both strings agree up to here, so one flag serves both
    for (;; ++x, ++y) {
        uint8_t cx = *x, cy = *y;
        if (!trail) {
            cx = static_cast<uint8_t>(Lower(static_cast<char>(cx)));
            cy = static_cast<uint8_t>(Lower(static_cast<char>(cy)));
        }
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
        // In 0x83 0x61 the 0x61 is a trail byte, so it is compared unfolded and differs from 0x83
        // 0x41.
        trail = !trail && IsDBCSLeadByte(*x);
    }
}

int lstrcmpA(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return (*x > *y) - (*x < *y);
}

}  // namespace platform
