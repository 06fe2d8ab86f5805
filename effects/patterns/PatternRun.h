#pragma once
// Shared by the pattern families: the preamble run before a body, the cosine
// table's entries and the parameter list every pattern function has.
#include <cmath>
#include <cstdint>

#include "effects/patterns/PatternDrawTarget.h"
#include "graphics/TrigTables.h"

namespace pmk {

// The parameters of a pattern function, as PatternFunction declares them.
#define PMK_PATTERN_PARAMS                                                                                   \
    ImageBase *destination, ImageBase *source, int32_t progress, int32_t x, int32_t y, int32_t mode, \
        const PatternScreen *screen
#define PMK_PATTERN_ARGS destination, source, progress, x, y, mode, screen

// Resolves the call and runs body(target) when a stage is to be drawn. In a
// mode that draws no piece the finished state has nothing to draw either.
template <class Body>
int32_t RunPattern(PMK_PATTERN_PARAMS, Body body) {
    PatternDrawTarget target;
    int32_t result = 0;
    if (!target.Resolve(destination, source, progress, x, y, mode, screen, &result)) return result;
    if (progress >= 256) return 0;
    return body(target);
}

// Entry i of the 16.16 cosine table, i taken modulo 512; the caller has checked gTrigTables.
inline int32_t Cos16(int64_t i) { return gTrigTables->cosine[static_cast<uint64_t>(i) & 511]; }

// trunc(sqrt(v)) in double precision, 0 for a negative v.
inline int32_t TruncSqrt(int64_t v) {
    return v <= 0 ? 0 : static_cast<int32_t>(std::sqrt(static_cast<double>(v)));
}

// trunc(2 x sqrt(v)), 0 for a negative v.
inline int32_t TruncTwiceSqrt(int64_t v) {
    return v <= 0 ? 0 : static_cast<int32_t>(2 * std::sqrt(static_cast<double>(v)));
}

}  // namespace pmk
