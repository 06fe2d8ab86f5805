/*
 * Cuts small sheets of known coverage into glyph cells and checks what each cell, its advance and
 * its soft edge come out as. Sheet builds an 8-bit BMP in memory, a load call slices it by cell
 * size and count, and Pixels flattens the glyph that GetGlyph returns for an index, an antialias
 * level and an edge flag. Load codes seen here are 0 for success, 1 for an image that cannot be
 * read and 2 for cells that do not fit. The blend tables are filled once, before the first test
 * runs.
 */
#include "text_ui/fonts/ImageGlyphSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/BlendTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"

namespace pmk {
namespace {

using testsupport::BmpSpec;
using testsupport::BuildBmp;
using testsupport::ImageFolder;

// An 8-bit sheet whose pixel indices are the coverage.
std::vector<uint8_t> Sheet(int width, int height, const std::function<uint32_t(int, int)>& value) {
    // In a BMP a negative height stores the rows top down, so the first values pushed belong to
    // the top row and cell 0 lies at the top left.
    BmpSpec spec{8, width, -height};
    // A grey ramp: entry 200 is 0xC8C8C8, so index and grey level agree.
    for (uint32_t i = 0; i < 256; ++i) spec.table.push_back(i * 0x010101u);
    std::vector<uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) values.push_back(value(x, y));
    return BuildBmp(spec, values);
}

// The cell's pixels, row by row, without the pitch padding.
std::vector<uint8_t> Pixels(const GlyphBitmap* g) {
    std::vector<uint8_t> out;
    // A missing glyph gives an empty vector, so a comparison fails with a message instead of
    // reading through null.
    if (!g) return out;
    for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) out.push_back(g->bits[y * g->pitch + x]);
    return out;
}

class ImageGlyphSetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    int Load(ImageGlyphSet& set, const std::vector<uint8_t>& file, int32_t count, int32_t cw, int32_t ch, int flags) {
        return set.LoadMemory(file.data(), static_cast<uint32_t>(file.size()), count, cw, ch, flags);
    }
    ImageFolder folder;
};

TEST_F(ImageGlyphSetTest, SheetThreeCellsWidePutsCellThreeOnRowTwo) {
    // Each 2 x 2 cell of a 6 x 4 sheet holds its own number + 1.
    const auto file = Sheet(6, 4, [](int x, int y) { return (y / 2) * 3 + x / 2 + 1; });
    // Cells run left to right, then down: cell i starts at x = i % 3 * 2, y = i / 3 * 2. Cell 3
    // therefore starts at (0, 2), where the lambda gives 1 * 3 + 0 + 1 = 4.
    ImageGlyphSet set;
    ASSERT_EQ(Load(set, file, 4, 2, 2, ImageGlyphSet::kMainCells), 0);
    for (int i = 0; i < 4; ++i) {
        const GlyphBitmap* g = set.GetGlyph(i, 2, false);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->pitch, 4);
        EXPECT_EQ(Pixels(g), std::vector<uint8_t>(4, static_cast<uint8_t>(i + 1))) << "cell " << i;
    }
    // The sheet has room for six cells, but the count passed to the load is the limit.
    EXPECT_EQ(set.GetGlyph(4, 2, false), nullptr) << "past the count";
    EXPECT_EQ(set.GetGlyph(-1, 2, false), nullptr);
}

TEST_F(ImageGlyphSetTest, LoadResults) {
    const auto sheet = Sheet(4, 4, [](int, int) { return 9; });
    // On this 4 x 4 sheet, 2 x 2 cells stand two to a row, so five need three rows, 6 pixels high.
    // INT32_MAX cells of 1 x 1 would need 536870912 rows. In the last case the main cells use up
    // all 4 rows, and the alternate ones would start at y 4.
    const struct {
        const char* name;
        int32_t count, cw, ch;
        int flags;
        int result;
    } cases[] = {
        {"fits", 4, 2, 2, 1, 0},
        {"cell wider than the image", 1, 5, 2, 1, 2},
        {"cell taller than the image", 1, 2, 5, 1, 2},
        {"more cells than rows", 5, 2, 2, 1, 2},
        {"a huge count fails on the image", INT32_MAX, 1, 1, 1, 2},
        {"count 0", 0, 2, 2, 1, 2},
        {"cell width 0", 1, 0, 2, 1, 2},
        {"cell height -1", 1, 2, -1, 1, 2},
        {"no alternate row left after the main cells", 2, 2, 4, 3, 2},
    };
    for (const auto& c : cases) {
        ImageGlyphSet set;
        EXPECT_EQ(Load(set, sheet, c.count, c.cw, c.ch, c.flags), c.result) << c.name;
        // A refused load must leave a fresh set empty, with no half-filled cell list behind.
        if (c.result != 0) {
            EXPECT_EQ(set.GetCount(), 0) << c.name;
            EXPECT_FALSE(set.HasMainCells() || set.HasAlternateCells()) << c.name;
        }
    }
}

TEST_F(ImageGlyphSetTest, UnloadableImageLeavesTheSet) {
    const std::string path = folder.Write("GLYPHS.BMP", Sheet(4, 2, [](int x, int) { return x < 2 ? 50 : 60; }));
    ImageGlyphSet set;
    ASSERT_EQ(set.Load(path.c_str(), 2, 2, 2, ImageGlyphSet::kMainCells), 0);
    EXPECT_EQ(set.Load("MISSING.BMP", 1, 1, 1, ImageGlyphSet::kMainCells), 1);
    // The signature is right, but five bytes end inside the 14-byte BMP file header.
    const std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(Load(set, junk, 1, 1, 1, ImageGlyphSet::kMainCells), 1);
    // Both failures must come before the old cells are given up: the count is still 2 and cell 1
    // still holds the right half's 60.
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(Pixels(set.GetGlyph(1, 1, false)), std::vector<uint8_t>(4, 60));
}

TEST_F(ImageGlyphSetTest, CellsPastTheImageEdgeReadZeros) {
    // 5 x 3 of 200 in 2 x 2 cells: cell 2 starts at x 4 (one column inside),
    // cells 3..5 on the second cell row have one row inside.
    const auto file = Sheet(5, 3, [](int, int) { return 200; });
    ImageGlyphSet set;
    // Columns and rows round up here: 5 / 2 gives 3 columns and 3 / 2 gives 2 rows, so six cells
    // are accepted although some hang over the edge.
    ASSERT_EQ(Load(set, file, 6, 2, 2, ImageGlyphSet::kMainCells), 0);
    EXPECT_EQ(Pixels(set.GetGlyph(2, 1, false)), (std::vector<uint8_t>{200, 0, 200, 0}));
    EXPECT_EQ(Pixels(set.GetGlyph(3, 1, false)), (std::vector<uint8_t>{200, 200, 0, 0}));
    // Cell 5 starts at (4, 2), the sheet's last pixel, so one value of its four is real.
    EXPECT_EQ(Pixels(set.GetGlyph(5, 1, false)), (std::vector<uint8_t>{200, 0, 0, 0}));
}

TEST_F(ImageGlyphSetTest, AlternateCellsAndWhichTextUsesThem) {
    // Rows 0-1 hold 10 and 20, rows 2-3 hold 30 and 40.
    const auto file = Sheet(4, 4, [](int x, int y) { return (y / 2) * 20 + (x / 2) * 10 + 10; });
    ImageGlyphSet both;
    // Two main cells fill one cell row, so the alternate cells begin at y 2. Alternate cell 1
    // starts at (2, 2): 20 + 10 + 10 = 40.
    ASSERT_EQ(Load(both, file, 2, 2, 2, ImageGlyphSet::kMainCells | ImageGlyphSet::kAlternateCells), 0);
    EXPECT_EQ(Pixels(both.GetGlyph(1, 1, false)), std::vector<uint8_t>(4, 20)) << "antialiased: main cells";
    EXPECT_EQ(Pixels(both.GetGlyph(1, 0, false)), std::vector<uint8_t>(4, 40)) << "one-bit: the row after";

    ImageGlyphSet alternateOnly;
    // With no main cells ahead of them the alternate cells start at y 0, and text of either kind
    // gets them.
    ASSERT_EQ(Load(alternateOnly, file, 2, 2, 2, ImageGlyphSet::kAlternateCells), 0);
    EXPECT_FALSE(alternateOnly.HasMainCells());
    EXPECT_EQ(Pixels(alternateOnly.GetGlyph(1, 2, false)), std::vector<uint8_t>(4, 20)) << "from the top-left";
    EXPECT_EQ(Pixels(alternateOnly.GetGlyph(1, 0, false)), std::vector<uint8_t>(4, 20));
}

TEST_F(ImageGlyphSetTest, AdvancesFollowTheAngleWhetherLoadedAtItOrTurnedAfter) {
    // Steps of 512 a turn: 450 is step 64, cos = sin = 46340 / 65536; 3000 is
    // step 426 (299.5 degrees). y advances are floored after negation.
    const struct {
        int32_t angle, advanceX, advanceY, xOffset;
    } cases[] = {
        {0, 16, 0, 0}, {2700, 0, 8, -16}, {900, 0, -8, 0}, {450, 11, -6, 0}, {3000, 7, 6, 0},
    };
    const auto file = Sheet(32, 8, [](int, int) { return 255; });
    for (const auto& c : cases) {
        ImageGlyphSet atLoad, turned;
        atLoad.SetAngle(c.angle);
        ASSERT_EQ(Load(atLoad, file, 2, 16, 8, ImageGlyphSet::kMainCells), 0);
        ASSERT_EQ(Load(turned, file, 2, 16, 8, ImageGlyphSet::kMainCells), 0);
        ASSERT_NE(turned.GetGlyph(1, 1, true), nullptr);  // an edge glyph built before the turn
        // Angle 0 is what the set already has, so it goes by way of 1 to make a real turn and come
        // back.
        turned.SetAngle(c.angle == 0 ? 1 : c.angle);
        turned.SetAngle(c.angle);
        for (ImageGlyphSet* set : {&atLoad, &turned}) {
            const GlyphBitmap* g = set->GetGlyph(1, 1, false);
            EXPECT_EQ(g->advanceX, c.advanceX) << "angle " << c.angle;
            EXPECT_EQ(g->advanceY, c.advanceY) << "angle " << c.angle;
            EXPECT_EQ(g->xOffset, c.xOffset) << "angle " << c.angle;
            // The edge glyph is wider by the radius on each side, so its offsets move by -2 while
            // the advances stay those of the plain cell. At 2700 its x offset is -18.
            const GlyphBitmap* e = set->GetGlyph(1, 1, true);
            EXPECT_EQ(e->advanceX, c.advanceX) << "edge, angle " << c.angle;
            EXPECT_EQ(e->advanceY, c.advanceY) << "edge, angle " << c.angle;
            EXPECT_EQ(e->xOffset, c.xOffset - 2) << "edge, angle " << c.angle;
            EXPECT_EQ(e->yOffset, -2) << "edge, angle " << c.angle;
        }
    }
}

TEST_F(ImageGlyphSetTest, EdgeGlyphsBuildOnceWithTheSetParameters) {
    // One full pixel in a 1 x 1 cell spreads 87 / 58 / 29 over 5 x 5.
    const auto file = Sheet(1, 1, [](int, int) { return 255; });
    ImageGlyphSet set;
    ASSERT_EQ(Load(set, file, 1, 1, 1, ImageGlyphSet::kMainCells), 0);
    const GlyphBitmap* edge = set.GetGlyph(0, 1, true);
    ASSERT_NE(edge, nullptr);
    // Default radius 2 adds two pixels on every side: 1 + 2 * 2 = 5, and the pitch rounds 5 up to
    // 8.
    EXPECT_EQ(edge->width, 5);
    EXPECT_EQ(edge->height, 5);
    EXPECT_EQ(edge->pitch, 8);
    EXPECT_EQ(edge->xOffset, -2);
    EXPECT_EQ(edge->yOffset, -2);
    EXPECT_EQ(edge->advanceX, 1);
    const std::vector<uint8_t> row0 = {29, 29, 29, 29, 29}, row1 = {29, 58, 58, 58, 29}, row2 = {29, 58, 87, 58, 29};
    std::vector<uint8_t> want;
    for (const auto* r : {&row0, &row1, &row2, &row1, &row0}) want.insert(want.end(), r->begin(), r->end());
    EXPECT_EQ(Pixels(edge), want);
    // The same pointer proves that the second request reused the built glyph.
    EXPECT_EQ(set.GetGlyph(0, 1, true), edge) << "kept";

    // Radius 0: the cell scaled by the strength.
    set.SetEdgeParameters(128, 0, 0);
    // New parameters must drop the kept 5 x 5 glyph. The rebuilt one is a plain scaling: (255 *
    // 128 + 127) / 255 = 128.
    const GlyphBitmap* plain = set.GetGlyph(0, 1, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 1);
    EXPECT_EQ(plain->xOffset, 0);
    EXPECT_EQ(Pixels(plain), std::vector<uint8_t>{128});
}

TEST_F(ImageGlyphSetTest, LastReleaseDeletesTheSet) {
    // The set has to come from new, because the last Release deletes it. It starts with one
    // reference, so after AddRef the first Release still leaves it usable.
    auto* set = new ImageGlyphSet;
    set->AddRef();
    set->Release();
    EXPECT_EQ(set->GetCount(), 0) << "one holder left";
    set->Release();  // leak or double free shows under the sanitizers
}

}  // namespace
}  // namespace pmk
