#include <gtest/gtest.h>

#include <memory>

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
    ASSERT_EQ(Create(300, 200), 0);
    EXPECT_EQ(window.GetWidth(), 64);
    EXPECT_EQ(window.GetHeight(), 48);
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 16, 16)) << "a grid comes before the frame";
}

TEST_F(TextWindowTest, GridRefusesEmptyTilesAndFramesSmallerThanIt) {
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 16, 0));
    EXPECT_FALSE(window.SetFrameGrid(8, 8, 0, 16));
    ASSERT_TRUE(window.SetFrameGrid(8, 8, 16, 16));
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
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(alpha.get(), nullptr, nullptr, true), 0);
    EXPECT_EQ(Pixel(4, 4), 0x40112233u);
}

TEST_F(TextWindowTest, MaskedFrameTakesTheBackgroundColourAndAlpha) {
    auto mask = std::make_unique<ImageSurface>();
    ASSERT_EQ(mask->Create(20, 20, 8, 0), 0);
    mask->FillRect(255, 0, 0, nullptr, nullptr);
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(nullptr, mask.get(), nullptr, false), 0);
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.GetWidth(), 20);
    EXPECT_EQ(window.SetBackground(1, 0x00FF0000, 255, true), 0);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(window.SetBackground(1, 0x00FF0000, 255, true), -1) << "nothing changed";
    EXPECT_EQ(window.SetBackground(1, 0x0000FF00, 255, true), 0);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u) << "a colour change keeps the alpha";

    TextWindowPart uncreated;
    EXPECT_EQ(uncreated.SetBackground(0, 0x123456, 10, true), -2);
    EXPECT_EQ(uncreated.SetBackground(0, 0x123456, 10, true), -1);
}

TEST_F(TextWindowTest, FrameHitTestIsOutsideTheTextAreaOnly) {
    auto picture = Solid(64, 48, 0xFF102030);
    picture->SetHasAlpha(true);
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
    window.SetCursor(300, -1);
    ASSERT_EQ(window.AddItem("arg", 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x80FFFF00, nullptr, nullptr,
                             nullptr, -1, -1, -1),
              0);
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
        EXPECT_EQ(r->GetX(), 100 + item->spans[i].x);
        EXPECT_EQ(r->GetY(), 50 + item->spans[i].y);
        EXPECT_EQ(r->GetWidth(), item->spans[i].width);
        EXPECT_EQ(r->GetOwnerList(), &list);
    }
    // First span: from x 308 - 2 over five characters and the right spacing; one pitch tall.
    EXPECT_EQ(item->spans[0].x, 306);
    EXPECT_EQ(item->spans[0].width, 5 * 12 + 2 + 2);
    EXPECT_EQ(item->spans[0].height, 28);
    EXPECT_EQ(item->spans[1].x, 6);
    EXPECT_EQ(item->spans[1].y, 36 - 2);
    // The item map answers inside the spans once hover suppression is lifted.
    window.HitTest(100 + 320, 50 + 20);
    EXPECT_EQ(window.ItemAtPoint(320, 20), 0);
    EXPECT_EQ(window.ItemAtPoint(200, 20), -1);
}

}  // namespace
}  // namespace pmk
