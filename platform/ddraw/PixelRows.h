#pragma once
// Row loops shared by surface Blts and DC Blts.
#include <cstdint>
#include <vector>

namespace platform {

// Source columns of a nearest stretch: for each of dstCount columns from dstFirst (counted from
// the destination rect's left, which spans dstSize), the source column within srcSize.
inline std::vector<int32_t> NearestColumns(int32_t srcLeft, int64_t srcSize, int64_t dstSize, int32_t dstFirst,
                                           int32_t dstCount) {
    std::vector<int32_t> xs(static_cast<size_t>(dstCount));
    for (int32_t i = 0; i < dstCount; ++i) {
        xs[static_cast<size_t>(i)] = srcLeft + static_cast<int32_t>((int64_t{dstFirst} + i) * srcSize / dstSize);
    }
    return xs;
}

inline void StretchRow32(uint32_t* dst, const uint32_t* src, const int32_t* xs, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t a = src[xs[i]], b = src[xs[i + 1]], c = src[xs[i + 2]], d = src[xs[i + 3]];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
    }
    for (; i < count; ++i) dst[i] = src[xs[i]];
}

}  // namespace platform
