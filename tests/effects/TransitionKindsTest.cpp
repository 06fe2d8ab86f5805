// The two-picture, whole-frame and one-picture transitions, each run through
// the canvas loop on coordinate-coded pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/transitions/MotionTransitions.h"
#include "effects/transitions/PictureTransitions.h"
#include "effects/transitions/ScrollTransition.h"
#include "effects/transitions/TransitionCatalog.h"
#include "effects/transitions/WaveTransition.h"
#include "graphics/TrigTables.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/TransitionDriver.h"

namespace pmk {
namespace {

using testsupport::CoordinateX;
using testsupport::PixelAt;
using testsupport::TransitionDriver;

// Builds transitions by name from a registry holding both the startup and the host sets, on one
// memory canvas kept at the driver's size. A test steps the object through the driver's Frame,
// compares the target with coordinate-coded pictures and releases what it made. Members are
// destroyed in reverse order of declaration, so the registry and the canvas go before the trig
// tables and the recording library.
class TransitionKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no transition is drawn
        // unless the recording library is in place.
        ASSERT_TRUE(library.Installed());
        // Tables already set up elsewhere in the process are left alone; ownTables stays null
        // then, and that is how TearDown knows whether the global pointer is its own to clear.
        if (gTrigTables == nullptr) {
            ownTables = std::make_unique<TrigTables>();
            gTrigTables = ownTables.get();
        }
        RegisterStartupTransitions(registry);
        RegisterHostTransitions(registry);
    }
    void TearDown() override {
        // The tables die with the fixture, so the global must not outlive them: the next SetUp
        // would see a non-null pointer, skip making new tables and leave the transitions reading
        // freed memory.
        if (ownTables) gTrigTables = nullptr;
    }

    // Made and set up on a canvas of the driver's size.
    TransitionObject* Make(TransitionDriver& d, const char* name, std::vector<ArgWord> words) {
        // The canvas is replaced only when the size changes, which destroys the old one. Two
        // drivers of equal size therefore share a canvas, as the wave and cross-fade pair does.
        if (!canvas || canvas->GetImage()->GetWidth() != d.width || canvas->GetImage()->GetHeight() != d.height) {
            canvas = std::make_unique<MemoryCanvas>();
            canvas->Create(d.width, d.height, 32, true);
        }
        // Missing trailing arguments become 0, so a test lists only the leading ones it cares
        // about. A list longer than eight words would be cut.
        words.resize(8, 0);
        return registry.CreateObjectWith(canvas.get(), name, words);
    }

    // Compares alpha as well as colour, row by row so that padding between rows is left out. The
    // size comes from the first picture alone: the second must be at least as large, and both need
    // four bytes per pixel.
    static bool Same(const ImageSurface* a, const ImageSurface* b) {
        for (int32_t y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRowPointer(y), b->GetRowPointer(y), size_t(a->GetWidth()) * 4) != 0) return false;
        return true;
    }

    testsupport::RecordingTvpgl library;
    std::unique_ptr<TrigTables> ownTables;
    std::unique_ptr<MemoryCanvas> canvas;
    TcpObjectManager registry;
};

TEST_F(TransitionKinds, ScrollPlacesAndEasesThePictures) {
    TransitionDriver d(64, 48);
    // The words are duration, direction, mode and a pointer to the exponent's text. Mode 0 slides
    // the next picture in, and at time 0 it starts a full 64 pixels to the left.
    auto* t = static_cast<ScrollTransition*>(Make(d, "scroll", {1000, 0, 0, 0}));
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    EXPECT_TRUE(Same(d.target.get(), d.from.get()));  // the next picture lies wholly left
    t->Release();

    struct Case {
        const char* exponent;
        int direction;
        int32_t distance;
        int32_t at500;
    };
    // Half time gives 0.5 squared, 0.25 of the way: 16 of 64 pixels, or 12 of 48 going down. A
    // negative exponent mirrors the curve, 1 - 0.25 = 0.75, so 48. No exponent is linear, 32 of
    // 64. Direction 7 is held to 3, a vertical one, so its distance is the height 48 and its half
    // 24.
    const Case cases[] = {
        {"2.0", 0, 64, 16}, {"-2.0", 0, 64, 48}, {nullptr, 0, 64, 32}, {nullptr, 7, 48, 24}, {"2", 1, 48, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + (c.exponent ? c.exponent : "linear"));
        auto* s = static_cast<ScrollTransition*>(Make(d, "scroll", {1000, c.direction, 2, ToArgWord(c.exponent)}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Distance(), c.distance);
        EXPECT_EQ(s->Direction(), std::min(c.direction, 3));
        // The first frame starts the transition's clock, so it has to come before the frame that
        // is measured; later times count from it.
        d.Frame(*s, 0);
        d.Frame(*s, 500);
        EXPECT_EQ(s->Position(), c.at500);
        EXPECT_EQ(d.Frame(*s, 1000).done, -1);
        s->Release();
    }
}

TEST_F(TransitionKinds, ScrollFadedSlideOutFadesOnlyTheLeavingPicture) {
    TransitionDriver d(64, 48);
    // Mode 4 slides the current picture out while fading it. At half time it has moved 32 pixels
    // right, so the point (5, 5) checked below lies in the uncovered strip.
    auto* t = static_cast<ScrollTransition*>(Make(d, "scroll", {1000, 0, 4, 0}));
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    EXPECT_EQ(t->Opacity(), 255);
    d.Frame(*t, 500);
    // Half of 255 is 127.5, and the expected opacity is the upper neighbour, 128.
    EXPECT_EQ(t->Opacity(), 128);
    // Left of the moving picture the next one shows unfaded.
    EXPECT_EQ(d.At(5, 5), PixelAt(d.to.get(), 5, 5));
    d.Frame(*t, 1000);
    EXPECT_EQ(t->Opacity(), 0);
    t->Release();
}

// Every pixel of a quarter-way frame comes from the picture lying there, the
// moving one on top: sliding out uncovers the next picture, not stale pixels.
TEST_F(TransitionKinds, ScrollShowsEachPictureWhereItLies) {
    TransitionDriver d(64, 48);
    const int32_t W = d.width, H = d.height;
    for (int direction = 0; direction < 4; ++direction) {
        // 250 of 1000 ms without an exponent is a quarter of the way: 16 of 64 columns for the
        // even directions, 12 of 48 rows for the odd ones.
        const int32_t p = (direction & 1) == 0 ? W / 4 : H / 4;
        // Directions 0 to 3 move right, down, left and up. For direction 0 the leaving picture
        // stands at x = 16 and the entering one at 16 - 64 = -48, so their edges meet at column
        // 16.
        const int32_t outX[4] = {p, 0, -p, 0}, outY[4] = {0, p, 0, -p};
        const int32_t inX[4] = {p - W, 0, W - p, 0}, inY[4] = {0, p - H, 0, H - p};
        struct Case {
            int mode;
            int32_t fromX, fromY, toX, toY;
            bool fromOnTop;
        };
        const Case cases[] = {
            {0, 0, 0, inX[direction], inY[direction], false},  // slide in
            {1, outX[direction], outY[direction], 0, 0, true},   // slide out
            {2, outX[direction], outY[direction], inX[direction], inY[direction], true},  // push
        };
        for (const Case& c : cases) {
            SCOPED_TRACE("direction " + std::to_string(direction) + " mode " + std::to_string(c.mode));
            auto* t = Make(d, "scroll", {1000, direction, c.mode, 0});
            ASSERT_NE(t, nullptr);
            d.Frame(*t, 0);
            // Overwrites the first frame with one flat colour, so a pixel that the next frame
            // fails to draw shows up as wrong instead of passing with old content.
            d.target->FillArgb(0, 0, W, H, 0xFF123456);
            d.Frame(*t, 250);
            int wrong = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const bool inFrom = x >= c.fromX && x < c.fromX + W && y >= c.fromY && y < c.fromY + H;
                    const bool inTo = x >= c.toX && x < c.toX + W && y >= c.toY && y < c.toY + H;
                    // Checks the table of positions itself: the two pictures together must cover
                    // the whole target, or there would be no expected pixel to compare with.
                    ASSERT_TRUE(inFrom || inTo) << x << "," << y;
                    // Where both pictures lie over a pixel, the mode decides which one is seen. In
                    // a push they only touch and never overlap, so its fromOnTop value makes no
                    // difference.
                    const uint32_t expected = inFrom && (c.fromOnTop || !inTo)
                                                  ? PixelAt(d.from.get(), x - c.fromX, y - c.fromY)
                                                  : PixelAt(d.to.get(), x - c.toX, y - c.toY);
                    // The increment sits behind the comparison, so it counts only mismatches, and
                    // only the first one is reported with its place. The total is checked after
                    // the loops.
                    if (d.At(x, y) != expected && wrong++ == 0) ADD_FAILURE() << "first at " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            t->Release();
        }
    }
}

TEST_F(TransitionKinds, WaveWithoutAmplitudeIsACrossFadeAndAShortOneRunsTwoMilliseconds) {
    TransitionDriver wave(64, 48), cross(64, 48);
    // The third word is the amplitude, 0 here. The last two words are not zero, yet they must
    // leave no trace in the picture, since each frame has to match a plain cross-fade byte for
    // byte.
    auto* w = Make(wave, "wave", {1000, 0, 0, 4, 0x00FF0000, 0x000000FF});
    auto* c = Make(cross, "cross", {1000});
    ASSERT_NE(w, nullptr);
    for (uint32_t now : {0u, 250u, 600u, 1000u}) {
        wave.Frame(*w, now);
        cross.Frame(*c, now);
        EXPECT_TRUE(Same(wave.target.get(), cross.target.get())) << now;
    }
    w->Release();
    c->Release();

    // A duration of 0 is raised to 2 ms. The clock starts with the first frame, at 10, so 11 is
    // still running and 12 is the end.
    auto* s = static_cast<WaveTransition*>(Make(wave, "wave", {0, 0, 8, 4, 0, 0}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Duration(), 2u);
    wave.Frame(*s, 10);
    EXPECT_EQ(wave.Frame(*s, 11).done, 0);
    EXPECT_EQ(wave.Frame(*s, 12).done, -1);
    EXPECT_EQ(s->CurrentAmplitude(), 0);
    s->Release();
}

TEST_F(TransitionKinds, MosaicBlocks) {
    TransitionDriver d(64, 48);
    // Largest block 1: plain copies of one picture or the other.
    auto* one = static_cast<MosaicTransition*>(Make(d, "mosaic", {1000, 0, 1, 0}));
    ASSERT_NE(one, nullptr);
    // The end value is 2 for a largest block of 1. At 600 of 1000 ms the progress is past its
    // half, so the next picture is already the one shown.
    EXPECT_EQ(one->EndValue(), 2);
    d.Frame(*one, 0);
    EXPECT_TRUE(Same(d.target.get(), d.from.get()));
    d.Frame(*one, 600);
    EXPECT_TRUE(Same(d.target.get(), d.to.get()));
    one->Release();

    // Anchor 9 draws as anchor 0.
    TransitionDriver e(64, 48);
    // Each transition gets its own driver, so both targets can be compared after the same moment,
    // before, at and after the change of pictures.
    auto* a9 = Make(d, "mosaic", {1000, 9, 10, 0});
    auto* a0 = Make(e, "mosaic", {1000, 0, 10, 0});
    for (uint32_t now : {0u, 300u, 500u, 800u}) {
        d.Frame(*a9, now);
        e.Frame(*a0, now);
        EXPECT_TRUE(Same(d.target.get(), e.target.get())) << now;
    }
    a9->Release();
    a0->Release();

    // Half time: the next picture with the largest blocks, top-left anchored here.
    auto* half = Make(d, "mosaic", {1000, 1, 10, 0});
    d.Frame(*half, 0);
    d.Frame(*half, 500);
    // Each 10 x 10 block shows the pixel at its top-left corner: (19, 19) takes (10, 10). (63, 47)
    // takes (60, 40) and lies in a block cut by the edges to 4 x 8 pixels.
    for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {10, 0}, {19, 19}, {63, 47}}) {
        EXPECT_EQ(d.At(x, y), PixelAt(d.to.get(), x / 10 * 10, y / 10 * 10)) << x << "," << y;
    }
    half->Release();
}

TEST_F(TransitionKinds, RotAxisTurnsEdgeOnAtHalfAndFillsNothingAtTheEnds) {
    TransitionDriver d(64, 48);
    // With a duration of 256 the progress equals the elapsed milliseconds, so 128 is exactly
    // edge-on.
    auto* t = static_cast<RotAxisTransition*>(Make(d, "rotaxis", {256, 0}));
    ASSERT_NE(t, nullptr);
    // White marks pixels that the first frame does not reach; the corners are where a mapping that
    // falls short would leave it.
    d.target->FillArgb(0, 0, 64, 48, 0xFFFFFFFF);
    d.Frame(*t, 0);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}}) {
        EXPECT_NE(d.At(x, y), 0xFFFFFFFFu);  // flat: the whole picture mapped
        EXPECT_EQ(CoordinateX(d.At(x, y)), x);
    }
    EXPECT_EQ(d.At(2, 24), PixelAt(d.from.get(), 2, 24));
    d.Frame(*t, 128);
    EXPECT_EQ(t->Progress(), 128);
    // Edge-on: left and right of the middle column are filled black.
    EXPECT_EQ(d.At(2, 24) & 0x00FFFFFF, 0u);
    EXPECT_EQ(d.At(61, 24) & 0x00FFFFFF, 0u);
    // One step past the middle the next picture is still almost edge-on, so column 2 must stay
    // black.
    d.Frame(*t, 129);
    EXPECT_EQ(d.At(2, 24) & 0x00FFFFFF, 0u);
    EXPECT_EQ(d.Frame(*t, 256).done, -1);
    EXPECT_EQ(d.At(2, 24), PixelAt(d.to.get(), 2, 24));  // flat again: no fill
    EXPECT_EQ(d.At(61, 24), PixelAt(d.to.get(), 61, 24));
    t->Release();
}

TEST_F(TransitionKinds, TransAndToneRunBackwardsWithReverse) {
    TransitionDriver d(64, 48);
    // The third word reverses the run: progress counts from 256 down to 0, so it opens on the next
    // picture instead of the current one.
    auto* trans = static_cast<TransTransition*>(Make(d, "trans", {1000, 0, 1}));
    ASSERT_NE(trans, nullptr);
    d.Frame(*trans, 0);
    EXPECT_EQ(trans->Progress(), 256);
    EXPECT_TRUE(Same(d.target.get(), d.to.get()));
    // At 999 ms only about a quarter of one progress step is left, 256 / 1000, yet the transition
    // must still report that it is running.
    EXPECT_EQ(d.Frame(*trans, 999).done, 0);
    EXPECT_EQ(d.Frame(*trans, 1000).done, -1);
    EXPECT_EQ(trans->Progress(), 0);
    trans->Release();

    // Reversed, the tone starts as the solid colour of the second word and clears to the current
    // picture.
    auto* tone = static_cast<ToneTransition*>(Make(d, "tone", {1000, 0xFF102030, 1}));
    auto first = d.Frame(*tone, 0);
    EXPECT_EQ(first.records.front().next, nullptr);  // one picture only
    EXPECT_EQ(d.At(3, 3), 0xFF102030u);
    EXPECT_EQ(d.Frame(*tone, 999).done, 0);
    EXPECT_EQ(d.Frame(*tone, 1000).done, -1);
    EXPECT_TRUE(Same(d.target.get(), d.from.get()));
    tone->Release();

    auto* plain = Make(d, "tone", {1000, 0xFF102030, 0});
    d.Frame(*plain, 0);
    EXPECT_TRUE(Same(d.target.get(), d.from.get()));
    plain->Release();
}

// The one-pass tint against copying and then blending the colour, at the
// progress values the other fast paths are checked at, in records that fit and
// in ones that make it step aside.
TEST_F(TransitionKinds, ToneTintsInOnePassAsCopyThenBlend) {
    TransitionDriver d(50, 40);
    ImageSurface picture;
    // The odd width of 37 and a target of another size keep the tint from relying on even rows or
    // on matching row lengths.
    ASSERT_EQ(picture.Create(37, 23, 32, 0), 0);
    // A linear congruential generator with a fixed seed gives the same noise in each run; unsigned
    // arithmetic wraps, so the overflow is well defined. The shift mixes higher bits into the
    // lower ones.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x) {
            seed = seed * 1103515245u + 12345u;
            picture.SetPixel(x, y, seed ^ (seed >> 13));  // alpha varies too
        }
    const Rect clip{2, 2, 45, 38};
    // The case past the picture asks for columns 10 to 39 and rows 10 to 29 of a 37 x 23 source, 3
    // columns and 7 rows too many, while it fits the 50 x 40 target exactly. The last case starts
    // at (0, 0), outside a clip that begins at (2, 2).
    struct Case {
        const char* name;
        int32_t dx, dy, sx, sy, w, h;
        bool keyed;
        const Rect* clip;
    } cases[] = {
        {"whole picture, odd width", 0, 0, 0, 0, 37, 23, false, nullptr},
        {"moved and cut", 5, 7, 3, 2, 29, 15, false, nullptr},
        {"past the picture", 20, 20, 10, 10, 30, 20, false, nullptr},
        {"keyed destination", 5, 7, 3, 2, 29, 15, true, nullptr},
        {"outside the clip", 0, 0, 0, 0, 37, 23, false, &clip},
    };
    for (const Case& c : cases) {
        for (int32_t p : {1, 2, 15, 16, 127, 128, 129, 254}) {
            std::vector<uint32_t> out[2];
            bool modified[2] = {};
            // Run 0 copies and then blends, run 1 tints in one pass. Both start from the same
            // fill, so untouched pixels and alpha have to agree too.
            for (int onePass = 0; onePass < 2; ++onePass) {
                gToneOnePass = onePass == 1;
                d.target->FillArgb(0, 0, 50, 40, 0x5A3C1E0Fu);
                // Cleared after the fill, so that the flag read at the end tells of the draw
                // alone.
                d.target->SetModified(false);
                d.target->SetClipRect(c.clip);
                d.target->ClearColorKey();
                // The key is the colour of the fill above, so with it set the whole destination
                // matches the key.
                if (c.keyed) d.target->SetColorKey(0x3C, 0x1E, 0x0F);
                // A duration of 255 makes the progress equal the elapsed milliseconds, so each
                // value of p can be reached exactly.
                auto* tone = static_cast<ToneTransition*>(Make(d, "tone", {255, int32_t(0xFF4080C0), 0}));
                ASSERT_NE(tone, nullptr);
                // Draw is called directly here, so the test has to advance the clock itself: the
                // first Update starts it at 0, the second sets the progress.
                tone->Update(0);
                tone->Update(uint32_t(p));
                ASSERT_EQ(tone->Progress(), p);
                TransitionDrawArgs a;
                a.width = c.w;
                a.height = c.h;
                a.destination = d.target.get();
                a.destinationX = c.dx;
                a.destinationY = c.dy;
                a.current = &picture;
                a.currentX = c.sx;
                a.currentY = c.sy;
                EXPECT_EQ(tone->Draw(a), 0);
                tone->Release();
                for (int32_t y = 0; y < 40; ++y)
                    for (int32_t x = 0; x < 50; ++x) out[onePass].push_back(d.At(x, y));
                modified[onePass] = d.target->IsModified();
            }
            // The switch is global and would carry over into other tests, and the clip and key
            // into the next case, so all are put back after each pair.
            gToneOnePass = true;
            d.target->SetClipRect(nullptr);
            d.target->ClearColorKey();
            // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print elements
            // of two vectors of 2000 pixels.
            EXPECT_TRUE(out[0] == out[1]) << c.name << " at " << p;
            EXPECT_EQ(modified[0], modified[1]) << c.name << " at " << p;
        }
    }
}

TEST_F(TransitionKinds, QuakeJoltsAndSwings) {
    TransitionDriver d(64, 48);
    // Equal amplitudes of 16: both axes jitter over the full plus or minus 8, never beyond. The
    // generator seeded as the script host seeds it (an unseeded one draws only zeros).
    SeedSubtractiveRandom(&gSharedRandom, 20261214);
    // The first word counts half swings, and 0 asks for random jolts instead. The two amplitudes
    // follow, then the duration, where 0 means endless.
    auto* jolt = static_cast<QuakeTransition*>(Make(d, "quake", {0, 16, 16, 0, 0, 0}));
    ASSERT_NE(jolt, nullptr);
    int lowest[2] = {0, 0}, highest[2] = {0, 0};
    for (uint32_t now = 0; now < 1000; now += 10) {
        d.Frame(*jolt, now);
        const int offset[2] = {jolt->OffsetX(), jolt->OffsetY()};
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_GE(offset[axis], -8) << axis;
            // The range is half open: an amplitude of 16 gives the 16 offsets from -8 to 7.
            EXPECT_LT(offset[axis], 8) << axis;
            lowest[axis] = std::min(lowest[axis], offset[axis]);
            highest[axis] = std::max(highest[axis], offset[axis]);
        }
        EXPECT_EQ(jolt->IsDone(), 0);  // without a duration it never ends by itself
    }
    for (int axis = 0; axis < 2; ++axis) {
        // A hundred frames are drawn from a fixed seed, so asking for offsets near both limits
        // cannot fail by chance in one run and pass in the next.
        EXPECT_LE(lowest[axis], -6) << axis << ": the jolts stay short of the amplitude";
        EXPECT_GE(highest[axis], 6) << axis << ": the jolts stay short of the amplitude";
    }
    jolt->Release();

    // Ten half swings in 1000 ms take 100 ms each. The fifth word is the share of the amplitude
    // left at the end, 0.0 here, so the swing shrinks to nothing.
    auto* swing = static_cast<QuakeTransition*>(Make(d, "quake", {10, 16, 0, 1000, ToArgWord("0.0"), 0}));
    ASSERT_NE(swing, nullptr);
    int crossings = 0, last = 0, largest = 0;
    for (uint32_t now = 0; now < 1000; now += 5) {
        d.Frame(*swing, now);
        EXPECT_EQ(swing->OffsetY(), 0);
        // A crossing is a change of sign against the last offset that was not zero. Frames
        // standing at 0 are skipped, so resting in the middle neither adds a crossing nor hides
        // one.
        if (swing->OffsetX() != 0 && last != 0 && (swing->OffsetX() > 0) != (last > 0)) ++crossings;
        if (swing->OffsetX() != 0) last = swing->OffsetX();
        if (now > 500) {
            // After half time less than half of the amplitude of 16 is left, so no offset may
            // exceed 8.
            EXPECT_LE(std::abs(swing->OffsetX()), 8);  // the swing dies away
        }
        largest = std::max(largest, std::abs(swing->OffsetX()));
    }
    // The first peak comes near 50 ms, with 5 percent of 16 already lost: about 15.2. The limit of
    // 14 leaves room for rounding and for the 5 ms steps.
    EXPECT_GE(largest, 14);
    // The last half swing peaks near 16 * 0.05 = 0.8 pixels and may round to nothing, so the limit
    // stays below the full number.
    EXPECT_GE(crossings, 8);  // five full swings cross the middle about ten times
    EXPECT_EQ(d.Frame(*swing, 1000).done, -1);
    EXPECT_EQ(swing->OffsetX(), 0);
    swing->Release();
}

TEST_F(TransitionKinds, QuakeMovedLeftFillsTheUncoveredColumns) {
    TransitionDriver d(640, 480);
    // One half swing at full size: at half time the offset is the x amplitude.
    auto* t = static_cast<QuakeTransition*>(Make(d, "quake", {1, -10, 0, 1000, ToArgWord("1.0"), 1}));
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    d.Frame(*t, 500);
    // The columns below are worked out for exactly 10 pixels: target column x shows column x + 10,
    // the last source column 639 lands on 629, and 630 to 639 are left without a picture.
    ASSERT_EQ(t->OffsetX(), -10);
    for (int32_t y : {0, 7, 8, 479}) {
        EXPECT_EQ(d.At(0, y), PixelAt(d.from.get(), 10, y));
        EXPECT_EQ(d.At(629, y), PixelAt(d.from.get(), 639, y));
        EXPECT_EQ(d.At(630, y), 0u);
        EXPECT_EQ(d.At(639, y), 0u);
    }
    t->Release();
}

TEST_F(TransitionKinds, ZoomFlipModes) {
    TransitionDriver d(64, 48);
    auto* squeeze = Make(d, "zoomflip", {1000, 0, 0});
    ASSERT_NE(squeeze, nullptr);
    d.Frame(*squeeze, 0);
    EXPECT_TRUE(Same(d.target.get(), d.from.get()));  // the next picture is 0 wide
    EXPECT_EQ(d.Frame(*squeeze, 1000).done, -1);
    EXPECT_TRUE(Same(d.target.get(), d.to.get()));
    squeeze->Release();

    // Zoom at half time: the centred 1/256 of the current picture over the
    // screen; under 256 pixels that rounds to nothing, so it takes one pixel.
    struct ZoomCase {
        int32_t width, height;
        Rect part;
    };
    // 640 / 256 gives 2 columns and 480 / 256 gives 1 row, centred at (640 - 2) / 2 = 319 and (480
    // - 1) / 2 = 239. For 64 x 48 both quotients are 0 and become 1, which puts the part at (31,
    // 23).
    const ZoomCase zooms[] = {
        {640, 480, {319, 239, 321, 240}},
        {64, 48, {31, 23, 32, 24}},
        {300, 100, {149, 49, 150, 50}},
    };
    for (const ZoomCase& z : zooms) {
        SCOPED_TRACE(std::to_string(z.width) + "x" + std::to_string(z.height));
        TransitionDriver screen(z.width, z.height);
        library.calls.clear();
        auto* zoom = static_cast<ZoomFlipTransition*>(Make(screen, "zoomflip", {1000, 4, 0}));
        ASSERT_NE(zoom, nullptr);
        screen.Frame(*zoom, 0);
        // Drops the calls of the first frame, so the single call expected below belongs to the
        // half-time frame.
        library.calls.clear();
        screen.Frame(*zoom, 500);
        // Half of the run is 256 steps. The source rectangles in the table hold for this progress
        // only.
        ASSERT_EQ(zoom->Progress(), 256);
        ASSERT_EQ(library.calls.size(), 1u);
        const auto& c = library.calls.back();
        EXPECT_EQ(c.src, screen.from.get());
        EXPECT_EQ(c.srcRect.left, z.part.left);
        EXPECT_EQ(c.srcRect.top, z.part.top);
        EXPECT_EQ(c.srcRect.right, z.part.right);
        EXPECT_EQ(c.srcRect.bottom, z.part.bottom);
        EXPECT_EQ(c.size.width, z.width);
        EXPECT_EQ(c.size.height, z.height);
        zoom->Release();
    }

    // Trails: nothing drawn while the progress stands.
    auto* trails = Make(d, "zoomflip", {1000, 5, 0});
    d.Frame(*trails, 0);
    d.Frame(*trails, 100);
    const int before = library.Count(testsupport::RecordingTvpgl::kStretch);
    // The same time again leaves the progress where it was, so the number of stretches must not
    // grow.
    d.Frame(*trails, 100);
    EXPECT_EQ(library.Count(testsupport::RecordingTvpgl::kStretch), before);
    trails->Release();

    // A mode without a drawing rule draws nothing and still ends.
    auto* odd = Make(d, "zoomflip", {1000, 9, 0});
    ASSERT_NE(odd, nullptr);
    d.Frame(*odd, 0);
    const int stretches = library.Count(testsupport::RecordingTvpgl::kStretch);
    d.Frame(*odd, 500);
    EXPECT_EQ(library.Count(testsupport::RecordingTvpgl::kStretch), stretches);
    EXPECT_EQ(d.Frame(*odd, 1000).done, -1);
    odd->Release();
}

TEST_F(TransitionKinds, RotCenterStartsWithTheBaseAlone) {
    TransitionDriver d(640, 480);
    auto* t = static_cast<RotCenterTransition*>(Make(d, "rotcenter", {512, 0, 0}));
    ASSERT_NE(t, nullptr);
    // In its first steps out of 512 the turning picture adds nothing visible, so the target must
    // equal the current picture in full.
    for (uint32_t now : {0u, 1u, 2u}) {
        d.Frame(*t, now);
        EXPECT_TRUE(Same(d.target.get(), d.from.get())) << now;
    }
    d.Frame(*t, 256);
    EXPECT_NE(d.At(320, 240), PixelAt(d.from.get(), 320, 240));  // the next picture turns in the middle
    t->Release();
}

TEST_F(TransitionKinds, HBlurRadiusAndEnd) {
    TransitionDriver d(64, 48);
    struct Case {
        int radius;
        int32_t want;
        int32_t end;
    };
    // The radius is held to 1 through 127, and the end value is twice the radius plus one: 0
    // becomes 1 with end 3, 4 gives 9, 200 becomes 127 with end 255.
    for (const Case& c : {Case{0, 1, 3}, Case{4, 4, 9}, Case{200, 127, 255}}) {
        auto* t = static_cast<HBlurTransition*>(Make(d, "hblur", {1000, 0, c.radius}));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Radius(), c.want);
        EXPECT_EQ(t->EndValue(), c.end);
        d.Frame(*t, 0);
        EXPECT_TRUE(Same(d.target.get(), d.from.get()));
        EXPECT_EQ(d.Frame(*t, 1000).done, -1);
        EXPECT_TRUE(Same(d.target.get(), d.to.get()));
        t->Release();
    }
}

}  // namespace
}  // namespace pmk
