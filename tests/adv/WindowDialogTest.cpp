/*
 * Runs modal dialogs over a headless window and checks what they return, draw and leave behind. A
 * test queues actions, builds a panel and calls Run on a WindowDialog, and the fixture's step hook
 * takes one action off the queue per pass of the loop. Input sent by an action is handled after
 * the step, so its effect is read in a later action. The dialog's time stands still unless a test
 * advances the manual clock. The last queued action has to lead to the dialog's end, since a pass
 * with an empty queue counts as a failure.
 */
#include "adv/app/WindowDialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "adv/app/DialogPanelPainter.h"
#include "adv/app/MessageBoxDialog.h"
#include "adv/app/TextInputDialog.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/gdi/Screen.h"
#include "platform/win/Cursor.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/MessageBoxPanel.h"
#include "tests/support/PlainWindow.h"

namespace pmk {
namespace {

using namespace platform;

constexpr uint8_t kDikEscape = 0x01, kDikBack = 0x0E, kDikTab = 0x0F, kDikReturn = 0x1C, kDikShift = 0x2A,
                  kDikAlt = 0x38, kDikSpace = 0x39;
// Has to differ from the panel's colours, since the pixel checks tell the dialog from the window
// behind it by this value.
constexpr uint32_t kPicture = 0x336699;

// A window showing a plain picture; the dialog's loop is driven one action per pass.
class WindowDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Input state and queued messages can outlast a test, so both are cleared before the
        // window opens; a leftover WM_QUIT would end the next Run with -1.
        HeadlessInput::Reset();
        DiscardThreadQueue();
        window = testsupport::OpenPlainWindow("Pmk Dialog Host", "g", WS_CAPTION | WS_VISIBLE, 40, 30, 400, 300);
        ASSERT_NE(window, nullptr);
        DrawOnScreen(window, [](uint32_t* p, int w, int h) { std::fill(p, p + size_t(w) * h, kPicture); });
        // Called once per pass. With no action left it posts a quit, so that Run returns and the
        // test fails instead of looping for good.
        WindowDialog::SetStepForTesting([this](WindowDialog& d) {
            ++passes;
            if (actions.empty()) {
                ADD_FAILURE() << "the dialog is still open after every action";
                PostQuitMessage(0);
                return;
            }
            // Taken off the queue before it runs, so the queue holds just the actions still to
            // come.
            auto action = std::move(actions.front());
            actions.pop_front();
            action(d);
        });
    }
    void TearDown() override {
        // The step captures this fixture, so it is removed before the fixture goes away.
        WindowDialog::SetStepForTesting(nullptr);
        testsupport::ClosePlainWindow(window, "Pmk Dialog Host");
        DiscardThreadQueue();
        HeadlessInput::Reset();
    }

    // A press and a release with the pointer over a panel point (the dialog's own pixels).
    static void ClickPanel(WindowDialog& d, HWND window, POINT at, bool releaseElsewhere = false) {
        // Panel points count from inside the border and below the caption, so both are added to
        // the dialog's origin. That gives a client point, which ClientToScreen turns into the
        // screen point that MoveMouse takes.
        POINT client{d.Origin().x + kDialogBorder + at.x, d.Origin().y + kDialogBorder + kDialogCaption + at.y};
        ClientToScreen(window, &client);
        HeadlessInput::MoveMouse(client.x, client.y);
        HeadlessInput::MouseButton(window, 0, true);
        if (releaseElsewhere) HeadlessInput::MoveMouse(client.x + 400, client.y + 400);
        HeadlessInput::MouseButton(window, 0, false);
    }
    // The item is looked up when the action runs, not when it is queued, and the click goes to the
    // middle of its rectangle: {10, 100, 80, 120} gives (45, 110). The panel is held by reference,
    // so it has to live until Run returns.
    std::function<void(WindowDialog&)> Click(DialogPanel& panel, int id, bool releaseElsewhere = false) {
        return [this, &panel, id, releaseElsewhere](WindowDialog& d) {
            const PanelItem* item = panel.Find(id);
            // A failed ASSERT returns from this action only; the dialog stays open and goes on to
            // the next one.
            ASSERT_NE(item, nullptr);
            ClickPanel(d, window, {(item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2},
                       releaseElsewhere);
        };
    }
    std::function<void(WindowDialog&)> Key(uint8_t dik, bool shift = false, bool alt = false) {
        return [this, dik, shift, alt](WindowDialog&) {
            // Modifiers go down before the key and up after it, so that the key arrives while they
            // are held.
            if (shift) HeadlessInput::KeyDown(window, kDikShift);
            if (alt) HeadlessInput::KeyDown(window, kDikAlt);
            HeadlessInput::KeyDown(window, dik);
            HeadlessInput::KeyUp(window, dik);
            if (alt) HeadlessInput::KeyUp(window, kDikAlt);
            if (shift) HeadlessInput::KeyUp(window, kDikShift);
        };
    }
    std::function<void(WindowDialog&)> Type(std::string cp932) {
        return [this, cp932](WindowDialog&) { HeadlessInput::TypeText(window, cp932); };
    }

    // Starts at a nonzero time and moves only through AdvanceMs. It is declared before the
    // ScopedClock that points to it, so it is destroyed after it.
    ManualClock clock{1000};
    ScopedClock scopedClock{&clock};
    HWND window = nullptr;
    std::deque<std::function<void(WindowDialog&)>> actions;
    int passes = 0;
};

// Each case gets a fresh request and panel. Kind 0 has a single button, which carries the id
// kBoxYes; kind 1 adds the check box, kind 2 offers yes and no, and kind 3 has yes and no with the
// check box.
TEST_F(WindowDialogTest, MessageBoxesAnswerClicksAndKeys) {
    enum Act { ClickYes, ClickNo, ClickCheck, DragOffYes, Enter, AltEnter, Escape, AltEscape, Space, TabBack, CloseBox };
    // The result is what Run returns, the answer is what the box stores in the request, and the
    // flag is the byte behind the request's pointer. The first two can differ: closing the OK box
    // gives result 0 with answer 1.
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<Act> acts;
        int result;
        uint8_t answer;
        uint8_t flag;
    } cases[] = {
        {"OK by Enter", 0, {Enter}, 1, 1, 7},
        {"OK ended by the close box", 0, {CloseBox}, 0, 1, 7},
        {"a press dragged off is no click", 0, {DragOffYes, ClickYes}, 1, 1, 7},
        {"ticked and OK", 1, {ClickCheck, Enter}, 1, 1, 1},
        {"the check box's close box does nothing", 1, {CloseBox, ClickYes}, 1, 1, 0},
        {"yes by click", 2, {ClickYes}, 1, 1, 7},
        {"no by click", 2, {ClickNo}, 0, 0, 7},
        {"no by Escape", 2, {Escape}, 0, 0, 7},
        {"Alt+Enter and Alt+Escape answer nothing", 2, {AltEnter, AltEscape, ClickNo}, 0, 0, 7},
        {"Shift+Tab back to no, then Space", 2, {TabBack, Space}, 0, 0, 7},
        {"ticked then no leaves the flag 0", 3, {ClickCheck, ClickNo}, 0, 0, 0},
        {"ticked then yes", 3, {ClickCheck, ClickYes}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no tick state gives, so a box that leaves the flag alone (still 7) can
        // be told from one that writes 0 for unticked.
        uint8_t flag = 7;
        DialogRequest request{c.kind, "question", "Caption", &flag, 0};
        testsupport::MessageBoxPanel box(request);
        DialogPanel& panel = box.panel;
        // A case that ended early may have left actions behind, and they hold references to a
        // panel that is gone.
        actions.clear();
        for (Act a : c.acts) {
            switch (a) {
            case ClickYes: actions.push_back(Click(panel, kBoxYes)); break;
            case ClickNo: actions.push_back(Click(panel, kBoxNo)); break;
            case ClickCheck: actions.push_back(Click(panel, kBoxCheck)); break;
            case DragOffYes: actions.push_back(Click(panel, kBoxYes, true)); break;
            case Enter: actions.push_back(Key(kDikReturn)); break;
            case Escape: actions.push_back(Key(kDikEscape)); break;
            case AltEnter: actions.push_back(Key(kDikReturn, false, true)); break;
            case AltEscape: actions.push_back(Key(kDikEscape, false, true)); break;
            case Space: actions.push_back(Key(kDikSpace)); break;
            case TabBack: actions.push_back(Key(kDikTab, true)); break;
            // Posted to the host window, whose own handling would close it; the dialog has to take
            // the message first, which the IsWindow check below confirms.
            case CloseBox: actions.push_back([this](WindowDialog&) { PostMessageA(window, WM_CLOSE, 0, 0); }); break;
            }
        }
        WindowDialog dialog(window, panel);
        EXPECT_EQ(dialog.Run(), c.result);
        // Together with the failure on an empty queue, this proves that the dialog ended on the
        // last action and not before.
        EXPECT_TRUE(actions.empty());
        EXPECT_EQ(request.answer, c.answer);
        EXPECT_EQ(flag, c.flag);
        EXPECT_TRUE(IsWindow(window));
    }
}

TEST_F(WindowDialogTest, DrawnOverThePictureWhichComesBack) {
    DialogRequest request{2, "question", "Caption"};
    testsupport::MessageBoxPanel box(request);
    DialogPanel& panel = box.panel;
    ScreenFrame shown;
    POINT origin{};
    // The screen is copied during a pass, because the picture is back by the time Run returns.
    actions.push_back([&](WindowDialog& d) {
        ASSERT_TRUE(ReadScreen(window, &shown));
        origin = d.Origin();
    });
    actions.push_back(Click(panel, kBoxYes));
    WindowDialog dialog(window, panel);
    EXPECT_EQ(dialog.Run(), 1);

    // Centred in the client area: the border, the caption strip, the dialog's face.
    const int w = panel.Rect().right - panel.Rect().left + 2 * kDialogBorder;
    // The caption adds to the height only, while the border counts twice in both directions.
    const int h = panel.Rect().bottom - panel.Rect().top + kDialogCaption + 2 * kDialogBorder;
    RECT client{};
    GetClientRect(window, &client);
    // Equal widths let client coordinates serve directly as pixel indexes in the copied frame.
    ASSERT_EQ(shown.width, client.right);
    EXPECT_EQ(origin.x, (shown.width - w) / 2);
    EXPECT_EQ(origin.y, (shown.height - h) / 2);
    auto at = [&](int x, int y) { return shown.pixels[size_t(y) * shown.width + x]; };
    EXPECT_EQ(at(origin.x, origin.y), kPanelText);
    EXPECT_EQ(at(origin.x + w - 2, origin.y + kDialogBorder + 1), kPanelCaption);
    EXPECT_EQ(at(origin.x + w - 2, origin.y + h - 2), kPanelFace);
    // One pixel left of the origin, and the point at origin plus size below, are just outside the
    // dialog and must still show the picture.
    EXPECT_EQ(at(origin.x - 1, origin.y), kPicture);
    EXPECT_EQ(at(0, 0), kPicture);
    EXPECT_EQ(at(origin.x + w, origin.y + h), kPicture);

    ScreenFrame after;
    ASSERT_TRUE(ReadScreen(window, &after));
    EXPECT_EQ(after.pixels, std::vector<uint32_t>(size_t(after.width) * after.height, kPicture));
}

// The text goes from "x" to "xab", then "xa" after the first Backspace. The second Backspace
// removes both bytes of the double-byte character, giving "xa" again, and the last typing adds
// another such character and "c".
TEST_F(WindowDialogTest, TextIsTypedIntoTheEditAndOkTakesIt) {
    TextInputDialog input;
    input.SetTexts("Title", "Name?", 0, 0, 0, 0, 20, 10);
    RECT client{0, 0, 400, 300};
    DialogPanel panel = input.MakePanel("x", &client, 0, 0);
    actions.push_back(Click(panel, kInputEdit));
    actions.push_back(Type("ab"));
    actions.push_back(Key(kDikBack));
    actions.push_back(Type("\x82\xA0"));  // "あ" as two WM_CHARs
    actions.push_back(Key(kDikBack));
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \xA2 escape.
    actions.push_back(Type("\x82\xA2" "c"));
    actions.push_back(Key(kDikEscape));  // does not end the text input
    actions.push_back(Click(panel, kInputOk));
    // With false as the last argument the dialog takes the panel's own position instead of being
    // centred.
    WindowDialog dialog(window, panel, false);
    EXPECT_EQ(dialog.Run(), 1);
    // Placed where the scripts asked, from the client origin.
    EXPECT_EQ(dialog.Origin().x, 20);
    EXPECT_EQ(dialog.Origin().y, 10);
    EXPECT_EQ(input.Text(), "xa\x82\xA2" "c");
}

// A quit met inside the modal loop belongs to the loop outside it: Run returns -1 and puts WM_QUIT
// back with its exit code, here 3.
TEST_F(WindowDialogTest, QuitEndsTheLoopAndIsPostedAgain) {
    DialogRequest request{0, "text"};
    testsupport::MessageBoxPanel box(request);
    DialogPanel& panel = box.panel;
    actions.push_back([](WindowDialog&) { PostQuitMessage(3); });
    WindowDialog dialog(window, panel);
    EXPECT_EQ(dialog.Run(), -1);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// A slider 50 over 0-90 paging by 20, and a closed list 60 of "a", "b", "c" on "a".
PanelItem Slider() {
    // The track is 100 pixels wide for positions 0 to 90, and the tests below rely on one position
    // per pixel: a drag of 40 pixels gives position 40.
    PanelItem track{50, PanelItemKind::Trackbar, {10, 10, 110, 30}};
    track.maximum = 90;
    track.pageSize = 20;
    return track;
}
PanelItem ThreeEntryList() {
    PanelItem list{60, PanelItemKind::DropList, {10, 40, 110, 60}};
    list.entries = {"a", "b", "c"};
    list.selected = 0;
    return list;
}

TEST_F(WindowDialogTest, SlidersListsTextViewsAndTheHandThroughTheWindowsInput) {
    constexpr uint8_t kDikDown = 0xD0;
    PanelItem track = Slider();
    PanelItem list = ThreeEntryList();
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "line\r\n";
    std::vector<PanelItem> items = {track, list, {70, PanelItemKind::TextView, {120, 10, 220, 84}, lines},
                                    {1, PanelItemKind::PushButton, {10, 100, 80, 120}, "OK"}};
    // Only the OK button's command ends the dialog. If Enter in the open list reached the button,
    // Run would return with actions still queued and the values read later would stay unset.
    DialogPanel panel("t", {0, 0, 240, 130}, items, [](DialogPanel& p, DialogPanel::Event e, int id) {
        if (e == DialogPanel::Event::Command && id == 1) p.End(1);
    });
    // The headless host moves the pointer without telling the window; the desktop's posts a move.
    auto move = [this](POINT to) {
        HeadlessInput::MoveMouse(to.x, to.y);
        PostMessageA(window, WM_MOUSEMOVE, 0, 0);
    };
    auto screen = [this](WindowDialog& d, POINT at) {
        POINT client{d.Origin().x + kDialogBorder + at.x, d.Origin().y + kDialogBorder + kDialogCaption + at.y};
        ClientToScreen(window, &client);
        return client;
    };
    const HCURSOR hand = LoadCursorA(nullptr, IDC_CROSS);
    HCURSOR overButton = nullptr, offButton = nullptr;
    int position = -1, selected = -1, firstLine = -1;
    // The thumb held at position 0 and dragged 40 pixels on.
    // (Button messages carry no point: each is read where the pointer is when it is handled.)
    actions.push_back([&](WindowDialog& d) {
        // x = 15 is on the thumb, so the press takes hold of it instead of paging.
        const POINT from = screen(d, {15, 20});
        HeadlessInput::MoveMouse(from.x, from.y);
        HeadlessInput::MouseButton(window, 0, true);
    });
    // A pass of its own, so that the press is handled while the pointer is still on the thumb;
    // moving in the same action would have it read at the new place.
    actions.push_back([&](WindowDialog& d) {
        move(screen(d, {55, 20}));
        HeadlessInput::MouseButton(window, 0, false);
    });
    actions.push_back(Key(kDikTab));
    actions.push_back([&](WindowDialog&) {
        // Read one pass after the release, when the drag from 15 to 55 has been handled. Alt+Down
        // then opens the list that Tab moved to.
        position = panel.TrackPosition(50);
        HeadlessInput::KeyDown(window, kDikAlt);
        HeadlessInput::KeyDown(window, kDikDown);
        HeadlessInput::KeyUp(window, kDikDown);
        HeadlessInput::KeyUp(window, kDikAlt);
    });
    actions.push_back(Key(kDikDown));
    actions.push_back(Key(kDikReturn));  // chooses in the open list; OK stays unclicked
    actions.push_back([&](WindowDialog& d) {
        selected = panel.Find(60)->selected;
        // The point lies in the text view, so one wheel notch scrolls its lines, by three, and
        // leaves the list's selection alone.
        const POINT over = screen(d, {170, 40});
        HeadlessInput::MoveMouse(over.x, over.y);
        HeadlessInput::MouseWheel(window, -120);
    });
    actions.push_back([&](WindowDialog& d) {
        firstLine = panel.Find(70)->firstLine;
        move(screen(d, {40, 110}));
    });
    actions.push_back([&](WindowDialog& d) {
        // The move onto the button was handled after the previous step, so its cursor can be read
        // only now. The next point, (150, 110), is below the text view and right of the button.
        overButton = GetCursor();
        move(screen(d, {150, 110}));
    });
    actions.push_back([&](WindowDialog&) { offButton = GetCursor(); });
    actions.push_back(Click(panel, 1));
    int ticks = 0;
    WindowDialog dialog(window, panel);
    dialog.SetHoverCursor(1, hand);
    // Eleven actions make eleven passes and so ten ticks.
    dialog.SetTicker([&](DialogPanel&) {
        ++ticks;
        return false;
    });
    EXPECT_EQ(dialog.Run(), 1);
    EXPECT_EQ(position, 40);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(firstLine, 3);
    EXPECT_EQ(overButton, hand);
    EXPECT_NE(offButton, hand);
    EXPECT_NE(GetCursor(), hand);
    EXPECT_EQ(ticks, passes - 1);  // not after the last, which ended it
}

// The press at x = 75 is right of the thumb, so the track pages by 20 towards the pointer. At
// position 60 the thumb starts at x = 70 and reaches the pointer, so the third clock step changes
// nothing and reports no scroll.
TEST_F(WindowDialogTest, AHeldTrackRepeatsOnTheEnginesClockAndTheWheelStepsAClosedList) {
    PanelItem track = Slider();
    PanelItem list = ThreeEntryList();
    std::vector<std::string> told;
    DialogPanel panel("t", {0, 0, 200, 80}, {track, list}, [&told](DialogPanel&, DialogPanel::Event e, int id) {
        if (e == DialogPanel::Event::Scroll || e == DialogPanel::Event::Change) told.push_back(std::to_string(id));
    });
    auto pointTo = [this](WindowDialog& d, POINT at) {
        POINT client{d.Origin().x + kDialogBorder + at.x, d.Origin().y + kDialogBorder + kDialogCaption + at.y};
        ClientToScreen(window, &client);
        HeadlessInput::MoveMouse(client.x, client.y);
    };
    std::vector<int> positions;
    int selected = -1;
    actions.push_back([&](WindowDialog& d) {
        pointTo(d, {75, 20});
        HeadlessInput::MouseButton(window, 0, true);
    });
    // The loop comes round on its own while the track is held: no message between these passes.
    for (const uint32_t ms : {kPageRepeatDelayMs, kPageRepeatMs, kPageRepeatMs}) {
        // The position is read before the clock moves, so it shows the effect of the step before.
        // The delay is captured by value because the loop variable is gone when the action runs.
        actions.push_back([&, ms](WindowDialog&) {
            positions.push_back(panel.TrackPosition(50));
            clock.AdvanceMs(ms);
        });
    }
    actions.push_back([&](WindowDialog& d) {
        positions.push_back(panel.TrackPosition(50));
        // The release ends the repeat before the wheel turns over the closed list, which steps
        // from "a" to "b" without opening and reports a change.
        HeadlessInput::MouseButton(window, 0, false);
        pointTo(d, {60, 50});
        HeadlessInput::MouseWheel(window, -120);
    });
    actions.push_back([&](WindowDialog& d) {
        selected = panel.Find(60)->selected;
        d.Panel().End(1);
    });
    WindowDialog dialog(window, panel);
    EXPECT_EQ(dialog.Run(), 1);
    // Paged at the press, after the delay, once more; then the thumb is under the pointer.
    EXPECT_EQ(positions, (std::vector<int>{20, 40, 60, 60}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(told, (std::vector<std::string>{"50", "50", "50", "60"}));
}

TEST_F(WindowDialogTest, TheCaretBlinksOnTheEnginesClock) {
    // The only item, an edit, shows its caret without being clicked. Its empty text leaves no
    // glyph in the sampled column.
    DialogPanel panel("t", {0, 0, 200, 60}, {{7, PanelItemKind::Edit, {10, 10, 190, 30}, ""}}, nullptr);
    std::vector<uint32_t> caret;
    auto look = [&](WindowDialog& d) {
        ScreenFrame shown;
        ASSERT_TRUE(ReadScreen(window, &shown));
        // The caret's column: 3 pixels into the empty edit.
        const int x = d.Origin().x + kDialogBorder + 13, y = d.Origin().y + kDialogBorder + kDialogCaption + 20;
        caret.push_back(shown.pixels[size_t(y) * shown.width + x]);
    };
    actions.push_back(look);
    // Looks first and advances afterwards, so this sample is taken at the same time as the first
    // and the next one half a period later.
    actions.push_back([&](WindowDialog& d) {
        look(d);
        clock.AdvanceMs(kCaretBlinkMs);
    });
    actions.push_back([&](WindowDialog& d) {
        look(d);
        clock.AdvanceMs(kCaretBlinkMs);
    });
    actions.push_back([&](WindowDialog& d) {
        look(d);
        d.Panel().End(0);
    });
    WindowDialog dialog(window, panel);
    dialog.Run();
    // Shown, shown, hidden after half a period, shown again.
    EXPECT_EQ(caret, (std::vector<uint32_t>{kPanelText, kPanelText, kPanelWindow, kPanelText}));
}

}  // namespace
}  // namespace pmk
