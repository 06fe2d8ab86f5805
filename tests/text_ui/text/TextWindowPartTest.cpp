/*
 * Checks TextWindowPart mostly by reading back its size, position and pixels after each step. A
 * frame comes from surfaces or from BMP files, optionally cut by a grid, and is composed with the
 * background; the order is grid, then frame, then Create, because a frame decides the window's
 * size. Printed text moves a cursor, and an item open during printing collects spans that become
 * highlight rectangles in the same draw list. The last groups cover dragging by the frame,
 * highlights following their window, and layout numbers at the limits of 32 bits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/text_ui/text/TextWindowFixture.h"

namespace pmk {
namespace {

using testsupport::TextWindowTest;

TEST_F(TextWindowTest, CreateNeedsListFontAndSize) {
    EXPECT_EQ(window.Create(nullptr, 0, 10, 10, 0, 0, &font, nullptr, 0), 1);
    EXPECT_EQ(window.Create(&list, 0, 10, 10, 0, 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(window.Create(&list, 0, 0, 10, 0, 0, &font, nullptr, 0), 1);
    ASSERT_EQ(Create(100, 50, 30, 40), 0);
    EXPECT_EQ(window.GetWidth(), 100);
    EXPECT_EQ(window.GetX(), 30);
    EXPECT_EQ(window.GetY(), 40);
    EXPECT_EQ(window.GetSprite().GetOwnerList(), &list);
    // Without a frame the background colour at its alpha fills the window.
    EXPECT_EQ(Pixel(50, 25), 128u << 24);
    window.Release();
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetSprite().GetOwnerList(), nullptr);
}

TEST_F(TextWindowTest, FrameWithoutGridGivesThePictureSize) {
    auto picture = Solid(64, 48, 0xFF102030);
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(picture.get(), nullptr, nullptr, false), 0);
    // With a frame but no grid the picture sets the size, and the 300 by 200 asked for is ignored.
    ASSERT_EQ(Create(300, 200), 0);
    EXPECT_EQ(window.GetWidth(), 64);
    EXPECT_EQ(window.GetHeight(), 48);
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 16, 16)) << "a grid comes before the frame";
}

TEST_F(TextWindowTest, FrameSurfacesHandedOverAreTheWindowsOwn) {
    // What the caller does with its pictures afterwards never reaches the window's frame: it
    // paints as a window given the same pictures and left alone.
    struct Case {
        const char* name;
        bool withMask;
        bool freeThem;  // else painted over
    };
    // Makes one window from fresh pictures; touch spoils those pictures after they are handed
    // over. The ASSERT macros return from this lambda only, which must therefore return void.
    auto build = [&](TextWindowPart& w, bool withMask, bool freeThem, bool touch) {
        auto picture = Solid(32, 32, 0xFF405060);
        auto mask = std::make_unique<ImageSurface>();
        ASSERT_EQ(mask->Create(32, 32, 8, 0), 0);
        mask->FillRect(200, 0, 0, nullptr, nullptr);
        w.SetBackground(1, 0x102030, 255, false);
        ASSERT_TRUE(w.SetFrameGrid(8, 8, 16, 16));
        ASSERT_EQ(w.SetFrameImagesFromSurfaces(picture.get(), withMask ? mask.get() : nullptr, nullptr, false), 0);
        // The pictures are spoiled before the window is created, so a window that still read them
        // would differ in the pixels compared below.
        if (touch && freeThem) {
            picture.reset();
            mask.reset();
        } else if (touch) {
            picture->FillArgbRect(0xFFFF0000, nullptr);
            mask->FillRect(0, 0, 0, nullptr, nullptr);
        }
        // Creating and growing the window paints its frame anew; a new background colour
        // composes the frame again from the picture and mask.
        ASSERT_EQ(w.Create(&list, 0, 64, 64, 0, 0, &font, nullptr, 0), 0);
        ASSERT_EQ(w.Resize(96, 96, false), 0);
        ASSERT_EQ(w.SetBackground(1, 0x304050, 255, true), 0);
    };
    for (const Case& c : {Case{"plain, painted over", false, false}, Case{"plain, freed", false, true},
                          Case{"masked, painted over", true, false}, Case{"masked, freed", true, true}}) {
        SCOPED_TRACE(c.name);
        TextWindowPart touched, untouched;
        build(touched, c.withMask, c.freeThem, true);
        build(untouched, c.withMask, c.freeThem, false);
        // One point each in the top left corner, the left edge, the tiled centre and the last
        // pixel of the 96 by 96 window with its 8-pixel borders.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4, 40}, std::pair{48, 48}, std::pair{95, 95}}) {
            EXPECT_EQ(touched.Surface().GetPixel(x, y), untouched.Surface().GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST_F(TextWindowTest, GridRefusesEmptyTilesAndFramesSmallerThanIt) {
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 16, 0));
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 0, 16));
    ASSERT_TRUE(window.SetFrameGrid(8, 8, 16, 16));
    // An 8-pixel border and a 16-pixel tile already need 24 pixels, so a 20-pixel frame cannot
    // supply them; it is refused and no frame is kept.
    auto small = Solid(20, 20, 0xFF000000);
    EXPECT_EQ(window.SetFrameImagesFromSurfaces(small.get(), nullptr, nullptr, false), -1);
    EXPECT_EQ(window.FrameImage(), nullptr);
}

TEST_F(TextWindowTest, NineSliceResizeRoundsUpToWholeTiles) {
    auto frame = Solid(32, 32, 0xFF405060);
    ASSERT_TRUE(window.SetFrameGrid(8, 8, 16, 16));
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(frame.get(), nullptr, nullptr, false), 0);
    ASSERT_EQ(Create(64, 64), 0);
    struct Case {
        int32_t asked;
        int32_t width;
        bool inPlace;
    };
    // The two 8-pixel borders are fixed and the middle grows by whole 16-pixel tiles. Asking for
    // 100 leaves 84, which takes 6 tiles: 96 + 16 = 112. Asking for 33 leaves 17, so 2 tiles: 32 +
    // 16 = 48. The surface has to follow whether or not the resize is in place.
    for (const Case& c : {Case{100, 112, false}, Case{112, 112, true}, Case{33, 48, true}}) {
        EXPECT_EQ(window.Resize(c.asked, 64, c.inPlace), 0) << c.asked;
        EXPECT_EQ(window.GetWidth(), c.width) << c.asked;
        EXPECT_EQ(window.Surface().GetWidth(), c.width) << c.asked;
    }
    EXPECT_EQ(window.Resize(0, 64, false), 1);
}

TEST_F(TextWindowTest, OneByOneTileFillsTheCentre) {
    auto frame = Solid(3, 3, 0xFF000000);
    frame->SetPixel(1, 1, 0xFF00FF00);
    // Border and tile are one pixel each, so a width of 10 is met exactly by column 0, eight tiles
    // and column 9. The green centre pixel has to fill 1 to 8 both ways and stay out of the black
    // border.
    ASSERT_TRUE(window.SetFrameGrid(1, 1, 1, 1));
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(frame.get(), nullptr, nullptr, false), 0);
    ASSERT_EQ(Create(10, 10), 0);
    for (int32_t y = 1; y < 9; ++y) {
        for (int32_t x = 1; x < 9; ++x) ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
    }
    EXPECT_EQ(Pixel(0, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(9, 9) & 0xFFFFFF, 0u);
}

TEST_F(TextWindowTest, KeyedPlainFrameShowsHoles) {
    // A picture without alpha: its pixels are copied opaque, its key pixels leave holes.
    auto picture = std::make_unique<ImageSurface>();
    ASSERT_EQ(picture->Create(16, 16, 32, 0), 0);
    // The alpha byte is 0, yet the window shows this colour with 0xFF: without the alpha flag that
    // byte is ignored.
    picture->FillArgbRect(0x00336699, nullptr);
    picture->SetPixel(3, 3, 0x00FF00FF);
    picture->SetColorKeyFromPixel(3, 3);
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(picture.get(), nullptr, nullptr, false), 0);
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(Pixel(3, 3) >> 24, 0u);
    EXPECT_EQ(Pixel(4, 4), 0xFF336699u);

    // A picture with alpha is copied as it is.
    auto alpha = Solid(16, 16, 0x40112233);
    alpha->SetHasAlpha(true);
    // The window exists already, so the last argument is true to have the new frame shown at once;
    // the pixel below is read without another Create.
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(alpha.get(), nullptr, nullptr, true), 0);
    EXPECT_EQ(Pixel(4, 4), 0x40112233u);
}

TEST_F(TextWindowTest, MaskedFrameTakesTheBackgroundColourAndAlpha) {
    auto mask = std::make_unique<ImageSurface>();
    ASSERT_EQ(mask->Create(20, 20, 8, 0), 0);
    mask->FillRect(255, 0, 0, nullptr, nullptr);
    // The second argument is the style 1 mask. With no picture the mask alone sets the size and
    // the background supplies the colour; mask 255 with alpha 255 comes out opaque.
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(nullptr, mask.get(), nullptr, false), 0);
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.GetWidth(), 20);
    EXPECT_EQ(window.SetBackground(1, 0x00FF0000, 255, true), 0);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(window.SetBackground(1, 0x00FF0000, 255, true), -1) << "nothing changed";
    EXPECT_EQ(window.SetBackground(1, 0x0000FF00, 255, true), 0);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u) << "a colour change keeps the alpha";

    TextWindowPart uncreated;
    // Without a window the answer is -2, but the values are stored all the same: repeating them
    // gives -1 for no change.
    EXPECT_EQ(uncreated.SetBackground(0, 0x123456, 10, true), -2);
    EXPECT_EQ(uncreated.SetBackground(0, 0x123456, 10, true), -1);
}

TEST_F(TextWindowTest, FrameHitTestIsOutsideTheTextAreaOnly) {
    auto picture = Solid(64, 48, 0xFF102030);
    picture->SetHasAlpha(true);
    // This border pixel has alpha 0x10, or 16, under the drag alpha of 128 set below, so it does
    // not count as frame.
    picture->SetPixel(1, 1, 0x10102030);
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(picture.get(), nullptr, nullptr, false), 0);
    ASSERT_EQ(Create(), 0);
    window.SetFrameDragAlpha(128);
    EXPECT_TRUE(window.HitTestFrame(2, 20));
    EXPECT_FALSE(window.HitTestFrame(1, 1)) << "alpha below the drag alpha";
    EXPECT_FALSE(window.HitTestFrame(20, 20)) << "inside the text area";
    EXPECT_FALSE(window.HitTestFrame(64, 20)) << "outside the window";
}

TEST_F(TextWindowTest, ItemOverTwoLinesHighlightsWithTwoRectangles) {
    AddToContainer();
    ASSERT_EQ(window.EnableItemMap(true, false), 0);
    ASSERT_EQ(Create(416, 200, 100, 50), 0);
    // The cursor counts from the text area, so 300 is x 308 in the window, behind the 8-pixel
    // margin; -1 leaves the line as it is.
    window.SetCursor(300, -1);
    ASSERT_EQ(window.AddItem("arg", 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x80FFFF00, nullptr, nullptr,
                             nullptr, -1, -1, -1),
              0);
    // The -1 says that 'f' began a new line, which splits the open item into one span of five
    // characters and one of three.
    EXPECT_EQ(Print("abcdefgh"), (std::vector<int>{0, 0, 0, 0, 0, -1, 0, 0}));
    window.FinishItem();
    const TextItem* item = window.Item(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->spans.size(), 2u);
    EXPECT_TRUE(window.HighlightItem(0));
    EXPECT_EQ(window.VisibleHighlightCount(), 2);
    for (size_t i = 0; i < 2; ++i) {
        const RectItem* r = window.Highlight(i);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->IsVisible());
        // Spans are kept relative to the window and highlights relative to the list, so the
        // window's position 100, 50 is added.
        EXPECT_EQ(r->GetX(), 100 + item->spans[i].x);
        EXPECT_EQ(r->GetY(), 50 + item->spans[i].y);
        EXPECT_EQ(r->GetWidth(), item->spans[i].width);
        EXPECT_EQ(r->GetOwnerList(), &list);
    }
    // First span: from x 308 - 2 over five characters and the right spacing; one pitch tall.
    EXPECT_EQ(item->spans[0].x, 306);
    EXPECT_EQ(item->spans[0].width, 5 * 12 + 2 + 2);
    EXPECT_EQ(item->spans[0].height, 28);
    // The second line starts at the left margin 8 and one pitch of 28 lower, at 8 + 28 = 36; the
    // span reaches 2 pixels further left and up.
    EXPECT_EQ(item->spans[1].x, 6);
    EXPECT_EQ(item->spans[1].y, 36 - 2);
    // The item map answers inside the spans once hover suppression is lifted.
    window.HitTest(100 + 320, 50 + 20);
    // ItemAtPoint takes window coordinates, unlike HitTest above. The first span covers x 306 to
    // 369, so 320 is in it and 200 is not.
    EXPECT_EQ(window.ItemAtPoint(320, 20), 0);
    EXPECT_EQ(window.ItemAtPoint(200, 20), -1);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

using testsupport::BmpSpec;
using testsupport::BuildBmp;

// Adds a folder of BMP files to the window fixture, so that frames can be loaded by path; the
// helpers write a picture of one value and return its path.
class FramesFromFiles : public testsupport::TextWindowTest {
protected:
    std::string Picture(const std::string& name, int w, int h, uint32_t rgb) {
        return folder.Write(name, BuildBmp(BmpSpec{24, w, h}, std::vector<uint32_t>(static_cast<size_t>(w * h), rgb)));
    }
    // An 8-bit picture stores table indexes, so entry i is made the grey i * 0x010101: a value of
    // 200 then reads as the grey 0xC8C8C8.
    std::string Mask(const std::string& name, int w, int h, uint8_t value) {
        BmpSpec spec{8, w, h};
        for (uint32_t i = 0; i < 256; ++i) spec.table.push_back(i * 0x010101u);
        return folder.Write(name, BuildBmp(spec, std::vector<uint32_t>(static_cast<size_t>(w * h), value)));
    }
    testsupport::ImageFolder folder;
};

TEST_F(FramesFromFiles, LoadFailuresReportTheirStepAndLeaveNoFrame) {
    // The table below holds pointers into these strings, so they must live as long as it does.
    const std::string picture = Picture("frame.bmp", 32, 24, 0x336699);
    const std::string mask = Mask("mask.bmp", 32, 24, 200);
    struct Case {
        const char* name;
        const char* picture;
        const char* mask1;
        const char* mask0;
        int result;
    };
    // The result tells which load failed: 2 the style 1 mask, 4 the style 0 mask, 6 a picture that
    // goes with a mask, 8 a picture alone; 1 means no file was named. In the fourth row the mask
    // itself exists, yet no half-built frame may stay behind.
    const Case cases[] = {
        {"nothing named", nullptr, nullptr, nullptr, 1},
        {"style-1 mask missing", picture.c_str(), "none.bmp", nullptr, 2},
        {"style-0 mask missing", picture.c_str(), nullptr, "none.bmp", 4},
        {"picture missing with a mask", "none.bmp", mask.c_str(), nullptr, 6},
        {"picture missing alone", "none.bmp", nullptr, nullptr, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.SetFrameImages(c.picture, c.mask1, c.mask0, false), c.result) << c.name;
        EXPECT_EQ(window.FrameImage(), nullptr) << c.name;
    }
    ASSERT_EQ(window.SetFrameImages(picture.c_str(), kFrameNoFile, nullptr, false), 0);
    ASSERT_NE(window.FrameImage(), nullptr);
    EXPECT_TRUE(window.FrameImage()->HasAlpha()) << "a picture over a mask makes a composite";
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.GetWidth(), 32);
}

TEST_F(FramesFromFiles, MaskGivesTheFrameItsShapeAndTheBackgroundAlpha) {
    const std::string mask = Mask("mask.bmp", 40, 30, 255);
    // Set before a window exists, hence -2; the colour and alpha are kept and appear once Create
    // paints the masked frame.
    ASSERT_EQ(window.SetBackground(0, 0x00FF8000, 128, false), -2);
    ASSERT_EQ(window.SetFrameImages(nullptr, nullptr, mask.c_str(), false), 0);
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.GetWidth(), 40);
    EXPECT_EQ(Pixel(20, 15) & 0xFFFFFF, 0xFF8000u);
    EXPECT_NEAR(static_cast<int>(Pixel(20, 15) >> 24), 128, 1);
    // Recreating at the frame's size keeps the window where it was.
    ASSERT_EQ(window.MoveTo(30, 40), 0);
    // The temporary path lives until the call returns. With true the existing window is remade at
    // the new frame's width of 60, without another Create.
    ASSERT_EQ(window.SetFrameImages(nullptr, nullptr, Mask("wide.bmp", 60, 30, 255).c_str(), true), 0);
    EXPECT_EQ(window.GetWidth(), 60);
    EXPECT_EQ(window.GetX(), 30);
}

TEST_F(FramesFromFiles, PicturesInTheTextAdvanceByTheirSize) {
    ASSERT_EQ(Create(), 0);
    const std::string image = Picture("icon.bmp", 10, 20, 0x00FF00);
    EXPECT_EQ(window.DrawImageAt("none.bmp", -1, -1), 2);
    // Coordinates of -1 mean the cursor, which starts at the margin 8 and moves on by the
    // picture's width of 10.
    ASSERT_EQ(window.DrawImageAt(image.c_str(), -1, -1), 0);
    EXPECT_EQ(window.CursorX(), 8 + 10);
    // Bottom-aligned on the 24-pixel line: rows 8 + 4 to 8 + 24.
    EXPECT_EQ(Pixel(9, 8 + 4) & 0xFFFFFF, 0x00FF00u);
    EXPECT_NE(Pixel(9, 8 + 3) & 0xFFFFFF, 0x00FF00u);
    window.SetCursor(380, -1);
    EXPECT_EQ(window.DrawImageAt(image.c_str(), -1, -1), -1) << "past the threshold a picture starts a new line";
    EXPECT_EQ(window.CursorX(), 8 + 10);
}

TEST_F(TextWindowTest, FrameDragMovesTheWindowWhileTheButtonIsHeld) {
    auto picture = Solid(64, 48, 0xFF102030);
    picture->SetHasAlpha(true);
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(picture.get(), nullptr, nullptr, false), 0);
    AddToContainer();
    // A size of 0 is accepted here because the frame gives the size.
    ASSERT_EQ(Create(0, 0, 100, 100), 0);
    window.SetFrameDragAlpha(1);
    // The window stands at 100, 100, so this is its point 2, 10, left of the text area and thus on
    // the frame.
    owner.MoveTo(102, 110);
    EXPECT_TRUE(window.HitTest(102, 110));
    EXPECT_EQ(owner.GetCursorShape(), 3);
    owner.MouseButton(0, true);
    owner.Poll();
    EXPECT_TRUE(window.OnMouseButton(2, 10, owner.GetMouse()));
    owner.MoveTo(150, 160);
    EXPECT_TRUE(window.HitTest(150, 160));
    // The grabbed point stays under the pointer: 150 - 2 = 148 and 160 - 10 = 150.
    EXPECT_EQ(window.GetX(), 148);
    EXPECT_EQ(window.GetY(), 150);
    owner.MouseButton(0, false);
    owner.Poll();
    // Were the drag still on, this move would take the window to x 170 - 2 = 168.
    EXPECT_FALSE(window.HitTest(170, 170)) << "released: the drag is over, the point is in the text area";
    EXPECT_EQ(window.GetX(), 148);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST_F(TextWindowTest, PositionAlphaAndPriorityCarryTheHighlights) {
    AddToContainer();
    ASSERT_EQ(window.EnableItemMap(true, false), 0);
    ASSERT_EQ(Create(416, 200, 10, 20), 0);
    ASSERT_EQ(window.AddItem("a", 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0xFF0000FF, nullptr, nullptr, nullptr,
                             -1, -1, -1),
              0);
    Print("abc");
    window.FinishItem();
    ASSERT_TRUE(window.HighlightItem(0));
    const RectItem* r = window.Highlight(0);
    ASSERT_NE(r, nullptr);
    // The distance is measured from the highlight itself, so the check after the move does not
    // depend on the margins.
    const int32_t dx = r->GetX() - 10;
    EXPECT_EQ(window.MoveTo(50, 60), 0);
    EXPECT_EQ(r->GetX(), 50 + dx);
    EXPECT_EQ(window.ApplyAlpha(77), 0);
    EXPECT_EQ(window.GetAlpha(), 77);
    EXPECT_EQ(r->GetAlpha(), 77);
    EXPECT_EQ(window.SetPriority(9, 7, false), 0);
    EXPECT_EQ(window.GetPriority(), 9);
    window.SetItemsLocked(true);
    window.SetVisible(false);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_FALSE(r->IsVisible()) << "while the items are locked the highlight follows the window";

    TextWindowPart uncreated;
    EXPECT_EQ(uncreated.MoveTo(1, 1), 1);
    EXPECT_EQ(uncreated.ApplyAlpha(1), 1);
    EXPECT_EQ(uncreated.GetAlpha(), 0);
    EXPECT_EQ(uncreated.SetPriority(1, 1, false), 1);
    EXPECT_EQ(uncreated.Recreate(10, 10), 1);
}

TEST_F(TextWindowTest, RecreateKeepsPlaceAndFonts) {
    ASSERT_EQ(Create(100, 50, 30, 40), 0);
    // Recreate takes only a size; the position, font and list must carry over from the first
    // Create.
    EXPECT_EQ(window.Recreate(200, 80), 0);
    EXPECT_EQ(window.GetWidth(), 200);
    EXPECT_EQ(window.GetX(), 30);
    EXPECT_EQ(window.MainFont(), &font);
    EXPECT_EQ(window.GetSprite().GetOwnerList(), &list);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST_F(TextWindowTest, MaskPresentWithoutFileCompositesThePictureAlone) {
    auto picture = Solid(16, 16, 0x80FF0000);
    picture->SetHasAlpha(true);
    // The constant marks the mask slot as used without supplying a mask; with no picture either
    // there is nothing to build a frame from, hence 1.
    EXPECT_EQ(window.SetFrameImagesFromSurfaces(nullptr, TextWindowPart::kFrameNoFileSurface, nullptr, false), 1)
        << "only with a picture";
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(picture.get(), TextWindowPart::kFrameNoFileSurface, nullptr, false),
              0);
    ASSERT_NE(window.FrameImage(), nullptr);
    EXPECT_NE(window.FrameImage(), picture.get()) << "a composite, not the caller's picture";
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.GetWidth(), 16);
    // The picture over a transparent background: its own colour at its own alpha.
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(static_cast<int>(Pixel(5, 5) >> 24), 0x80, 1);
}

// Margins, spacing and gaps are a script's numbers: at the ends of the 32-bit
// range the text finds no room, and nothing overflows on the way.
TEST_F(TextWindowTest, LayoutNumbersAtTheEndsOfTheRange) {
    struct Case {
        int32_t margin, spacing, gap;
        // Only margins of INT32_MAX are expected to leave no room, which PutChar reports as 1 for
        // the very first character.
        bool room;  // for the first character
    } cases[] = {
        {INT32_MAX, 0, 0, false},
        {INT32_MIN, 0, 0, true},
        {0, INT32_MAX, 0, true},
        {0, INT32_MIN, 0, true},
        {0, 0, INT32_MAX, true},
        {0, 0, INT32_MIN, true},
        {INT32_MIN, INT32_MAX, INT32_MIN, true},
    };
    ASSERT_EQ(Create(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.margin << "," << c.spacing << "," << c.gap);
        window.SetTextRect(c.margin, c.margin, c.margin, c.margin, false);
        window.SetSpacing(c.spacing, c.spacing, c.spacing, c.spacing, false);
        window.SetLineGap(c.gap);
        // The round before left the cursor near the limit, so the page is cleared before this
        // round's first character is judged.
        window.ClearPage(true);
        EXPECT_EQ(Print("aaaa\naaaa\naaaa").front(), c.room ? 0 : 1);
        // The results are not looked at here; the point is to run the cursor sums at their limit,
        // where a signed overflow would be undefined behaviour.
        window.SetCursor(INT32_MAX, INT32_MAX);
        Print("aa");
    }
}

}  // namespace
}  // namespace pmk
