/*
 * Builds map files field by field, loads them through GmpImageMap into a fake display and layer,
 * and compares what those two and the map hold afterwards. A good load asks for the base picture
 * first and hands it to the layer as background, then makes a picture and a sprite per entry and
 * puts the sprites in one of the layer's lists. The display keeps the pictures and sprites, and
 * the map only points at them. A failed load has to take back what it made, so the failure tests
 * end in one shared check that display, layer and map are empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/GmpImageMap.h"
#include "tests/support/FakeScene.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QgmWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// The map is declared last and so destroyed first, while the display and layer it was loaded into
// still exist.
class ImageMap : public ::testing::Test {
protected:
    // Writes the map as SYS/MAP.GMP and returns its engine path.
    std::string Write(const Bytes& bytes) { return folder.Write("SYS/MAP.GMP", bytes); }
    // Each call writes the same file name, so a test that writes twice finds only the newer map at
    // the path.
    std::string Write(const QgmMap& map) { return Write(BuildQgm(map).bytes); }
    // The loader is expected to look for pictures beside the map, so expected paths are built from
    // the map's own folder. An empty name gives the folder with its closing backslash.
    std::string InFolder(const std::string& name) const { return folder.dir.EnginePath("SYS\\" + name); }
    int Load(const std::string& path, int32_t priority = 7, bool overlay = false, bool want8 = false) {
        return map.Load(&display, &layer, path.c_str(), priority, overlay, want8);
    }
    // Nothing of a failed load stays on the display or the layer.
    void ExpectNothingLeft() {
        // The list of loads is not checked here: it records requests, also those of a load that
        // failed later, and is not undone.
        EXPECT_TRUE(display.pictures.empty());
        EXPECT_TRUE(display.sprites.empty());
        EXPECT_EQ(layer.background, nullptr);
        EXPECT_TRUE(layer.own.nodes.empty());
        EXPECT_EQ(map.GetEntryCount(), 0);
        EXPECT_EQ(map.GetBasePicture(), nullptr);
    }

    ImageFolder folder;
    FakeImageDisplay display;
    FakeLayer layer;
    GmpImageMap map;
};

// Values run name, kind, x, y, alpha, visible, and for a sized kind also width, height and state.
// B is the sized one: 8 by 6 with state 7, at -5,6 and hidden.
QgmMap ThreeEntries() {
    QgmMap m;
    m.base = "BG.OZG";
    m.entries = {{"A.OZG", 0, 10, 20, 128, 1}, {"B.OZG", 1, -5, 6, 255, 0, 8, 6, 7}, {"C.OZG", 0, 1, 2, 0, 1}};
    return m;
}

TEST_F(ImageMap, BasePictureBecomesTheBackgroundAndEntriesSprites) {
    // A and C are of kind 0 and take their size from the picture, so the fake must be told one. B
    // brings its own 8 by 6 and needs none.
    display.sizes["A.OZG"] = {30, 20};
    display.sizes["C.OZG"] = {4, 3};
    ASSERT_EQ(Load(Write(ThreeEntries())), 0);

    // One base picture and three entries make four loads. The base comes first, so entry i is load
    // i + 1.
    ASSERT_EQ(display.loads.size(), 4u);
    EXPECT_EQ(display.loads[0].path, InFolder("BG.OZG"));
    EXPECT_EQ(display.loads[3].path, InFolder("C.OZG"));
    ASSERT_EQ(layer.backgroundCalls.size(), 1u);
    EXPECT_EQ(layer.background, map.GetBasePicture());
    EXPECT_EQ(layer.backgroundCalls[0].x, 0);
    EXPECT_EQ(layer.backgroundCalls[0].y, 0);
    EXPECT_TRUE(layer.backgroundCalls[0].redrawNow);

    ASSERT_EQ(map.GetEntryCount(), 3);
    ASSERT_EQ(display.sprites.size(), 3u);
    // Kind 0 shows the whole picture (state 1); a sized kind its own rectangle and state byte.
    struct Expect {
        Rect source;
        int16_t width, height;
        uint8_t state;
        int32_t x, y;
        uint8_t alpha, visible;
    } expected[] = {{{0, 0, 30, 20}, 30, 20, 1, 10, 20, 128, 1},
                    {{0, 0, 8, 6}, 8, 6, 7, -5, 6, 255, 0},
                    {{0, 0, 4, 3}, 4, 3, 1, 1, 2, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FakeSprite& s = *display.sprites[static_cast<size_t>(i)];
        EXPECT_EQ(map.GetSprite(i), &s);
        EXPECT_EQ(s.image, map.GetPicture(i));
        EXPECT_EQ(s.source, expected[i].source);
        EXPECT_EQ(s.x, expected[i].x);
        EXPECT_EQ(s.y, expected[i].y);
        EXPECT_EQ(s.alpha, expected[i].alpha);
        EXPECT_EQ(s.visible, expected[i].visible);
        EXPECT_EQ(map.GetRecord(i).width, expected[i].width);
        EXPECT_EQ(map.GetRecord(i).height, expected[i].height);
        EXPECT_EQ(map.GetRecord(i).state, expected[i].state);
    }
    // Same priority for all, file order kept among equals.
    ASSERT_EQ(layer.own.nodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layer.own.nodes[i].drawable, display.sprites[i].get());
        EXPECT_EQ(layer.own.nodes[i].priority, 7);
        EXPECT_EQ(layer.own.nodes[i].value, 0);
    }
}

TEST_F(ImageMap, MapWithoutBasePictureSetsNoBackground) {
    QgmMap m = ThreeEntries();
    // An empty base name means no base picture: three loads instead of four, and the layer's
    // background is never touched.
    m.base.clear();
    ASSERT_EQ(Load(Write(m)), 0);
    EXPECT_TRUE(layer.backgroundCalls.empty());
    EXPECT_EQ(map.GetBasePicture(), nullptr);
    EXPECT_EQ(display.loads.size(), 3u);
    EXPECT_EQ(display.sprites.size(), 3u);
}

TEST_F(ImageMap, EightBitLoadsAndOverlayList) {
    FakeLayer withOverlay(true);
    const std::string path = Write(ThreeEntries());
    // The 8-bit wish must reach the base picture as well as the entries, so the loop below checks
    // all loads.
    ASSERT_EQ(map.Load(&display, &withOverlay, path.c_str(), 3, true, true), 0);
    for (const auto& load : display.loads) EXPECT_TRUE(load.eightBit) << load.path;
    EXPECT_TRUE(withOverlay.own.nodes.empty());
    EXPECT_EQ(withOverlay.overlay->nodes.size(), 3u);

    // A layer without an overlay list gets the sprites made but not inserted.
    GmpImageMap second;
    ASSERT_EQ(second.Load(&display, &layer, path.c_str(), 3, true, false), 0);
    // Both maps loaded into the same display, so three sprites of the first and three of the
    // second are there.
    EXPECT_EQ(display.sprites.size(), 6u);
    EXPECT_TRUE(layer.own.nodes.empty());
}

TEST_F(ImageMap, ClearForgetsTablesButLeavesTheDisplaysObjects) {
    ASSERT_EQ(Load(Write(ThreeEntries())), 0);
    map.Clear();
    EXPECT_EQ(map.GetEntryCount(), 0);
    EXPECT_EQ(map.GetBasePicture(), nullptr);
    // Clear is not the unwinding of a failed load: the base and three entry pictures stay, with
    // their sprites, because the display owns them.
    EXPECT_EQ(display.pictures.size(), 4u);
    EXPECT_EQ(display.sprites.size(), 3u);
}

TEST_F(ImageMap, MissingArgumentsAndUnreadableFiles) {
    const std::string path = Write(ThreeEntries());
    // The path is a good map, so in these three calls only the null argument can be the cause of
    // the 1.
    EXPECT_EQ(map.Load(nullptr, &layer, path.c_str(), 0, false, false), 1);
    EXPECT_EQ(map.Load(&display, nullptr, path.c_str(), 0, false, false), 1);
    EXPECT_EQ(map.Load(&display, &layer, nullptr, 0, false, false), 1);
    EXPECT_EQ(Load(InFolder("NONE.GMP")), 2);
    EXPECT_TRUE(display.loads.empty());
}

TEST_F(ImageMap, FailedLoadsTakeBackEverythingTheyMade) {
    // The display refuses the picture named in failing, and an empty name refuses none. A
    // spriteResult other than 0 makes sprite creation fail, which Load reports as -1 and not as
    // the 3 it was given.
    struct Case {
        const char* name;
        std::string failing;
        int spriteResult;
        int code;
    } cases[] = {
        {"base picture", "BG.OZG", 0, 4},
        {"first entry picture", "A.OZG", 0, 5},
        {"last entry picture", "C.OZG", 0, 5},
        {"sprite", "", 3, -1},
    };
    const std::string path = Write(ThreeEntries());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display = FakeImageDisplay();
        layer = FakeLayer();
        if (!c.failing.empty()) display.failing.insert(c.failing);
        display.spriteResult = c.spriteResult;
        EXPECT_EQ(Load(path), c.code);
        ExpectNothingLeft();
        // With code 4 the base picture never loaded, so there was no background to withdraw. In
        // the other cases it was already set, and the last call must replace it with null before
        // the picture goes.
        if (c.code != 4) {
            ASSERT_FALSE(layer.backgroundCalls.empty());
            EXPECT_EQ(layer.backgroundCalls.back().image, nullptr);
        }
    }
}

TEST_F(ImageMap, BadSignatureIsThree) {
    QgmMap m = ThreeEntries();
    // The length of 4 takes in the closing zero byte, so the signature keeps its full size and is
    // wrong only in its third letter. The next one is wrong only in the fourth byte, which
    // therefore counts too.
    m.signature = std::string("QGN", 4);
    EXPECT_EQ(Load(Write(m)), 3);
    m.signature = "QGMX";
    EXPECT_EQ(Load(Write(m)), 3);
    EXPECT_TRUE(display.loads.empty());
}

TEST_F(ImageMap, MapCutShortInAnyFieldIsMinusOneAndUnwinds) {
    const FieldFile file = BuildQgm(ThreeEntries());
    for (const FieldSpan& field : file.fields) {
        SCOPED_TRACE(field.name);
        display = FakeImageDisplay();
        layer = FakeLayer();
        // An early cut fails with nothing made, a late one after the base picture is on the layer;
        // both must end in the same empty state.
        EXPECT_EQ(Load(Write(file.CutInside(field.name))), -1);
        ExpectNothingLeft();
    }
}

TEST_F(ImageMap, CountBeyondTheFileFailsBeforeAnythingIsAllocated) {
    // 6 is twice the entries in the file and 0xFFFF the largest 16-bit count. A check that caught
    // only absurd counts would let the 6 through.
    for (uint16_t count : {uint16_t{6}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        QgmMap m = ThreeEntries();
        m.count = count;
        EXPECT_EQ(Load(Write(m)), -1);
        ExpectNothingLeft();
        // Only the base picture was loaded: the count was refused before any entry.
        EXPECT_EQ(display.loads.size(), 1u);
        // The log outlives the failed load, and the next round again expects exactly one entry in
        // it.
        display.loads.clear();
    }
}

TEST_F(ImageMap, JoinedPathsOverTheLimitAreMinusOne) {
    const std::string folderPath = InFolder("");
    // These bounds keep the subtractions below from wrapping and the names between 60 and 255
    // characters.
    ASSERT_GT(folderPath.size(), 4u);
    ASSERT_LT(folderPath.size(), 200u);
    // Folder and name together may have 259 characters. With a folder of 100, a name of 159 still
    // loads and one of 160 fails.
    const std::string fits(259 - folderPath.size(), 'N');
    const std::string tooLong(260 - folderPath.size(), 'N');

    QgmMap m = ThreeEntries();
    m.entries[1].name = fits;
    ASSERT_EQ(Load(Write(m)), 0);
    EXPECT_EQ(display.loads[2].path, folderPath + fits);

    display = FakeImageDisplay();
    layer = FakeLayer();
    m.entries[1].name = tooLong;
    EXPECT_EQ(Load(Write(m)), -1);
    ExpectNothingLeft();
    // The base name is held to the same limit, and breaking it gives -1, not the 4 of a picture
    // that cannot be loaded.
    m = ThreeEntries();
    m.base = tooLong;
    EXPECT_EQ(Load(Write(m)), -1);
    ExpectNothingLeft();
}

}  // namespace
