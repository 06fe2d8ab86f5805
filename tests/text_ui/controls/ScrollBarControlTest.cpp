/*
 * Tests a scroll bar made of a track, a movable thumb and two arrow buttons, either drawn from
 * colours or loaded from images. SetRange turns a length, a total and a visible amount into the
 * thumb's size and travel, and all later input maps between positions and pixel offsets within
 * that travel. Mouse and key input reaches the bar through a scripted container, while a listener
 * records position changes and attempts to pass an end. Repeat timing runs on a manual clock, so
 * the tests step it by hand. Two tests at the end check the static drawing helpers alone.
 */
#include "text_ui/controls/ScrollBarControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/Kernels.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;
using Sound = ScriptedUiContainer::Sound;

// Keeps the whole sequence of positions, so a test comparing it also catches a notification that
// should not have been sent.
struct RecordingListener : ScrollListener {
    void OnActivated(ImageControlBase*, int32_t position) override { positions.push_back(position); }
    void OnLimit(ImageControlBase*) override { ++limits; }
    std::vector<int32_t> positions;
    int limits = 0;
};

// A vertical drawn bar at (0, 0), 16 wide, 200 long: arrows at 0-15 and
// 184-199, the track from 16 to 183.
class ScrollBarControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // The recording library has to be installed before Create, which draws the thumb and the
        // arrows.
        ASSERT_TRUE(library.Installed());
        ASSERT_EQ(bar.Create(&list, 0, 0, 0, true, 16, 0x00D4D0C8, 0x00808080, 0x400080FF, 0x40FF8000, 0, 2), 0);
        bar.SetListener(&listener);
    }
    // Fixes the outer length at 200 and stores the return code in result, so that a test can
    // assert on it. Calling it again replaces the range and position of the same bar.
    void Range(int32_t total, int32_t visible, int32_t position = 0, int32_t minThumb = 0) {
        result = bar.SetRange(200, total, visible, position, 0, minThumb);
    }

    testsupport::RecordingTvpgl library;
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    ScriptedUiContainer box;
    DrawList list;
    ScrollBarControl bar;
    RecordingListener listener;
    int result = 0;
};

TEST_F(ScrollBarControlTest, ThumbGeometry) {
    Range(100, 25);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(bar.GetHeight(), 168);
    EXPECT_EQ(bar.GetWidth(), 16);
    // Two 16-pixel arrows leave a track of 200 - 32 = 168. The thumb takes the visible share, 168
    // * 25 / 100 = 42, which leaves 126 pixels of travel for the 100 - 25 = 75 positions.
    EXPECT_EQ(bar.GetThumbLength(), 42);
    EXPECT_EQ(bar.GetThumbTravel(), 126);
    EXPECT_EQ(bar.GetRange(), 75);
    EXPECT_EQ(bar.GetThumbImage().GetHeight(), 42);
    EXPECT_EQ(bar.SetScrollPos(30), 0);
    // 126 * 30 / 75 = 50.4, rounded down. The sprite adds the 16 pixels of the first arrow.
    EXPECT_EQ(bar.GetThumbOffset(), 50);
    EXPECT_EQ(bar.GetThumbSprite().GetY(), 16 + 50);
    // Setting the current position returns -1 and sends no notification. A value past the end is
    // clamped to 75 and still counts as a change, so the listener sees just 30 and 75.
    EXPECT_EQ(bar.SetScrollPos(30), -1);
    EXPECT_EQ(bar.SetScrollPos(500), 0);
    EXPECT_EQ(bar.GetPosition(), 75);
    EXPECT_EQ(listener.positions, (std::vector<int32_t>{30, 75}));
    EXPECT_TRUE(bar.IsEnabled());
}

TEST_F(ScrollBarControlTest, DrawnThumbIsABevelStretchedBetweenItsCaps) {
    Range(100, 25);
    ASSERT_EQ(result, 0);
    const uint32_t face = 0x00D4D0C8;
    const uint32_t light = ShadeColorFactor(face, 3);
    const uint32_t dark1 = ShadeColorShift(face, -1);
    const uint32_t dark2 = ShadeColorShift(face, -2);
    ImageSurface ref;  // the hover colour over the face, as the fill blends it
    ASSERT_EQ(ref.Create(1, 1, 32, 0), 0);
    ref.FillArgbRect(face, nullptr);
    // The hover colour 0x400080FF split into its parts: red 0x00, green 0x80, blue 0xFF, alpha
    // 0x40. Taking the expected pixel from the same blend avoids repeating its rounding here.
    ref.FillBlendRect(0x00, 0x80, 0xFF, 0x40, nullptr);
    const ImageSurface& thumb = bar.GetThumbImage();
    ASSERT_EQ(thumb.GetWidth(), 48);  // three 16-pixel frames side by side
    ASSERT_EQ(thumb.GetHeight(), 42);
    struct Case {
        int32_t x, y;
        uint32_t expected;
        const char* what;
    };
    // The samples fall on the places where lines meet. At x = 15 the right line wins over the top
    // line, and rows 40 and 41 are the last two of the 42, where the end cap holds its inner and
    // outer bottom lines. Adding 16 to x reaches the hover frame, whose edge lines are not tinted.
    const Case cases[] = {
        {0, 0, light, "start cap: top line"},
        {14, 0, light, "top line's last pixel"},
        {15, 0, dark2, "right line"},
        {0, 20, light, "middle: left line"},
        {7, 20, face, "middle: face"},
        {14, 20, dark1, "middle: inner right line"},
        {15, 20, dark2, "middle: right line"},
        {7, 40, dark1, "end cap: inner bottom line"},
        {0, 40, light, "end cap: left line"},
        {7, 41, dark2, "end cap: bottom line"},
        {16 + 7, 20, ref.GetPixel(0, 0), "hover frame: tinted face"},
        {16 + 14, 20, dark1, "hover frame: inner right line"},
    };
    for (const Case& c : cases) EXPECT_EQ(thumb.GetPixel(c.x, c.y), c.expected) << c.what;
    ASSERT_NE(bar.GetTrackSprite(), nullptr);
    EXPECT_EQ(bar.GetTrackSprite()->GetSourceRect().Height(), 168);
}

TEST_F(ScrollBarControlTest, ContentThatFitsHasNoThumb) {
    Range(100, 100);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(bar.IsEnabled());
    EXPECT_FALSE(bar.GetThumbSprite().IsVisible());
    // -1 stands for no position at all. Setters then refuse with 1, while Step returns -1 and
    // reports a limit to the listener.
    EXPECT_EQ(bar.GetPosition(), -1);
    EXPECT_EQ(bar.SetScrollPos(3), 1);
    EXPECT_EQ(bar.SetThumbOffset(3), 1);
    EXPECT_EQ(bar.Step(true), -1);
    EXPECT_EQ(listener.limits, 1);
    EXPECT_EQ(bar.SetRange(200, 0, 1, 0, 0, 0), 1) << "total 0";
    ScrollBarControl none;
    EXPECT_EQ(none.SetRange(200, 10, 1, 0, 0, 0), 1) << "not created";
}

TEST_F(ScrollBarControlTest, SmallestThumbIsOnePixelBetweenItsCaps) {
    Range(10000, 1);
    ASSERT_EQ(result, 0);
    // The share, 168 * 1 / 10000, rounds down to 0, so the minimum applies: one middle pixel plus
    // the caps, 4 in all. The travel is 168 - 4 = 164.
    EXPECT_EQ(bar.GetThumbLength(), 4);
    EXPECT_EQ(bar.GetThumbTravel(), 164);
}

TEST_F(ScrollBarControlTest, HoldingOnTheTrackPagesUntilTheThumbReachesTheCursor) {
    // The second start lies 300 ms before 2^32, so a 32-bit tick count wraps during the first wait
    // of 500 ms. The delays have to come out the same on both sides of the wrap.
    for (uint64_t start : {uint64_t{1000}, uint64_t{0x100000000ull - 300}}) {
        SCOPED_TRACE(start);
        ScriptedUiContainer root;
        ScrollBarControl b;
        ASSERT_EQ(b.Create(&list, 0, 0, 0, true, 16, 0x00D4D0C8, 0x00808080, 0x400080FF, 0x40FF8000, 0, 0), 0);
        ASSERT_EQ(b.SetRange(200, 100, 25, 0, 0, 0), 0);
        ASSERT_EQ(b.AddToContainer(&root, -1), 0);
        clock.SetMs(start);
        root.MoveTo(8, 170);  // below the thumb (16 to 57)
        // The container's time stays at 0 throughout: the repeat delays are measured on the manual
        // clock alone.
        root.Update(0);
        EXPECT_EQ(b.GetTrackState(), 1);
        root.MouseButton(0, true);
        root.Update(0);
        EXPECT_EQ(b.GetThumbOffset(), 42) << "one page at once";
        EXPECT_EQ(b.GetTrackState(), 2);
        clock.AdvanceMs(499);
        root.Update(0);
        EXPECT_EQ(b.GetThumbOffset(), 42);
        clock.AdvanceMs(1);
        root.Update(0);
        EXPECT_EQ(b.GetThumbOffset(), 84) << "again after 500 ms";
        clock.AdvanceMs(99);
        root.Update(0);
        EXPECT_EQ(b.GetThumbOffset(), 84);
        clock.AdvanceMs(1);
        root.Update(0);
        // Each page moves the thumb by its own length, 42. At offset 126 it covers 142 to 183 and
        // so contains the cursor at 170, which ends the paging although the button is still down.
        EXPECT_EQ(b.GetThumbOffset(), 126) << "then every 100 ms";
        EXPECT_EQ(b.GetTrackState(), 1) << "the thumb reached the cursor: hover again";
        clock.AdvanceMs(100);
        root.Update(0);
        EXPECT_EQ(b.GetThumbOffset(), 126);
        EXPECT_EQ(root.sounds, (std::vector<Sound>{{"", -3}, {"", -4}, {"", -4}}));
    }
}

TEST_F(ScrollBarControlTest, DraggingTheThumbClamps) {
    Range(100, 25);
    ASSERT_EQ(bar.AddToContainer(&box, -1), 0);
    box.MoveTo(8, 20);  // on the thumb
    box.Update(0);
    box.MouseButton(0, true);
    box.Update(0);
    EXPECT_TRUE(box.HasCapture());
    box.MoveTo(8, 60);
    box.Update(0);
    // The cursor went from 20 to 60, so the thumb follows by 40. The offset comes from the
    // distance moved, not from where on the thumb it was gripped.
    EXPECT_EQ(bar.GetThumbOffset(), 40);
    box.MoveTo(300, 400);  // far past the end, off the bar: the capture keeps it
    box.Update(0);
    EXPECT_EQ(bar.GetThumbOffset(), 126);
    box.MoveTo(8, 410);  // further: nothing moves, so the anchor stays at 400
    box.Update(0);
    EXPECT_EQ(bar.GetThumbOffset(), 126);
    box.MoveTo(8, 390);
    box.Update(0);
    // The move to 400 was clamped but did shift the thumb, so the anchor followed to 400. The move
    // to 410 shifted nothing and left it there, hence 126 - 10 = 116.
    EXPECT_EQ(bar.GetThumbOffset(), 116) << "10 back from the anchor at 400";
    box.MoveTo(8, 0);
    box.Update(0);
    EXPECT_EQ(bar.GetThumbOffset(), 0);
    box.MouseButton(0, false);
    box.Update(0);
    EXPECT_FALSE(box.HasCapture());
}

TEST_F(ScrollBarControlTest, ArrowStepsByPositionsPixelsOrOne) {
    struct Case {
        int32_t step;
        int32_t position;  // after one click of arrow 2 from position 10
        int32_t offset;
    };
    // Position 10 sits at offset 126 * 10 / 75 = 16. A step of 3 counts positions: 13, at offset
    // 21. A step of -5 counts pixels: offset 16 + 5 = 21, which maps back to 21 * 75 / 126 = 12. A
    // step of 0 means one position: 11, at offset 18.
    for (Case c : {Case{3, 13, 21}, Case{-5, 12, 21}, Case{0, 11, 18}}) {
        SCOPED_TRACE(c.step);
        Range(100, 25, 10);
        ASSERT_EQ(bar.GetThumbOffset(), 16);
        bar.SetStep(c.step);
        bar.GetArrowButton(2)->Click();
        EXPECT_EQ(bar.GetPosition(), c.position);
        EXPECT_EQ(bar.GetThumbOffset(), c.offset);
    }
    Range(100, 25, 75);
    bar.SetStep(0);
    // Cleared so that the count covers only the click below, which starts at the last position and
    // so reports a limit instead of moving.
    listener.limits = 0;
    bar.GetArrowButton(2)->Click();
    EXPECT_EQ(bar.GetPosition(), 75);
    EXPECT_EQ(listener.limits, 1);
}

// An arrow is enabled only while there is room to move its way, so each position change has to
// refresh both of them.
TEST_F(ScrollBarControlTest, ArrowsAreDisabledAtTheEnds) {
    Range(100, 25, 0);
    EXPECT_FALSE(bar.GetArrowButton(1)->IsEnabled());
    EXPECT_TRUE(bar.GetArrowButton(2)->IsEnabled());
    bar.SetScrollPos(40);
    EXPECT_TRUE(bar.GetArrowButton(1)->IsEnabled());
    EXPECT_TRUE(bar.GetArrowButton(2)->IsEnabled());
    bar.SetScrollPos(75);
    EXPECT_TRUE(bar.GetArrowButton(1)->IsEnabled());
    EXPECT_FALSE(bar.GetArrowButton(2)->IsEnabled());
}

TEST_F(ScrollBarControlTest, ArrowFiresOnThePressAndRepeatsWhileHeld) {
    Range(100, 25, 10);
    ASSERT_EQ(bar.AddToContainer(&box, -1), 0);
    box.MoveTo(8, 190);  // arrow 2
    box.Update(0);
    // The arrow acts on the press itself and doesn't wait for the release. While held it repeats
    // after 500 ms and then every 100 ms, as the track does; after the release, another 100 ms
    // changes nothing.
    box.MouseButton(0, true);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 11);
    clock.AdvanceMs(499);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 11);
    clock.AdvanceMs(1);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 12);
    clock.AdvanceMs(100);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 13);
    box.MouseButton(0, false);
    box.Update(0);
    clock.AdvanceMs(100);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 13);
}

// Arrow 1, the track and arrow 2 follow each other along the bar, across neither.
TEST_F(ScrollBarControlTest, ArrowsSitAtBothEndsOfTheTrack) {
    struct Case {
        bool vertical;
        int32_t x, y;  // where the bar goes after creation
        int32_t trackX, trackY, arrow2X, arrow2Y;
    } cases[] = {
        {true, 5, 7, 5, 23, 5, 191},
        {true, 30, 40, 30, 56, 30, 224},
        {false, 5, 7, 21, 7, 189, 7},
        {false, 30, 40, 46, 40, 214, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << " at " << c.x << "," << c.y);
        ScrollBarControl b;
        ASSERT_EQ(b.Create(&list, 0, 5, 7, c.vertical, 16, 0x00D4D0C8, 0x00808080, 0x400080FF, 0x40FF8000, 0, 0), 0);
        ASSERT_EQ(b.SetRange(200, 100, 25, 0, 0, 0), 0);  // a track of 200 - 2 x 16
        b.SetPosition(c.x, c.y);
        EXPECT_EQ(b.GetArrow(1)->GetX(), c.x);
        EXPECT_EQ(b.GetArrow(1)->GetY(), c.y);
        EXPECT_EQ(b.GetTrackSprite()->GetX(), c.trackX);
        EXPECT_EQ(b.GetTrackSprite()->GetY(), c.trackY);
        EXPECT_EQ(b.GetArrow(2)->GetX(), c.arrow2X);
        EXPECT_EQ(b.GetArrow(2)->GetY(), c.arrow2Y);
    }
}

TEST_F(ScrollBarControlTest, AddToContainerKeepsTheThreeTogether) {
    testsupport::FakeUiElement a, b, c;
    for (auto* e : {&a, &b, &c}) box.AddChild(e, -1);
    // Index 2 is where arrow 1 goes; the bar and arrow 2 follow it and c is pushed to index 5.
    // Adding the bar while it is already in a container gives -1, and a null container gives 1.
    ASSERT_EQ(bar.AddToContainer(&box, 2), 0);
    ASSERT_EQ(box.ChildCount(), 6u);
    EXPECT_EQ(box.ChildAt(2), bar.GetArrow(1));
    EXPECT_EQ(box.ChildAt(3), &bar);
    EXPECT_EQ(box.ChildAt(4), bar.GetArrow(2));
    EXPECT_EQ(bar.AddToContainer(&box, 0), -1);
    EXPECT_EQ(bar.AddToContainer(nullptr, 0), 1);
    EXPECT_TRUE(bar.RemoveFromContainer());
    EXPECT_EQ(box.ChildCount(), 3u);
    EXPECT_FALSE(bar.RemoveFromContainer());
}

TEST_F(ScrollBarControlTest, KeysStepPageAndJumpToTheEnds) {
    Range(100, 25, 10);
    ASSERT_EQ(bar.AddToContainer(&box, -1), 0);
    // Keys reach the bar only through the container's focus, so it is set before the first key.
    ASSERT_EQ(box.SetFocus(&bar), 0);
    box.Press(1);
    box.Update(0);
    EXPECT_EQ(bar.GetPosition(), 11);
    box.Release(1);
    box.Key(0x23, true);  // End
    box.Update(0);
    EXPECT_EQ(bar.GetThumbOffset(), 126);
    box.Key(0x23, false);
    box.Key(0x24, true);  // Home
    box.Update(0);
    EXPECT_EQ(bar.GetThumbOffset(), 0);
}

// Bars from image files: a 24-bit strip of three 16-pixel frames side by side.
class ScrollBarImagesTest : public ScrollBarControlTest {
protected:
    // The red byte holds the frame number, 0 to 2, so the three frames differ in colour: 0x000020,
    // 0x010020 and 0x020020.
    std::string Strip(const char* name, int32_t length) {
        testsupport::BmpSpec spec;
        spec.width = 48;
        spec.height = length;
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < length; ++y)
            for (int32_t x = 0; x < 48; ++x) pixels.push_back(0x010000u * static_cast<uint32_t>(x / 16) + 0x20u);
        return folder.Write(name, testsupport::BuildBmp(spec, pixels));
    }
    // Without an arrow image the bar has no arrows, so the track is the full length given to
    // SetRange.
    int Make(ScrollBarControl& b, const std::string& thumb, int32_t startCap, int32_t endCap, const char* track = nullptr,
             const char* arrow = nullptr) {
        return b.CreateFromImages(&list, 0, 0, 0, 0, 0, thumb.c_str(), startCap, endCap, track, 0, 0, arrow, nullptr,
                                  false, true, 0, 255, -1, -1, 0);
    }
    testsupport::ImageFolder folder;
};

TEST_F(ScrollBarImagesTest, ThumbWithCapsStretchesToTheVisibleShare) {
    ScrollBarControl b;
    ASSERT_EQ(Make(b, Strip("thumb.bmp", 10), 2, 2), 0);
    ASSERT_EQ(b.SetRange(200, 100, 25, 0, 0, 0), 0);
    // The image is only 10 pixels long, but its two caps allow stretching: 200 * 25 / 100 = 50,
    // with 150 left for travel.
    EXPECT_EQ(b.GetThumbLength(), 50);
    EXPECT_EQ(b.GetThumbTravel(), 150);
    EXPECT_EQ(b.GetThumbImage().GetHeight(), 50);
    EXPECT_EQ(b.GetThumbSprite().GetSourceRect().Width(), 16);
    b.SetPartState(0, 2);
    // Frames are 16 pixels wide, so state 2 starts at 32. State 3 would start at 48, past the
    // strip, and falls back to the first frame.
    EXPECT_EQ(b.GetThumbSprite().GetSourceRect().left, 32);
    b.SetPartState(0, 3);
    EXPECT_EQ(b.GetThumbSprite().GetSourceRect().left, 0) << "no disabled frame";
}

TEST_F(ScrollBarImagesTest, ThumbWithoutCapsLongerThanTheTrackCountsAsFitting) {
    ScrollBarControl b;
    ASSERT_EQ(Make(b, Strip("long.bmp", 100), 0, 0), 0);
    // Without caps the thumb keeps its image length of 100. It can't move in a track of 80, so the
    // bar is treated as if the content fitted, although only 10 of 100 are visible. A track of 300
    // leaves 300 - 100 = 200.
    EXPECT_EQ(b.SetRange(80, 100, 10, 0, 0, 0), -1);
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_EQ(b.SetThumbOffset(5), 1);
    EXPECT_EQ(b.SetScrollPos(5), 1);
    EXPECT_EQ(b.SetRange(300, 100, 10, 0, 0, 0), 0) << "room enough for the 100-pixel thumb";
    EXPECT_EQ(b.GetThumbTravel(), 200);
}

TEST_F(ScrollBarImagesTest, CreationRefusals) {
    const std::string thumb = Strip("thumb.bmp", 10);
    ScrollBarControl b;
    EXPECT_EQ(b.CreateFromImages(&list, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr, false, true, 0,
                                 255, -1, -1, 0),
              1);
    // The code tells which image failed: 2 for the thumb, 3 for the track, 4 for the arrows.
    EXPECT_EQ(Make(b, "missing.bmp", 0, 0), 2);
    EXPECT_EQ(Make(b, thumb, 0, 0, "missing.bmp"), 3);
    EXPECT_EQ(Make(b, thumb, 0, 0, nullptr, "missing.bmp"), 4);
    // In the last attempt the thumb had loaded before the arrow image failed, so these checks show
    // that a late refusal undoes what was already set up.
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(b.GetThumbSprite().GetOwnerList(), nullptr);
    EXPECT_EQ(b.GetArrow(1), nullptr);
}

TEST(ScrollArrowButton, DrawArrowAtEvenAndOddSizes) {
    struct Case {
        const char* name;
        uint8_t direction;
        int32_t w, h;
        std::vector<std::string> rows;
    };
    // In these cases the arrow is (shorter side - 1) / 2 pixels deep: 3 for a side of 7, 2 for 6
    // or 5. With an even size there is no middle pixel, and the tip takes the one nearer the
    // start, such as column 3 of 8.
    const Case cases[] = {
        {"up, 7 x 7", 0, 7, 7, {".......", ".......", "...#...", "..###..", ".#####.", ".......", "......."}},
        {"up, 8 x 6", 0, 8, 6, {"........", "........", "...#....", "..###...", "........", "........"}},
        {"down, 7 x 7", 1, 7, 7, {".......", ".......", ".#####.", "..###..", "...#...", ".......", "......."}},
        {"left, 6 x 5", 2, 6, 5, {"......", "...#..", "..##..", "...#..", "......"}},
        {"right, 6 x 8", 3, 6, 8, {"......", "......", "..#...", "..##..", "..#...", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface s;
        // One pixel larger on each side than the rect, so that drawing above or below it shows up
        // in the border rows. Those columns and rows are cut off before the comparison.
        ASSERT_EQ(s.Create(c.w + 2, c.h + 2, 32, 0), 0);
        ScrollArrowButton::DrawArrow(&s, Rect{1, 1, 1 + c.w, 1 + c.h}, c.direction, 0x123456);
        std::vector<std::string> rows;
        for (int32_t y = 0; y < c.h + 2; ++y) {
            std::string row;
            for (int32_t x = 0; x < c.w + 2; ++x) row += s.GetPixel(x, y) == 0x123456 ? '#' : '.';
            if (y > 0 && y <= c.h) rows.push_back(row.substr(1, static_cast<size_t>(c.w)));
            if (y == 0 || y == c.h + 1) {
                EXPECT_EQ(row.find('#'), std::string::npos) << "outside the rect";
            }
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(ScrollBarStretch, MiddleRepeatsBetweenTheCaps) {
    ImageSurface source;
    ASSERT_EQ(source.Create(2, 5, 32, 0), 0);
    // Each row gets its own colour, 0x100 to 0x104, so a pixel read from the target tells which
    // source row it came from.
    for (int32_t y = 0; y < 5; ++y) source.FillArgb(0, y, 2, 1, 0x100u + static_cast<uint32_t>(y));
    struct Case {
        // The caps always take 1 + 2 = 3 rows and the middle fills the rest, starting again from
        // row 1 and cut off where the end cap begins. Length 8 leaves 5 middle rows, 1 2 1 2 1;
        // length 4 leaves one, so row 2 is dropped.
        int32_t length;
        std::vector<uint32_t> rows;
    };
    // Caps 1 and 2: row 0, then rows 1-2 repeated, then rows 3-4.
    for (const Case& c : {Case{5, {0x100, 0x101, 0x102, 0x103, 0x104}},
                          Case{8, {0x100, 0x101, 0x102, 0x101, 0x102, 0x101, 0x103, 0x104}},
                          Case{4, {0x100, 0x101, 0x103, 0x104}}}) {
        ImageSurface target;
        ASSERT_EQ(ScrollBarControl::Stretch(&target, source, 1, 2, c.length, true), 0);
        ASSERT_EQ(target.GetHeight(), c.length);
        EXPECT_EQ(target.GetWidth(), 2);
        std::vector<uint32_t> rows;
        for (int32_t y = 0; y < c.length; ++y) rows.push_back(target.GetPixel(1, y));
        EXPECT_EQ(rows, c.rows) << c.length;
    }
}

}  // namespace
}  // namespace pmk
