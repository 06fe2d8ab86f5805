/*
 * Passes a pattern request on to the free function of the same name, either without a screen, so
 * that the two items settle how to draw, or with a screen described by the clip item's back
 * surface and size.
 */
#include "effects/patterns/TransitionPatternLibrary.h"

#include "display/device/Display.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {

int TransitionPatternLibrary::DrawTransitionPattern(int32_t pattern, ImageBase* destination, const ImageBase* source,
                                                    int32_t progress, int32_t x, int32_t y, int32_t mode,
                                                    Display* clipItem) {
    // Tested before the items are looked at, so a negative pattern gives -1 even when an item is
    // null.
    if (pattern < 0) return -1;
    // The patterns only read the source; their table takes one signature for both items.
    auto* from = const_cast<ImageBase*>(source);
    if (!clipItem) return pmk::DrawTransitionPattern(static_cast<uint32_t>(pattern), destination, from, progress, x, y,
                                                     mode, nullptr);
    PatternScreen screen;
    screen.backSurface = clipItem->GetBackSurface();
    screen.screenRect = Rect{0, 0, clipItem->ScreenWidth(), clipItem->ScreenHeight()};
    if (!screen.backSurface) return 1;
    return pmk::DrawTransitionPattern(static_cast<uint32_t>(pattern), destination, from, progress, x, y, mode, &screen);
}

TransitionPatternLibrary& SharedTransitionPatternLibrary() {
    static TransitionPatternLibrary library;
    return library;
}

}  // namespace pmk
