#pragma once
// The rectangle every image operation takes: right and bottom exclusive, as
// the Windows RECT.
#include <cstdint>

namespace pmk {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return left >= right || top >= bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace pmk

namespace pmk {

// A destination size: width, height.
struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace pmk
