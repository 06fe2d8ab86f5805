// Properties of the in-place patterns checked on every pixel at several
// sizes: what each draws, that every drawn pixel is its own, that coverage
// only grows with the progress, and the mirror pairs.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;

// Source size in pixels; the tests tell small from large by its area, with 64 x 48 as the largest
// small one.
struct Size2 {
    int32_t w, h;
};
const Size2 kSizes[] = {{37, 23}, {64, 48}, {640, 480}, {1024, 576}};

// Every progress on small sources, a spread of them on large ones.
std::vector<int32_t> Stages(const Size2& s) {
    if (s.w * s.h <= 64 * 48) {
        std::vector<int32_t> all;
        for (int32_t a = 1; a <= 255; ++a) all.push_back(a);
        return all;
    }
    // Pairs such as 15 and 16 or 31 and 32 sit on both sides of a change in a >> 4 or a >> 5,
    // where the blinds and spirals take their next step.
    return {1, 2, 15, 16, 31, 32, 64, 127, 128, 129, 200, 224, 240, 254, 255};
}

// Which source pixels the pattern drew in place; a pixel drawn elsewhere or
// showing another pixel fails the test.
std::vector<bool> Cover(PatternCanvas& c, uint32_t index, int32_t a, int32_t mode = 0) {
    // Without the reset, pixels left from an earlier stage would count as drawn and hide a loss of
    // coverage.
    c.Reset();
    EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, c.m, c.m, mode, nullptr), 0) << index;
    // One flag per source pixel, row after row, at index y x w + x; the margin has no flags.
    std::vector<bool> drawn(static_cast<size_t>(c.w) * c.h);
    int wrong = 0;
    for (int32_t y = -c.m; y < c.h + c.m; ++y) {
        for (int32_t x = -c.m; x < c.w + c.m; ++x) {
            const auto at = c.At(x, y);
            if (!at) continue;
            const bool inside = x >= 0 && y >= 0 && x < c.w && y < c.h;
            if (!inside || at->x != x || at->y != y) {
                // Reports stop after three pixels per call so that a badly misplaced pattern does
                // not flood the log. Misplaced pixels also stay unmarked in the result.
                if (++wrong <= 3) ADD_FAILURE() << "pattern " << index << " at " << a << ": (" << x << "," << y << ")";
                continue;
            }
            drawn[static_cast<size_t>(y) * c.w + x] = true;
        }
    }
    return drawn;
}

TEST(PatternCoverage, BlindsDrawTheirSlatLines) {
    struct Case {
        // A slat of period lines opens one more line each time a >> shift steps up: 8 lines with
        // shift 5, the last from stage 224, or 16 lines with shift 4, the last from 240. With
        // reverse the lines open from the far end of the slat.
        uint32_t index;
        bool rows;
        int32_t period, shift;
        bool reverse;
    } cases[] = {{35, false, 8, 5, false}, {36, false, 8, 5, true},  {37, false, 16, 4, false},
                 {38, false, 16, 4, true}, {39, true, 8, 5, false},  {40, true, 8, 5, true},
                 {41, true, 16, 4, false}, {42, true, 16, 4, true}};
    for (const auto& size : kSizes) {
        PatternCanvas c(size.w, size.h, 2);
        for (const auto& k : cases) {
            for (int32_t a : Stages(size)) {
                // On the large sizes patterns other than 35 take just the odd stages of the list,
                // 1, 15, 31, 127, 129 and 255, which keeps the run short.
                if (size.w * size.h > 64 * 48 && k.index != 35 && a % 2 == 0) continue;
                const auto drawn = Cover(c, k.index, a);
                int wrong = 0;
                // The scan ends after the first row with an error, so wrong counts the errors of
                // that row alone.
                for (int32_t y = 0; y < c.h && wrong == 0; ++y) {
                    for (int32_t x = 0; x < c.w; ++x) {
                        // The period is a power of two, so the mask gives the place within the
                        // slat.
                        int32_t place = (k.rows ? y : x) & (k.period - 1);
                        if (k.reverse) place = k.period - 1 - place;
                        // The shift binds tighter than the comparison: at stage 32 with shift 5
                        // the limit is 1, so places 0 and 1 are drawn.
                        if (drawn[static_cast<size_t>(y) * c.w + x] != (place <= a >> k.shift)) ++wrong;
                    }
                }
                EXPECT_EQ(wrong, 0) << k.index << " at " << a << " on " << size.w << "x" << size.h;
            }
        }
    }
}

TEST(PatternCoverage, SpiralsDrawCellsInTheirOrder) {
    for (const auto& size : kSizes) {
        PatternCanvas c(size.w, size.h, 2);
        for (uint32_t index = 45; index <= 52; ++index) {
            // The cell side doubles every two patterns: 1 for 45 and 46, 2 for 47 and 48, 4 for 49
            // and 50, 8 for 51 and 52. Within a pair the odd index takes kSpiralInOrder and the
            // even one kSpiralOutOrder.
            const int32_t n = 1 << ((index - 45) / 2);
            const SpiralOrder& order = (index % 2 == 1) ? kSpiralInOrder : kSpiralOutOrder;
            for (int32_t a : Stages(size)) {
                const auto drawn = Cover(c, index, a);
                int wrong = 0;
                for (int32_t y = 0; y < c.h; ++y) {
                    for (int32_t x = 0; x < c.w; ++x) {
                        // Dividing by n finds the cell and the mask repeats the 4 x 4 order over
                        // the image. A cell appears once a >> 4 reaches its rank, so stages 1 to
                        // 15 show rank 0 alone.
                        const bool want = order[(y / n) & 3][(x / n) & 3] <= a >> 4;
                        if (drawn[static_cast<size_t>(y) * c.w + x] != want) ++wrong;
                    }
                }
                EXPECT_EQ(wrong, 0) << index << " at " << a << " on " << size.w << "x" << size.h;
            }
        }
    }
}

// A case per size and half of the growing patterns: the large sizes take minutes under the
// sanitizers, which one case would spend in one shard.
class PatternCoverageGrows : public ::testing::TestWithParam<std::tuple<Size2, int>> {};

TEST_P(PatternCoverageGrows, WithProgress) {
    ScopedTrigTables trig(true);
    const auto& [size, half] = GetParam();
    std::vector<uint32_t> growing;
    // The list leaves out 21 to 26: those move rows sideways, and Cover fails on pixels that are
    // not in place.
    for (uint32_t i = 11; i <= 19; ++i) growing.push_back(i);
    for (uint32_t i = 27; i <= 52; ++i) growing.push_back(i);
    const size_t middle = growing.size() / 2;
    // The 35 patterns split at 17: half 0 takes 11 to 19 and 27 to 34, half 1 takes 35 to 52.
    growing = half == 0 ? std::vector<uint32_t>(growing.begin(), growing.begin() + middle)
                        : std::vector<uint32_t>(growing.begin() + middle, growing.end());
    PatternCanvas c(size.w, size.h, 2);
    const bool small = size.w * size.h <= 64 * 48;
    for (uint32_t index : growing) {
        // The large sources take the stages where a pattern's steps turn, and a few between.
        std::vector<bool> before(static_cast<size_t>(c.w) * c.h);
        for (int32_t a : Stages(size)) {
            if (!small && index >= 45 && index <= 52) continue;  // whole grids: the order test covers them
            const auto now = Cover(c, index, a);
            size_t lost = 0;
            // Counts pixels the previous stage had drawn and this one has not; newly drawn pixels
            // are fine.
            for (size_t i = 0; i < now.size(); ++i) lost += before[i] && !now[i];
            EXPECT_EQ(lost, 0u) << index << " at " << a << " on " << size.w << "x" << size.h;
            before = now;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndHalves, PatternCoverageGrows,
                         ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::Values(0, 1)),
                         [](const auto& info) {
                             // The names come out like 640x480_half1. Test names must be unique
                             // and hold just letters, digits and underscores, so size and half are
                             // joined that way.
                             const Size2 size = std::get<0>(info.param);
                             return std::to_string(size.w) + "x" + std::to_string(size.h) + "_half" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(PatternCoverage, AlphaModeCoversAsTheCopy) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 2);
    for (uint32_t index : {11u, 16u, 18u, 27u, 31u, 35u, 43u, 47u, 71u, 83u}) {
        // Cover returns its flags by value after resetting the canvas, so two calls on the same
        // canvas can be compared directly.
        for (int32_t a : {1, 64, 128, 200, 255}) EXPECT_EQ(Cover(c, index, a, 0), Cover(c, index, a, 1)) << index << " at " << a;
    }
}

TEST(PatternCoverage, BladesCounterClockwiseMirrorTheClockwise) {
    ScopedTrigTables trig(true);
    for (const auto& size : kSizes) {
        PatternCanvas c(size.w, size.h, 2);
        const int32_t h2 = size.h >> 1;
        for (int32_t a : Stages(size)) {
            const auto cw = Cover(c, 83, a);
            const auto ccw = Cover(c, 84, a);
            // Rows mirror about the centre row; the columns' ends fall one row apart, so a mirrored
            // pixel may sit one row off.
            auto covered = [&](const std::vector<bool>& v, int32_t x, int32_t y) {
                // Rows off the image count as uncovered. The check is needed for y + 1 below: with
                // 48 rows, my = 1 belongs to y = 47, whose lower neighbour would index past the
                // end.
                return y >= 0 && y < c.h && v[static_cast<size_t>(y) * c.w + x];
            };
            int wrong = 0;
            for (int32_t y = 0; y < c.h; ++y) {
                // Reflects y about row h2: with 23 rows h2 is 11, so row 11 maps to itself and row
                // 1 to row 21.
                const int32_t my = 2 * h2 - y;
                // Skips mirrored rows at or beyond the first and last row, where a partner one row
                // off could fall outside the image.
                if (my < 1 || my >= c.h - 1) continue;
                for (int32_t x = 0; x < c.w; ++x) {
                    // The match is tested in both directions. Looking at one alone would pass if
                    // that pattern drew too little, or nothing at all.
                    if (covered(ccw, x, y) && !covered(cw, x, my) && !covered(cw, x, my - 1) && !covered(cw, x, my + 1))
                        ++wrong;
                    if (covered(cw, x, my) && !covered(ccw, x, y) && !covered(ccw, x, y - 1) && !covered(ccw, x, y + 1))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << a << " on " << size.w << "x" << size.h;
        }
    }
}

}  // namespace
}  // namespace pmk
