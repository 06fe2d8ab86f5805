#pragma once
// The library of 87 transition patterns: each draws a source onto a
// destination at a position in a shape that depends on the progress a
// (1..255 a stage, <= 0 nothing, >= 256 the whole source plainly). Called once
// per frame with a rising progress, a pattern turns the old picture into the
// new one. No state is kept between calls but the random generator and table.
#include <array>
#include <cstdint>

#include "effects/patterns/PatternDrawTarget.h"

namespace pmk {

// pattern(destination, source, progress, x, y, mode, screen): 0 drawn or
// nothing to draw; 1 an item, target surface or the trigonometric tables
// missing; 2 (progress >= 256, or the depths) the whole-image blit failed; -1
// pattern 53 in a mode other than 0 and 1; 3 and 4 (68 to 70 in mode 2) the
// lock or the unlock failed.
using PatternFunction = int32_t(ImageBase* destination, ImageBase* source, int32_t progress, int32_t x, int32_t y,
                                int32_t mode, const PatternScreen* screen);

inline constexpr uint32_t kPatternCount = 87;

// Draws pattern index. With a screen the source must be a device item (kind 0
// or 1) and the destination is not looked at; otherwise both items must be
// image surfaces (kind 4, the mode kept) or a device destination (kind 0) and
// a device source, which draw in mode 2. 1 for items that do not fit (also
// mode 2 asked with two image surfaces), -1 for an index of 87 or more, else
// the pattern's result.
int32_t DrawTransitionPattern(uint32_t index, ImageBase* destination, ImageBase* source, int32_t progress, int32_t x,
                              int32_t y, int32_t mode, const PatternScreen* screen);

// The cells of a 4 x 4 block in the order they appear, entry [row][column].
using SpiralOrder = std::array<std::array<int32_t, 4>, 4>;
inline constexpr SpiralOrder kSpiralInOrder{{{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}}};
inline constexpr SpiralOrder kSpiralOutOrder{{{6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}}};

// The patterns in index order, and after them the order tables of patterns 45
// to 52 (spiral in for the odd indices, spiral out for the even ones).
struct TransitionPatternTable {
    std::array<PatternFunction*, kPatternCount> patterns;
    std::array<const SpiralOrder*, 8> spiralOrders;
};
extern const TransitionPatternTable gTransitionPatterns;

// Mirror, bulge, jitter and wave: the whole source, rows or columns displaced.
PatternFunction PatternMirrorColumns;      // 0
PatternFunction PatternMirrorRows;         // 1
PatternFunction PatternRowBulge;           // 2
PatternFunction PatternColumnBulge;        // 3
PatternFunction PatternRowJitter;          // 4
PatternFunction PatternRowWave;            // 23
PatternFunction PatternRowWaveInverted;    // 24
PatternFunction PatternRowRipple;          // 25
PatternFunction PatternRowRippleInverted;  // 26

// Random cells.
PatternFunction PatternCellJitterDissolve;  // 5
PatternFunction PatternCellDissolve;        // 6
PatternFunction PatternCellDissolveDown;    // 7
PatternFunction PatternCellDissolveUp;      // 8
PatternFunction PatternCellDissolveRight;   // 9
PatternFunction PatternCellDissolveLeft;    // 10
PatternFunction PatternCircleDissolve;      // 20
PatternFunction PatternRisingBlocks8;       // 64
PatternFunction PatternRisingBlocks16;      // 65
PatternFunction PatternSettleJitter;        // 66
PatternFunction PatternFadeJitter;          // 67

// Growing shapes.
PatternFunction PatternSquareCentre;       // 11
PatternFunction PatternSquareTopLeft;      // 12
PatternFunction PatternSquareTopRight;     // 13
PatternFunction PatternSquareBottomLeft;   // 14
PatternFunction PatternSquareBottomRight;  // 15
PatternFunction PatternRaggedWipeDown;     // 21
PatternFunction PatternRaggedWipeUp;       // 22
PatternFunction PatternHalfDiscTop;        // 27
PatternFunction PatternHalfDiscBottom;     // 28
PatternFunction PatternHalfDiscLeft;       // 29
PatternFunction PatternHalfDiscRight;      // 30
PatternFunction PatternDiscCentre;         // 31

// Combs and blinds.
PatternFunction PatternCombRows;                // 16
PatternFunction PatternCombColumns;             // 17
PatternFunction PatternCombRows4;               // 18
PatternFunction PatternCombColumns4;            // 19
PatternFunction PatternBlindsColumns8;          // 35
PatternFunction PatternBlindsColumns8Reverse;   // 36
PatternFunction PatternBlindsColumns16;         // 37
PatternFunction PatternBlindsColumns16Reverse;  // 38
PatternFunction PatternBlindsRows8;             // 39
PatternFunction PatternBlindsRows8Reverse;      // 40
PatternFunction PatternBlindsRows16;            // 41
PatternFunction PatternBlindsRows16Reverse;     // 42
PatternFunction PatternDiagonalBlinds8;         // 43
PatternFunction PatternDiagonalBlinds16;        // 44

// Cell grids and spiral orders.
PatternFunction PatternCellSquares4;   // 32
PatternFunction PatternCellSquares8;   // 33
PatternFunction PatternCellSquares16;  // 34
PatternFunction PatternSpiralIn1;      // 45
PatternFunction PatternSpiralOut1;     // 46
PatternFunction PatternSpiralIn2;      // 47
PatternFunction PatternSpiralOut2;     // 48
PatternFunction PatternSpiralIn4;      // 49
PatternFunction PatternSpiralOut4;     // 50
PatternFunction PatternSpiralIn8;      // 51
PatternFunction PatternSpiralOut8;     // 52

// Scatter, explosion and rotation: every cell drawn, displaced.
PatternFunction PatternScatter;        // 54
PatternFunction PatternExplode;        // 55
PatternFunction PatternExplodeFine;    // 56
PatternFunction PatternExplodeSwing;   // 57
PatternFunction PatternSwirl;          // 58
PatternFunction PatternRadialSpread;   // 59
PatternFunction PatternRotateCells2;   // 60
PatternFunction PatternRotateCells4;   // 61
PatternFunction PatternRotateCells8;   // 62
PatternFunction PatternRotateExplode;  // 63

// Pixel filters.
PatternFunction PatternCrossFade;      // 53
PatternFunction PatternMosaicCentred;  // 68
PatternFunction PatternMosaicCorner;   // 69
PatternFunction PatternNegative;       // 70

// Staircases and smears.
PatternFunction PatternStairsRight16;    // 71
PatternFunction PatternStairsLeft16;     // 72
PatternFunction PatternStairsRight8;     // 73
PatternFunction PatternStairsLeft8;      // 74
PatternFunction PatternStairsDown16;     // 75
PatternFunction PatternStairsUp16;       // 76
PatternFunction PatternStairsDown8;      // 77
PatternFunction PatternStairsUp8;        // 78
PatternFunction PatternSmearFromRight;   // 79
PatternFunction PatternSmearFromLeft;    // 80
PatternFunction PatternSmearFromBottom;  // 81
PatternFunction PatternSmearFromTop;     // 82

// Rotating blades and splits.
PatternFunction PatternBladesClockwise;         // 83
PatternFunction PatternBladesCounterClockwise;  // 84
PatternFunction PatternSplitColumns;            // 85
PatternFunction PatternSplitRows;               // 86

}  // namespace pmk
