#include "effects/patterns/PatternFastPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;

// Switches the fast paths for one scope.
class FastPaths {
public:
    explicit FastPaths(bool on) : saved_(gPatternFastPaths) { gPatternFastPaths = on; }
    ~FastPaths() { gPatternFastPaths = saved_; }

private:
    bool saved_;
};

std::vector<uint32_t> Pixels(const ImageSurface& s) {
    std::vector<uint32_t> out(static_cast<size_t>(s.GetWidth()) * s.GetHeight());
    for (int32_t y = 0; y < s.GetHeight(); ++y) std::memcpy(&out[static_cast<size_t>(y) * s.GetWidth()], s.GetRowPointer(y), s.GetWidth() * 4u);
    return out;
}

// Draws with and without the fast paths from the same generator state.
void ExpectSameAsReference(PatternCanvas& c, uint32_t index, int32_t a, int32_t x, int32_t y, const char* where) {
    std::vector<uint32_t> pictures[2];
    bool modified[2] = {};
    for (int fast = 0; fast < 2; ++fast) {
        FastPaths paths(fast == 1);
        c.Reset();
        c.destination.SetModified(false);
        PatternRandom::Seed(2718);
        ASSERT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, x, y, 0, nullptr), 0) << index;
        pictures[fast] = Pixels(c.destination);
        modified[fast] = c.destination.IsModified();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "pattern " << index << " at " << a << ", " << where;
    EXPECT_EQ(modified[0], modified[1]) << "pattern " << index << " at " << a << ", " << where;
}

// Every pattern that draws pieces: those without a fast path of their own copy
// their pieces directly.
std::vector<uint32_t> FastPathPatterns() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kPatternCount; ++i)
        if (i != 53) out.push_back(i);
    return out;
}

// Every pattern at one size and one stage a case: the screen-sized cases take a minute under
// the sanitizers, so the cases spread over the executable's shards.
struct SizeAndStage {
    int32_t w, h, a;
};

class PatternFastPathsAt : public ::testing::TestWithParam<SizeAndStage> {};

TEST_P(PatternFastPathsAt, EqualTheReferenceByteForByte) {
    ScopedTrigTables trig(true);
    PatternCanvas c(GetParam().w, GetParam().h, 3);
    for (uint32_t index : FastPathPatterns()) ExpectSameAsReference(c, index, GetParam().a, 3, 3, "in place");
}

std::vector<SizeAndStage> SizesAndStages() {
    std::vector<SizeAndStage> out;
    for (const auto& [w, h] : {std::pair{37, 23}, {64, 48}, {640, 480}, {1024, 576}})
        for (int32_t a : {1, 2, 15, 16, 127, 128, 129, 254, 255}) out.push_back({w, h, a});
    return out;
}

INSTANTIATE_TEST_SUITE_P(PatternFastPaths, PatternFastPathsAt, ::testing::ValuesIn(SizesAndStages()),
                         [](const ::testing::TestParamInfo<SizeAndStage>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "_stage" +
                                    std::to_string(info.param.a);
                         });

TEST(PatternFastPaths, EqualTheReferenceWhereTheBlitsClip) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 3);
    const Rect destinationClip{5, 4, 30, 20};
    const Rect sourceClip{2, 1, 33, 21};
    struct Place {
        const char* name;
        int32_t x, y;
        const Rect* destinationClip;
        const Rect* sourceClip;
    } places[] = {
        {"partly left and above", -10, -7, nullptr, nullptr},
        {"partly right and below", 20, 15, nullptr, nullptr},
        {"wholly outside", 200, 0, nullptr, nullptr},
        {"destination clip", 3, 3, &destinationClip, nullptr},
        {"source clip", 3, 3, nullptr, &sourceClip},
        {"both clips, shifted", -2, 6, &destinationClip, &sourceClip},
    };
    for (const auto& p : places) {
        c.destination.SetClipRect(p.destinationClip);
        c.source.SetClipRect(p.sourceClip);
        for (uint32_t index : FastPathPatterns()) {
            for (int32_t a : {1, 16, 128, 255}) ExpectSameAsReference(c, index, a, p.x, p.y, p.name);
        }
    }
}

// The column bulge steps its columns four at a time and checks each column's
// rows only where the columns' spans differ: widths around a multiple of four,
// spans wholly inside a wide margin or cut by the destination's edges.
TEST(PatternFastPaths, ColumnBulgeEqualsTheReferenceAtEveryWidthAndSpan) {
    ScopedTrigTables trig(true);
    struct Case {
        int32_t w, h, margin, x, y;
    } cases[] = {
        {1, 23, 40, 40, 40}, {2, 23, 40, 40, 40}, {3, 23, 40, 40, 40}, {4, 23, 40, 40, 40},
        {5, 23, 40, 40, 40}, {7, 1, 40, 40, 40},  {9, 3, 40, 40, 40},  {17, 23, 40, 40, 40},
        {13, 23, 0, 0, 0},   {13, 23, 2, 0, 9},   {31, 50, 40, 40, 60}, {31, 50, 40, 40, -30},
    };
    for (const Case& k : cases) {
        PatternCanvas c(k.w, k.h, k.margin);
        const std::string where = std::to_string(k.w) + "x" + std::to_string(k.h) + " at " +
                                  std::to_string(k.x) + ", " + std::to_string(k.y);
        for (int32_t a : {1, 2, 15, 16, 127, 128, 129, 254, 255}) ExpectSameAsReference(c, 3, a, k.x, k.y, where.c_str());
    }
}

TEST(PatternFastPaths, DestinationWithDirtyListTakesThePieces) {
    PatternCanvas c(37, 23, 3);
    ImageSurface recorded;
    ASSERT_EQ(recorded.Create(43, 29, 32, ImageSurface::kDirtyList), 0);
    ASSERT_EQ(DrawTransitionPattern(35, &recorded, &c.source, 40, 3, 3, 0, nullptr), 0);
    // The pieces record what they drew: columns 0 and 1 of each slat of eight.
    const auto rects = recorded.GetActiveDirtyList()->Rects();
    ASSERT_FALSE(rects.empty());
    std::vector<bool> marked(43);
    for (const Rect& r : rects) {
        EXPECT_EQ(r.top, 3);
        EXPECT_EQ(r.bottom, 26);
        for (int32_t x = r.left; x < r.right; ++x) marked[x] = true;
    }
    for (int32_t x = 0; x < 43; ++x) EXPECT_EQ(marked[x], x >= 3 && x < 40 && (x - 3) % 8 < 2) << x;
}

}  // namespace
}  // namespace pmk
