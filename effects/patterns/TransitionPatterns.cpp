/*
 * Maps a pattern index to its drawing function and calls it through one entry point. The entry
 * point first settles whether the items fit and which mode applies, and looks at the index last. A
 * call with both an unfit item and an index out of range therefore returns 1, not -1.
 */
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {

// An entry's position is its index, so the order must follow the numbers in the header. Leaving
// one out would still compile: the later patterns would move down by one and the last slot would
// hold a null pointer. In the second list entry i belongs to pattern 45 + i, so pattern 48 finds
// kSpiralOutOrder at entry 3.
const TransitionPatternTable gTransitionPatterns{
    {PatternMirrorColumns,
     PatternMirrorRows,
     PatternRowBulge,
     PatternColumnBulge,
     PatternRowJitter,
     PatternCellJitterDissolve,
     PatternCellDissolve,
     PatternCellDissolveDown,
     PatternCellDissolveUp,
     PatternCellDissolveRight,
     PatternCellDissolveLeft,
     PatternSquareCentre,
     PatternSquareTopLeft,
     PatternSquareTopRight,
     PatternSquareBottomLeft,
     PatternSquareBottomRight,
     PatternCombRows,
     PatternCombColumns,
     PatternCombRows4,
     PatternCombColumns4,
     PatternCircleDissolve,
     PatternRaggedWipeDown,
     PatternRaggedWipeUp,
     PatternRowWave,
     PatternRowWaveInverted,
     PatternRowRipple,
     PatternRowRippleInverted,
     PatternHalfDiscTop,
     PatternHalfDiscBottom,
     PatternHalfDiscLeft,
     PatternHalfDiscRight,
     PatternDiscCentre,
     PatternCellSquares4,
     PatternCellSquares8,
     PatternCellSquares16,
     PatternBlindsColumns8,
     PatternBlindsColumns8Reverse,
     PatternBlindsColumns16,
     PatternBlindsColumns16Reverse,
     PatternBlindsRows8,
     PatternBlindsRows8Reverse,
     PatternBlindsRows16,
     PatternBlindsRows16Reverse,
     PatternDiagonalBlinds8,
     PatternDiagonalBlinds16,
     PatternSpiralIn1,
     PatternSpiralOut1,
     PatternSpiralIn2,
     PatternSpiralOut2,
     PatternSpiralIn4,
     PatternSpiralOut4,
     PatternSpiralIn8,
     PatternSpiralOut8,
     PatternCrossFade,
     PatternScatter,
     PatternExplode,
     PatternExplodeFine,
     PatternExplodeSwing,
     PatternSwirl,
     PatternRadialSpread,
     PatternRotateCells2,
     PatternRotateCells4,
     PatternRotateCells8,
     PatternRotateExplode,
     PatternRisingBlocks8,
     PatternRisingBlocks16,
     PatternSettleJitter,
     PatternFadeJitter,
     PatternMosaicCentred,
     PatternMosaicCorner,
     PatternNegative,
     PatternStairsRight16,
     PatternStairsLeft16,
     PatternStairsRight8,
     PatternStairsLeft8,
     PatternStairsDown16,
     PatternStairsUp16,
     PatternStairsDown8,
     PatternStairsUp8,
     PatternSmearFromRight,
     PatternSmearFromLeft,
     PatternSmearFromBottom,
     PatternSmearFromTop,
     PatternBladesClockwise,
     PatternBladesCounterClockwise,
     PatternSplitColumns,
     PatternSplitRows},
    {&kSpiralInOrder, &kSpiralOutOrder, &kSpiralInOrder, &kSpiralOutOrder, &kSpiralInOrder, &kSpiralOutOrder,
     &kSpiralInOrder, &kSpiralOutOrder}};

int32_t DrawTransitionPattern(uint32_t index, ImageBase* destination, ImageBase* source, int32_t progress, int32_t x,
                              int32_t y, int32_t mode, const PatternScreen* screen) {
    // The caller's mode is kept only for two image surfaces; with a screen or a device destination
    // it is overwritten.
    if (screen) {
        if (!source || source->GetKind() > 1) return 1;
        mode = PatternDrawDevice;
    } else {
        if (!destination || !source) return 1;
        if (destination->GetKind() == 4 && source->GetKind() == 4) {
            // Image surfaces have no device surface to draw through.
            if (mode == PatternDrawDevice) return 1;
        } else {
            // Mixed pairs end here too: an image surface as destination fails the first test, one
            // as source (4 > 1) the second.
            if (destination->GetKind() != 0 || source->GetKind() > 1) return 1;
            mode = PatternDrawDevice;
        }
    }
    // The index is unsigned, so a negative number cast by a caller arrives as a huge one and is
    // caught by this single comparison.
    if (index >= kPatternCount) return -1;
    return gTransitionPatterns.patterns[index](destination, source, progress, x, y, mode, screen);
}

}  // namespace pmk
