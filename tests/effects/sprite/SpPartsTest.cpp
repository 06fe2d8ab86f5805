// Picture parts from a parts table: the reader's two passes with their
// refusals, and sp_parts placing, playing, showing and removing the parts.
#include "effects/sprite/SpPartsEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::BuildBmp;
using testsupport::EffectScene;
using testsupport::PixelAt;

// Alpha is 0xFF, so the fixture pictures are opaque, and a test can ask for this exact value at a
// pixel to prove that a part was painted or scaled there.
constexpr uint32_t kPartColour = 0xFF204080;

// Counts by walking the layer's draw list, so sprites from two canvases are counted separately,
// and a hidden sprite still counts while it stays linked.
int ListedIn(Layer* layer) {
    int n = 0;
    for (DrawListNode* node = layer->GetDrawList()->Head(); node; node = node->next) ++n;
    return n;
}

// Two ways in: Load drives the reader alone through the loader member, and Start runs a whole
// effect in the task list. The scene is declared after the list and is therefore destroyed before
// it, which is why TearDown empties the list while the layers still exist.
class SpParts : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        // P is 4 x 4, S is 10 x 12 and W is 32 x 8; the negative height marks a top-down bitmap.
        // The sizes matter below: P gives a half width of 2, S scales to 5 x 6, and W is wide
        // enough for a 16-pixel window.
        folder.Write("P.BMP", BuildBmp({32, 4, -4}, std::vector<uint32_t>(16, kPartColour)));
        folder.Write("S.BMP", BuildBmp({32, 10, -12}, std::vector<uint32_t>(120, kPartColour)));
        folder.Write("W.BMP", BuildBmp({32, 32, -8}, std::vector<uint32_t>(256, kPartColour)));
    }
    void TearDown() override { list.Clear(); }

    // Reads a table through the loader alone, on the current layer.
    int Load(const std::string& text, bool looping = false, double scale = 1.0, int32_t* line = nullptr) {
        // Writes the table afresh under the same name on each call, so T.TXT holds the last text
        // loaded. The refusal test relies on this when it loads T.TXT again without a layer.
        folder.Write("T.TXT", std::vector<uint8_t>(text.begin(), text.end()));
        return loader.LoadParts("T.TXT", scene.Current(), 0, 0, 50, looping, scale, nullptr, line);
    }
    // Starts sp_parts on the table; the effect, or null when refused.
    SpPartsEffect* Start(const std::string& text, bool looping = false, int backgroundCopy = 0, int second = 0,
                         int visibleA = 1, int visibleB = 1) {
        folder.Write("T.TXT", std::vector<uint8_t>(text.begin(), text.end()));
        ArgWord low = 0, high = 0;
        // The scale is a double but arguments are single words, so it travels as two, low word
        // first; 1.0 keeps pictures and positions at full size.
        DoubleToWords(1.0, &low, &high);
        auto* e = static_cast<SpPartsEffect*>(SpPartsEffect::Create(0));
        const int r = e->Setup(
            &list, scene.Target(),
            {ToArgWord("T.TXT"), 0, 0, 50, looping ? 1 : 0, low, high, 0, backgroundCopy, second, visibleA, visibleB});
        // An EXPECT does not stop the helper, so a refused table still reaches the release below,
        // and the caller's ASSERT on the null pointer ends the test.
        EXPECT_EQ(r, 0) << text;
        if (r != 0) {
            // Only an accepted effect is left to the task list; a refused one has to be released
            // here.
            e->Release();
            return nullptr;
        }
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    testsupport::ImageFolder folder;
    TimerTaskList list;
    EffectScene scene{640, 480};
    SpPartsEffect loader;
};

TEST_F(SpParts, EachRefusalWithItsLine) {
    struct Case {
        const char* text;
        int code;
        int32_t line;
    } cases[] = {
        {"*NOPE.BMP\r\n", 3, 1},
        {"t 100\r\n*P.BMP\r\n0,0\r\n", 4, 1},
        {"10,10\r\n", 5, 1},
        {"// nothing\r\n\r\n", 6, 2},
        {"*P.BMP\r\nl 1\r\n", 7, 2},
        {"*P.BMP\r\n0,0\r\nt\r\n", 8, 3},
        {"*P.BMP\r\n0,0\r\nr 5\r\n", 8, 3},
        {"*P.BMP\r\n0,0\r\nt 0\r\n", 9, 3},
        {"*P.BMP\r\nt 100\r\n0,0\r\n", 10, 3},
        {"*P.BMP\r\nl 10\r\n0,0\r\n", 0, -1},
        {"$P.BMP,0,0,8\r\n", 3, 1},  // a window longer than the strip
    };
    for (const Case& c : cases) {
        // The accepted row expects -1, so the preset shows that a successful load reports no line.
        int32_t line = -1;
        EXPECT_EQ(Load(c.text, false, 1.0, &line), c.code) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        if (c.code != 0) {
            EXPECT_EQ(ListedIn(scene.Current()), 0) << c.text;
        }
        // Empties the loader for the next row. The accepted row lists a part, and the row after it
        // expects an empty layer.
        loader.ReleaseParts();
    }
    EXPECT_EQ(loader.LoadParts("T.TXT", nullptr, 0, 0, 50, false, 1.0, nullptr, nullptr), 1);
    EXPECT_EQ(loader.LoadParts("NONE.TXT", scene.Current(), 0, 0, 50, false, 1.0, nullptr, nullptr), 2);
    // Folder and name together hold at most 258 bytes.
    EXPECT_EQ(Load("*" + std::string(300, 'A') + ".BMP\r\n0,0\r\n"), 3);
}

TEST_F(SpParts, AFailureOnTheFifthPartLeavesNoneOfTheFirstFour) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += "*P.BMP\r\n0,0\r\n";
    int32_t line = 0;
    EXPECT_EQ(Load(text + "*NOPE.BMP\r\n", false, 1.0, &line), 3);
    EXPECT_EQ(line, 9);
    EXPECT_EQ(loader.PartCount(), 0);
    EXPECT_EQ(ListedIn(scene.Current()), 0);
}

TEST_F(SpParts, SectionsSkipsAndEmptyFields) {
    // In the plain run the lines from "#s" up to "#e" are passed over, including the part at 1,1,
    // and ",50,,0" becomes the first part's second key, with x kept at 10. In the looping run the
    // "#s" lines count instead: 30,40 is that second key and the part at 1,1 makes three. In the
    // plain run 70,80 after "#n" does not become a key, yet the part after it is read in both
    // runs.
    const std::string text =
        "*P.BMP\r\n10,20\r\n#s\r\n30,40\r\n*P.BMP\r\n1,1\r\n#e\r\n,50,,0\r\n#n\r\n70,80\r\n"
        "*P.BMP\r\n  5,6,7\r\n";
    struct Case {
        bool looping;
        int32_t parts;
        std::vector<std::pair<int32_t, int32_t>> firstPartKeys;
    } cases[] = {{false, 2, {{10, 20}, {10, 50}}}, {true, 3, {{10, 20}, {30, 40}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looping);
        ASSERT_EQ(Load(text, c.looping), 0);
        ASSERT_EQ(loader.PartCount(), c.parts);
        const SpPartRecord& first = loader.Part(0);
        // The size is asserted first because the loop below indexes the key array by the expected
        // count.
        ASSERT_EQ(first.recordCount, static_cast<int32_t>(c.firstPartKeys.size()));
        for (size_t i = 0; i < c.firstPartKeys.size(); ++i) {
            EXPECT_EQ(first.keys[i].a, c.firstPartKeys[i].first);
            EXPECT_EQ(first.keys[i].b, c.firstPartKeys[i].second);
        }
        // The last part has a single key: placed, with no key array.
        const SpPartRecord& last = loader.Part(c.parts - 1);
        EXPECT_EQ(last.recordCount, 0);
        EXPECT_EQ(last.keys, nullptr);
        // The leading spaces before 5 do not disturb the number. The third field is the alpha, and
        // the pivot defaults to half the picture, 4 / 2 = 2.
        EXPECT_EQ(last.spriteA.GetX(), 5);
        EXPECT_EQ(last.spriteA.GetAlpha(), 7);
        EXPECT_EQ(last.spriteA.GetPivotX(), 2);
    }
    // A key led by a comma keeps x; zoom 0 is 1.0.
    ASSERT_EQ(Load("*P.BMP\r\n10,20\r\n,50,,0\r\n"), 0);
    const MotionKey& k = loader.Part(0).keys[1];
    EXPECT_EQ(k.a, 10);
    EXPECT_EQ(k.b, 50);
    EXPECT_DOUBLE_EQ(k.zoom, 1.0);
    // Giving a zoom field is enough to set the flag, even when the value comes out as 1.0.
    EXPECT_TRUE(loader.Part(0).zoomUsed);
    EXPECT_DOUBLE_EQ(loader.Part(0).largestZoom, 1.0);
}

TEST_F(SpParts, RecordLinesBecomeTheirRecords) {
    ASSERT_EQ(Load("*P.BMP\r\n0,0\r\nt 300\r\nr 100,199\r\na\r\na 2.5\r\ns\r\ns 0\r\nf\r\nb\r\nc 7\r\nc ,9\r\n1,1\r\n"),
              0);
    const SpPartRecord& p = loader.Part(0);
    // One record per line after the picture, keys and commands alike, so index i in the array is
    // the i-th of those lines, counted from 0.
    ASSERT_EQ(p.recordCount, 12);
    const MotionKey* r = p.keys.get();
    EXPECT_EQ(r[1].kind, MotionKey::kTime);
    EXPECT_EQ(r[1].a, 300);
    EXPECT_EQ(r[2].kind, MotionKey::kRandomTime);
    EXPECT_EQ(r[2].a, 100);
    // b holds how many values the range has, not its upper end: 199 - 100 + 1 = 100.
    EXPECT_EQ(r[2].b, 100);
    EXPECT_EQ(r[3].alpha, 0);  // cosine easing
    // An "a" record reuses the key's fields: alpha tells which easing applies, and zoom carries
    // the number given after the "a".
    EXPECT_EQ(r[4].alpha, 1);
    EXPECT_DOUBLE_EQ(r[4].zoom, 2.5);
    EXPECT_EQ(r[5].kind, MotionKey::kSplineOn);
    EXPECT_EQ(r[6].kind, MotionKey::kSplineOff);
    EXPECT_TRUE(p.spline);  // an "s 0" leaves the flag an earlier "s" set
    EXPECT_EQ(r[7].kind, MotionKey::kFront);
    EXPECT_EQ(r[8].kind, MotionKey::kBack);
    EXPECT_EQ(r[9].kind, MotionKey::kPivot);
    EXPECT_EQ(r[9].a, 7);
    EXPECT_EQ(r[9].b, 2);  // the image's half height until given
    // "c ,9" leaves x empty, so the 7 of the record before carries over.
    EXPECT_EQ(r[10].a, 7);
    EXPECT_EQ(r[10].b, 9);
    // Key numbers count keys only. This is record 11, but just one key, the 0,0 at number 0, comes
    // before it.
    EXPECT_EQ(r[11].keyNumber, 1);
}

TEST_F(SpParts, HalfScaleHalvesImagesKeysAndSwaysButNotStrips) {
    // The scale of 0.5 reaches the keyed part's picture, its keys and its "l" values: 100,60
    // becomes 50,30 and 20,10,-10,-4 becomes 10,5,-5,-2. The strip keeps its position and its
    // window of 16.
    ASSERT_EQ(Load("*S.BMP\r\nl 20,10,-10,-4\r\n100,60\r\n0,0\r\n$W.BMP,100,60,16\r\n", false, 0.5), 0);
    const SpPartRecord& keyed = loader.Part(0);
    EXPECT_EQ(keyed.image.GetWidth(), 8);  // 5 x 6, raised to 8 x 8
    EXPECT_EQ(keyed.image.GetHeight(), 8);
    EXPECT_EQ(keyed.keys[0].a, 50);
    EXPECT_EQ(keyed.keys[0].b, 30);
    EXPECT_EQ(keyed.keys[0].swayXSpan, 10);
    EXPECT_EQ(keyed.keys[0].swayYSpan, 5);
    EXPECT_EQ(keyed.keys[0].swayXOffset, -5);
    EXPECT_EQ(keyed.keys[0].swayYOffset, -2);
    EXPECT_EQ(keyed.keys[1].swayXSpan, 0);  // sways go with one key
    // The corner lies outside 5 x 6, so the colour here shows that the picture was stretched to
    // the raised size and not padded.
    EXPECT_EQ(PixelAt(&keyed.image, 7, 7), kPartColour);
    const SpPartRecord& strip = loader.Part(1);
    // A count of -1 marks a strip, against 0 for a part with a single key.
    EXPECT_EQ(strip.recordCount, -1);
    ASSERT_NE(strip.stripA, nullptr);
    EXPECT_EQ(strip.stripA->SpriteAt(0).GetX(), 100);
    EXPECT_EQ(strip.stripA->SpriteAt(0).GetY(), 60);
    EXPECT_EQ(strip.stripA->SpriteAt(0).GetWidth(), 16);
}

TEST_F(SpParts, SingleKeyPartsArePlacedAndGoAtTheFirstTick) {
    // Placing happens in Setup: both sprites are listed before any tick. With no part left to
    // animate, the first tick ends the task and takes them off the layer.
    ASSERT_NE(Start("*P.BMP\r\n10,20,128\r\n*P.BMP\r\n30,40\r\n"), nullptr);
    EXPECT_EQ(ListedIn(scene.Current()), 2);
    list.RunDue(0);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(ListedIn(scene.Current()), 0);
}

TEST_F(SpParts, KeyedPartsHideAsTheirKeysEndAndTheLastEndsTheEffect) {
    // Without a "t" record a step between keys takes 1000 ms, so x is 5 at 500. The first part is
    // done at 1000 and the second, with one more key, at 2000; until then the ended part is only
    // hidden.
    SpPartsEffect* e = Start("*P.BMP\r\n0,0\r\n10,0\r\n*P.BMP\r\n0,0\r\n10,0\r\n20,0\r\n");
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(500);
    EXPECT_EQ(e->Part(0).spriteA.GetX(), 5);
    list.RunDue(1000);
    EXPECT_EQ(e->State(0), SpPartsEffect::kEnded);
    EXPECT_FALSE(e->Part(0).spriteA.IsVisible());
    EXPECT_EQ(e->State(1), SpPartsEffect::kAnimating);
    list.RunDue(2000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(ListedIn(scene.Current()), 0);
}

TEST_F(SpParts, ALoopingPartWithNothingToReachAfterItsFirstKeyEnds) {
    // The table is accepted, so the ending has to come from the first tick and not from a refusal.
    ASSERT_NE(Start("*P.BMP\r\n3,4\r\nt 100\r\n", true), nullptr);
    list.RunDue(0);  // would walk its records for ever
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(SpParts, CommandZeroLetsLoopingPartsFinishTheirPass) {
    SpPartsEffect* e = Start("*P.BMP\r\n0,0\r\n10,0\r\n$W.BMP,0,0,16,255,0,500\r\n", true);
    ASSERT_NE(e, nullptr);
    // Small steps let both parts go through their passes. At 2400 the keyed part is 400 ms into
    // its third pass of 1000 ms, so the stop cannot end the effect at 2500; the pass closes at
    // about 3000, inside the last loop.
    for (uint32_t t = 0; t <= 2400; t += 100) list.RunDue(t);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(e->Command({0}), 0);
    list.RunDue(2500);
    EXPECT_EQ(list.Count(), 1u);
    for (uint32_t t = 2600; t <= 3200; t += 100) list.RunDue(t);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(ListedIn(scene.Current()), 0);
}

TEST_F(SpParts, VisibilityOnTwoCanvasesAndOfOnePart) {
    // The last three arguments ask for the second canvas, with the A sprites shown and the B
    // sprites hidden. Both parts get a B sprite on the next scene whatever the flag says.
    SpPartsEffect* e = Start("*P.BMP\r\n0,0\r\n10,0\r\n*P.BMP\r\n4,4\r\n", false, 0, 1, 1, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Part(0).spriteA.IsVisible());
    EXPECT_FALSE(e->Part(0).spriteB.IsVisible());
    EXPECT_EQ(ListedIn(scene.Next()), 2);
    list.RunDue(0);
    list.RunDue(500);
    // After the swap the parts show on the other canvas only.
    EXPECT_EQ(e->Command({1, 0, 1}), 0);
    EXPECT_FALSE(e->Part(0).spriteA.IsVisible());
    EXPECT_TRUE(e->Part(1).spriteB.IsVisible());
    list.RunDue(600);
    EXPECT_EQ(e->Part(0).spriteB.GetX(), 6);  // B follows A
    // Once the canvases exchanged their layers, the target's flag reaches the B sprites.
    scene.current.ExchangeLayers(&scene.next);
    EXPECT_EQ(e->Command({1, 1, 0}), 0);
    EXPECT_FALSE(e->Part(0).spriteA.IsVisible());
    EXPECT_TRUE(e->Part(0).spriteB.IsVisible());
    // Command 2 takes a part index and a flag and leaves the other parts as they are. There are
    // two parts, so index 2 is refused with 1, as is an unknown command.
    EXPECT_EQ(e->Command({2, 1, 0}), 0);
    EXPECT_FALSE(e->Part(1).spriteB.IsVisible());
    EXPECT_EQ(e->Command({2, 2, 1}), 1);
    EXPECT_EQ(e->Command({7}), 1);

    SpPartsEffect* single = Start("*P.BMP\r\n0,0\r\n");
    ASSERT_NE(single, nullptr);
    // Started without a second canvas, the effect answers 2 to the command that sets both flags.
    EXPECT_EQ(single->Command({1, 1, 1}), 2);
}

TEST_F(SpParts, BackgroundCopyPaintsOnlyTheBackground) {
    ImageSurface* background = scene.SetBackground(640, 480);
    // Read before the effect starts, so the last check proves that the background did not already
    // have the part's colour.
    const uint32_t before = PixelAt(background, 21, 31);
    // Two equal keys hold the part still but keep it animated, so the tick at 0 has something to
    // paint. At 20,30 the 4 x 4 picture covers 21,31.
    SpPartsEffect* e = Start("*P.BMP\r\n20,30\r\n20,30\r\n", false, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ListedIn(scene.Current()), 0);
    list.RunDue(0);
    EXPECT_EQ(PixelAt(background, 21, 31), kPartColour);
    EXPECT_NE(before, kPartColour);
}

TEST_F(SpParts, SetupRefusals) {
    // A valid one-part table, so the rows that name it are refused for their other arguments.
    folder.Write("T.TXT", {'*', 'P', '.', 'B', 'M', 'P', '\r', '\n', '0', ',', '0', '\r', '\n'});
    EffectScene lone{64, 48};
    // With no next scene, asking for a second canvas gives 2.
    lone.current.SetNextScene(nullptr);
    struct Case {
        TimerTaskList* on;
        void* target;
        const char* table;
        int second;
        int code;
    } cases[] = {{nullptr, scene.Target(), "T.TXT", 0, 1},
                 {&list, nullptr, "T.TXT", 0, 1},
                 {&list, scene.Target(), nullptr, 0, 1},
                 {&list, lone.Target(), "T.TXT", 1, 2},
                 {&list, scene.Target(), "NONE.TXT", 0, 3}};
    for (const Case& c : cases) {
        auto* e = static_cast<SpPartsEffect*>(SpPartsEffect::Create(0));
        EXPECT_EQ(e->Setup(c.on, c.target, {ToArgWord(c.table), 0, 0, 50, 0, 0, 0, 0, 0, c.second, 1, 1}), c.code);
        e->Release();
    }
}

}  // namespace
}  // namespace pmk
