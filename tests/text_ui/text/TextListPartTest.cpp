/*
 * Exercises the clickable items of a text window and the tables that decide where a line may
 * break. The item tests put a 416 by 200 window at (100, 50) in a scripted container, print text
 * while an item is open, then drive it by mouse, keys or direct calls. What follows is read back
 * from the container's records of clicks, sounds, commands and pointer warps. HitTest and the
 * pointer use container coordinates, while spans, ItemAtPoint and OnMouseMove use window
 * coordinates. The table tests need no window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "tests/text_ui/text/TextWindowFixture.h"
#include "text_ui/text/LineBreakTables.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;
using Sound = ScriptedUiContainer::Sound;

class TextItems : public testsupport::TextWindowTest {
protected:
    // AddItem returns 1 while the item map is off, so tests that add items rely on the map being
    // turned on here.
    void SetUp() override {
        AddToContainer();
        ASSERT_EQ(window.EnableItemMap(true, false), 0);
        ASSERT_EQ(Create(416, 200, 100, 50), 0);
    }
    // An item printed as text on its own line, finished; its first span's window point.
    void AddPrinted(const char* text, const char* clickSound = nullptr, int32_t clickNumber = -1,
                    const char* command = nullptr) {
        // The text has to be printed while the item is open, since that is what gives the item its
        // spans. FinishItem then makes it selectable, and NextLine keeps the next item off this
        // row. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(window.AddItem("a", 0, command, nullptr, nullptr, nullptr, nullptr, 0x80FFFFFF, clickSound, nullptr,
                                 nullptr, clickNumber, -1, -1),
                  0);
        Print(text);
        window.FinishItem();
        window.NextLine();
    }
    // Moves the mouse far enough to lift hover suppression, then over item n's first span.
    void Hover(int32_t n) {
        // The point (1000, 1000) is outside the window, so this counts as movement without
        // touching an item.
        window.HitTest(1000, 1000);
        const TextItemSpan& s = window.Item(n)->spans.front();
        window.OnMouseMove(s.x + 4, s.y + 4);
    }
};

TEST_F(TextItems, AddItemRefusedWithTheMapOffOrAnItemOpen) {
    EXPECT_EQ(window.AddItem(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1,
                             -1, -1),
              0);
    // The item from the first call is still open, so a second one is refused with 1.
    EXPECT_EQ(window.AddItem(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1,
                             -1, -1),
              1);
    window.FinishItem();
    // The repaint empties the item list, and FinishItem has closed the item, so the next refusal
    // comes from the map being off.
    ASSERT_EQ(window.EnableItemMap(false, true), 0);
    EXPECT_EQ(window.AddItem(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1,
                             -1, -1),
              1);
    EXPECT_EQ(window.ItemCount(), 0) << "the repaint cleared the items";
}

TEST_F(TextItems, OpenItemIsNeverHoveredMovedToOrDecided) {
    ASSERT_EQ(window.AddItem("x", 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1, -1,
                             -1),
              0);
    Print("abc");
    window.EndItemSpan();  // the span is in the map, the item still open
    const TextItemSpan s = window.Item(0)->spans.front();
    // The same point is given first in container and then in window coordinates. ItemAtPoint finds
    // item 0 because its span is already marked, but hit test, hover, move, highlight and decision
    // all turn it down until FinishItem has run.
    EXPECT_FALSE(window.HitTest(100 + s.x + 4, 50 + s.y + 4));
    EXPECT_EQ(window.ItemAtPoint(s.x + 4, s.y + 4), 0);
    window.OnMouseMove(s.x + 4, s.y + 4);
    EXPECT_EQ(window.HoverIndex(), -1);
    EXPECT_FALSE(window.MoveToItem(0));
    EXPECT_FALSE(window.DecideItem(0));
    EXPECT_FALSE(window.HighlightItem(0));
    EXPECT_TRUE(owner.sounds.empty());
}

TEST_F(TextItems, HoverSuppressionLiftsAtFourPixels) {
    owner.MoveTo(50, 50);  // where the mouse rests when the item is finished
    struct Case {
        int32_t dx, dy;
        bool lifted;
    };
    // Each axis is measured by itself: a move of (3, 3) is about 4.2 pixels long and still lifts
    // nothing, while (4, 0) and (0, -4) do. Clearing and printing again gives every case a fresh,
    // suppressed item. While suppressed, ItemAtPoint answers -1 even inside the span.
    for (const Case& c : {Case{3, 3, false}, Case{-3, 0, false}, Case{4, 0, true}, Case{0, -4, true}}) {
        window.ClearPage(true);
        AddPrinted("abc");
        const TextItemSpan s = window.Item(0)->spans.front();
        window.HitTest(50 + c.dx, 50 + c.dy);
        EXPECT_EQ(!window.IsHoverSuppressed(), c.lifted) << c.dx << "," << c.dy;
        EXPECT_EQ(window.ItemAtPoint(s.x + 4, s.y + 4), c.lifted ? 0 : -1) << c.dx << "," << c.dy;
    }
}

// Items that come up under a resting pointer: a press made on one after it came
// decides it without a move; a press the device took before it came never does.
TEST_F(TextItems, APressOnAnItemUnderARestingPointerDecidesItButNotAPressFromBefore) {
    window.SetUserWord(10);
    AddPrinted("abc");
    const TextItemSpan s = window.Item(0)->spans.front();
    // The first item only serves to learn where one lands. ClearPage sends the cursor home, so the
    // item printed in each case covers the same spot and the pointer can rest there before the
    // item exists.
    const int32_t x = 100 + s.x + 4, y = 50 + s.y + 4;
    struct Case {
        const char* name;
        bool pressedBefore;  // the button went down, and was polled, before the item came
        bool updateInTheSamePoll;  // the item's first update runs before the next poll
    };
    for (const Case& c : {Case{"resting pointer", false, false}, Case{"held from before", true, false},
                          Case{"polled just before the item came", true, true}}) {
        SCOPED_TRACE(c.name);
        window.ClearPage(true);
        owner.ClearRecords();
        owner.MoveTo(x, y);
        owner.Update(1000);
        if (c.pressedBefore) {
            owner.MouseButton(0, true);
            owner.Poll();
        }
        AddPrinted("abc");
        // The base class Update runs without a new poll, so the item's first update still sees the
        // press that was polled before the item came.
        c.updateInTheSamePoll ? owner.UiContainer::Update(1010) : owner.Update(1010);
        owner.Update(1020);
        EXPECT_TRUE(owner.clicked.empty()) << "a press from before the item decided it";
        // The release must be seen by an update before the button goes down again, or there would
        // be no new press. The single 10 expected below is the user word 10 plus item 0.
        owner.MouseButton(0, false);
        owner.Update(1030);
        owner.MouseButton(0, true);
        owner.Update(1040);
        owner.MouseButton(0, false);
        owner.Update(1050);
        EXPECT_EQ(owner.clicked, (std::vector<int32_t>{10})) << "the press on the item under the resting pointer";
    }
}

TEST_F(TextItems, DecisionReportsUserWordPlusItemAndPlaysSounds) {
    int32_t clicked = 0;
    ASSERT_EQ(window.AddItem("arg", 3, "cmd", "hint", &clicked, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1, -1,
                             -1),
              0);
    Print("a");
    window.FinishItem();
    AddPrinted("b");
    AddPrinted("c", "bell", 7);
    window.SetUserWord(10);
    // The click number is 10 + 2 = 12. Deciding also locks the items, so they have to be unlocked
    // before another decision.
    EXPECT_TRUE(window.DecideItem(2));
    EXPECT_EQ(owner.clicked, (std::vector<int32_t>{12}));
    EXPECT_EQ(owner.sounds, (std::vector<Sound>{{"bell", 0}})) << "a named sound plays with number 0";
    EXPECT_TRUE(window.AreItemsLocked());
    window.SetItemsLocked(false);
    owner.ClearRecords();
    // This item has no sound of its own, so the unnamed sound -4 plays. The int it was added with
    // becomes 1, and its command goes out with the item's text and number, "arg" and 3.
    EXPECT_TRUE(window.DecideItem(0));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(owner.sounds, (std::vector<Sound>{{"", -4}}));
    EXPECT_EQ(owner.commands, (std::vector<ScriptedUiContainer::Command>{{"cmd", "arg", 3}}));
    EXPECT_FALSE(window.DecideItem(7)) << "a stale index decides nothing";
    // A user word of -1 turns the click report off: the decision succeeds, but no sum such as -1 +
    // 1 = 0 is recorded.
    window.SetUserWord(-1);
    owner.ClearRecords();
    window.SetItemsLocked(false);
    EXPECT_TRUE(window.DecideItem(1));
    EXPECT_TRUE(owner.clicked.empty());

    owner.ClearRecords();
    window.SetItemsLocked(false);
    // Entering an item plays -3 and leaving it plays -2, so going from item 1 to item 0 adds -2
    // and -3 after the first -3.
    Hover(1);
    EXPECT_EQ(window.HoverIndex(), 1);
    Hover(0);
    EXPECT_EQ(owner.sounds, (std::vector<Sound>{{"", -3}, {"", -2}, {"", -3}}));
    EXPECT_STREQ(window.GetHintText(), "hint");
}

TEST_F(TextItems, KeyboardMovesWrapBothWays) {
    AddPrinted("a");
    AddPrinted("b");
    AddPrinted("c");
    // The window is the only element: the container has nowhere else to send the focus.
    owner.Press(1);  // down: next
    // Nothing is hovered yet, so "next" goes from -1 to item 0. The Release and Poll after each
    // press let the next Press count as a new one.
    owner.Poll();
    EXPECT_TRUE(window.OnKey(owner.GetActionMap()));
    EXPECT_EQ(window.HoverIndex(), 0);
    owner.Release(1);
    owner.Poll();
    EXPECT_TRUE(window.MoveToItem(2));
    owner.Press(1);
    owner.Poll();
    EXPECT_TRUE(window.OnKey(owner.GetActionMap()));
    EXPECT_EQ(window.HoverIndex(), 0) << "next on the last item wraps to the first";
    owner.Release(1);
    owner.Poll();
    owner.Press(0);  // up: previous
    owner.Poll();
    EXPECT_TRUE(window.OnKey(owner.GetActionMap()));
    EXPECT_EQ(window.HoverIndex(), 2) << "previous on the first item wraps to the last";
    owner.Release(0);
    owner.Poll();
    // Action 4 locks the items, just as a direct DecideItem does.
    owner.Press(4);
    owner.Poll();
    EXPECT_TRUE(window.OnKey(owner.GetActionMap()));
    EXPECT_TRUE(window.AreItemsLocked());
    EXPECT_FALSE(window.OnKey(owner.GetActionMap())) << "locked items take no keys";
}

TEST_F(TextItems, ItemsPastTheMapsRangeAreNotMarked) {
    // The map marks a point with the item's index plus 1, in a byte. Item 254 gets 255, the
    // largest value that fits. Item 256 would need 257, whose low byte is 1, the mark of item 0,
    // so it must be left unmarked.
    for (int i = 0; i < 257; ++i) {
        ASSERT_EQ(window.AddItem(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                 -1, -1, -1),
                  0);
        if (i == 254 || i == 255 || i == 256) {
            window.ClearPage(false);
            // The rows start at 0, 30 and 60. With the 8-pixel margin their tops are 8, 38 and 68,
            // so the points at y 12, 42 and 72 each lie 4 pixels inside. ClearPage(false) must
            // keep items and marks, as item 254 is still found after two more calls.
            window.SetCursor(0, (i - 254) * 30);
            Print("abc");
        }
        window.FinishItem();
    }
    window.HitTest(1000, 1000);
    EXPECT_EQ(window.ItemAtPoint(12, 12), 254);
    EXPECT_EQ(window.ItemAtPoint(12, 42), -1) << "item 255 would need the value 256";
    EXPECT_EQ(window.ItemAtPoint(12, 72), -1) << "item 256 must not read as item 0";
}

TEST(LineBreakTables, NoBreakTests) {
    struct Case {
        const char* name;
        const char* previous;  // one or two bytes, "" for none
        const char* character;
        bool noBreak;
    };
    const Case cases[] = {
        {"'.' after anything", "a", ".", true},
        {"')' may not start a line", "", ")", true},
        {"after '(' anything", "(", "a", true},
        {"after '\\' anything", "\\", "a", true},
        {"a letter after a letter", "a", "a", false},
        {"half-width small tsu", "a", "\xaf", true},
        {"half-width opening bracket ends no line", "\xa2", "a", true},
        {"。", "a", "\x81\x42", true},
        {"after 「 anything", "\x81\x75", "\x82\xa0", true},
        {"ー", "a", "\x81\x5b", true},
        {"あ after あ", "\x82\xa0", "\x82\xa0", false},
        {"a one-byte previous never matches a two-byte table", "\x81", "\x82\xa0", false},
    };
    for (const Case& c : cases) {
        const auto* prev = reinterpret_cast<const uint8_t*>(c.previous);
        // An empty string has no byte after its NUL, so prev[1] is read only when there is a lead
        // byte. The second byte of the character picks the test: "." has 0 there and goes to the
        // one-byte test, "\x81\x42" has 0x42 and goes to the two-byte test.
        const uint8_t lead = prev[0], trail = lead ? prev[1] : 0;
        const auto* ch = reinterpret_cast<const uint8_t*>(c.character);
        const bool got = ch[1] ? IsNoBreakDoubleByte(ch[0], ch[1], lead, trail) : IsNoBreakSingleByte(ch[0], lead, trail);
        EXPECT_EQ(got, c.noBreak) << c.name;
    }
}

TEST(LineBreakTables, TwoByteTablesAreCodePage932) {
    // The null entries are the one-byte tables, compared after the loop. The comparison is of
    // whole strings, so the order of the characters counts as well as which ones are present.
    const char* expected[] = {
        nullptr,
        "。，、．：；゛゜ヽヾゝゞ々’”）〕］｝〉》」』】°′″℃￠％‰",
        nullptr,
        "・？！ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ",
        nullptr,
        "‘“（〔［｛〈《「『【￥＄￡",
    };
    for (int t = 0; t < 6; ++t) {
        if (!expected[t]) continue;
        std::string bytes;
        ASSERT_TRUE(platform::Utf8ToCp932(expected[t], &bytes)) << t;
        EXPECT_EQ(std::string(gLineBreakTables.table[t]), bytes) << "table " << t + 1;
    }
    EXPECT_EQ(std::string(gLineBreakTables.table[4]), "\\$([{\xa2");
    std::string halfWidth;
    ASSERT_TRUE(platform::Utf8ToCp932("%),:;]}｡｣ﾞﾟ", &halfWidth));
    EXPECT_EQ(std::string(gLineBreakTables.table[0]), halfWidth);
    ASSERT_TRUE(platform::Utf8ToCp932("!.?､･ｧｨｩｪｫｬｭｮｯｰ", &halfWidth));
    EXPECT_EQ(std::string(gLineBreakTables.table[2]), halfWidth);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST_F(TextItems, KeyboardMoveFollowsTheContainersCursorMode) {
    AddPrinted("abc");
    AddPrinted("de");
    const TextItemSpan s = window.Item(1)->spans.front();
    owner.focusCursorMode = 1;  // the mouse goes to the item, hover follows from it
    EXPECT_TRUE(window.MoveToItem(1));
    ASSERT_EQ(owner.warps.size(), 1u);
    // The target is the middle of the item's span, with the window's origin (100, 50) added to
    // reach container coordinates. Hover stays at -1 because no mouse move has reached the window
    // yet.
    EXPECT_EQ(owner.warps[0], (ScriptedUiContainer::Point{100 + s.x + s.width / 2, 50 + s.y + s.height / 2}));
    EXPECT_EQ(window.HoverIndex(), -1);

    owner.focusCursorMode = 2;  // highlight directly and move the mouse out of the way
    owner.ClearRecords();
    EXPECT_TRUE(window.MoveToItem(0));
    // The direct highlight makes the same sounds as the mouse: -3 for item 0, then -2 and -3 for
    // the change to item 1.
    EXPECT_TRUE(window.MoveToItem(1));
    EXPECT_EQ(window.HoverIndex(), 1);
    EXPECT_EQ(owner.sounds, (std::vector<Sound>{{"", -3}, {"", -2}, {"", -3}}));
    ASSERT_FALSE(owner.warps.empty());
    EXPECT_EQ(owner.warps.back(), (ScriptedUiContainer::Point{641, 480}));
}

TEST_F(TextItems, FocusGoesToTheFirstOrLastItemOrPassesOn) {
    window.OnSetFocus(nullptr, 1);
    EXPECT_EQ(window.HoverIndex(), -1) << "without items the focus passes on";
    AddPrinted("a");
    AddPrinted("b");
    // The second argument picks the end at which focus enters: 0 takes the last item, 1 the first.
    window.OnSetFocus(nullptr, 0);
    EXPECT_EQ(window.HoverIndex(), 1);
    window.OnSetFocus(nullptr, 1);
    EXPECT_EQ(window.HoverIndex(), 0);
    window.OnKillFocus(nullptr);
    EXPECT_EQ(window.HoverIndex(), -1);
}

}  // namespace
}  // namespace pmk
