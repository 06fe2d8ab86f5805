/*
 * Checks a toggle button alone and as part of a radio group, in a scripted container on a manual
 * clock. A group is a leader plus the buttons created with a pointer to it; the leader holds the
 * selected index, and position, visibility, locking and enabling pass from it to the members. A
 * button may have an int cell that it writes: 0 for off, 1 for on and 2 once the group is decided
 * or disabled. Tests feed pointer or key input, call Update, then read states and cells.
 */
#include "text_ui/controls/CheckButtonControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;

// Lends the tests the surfaces, the container and one radio group that stays uncreated until
// MakeGroup. The buttons are declared last, so they are destroyed before the cells, surfaces, list
// and container they use, and the members before their leader.
class CheckButtonControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        ASSERT_EQ(strip.Create(400, 10, 32, 0), 0);
        ASSERT_EQ(small.Create(40, 10, 32, 0), 0);
    }
    // Radio group L, M1, M2 of type 2, 10 x 10 at x 0, 20 and 40, all in the container.
    void MakeGroup() {
        // The null group pointer makes l the leader; the next two pass l and become members 1 and
        // 2, in this order.
        ASSERT_EQ(l.CreateFromSurface(&list, 0, &cells[0], &small, 2, false, nullptr, 0, 0, 0, 255, 0), 0);
        ASSERT_EQ(m1.CreateFromSurface(&list, 0, &cells[1], &small, 2, false, &l, 20, 0, 0, 255, 0), 0);
        ASSERT_EQ(m2.CreateFromSurface(&list, 0, &cells[2], &small, 2, false, &l, 40, 0, 0, 255, 0), 0);
        for (UiElement* e : {static_cast<UiElement*>(&l), static_cast<UiElement*>(&m1), static_cast<UiElement*>(&m2)})
            box.AddChild(e, -1);
    }
    std::vector<int32_t> Cells() const { return {cells[0], cells[1], cells[2]}; }
    // Three updates, because the button must first be hovered, then pressed, then released; they
    // run at now, now + 1 and now + 2.
    void ClickAt(int32_t x, uint32_t now) {
        box.MoveTo(x, 5);
        box.Update(now);
        box.MouseButton(0, true);
        box.Update(now + 1);
        box.MouseButton(0, false);
        box.Update(now + 2);
    }

    testsupport::RecordingTvpgl library;
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    ScriptedUiContainer box;
    DrawList list;
    ImageSurface strip;
    ImageSurface small;
    int32_t cells[3] = {-9, -9, -9};
    CheckButtonControl l, m1, m2;
};

TEST_F(CheckButtonControlTest, FrameTableRows) {
    // frameWidth is the 400-pixel strip divided by the number of frames, rounded down: type 0 has
    // 8 frames with the disabled ones (50) and 6 without (400 / 6 = 66). frames holds the frame
    // shown for states 0 to 7; without disabled frames, states 6 and 7 borrow those of states 0
    // and 3.
    struct Case {
        uint8_t type;
        bool disabledFrames;
        int32_t frameWidth;
        int32_t frames[8];
    };
    const Case cases[] = {
        {0, true, 50, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, false, 66, {0, 1, 2, 3, 4, 5, 0, 3}},
        {1, true, 66, {0, 1, 1, 2, 3, 3, 4, 5}},
        {1, false, 100, {0, 1, 1, 2, 3, 3, 0, 2}},
        {2, true, 66, {0, 1, 2, 3, 3, 3, 4, 5}},
        {3, true, 80, {0, 1, 1, 2, 2, 2, 3, 4}},
        {3, false, 133, {0, 1, 1, 2, 2, 2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " disabled frames " << c.disabledFrames);
        CheckButtonControl b;
        ASSERT_EQ(b.CreateFromSurface(&list, 0, nullptr, &strip, c.type, c.disabledFrames, nullptr, 0, 0, 0, 255, 0),
                  0);
        EXPECT_EQ(b.GetWidth(), c.frameWidth);
        for (uint8_t s = 0; s < 8; ++s) {
            b.SetState(s);
            EXPECT_EQ(b.ShownFrame(), c.frames[s]) << "state " << int{s};
        }
    }
}

TEST_F(CheckButtonControlTest, CreationRefusals) {
    int32_t cell = -9;
    CheckButtonControl plain, b;
    ASSERT_EQ(plain.CreateFromSurface(&list, 0, &cell, &strip, 0, false, nullptr, 0, 0, 0, 255, 0), 0);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(b.CreateFromSurface(&list, 0, nullptr, &strip, 2, false, &plain, 0, 0, 0, 255, 0), 1)
        << "a leader that leads no group";
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(b.CreateFromSurface(&list, 0, nullptr, &strip, 4, false, nullptr, 0, 0, 0, 255, 0), 1) << "type 4";
    ImageSurface narrow;
    ASSERT_EQ(narrow.Create(5, 5, 32, 0), 0);
    // Type 0 with disabled frames needs 8 frames, and 5 pixels leave none of them a width; this
    // answers -1, while wrong arguments answer 1.
    EXPECT_EQ(b.CreateFromSurface(&list, 0, nullptr, &narrow, 0, true, nullptr, 0, 0, 0, 255, 0), -1);
    EXPECT_EQ(b.CreateFromFile(&list, 0, nullptr, nullptr, 0, false, nullptr, 0, 0, 0, 255, -1, -1, 0), 1);
    EXPECT_FALSE(b.IsCreated());
}

TEST_F(CheckButtonControlTest, RadioGroupSelectsDecidesAndLocks) {
    MakeGroup();
    EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_TRUE(l.IsOn());
    m2.SetUserWord(30);
    ClickAt(45, 1000);
    EXPECT_FALSE(l.IsOn());
    EXPECT_TRUE(m2.IsOn());
    EXPECT_EQ(l.GetSelectedIndex(), 2);
    EXPECT_EQ(box.clicked, (std::vector<int32_t>{30}));
    EXPECT_EQ(box.GetHovered(), nullptr) << "the selected button is no longer hovered";

    // Decide on a member locks the whole group: each cell becomes 2 whatever was selected, and the
    // buttons refuse hover and focus until the leader is unlocked.
    EXPECT_EQ(m1.Decide(), 0);
    EXPECT_EQ(Cells(), (std::vector<int32_t>{2, 2, 2}));
    for (CheckButtonControl* b : {&l, &m1, &m2}) {
        EXPECT_TRUE(b->IsLocked());
        EXPECT_FALSE(b->IsEnabled());
    }
    EXPECT_TRUE(m2.IsOn()) << "locking keeps the looks";
    box.MoveTo(25, 5);
    box.Update(2000);
    EXPECT_EQ(box.GetHovered(), nullptr);
    EXPECT_EQ(box.SetFocus(&m1), 3);
    l.SetLocked(false);
    EXPECT_TRUE(m1.IsEnabled());
}

TEST_F(CheckButtonControlTest, TheSelectedRadioIsNeverHoveredAndPassesTheFocusOn) {
    MakeGroup();
    box.MoveTo(5, 5);
    box.Update(1000);
    EXPECT_EQ(box.GetHovered(), nullptr);
    box.Key(platform::VK_TAB, true);
    EXPECT_EQ(box.Update(1010), 4);
    EXPECT_EQ(box.GetFocused(), &m1);
    EXPECT_EQ(m1.GetState(), kToggleOffHover);
}

TEST_F(CheckButtonControlTest, TwoSelectedRadiosEndTheFocusWalk) {
    // Two groups whose only buttons are their selected leaders: each passes the focus to the other.
    CheckButtonControl a, b;
    ASSERT_EQ(a.CreateFromSurface(&list, 0, nullptr, &strip, 2, false, nullptr, 0, 0, 0, 255, 0), 0);
    ASSERT_EQ(b.CreateFromSurface(&list, 0, nullptr, &strip, 2, false, nullptr, 20, 0, 0, 255, 0), 0);
    box.AddChild(&a, -1);
    box.AddChild(&b, -1);
    box.Key(platform::VK_TAB, true);
    box.Update(1000);
    EXPECT_EQ(box.GetFocused(), nullptr);
}

TEST_F(CheckButtonControlTest, SetCheckedOffMovesTheSelectionOn) {
    MakeGroup();
    ASSERT_EQ(l.SetSelected(1), 0);
    // Switching the selected radio off selects the next index and wraps at the end: 1 goes to 2,
    // then 2 to 0. The group thus keeps one button on.
    EXPECT_TRUE(m1.SetChecked(false));
    EXPECT_EQ(l.GetSelectedIndex(), 2);
    EXPECT_TRUE(m2.SetChecked(false));
    EXPECT_EQ(l.GetSelectedIndex(), 0);
    EXPECT_TRUE(l.IsOn());
    EXPECT_FALSE(m2.IsOn());
    EXPECT_FALSE(l.SetChecked(true)) << "already on";
    // Valid indices are 0 to 2, leader included, and a member answers for its group too. Outside
    // them the answer is 2, and for a button without a group 1.
    EXPECT_EQ(m1.SetSelected(-1), 2) << "a negative index";
    EXPECT_EQ(l.SetSelected(3), 2);
    CheckButtonControl plain;
    ASSERT_EQ(plain.CreateFromSurface(&list, 0, nullptr, &strip, 0, false, nullptr, 0, 0, 0, 255, 0), 0);
    EXPECT_EQ(plain.SetSelected(0), 1);
    EXPECT_TRUE(plain.SetChecked(true));
    EXPECT_EQ(plain.GetState(), kToggleOn);
}

TEST_F(CheckButtonControlTest, DisablingTheLeaderDisablesItsMembers) {
    MakeGroup();
    EXPECT_TRUE(l.SetEnabled(false));
    EXPECT_EQ(l.GetState(), kToggleDisabledOn);
    EXPECT_EQ(m1.GetState(), kToggleDisabledOff);
    EXPECT_FALSE(m2.IsEnabled());
    EXPECT_EQ(cells[0], 2);
    EXPECT_TRUE(l.SetEnabled(true));
    EXPECT_EQ(l.GetState(), kToggleOn);
    EXPECT_EQ(m1.GetState(), kToggleOff);
}

TEST_F(CheckButtonControlTest, DecideKeyTogglesAtOnceOrAfter100Ms) {
    struct Case {
        const char* name;
        uint8_t type;
        uint64_t start;
    };
    // The last start is 30 ms before the 32-bit count wraps, so the press is timed across it: 100
    // ms later the low half reads 70.
    const Case cases[] = {
        {"type 1 at once", 1, 1000},
        {"type 0 after 100 ms", 0, 1000},
        {"type 0 across the clock wrap", 0, 0x100000000ull - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t cell = -1;  // the script's cell outlives the button, which writes it on leaving
        ScriptedUiContainer root;
        CheckButtonControl b;
        ASSERT_EQ(b.CreateFromSurface(&list, 0, &cell, &strip, c.type, false, nullptr, 0, 0, 0, 255, 0), 0);
        root.AddChild(&b, -1);
        clock.SetMs(c.start);
        root.SetFocus(&b);
        root.Press(4);
        root.Update(0);
        if (c.type == 1) {
            EXPECT_EQ(cell, 1);
            continue;
        }
        EXPECT_EQ(b.GetState(), kToggleOffPressed);
        clock.AdvanceMs(100);
        // Update gets 0 each time, so the delay is measured on the clock. At exactly 100 ms the
        // cell still holds the 0 written at creation; the toggle needs 101.
        root.Update(0);
        EXPECT_EQ(cell, 0);
        clock.AdvanceMs(1);
        root.Update(0);
        EXPECT_EQ(cell, 1);
        EXPECT_EQ(b.GetState(), kToggleOnHover);
    }
}

// Leaving by the pointer or losing the focus drops hover and press back to the
// resting half and tells the script; only the pointer's leave plays a sound.
TEST_F(CheckButtonControlTest, LeavingAndLosingTheFocusDropHoverAndPress) {
    struct Case {
        uint8_t from;
        uint8_t to;  // the same state: nothing happens
    } cases[] = {
        {kToggleOff, kToggleOff},
        {kToggleOffHover, kToggleOff},
        {kToggleOffPressed, kToggleOff},
        {kToggleOn, kToggleOn},
        {kToggleOnHover, kToggleOn},
        {kToggleOnPressed, kToggleOn},
        {kToggleDisabledOff, kToggleDisabledOff},
        {kToggleDisabledOn, kToggleDisabledOn},
    };
    for (const bool byPointer : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (byPointer ? "pointer" : "focus") << " from " << int{c.from});
            ScriptedUiContainer root;
            CheckButtonControl b;
            ASSERT_EQ(b.CreateFromSurface(&list, 0, nullptr, &strip, 0, true, nullptr, 0, 0, 0, 255, 0), 0);
            root.AddChild(&b, -1);
            // The cells start opposite to what a leave writes, so an untouched cell can be told
            // from a written one.
            int32_t hover = 1, leave = 0;
            // The last number is the sound for leaving; with it set, the missing sound on a lost
            // focus is due to the way of leaving.
            b.SetNotify(nullptr, 0, nullptr, nullptr, &hover, &leave, nullptr, nullptr, nullptr, -1, -1, 7);
            b.SetState(c.from);
            root.sounds.clear();
            if (byPointer) {
                b.OnMouseLeave();
            } else {
                b.OnKillFocus(nullptr);
            }
            const bool left = c.to != c.from;
            EXPECT_EQ(b.GetState(), c.to);
            EXPECT_EQ(leave, left ? 1 : 0);
            EXPECT_EQ(hover, left ? 0 : 1);
            EXPECT_EQ(root.sounds.size(), left && byPointer ? 1u : 0u);
        }
    }
}

TEST_F(CheckButtonControlTest, LeaderMovesItsMembers) {
    MakeGroup();
    // The leader moves by +10, +5 and the members by the same distance: m1 from x 20 to 30, m2
    // from y 0 to 5.
    l.SetPosition(10, 5);
    EXPECT_EQ(m1.GetX(), 30);
    EXPECT_EQ(m2.GetY(), 5);
    l.SetVisible(false);
    EXPECT_FALSE(m2.IsVisible());
}

TEST_F(CheckButtonControlTest, RemovingAMemberBeforeTheSelectionKeepsTheSelectedButton) {
    MakeGroup();
    ASSERT_EQ(l.SetSelected(2), 0);
    // m1 was member 1 and m2 the selected index 2, so the stored selection has to follow m2 down
    // when m1 goes. MemberCount leaves the leader out.
    m1.Release();
    EXPECT_EQ(l.MemberCount(), 1u);
    EXPECT_TRUE(l.IsSelected(&m2));
}

}  // namespace
}  // namespace pmk
