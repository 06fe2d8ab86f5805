// Reading the host's image map and part layout back into script memory:
// ranges, skipped arrays, and writes that must stay inside their blocks.
#include "script/natives/ImageMapNatives.h"

#include <gtest/gtest.h>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakePartFactory.h"
#include "tests/support/FakeScene.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QgmWriter.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace testsupport;

// The value a fresh Buf word still has when no native has written to it. The tests compare against
// it to tell a skipped or refused element from one that was written.
constexpr int32_t kUntouched = static_cast<int32_t>(0xCCCCCCCC);

class ImageMapNativesTest : public NativeCall {
protected:
    // Entry i is 10 + i wide and 20 + i high, so a size read back names its entry: width 12 can
    // only be entry 2. The same names and sizes go into both files, but each loads into its own
    // global, which lets a test empty one and still count five entries in the other. The fake
    // display learns the sizes before either load.
    void SetUp() override {
        NativeCall::SetUp();
        QgmMap m, buttons;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "P" + std::to_string(i) + ".OZG";
            const auto w = static_cast<int16_t>(10 + i), h = static_cast<int16_t>(20 + i);
            m.entries.push_back({name, 0, 0, 0, 255, 1, w, h});
            buttons.entries.push_back({name, 1, 0, 0, 255, 1, w, h});
            display.sizes[name] = {w, h};
        }
        const std::string path = folder.Write("MAP.GMP", BuildQgm(m).bytes);
        ASSERT_EQ(gScriptImageMap.Load(&display, &layer, path.c_str(), 0, false, false), 0);
        factory.target = &layer;
        const std::string layout = folder.Write("PARTS.GMP", BuildQgm(buttons).bytes);
        ASSERT_EQ(gScriptPartLayout.Load(&factory, &container, layout.c_str(), 0, 0, false, &display), 0);
    }
    // Both globals outlive the fixture, while the display, layer, factory and container they were
    // loaded with are its members. They are therefore emptied here, before those members are
    // destroyed.
    void TearDown() override {
        gScriptImageMap.Clear();
        gScriptPartLayout.Clear();
        NativeCall::TearDown();
    }
    // Reads n consecutive 32-bit words of script memory from address a, in steps of 4 bytes.
    std::vector<int32_t> Words(uint32_t a, int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(Word(a + 4 * i));
        return v;
    }

    ImageFolder folder;
    FakeImageDisplay display;
    FakeLayer layer;
    FakePartFactory factory;
    FakeUiContainer container;
};

// Results go to the front of each array whatever the first entry is: a range from 2 puts the width
// of entry 2, 12, in element 0.
TEST_F(ImageMapNativesTest, RangesAreCutAndShifted) {
    EXPECT_EQ(Call(524, {}), 5);
    struct Case {
        const char* name;
        int32_t first, count;
        std::vector<int32_t> widths;  // elements 0-3 of the width array after the call
    };
    // With five entries, a range from 3 with count 9 is cut to entries 3 and 4, giving 13 and 14.
    // A first of -4 is raised to 0 without shortening the count, so count 2 still gives 10 and 11.
    const Case cases[] = {
        {"from 2, count 0: all the rest", 2, 0, {12, 13, 14, kUntouched}},
        {"count cut at the last part", 3, 9, {13, 14, kUntouched, kUntouched}},
        {"a negative first counts as 0", -4, 2, {10, 11, kUntouched, kUntouched}},
        {"first past the end copies nothing", 5, 1, {kUntouched, kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        const uint32_t images = Buf(16), widths = Buf(16), heights = Buf(16);
        // A 0 in place of an array address skips that array. The answer is 1 even for the row
        // whose range is empty, which differs from native 531.
        EXPECT_EQ(Call(526, {c.first, c.count, A(images), 0, A(widths), A(heights), 0}), 1) << c.name;
        EXPECT_FALSE(faulted) << c.name;
        EXPECT_EQ(Words(widths, 4), c.widths) << c.name;
    }
    // Entries 2 to 4 need three words, so blocks of 12 bytes are just enough. The room needed
    // follows the range after cutting, not the five entries of the map.
    const uint32_t images = Buf(12), heights = Buf(12);
    Call(526, {2, 0, A(images), 0, 0, A(heights), 0});
    EXPECT_EQ(Words(heights, 3), (std::vector<int32_t>{22, 23, 24}));
    EXPECT_EQ(ScriptHandles().Resolve<ImageBase>(Word(images)), gScriptImageMap.GetPicture(2));
}

// All five entries need 20 bytes. The images block has them, but the widths block holds only two
// words. Since the images stay untouched as well, every array has to be checked before the first
// element of any is stored.
TEST_F(ImageMapNativesTest, ArraysMustHoldTheWholeRange) {
    const uint32_t images = Buf(20), shortWidths = Buf(8);
    EXPECT_EQ(Call(526, {0, 0, A(images), 0, A(shortWidths), 0, 0}), 0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Words(images, 5), std::vector<int32_t>(5, kUntouched)) << "nothing written before the fault";
    EXPECT_EQ(Words(shortWidths, 2), std::vector<int32_t>(2, kUntouched));

    EXPECT_EQ(Call(526, {0, 0, 0x7FFFFFF0, 0, 0, 0, 0}), 0) << "an address outside script memory";
    EXPECT_TRUE(faulted);

    // The states block is one word short of the five needed, and the parts block, which is large
    // enough, must still be left alone.
    const uint32_t parts = Buf(20), shortStates = Buf(16);
    EXPECT_EQ(Call(531, {0, 0, A(parts), 0, 0, A(shortStates)}), 0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Words(parts, 5), std::vector<int32_t>(5, kUntouched));
}

TEST_F(ImageMapNativesTest, LayoutRangesAndEmptyRanges) {
    EXPECT_EQ(Call(529, {}), 5);
    const uint32_t widths = Buf(12);
    EXPECT_EQ(Call(531, {2, 0, 0, A(widths), 0, 0}), 1);
    EXPECT_EQ(Words(widths, 3), (std::vector<int32_t>{12, 13, 14}));
    // The layout has entries 0 to 4, so a range from 5 is empty. Native 531 answers 0 for that
    // without a fault and without touching the array.
    EXPECT_EQ(Call(531, {5, 0, 0, A(widths), 0, 0}), 0) << "an empty range";
    EXPECT_FALSE(faulted);
}

// A single entry is asked for by index, and a 0 reference skips that value. Index 5 is one past
// the last entry, and both it and -1 are refused with 0.
TEST_F(ImageMapNativesTest, SingleEntriesGoToTheGivenReferences) {
    const uint32_t width = Int(-1), height = Int(-1), state = Int(-1);
    EXPECT_EQ(Call(525, {4, 0, 0, A(width), A(height), A(state)}), 1);
    EXPECT_EQ(Word(width), 14);
    EXPECT_EQ(Word(height), 24);
    EXPECT_EQ(Word(state), gScriptImageMap.GetRecord(4).state);
    EXPECT_EQ(Call(525, {5, 0, 0, A(width), 0, 0}), 0);
    EXPECT_EQ(Call(525, {-1, 0, 0, A(width), 0, 0}), 0);
    EXPECT_EQ(Call(530, {1, 0, A(width), 0, 0}), 1);
    EXPECT_EQ(Word(width), 11);

    // 523 empties the image map and 528 the part layout, which the count read after each one
    // confirms.
    EXPECT_EQ(Call(523, {}), 0);
    EXPECT_EQ(Call(524, {}), 0);
    EXPECT_EQ(Call(528, {}), 0);
    EXPECT_EQ(Call(529, {}), 0);
}

// 711 removes the entries along with the parts, so even index 0 is refused afterwards.
TEST_F(ImageMapNativesTest, DeletingEveryPartEmptiesTheLayout) {
    ASSERT_EQ(Call(529, {}), 5);
    EXPECT_EQ(Call(711, {}), 0);
    EXPECT_EQ(Call(529, {}), 0) << "no entry is left pointing at a deleted part";
    EXPECT_EQ(Call(530, {0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Call(524, {}), 5) << "the scenery map keeps its sprites";
}

// Uses a real canvas and BMP files in place of the fakes. The load replaces the five entries from
// SetUp, so the count drops to 2.
TEST_F(ImageMapNativesTest, LoadingPutsTheMapOnTheObjectsLayer) {
    InitBlendTables();
    RecordingTvpgl tvpgl;
    Display display;
    Display* saved = gDisplay;
    gDisplay = &display;
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(64, 64, 32, true), 0);
    const int32_t object = ScriptHandles().HandleOf<ImageBase>(&canvas);
    for (const char* name : {"BG.BMP", "Q0.BMP", "Q1.BMP"})
        folder.Write(name, BuildBmp(BmpSpec{24, 8, 4}, std::vector<uint32_t>(32, 0x204060)));
    QgmMap m;
    m.base = "BG.BMP";
    m.entries = {{"Q0.BMP", 0, 1, 2, 255, 1}, {"Q1.BMP", 0, 3, 4, 255, 1}};
    const uint32_t name = Str(folder.Write("SCENE.GMP", BuildQgm(m).bytes));

    // A plain surface is a valid image but has no layer to receive the map, so it gets the same -2
    // as handle 0.
    ImageSurface plain;
    EXPECT_EQ(Call(522, {ScriptHandles().HandleOf<ImageBase>(&plain), A(name), 0, 0, 0}), -2) << "no layer";
    EXPECT_EQ(Call(522, {0, A(name), 0, 0, 0}), -2);
    ASSERT_EQ(Call(522, {object, A(name), 5, 0, 0}), 0);
    EXPECT_EQ(Call(524, {}), 2);
    ImageBase* background = nullptr;
    canvas.GetLayer()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(background, gScriptImageMap.GetBasePicture());
    const uint32_t sprites = Buf(8);
    ASSERT_EQ(Call(526, {0, 0, 0, A(sprites), 0, 0, 0}), 1);
    for (int i = 0; i < 2; ++i) {
        auto* sprite = ScriptHandles().Resolve<Drawable>(Word(sprites + 4 * i));
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_NE(canvas.GetLayer()->GetDrawList()->Find(sprite), nullptr) << "in the layer's list";
    }
    EXPECT_NE(Call(522, {object, A(Str("NONE.GMP")), 0, 0, 0}), 0);
    // The map is emptied while the canvas and display it was loaded on still exist, and only then
    // is the global display put back.
    gScriptImageMap.Clear();
    gDisplay = saved;
}

TEST_F(ImageMapNativesTest, LayoutPartsAreMadeByTheFactoryAndJoinTheUi) {
    InitBlendTables();
    RecordingTvpgl tvpgl;
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(64, 64, 32, true), 0);
    ASSERT_EQ(Call(702, {ScriptHandles().HandleOf<ImageBase>(&canvas)}), 0);
    for (const char* name : {"B0.BMP", "B1.BMP"})
        folder.Write(name, BuildBmp(BmpSpec{24, 30, 10}, std::vector<uint32_t>(300, 0x204060)));
    QgmMap m;
    m.entries = {{"B0.BMP", 1, 1, 2, 255, 1}, {"B1.BMP", 1, 20, 2, 255, 1}};
    const uint32_t name = Str(folder.Write("BUTTONS.GMP", BuildQgm(m).bytes));

    // The second slot is the user word of the first part, and later parts count up from it: 10
    // gives 10 and 11.
    ASSERT_EQ(Call(527, {A(name), 10, 3, 0}), 0);
    EXPECT_EQ(Call(529, {}), 2);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 2u);
    const uint32_t parts = Buf(8);
    ASSERT_EQ(Call(531, {0, 0, A(parts), 0, 0, 0}), 1);
    for (int i = 0; i < 2; ++i) {
        UiElement* part = ScriptHandles().Resolve<UiElement>(Word(parts + 4 * i));
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(part->GetUserWord(), 10 + i);
        EXPECT_EQ(gScriptUiContainer.ChildAt(static_cast<size_t>(i)), part) << "added at the end, in file order";
    }
    // 715 takes a reference to a variable holding the handle, not the handle itself, so the handle
    // is first copied into a variable. Deleting one part keeps its entry: index 0 still answers 1,
    // but its handle reads as 0.
    const uint32_t variable = Int(Word(parts));
    ASSERT_EQ(Call(715, {A(variable)}), 0);
    const uint32_t part = Int(-1);
    EXPECT_EQ(Call(530, {0, A(part), 0, 0, 0}), 1);
    EXPECT_EQ(Word(part), 0) << "a deleted part reads as none";
    EXPECT_EQ(Call(530, {1, A(part), 0, 0, 0}), 1);
    EXPECT_NE(Word(part), 0);

    EXPECT_NE(Call(527, {A(Str("NONE.GMP")), 0, 0, 0}), 0);
    // The two entries from the earlier load are gone too, so a failed load leaves the layout empty
    // and not as it was.
    EXPECT_EQ(Call(529, {}), 0);
}

}  // namespace
}  // namespace pmk
