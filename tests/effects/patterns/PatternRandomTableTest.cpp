/*
 * Checks the random source behind the transition patterns: a table of bytes that some patterns
 * read, and a running generator that others draw from. Two techniques carry the tests.
 * ReferenceRandom, started from the same seed, predicts each value, and the position of the
 * generator's next value in that sequence tells how many values a pattern took. The generator and
 * the table are shared global state, so tests that depend on exact values seed, build or forget
 * them first.
 */
#include "effects/patterns/PatternRandomTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"
#include "platform/core/Clock.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::PatternCanvas;
using testsupport::ReferenceRandom;
using testsupport::ScopedTrigTables;

std::vector<uint32_t> Pixels(const ImageSurface& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
    return out;
}

// The table holds the low byte of each of the first 256 draws after seeding with 0. The literal
// bytes pin the sequence itself, so a change made to both the generator and the reference would
// still show.
TEST(PatternRandomTable, StartsWithTheDrawsOfSeedZero) {
    BuildPatternRandomTable();
    const uint8_t start[] = {135, 98, 243, 3, 132, 14, 221, 132, 162, 29, 100, 185};
    for (size_t i = 0; i < sizeof start; ++i) EXPECT_EQ(gPatternRandomTable[i], start[i]) << i;
    ReferenceRandom reference(0);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(gPatternRandomTable[i], reference.Next() & 255) << i;
}

TEST(PatternRandomTable, FirstTableCallLeavesTheGeneratorSeededFromTheClock) {
    platform::ManualClock clock(777123);
    platform::ScopedClock scoped(&clock);
    // Forgetting the table makes the pattern call below build it again, which is what reseeds the
    // generator. Seed 5 differs from the clock's 777123, so a generator left alone would fail the
    // comparison.
    ForgetPatternRandomTable();
    PatternRandom::Seed(5);
    PatternCanvas c(16, 8, 0);
    ASSERT_EQ(DrawTransitionPattern(54, &c.destination, &c.source, 100, 0, 0, 0, nullptr), 0);
    ReferenceRandom reference(777123);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(PatternRandom::Draw(), reference.Next()) << i;
    // Later calls leave the generator alone.
    clock.AdvanceMs(1000);
    // With the clock a second further on, another reseeding would break the sequence. The next
    // draw must be the reference's 101st value.
    ASSERT_EQ(DrawTransitionPattern(55, &c.destination, &c.source, 100, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(PatternRandom::Draw(), reference.Next());
}

TEST(PatternRandomTable, TablePatternsRepeatAndGeneratorPatternsDiffer) {
    ScopedTrigTables trig(true);
    struct Case {
        uint32_t index;
        bool repeats;
    } cases[] = {{54, true}, {55, true}, {56, true}, {57, true}, {63, true}, {64, true}, {65, true}, {66, true},
                 {67, true}, {4, false}, {5, false}, {6, false}, {7, false}, {8, false}, {9, false}, {10, false},
                 {20, false}};
    // The generator is not seeded between the two draws, so a pattern that uses it goes on from a
    // later state and draws another picture, while table patterns read the same bytes again.
    PatternCanvas first(64, 48, 16), second(64, 48, 16);
    for (const auto& c : cases) {
        first.Reset();
        second.Reset();
        ASSERT_EQ(DrawTransitionPattern(c.index, &first.destination, &first.source, 150, 16, 16, 0, nullptr), 0);
        ASSERT_EQ(DrawTransitionPattern(c.index, &second.destination, &second.source, 150, 16, 16, 0, nullptr), 0);
        EXPECT_EQ(Pixels(first.destination) == Pixels(second.destination), c.repeats) << c.index;
    }
}

// How many values a pattern takes from the generator on one stage.
int64_t DrawsTaken(uint32_t index, int32_t w, int32_t h, int32_t a) {
    PatternRandom::Seed(4242);
    PatternCanvas c(w, h, 0);
    EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, 0, 0, 0, nullptr), 0);
    const int32_t next = PatternRandom::Draw();
    ReferenceRandom reference(4242);
    // Finds the first reference value equal to the generator's next one. If a pattern took 23
    // values, that is the reference's value number 23 counted from 0, so n is the count. The
    // answer is -1 if there is no match within 100000 values.
    for (int64_t n = 0; n < 100000; ++n) {
        if (reference.Next() == next) return n;
    }
    return -1;
}

TEST(PatternRandomTable, GeneratorPatternsDrawOncePerRowOrCell) {
    struct Case {
        uint32_t index;
        int32_t w, h;
        int64_t draws;
    } cases[] = {
        {4, 37, 23, 23},                  // one per row
        {6, 37, 23, 10 * 12},             // 4 x 2 cells: 10 across, 12 down
        {7, 37, 23, 10 * 12},  {8, 37, 23, 10 * 12}, {9, 37, 23, 10 * 12}, {10, 37, 23, 10 * 12},
        {20, 37, 23, 19 * 12},            // 2 x 2 cells
        {6, 64, 48, 16 * 24},
    };
    for (const auto& c : cases) {
        // The count must not depend on the stage: a cell that stays undrawn at stage 1 still takes
        // its value. Cells cut by the edge count too, so 37 x 23 gives 10 x 12 = 120.
        for (int32_t a : {1, 128, 255}) EXPECT_EQ(DrawsTaken(c.index, c.w, c.h, a), c.draws) << c.index << " at " << a;
    }
}

TEST(PatternRandomTable, JitterDissolveDrawsTwiceMoreForEveryUnsettledCell) {
    for (int32_t a : {1, 100, 240, 255}) {
        // The reference decides which cells settle: a cell whose low byte is above a takes two more.
        ReferenceRandom reference(4242);
        int64_t expected = 0;
        // Follows the pattern's order of draws. At stage 255 no byte is above a, so 120 draws are
        // expected; each unsettled cell at lower stages raises that by two, up to 360.
        for (int cell = 0; cell < 10 * 12; ++cell) {
            ++expected;
            if ((reference.Next() & 255) > a) {
                reference.Skip(2);
                expected += 2;
            }
        }
        EXPECT_EQ(DrawsTaken(5, 37, 23, a), expected) << a;
    }
}

TEST(PatternRandomTable, RowJitterAtTheEndDrawsEveryRowInPlace) {
    PatternRandom::Seed(99);
    PatternCanvas c(37, 23, 4);
    ASSERT_EQ(DrawTransitionPattern(4, &c.destination, &c.source, 255, 4, 4, 0, nullptr), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; }));
}

}  // namespace
}  // namespace pmk
