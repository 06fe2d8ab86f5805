// Wipes: the factory's rules and each family's geometry, run on the task list
// with the injected clock.
#include <gtest/gtest.h>

#include <memory>

#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/wipes/WipeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::PixelAt;

// Runs wipes on a task list whose time is set by hand. A test creates a wipe through the factory,
// which puts it on the list, then calls At to move the clock and run what is due, and reads the
// target's pixels. A wipe starts at the clock's time when it is created, so a test that reuses the
// clock sets it back first.
class Wipes : public ::testing::Test {
protected:
    void SetUp() override { factory.SetTaskList(&list); }

    // The default is opaque black, so a pixel that a wipe has not reached yet differs from the
    // source picture.
    std::unique_ptr<ImageSurface> Blank(int32_t w, int32_t h, uint32_t colour = 0xFF000000u) {
        auto image = std::make_unique<ImageSurface>();
        image->Create(w, h, 32, 0);
        image->FillArgb(0, 0, w, h, colour);
        return image;
    }
    // A source kind over the whole source at (0, 0), plain copies.
    WipeEffect* Reveal(int32_t kind, uint32_t duration, ImageSurface* target, ImageSurface* source) {
        return factory.Create(kind, duration, target, source, 0, 0, 0, 0, 0, source->GetWidth(), source->GetHeight(),
                              0);
    }
    // The clock is set before the list runs, so the tasks and any code reading the clock see the
    // same time.
    void At(uint32_t now) {
        clock.clock.SetMs(now);
        list.RunDue(now);
    }
    // Compares the same coordinates in both pictures, so it fits only wipes whose source and
    // target areas start at the same point, as those made by Reveal do.
    static bool Revealed(const ImageSurface* target, const ImageSurface* source, int32_t x, int32_t y) {
        return PixelAt(target, x, y) == PixelAt(source, x, y);
    }

    testsupport::EffectClock clock;
    TimerTaskList list;
    WipeFactory factory;
};

TEST_F(Wipes, CreateRefusals) {
    auto target = Blank(32, 32);
    auto source = testsupport::MakeCoordinateImage(32, 32);
    // This factory never gets a task list. It refuses to create, and Complete and Cancel answer 1,
    // the refusal code, where a wipe that is on the list gives 0.
    WipeFactory unlisted;
    EXPECT_EQ(unlisted.Create(2, 100, target.get(), source.get(), 0, 0, 0, 0, 0, 32, 32, 0), nullptr);
    EXPECT_EQ(unlisted.Complete(nullptr), 1);
    EXPECT_EQ(unlisted.Cancel(nullptr), 1);
    EXPECT_FALSE(unlisted.IsRunning(nullptr));
    EXPECT_EQ(factory.Create(2, 100, nullptr, source.get(), 0, 0, 0, 0, 0, 32, 32, 0), nullptr);
    // Valid kinds run from 0 to 21; 22 and -1 are the nearest values outside.
    EXPECT_EQ(factory.Create(22, 100, target.get(), source.get(), 0, 0, 0, 0, 0, 32, 32, 0), nullptr);
    EXPECT_EQ(factory.Create(-1, 100, target.get(), source.get(), 0, 0, 0, 0, 0, 32, 32, 0), nullptr);
    // The first and last kinds of the two source ranges, 2 to 7 and 14 to 21, all need a source
    // picture.
    for (int kind : {2, 7, 14, 21}) EXPECT_EQ(factory.Create(kind, 100, target.get(), nullptr, 0, 0, 0, 0, 0, 32, 32, 0), nullptr);
    // A refused wipe must not have been put on the list before the check that turned it down.
    EXPECT_EQ(list.Count(), 0u);
    // The fades are kinds 0 and 1. They need no source, and the numbers after it give the target
    // rectangle.
    WipeEffect* fade = factory.Create(0, 100, target.get(), nullptr, 0, 0, 8, 8, 0, 0, 0, 0);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetTypeCode(), 11000);
}

TEST_F(Wipes, FadeStepsAddUpToExactlyBlackAndRunByItsOwnInterval) {
    auto target = Blank(16, 16, 0xFFC08040u);
    WipeEffect* w = factory.Create(0, 2560, target.get(), nullptr, 2, 2, 8, 8, 0, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    // The fade takes 256 steps: 2560 / 256 = 10 ms between them.
    EXPECT_EQ(w->interval, 10u);
    At(1280);
    const uint32_t half = PixelAt(target.get(), 4, 4);
    // Loose bounds for the half-way point: the blue must have dropped below its starting 0x40,
    // while the red, from 0xC0, must still be above 0x30.
    EXPECT_LT(half & 0xFF, 0x40u);
    EXPECT_GT((half >> 16) & 0xFF, 0x30u);
    target->FillArgb(3, 3, 1, 1, 0xFFFFFFFFu);  // other drawing meanwhile
    At(2560);
    EXPECT_FALSE(factory.IsRunning(w));
    // The pixel at (3, 3) was painted white half way through, so taking away the remaining steps
    // would not bring it to black. It shows that the end sets the colour outright.
    for (auto [x, y] : {std::pair{2, 2}, {3, 3}, {9, 9}}) EXPECT_EQ(PixelAt(target.get(), x, y) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelAt(target.get(), 1, 1), 0xFFC08040u);  // outside the rectangle
    EXPECT_EQ(PixelAt(target.get(), 10, 10), 0xFFC08040u);

    WipeEffect* quick = factory.Create(1, 100, target.get(), nullptr, 0, 0, 4, 4, 0, 0, 0, 0);
    // 100 / 256 rounds down to 0, so there is no waiting between steps.
    EXPECT_EQ(quick->interval, 0u);  // every dispatch
    // The wipe was created at 2560, so this is its half, and 2660 is its end.
    At(2610);
    At(2660);
    EXPECT_FALSE(factory.IsRunning(quick));
    EXPECT_EQ(PixelAt(target.get(), 3, 3), 0xFFFFFFFFu);  // the fade to white ends white
    EXPECT_EQ(PixelAt(target.get(), 4, 4), 0xFF000000u);
}

TEST_F(Wipes, RowsFromTheCentreWithAnOddHeight) {
    auto source = testsupport::MakeCoordinateImage(8, 101);
    auto target = Blank(8, 101);
    WipeEffect* w = Reveal(2, 1000, target.get(), source.get());
    ASSERT_NE(w, nullptr);
    // Half of 101 rows is 50 steps, and 25 of them are done. The band runs from 50 - 25 = 25 up to
    // but not including 75.
    At(500);  // 25 rows each way from row 50
    EXPECT_EQ(w->Progress(), 25);
    EXPECT_TRUE(Revealed(target.get(), source.get(), 3, 25));
    EXPECT_TRUE(Revealed(target.get(), source.get(), 3, 74));
    EXPECT_FALSE(Revealed(target.get(), source.get(), 3, 24));
    EXPECT_FALSE(Revealed(target.get(), source.get(), 3, 75));
    At(999);
    // Fifty steps each way from row 50 reach rows 0 to 99 only. Row 100 is the odd one left over,
    // and it appears with the drawing of the end.
    EXPECT_FALSE(Revealed(target.get(), source.get(), 3, 100));
    At(1000);
    for (int32_t y = 0; y < 101; ++y) EXPECT_TRUE(Revealed(target.get(), source.get(), 7, y)) << y;
}

TEST_F(Wipes, BoxFromTheCentreGrowsAtOnePace) {
    auto source = testsupport::MakeCoordinateImage(640, 480);
    auto target = Blank(640, 480);
    WipeEffect* w = Reveal(4, 1000, target.get(), source.get());
    At(500);
    // The half width of 320 and the half height of 240 both reach their middle together, so the
    // box covers columns 160 to 479 and rows 120 to 359. The pixels checked below lie just inside
    // and just outside it.
    EXPECT_EQ(w->Progress(), 160);
    EXPECT_EQ(w->SecondProgress(), 120);
    EXPECT_TRUE(Revealed(target.get(), source.get(), 160, 120));
    EXPECT_TRUE(Revealed(target.get(), source.get(), 479, 359));
    EXPECT_FALSE(Revealed(target.get(), source.get(), 159, 240));
    EXPECT_FALSE(Revealed(target.get(), source.get(), 320, 360));
    At(1000);
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {0, 479}, {639, 0}})
        EXPECT_TRUE(Revealed(target.get(), source.get(), x, y));
}

TEST_F(Wipes, EveryKindEndsWithTheWholeAreaAndNothingBeyondIt) {
    // 50 x 37: remainder slats and strips and odd sizes everywhere.
    for (int kind = 2; kind < 22; ++kind) {
        // Kinds 8 to 13 paint a colour and take no source, so there is no picture to compare them
        // with.
        if (kind >= 8 && kind <= 13) continue;
        SCOPED_TRACE(kind);
        // The previous kind left the clock at 1000; a wipe created then would not reach its end in
        // the loop below.
        clock.clock.SetMs(0);
        auto source = testsupport::MakeCoordinateImage(64, 64);
        auto target = Blank(64, 64);
        // The area is placed at (5, 6) in the target and read from (4, 3) in the source. The two
        // offsets differ, so mixing them up shows.
        WipeEffect* w = factory.Create(kind, 1000, target.get(), source.get(), 5, 6, 0, 4, 3, 50, 37, 0);
        ASSERT_NE(w, nullptr);
        // Steps of 37 ms stop at 999, one short of the end, so the run at 1000 has only the
        // remainder to complete.
        for (uint32_t now = 0; now <= 1000; now += 37) At(now);
        At(1000);
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                const bool inside = x >= 5 && x < 55 && y >= 6 && y < 43;
                // Target (5, 6) must show source (4, 3). Outside the area the black of the blank
                // picture has to survive, which catches drawing past an edge.
                const uint32_t want = inside ? PixelAt(source.get(), x - 5 + 4, y - 6 + 3) : 0xFF000000u;
                ASSERT_EQ(PixelAt(target.get(), x, y), want) << x << "," << y;
            }
        }
    }
}

// Halfway through, each kind has revealed its own shape of a 64 x 48 area:
// bands and boxes half open, slats half shown from their near edge, and
// staggered strips 9 steps of 19 along, strip i with 9 - i pixels.
TEST_F(Wipes, HalfwayEachKindShowsItsShapeFromItsSide) {
    constexpr int32_t W = 64, H = 48;
    using Shown = bool (*)(int32_t x, int32_t y);
    // Lambdas without captures convert to plain function pointers; W and H are constexpr, so they
    // can be used without capturing. For the staggered kinds the steps are 16 plus the strips less
    // one: 19 for four column strips and 18 for three row strips, so both stand at 9 at half time.
    struct Case {
        int kind;  // the colour kind paints the same shape six kinds on
        Shown shown;
    } cases[] = {
        {2, [](int32_t, int32_t y) { return y >= 12 && y < 36; }},
        {3, [](int32_t x, int32_t) { return x >= 16 && x < 48; }},
        {4, [](int32_t x, int32_t y) { return x >= 16 && x < 48 && y >= 12 && y < 36; }},
        {5, [](int32_t, int32_t y) { return y < 12 || y >= 36; }},
        {6, [](int32_t x, int32_t) { return x < 16 || x >= 48; }},
        {7, [](int32_t x, int32_t y) { return x < 16 || x >= 48 || y < 12 || y >= 36; }},
        {14, [](int32_t x, int32_t) { return x % 16 < 8; }},
        {15, [](int32_t x, int32_t) { return x % 16 >= 8; }},
        {16, [](int32_t, int32_t y) { return y % 16 < 8; }},
        {17, [](int32_t, int32_t y) { return y % 16 >= 8; }},
        {18, [](int32_t x, int32_t) { return x % 16 < 9 - x / 16; }},
        {19, [](int32_t x, int32_t) { return (W - 1 - x) % 16 < 9 - (W - 1 - x) / 16; }},
        {20, [](int32_t, int32_t y) { return y % 16 < 9 - y / 16; }},
        {21, [](int32_t, int32_t y) { return (H - 1 - y) % 16 < 9 - (H - 1 - y) / 16; }},
    };
    auto source = testsupport::MakeCoordinateImage(W, H);
    for (const Case& c : cases) {
        for (bool colour : {false, true}) {
            if (colour && c.kind > 7) continue;
            const int kind = colour ? c.kind + 6 : c.kind;
            SCOPED_TRACE(kind);
            // The wipe of the previous round is only half done and its target is already
            // destroyed, so it has to leave the list before At runs it again.
            list.Clear();
            clock.clock.SetMs(0);
            auto target = Blank(W, H);
            // The colour kinds add (0x10, 0x20, 0x30) over the rectangle.
            WipeEffect* w = colour ? factory.Create(kind, 1000, target.get(), nullptr, 0, 0, W, H, 1, 0x10, 0x20, 0x30)
                                   : Reveal(kind, 1000, target.get(), source.get());
            ASSERT_NE(w, nullptr);
            // The colour kinds add to what is there, so a second step that painted over the first
            // would give 0x20, 0x40, 0x60 instead of 0x10, 0x20, 0x30.
            At(250);  // two steps: the second grows what the first drew
            At(500);
            for (int32_t y = 0; y < H; ++y) {
                for (int32_t x = 0; x < W; ++x) {
                    const uint32_t drawn = colour ? 0xFF102030u : PixelAt(source.get(), x, y);
                    ASSERT_EQ(PixelAt(target.get(), x, y), c.shown(x, y) ? drawn : 0xFF000000u) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Wipes, SlatsAndStrips) {
    auto source = testsupport::MakeCoordinateImage(640, 8);
    auto target = Blank(640, 8);
    WipeEffect* blinds = Reveal(14, 1000, target.get(), source.get());
    At(500);  // half of every slat, from its left edge
    // The width of 640 holds 40 slats of 16 columns; half of each is columns 0 to 7.
    for (int32_t k = 0; k < 40; ++k) {
        EXPECT_TRUE(Revealed(target.get(), source.get(), 16 * k, 4));
        EXPECT_TRUE(Revealed(target.get(), source.get(), 16 * k + 7, 4));
        EXPECT_FALSE(Revealed(target.get(), source.get(), 16 * k + 8, 4));
    }
    EXPECT_EQ(blinds->Progress(), 8);
    // The blinds are only half way through, so they are taken off the list before the clock goes
    // back to 0.
    list.Clear();

    clock.clock.SetMs(0);
    auto strips = Blank(640, 8);
    // Forty strips need 16 + 39 = 55 steps, so 5500 ms makes each step 100 ms. Strip i begins i
    // steps late and is complete 16 steps after that.
    WipeEffect* w = Reveal(18, 5500, strips.get(), source.get());
    At(1600);  // progress 16: strip 0 complete, strip 15 has one column
    EXPECT_EQ(w->Progress(), 16);
    EXPECT_TRUE(Revealed(strips.get(), source.get(), 15, 0));
    EXPECT_TRUE(Revealed(strips.get(), source.get(), 16 * 15, 0));
    EXPECT_FALSE(Revealed(strips.get(), source.get(), 16 * 15 + 1, 0));
    EXPECT_FALSE(Revealed(strips.get(), source.get(), 16 * 16, 0));
    // Strip 39 has 39 - 39 = 0 columns at this point.
    At(3900);  // 39
    EXPECT_FALSE(Revealed(strips.get(), source.get(), 16 * 39, 0));
    At(4000);  // 40: the last strip gains its first column
    EXPECT_TRUE(Revealed(strips.get(), source.get(), 16 * 39, 0));
    EXPECT_FALSE(Revealed(strips.get(), source.get(), 16 * 39 + 1, 0));
    // At 54 steps the last strip has 54 - 39 = 15 columns, and column 639 is its sixteenth.
    At(5499);
    EXPECT_EQ(w->Progress(), 54);
    EXPECT_FALSE(Revealed(strips.get(), source.get(), 639, 0));
    At(5500);
    EXPECT_TRUE(Revealed(strips.get(), source.get(), 639, 0));
}

TEST_F(Wipes, ColourSelectors) {
    struct Case {
        int selector;
        int p10;
        uint8_t op;
        uint16_t level;
    };
    // Selector 0 blends at level 128, and other values up to 255 that are not 1, 2 or 3 are the
    // level themselves, as 200 shows. Selector 3 takes its level from the next argument, and 256
    // falls back to 128. The zeros listed for 1 and 2 are not checked.
    const Case cases[] = {{0, 9, 0, 128}, {200, 9, 0, 200}, {1, 9, 1, 0}, {2, 9, 2, 0},
                          {3, 255, 3, 255}, {256, 9, 0, 128}};
    auto target = Blank(32, 32, 0xFF808080u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        WipeEffect* w = factory.Create(8, 100, target.get(), nullptr, 0, 0, 32, 32, c.selector, c.p10, 20, 30);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Operation(), c.op);
        if (c.op == 0 || c.op == 3) {
            EXPECT_EQ(w->Level(), c.level);
        }
    }
    // Takes the wipes made in the loop off the list, so the picture below is changed by the
    // brightness wipe alone.
    list.Clear();
    // Brightness 255 leaves the picture as it was.
    factory.Create(8, 100, target.get(), nullptr, 0, 0, 32, 32, 3, 255, 0, 0);
    At(100);
    EXPECT_EQ(PixelAt(target.get(), 5, 16), 0xFF808080u);
}

TEST_F(Wipes, CompleteDrawsTheEndOnceAndTheListEndsItNext) {
    auto source = testsupport::MakeCoordinateImage(32, 32);
    auto target = Blank(32, 32);
    WipeEffect* w = Reveal(5, 1000, target.get(), source.get());
    At(100);
    EXPECT_EQ(factory.Complete(w), 0);
    // This kind closes in from the edges, so the centre is the last part to appear, and after 100
    // ms it can only come from Complete.
    EXPECT_TRUE(Revealed(target.get(), source.get(), 16, 16));
    // Complete draws the end but leaves the wipe on the list, marked as done; the next run of the
    // list takes it off.
    EXPECT_TRUE(factory.IsRunning(w));
    EXPECT_TRUE(w->Done());
    // Wipes out the drawn end, so a second drawing by Update or by the list would bring the source
    // back and be seen.
    target->FillArgb(0, 0, 32, 32, 0xFF000000u);
    EXPECT_EQ(w->Update(2000), 1);  // done: the end is not drawn again
    At(200);
    EXPECT_FALSE(factory.IsRunning(&*w));
    EXPECT_EQ(PixelAt(target.get(), 16, 16), 0xFF000000u);

    WipeEffect* zero = Reveal(3, 0, target.get(), source.get());
    // A duration of 0 is raised to 1, so the elapsed time always has something to be divided by.
    EXPECT_EQ(zero->Duration(), 1u);
    At(1000);
    EXPECT_FALSE(factory.IsRunning(zero));
    EXPECT_TRUE(Revealed(target.get(), source.get(), 31, 31));

    WipeEffect* cancelled = Reveal(2, 1000, target.get(), source.get());
    EXPECT_EQ(factory.Cancel(cancelled), 0);
    At(1100);
    EXPECT_FALSE(factory.IsRunning(cancelled));
}

}  // namespace

// A wipe on the picture a sprite shows, the way a script shows one: each frame
// the sprite takes what the wipe recorded in its image, and the layer repaints it.
namespace wipe_on_sprite {

// Checks the path from a wipe to the screen: the wipe draws into the panel, the panel records the
// changed rectangles, the sprite hands them to the layer, and Redraw paints them. A test calls At,
// then InvalidateFromImage, then Redraw, in that order. The sprite shows only part of the panel,
// so positions are shifted between the two.
class WipeOnSprite : public ::testing::Test {
protected:
    // The drawing tables are set up once for the whole suite, before the first test draws.
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        factory.SetTaskList(&list);
        ASSERT_EQ(screen.Create(120, 80, 32, 0), 0);
        ASSERT_EQ(layer.SetTarget(&screen, false), 0);
        layer.SetBackgroundColor(0x18, 0x18, 0x18, false);
    }
    void At(uint32_t now) {
        clock.clock.SetMs(now);
        list.RunDue(now);
    }
    // The sprite's part of the screen shows the panel as it is now.
    void ExpectScreenShowsPanel(const ImageSurface& panel, const Sprite& sprite) {
        // The source rectangle is half open, and its top-left corner lands at (kX, kY): with a
        // part starting at (4, 2), panel pixel (4, 2) is screen pixel (30, 12).
        const Rect& part = sprite.GetSourceRect();
        int32_t wrong = 0;
        // Each comparison adds 0 or 1, so the sum is the number of pixels that differ. Alpha is
        // masked out on both sides.
        for (int32_t y = part.top; y < part.bottom; ++y)
            for (int32_t x = part.left; x < part.right; ++x)
                wrong += (screen.GetPixel(kX + x - part.left, kY + y - part.top) & 0xFFFFFF) !=
                         (panel.GetPixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
    }

    static constexpr int32_t kX = 30, kY = 12;
    testsupport::RecordingTvpgl library;
    testsupport::EffectClock clock;
    TimerTaskList list;
    WipeFactory factory;
    ImageSurface screen;
    Layer layer;
};

TEST_F(WipeOnSprite, EachStepReachesTheScreenOnceTheSpriteTakesTheImagesDirtyRects) {
    // The cases mix growing boxes, slats, strips and a fade over the whole panel, so the recorded
    // rectangles range from a few large ones to many narrow ones.
    struct Case {
        int32_t kind, mode;  // mode: the blit of a source kind, the operation selector of a colour kind
    } cases[] = {{WipeBoxFromCentre, 0},
                 {WipeBlindsColumns, 1},
                 {WipeStaggeredRowsReverse, 0},
                 {WipeColourBoxFromCentre, 200},
                 {WipeFadeToBlack, 0}};
    auto source = testsupport::MakeCoordinateImage(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ImageSurface panel;
        // The panel needs its own dirty list: the sprite learns from it what the wipe has changed.
        ASSERT_EQ(panel.Create(64, 48, 32, ImageSurface::kDirtyList), 0);
        panel.FillArgb(0, 0, 64, 48, 0xFF808080u);
        Sprite sprite;
        // The part is 56 x 44 of a 64 x 48 panel, so the wipes also draw outside what the sprite
        // shows.
        const Rect part{4, 2, 60, 46};
        ASSERT_EQ(sprite.SetImage(&panel, &part, kX, kY), 0);
        ASSERT_EQ(layer.GetDrawList()->Insert(&sprite, 0, 0), 0);
        // The fill above already counts as a change. Passing it on and redrawing now leaves the
        // panel clean, so later marks come from the wipe.
        ASSERT_TRUE(sprite.InvalidateFromImage(true));
        layer.Redraw(nullptr, nullptr, 0, 0);

        clock.clock.SetMs(0);
        // The enum order is relied on here: the fades come first and the colour kinds form one
        // unbroken range. These take a colour where the source kinds take a picture.
        const bool colour =
            c.kind <= WipeFadeToWhite || (c.kind >= WipeColourRowsFromCentre && c.kind <= WipeColourBoxFromEdges);
        WipeEffect* wipe = colour ? factory.Create(c.kind, 1000, &panel, nullptr, 0xFFFF, 0, 0, 0, c.mode, 40, 40, 40)
                                  : factory.Create(c.kind, 1000, &panel, source.get(), 0, 0, c.mode, 0, 0, 64, 48, 0);
        ASSERT_NE(wipe, nullptr);
        // Two partial states and one time past the end of 1000 ms; the last run must still draw
        // the end before the wipe leaves the list.
        for (uint32_t now : {400u, 700u, 1100u}) {
            SCOPED_TRACE(now);
            At(now);
            EXPECT_TRUE(panel.IsModified());
            // This has to come before Redraw, since the layer repaints what the sprite has marked;
            // without it the screen would keep the previous step.
            ASSERT_TRUE(sprite.InvalidateFromImage(true));
            EXPECT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
            ExpectScreenShowsPanel(panel, sprite);
            // The flag and the list are emptied once taken over, so the check at the top of the
            // next round proves that the wipe has drawn again.
            EXPECT_FALSE(panel.IsModified());
            EXPECT_EQ(panel.GetOwnedDirtyList()->Count(), 0);
        }
        EXPECT_FALSE(factory.IsRunning(wipe));
        // The sprite and the panel end with this round, so the layer's draw list must let go of
        // the sprite first. The redraw after it runs with the sprite already gone.
        sprite.RemoveFromList();
        layer.Redraw(nullptr, nullptr, 0, 0);
    }
}

}  // namespace wipe_on_sprite

}  // namespace pmk
