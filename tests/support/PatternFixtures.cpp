/*
 * Looks canvas pixels up by source position; x = -m reads column 0.
 */
#include "tests/support/PatternFixtures.h"

namespace pmk::testsupport {

std::optional<SourcePoint> PatternCanvas::At(int32_t x, int32_t y) const {
    return Decode(destination.GetPixel(x + m, y + m));
}

}  // namespace pmk::testsupport
