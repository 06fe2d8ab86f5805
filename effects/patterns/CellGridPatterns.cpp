// A grid of square cells over the source, every cell treated alike: a square
// growing in each cell's corner, or whole cells appearing in the order a 4 x 4
// table gives each block of cells.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

// A square of side a >> shift in the top-left corner of every n-pixel cell.
int32_t CellSquares(PatternDrawTarget& t, int32_t n, int32_t shift) {
    const int32_t s = t.progress >> shift;
    for (int32_t cy = 0; cy < t.height; cy += n) {
        for (int32_t cx = 0; cx < t.width; cx += n)
            t.DrawInPlace(Rect{cx, cy, cx + std::min(s, t.width - cx), cy + std::min(s, t.height - cy)});
    }
    return 0;
}

// Cells of n whose order in the table is at most a >> 4.
int32_t Spiral(PatternDrawTarget& t, int32_t n, const SpiralOrder& order) {
    const int32_t step = t.progress >> 4;
    DirectCopy copy;
    if (copy.Begin(t)) {
        // The mask depends only on the cell row's place in its block: four masks, built once.
        const auto width = static_cast<size_t>(t.width);
        uint8_t* masks = MaskBuffer(4 * width);
        for (int row = 0; row < 4; ++row) {
            const auto& orderRow = order[row];
            int k = 0;
            for (int32_t cx = 0; cx < t.width; cx += n, k = (k + 1) & 3)
                std::memset(masks + row * width + cx, step >= orderRow[k],
                            static_cast<size_t>(std::min(n, t.width - cx)));
        }
        for (int32_t y = copy.top; y < copy.bottom; ++y) copy.CopyRow(y, masks + ((y / n) & 3) * width);
        copy.End();
        return 0;
    }
    for (int32_t cy = 0; cy < t.height; cy += n) {
        const auto& orderRow = order[(cy / n) & 3];
        for (int32_t cx = 0; cx < t.width; cx += n) {
            if (step >= orderRow[(cx / n) & 3])
                t.DrawInPlace(Rect{cx, cy, cx + std::min(n, t.width - cx), cy + std::min(n, t.height - cy)});
        }
    }
    return 0;
}

int32_t SpiralOf(PatternDrawTarget& t, int32_t n, int index) {
    return Spiral(t, n, *gTransitionPatterns.spiralOrders[index]);
}

}  // namespace

int32_t PatternCellSquares4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return CellSquares(t, 4, 6); });
}

int32_t PatternCellSquares8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return CellSquares(t, 8, 5); });
}

int32_t PatternCellSquares16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return CellSquares(t, 16, 4); });
}

int32_t PatternSpiralIn1(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 1, 0); });
}

int32_t PatternSpiralOut1(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 1, 1); });
}

int32_t PatternSpiralIn2(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 2, 2); });
}

int32_t PatternSpiralOut2(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 2, 3); });
}

int32_t PatternSpiralIn4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 4, 4); });
}

int32_t PatternSpiralOut4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 4, 5); });
}

int32_t PatternSpiralIn8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 8, 6); });
}

int32_t PatternSpiralOut8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SpiralOf(t, 8, 7); });
}

}  // namespace pmk
