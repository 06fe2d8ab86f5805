/*
 * Checks a list of text rows: where the rows lie, which pictures and colours they show, and how
 * keys, mouse and direct calls decide one. Tests call Layout first, load pictures or bind results
 * where needed, and then add rows, whose sprites and images are read back through GetItem and Rgb.
 * Input tests put the view into a scripted container, where Update or Poll passes on the scripted
 * state, and read the decision from the container's clicked list. Time comes from a manual clock,
 * so delays are stepped exactly.
 */
#include "text_ui/controls/TextViewWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "framework/core/BitArray.h"
#include "framework/core/TimerResolution.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {
namespace {

using namespace testsupport;

// Rows of 'a' text in 16-pixel box glyphs; text at (10, 4) in each cell.
class TextViewTest : public ::testing::Test {
protected:
    // Runs once per test suite, those of the derived fixtures included, so the blend tables are
    // ready before a row image is drawn.
    static void SetUpTestSuite() { InitBlendTables(); }

    // Rows start at x 20 and are centred on y 240. With the defaults a row begins 34 pixels below
    // the one before, 30 of height and 4 of gap. A failed ASSERT in this helper leaves only the
    // helper, and the test goes on.
    void Layout(int32_t cellWidth = 100, int32_t cellHeight = 30, int32_t gap = 4) {
        ASSERT_EQ(view.SetLayout(&list, 5, 20, 240, cellWidth, cellHeight, gap, &font, 2), 0);
    }
    void AddRows(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(view.AddRow("aa", nullptr, false, -1, nullptr, -1, nullptr, nullptr, nullptr, nullptr), 0);
    }
    // Writes a 24-bit picture of a single colour into the test's folder and returns the name to
    // load it by. One flat colour per picture lets a single pixel tell which layer is on top.
    std::string Bmp(const char* name, int32_t w, int32_t h, uint32_t rgb) {
        return folder.Write(name, BuildBmp(BmpSpec{24, w, h}, std::vector<uint32_t>(static_cast<size_t>(w * h), rgb)));
    }
    // The alpha byte is masked off. A row's cells lie side by side in its image, so x plus the
    // cell width reads the same spot in the hover cell.
    uint32_t Rgb(int32_t row, int32_t x, int32_t y) const { return view.GetItemImage(row)->GetPixel(x, y) & 0xFFFFFF; }
    // Ends the hover suppression of newly added rows, as the mouse moving away does.
    void WakeHover() { view.HitTest(-100, -100); }

    // Members are destroyed in reverse order, so this order matters: the clock outlives scoped,
    // which was given its address, and view goes before the list, font and owner it is used with.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    RecordingTvpgl tvpgl;
    ImageFolder folder;
    DrawList list;
    BoxGlyphFont font{16};
    ScriptedUiContainer owner;
    TextViewWidget view;
};

TEST_F(TextViewTest, RowsAreCentredAndKeepTheirStep) {
    Layout();
    AddRows(3);
    // Three rows of 30 and two gaps of 4 make 98, and half of that above the centre 240 gives the
    // top at 191.
    EXPECT_EQ(view.GetHeight(), 98);
    EXPECT_EQ(view.GetY(), 191);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(view.GetItem(r)->GetY(), 191 + 34 * r);
    // MoveTo sets the top left corner and not the centre, so the first row lands exactly on y 100
    // and the others keep the step of 34.
    ASSERT_EQ(view.MoveTo(50, 100), 0);
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(view.GetItem(r)->GetX(), 50);
        EXPECT_EQ(view.GetItem(r)->GetY(), 100 + 34 * r);
    }
}

struct CellCase {
    int32_t cells;
    bool pressed;
    bool inactive;
    int result;
};

class TextViewCellTest : public TextViewTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(TextViewCellTest, CellCountsMustHoldTheLooks) {
    const CellCase& c = GetParam();
    // The picture is 40 pixels wide per cell. A count of 0 still gets one cell's width, so that
    // the file is a real picture and the count itself is what fails.
    const std::string row = Bmp("row.bmp", 40 * std::max(c.cells, 1), 20, 0x102030);
    EXPECT_EQ(view.SetImagesFromFiles(c.cells, c.pressed, c.inactive, row.c_str(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr),
              c.result);
}

// Two cells are the normal and hover looks, and the pressed and inactive looks need one more each:
// 3 suffice for one of them, 4 are needed for both. A single cell is accepted, but 0 and 5 are
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, TextViewCellTest,
                         ::testing::Values(CellCase{2, true, false, 1}, CellCase{2, false, true, 1},
                                           CellCase{3, true, true, 1}, CellCase{3, true, false, 0},
                                           CellCase{4, true, true, 0}, CellCase{0, false, false, 1},
                                           CellCase{5, false, false, 1}, CellCase{1, false, false, 0}));

// A plain TEST_F on a parameterised fixture has no parameter, so GetParam must not be called here.
TEST_F(TextViewCellTest, MissingFilesReportWhichImageFailed) {
    const std::string row = Bmp("row.bmp", 80, 20, 0x102030);
    // The code names the picture that failed: 8 for the row, 15 for the header and 22 for the
    // footer. Without a row picture at all the result is 1, the same as for a bad cell count.
    EXPECT_EQ(view.SetImagesFromFiles(2, false, false, "nothing.bmp", nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
              8);
    EXPECT_EQ(view.SetImagesFromFiles(2, false, false, row.c_str(), nullptr, nullptr, "nothing.bmp", nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
              15);
    EXPECT_EQ(view.SetImagesFromFiles(2, false, false, row.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      "nothing.bmp", nullptr, nullptr),
              22);
    EXPECT_EQ(view.SetImagesFromFiles(2, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr),
              1);
}

TEST_F(TextViewTest, HeaderAndFooterFrameTheRowsWithoutGaps) {
    const std::string row = Bmp("row.bmp", 120, 30, 0x102030);
    const std::string header = Bmp("header.bmp", 120, 10, 0x405060);
    const std::string footer = Bmp("footer.bmp", 120, 6, 0x708090);
    Layout();
    ASSERT_EQ(view.SetImagesFromFiles(2, false, false, row.c_str(), nullptr, nullptr, header.c_str(), nullptr, nullptr,
                                      footer.c_str(), nullptr, nullptr),
              0);
    AddRows(2);
    // The gap of 4 given to Layout is not counted once header and footer frame the rows, so the
    // height is 76 and not 80.
    EXPECT_EQ(view.GetHeight(), 10 + 30 + 30 + 6);
    // Index -1 is the header and the index just past the last row, 2 here, is the footer.
    EXPECT_EQ(view.GetItem(-1)->GetY(), view.GetY());
    EXPECT_EQ(view.GetItem(0)->GetY(), view.GetY() + 10);
    EXPECT_EQ(view.GetItem(1)->GetY(), view.GetY() + 40) << "no gap between framed rows";
    EXPECT_EQ(view.GetItem(2)->GetY(), view.GetY() + 70);
    EXPECT_EQ(view.GetItem(-1)->GetWidth(), 60) << "the first of two cells";
}

TEST_F(TextViewTest, MaskWithoutFileCountsAsPresent) {
    const std::string row = Bmp("row.bmp", 80, 20, 0x102030);
    Layout();
    // The argument after the row picture is its mask. With kFrameNoFile there the load still
    // succeeds and the row picture is drawn in full colour.
    ASSERT_EQ(view.SetImagesFromFiles(2, false, false, row.c_str(), kFrameNoFile, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
              0);
    AddRows(1);
    EXPECT_EQ(view.GetItemImage(0)->GetWidth(), 80);
    EXPECT_EQ(Rgb(0, 2, 2), 0x102030u) << "the picture over the background";
}

TEST_F(TextViewTest, SingleCellPictureGetsAHoverCopyInTheHoverColour) {
    const std::string row = Bmp("row.bmp", 60, 24, 0x102030);
    Layout();
    ASSERT_EQ(view.SetImagesFromFiles(1, false, false, row.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
              0);
    AddRows(1);
    const ImageSurface* image = view.GetItemImage(0);
    // The 60 pixel picture is doubled to 120 to make room for the hover copy, while the sprite
    // still shows only one cell of 60.
    ASSERT_EQ(image->GetWidth(), 120);
    EXPECT_EQ(view.GetItem(0)->GetWidth(), 60);
    // Text starts at (10, 4) in the cell and a glyph is a 16 pixel box, so (12, 8) lies inside the
    // first letter.
    EXPECT_EQ(Rgb(0, 12, 8), 0xFFFFFFu) << "normal text";
    EXPECT_EQ(Rgb(0, 60 + 12, 8), 0xFFF000u) << "hover text";
    EXPECT_EQ(Rgb(0, 2, 2), 0x102030u) << "outside the insets the picture shows";
}

TEST_F(TextViewTest, BoundAndDisabledRowsTakeTheirColours) {
    const std::string check = Bmp("check.bmp", 4, 4, 0x00FF00);
    Layout();
    ASSERT_EQ(view.LoadCheckImage(check.c_str()), 0);
    EXPECT_EQ(view.LoadCheckImage("none.bmp"), 1);
    // The picture is loaded again after the failed load, so the rest of the test does not depend
    // on what a failure leaves behind.
    ASSERT_EQ(view.LoadCheckImage(check.c_str()), 0);
    BitArray bits;
    bits.Resize(32);
    bits.Set(11, true);
    // Row r belongs to bit 10 + r, so the set bit 11 marks row 1, and row 0 with its clear bit 10
    // stays plain.
    view.BindResult(&bits, 10, nullptr);
    AddRows(2);  // row 1: bit 11
    // The third argument disables the row; as row 2 its bit is 12, which is clear, so the grey
    // comes from the flag alone.
    ASSERT_EQ(view.AddRow("aa", nullptr, true, -1, nullptr, -1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Rgb(1, 1, 1), 0x00FF00u) << "the check image";
    EXPECT_EQ(Rgb(1, 12, 8), 0x8FDFDFu);
    EXPECT_NE(Rgb(0, 1, 1), 0x00FF00u);
    EXPECT_EQ(Rgb(0, 12, 8), 0xFFFFFFu);
    EXPECT_EQ(Rgb(2, 12, 8), 0x909090u);
    EXPECT_EQ(Rgb(2, 100 + 12, 8), 0x909090u) << "grey in the hover cell too";
}

TEST_F(TextViewTest, PressedOffsetMovesTheRowAndBack) {
    Layout();
    view.SetPressedOffset(2, 2);
    AddRows(2);
    const Sprite* row = view.GetItem(1);
    // The position is copied now because row points at the live sprite, which the state change
    // moves.
    const int32_t x = row->GetX(), y = row->GetY();
    view.SetRowState(1, 2);
    EXPECT_EQ(row->GetX(), x + 2);
    EXPECT_EQ(row->GetY(), y + 2);
    // These rows have no pressed cell, so state 2 shows the cell at 100, the cell width, and only
    // the offset sets it apart from hover.
    EXPECT_EQ(row->GetSourceRect().left, 100) << "the hover cell stands for pressed";
    view.SetRowState(1, 0);
    EXPECT_EQ(row->GetX(), x);
    EXPECT_EQ(row->GetY(), y);
    // With two rows, index 2 does not exist and is refused with 1.
    EXPECT_EQ(view.SetRowState(2, 0), 1);
}

TEST_F(TextViewTest, PlainBackgroundRepaintsOnChange) {
    Layout();
    AddRows(1);
    EXPECT_EQ(view.SetBackground(1, 0, 128), -1);
    EXPECT_EQ(view.SetBackground(1, 0x123456, 200), 0);
    // The alpha 200 is 0xC8 and becomes the top byte above the colour 0x123456.
    EXPECT_EQ(view.GetItemImage(0)->GetPixel(1, 1), 0xC8123456u);
}

// --- Decisions ---------------------------------------------------------------

struct DecisionCase {
    const char* name;
    int32_t value;  // -1: the row index
    int32_t row;
    int32_t bit;
    int32_t result;
};

class ListDecisionTest : public TextViewTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ListDecisionTest, SetsTheBoundBitAndTheResult) {
    const DecisionCase& d = GetParam();
    Layout();
    owner.AddChild(&view, -1);
    BitArray bits;
    bits.Resize(64);
    // Starts at -5, a number no case expects, so a result that was never written cannot pass.
    int32_t result = -5;
    view.BindResult(&bits, 10, &result);
    for (int i = 0; i < 3; ++i) {
        // Only the row to be decided gets the case's value; the others keep -1, which stands for
        // their index.
        view.AddRow("aa", nullptr, false, i == d.row ? d.value : -1, nullptr, -1, "cmd", nullptr, nullptr, nullptr);
    }
    view.DecideItem(d.row);
    EXPECT_TRUE(bits.Test(static_cast<uint32_t>(d.bit)));
    // One bit in all, so a decision that also set the bit of the row index would fail the Value
    // case.
    EXPECT_EQ(bits.CountSet(), 1);
    EXPECT_EQ(result, d.result);
    EXPECT_TRUE(view.ItemsLocked());
}

// The bit is the bound start 10 plus the row's value: 10 + 2 = 12 when the index stands in, 10 + 7
// = 17 for the value 7, though both decide row 2.
INSTANTIATE_TEST_SUITE_P(Cases, ListDecisionTest,
                         ::testing::Values(DecisionCase{"RowIndex", -1, 2, 12, 2}, DecisionCase{"Value", 7, 2, 17, 7}),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TextViewTest, RowWithoutRecordDecidesWithOnlyTheClickSound) {
    Layout();
    owner.AddChild(&view, -1);
    BitArray bits;
    bits.Resize(32);
    int32_t result = -5;
    view.BindResult(&bits, 0, &result);
    // A row with empty text and no extras gets no record, so Item returns null for it, yet it can
    // still be selected.
    ASSERT_EQ(view.AddRow("", nullptr, false, -1, nullptr, -1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(view.Item(0), nullptr);
    EXPECT_TRUE(view.IsSelectable(0));
    view.SetUserWord(40);
    view.DecideItem(0);
    // The container receives the user word with the row index counted in: 40 for row 0. Other
    // tests set the word to 0 so that clicked holds plain row indices.
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{40});
    ASSERT_EQ(owner.sounds.size(), 1u);
    EXPECT_EQ(owner.sounds[0].number, kSoundClick);
    EXPECT_TRUE(owner.commands.empty());
    // Without a record the bound bits and the result stay untouched, as -5 shows.
    EXPECT_EQ(bits.CountSet(), 0);
    EXPECT_EQ(result, -5);
}

class ListKeyTest : public TextViewTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    // Poll has to follow the press for the action map to hold the button, and again the release,
    // so that the OnKey calls made later by Step do not see it held.
    void Decide() {
        owner.Press(kUiDecideButton);
        owner.Poll();
        view.OnKey(owner.GetActionMap());
        owner.Release(kUiDecideButton);
        owner.Poll();
    }
    // Moves the clock first and then calls OnKey with no new key, which gives the list its chance
    // to finish a delayed decision.
    void Step(uint32_t ms) {
        clock.AdvanceMs(ms);
        view.OnKey(owner.GetActionMap());
    }
};

TEST_P(ListKeyTest, PressedCellDelaysTheKeyboardDecision) {
    // The clock is set before the list sees any time. From the second start value a 32-bit
    // millisecond count is back at 0 after 51 ms, so the wrap falls inside the 100 ms wait.
    clock.SetMs(GetParam());
    const std::string row = Bmp("row.bmp", 120, 24, 0x102030);
    Layout();
    ASSERT_EQ(view.SetImagesFromFiles(3, true, false, row.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr),
              0);
    owner.AddChild(&view, -1);
    AddRows(2);
    view.SetUserWord(0);
    ASSERT_EQ(owner.SetFocus(&view), 0);
    EXPECT_EQ(view.HoverIndex(), 0);
    Decide();
    EXPECT_EQ(view.PressState(), 2);
    // Three cells in 120 pixels are 40 each, and the pressed one is the third, starting at 80.
    EXPECT_EQ(view.GetItem(0)->GetSourceRect().left, 80) << "the pressed cell";
    Step(100);
    EXPECT_TRUE(owner.clicked.empty()) << "not before 100 ms have passed";
    // At exactly 100 ms the row is still waiting; the decision comes at 101.
    Step(1);
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{0});
}

// Mid-range and just before the millisecond clock wraps.
INSTANTIATE_TEST_SUITE_P(Clocks, ListKeyTest, ::testing::Values(uint64_t{5000}, uint64_t{0xFFFFFFFFull - 50}));

TEST_F(ListKeyTest, WithoutPressedCellTheKeyDecidesAtOnce) {
    Layout();
    owner.AddChild(&view, -1);
    AddRows(2);
    view.SetUserWord(0);
    owner.SetFocus(&view);
    // No Step follows: with no pressed cell to show, the decision is made inside the OnKey call
    // itself.
    Decide();
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{0});
}

TEST_F(ListKeyTest, PreviousWrapsPastDisabledRows) {
    Layout();
    owner.AddChild(&view, -1);
    AddRows(2);
    ASSERT_EQ(view.AddRow("aa", nullptr, true, -1, nullptr, -1, nullptr, nullptr, nullptr, nullptr), 0);
    owner.SetFocus(&view);
    EXPECT_EQ(view.HoverIndex(), 0);
    // Up from row 0 wraps to the last row, 2, which is disabled, so the search goes on upward and
    // ends on row 1.
    owner.Press(kUiUp);
    owner.Poll();
    EXPECT_TRUE(view.OnKey(owner.GetActionMap()));
    EXPECT_EQ(view.HoverIndex(), 1) << "the disabled last row is skipped";
    EXPECT_EQ(view.GetItem(0)->GetSourceRect().left, 0) << "the row left behind shows its normal cell";
    EXPECT_EQ(view.GetItem(1)->GetSourceRect().left, 100);
}

TEST_F(TextViewTest, MouseDecidesOnRelease) {
    Layout();
    owner.AddChild(&view, -1);
    AddRows(2);  // 64 high, centred on 240: from y 208
    view.SetUserWord(0);
    // Row 1 starts 34 pixels below the top, so 44 lies 10 pixels inside it, clear of the gap and
    // the inset.
    owner.MoveTo(50, 208 + 44);  // row 1
    owner.Update(NowMs());
    EXPECT_EQ(view.HoverIndex(), 1);
    owner.MouseButton(0, true);
    owner.Update(NowMs());
    EXPECT_EQ(view.PressState(), 2);
    EXPECT_EQ(view.GetItem(1)->GetSourceRect().left, 100);
    EXPECT_TRUE(owner.clicked.empty()) << "not on the press";
    owner.MouseButton(0, false);
    owner.Update(NowMs());
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{1});
}

// The row a press decides is the one under the press, whatever the hover showed
// when it came: the focus lit the first row, or the hover had not been set yet.
TEST_F(TextViewTest, APressDecidesTheRowUnderItsOwnPoint) {
    struct Case {
        const char* name;
        bool focusAfterTheMove;  // the focus puts the hover on the first row under a resting pointer
        bool leaveFirst;         // the hover was dropped and the pointer has not moved since
    } cases[] = {
        {"hover moved to the first row by the focus", true, false},
        {"no hover yet", false, true},
    };
    Layout();
    owner.AddChild(&view, -1);
    view.SetUserWord(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view and one container, so rows and recorded clicks are cleared
        // first and cannot carry over into the next pass.
        view.RemoveAllRows();
        AddRows(2);  // 64 high, centred on 240: from y 208
        WakeHover();
        owner.clicked.clear();
        // The pointer may still rest on row 1 from the pass before. Going off the list first makes
        // the next move a real entry into the row.
        owner.MoveTo(50, 100);  // off the list
        owner.Update(NowMs());
        owner.MoveTo(50, 208 + 44);  // row 1
        owner.Update(NowMs());
        ASSERT_EQ(view.HoverIndex(), 1);
        if (c.focusAfterTheMove) {
            // Focus lights the first row although the pointer still rests on row 1, so hover and
            // pointer now disagree.
            ASSERT_EQ(owner.SetFocus(&view), 0);
            ASSERT_EQ(view.HoverIndex(), 0);
        }
        if (c.leaveFirst) {
            view.OnMouseLeave();
            ASSERT_EQ(view.HoverIndex(), -1);
        }
        // There is no MoveTo before the press, so the row has to be found from the press's own
        // position and not from the hover.
        owner.MouseButton(0, true);
        owner.Update(NowMs());
        owner.MouseButton(0, false);
        owner.Update(NowMs());
        EXPECT_EQ(owner.clicked, std::vector<int32_t>{1});
        EXPECT_EQ(view.HoverIndex(), 1);
        owner.SetFocus(nullptr);
    }
}

TEST_F(TextViewTest, RowsUnderThePointSkipInsetsAndGaps) {
    Layout();
    AddRows(2);
    WakeHover();
    // Points count from the view's corner. Row 0 covers y 0 to 29, and 1 and 29 fall into its
    // insets of 2; 32 is in the gap; 40 is 6 pixels into row 1, which starts at 34; x 5 is in the
    // left inset of 8; 70 is below the height of 64.
    const struct {
        int32_t x, y, row;
    } points[] = {{30, 10, 0}, {30, 1, -1}, {30, 29, -1}, {30, 32, -1}, {30, 40, 1}, {5, 10, -1}, {30, 70, -1}};
    for (const auto& p : points) EXPECT_EQ(view.ItemAtPoint(p.x, p.y), p.row) << p.x << "," << p.y;
}

// The pointer put onto a row for the player (the choice wait's glide) ends where a click takes
// that row, whichever side of it the list's cursor point lies and however wide its insets.
TEST_F(TextViewTest, TheClickPointOfARowIsOneItsClickTakes) {
    struct Case {
        const char* name;
        uint8_t style, alpha;  // a background puts the cursor point right of the text, none left of it
        int32_t left, top, right, bottom;
    } cases[] = {
        {"background, default insets", 1, 128, 8, 2, 8, 2},
        {"background, no insets", 1, 128, 0, 0, 0, 0},
        {"background, wide insets", 1, 128, 20, 6, 30, 6},
        {"no background, default insets", 0, 0, 8, 2, 8, 2},
        {"no background, wide insets", 0, 0, 30, 6, 20, 6},
    };
    Layout();
    AddRows(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetBackground(c.style, 0x203040, c.alpha);
        view.SetHighlightInsets(c.left, c.top, c.right, c.bottom);
        WakeHover();
        for (int32_t r = 0; r < 3; ++r) {
            int32_t cx = 0, cy = 0, x = 0, y = 0;
            ASSERT_TRUE(view.GetItemCursorPoint(r, &cx, &cy));
            ASSERT_TRUE(view.GetItemClickPoint(r, &x, &y));
            // The click point is given in the container's coordinates while ItemAtPoint wants the
            // view's own, so the view's position is taken off first.
            EXPECT_EQ(view.ItemAtPoint(x - view.GetX(), y - view.GetY()), r) << "row " << r << " at " << x << "," << y;
            EXPECT_EQ(y, cy) << "the row's middle is inside it already";
            // Both points are compared with the middle of the view: pulling the click point inside
            // the insets must not carry it over to the other half.
            EXPECT_EQ(x > view.GetX() + view.GetWidth() / 2, cx > view.GetX() + view.GetWidth() / 2)
                << "the point left the side of the row the cursor point is on";
        }
    }
    int32_t x = 0, y = 0;
    // Index 3 is one past the last row, and no click point is given for it.
    EXPECT_FALSE(view.GetItemClickPoint(3, &x, &y));
}

// Where the container's keyboard moves warp the pointer, each row reached by keys is the one
// under the pointer after the next update, and a click there takes it.
TEST_F(TextViewTest, AKeyboardMovePutsThePointerOnTheRow) {
    struct Case {
        const char* name;
        uint8_t style, alpha;  // a background puts the cursor point right of the text, none left of it
        int32_t left, right;
    } cases[] = {
        {"background, default insets", 1, 128, 8, 8},
        {"background, wide insets", 1, 128, 20, 30},
        {"no background, default insets", 0, 0, 8, 8},
        {"no background, wide insets", 0, 0, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own container and list, so the warps and clicks counted at the end
        // belong to this case alone.
        ScriptedUiContainer box;
        box.focusCursorMode = 1;
        TextViewWidget rows;
        ASSERT_EQ(rows.SetLayout(&list, 5, 20, 240, 100, 30, 4, &font, 2), 0);
        box.AddChild(&rows, -1);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(rows.AddRow("aa", nullptr, false, -1, nullptr, -1, nullptr, nullptr, nullptr, nullptr), 0);
        rows.SetUserWord(0);
        rows.SetBackground(c.style, 0x203040, c.alpha);
        rows.SetHighlightInsets(c.left, 2, c.right, 2);
        // The pointer starts far from the rows, so a hover on row 0 after the focus can only come
        // from the warp.
        box.MoveTo(-100, -100);
        box.Update(NowMs());
        ASSERT_EQ(box.SetFocus(&rows), 0);
        box.Update(NowMs());
        EXPECT_EQ(rows.HoverIndex(), 0) << "the focus's warp to " << box.cursor.x << "," << box.cursor.y;
        for (int32_t r = 1; r < 3; ++r) {
            box.Press(kUiDown);
            box.Update(NowMs());
            box.Release(kUiDown);
            box.Update(NowMs());
            EXPECT_EQ(rows.HoverIndex(), r) << "the key's warp to " << box.cursor.x << "," << box.cursor.y;
        }
        // One warp for the focus and one for each of the two Down keys.
        EXPECT_EQ(box.warps.size(), 3u);
        box.MoveTo(box.cursor.x, box.cursor.y);  // the device reads the warped pointer too
        box.MouseButton(0, true);
        box.Update(NowMs());
        box.MouseButton(0, false);
        box.Update(NowMs());
        EXPECT_EQ(box.clicked, std::vector<int32_t>{2});
        // rows is declared after box and therefore destroyed first, so it is taken out here and
        // box is not left with a pointer to a list that is gone.
        box.RemoveAllChildren();
    }
}

// Gaps, places and insets are a script's numbers: at the ends of the 32-bit
// range the rows keep their order and stop at the range's ends, and points
// far from the rows hit none of them.
TEST_F(TextViewTest, NumbersAtTheEndsOfTheRangeHoldThere) {
    // The step from row to row is held to the range too. With the gap INT32_MAX it is INT32_MAX
    // and not 30 more: INT32_MIN, then -1, then INT32_MAX - 1. With the gap INT32_MIN it is
    // INT32_MIN + 30, which goes from INT32_MAX to 29 and on to INT32_MIN + 59.
    struct Case {
        int32_t centreY, gap, height;
        std::vector<int32_t> ys;
        int32_t rowAtPoint;  // with insets reaching past everything
    } cases[] = {
        {INT32_MIN, INT32_MAX, INT32_MAX, {INT32_MIN, -1, INT32_MAX - 1}, 0},
        {INT32_MAX, INT32_MIN, INT32_MIN, {INT32_MAX, 29, INT32_MIN + 59}, -1},  // rows stacked upward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        ASSERT_EQ(view.SetLayout(&list, 5, INT32_MAX, c.centreY, 100, 30, c.gap, &font, 2), 0);
        AddRows(3);
        EXPECT_EQ(view.GetHeight(), c.height);
        for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(view.GetItem(r)->GetY(), c.ys[static_cast<size_t>(r)]);
        view.SetPressedOffset(INT32_MAX, INT32_MAX);
        view.SetRowState(2, 2);
        EXPECT_EQ(view.GetItem(2)->GetX(), INT32_MAX);
        // In the first case the offset runs past the range and y stops at INT32_MAX. In the second
        // the sum fits, INT32_MIN + 59 + INT32_MAX = 58, and must come out exactly.
        EXPECT_EQ(view.GetItem(2)->GetY(), c.gap > 0 ? INT32_MAX : INT32_MIN + 59 + INT32_MAX);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(view.GetItemCursorPoint(2, &x, &y));
        // The point has to stay within 8 of the range's end; a sum that wrapped round would be
        // negative.
        EXPECT_GE(x, INT32_MAX - 8);
        // Negative insets widen a row's area instead of narrowing it, here as far as the range
        // allows.
        view.SetHighlightInsets(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
        WakeHover();
        EXPECT_EQ(view.ItemAtPoint(10, 10), c.rowAtPoint);
        // The view is shared by both passes, so insets and pressed offset go back to 0 before the
        // next layout.
        view.SetHighlightInsets(0, 0, 0, 0);
        view.SetPressedOffset(0, 0);
    }
}

}  // namespace
}  // namespace pmk
