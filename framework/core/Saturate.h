#pragma once
// Places and lengths built from script numbers, taken wide and held to the
// 32-bit range: a place far off the screen stays far off instead of wrapping
// round onto it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/core/Rect.h"

namespace pmk {

constexpr int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t SaturateToInt32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// r moved by (dx, dy), each side held to the 32-bit range.
constexpr Rect SaturatedShift(const Rect& r, int64_t dx, int64_t dy) {
    return Rect{SaturateToInt32(r.left + dx), SaturateToInt32(r.top + dy), SaturateToInt32(r.right + dx),
                SaturateToInt32(r.bottom + dy)};
}

}  // namespace pmk
