/*
 * Exercises a layer's repaint. Changes to drawables, lists or background leave dirty rects; Redraw
 * splits them into bands, paints background, draw list and overlay inside each band, and can
 * report what changed. It returns 0 after painting, 1 without a target and -1 when nothing is
 * dirty. RenderTo paints the same scene into another image without using up the dirty state, which
 * lets the last test compare the two. The fixture records calls to the pixel library, so stretches
 * and rotations can be counted.
 */
#include "display/scene/Layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::RecordingTvpgl;

// Records the clip of every DrawClipped call.
class Probe : public Drawable {
public:
    explicit Probe(Rect bounds) : bounds_(bounds) { alpha_ = 255; }
    int32_t GetWidth() const override { return bounds_.Width(); }
    int32_t GetHeight() const override { return bounds_.Height(); }
    int GetKind() const override { return 9; }
    int SetBlendMode(int) override { return 0; }
    // The setters do nothing and report no change, so the bounds given to the constructor stay
    // fixed.
    bool SetPosition(int32_t, int32_t) override { return false; }
    bool MoveBy(int32_t, int32_t) override { return false; }
    bool SetStretchSize(int32_t, int32_t) override { return false; }
    bool SetStretchSizeAndPosition(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool InvalidateImageRect(Rect*) override { return false; }
    bool HitTest(int32_t, int32_t, bool) const override { return false; }
    bool Intersects(const Drawable*) const override { return false; }
    const Rect* GetBoundsPtr() const override { return &bounds_; }
    void GetBounds(Rect* out) const override { *out = bounds_; }
    int Draw(ImageSurface*, Rect*) override { return 0; }
    // One entry per band in drawing order, which lets a test check how the bands stack.
    void DrawClipped(ImageSurface*, const Rect& clip) override { clips.push_back(clip); }
    void Reset() override {}

    std::vector<Rect> clips;

private:
    Rect bounds_;
};

// Restores the two global switches.
struct Switches {
    // Read when the fixture is built and written back by the destructor, so a test that changes a
    // switch does not affect the next one, even when an ASSERT leaves it early.
    uint8_t merge = gMergeDirtyRects, banded = gBandedRedraw;
    ~Switches() {
        gMergeDirtyRects = merge;
        gBandedRedraw = banded;
    }
};

class LayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        Target(640, 480);
    }
    // SetTarget with false marks nothing, so a test has to change or invalidate something before
    // Redraw will paint. A failing ASSERT in here returns from this helper, not from its caller.
    void Target(int w, int h, int bpp = 32) {
        ASSERT_EQ(target.Create(w, h, bpp, 0), 0);
        if (bpp == 8) {
            ASSERT_EQ(target.SetPalette(nullptr, 256, 0), 0);
        }
        ASSERT_EQ(layer.SetTarget(&target, false), 0);
    }
    // A null rect fills the whole image.
    static void Solid(ImageSurface& image, int w, int h, uint32_t pixel) {
        ASSERT_EQ(image.Create(w, h, 32, 0), 0);
        image.FillArgbRect(pixel, nullptr);
    }
    uint32_t Rgb(int x, int y) const { return target.GetPixel(x, y) & 0xFFFFFF; }

    // Declared first, so it is constructed before the target and the layer and destroyed after
    // them.
    RecordingTvpgl library;
    Switches switches;
    ImageSurface target;
    Layer layer;
};

TEST_F(LayerTest, RedrawNeedsATargetAndSomethingDirty) {
    Layer bare;
    EXPECT_EQ(bare.Redraw(nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), -1);
    // Painted behind the layer's back, so the colour survives unless Redraw really writes to the
    // target.
    target.FillArgbRect(0xFF123456, nullptr);
    EXPECT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(Rgb(0, 0), 0x123456u);  // nothing painted
    EXPECT_EQ(layer.InvalidateAll(), 0);
    EXPECT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(0, 0), 0u);
}

TEST_F(LayerTest, MovedSpriteRepaintsItsOldAndNewRects) {
    ImageSurface image;
    Solid(image, 20, 10, 0xFFFF0000);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 10, 10), 0);
    layer.GetDrawList()->Insert(&sprite, 0, 0);
    DirtyRectList out;
    ASSERT_EQ(layer.Redraw(&out, nullptr, 0, 0), 0);
    // A 20 x 10 sprite at (10, 10) covers up to (30, 20).
    EXPECT_EQ(out.Rects(), (std::vector<Rect>{{10, 10, 30, 20}}));
    EXPECT_EQ(Rgb(10, 10), 0xFF0000u);

    out.Clear();
    sprite.SetPosition(100, 50);
    // The offset 5 shifts the reported rects, not the painting: the old left edge 10 is reported
    // as 15 and the new one, 100, as 105, while the pixels below are read at the unshifted places.
    ASSERT_EQ(layer.Redraw(&out, nullptr, 5, 0), 0);
    EXPECT_EQ(out.Rects(), (std::vector<Rect>{{15, 10, 35, 20}, {105, 50, 125, 60}}));
    EXPECT_EQ(Rgb(10, 10), 0u);
    EXPECT_EQ(Rgb(100, 50), 0xFF0000u);

    // Overlapping moves merge; the part off the target is cut away.
    out.Clear();
    sprite.SetPosition(630, 50);
    const Rect clip{0, 0, 640, 480};
    ASSERT_EQ(layer.Redraw(&out, &clip, 0, 0), 0);
    // The sprite reaches x = 650, so its new rect ends at the clip's edge 640. The old rect is
    // reported unshifted, as both offsets are 0 this time.
    EXPECT_EQ(out.Rects(), (std::vector<Rect>{{100, 50, 120, 60}, {630, 50, 640, 60}}));
    EXPECT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), -1);
}

TEST_F(LayerTest, BandsFollowTheRectWidth) {
    struct Case {
        const char* name;
        Rect dirty;
        bool banded;
        std::vector<int> heights;
    };
    // Wider rects get lower bands. At 30 wide the height is 128, so 300 rows give 128 + 128 + 44;
    // at 640 wide it is 8, so 20 rows give 8 + 8 + 4. With banding off, the rect is drawn in one
    // piece.
    const Case cases[] = {
        {"30 wide", {0, 0, 30, 300}, true, {128, 128, 44}},
        {"640 wide", {0, 0, 640, 20}, true, {8, 8, 4}},
        {"banding off", {0, 0, 30, 300}, false, {300}},
    };
    // Width 79 is the last one with bands of 64 rows; one pixel more halves them.
    EXPECT_EQ(LayerBandHeight(79), 64);
    EXPECT_EQ(LayerBandHeight(80), 32);
    EXPECT_EQ(LayerBandHeight(319), 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBandedRedraw = c.banded ? 1 : 0;
        Probe probe({0, 0, 640, 480});
        Probe hidden({0, 0, 640, 480});
        DrawList overlay;
        layer.SetOverlayList(&overlay);
        overlay.Insert(&hidden, 0, 0);
        // The overlay stays attached but switched off, so its probe must not receive a single
        // clip.
        layer.hideOverlayList = 1;
        layer.GetDrawList()->Insert(&probe, 0, 0);
        // Rects from the setup are dropped, so the recorded clips come from the case's rect.
        layer.ClearDirty();
        ASSERT_TRUE(layer.InvalidateRect(&c.dirty));
        ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
        std::vector<int> heights;
        int32_t top = c.dirty.top;
        // Each band has to start where the one before ended and span the full width; a gap would
        // leave old pixels and an overlap would blend translucent items twice.
        for (const Rect& r : probe.clips) {
            EXPECT_EQ(r.top, top);
            EXPECT_EQ(r.left, c.dirty.left);
            EXPECT_EQ(r.right, c.dirty.right);
            heights.push_back(r.Height());
            top = r.bottom;
        }
        EXPECT_EQ(heights, c.heights);
        EXPECT_TRUE(hidden.clips.empty());
        // The overlay and the probes are locals of this pass, so the layer must let go of them
        // before they are destroyed.
        layer.hideOverlayList = 0;
        layer.SetOverlayList(nullptr);
        layer.GetDrawList()->Clear();
    }
}

// Sprites alone may be drawn in taller bands, but not one that reads the
// target: each band reads rows of later bands before they are repainted.
TEST_F(LayerTest, SpriteReadingTheTargetSeesRowsNotYetRepainted) {
    layer.SetBackgroundPixel(0xFF0000FF, false);
    target.FillArgbRect(0xFF00FF00, nullptr);
    Sprite sprite;
    // The sprite's row y copies target row y + 40. At the full width of 640 a band is 8 rows high,
    // so row 20 is drawn in band 16 to 23 and reads row 60, still green. A first band of more than
    // 40 rows would paint row 40 blue before the sprite read it.
    const Rect below{0, 40, 100, 140};
    ASSERT_EQ(sprite.SetImage(&target, &below, 0, 0), 0);
    layer.GetDrawList()->Insert(&sprite, 0, 0);
    ASSERT_EQ(layer.InvalidateAll(), 0);
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    for (int y : {0, 20, 39}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Rgb(10, y), 0x00FF00u);
    }
    // Right of the 100 pixel wide sprite the background was repainted as usual.
    EXPECT_EQ(Rgb(200, 0), 0x0000FFu);
}

TEST_F(LayerTest, HiddenBackgroundKeepsOldPixels) {
    layer.SetBackgroundPixel(0xFF0000FF, false);
    target.FillArgbRect(0xFF00FF00, nullptr);
    RectItem item;
    item.Setup(10, 10, 0xFFFF0000, 5, 5);
    layer.GetDrawList()->Insert(&item, 0, 0);
    // The background step is skipped but the item is still drawn, so the green shows around it.
    layer.hideBackground = 1;
    layer.InvalidateAll();
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(0, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(6, 6), 0xFF0000u);
    layer.hideBackground = 0;
    // The flag is a plain field and setting it marks nothing, so the whole target is invalidated
    // by hand.
    layer.InvalidateAll();
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(0, 0), 0x0000FFu);
}

TEST_F(LayerTest, PriorityZeroInFrontAndOverlayOverBoth) {
    RectItem back, front, over;
    back.Setup(20, 20, 0xFF0000FF, 0, 0);
    front.Setup(20, 20, 0xFF00FF00, 10, 10);
    over.Setup(4, 4, 0xFFFF0000, 12, 12);
    // Larger priorities are drawn earlier, so back with 10 goes under front with 0. Priorities
    // count within one list: the overlay item has 100 and still covers both.
    layer.GetDrawList()->Insert(&front, 0, 0);
    layer.GetDrawList()->Insert(&back, 10, 0);
    DrawList overlay;
    layer.SetOverlayList(&overlay);
    overlay.Insert(&over, 100, 0);
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(5, 5), 0x0000FFu);
    EXPECT_EQ(Rgb(20, 20), 0x00FF00u);
    // Point (11, 11) lies in both squares and just outside the overlay item, which starts at 12,
    // so it tells which of the two is in front.
    EXPECT_EQ(Rgb(11, 11), 0x00FF00u);
    EXPECT_EQ(Rgb(13, 13), 0xFF0000u);
    // The overlay list is local to the test; detaching also clears its pointer back to the layer.
    layer.SetOverlayList(nullptr);
    EXPECT_EQ(overlay.GetOwnerLayer(), nullptr);
}

TEST_F(LayerTest, BackgroundStretchTurnsOffOrFillsTheRest) {
    ImageSurface image;
    Solid(image, 64, 48, 0xFF808080);
    EXPECT_FALSE(layer.SetBackgroundStretch(0, 0, 320, 240, nullptr));  // no background yet
    ASSERT_TRUE(layer.SetBackgroundImage(&image, 0, 0, false));
    // With the picture set after the colour, both are in force: the picture where it reaches, the
    // colour for the rest.
    layer.SetBackgroundPixel(0xFF0000FF, false);
    ASSERT_TRUE(layer.SetBackgroundImage(&image, 0, 0, false));  // the colour word stays

    ASSERT_TRUE(layer.SetBackgroundStretch(0, 0, 320, 240, nullptr));
    ASSERT_NE(layer.GetWorkImage(), nullptr);
    // The stretch is done once, when it is set, into the work image. No Redraw has run yet, and
    // later repaints copy from the result.
    ASSERT_EQ(library.Count(RecordingTvpgl::kStretch), 1);
    EXPECT_EQ(library.calls.back().size.width, 320);
    EXPECT_EQ(library.calls.back().opacity, 255);
    // Repeating the same place reports false.
    EXPECT_FALSE(layer.SetBackgroundStretch(0, 0, 320, 240, nullptr));  // unchanged
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(100, 100), 0x808080u);
    // The stretched picture covers columns 0 to 319 and rows 0 to 239. This point and the next are
    // the first ones past its right and bottom edges.
    EXPECT_EQ(Rgb(320, 100), 0x0000FFu);
    EXPECT_EQ(Rgb(100, 240), 0x0000FFu);

    // A place equal to the whole target switches the stretch off, and the work image is dropped.
    ASSERT_TRUE(layer.SetBackgroundStretch(0, 0, 640, 480, nullptr));  // identity
    EXPECT_EQ(layer.GetWorkImage(), nullptr);
}

// Scripts set background offsets and stretch places to any 32-bit value: the
// picture then lies off the screen and the repaint leaves the rest as it was.
TEST_F(LayerTest, BackgroundPlacesAtTheEndsOfTheRange) {
    ImageSurface image;
    Solid(image, 64, 48, 0xFF808080);
    struct Case {
        int32_t x, y;
    };
    // The offset is the picture point shown at the target's corner. With INT32_MAX - 100 the right
    // edge, x + 640, no longer fits 32 bits, and INT32_MIN has no 32-bit negative, so plain int
    // arithmetic could wrap and place the picture on the screen.
    for (const Case c :
         {Case{INT32_MAX, INT32_MAX}, Case{INT32_MIN, INT32_MIN}, Case{INT32_MAX - 100, 0}, Case{0, INT32_MIN + 100}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Gives the target a third colour, so the checks below cannot pass on pixels left by the
        // case before.
        target.FillArgbRect(0xFF123456, nullptr);
        layer.SetBackgroundPixel(0xFF00FF00, false);
        // The final true marks the target dirty; the colour set just before passes false and is
        // painted by the same Redraw.
        ASSERT_TRUE(layer.SetBackgroundImage(&image, c.x, c.y, true));
        ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
        // The picture reaches nowhere: the background colour everywhere.
        EXPECT_EQ(Rgb(0, 0), 0x00FF00u);
        EXPECT_EQ(Rgb(639, 479), 0x00FF00u);
    }
    // Changed rects shifted by such an offset leave the target: none reported.
    for (const Case c : {Case{INT32_MAX, INT32_MIN}, Case{INT32_MIN, INT32_MAX}}) {
        DirtyRectList out;
        ASSERT_EQ(layer.InvalidateAll(), 0);
        ASSERT_EQ(layer.Redraw(&out, nullptr, c.x, c.y), 0);
        EXPECT_TRUE(out.Rects().empty());
    }
    layer.SetBackgroundPixel(0xFF0000FF, false);
    ASSERT_TRUE(layer.SetBackgroundImage(&image, 0, 0, false));
    ASSERT_TRUE(layer.SetBackgroundStretch(-10, -10, INT32_MAX, INT32_MAX, nullptr));
    ASSERT_TRUE(layer.SetBackgroundStretch(10, 10, INT32_MAX, INT32_MAX, nullptr));
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(5, 5), 0x0000FFu);  // uncovered corner filled
}

// A background scrolled so its picture covers only part of the target: a sprite
// hidden where the picture does not reach leaves the background colour, not its pixels.
TEST_F(LayerTest, HiddenSpriteGoesWhereTheScrolledPictureDoesNotReach) {
    ImageSurface picture;
    Solid(picture, 640, 480, 0xFF808080);
    ImageSurface image;
    Solid(image, 160, 48, 0xFFFF0000);
    struct Case {
        const char* name;
        int32_t y;  // the sprite's top; the picture ends at 380 on the target
    };
    for (const Case c : {Case{"wholly past the picture", 400}, Case{"across its edge", 360}}) {
        SCOPED_TRACE(c.name);
        layer.SetBackgroundPixel(0xFF0000FF, false);
        // Scrolled by 100, the 480 rows of the picture cover target rows 0 to 379.
        ASSERT_TRUE(layer.SetBackgroundImage(&picture, 0, 100, true));
        Sprite sprite;
        ASSERT_EQ(sprite.SetImage(&image, nullptr, 200, c.y), 0);
        layer.GetDrawList()->Insert(&sprite, 0, 0);
        ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
        // Row y + 40 is 440 or 400, past the picture in both cases yet inside the 48 rows of the
        // sprite.
        ASSERT_EQ(Rgb(280, c.y + 40), 0xFF0000u);
        sprite.SetVisible(0);
        ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
        // The picture has no pixels to restore here, so the repaint must fill in the colour;
        // otherwise the red would remain.
        EXPECT_EQ(Rgb(280, c.y + 40), 0x0000FFu);
        // Row 379 is the last one of the picture and has to keep it, whether or not the sprite
        // crossed it.
        EXPECT_EQ(Rgb(280, 379), 0x808080u);
        EXPECT_EQ(Rgb(280, c.y), c.y < 380 ? 0x808080u : 0x0000FFu);
    }
}

TEST_F(LayerTest, BackgroundRotation) {
    ImageSurface image8;
    ASSERT_EQ(image8.Create(64, 48, 8, 0), 0);
    ASSERT_TRUE(layer.SetBackgroundImage(&image8, 0, 0, false));
    // Rotation refuses an 8-bit picture.
    EXPECT_FALSE(layer.SetBackgroundRotation(0, 0, 128, 1.0));

    ImageSurface image;
    Solid(image, 640, 480, 0xFF808080);
    ASSERT_TRUE(layer.SetBackgroundImage(&image, 0, 0, false));
    layer.SetBackgroundPixel(0xFF0000FF, false);
    ASSERT_TRUE(layer.SetBackgroundImage(&image, 0, 0, false));
    ASSERT_TRUE(layer.SetBackgroundRotation(0, 0, 0, 0.5));
    ASSERT_EQ(library.Count(RecordingTvpgl::kMap), 1);
    // The mapping call itself fills what the picture does not reach, so the background colour goes
    // in as the clear colour. At half size the middle still shows the picture and the corner shows
    // that colour.
    EXPECT_EQ(library.calls.back().clear, 1);
    EXPECT_EQ(library.calls.back().clearColour, 0xFF0000FFu);
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(Rgb(320, 240), 0x808080u);
    EXPECT_EQ(Rgb(5, 5), 0x0000FFu);
    // Angle 512 at scale 1.0 leaves the picture as it is, so the layer needs no work image and
    // drops it.
    ASSERT_TRUE(layer.SetBackgroundRotation(0, 0, 512, 1.0));  // identity
    EXPECT_EQ(layer.GetWorkImage(), nullptr);
}

TEST_F(LayerTest, PrepareWorkImageRecreates) {
    Layer bare;
    // The work image takes its size from the target, so without one the call fails with 1.
    EXPECT_EQ(bare.PrepareWorkImage(false), 1);
    ASSERT_EQ(layer.PrepareWorkImage(false), 0);
    ImageSurface* first = layer.GetWorkImage();
    first->FillArgbRect(0xFF010203, nullptr);
    // With false an existing work image is kept, pixels included. With true it is made anew, and
    // the colour written above is gone.
    ASSERT_EQ(layer.PrepareWorkImage(false), 0);
    EXPECT_EQ(layer.GetWorkImage(), first);
    ASSERT_EQ(layer.PrepareWorkImage(true), 0);
    EXPECT_EQ(layer.GetWorkImage()->GetWidth(), 640);
    EXPECT_EQ(layer.GetWorkImage()->GetPixel(0, 0), 0u);
}

TEST_F(LayerTest, RenderToSnapshotsByTag) {
    ImageSurface other;
    ASSERT_EQ(other.Create(320, 240, 32, 0), 0);
    // A size that differs from the target's gives 2, a missing image gives 1.
    EXPECT_EQ(layer.RenderTo(&other, 0, 0, false), 2);
    EXPECT_EQ(layer.RenderTo(nullptr, 0, 0, false), 1);
    ImageSurface snap;
    ASSERT_EQ(snap.Create(640, 480, 8, 0), 0);  // depths are not compared
    EXPECT_EQ(layer.RenderTo(&snap, 0, 0, false), 0);

    RectItem a, b, c;
    a.Setup(10, 10, 0xFFFF0000, 0, 0);
    b.Setup(10, 10, 0xFF00FF00, 20, 0);
    c.Setup(10, 10, 0xFF0000FF, 40, 0);
    a.SetOwnerTag(7);
    c.SetOwnerTag(7);
    layer.GetDrawList()->Insert(&a, 0, 0);
    layer.GetDrawList()->Insert(&b, 0, 0);
    DrawList overlay;
    layer.SetOverlayList(&overlay);
    overlay.Insert(&c, 0, 0);
    layer.SetBackgroundPixel(0xFF000000, false);
    for (uint8_t banded : {0, 1}) {
        SCOPED_TRACE(banded ? "banded" : "one pass");
        gBandedRedraw = banded;
        ASSERT_EQ(snap.Create(640, 480, 32, 0), 0);
        // Mode 1 draws the items with the given tag, mode 2 the others, and mode 0 ignores tags.
        // The last argument adds the overlay list, filtered the same way: c has tag 7 but lies in
        // the overlay, so it appears in the third call and not in this one.
        EXPECT_EQ(layer.RenderTo(&snap, 1, 7, false), 0);
        EXPECT_EQ(snap.GetPixel(5, 5) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(snap.GetPixel(25, 5) & 0xFFFFFF, 0u);
        EXPECT_EQ(snap.GetPixel(45, 5) & 0xFFFFFF, 0u);  // overlay left out
        EXPECT_EQ(layer.RenderTo(&snap, 2, 7, true), 0);
        // The snapshot's background is painted again in each call, so the red from the call before
        // gives way to black.
        EXPECT_EQ(snap.GetPixel(5, 5) & 0xFFFFFF, 0u);
        EXPECT_EQ(snap.GetPixel(25, 5) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(layer.RenderTo(&snap, 1, 7, true), 0);
        EXPECT_EQ(snap.GetPixel(45, 5) & 0xFFFFFF, 0x0000FFu);
    }
    EXPECT_TRUE(a.IsDirty());  // a snapshot leaves the dirty protocol alone
    layer.SetOverlayList(nullptr);
}

// After random changes the banded, merged repaint leaves the target as a
// fresh snapshot of the same scene would be.
TEST_F(LayerTest, RepaintMatchesAFreshSnapshot) {
    // The fixed seed makes a failing step come back on the next run. The helper returns 0 to n - 1
    // and needs a positive n.
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    ImageSurface background;
    // Scrolled by (30, 20), the picture still has 670 x 500 pixels left, enough to cover the whole
    // target.
    ASSERT_EQ(background.Create(700, 520, 32, 0), 0);
    // The colour varies with both x and y, so a background copied from a shifted place shows as a
    // difference.
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 700; ++x) background.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7 ^ y * 13));
    ASSERT_TRUE(layer.SetBackgroundImage(&background, 30, 20, true));

    ImageSurface alpha, keyed;
    ASSERT_EQ(alpha.Create(48, 40, 32, 0), 0);
    ASSERT_EQ(keyed.Create(40, 30, 32, 0), 0);
    // Alpha climbs from 0 in the left column to 47 * 5 = 235 in the right one, so the sprite
    // blends differently in each column.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) alpha.SetPixel(x, y, static_cast<uint32_t>(x * 5) << 24 | 0x3080C0u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) keyed.SetPixel(x, y, (x + y) % 3 == 0 ? 0xFF000000u : 0xFF20E040u);
    alpha.SetHasAlpha(true);
    // Black is the key colour and each third diagonal is black, so these sprites have holes that
    // show what lies beneath.
    keyed.SetColorKey(0, 0, 0);

    // Declared after the images, so the sprites are destroyed before the pictures they draw from.
    std::vector<std::unique_ptr<Drawable>> drawables;
    DrawList overlay;
    layer.SetOverlayList(&overlay);
    for (int i = 0; i < 24; ++i) {
        if (i % 3 == 2) {
            auto item = std::make_unique<RectItem>();
            item->Setup(30 + pick(200), 20 + pick(100), static_cast<uint32_t>(rng()), pick(600), pick(440));
            item->SetBlendMode(std::vector<int>{0, 2, 3}[static_cast<size_t>(pick(3))]);
            drawables.push_back(std::move(item));
        } else {
            auto sprite = std::make_unique<Sprite>();
            // Positions start at -20, so some sprites hang over the left or top edge.
            ASSERT_EQ(sprite->SetImage(i % 3 == 0 ? &alpha : &keyed, nullptr, pick(620) - 20, pick(460) - 20), 0);
            if (i % 3 == 1) sprite->SetBlendMode(std::vector<int>{0, 2, 4, 5}[static_cast<size_t>(pick(4))]);
            sprite->SetAlpha(static_cast<uint8_t>(pick(2) ? 255 : 60 + pick(190)));
            drawables.push_back(std::move(sprite));
        }
        // Items 5, 11, 17 and 23 go to the overlay; all four are rectangles, since i % 3 is 2 for
        // them.
        DrawList* list = i % 6 == 5 ? &overlay : layer.GetDrawList();
        // With five priorities for 24 items ties are certain, so the order among equals is tested
        // as well.
        list->Insert(drawables.back().get(), static_cast<uint32_t>(pick(5)), 0);
    }
    ImageSurface fresh;
    ASSERT_EQ(fresh.Create(640, 480, 32, 0), 0);
    for (int step = 0; step < 60; ++step) {
        // The bound is drawn anew before each pass. The first change always happens and a fifth
        // never does, since 4 < 1 + 3 fails. Moving the draw out of the loop would alter the
        // random sequence.
        for (int change = 0; change < 1 + pick(4); ++change) {
            Drawable* d = drawables[static_cast<size_t>(pick(static_cast<int>(drawables.size())))].get();
            switch (pick(6)) {
            case 0: d->MoveBy(pick(61) - 30, pick(61) - 30); break;
            case 1: d->SetPosition(pick(700) - 40, pick(520) - 40); break;
            case 2:
                if (d->GetOwnerList()) d->GetOwnerList()->SetPriority(d, static_cast<uint32_t>(pick(5)), false);
                break;
            case 3: d->SetVisible(d->IsVisible() ? 0 : 1); break;
            case 4: d->SetAlpha(static_cast<uint8_t>(pick(3) == 0 ? 0 : pick(256))); break;
            // Takes a listed drawable out or puts an unlisted one back. The way back leads to the
            // layer's own list, so an overlay item that was removed returns below the overlay.
            default:
                if (d->GetOwnerList())
                    d->RemoveFromList();
                else
                    layer.GetDrawList()->Insert(d, static_cast<uint32_t>(pick(5)), 0);
                break;
            }
        }
        // The result is not checked: a step may change nothing visible, such as a move by (0, 0),
        // and then -1 is a proper answer.
        layer.Redraw(nullptr, nullptr, 0, 0);
        // Mode 0 with the overlay paints the whole scene from nothing, so a stale or twice blended
        // pixel in the target differs from it. It leaves the dirty state alone and does not
        // disturb the next step.
        ASSERT_EQ(layer.RenderTo(&fresh, 0, 0, true), 0);
        // Compares all four bytes of each pixel, alpha included, and stops at the first bad row,
        // since later steps would build on the wrong picture.
        for (int y = 0; y < 480; ++y)
            ASSERT_EQ(std::memcmp(target.GetRowPointer(y), fresh.GetRowPointer(y), 640 * 4), 0)
                << "step " << step << " row " << y;
    }
    layer.SetOverlayList(nullptr);
}

}  // namespace
}  // namespace pmk
