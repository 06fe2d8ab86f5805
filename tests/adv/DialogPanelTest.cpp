/*
 * Drives a DialogPanel without a window and checks how its controls answer clicks, keys, the wheel
 * and the clock. A test builds a panel from a list of items, opens it, then acts on it directly or
 * through DialogDriver, and compares the controls' state with the events the panel's procedure
 * received. Where time matters, a ManualClock is put in place before the panel is made, and
 * advancing it triggers nothing by itself: held trackbars move when Tick is called, and the caret
 * is worked out when asked for. Many tests are tables of cases, each case run on a fresh panel so
 * that no state carries over.
 */
#include "adv/app/DialogPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adv/app/MessageBoxDialog.h"
#include "platform/core/Clock.h"
#include "platform/win/KeyState.h"
#include "tests/support/DialogDriver.h"

namespace pmk {
namespace {

using testsupport::DialogDriver;

// Windows virtual-key values written out as numbers, while the arrow keys in the tests come from
// platform::VK_*. The driver's Key takes both kinds alike.
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkDelete = 0x2E, kVkF4 = 0x73,
              kVkBack = 0x08;

// A panel whose procedure writes down every event as "kind id".
struct EventLog {
    std::vector<std::string> events;
    // The returned function holds a pointer to this log, so the log must stay in place for as long
    // as the panel can send events. The tests therefore declare the log before the panel, which
    // destroys it after the panel.
    DialogPanel::Procedure Procedure() {
        return [this](DialogPanel& p, DialogPanel::Event e, int id) {
            // Indexed by the numeric value of the event, so the order here must follow the order
            // of DialogPanel::Event. A new event put in the middle there would shift the names of
            // those after it.
            const char* names[] = {"init", "command", "close", "scroll", "change", "left"};
            // Init is left out, so the expected lists hold just what followed from the test's own
            // input. The inner parentheses make a std::string first; without them two character
            // pointers would be added, which does not compile.
            if (e != DialogPanel::Event::Init) events.push_back(names[static_cast<int>(e)] + (" " + std::to_string(id)));
            // Button 1 closes the dialog, which lets a case tell a press on the default button
            // from a key the list took for itself.
            if (e == DialogPanel::Event::Command && id == 1) p.End(1);
        };
    }
};

// The control is 100 pixels wide and the thumb 10, so position p puts the thumb on x 10 + p up to
// 20 + p, with its middle at 15 + p. At position 50 it covers [60, 70). The x values in the
// trackbar tests follow from this.
PanelItem Track(int position) {
    PanelItem t{50, PanelItemKind::Trackbar, {10, 10, 110, 30}};
    t.maximum = 90;  // one position a pixel along the 90-pixel track
    t.position = position;
    t.pageSize = 20;
    return t;
}

// Three entries, so a selection of 1 leaves one step in either direction, and a second step the
// same way runs into the end.
PanelItem List(int selected, bool enabled = true) {
    PanelItem l{60, PanelItemKind::DropList, {10, 40, 110, 60}, "", enabled};
    l.entries = {"a", "b", "c"};
    l.selected = selected;
    return l;
}

// "いいえ" (button 2) and "はい" (button 1) of the Yes/No box with its check box.
TEST(DialogPanelTest, MessageBoxesAnswerClicksKeysAndTheCloseBox) {
    enum Step { kClickCheck, kClickYes, kClickNo, kEnter, kEscape, kClose, kTabEnter };
    // The kind picks the buttons and the check box: 0 and 1 have a single OK button, 2 and 3 have
    // yes and no, and the odd ones add the check box. Closing a one-button box gives result 0 but
    // leaves the answer at 1, which is why the two are listed apart.
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<Step> steps;
        bool ended;
        int result;
        uint8_t answer, flag;
    } cases[] = {
        {"ticked, then no", 3, {kClickCheck, kClickNo}, true, 0, 0, 0},
        {"ticked, then yes", 3, {kClickCheck, kClickYes}, true, 1, 1, 1},
        {"ticked twice, then yes", 3, {kClickCheck, kClickCheck, kClickYes}, true, 1, 1, 0},
        {"OK box ticked", 1, {kClickCheck, kClickYes}, true, 1, 1, 1},
        {"Enter is yes", 2, {kEnter}, true, 1, 1, 0},
        {"Escape is no", 2, {kEscape}, true, 0, 0, 0},
        {"Tab to no, Enter", 2, {kTabEnter}, true, 0, 0, 0},
        {"Escape leaves the OK box open", 0, {kEscape}, false, 0, 1, 0},
        {"the close box ends the OK box", 0, {kClose}, true, 0, 1, 0},
        {"the close box leaves the Yes/No box open", 2, {kClose}, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box gets the address of this byte. It takes the tick when the box is ended with yes
        // or OK; after no it stays 0 even if the check box was ticked.
        uint8_t flag = 0;
        DialogRequest request{c.kind, "question", nullptr, &flag, 0};
        MessageBoxDialog dialog(request);
        dialog.Init({});
        DialogPanel panel = dialog.MakePanel("Game");
        panel.Open();
        DialogDriver driver(panel);
        for (Step s : c.steps) {
            switch (s) {
            case kClickCheck: EXPECT_TRUE(driver.Click(kBoxCheck)); break;
            case kClickYes: EXPECT_TRUE(driver.Click(kBoxYes)); break;
            case kClickNo: EXPECT_TRUE(driver.Click(kBoxNo)); break;
            case kEnter: driver.Enter(); break;
            case kEscape: driver.Escape(); break;
            case kClose: driver.CloseBox(); break;
            // Focus starts on yes, so one Tab reaches no, and Enter then presses the focused
            // button instead of the default one.
            case kTabEnter:
                driver.Tab();
                driver.Enter();
                break;
            }
        }
        EXPECT_EQ(driver.Ended(), c.ended);
        // A result has a meaning once the dialog has ended, so cases that leave the box open check
        // the answer and the flag alone.
        if (c.ended) {
            EXPECT_EQ(driver.Result(), c.result);
        }
        EXPECT_EQ(request.answer, c.answer);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(panel.Caption(), "Game");
        EXPECT_EQ(driver.Control(kBoxText)->text, "question");
    }
}

TEST(DialogPanelTest, FocusTypingRadiosAndDisabledControls) {
    std::vector<std::string> commands;
    // The order of the items is the Tab order, whatever their places on the panel. The two radio
    // buttons carry the same last value, 1, which makes them one group: ticking one clears the
    // other.
    std::vector<PanelItem> items = {
        {1, PanelItemKind::PushButton, {10, 60, 80, 80}, "OK"},
        {1012, PanelItemKind::Edit, {10, 10, 200, 30}, "ab"},
        {1072, PanelItemKind::RadioButton, {10, 35, 60, 50}, "Shift", true, true, 1},
        {1073, PanelItemKind::RadioButton, {70, 35, 120, 50}, "Ctrl", true, false, 1},
        {1068, PanelItemKind::CheckBox, {130, 35, 200, 50}, "x", false},
    };
    DialogPanel panel("t", {0, 0, 220, 90}, items, [&](DialogPanel& p, DialogPanel::Event e, int id) {
        if (e == DialogPanel::Event::Command) commands.push_back(std::to_string(id));
        if (e == DialogPanel::Event::Command && id == 1) p.End(1);
    });
    panel.Open();
    DialogDriver driver(panel);
    EXPECT_EQ(driver.Focused(), 1);
    driver.Tab();
    EXPECT_EQ(driver.Focused(), 1012);
    // The caret of an edit starts behind its text, so the typed letters are appended to "ab".
    EXPECT_TRUE(driver.Type("cd"));
    EXPECT_EQ(driver.Control(1012)->text, "abcd");
    // From the edit the three steps are 1072, 1073 and then, past the disabled 1068 and round the
    // end of the list, back to 1. Shift+Tab below takes the same way backwards.
    driver.Tab(3);  // the disabled box is passed over
    EXPECT_EQ(driver.Focused(), 1);
    driver.Tab(1, true);
    EXPECT_EQ(driver.Focused(), 1073);
    EXPECT_FALSE(driver.Type("x"));  // only an edit takes text
    EXPECT_TRUE(driver.Click(1073));
    EXPECT_FALSE(driver.Control(1072)->checked);
    EXPECT_TRUE(driver.Control(1073)->checked);
    EXPECT_FALSE(driver.Click(1068));
    EXPECT_FALSE(panel.ClickAt(300, 300));
    EXPECT_TRUE(driver.Click(1));
    EXPECT_TRUE(driver.Ended());
    EXPECT_FALSE(driver.Click(1073));  // an ended dialog takes nothing more
    // Tabbing, typing and the refused clicks send no command. Ticking a radio button does, just as
    // a push button does.
    EXPECT_EQ(commands, (std::vector<std::string>{"1073", "1"}));
}

TEST(DialogPanelTest, TrackbarsMoveByKeysClicksAndDrags) {
    // A key goes to the focused trackbar, a click pages by 20 towards the pointer, and a drag puts
    // the middle of the thumb under the pointer: x 35 gives 35 - 15 = 20. Results outside 0 to 90
    // are held at the nearer end.
    enum How { kKey, kClickAt, kDrag };
    struct Case {
        const char* name;
        int from;
        How how;
        int value;  // the key or the dialog x
        int to;
    } cases[] = {
        {"left", 50, kKey, platform::VK_LEFT, 49},        {"up", 50, kKey, platform::VK_UP, 49},
        {"right", 50, kKey, platform::VK_RIGHT, 51},      {"down", 50, kKey, platform::VK_DOWN, 51},
        {"page up", 50, kKey, kVkPrior, 30},              {"page down", 50, kKey, kVkNext, 70},
        {"home", 50, kKey, kVkHome, 0},                   {"end", 50, kKey, kVkEnd, 90},
        {"left at the start", 0, kKey, platform::VK_LEFT, 0},
        {"page down near the end", 80, kKey, kVkNext, 90},
        {"the track left of the thumb", 50, kClickAt, 12, 30},
        {"the track right of the thumb", 50, kClickAt, 108, 70},
        {"the thumb dragged", 50, kDrag, 35, 20},
        {"dragged past the end", 50, kDrag, 400, 90},
        {"dragged before the start", 50, kDrag, -40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        DialogPanel panel("t", {0, 0, 200, 100}, {Track(c.from)}, log.Procedure());
        // The trackbar is the sole item, so opening the panel gives it the focus and keys reach it
        // without a click first.
        panel.Open();
        DialogDriver d(panel);
        switch (c.how) {
        case kKey: EXPECT_TRUE(d.Key(c.value)); break;
        case kClickAt: EXPECT_TRUE(panel.ClickAt(c.value, 20)); break;
        case kDrag: EXPECT_TRUE(d.DragThumb(50, c.value)); break;
        }
        EXPECT_EQ(panel.TrackPosition(50), c.to);
        // Only a move the user made is told, once.
        EXPECT_EQ(log.events, c.to == c.from ? std::vector<std::string>{} : std::vector<std::string>{"scroll 50"});
    }
}

// The press itself pages once, the next page follows after 400 ms, and later ones come every 100
// ms. Paging ends when the thumb covers the pointer: from 0 with x 75, positions 20 and 40 put the
// thumb on [30, 40) and [50, 60), and 60 puts it on [70, 80), which holds 75.
TEST(DialogPanelTest, AHeldTrackPagesOnTheClockUntilTheThumbReachesThePointer) {
    struct Case {
        const char* name;
        int from, x;
        // The position after the press, then after each step of the clock (ms).
        std::vector<std::pair<uint32_t, int>> steps;
        size_t pages;  // each one told on its own
    } cases[] = {
        {"right of the thumb", 0, 75, {{0, 20}, {399, 20}, {1, 40}, {99, 40}, {1, 60}, {100, 60}, {1000, 60}}, 3},
        {"left of the thumb", 90, 15, {{0, 70}, {400, 50}, {100, 30}, {100, 10}, {100, 0}, {100, 0}}, 5},
        {"a late clock catches up, still stopping at the pointer", 0, 75, {{0, 20}, {5000, 60}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the panel is made and outlive the ScopedClock that points to it; the
        // order of declaration gives both.
        platform::ManualClock clock;
        platform::ScopedClock scoped(&clock);
        EventLog log;
        DialogPanel panel("t", {0, 0, 200, 100}, {Track(c.from)}, log.Procedure());
        panel.Open();
        DialogDriver d(panel);
        ASSERT_TRUE(d.HoldTrack(50, c.x));
        EXPECT_TRUE(panel.Ticking());
        for (const auto& [ms, position] : c.steps) {
            // Each step is added to the time already passed, so 399 and then 1 test both sides of
            // the 400 ms limit. The single step of 5000 ms has one Tick make up two pages at once.
            clock.AdvanceMs(ms);
            panel.Tick();
            EXPECT_EQ(panel.TrackPosition(50), position) << "after " << ms;
        }
        // The page made by the press counts too: 0 to 20, 40 and 60 are three events. Ticks that
        // move nothing add none.
        EXPECT_EQ(log.events, std::vector<std::string>(c.pages, "scroll 50"));
        EXPECT_TRUE(d.Release(c.x, 20));
        EXPECT_FALSE(panel.Ticking());
    }
    // Let go, it stops; the pointer moved on while held, the paging follows it.
    platform::ManualClock clock;
    platform::ScopedClock scoped(&clock);
    DialogPanel panel("t", {0, 0, 200, 100}, {Track(0)}, nullptr);
    panel.Open();
    DialogDriver d(panel);
    ASSERT_TRUE(d.HoldTrack(50, 45));
    clock.AdvanceMs(400);
    EXPECT_TRUE(panel.Tick());
    EXPECT_EQ(panel.TrackPosition(50), 40);  // the thumb [50, 60) has passed 45
    // The button is still held, so although paging had come to rest at 40, the new pointer
    // position starts it again. One interval later the thumb is at [70, 80), still short of 105.
    panel.Drag(105, 20);
    clock.AdvanceMs(100);
    EXPECT_TRUE(panel.Tick());
    EXPECT_EQ(panel.TrackPosition(50), 60);
    // At this moment the thumb has not reached the pointer, so the unchanged 60 after another
    // second shows that the release ended the paging, not the arrival.
    d.Release(105, 20);
    clock.AdvanceMs(1000);
    EXPECT_FALSE(panel.Tick());
    EXPECT_EQ(panel.TrackPosition(50), 60);
    // A press on the thumb drags, it never repeats.
    ASSERT_TRUE(d.HoldTrack(50, 75));
    EXPECT_FALSE(panel.Ticking());
    clock.AdvanceMs(1000);
    EXPECT_FALSE(panel.Tick());
    EXPECT_EQ(panel.TrackPosition(50), 60);
}

TEST(DialogPanelTest, TrackbarRangeAndPositionStayInsideAndADisabledOneIgnoresInput) {
    EventLog log;
    // Lies below the first trackbar, with its own id, so the click at y 50 can hit nothing but
    // this disabled one.
    PanelItem off = Track(10);
    off.id = 51;
    off.enabled = false;
    off.rect = {10, 40, 110, 60};
    DialogPanel panel("t", {0, 0, 200, 100}, {Track(50), off}, log.Procedure());
    panel.Open();
    panel.SetTrackPosition(50, 500);
    EXPECT_EQ(panel.TrackPosition(50), 90);
    // Narrowing the range pulls the position in with it, from 90 to the new maximum 40. The next
    // call has its minimum above its maximum, and the position then settles on the minimum, 10.
    panel.SetTrackRange(50, 0, 40);
    EXPECT_EQ(panel.TrackPosition(50), 40);
    panel.SetTrackRange(50, 10, 5);  // an upside-down range is empty, not inverted
    EXPECT_EQ(panel.TrackPosition(50), 10);
    EXPECT_FALSE(panel.ClickAt(100, 50));
    EXPECT_EQ(panel.TrackPosition(51), 10);
    EXPECT_TRUE(log.events.empty());  // setting is not moving
}

TEST(DialogPanelTest, DropDownListsOpenChooseAndClose) {
    // In an open list the keys move a provisional choice. Enter, F4 or Tab takes it and tells one
    // change, while Escape or a click elsewhere drops it. In a closed list a step takes effect at
    // once, and a step past either end is not told. Three notches in one call are likewise one
    // change, from 1 to 2.
    enum Step {
        kClickBox,
        kChoose2,
        kKeyDown,
        kKeyUp,
        kAltDown,
        kF4,
        kEnter,
        kEscape,
        kHome,
        kEnd,
        kClickOutside,
        kTab,
        kWheelUp,
        kWheelDown,
        kWheelDown3
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int selected;
        bool open;
        std::vector<std::string> events;
    } cases[] = {
        {"a click opens it", {kClickBox}, 1, true, {}},
        {"an entry clicked is chosen", {kChoose2}, 2, false, {"change 60"}},
        {"a second click on the box closes it", {kClickBox, kClickBox}, 1, false, {}},
        {"a click outside closes it and clicks nothing", {kClickBox, kClickOutside}, 1, false, {}},
        {"Alt+Down opens, Down and Enter choose", {kAltDown, kKeyDown, kEnter}, 2, false, {"change 60"}},
        {"F4 opens, Up and F4 choose", {kF4, kKeyUp, kF4}, 0, false, {"change 60"}},
        {"Escape closes it unchanged, the dialog stays", {kAltDown, kKeyDown, kEscape}, 1, false, {}},
        {"End in the open list", {kF4, kEnd, kEnter}, 2, false, {"change 60"}},
        {"Tab chooses and moves on", {kF4, kHome, kTab}, 0, false, {"change 60"}},
        {"closed, the arrows step", {kKeyDown}, 2, false, {"change 60"}},
        {"closed, past the end is nothing", {kKeyDown, kKeyDown}, 2, false, {"change 60"}},
        {"closed, Home", {kHome}, 0, false, {"change 60"}},
        {"Enter on a closed list is the default button", {kEnter}, 1, false, {"command 1"}},
        {"the wheel down steps to the next", {kWheelDown}, 2, false, {"change 60"}},
        {"the wheel up steps to the previous", {kWheelUp}, 0, false, {"change 60"}},
        {"the wheel stops at the last", {kWheelDown, kWheelDown}, 2, false, {"change 60"}},
        {"three notches at once stop at the last", {kWheelDown3}, 2, false, {"change 60"}},
        {"the wheel leaves an open list alone", {kClickBox, kWheelDown}, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        // The list stands first and so gets the focus on opening; without that the key cases would
        // go to the button.
        std::vector<PanelItem> items = {List(1), {1, PanelItemKind::PushButton, {10, 64, 80, 84}, "OK"}};
        DialogPanel panel("t", {0, 0, 200, 100}, items, log.Procedure());
        panel.Open();
        DialogDriver d(panel);
        for (Step s : c.steps) {
            switch (s) {
            case kClickBox: d.Click(60); break;
            case kChoose2: EXPECT_TRUE(d.Choose(60, 2)); break;
            case kKeyDown: d.Key(platform::VK_DOWN); break;
            case kKeyUp: d.Key(platform::VK_UP); break;
            case kAltDown: d.Key(platform::VK_DOWN, false, true); break;
            case kF4: d.Key(kVkF4); break;
            case kEnter: d.Enter(); break;
            case kEscape: d.Escape(); break;
            case kHome: d.Key(kVkHome); break;
            case kEnd: d.Key(kVkEnd); break;
            // Right of both the list and the button. The click is reported as taken because it
            // closes the list, yet it sends no event.
            case kClickOutside: EXPECT_TRUE(panel.ClickAt(150, 90)); break;
            case kTab: d.Tab(); break;
            case kWheelUp: d.Wheel(60, 1); break;
            case kWheelDown: d.Wheel(60, -1); break;
            case kWheelDown3: d.Wheel(60, -3); break;
            }
        }
        EXPECT_EQ(d.Control(60)->selected, c.selected);
        // Dropped gives the id of the open list, or 0 when none is open.
        EXPECT_EQ(panel.Dropped() == 60, c.open);
        EXPECT_EQ(log.events, c.events);
    }
    // The open list lies over the button below the box: a click there picks an entry, not the button.
    EventLog log;
    DialogPanel panel("t", {0, 0, 200, 120}, {List(0), {1, PanelItemKind::PushButton, {10, 80, 80, 100}, "OK"}},
                      log.Procedure());
    panel.Open();
    DialogDriver d(panel);
    ASSERT_TRUE(d.Click(60));
    // The driver's click on the button is taken by the entry lying over it: the selection goes
    // from 0 to 1 and the dialog stays open.
    EXPECT_TRUE(d.Click(1));
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.Control(60)->selected, 1);
    // A disabled list neither opens nor steps.
    DialogPanel off("t", {0, 0, 200, 100}, {List(1, false)}, nullptr);
    off.Open();
    DialogDriver o(off);
    EXPECT_FALSE(o.Click(60));
    EXPECT_FALSE(o.Key(platform::VK_DOWN));
    EXPECT_FALSE(o.Wheel(60, -1));
    EXPECT_EQ(off.Dropped(), 0);
    EXPECT_EQ(o.Control(60)->selected, 1);
}

// The caret is a byte offset that must never stand inside the two-byte character, so its places in
// this four-byte text are 0, 1, 3 and 4. Two steps left from 4 give 1, and typing "x" there moves
// it to 2. The literals are split before "b" because b is a hexadecimal digit and would otherwise
// join the \xA0 escape.
TEST(DialogPanelTest, EditCaretMovesByCharactersAndTypingGoesThere) {
    // "a", "あ" (two bytes), "b".
    const std::string text = "a\x82\xA0" "b";
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* typed;
        std::string result;
        size_t caret;
    } cases[] = {
        {"typed at the end", {}, "x", text + "x", 5},
        {"left steps over the two-byte character whole", {platform::VK_LEFT, platform::VK_LEFT}, "x",
         "ax\x82\xA0" "b", 2},
        {"home, right, right", {kVkHome, platform::VK_RIGHT, platform::VK_RIGHT}, "x", "a\x82\xA0" "xb", 4},
        {"backspace takes the character before", {platform::VK_LEFT, kVkBack}, "", "ab", 1},
        {"delete takes the character after", {kVkHome, platform::VK_RIGHT, kVkDelete}, "", "ab", 1},
        {"backspace at the start is nothing", {kVkHome, kVkBack}, "", text, 0},
        {"delete at the end is nothing", {kVkEnd, kVkDelete}, "", text, 4},
        {"right at the end stays", {platform::VK_RIGHT}, "", text, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        DialogPanel panel("t", {0, 0, 200, 100}, {{7, PanelItemKind::Edit, {10, 10, 190, 30}, text}}, log.Procedure());
        panel.Open();
        DialogDriver d(panel);
        for (int key : c.keys) d.Key(key);
        // Cases that test keys alone have nothing to type, so the check that typing is accepted is
        // skipped for them.
        if (*c.typed) {
            EXPECT_TRUE(d.Type(c.typed));
        }
        EXPECT_EQ(d.Control(7)->text, c.result);
        EXPECT_EQ(d.Control(7)->caret, c.caret);
        const bool changed = c.result != text;
        // Moving the caret is not a change, nor is deleting where there is nothing to delete. Each
        // case that alters the text does so once, hence a single event.
        EXPECT_EQ(log.events, changed ? std::vector<std::string>{"change 7"} : std::vector<std::string>{});
    }
}

TEST(DialogPanelTest, EditCaretFollowsClicksBlinksOnTheClockAndLeavingIsTold) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(&clock);
    EventLog log;
    DialogPanel panel("t", {0, 0, 200, 100},
                      {{7, PanelItemKind::Edit, {10, 10, 190, 30}, "abcd"}, {1, PanelItemKind::PushButton, {10, 40, 80, 60}, "OK"}},
                      log.Procedure());
    // Ten pixels a byte keep the click positions independent of any font. With the text starting
    // at x 13, the boundaries lie at 13, 23, 33, 43 and 53: x 27 is nearer to 23 and gives 1, x 29
    // is nearer to 33 and gives 2. Clicks beyond the text go to its nearer end.
    panel.SetMeasure([](std::string_view s) { return static_cast<int>(s.size()) * 10; });
    panel.Open();
    DialogDriver d(panel);
    // Each click puts the caret on the nearest boundary: the text starts 3 pixels in.
    const struct {
        int x;
        size_t caret;
    } clicks[] = {{10, 0}, {27, 1}, {29, 2}, {39, 3}, {180, 4}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(panel.ClickAt(c.x, 20));
        EXPECT_EQ(d.Control(7)->caret, c.caret);
    }
    EXPECT_TRUE(panel.CaretShown());
    clock.AdvanceMs(kCaretBlinkMs);
    EXPECT_FALSE(panel.CaretShown());
    clock.AdvanceMs(kCaretBlinkMs);
    EXPECT_TRUE(panel.CaretShown());
    // Brings the caret into its hidden half, so that its showing after the key can come from the
    // move alone.
    clock.AdvanceMs(kCaretBlinkMs);
    d.Key(platform::VK_LEFT);  // a move shows it at once
    EXPECT_TRUE(panel.CaretShown());
    // The focus on the button: no caret, and the edit is told it was left.
    d.Tab();
    EXPECT_FALSE(panel.CaretShown());
    // The clicks and the arrow key moved the caret without altering the text, so leaving the edit
    // is all that was told.
    EXPECT_EQ(log.events, std::vector<std::string>{"left 7"});
}

TEST(DialogPanelTest, TextViewsScrollByKeysTheWheelAndTheirBar) {
    // A line feed ends a line and does not begin another, so "a\n" is one line and "\n\n" two,
    // while a last line without one still counts.
    const struct {
        const char* text;
        int lines;
    } counts[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\nb", 2}, {"\n\n", 2}};
    for (const auto& c : counts) {
        PanelItem view{3, PanelItemKind::TextView, {0, 0, 10, 10}, c.text};
        EXPECT_EQ(TextViewLines(view), c.lines) << c.text;
    }
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line\r\n";
    // The view holds 20 lines and shows 5, so the first line shown ranges from 0 to 20 - 5 = 15. A
    // page is 5 lines and a wheel notch 3, both held within that range: from the end, a click on
    // the bar above the thumb gives 15 - 5 = 10.
    enum Step { kDown, kUp, kPageDown, kPageUp, kHome, kEnd, kWheelDown, kWheelUp, kBarBelow, kBarAbove };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int firstLine;
    } cases[] = {
        {"down", {kDown}, 1},
        {"up at the top", {kUp}, 0},
        {"page down", {kPageDown}, 5},
        {"end", {kEnd}, 15},
        {"page down at the end", {kEnd, kPageDown}, 15},
        {"end, page up, home", {kEnd, kPageUp, kHome}, 0},
        {"the wheel down a notch", {kWheelDown}, 3},
        {"the wheel up at the top", {kWheelUp}, 0},
        {"the bar below its thumb", {kBarBelow}, 5},
        {"the bar above its thumb", {kEnd, kBarAbove}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve-pixel lines of 14: five rows.
        DialogPanel panel("t", {0, 0, 200, 100}, {{3, PanelItemKind::TextView, {10, 10, 110, 84}, text}}, nullptr);
        panel.Open();
        DialogDriver d(panel);
        ASSERT_EQ(TextViewRows(*d.Control(3)), 5);
        for (Step s : c.steps) {
            switch (s) {
            case kDown: d.Key(platform::VK_DOWN); break;
            case kUp: d.Key(platform::VK_UP); break;
            case kPageDown: d.Key(kVkNext); break;
            case kPageUp: d.Key(kVkPrior); break;
            case kHome: d.Key(kVkHome); break;
            case kEnd: d.Key(kVkEnd); break;
            case kWheelDown: panel.Wheel(60, 40, -1); break;
            case kWheelUp: panel.Wheel(60, 40, 1); break;
            // The bar runs along the right edge of the view, so x 105 is on it. At the top of the
            // text the thumb is above y 80, and after End it is below y 20, so either click lands
            // beside it and pages.
            case kBarBelow: panel.ClickAt(105, 80); break;
            case kBarAbove: panel.ClickAt(105, 20); break;
            }
        }
        EXPECT_EQ(d.Control(3)->firstLine, c.firstLine);
        // The wheel goes to the control under the pointer, not to the one with the focus: the view
        // has the focus here and still does not scroll.
        EXPECT_FALSE(panel.Wheel(150, 90, -1));  // off the view
    }
}

}  // namespace
}  // namespace pmk
