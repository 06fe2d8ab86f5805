// Motion texts read into records, the spline through their keys and the
// one-shot end state.
#include "effects/motion/MotionPath.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/BlendTables.h"
#include "tests/support/MotionFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::MotionScene;

class MotionPathTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    // Parses for the sprite and expects success.
    const MotionPath& Parsed(const char* text) {
        // All calls fill the same path, so a reference from an earlier call shows the records of
        // the latest text. Finish checking one text before parsing the next.
        path.Clear();
        EXPECT_EQ(path.Parse(text, &scene.sprite, nullptr), 0) << text;
        return path;
    }

    testsupport::RecordingTvpgl library;
    MotionScene scene;
    MotionPath path;
};

TEST_F(MotionPathTest, KeyZeroIsTheTargetAsItStands) {
    scene.sprite.SetPosition(7, 9);
    const MotionPath& p = Parsed("c");
    // One letter gives two records: key 0, taken from the sprite before the move, and the key
    // written in the text.
    ASSERT_EQ(p.RecordCount(), 2);
    const MotionKey& k0 = p.Key(0);
    EXPECT_EQ(k0.kind, MotionKey::kPosition);
    EXPECT_EQ(k0.a, 7);
    EXPECT_EQ(k0.b, 9);
    EXPECT_EQ(k0.alpha, 200);
    EXPECT_EQ(k0.zoom, 1.0);
    EXPECT_EQ(p.LastPositionKey(), 1);
    // The default pivot: half the screen width less the stored offset, the
    // screen height less the other.
    EXPECT_EQ(p.DefaultPivotX(), 320 - 30);
    EXPECT_EQ(p.DefaultPivotY(), 480 - 40);
    EXPECT_EQ(p.FinalPivotX(), p.DefaultPivotX());
    // No time is written, so the default of 1000 applies to the only key.
    EXPECT_EQ(p.TotalTime(), 1000);
}

TEST_F(MotionPathTest, PositionModifiersOnASprite) {
    // The screen is 640 x 480, the sprite 100 x 200 and its stored offsets are (30, 40). "l" and
    // "r" shift by a quarter of the screen width, 160. An arrow moves one step of 25 unless "M"
    // sets another: ">>>" and ">3" both give 75, "M10 >3" gives 30, and "<-2" turns around to give
    // 50. "P" sets a place outright, while "p5,6" adds to the stored offsets: 35, 46.
    struct Case {
        const char* text;
        int32_t x, y;
    } cases[] = {
        {"c", 30, 40},  // the stored offsets
        {"l", 30 - 160, 40}, {"r", 30 + 160, 40}, {"u", 0, 0},       {"d", 0, 480 - 200}, {"i", 0, 140},
        {"!l", -100, 40},    {"!r", 640, 40},     {"!i", 640, 40},   {"!c", 30, 480},     {"!u", 0, -200},
        {"!d", 0, 480},      {"!<", -25, 480},  // "!" then "<"
        {">>>", 75, 0},      {">3", 75, 0},       {"M10 >3", 30, 0}, {"<-2", 50, 0},      {"+2-", 0, 25},
        {"P5,6", 5, 6},      {"P,6", 0, 6},       {"P5", 5, 0},      {"p5,6", 35, 46},    {"cl", 30 - 160, 40},
    };
    for (const Case& c : cases) {
        const MotionPath& p = Parsed(c.text);
        // Settings such as "M10" make records of their own, so the key is looked up by
        // LastPositionKey and not at a fixed index.
        const MotionKey& k = p.Key(p.LastPositionKey());
        EXPECT_EQ(k.a, c.x) << c.text;
        EXPECT_EQ(k.b, c.y) << c.text;
    }
}

TEST_F(MotionPathTest, CentreOnOtherDrawablesAndLayers) {
    MotionPath p;
    ASSERT_EQ(p.Parse("c", &scene.rect, nullptr), 0);
    // The rectangle is 50 x 60, and "c" centres it on the screen by its size: 295 across and 210
    // down.
    EXPECT_EQ(p.Key(1).a, (640 - 50) >> 1);
    EXPECT_EQ(p.Key(1).b, (480 - 60) >> 1);

    // For a layer the places come from how far the background exceeds the screen: 800 - 640 = 160
    // and 960 - 480 = 480. "r" and "d" use the whole of it, "c" half, which is 80 and 240.
    scene.SetBackground(800, 960);
    struct Case {
        const char* text;
        int32_t x, y;
    } cases[] = {{"c", 80, 240}, {"i", 0, -240}, {"l", 0, 0}, {"r", 160, 0}, {"d", 0, 480}, {"!l", -800, 0}};
    for (const Case& c : cases) {
        // The path is parsed again without a Clear in between, and Key(1) is still the first key
        // of the new text.
        ASSERT_EQ(p.Parse(c.text, nullptr, scene.layer()), 0);
        EXPECT_EQ(p.Key(1).a, c.x) << c.text;
        EXPECT_EQ(p.Key(1).b, c.y) << c.text;
        // The default pivot follows the background here: half its width and half its height.
        EXPECT_EQ(p.DefaultPivotX(), 400);
        EXPECT_EQ(p.DefaultPivotY(), 480);
    }
}

TEST_F(MotionPathTest, SwayOpacityZoomAndAngle) {
    // A sway has a span and an offset of minus half that span, so it lies evenly around the key:
    // 50 gives -25. Repeated signs add up, and "L10" makes the step 10. Opacity is cut to eight
    // bits, so "O300" becomes 300 - 256 = 44.
    struct Case {
        const char* text;
        int32_t xSpan, xOffset, ySpan, yOffset;
        uint8_t alpha;
    } cases[] = {
        {"$", 50, -25, 0, 0, 200}, {"$2", 100, -50, 0, 0, 200}, {"[]", 100, -50, 0, 0, 200},
        {"%", 0, 0, 50, -25, 200}, {"^_", 0, 0, 100, -50, 200}, {"L10 $", 10, -5, 0, 0, 200},
        {"O", 0, 0, 0, 0, 255},    {"O300", 0, 0, 0, 0, 44},    {"O0", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MotionPath& p = Parsed(c.text);
        const MotionKey& k = p.Key(p.LastPositionKey());
        EXPECT_EQ(k.swayXSpan, c.xSpan) << c.text;
        EXPECT_EQ(k.swayXOffset, c.xOffset) << c.text;
        EXPECT_EQ(k.swayYSpan, c.ySpan) << c.text;
        EXPECT_EQ(k.swayYOffset, c.yOffset) << c.text;
        EXPECT_EQ(k.alpha, c.alpha) << c.text;
    }
    // Sway starts empty at each key; opacity, zoom and angle carry on.
    const MotionPath& p = Parsed("$O10Z2R0.25 c");
    EXPECT_EQ(p.Key(2).swayXSpan, 0);
    EXPECT_EQ(p.Key(2).alpha, 10);
    EXPECT_EQ(p.Key(2).zoom, 2.0);
    EXPECT_EQ(p.Key(2).angle, 0.25);
    EXPECT_EQ(p.LargestZoom(), 2.0);

    // "Z" and "R" without a number leave zoom at 1.0 and the angle at 0, yet still count as used.
    const MotionPath& bare = Parsed("Z R");
    EXPECT_TRUE(bare.ZoomUsed());
    EXPECT_TRUE(bare.RotationUsed());
    EXPECT_EQ(bare.Key(2).zoom, 1.0);
    EXPECT_EQ(bare.Key(2).angle, 0.0);
    EXPECT_FALSE(Parsed("c").ZoomUsed());
}

TEST_F(MotionPathTest, RecordsInTextOrder) {
    const MotionPath& p = Parsed("100c F A2 S N t100,300 B M L o5,6 z 300 l");
    const MotionKey* k = p.Keys();
    ASSERT_EQ(p.RecordCount(), 15);
    // Kinds go by record, not by key: the start state, time 100, "c", "F", "A2", "S", "N", the
    // time range, "B", "M", "L", the two pivots, time 300 and "l".
    const uint8_t kinds[] = {0, 1, 0, 4, 3, 6, 7, 2, 5, 8, 9, 10, 10, 1, 0};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(k[i].kind, kinds[i]) << i;
    EXPECT_EQ(k[1].a, 100);
    // "A2" keeps its number in the zoom field and marks that one was given in the alpha field. A
    // bare "A" leaves the mark at 0, as checked below.
    EXPECT_EQ(k[4].alpha, 1);
    EXPECT_EQ(k[4].zoom, 2.0);
    EXPECT_EQ(k[7].a, 100);
    // A time range is stored as its start and the count of values in it, both ends included: 300 -
    // 100 + 1 = 201.
    EXPECT_EQ(k[7].b, 201);
    // "M" and "L" without numbers record the default steps of 25 and 50.
    EXPECT_EQ(k[9].a, 25);
    EXPECT_EQ(k[10].a, 50);
    EXPECT_EQ(k[11].a, 290 + 5);  // added to the default pivot
    EXPECT_EQ(k[11].b, 440 + 6);
    EXPECT_EQ(k[12].a, 50);  // "z" alone: the middle of the sprite
    EXPECT_EQ(k[12].b, 100);
    // The last of "F" and "B" wins; "B" gives 2.
    EXPECT_EQ(p.FrontBackMode(), 2);
    EXPECT_EQ(k[2].keyNumber, 1);
    // Only position records are numbered as keys. The others keep 0.
    EXPECT_EQ(k[13].keyNumber, 0);
    EXPECT_EQ(p.TotalTime(), 100 + 300);  // each key at the time in force

    // A time written after a key applies only to the keys after it.
    EXPECT_EQ(Parsed("c100").TotalTime(), 1000);
    EXPECT_EQ(Parsed("c l").RecordCount(), 3);
    // A space may stand in for the comma of a time range.
    EXPECT_EQ(Parsed("t100 300").Key(1).b, 201);
    EXPECT_EQ(Parsed("A").Key(1).alpha, 0);
    // The pivot in force at the last "R" or "Z".
    const MotionPath& pivot = Parsed("z10,20 Z2 z1,2");
    EXPECT_EQ(pivot.FinalPivotX(), 10);
    EXPECT_EQ(pivot.FinalPivotY(), 20);
}

TEST_F(MotionPathTest, RefusedTexts) {
    // Code 5 means no commands at all, 6 a "t" whose numbers are incomplete at the end of the
    // text, and 4 anything that cannot be read. A tab is not a separator, pivots, times and steps
    // take no sign, and a number beyond 32 bits is refused.
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"", 5},      {"   ", 5},    {"c#", 4},          {"c\t", 4},          {"t100", 6},
        {"t", 6},     {"t100 #", 4}, {"# t100", 4},      {"c,", 4},           {"o-5", 4},
        {"o5,-3", 4}, {"z+1", 4},    {"t-1,5", 4},       {"t1,-5", 4},        {"M-3", 4},
        {"L+2", 4},   {"Z-1", 4},    {"99999999999", 4}, {">99999999999", 4}, {"Z12345678901234567890123456789012", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path.Parse(c.text, &scene.sprite, nullptr), c.code) << '"' << c.text << '"';
        // A refusal leaves no records, even when the first command was good, as in "c#".
        EXPECT_EQ(path.RecordCount(), 0) << c.text;
    }
}

TEST_F(MotionPathTest, RefusedTargets) {
    MotionPath p;
    EXPECT_EQ(p.Parse(nullptr, &scene.sprite, nullptr), 1);
    EXPECT_EQ(p.Parse("c", nullptr, nullptr), 1);
    Sprite loose;  // in no list
    EXPECT_EQ(p.Parse("c", &loose, nullptr), 1);
    Layer bare;  // no target image
    EXPECT_EQ(p.Parse("c", nullptr, &bare), 1);
    EXPECT_EQ(p.Parse("c", nullptr, scene.layer()), 3);  // no background yet
    scene.SetBackground(640, 480);
    // A layer that has a work image is refused with 2. Once the image is freed, the same call
    // succeeds.
    ASSERT_EQ(scene.layer()->PrepareWorkImage(false), 0);
    EXPECT_EQ(p.Parse("c", nullptr, scene.layer()), 2);
    scene.layer()->FreeWorkImage();
    EXPECT_EQ(p.Parse("c", nullptr, scene.layer()), 0);
}

TEST_F(MotionPathTest, SplineBendsThroughTheKeys) {
    // x: 0 -> 100 -> 0, closed over key 1; one sixth of the second derivative
    // solves to M1 = -250/3.5 and M2 = 50 - M1 / 2.
    const MotionPath& p = Parsed("S P100 P0");
    ASSERT_TRUE(p.HasSpline());
    int32_t x = 0, y = 0;
    // Record 1 is the "S", so the first curve runs from record 0 to record 2. Halfway, the value
    // is the mean of the ends less 0.375 times the sum of their M values. M is 0 at key 0, so x =
    // 50 + 0.375 * 71.43 = 76.79, cut to 76.
    p.EvalCubic(p.Key(0), p.Key(2), 0.5, &x, &y);
    EXPECT_EQ(x, 76);
    EXPECT_EQ(y, 0);
    // M2 is about 85.71, so the sum is 14.29 and x = 50 - 5.36 = 44.64, cut to 44.
    p.EvalCubic(p.Key(2), p.Key(3), 0.5, &x, &y);
    EXPECT_EQ(x, 44);
    p.EvalCubic(p.Key(0), p.Key(2), 1.0, &x, &y);
    EXPECT_EQ(x, 100);
    MotionPath::EvalLinear(p.Key(0), p.Key(2), 0.5, &x, &y);
    EXPECT_EQ(x, 50);
    // One key besides key 0 makes no tables.
    EXPECT_FALSE(Parsed("S c").HasSpline());
    // Three keys would be enough, but without an "S" no spline is made.
    EXPECT_FALSE(Parsed("c l r").HasSpline());
}

TEST_F(MotionPathTest, SetKeysTakesABuiltArrayOrNothing) {
    MotionPath p;
    ASSERT_EQ(p.Parse("c", &scene.sprite, nullptr), 0);
    // A null array and a key count of 0 are both refused, and the records from the earlier Parse
    // stay.
    EXPECT_EQ(p.SetKeys(nullptr, 3, 3, true), 1);
    EXPECT_EQ(p.SetKeys(std::make_unique<MotionKey[]>(1), 1, 0, false), 1);
    EXPECT_EQ(p.RecordCount(), 2);  // unchanged
    auto keys = std::make_unique<MotionKey[]>(3);
    for (int i = 0; i < 3; ++i) {
        keys[i].a = i == 1 ? 100 : 0;
        keys[i].keyNumber = i;
    }
    // The path takes the array over, so keys is empty from here on.
    EXPECT_EQ(p.SetKeys(std::move(keys), 3, 3, true), 0);
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_TRUE(p.HasSpline());
    // A key numbered past the tables falls back to a straight line.
    MotionKey far = p.Key(1);
    far.keyNumber = 99;
    int32_t x = 0, y = 0;
    p.EvalCubic(far, p.Key(2), 0.5, &x, &y);
    EXPECT_EQ(x, 50);
}

TEST(MotionNumbers, SignedIntegersAndDecimals) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
        // The cursor moves past what was read only on success; a refusal leaves it at the start.
        // The smallest 32-bit value is accepted, while one above the largest is not.
        size_t consumed;
    } ints[] = {{"12x", true, 12, 2},       {"-7", true, -7, 2}, {"+3", true, 3, 2},
                {"-", false, 0, 0},         {"x1", false, 0, 0}, {"-2147483648", true, INT32_MIN, 11},
                {"2147483648", false, 0, 0}};
    for (const Case& c : ints) {
        const char* cursor = c.text;
        int32_t v = 0;
        EXPECT_EQ(ParseSignedInt(&cursor, &v), c.ok) << c.text;
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    struct DecimalCase {
        const char* text;
        bool ok;
        double value;
        // A digit must come before the point, but none need follow it: "2." is read whole and ".5"
        // is refused. 31 digits are accepted and 32 are not.
        size_t consumed;
    } decimals[] = {{"1.5z", true, 1.5, 3},
                    {"-0.25", true, -0.25, 5},
                    {"2.", true, 2.0, 2},
                    {".5", false, 0, 0},
                    {"+", false, 0, 0},
                    {"1234567890123456789012345678901", true, 1.2345678901234568e30, 31},
                    {"12345678901234567890123456789012", false, 0, 0}};
    for (const DecimalCase& c : decimals) {
        const char* cursor = c.text;
        double v = 0;
        EXPECT_EQ(ParseSignedDecimal(&cursor, &v), c.ok) << c.text;
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(MotionPathTest, EvaluateGivesTheEndStateAtOnce) {
    scene.sprite.SetPosition(5, 6);
    MotionEndState s;
    // An empty text is no error here, unlike in Parse, and yields the sprite's present state. The
    // zoom of 0.0 tells the caller that none was given.
    ASSERT_EQ(EvaluateMotionPath("", &scene.sprite, nullptr, &s), 0);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 6);
    EXPECT_EQ(s.alpha, 200);
    EXPECT_EQ(s.zoom, 0.0);
    EXPECT_EQ(s.angle, 0.0);

    // Of all these commands only the ones that shape the end state count. "c" gives 30 and ">2"
    // adds two steps of 25, since "L10" changes the sway step and not the move step. The sway
    // itself is left out of x.
    ASSERT_EQ(EvaluateMotionPath("500 c$ A2 L10 S N t1,2 F >2 z10,20 R0.5 O9", &scene.sprite, nullptr, &s), 0);
    EXPECT_EQ(s.x, 30 + 50);
    EXPECT_EQ(s.y, 40);
    EXPECT_EQ(s.alpha, 9);
    EXPECT_EQ(s.frontBack, 1);
    EXPECT_EQ(s.angle, 0.5);
    EXPECT_EQ(s.zoom, 0.0);  // no "Z": not given
    EXPECT_EQ(s.pivotX, 10);
    EXPECT_EQ(s.pivotY, 20);

    // Refusals keep the position reached so far.
    EXPECT_EQ(EvaluateMotionPath("c #", &scene.sprite, nullptr, &s), 4);
    EXPECT_EQ(s.x, 30);
    // Parse gives 6 for this text, but here an incomplete time is an ordinary unreadable command.
    EXPECT_EQ(EvaluateMotionPath("t100", &scene.sprite, nullptr, &s), 4);
    EXPECT_EQ(EvaluateMotionPath(nullptr, &scene.sprite, nullptr, &s), 1);
    EXPECT_EQ(EvaluateMotionPath("c", nullptr, scene.layer(), &s), 3);
    scene.SetBackground(800, 600);
    // With the background set the layer is accepted: "r" gives 800 - 640 = 160, and the pivot is
    // half of 800.
    ASSERT_EQ(EvaluateMotionPath("r Z2", nullptr, scene.layer(), &s), 0);
    EXPECT_EQ(s.x, 160);
    EXPECT_EQ(s.alpha, 255);
    EXPECT_EQ(s.zoom, 2.0);
    EXPECT_EQ(s.pivotX, 400);
}

}  // namespace
}  // namespace pmk
