#pragma once
// The pattern library as the display's effect items reach it: a clip item
// (the display) turns into the screen the patterns draw on, its back surface
// and logical screen rectangle.
#include "display/TransitionPatterns.h"

namespace pmk {

class TransitionPatternLibrary : public TransitionPatternDrawer {
public:
    int DrawTransitionPattern(int32_t pattern, ImageBase* destination, const ImageBase* source, int32_t progress,
                              int32_t x, int32_t y, int32_t mode, Display* clipItem) override;
};

// The library every effect item of the program draws through.
TransitionPatternLibrary& SharedTransitionPatternLibrary();

}  // namespace pmk
