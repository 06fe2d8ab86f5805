/*
 * Drives a container with scripted cursor, mouse, key and text input and checks the codes it
 * returns, which child is hovered or focused, and the event strings the fake children record.
 * Input set through the scripted container waits until the next Update, so a test arranges input,
 * calls Update with a tick, then looks at the result. Hint timing rests on the ticks passed to
 * Update. Table tests build a fresh set of children for each case, so that hover, focus and held
 * keys don't carry over.
 */
#include "text_ui/controls/UiContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeUiElement.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::FakeUiElement;
using testsupport::ScriptedUiContainer;

// Three 10 x 10 children side by side at x 0, 20, 40.
struct Three {
    // The container gets raw pointers while kids keeps ownership. Position -1 appends, so list
    // order equals index. Kid i starts at x 20 * i, which is why a cursor at x 25 is over kid 1 at
    // local x 5, and x 10 to 19 belongs to nobody.
    Three() {
        for (int i = 0; i < 3; ++i) {
            kids[i] = std::make_unique<FakeUiElement>(i * 20, 0, 10, 10);
            box.AddChild(kids[i].get(), -1);
        }
    }
    std::vector<UiElement*> Children() const {
        std::vector<UiElement*> out;
        for (size_t i = 0; i < box.ChildCount(); ++i) out.push_back(box.ChildAt(i));
        return out;
    }
    FakeUiElement& Kid(int i) { return *kids[i]; }

    std::unique_ptr<FakeUiElement> kids[3];
    ScriptedUiContainer box;  // after the kids: goes first
};

// Deriving from Three lets the tests use box and Kid directly, while table tests can still
// construct separate Three objects.
class UiContainerTest : public ::testing::Test, public Three {};

TEST_F(UiContainerTest, AddChildPlacesByPosition) {
    struct Case {
        int32_t position;
        size_t index;
    };
    // Position 0 inserts in front and 2 before the last kid; 10 lies past the end and lands at
    // index 3, the same place as -1. The element lives inside the loop body, so its destructor
    // takes it off the list and the next case starts from three children again.
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{10, 3}, Case{-1, 3}}) {
        FakeUiElement e;
        ASSERT_EQ(box.AddChild(&e, c.position), 0);
        EXPECT_EQ(box.ChildAt(c.index), &e) << c.position;
        EXPECT_EQ(e.GetOwner(), &box);
        // The refused second add must leave the list as it was, hence the count is still 4.
        EXPECT_EQ(box.AddChild(&e, c.position), 2) << "a second add";
        EXPECT_EQ(box.ChildCount(), 4u);
    }  // each destroyed element left the list
    EXPECT_EQ(box.ChildCount(), 3u);
    EXPECT_EQ(box.AddChild(nullptr, -1), 1);
    box.RemoveChild(&Kid(1));
    EXPECT_EQ(Kid(1).GetOwner(), nullptr);
    EXPECT_EQ(Children(), (std::vector<UiElement*>{&Kid(0), &Kid(2)}));
    // Neither value was set on this kid, so these are what an added child reads by default.
    EXPECT_EQ(Kid(0).GetUserWord(), -1);
    EXPECT_EQ(Kid(0).GetGroupId(), 0);
}

TEST_F(UiContainerTest, HoverGoesToTheEarlierEnabledChildUnderTheCursor) {
    FakeUiElement under(0, 0, 30, 10);  // overlaps kids 0 and 1, but comes last
    box.AddChild(&under, -1);
    // Both kid 1 (x 20 to 29) and the wide element (x 0 to 29) contain this point, so list order
    // decides. The recorded move is in the child's own coordinates: 25 - 20 = 5.
    box.MoveTo(25, 5);
    box.Update(1000);
    EXPECT_EQ(box.GetHovered(), &Kid(1));
    EXPECT_EQ(Kid(1).events, (std::vector<std::string>{"enter", "move 5,5"}));

    Kid(1).SetEnabled(false);  // disabling drops the hover
    EXPECT_EQ(box.GetHovered(), nullptr);
    EXPECT_EQ(Kid(1).events.back(), "leave");
    // Kid 1 still covers x 26 but is disabled, so the hit test passes over it and finds the wide
    // element behind.
    box.MoveTo(26, 5);
    box.Update(1010);
    EXPECT_EQ(box.GetHovered(), &under);
    // SetFocus tells its refusals apart: 3 for a child of this container that can't take the
    // focus, 2 for an element that isn't in its list.
    EXPECT_EQ(box.SetFocus(&Kid(1)), 3);
    FakeUiElement stranger;
    EXPECT_EQ(box.SetFocus(&stranger), 2);
}

TEST_F(UiContainerTest, AChildShowingUpUnderARestingCursorTakesTheHoverAndThePress) {
    FakeUiElement under(0, 0, 30, 10);  // behind kids 0 and 1
    box.AddChild(&under, -1);
    Kid(1).SetVisible(false);
    Kid(1).takesMouse = true;
    box.MoveTo(25, 5);
    box.Update(1000);
    EXPECT_EQ(box.GetHovered(), &under);
    // The cursor stays; the child in front appears beneath it, as a faded-in bar button does.
    Kid(1).SetVisible(true);
    // No MoveTo comes before this Update, so the hit test must run again even though the cursor
    // rests. Kid 1 is the one told to take the mouse, so the mouse result shows that the press
    // reached it and not the element hovered a tick earlier.
    box.MouseButton(0, true);
    EXPECT_EQ(box.Update(1010), kUiUpdateMouse);
    EXPECT_EQ(box.GetHovered(), &Kid(1));
    EXPECT_EQ(under.events.back(), "leave");
    // And going from beneath it gives the hover back.
    Kid(1).SetVisible(false);
    box.Update(1020);
    EXPECT_EQ(box.GetHovered(), &under);
}

TEST_F(UiContainerTest, UpdateResults) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the Three that the loop builds for its case.
        void (*arrange)(Three&);
        int expected;
    };
    const Case cases[] = {
        {"inactive", [](Three& t) { t.box.SetActive(false); }, -1},
        {"nothing", [](Three&) {}, 0},
        {"a child takes the mouse",
         [](Three& t) {
             t.Kid(0).takesMouse = true;
             t.box.MoveTo(5, 5);
         },
         1},
        {"the focused child takes a typed key",
         [](Three& t) {
             t.box.SetFocus(&t.Kid(0));
             t.box.pendingKey = 0x41;
         },
         3},
        {"the focused child handles the actions",
         [](Three& t) {
             t.box.SetFocus(&t.Kid(1));
             t.Kid(1).takesKey = true;
             // The same press moves the focus in the last case and gives 4. Here the focused child
             // takes it first, so the result is 2.
             t.box.Press(1);
         },
         2},
        {"text with nothing focused is not taken", [](Three& t) { t.box.pendingText = "a"; }, 0},
        {"down moves the focus", [](Three& t) { t.box.Press(1); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Three t;
        c.arrange(t);
        EXPECT_EQ(t.box.Update(1000), c.expected);
    }
}

TEST_F(UiContainerTest, VetoFromPreUpdateStopsTheStep) {
    struct Vetoing : ScriptedUiContainer {
        // A PreUpdate that returns false ends Update with -1, the same code an inactive container
        // gives.
        bool PreUpdate(uint32_t, bool*, int32_t, int32_t) override { return false; }
    } vetoing;
    EXPECT_EQ(vetoing.Update(0), -1);
}

TEST_F(UiContainerTest, FocusMovesWithoutAFocusedChild) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // held in this order
        int focused;
    };
    // With no child focused, the forward keys enter the list at its first child and the backward
    // keys at its last. Shift is pressed before Tab so that it is already down when Tab arrives.
    const Case cases[] = {
        {"down", {testsupport::kVkDown}, 0},
        {"right", {testsupport::kVkRight}, 0},
        {"tab", {platform::VK_TAB}, 0},
        {"up", {testsupport::kVkUp}, 2},
        {"left", {testsupport::kVkLeft}, 2},
        {"shift tab", {platform::VK_SHIFT, platform::VK_TAB}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Three t;
        for (uint32_t vk : c.keys) t.box.Key(vk, true);
        EXPECT_EQ(t.box.Update(1000), 4);
        EXPECT_EQ(t.box.GetFocused(), &t.Kid(c.focused));
    }
}

// With kid 0 disabled and kid 1 hidden, kid 2 is the only child that can hold the focus. The
// direct calls report -1 because there is nowhere else to go, whereas a pressed direction still
// counts as a focus move (4) and tells kid 2 again.
TEST_F(UiContainerTest, OnlyTheFocusedChildLeftHearsTheMoveAgain) {
    Kid(0).SetEnabled(false);
    Kid(1).SetVisible(false);
    ASSERT_EQ(box.SetFocus(&Kid(2)), 0);
    EXPECT_EQ(box.FocusNext(), -1);
    EXPECT_EQ(box.FocusPrevious(), -1);
    // Drops the events from SetFocus and the two failed moves, so that the exact comparison below
    // sees the key press alone.
    Kid(2).events.clear();
    box.Press(1);
    EXPECT_EQ(box.Update(1000), 4);
    EXPECT_EQ(Kid(2).events, (std::vector<std::string>{"focus self 1"}));
    EXPECT_EQ(box.GetFocused(), &Kid(2));
}

TEST_F(UiContainerTest, FocusResultsOnEmptyAndUnfocusableLists) {
    ScriptedUiContainer empty;
    // Code 1 means the list is empty; code 2, further down, means it has children but none can
    // take the focus. SetFocus on the empty container gives 1 even for an element that belongs to
    // another container, so emptiness is checked before membership.
    EXPECT_EQ(empty.FocusNext(), 1);
    EXPECT_EQ(empty.FocusPrevious(), 1);
    EXPECT_EQ(empty.SetFocus(&Kid(0)), 1);
    for (auto& k : kids) k->SetEnabled(false);
    EXPECT_EQ(box.FocusNext(), 2);
    EXPECT_EQ(box.FocusPrevious(), 2);
}

TEST_F(UiContainerTest, ARefusedNeighbourLetsTheFocusMoveInListOrder) {
    // The second argument is the neighbour to the right, which action 3 asks for. Kid 2 is
    // disabled, so the move falls back to the next child in the list, kid 1, and still returns 4.
    Kid(0).SetNeighbours(nullptr, &Kid(2), nullptr, nullptr);
    box.SetFocus(&Kid(0));
    Kid(2).SetEnabled(false);
    box.Press(3);
    EXPECT_EQ(box.Update(1000), 4);
    EXPECT_EQ(box.GetFocused(), &Kid(1));

    Kid(2).SetEnabled(true);
    Kid(1).SetNeighbours(nullptr, &Kid(2), nullptr, nullptr);  // right skips nothing now
    box.Release(3);
    box.Press(3);
    box.Update(1010);
    EXPECT_EQ(box.GetFocused(), &Kid(2));
}

TEST_F(UiContainerTest, ElementsThatPassTheFocusOnEndWithNoFocus) {
    // Every child passes the focus on: the walk comes back to where it began.
    for (auto& k : kids) k->passesFocus = true;
    EXPECT_NE(box.FocusNext(), 0);
    EXPECT_EQ(box.GetFocused(), nullptr);
    // A return of 0 means the request was accepted, not that the focus stayed: kid 1 passes it on,
    // all the others do too, and nobody holds it at the end.
    EXPECT_EQ(box.SetFocus(&Kid(1)), 0);
    EXPECT_EQ(box.GetFocused(), nullptr);
    box.Press(0);
    box.Update(1000);
    EXPECT_EQ(box.GetFocused(), nullptr);

    // One that keeps it ends the walk there.
    Kid(2).passesFocus = false;
    // Kid 0 passes to kid 1 and kid 1 to kid 2, which keeps it.
    box.SetFocus(&Kid(0));
    EXPECT_EQ(box.GetFocused(), &Kid(2));
}

TEST_F(UiContainerTest, HintShowsAfterTheDelayAndEndsAfterTheDuration) {
    struct Case {
        uint32_t duration;
        uint32_t start;
    };
    // A duration of 0 leaves the hint up until the cursor goes elsewhere. Start 0xFFFFFF00 wraps
    // after 256 ticks, so start + 499 is 243 and elapsed time has to come from unsigned
    // subtraction. Start 0 makes sure a zero tick isn't taken for "no time recorded".
    for (Case c : {Case{0, 1000}, Case{1000, 1000}, Case{1000, 0xFFFFFF00u}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " start " << c.start);
        Three t;
        t.Kid(1).SetName("tip");
        t.box.SetHintMode(true, 500, c.duration);
        t.box.MoveTo(25, 5);
        t.box.Update(c.start);
        t.box.Update(c.start + 499);
        EXPECT_FALSE(t.box.IsHintShown());
        t.box.Update(c.start + 500);
        ASSERT_TRUE(t.box.IsHintShown());
        // The hint gets the cursor in container coordinates, 25,5, not the child's local 5,5.
        EXPECT_EQ(t.box.hints.back(), (ScriptedUiContainer::Hint{"tip", 25, 5}));
        // Shown at +500 with a duration of 1000, the hint is still up at exactly +1500 and gone at
        // +1501.
        t.box.Update(c.start + 1500);
        EXPECT_TRUE(t.box.IsHintShown());
        t.box.Update(c.start + 1501);
        EXPECT_EQ(t.box.IsHintShown(), c.duration == 0);
        // The cursor still rests on kid 1, so an expired hint must not come back by itself.
        t.box.Update(c.start + 100000);
        EXPECT_EQ(t.box.IsHintShown(), c.duration == 0);
        t.box.MoveTo(45, 5);  // another element: the hint goes
        t.box.Update(c.start + 100001);
        EXPECT_FALSE(t.box.IsHintShown());
    }
}

TEST_F(UiContainerTest, MovementRestartsTheHintDelay) {
    Kid(1).SetName("tip");
    box.SetHintMode(true, 500, 0);
    box.MoveTo(25, 5);
    box.Update(1000);
    // One pixel of movement on the same child restarts the 500 ticks at 1400. At 1800 only 400
    // have passed, though it is 800 since the cursor entered; 1900 is the first tick that
    // qualifies.
    box.MoveTo(26, 5);
    box.Update(1400);
    box.Update(1800);
    EXPECT_FALSE(box.IsHintShown());
    box.Update(1900);
    EXPECT_TRUE(box.IsHintShown());
    Kid(1).SetName("other");  // a new name takes the hint down
    EXPECT_FALSE(box.IsHintShown());
    box.Update(5000);
    EXPECT_FALSE(box.IsHintShown()) << "no new hint until the cursor enters again";
}

TEST_F(UiContainerTest, ChildListStack) {
    ScriptedUiContainer empty;
    // An empty list isn't pushed, so nothing is saved and the pop that follows has nothing to
    // restore.
    EXPECT_EQ(empty.PushChildList(), 1);
    EXPECT_EQ(empty.SavedListCount(), 0u);
    EXPECT_EQ(empty.PopChildList(), 1);

    box.SetFocus(&Kid(0));
    ASSERT_EQ(box.PushChildList(), 0);
    EXPECT_EQ(box.GetFocused(), nullptr);
    EXPECT_EQ(box.ChildCount(), 0u);
    // Saved children keep their owner although the visible list is empty, which is how RemoveChild
    // can still find kid 1 below. Once removed there, it doesn't return with the pop.
    EXPECT_EQ(Kid(1).GetOwner(), &box);
    FakeUiElement modal(0, 0, 10, 10);
    box.AddChild(&modal, -1);
    box.RemoveChild(&Kid(1));  // from the saved list
    EXPECT_EQ(Kid(1).GetOwner(), nullptr);
    ASSERT_EQ(box.PopChildList(), 0);
    // Popping throws away the list that was current, so its elements lose their owner before the
    // saved children come back.
    EXPECT_EQ(modal.GetOwner(), nullptr);
    EXPECT_EQ(Children(), (std::vector<UiElement*>{&Kid(0), &Kid(2)}));
}

TEST_F(UiContainerTest, RemovingTheFocusedChildTellsItWithoutASuccessor) {
    box.SetFocus(&Kid(1));
    Kid(1).events.clear();
    Kid(2).events.clear();
    // The focus is dropped, not handed on: kid 1 hears one "kill", and kid 2, next in the list,
    // hears nothing.
    box.RemoveChild(&Kid(1));
    EXPECT_EQ(Kid(1).events, (std::vector<std::string>{"kill"}));
    EXPECT_EQ(box.GetFocused(), nullptr);
    EXPECT_TRUE(Kid(2).events.empty());
}

TEST_F(UiContainerTest, CaptureKeepsTheHoveredChild) {
    box.MoveTo(5, 5);
    box.Update(1000);
    box.SetCapture(true);
    // This point is over kid 2, but captured input keeps going to kid 0. Its local x is 45 - 0 =
    // 45, well outside its width of 10.
    box.MoveTo(45, 5);
    box.Update(1010);
    EXPECT_EQ(box.GetHovered(), &Kid(0));
    EXPECT_EQ(Kid(0).events.back(), "move 45,5");
    box.SetCapture(false);
    box.Update(1020);  // the cursor was forgotten: hit-tested again
    EXPECT_EQ(box.GetHovered(), &Kid(2));
}

}  // namespace
}  // namespace pmk
