#pragma once
// The numbered transition patterns as the display's effect items use them.
// The effects library implements them; the application installs it here.
#include <cstdint>

namespace pmk {

class Display;
class ImageBase;

class TransitionPatternDrawer {
public:
    static constexpr int32_t kPatternCount = 87;

    virtual ~TransitionPatternDrawer() = default;
    // One frame of the pattern, the source into the destination (null with a clip item: onto the
    // screen through the display). 1 unusable images, -1 no such pattern, else the pattern's result.
    virtual int DrawTransitionPattern(int32_t pattern, ImageBase* destination, const ImageBase* source,
                                      int32_t progress, int32_t x, int32_t y, int32_t mode, Display* clipItem) = 0;
};

// Null until the application installs the pattern library.
extern TransitionPatternDrawer* gTransitionPatternDrawer;

}  // namespace pmk
