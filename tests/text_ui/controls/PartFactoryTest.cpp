/*
 * Exercises the factory that creates, owns and deletes UI parts for a layer. SetUp gives it the
 * layer and a task list for carets, and settings such as the group or the edit box defaults are
 * stored first and applied to parts created later. The tests follow a part from creation into the
 * factory's list and the layer's draw list, then out again by pointer or by group. The last test
 * covers the one IME indicator that the factory shares among its edit boxes.
 */
#include "text_ui/PartFactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/scene/Layer.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ImeContext.h"
#include "graphics/BlendTables.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Clock.h"
#include "platform/win/Window.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImeWindow.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/controls/BarControl.h"
#include "text_ui/controls/EditBoxControl.h"
#include "text_ui/controls/ImeModeIndicator.h"

namespace pmk {
namespace {

using namespace testsupport;

class PartFactoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        factory.SetTarget(&layer);
        factory.SetCaretTaskList(&tasks);
    }
    // The group is set on the factory, not passed to CreateBar, so it also stays in force for
    // parts made after this call. A failed creation is reported here and gives the caller a null
    // pointer.
    UiElement* Bar(int32_t group) {
        factory.SetGroupId(group);
        UiElement* part = nullptr;
        EXPECT_EQ(factory.CreateBar(&part, 0, 0, 10, 10, 0xFF000000, 0, 0, 1), 0);
        return part;
    }

    // The factory is the last member and so the first destroyed: parts it still owns go while the
    // layer, task list, font and container exist.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    RecordingTvpgl tvpgl;
    Layer layer;
    TimerTaskList tasks;
    BoxGlyphFont font{16};
    ScriptedUiContainer owner;
    PartFactory factory;
};

TEST_F(PartFactoryTest, PartsGoIntoTheChosenListWithTheGroup) {
    UiElement* bar = Bar(7);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetGroupId(), 7);
    EXPECT_EQ(static_cast<BarControl*>(bar)->GetRect().GetOwnerList(), layer.GetDrawList());
    EXPECT_EQ(factory.Count(), 1);

    factory.SetUseSecondList(true);  // the layer has no overlay list
    // A non-null dummy that is never dereferenced. It proves that a failed creation writes null to
    // the caller's pointer instead of leaving the old value there.
    UiElement* part = reinterpret_cast<UiElement*>(uintptr_t{1});
    EXPECT_EQ(factory.CreateBar(&part, 0, 0, 10, 10, 0, 0, 0, 1), 1) << "the part's own refusal";
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(factory.Count(), 1);
}

TEST_F(PartFactoryTest, DeletingChecksTheListFirst) {
    UiElement* bar = Bar(0);
    owner.AddChild(bar, -1);
    BarControl stranger;
    EXPECT_EQ(factory.DeletePart(nullptr), 1);
    // The stack object is not in the factory's list, so it is refused with 2 and not deleted. The
    // same lookup compares addresses only, which lets the last call pass a pointer to a part
    // already destroyed.
    EXPECT_EQ(factory.DeletePart(&stranger), 2);
    EXPECT_EQ(factory.Count(), 1);
    EXPECT_EQ(factory.DeletePart(bar), 0);
    EXPECT_EQ(owner.ChildCount(), 0u) << "the deleted part left its container";
    EXPECT_EQ(factory.DeletePart(bar), 2) << "a stale pointer";
}

TEST_F(PartFactoryTest, DeletingByGroupKeepsTheOrder) {
    UiElement* a = Bar(1);
    Bar(2);
    UiElement* c = Bar(1);
    // With true the call deletes the parts outside the group, with false those inside it. Groups
    // 1, 2, 1 therefore shrink to a and c, stay at two on the repeat, and end at none.
    factory.DeletePartsByGroup(1, true);
    ASSERT_EQ(factory.Count(), 2);
    EXPECT_EQ(factory.PartAt(0), a);
    EXPECT_EQ(factory.PartAt(1), c);
    factory.DeletePartsByGroup(1, true);
    EXPECT_EQ(factory.Count(), 2) << "every part shares the group: nothing goes";
    factory.DeletePartsByGroup(1, false);
    EXPECT_EQ(factory.Count(), 0);
}

TEST_F(PartFactoryTest, EditBoxesTakeTheDefaults) {
    factory.SetEditBoxDefaults(12, 0x80112233, 0x445566, true);
    UiElement* part = nullptr;
    ASSERT_EQ(factory.CreateEditBox(&part, 0, 0, &font, 200, 2, 1, 3), 0);
    auto* box = static_cast<EditBoxControl*>(part);
    EXPECT_EQ(box->GetMaxLength(), 12);
    EXPECT_EQ(box->GetBackground(), 0x80112233u);
    EXPECT_EQ(box->GetTextColour(), 0x445566u);
    EXPECT_NE(box->GetCaretTask(), nullptr) << "blinking on the factory's task list";
    // The fifth argument is the line count. Both 1 and 0 are refused, and the count below shows
    // that neither attempt left a part in the list.
    ASSERT_EQ(factory.CreateEditBoxEx(&part, 0, 0, &font, 1, 200, 2, 0, 1, 3), 1) << "one line is not multi-line";
    ASSERT_EQ(factory.CreateEditBoxEx(&part, 0, 0, &font, 0, 200, 2, 0, 1, 3), 1);
    EXPECT_EQ(factory.Count(), 1);
}

TEST_F(PartFactoryTest, TextWindowIsMadeWithoutAFrameThatFails) {
    BoxGlyphFont ruby{8};
    UiElement* part = nullptr;
    // A frame image that can't be loaded is not an error here: the window is still made and the
    // call returns 0.
    EXPECT_EQ(factory.CreateTextWindow(&part, 0, 0, 200, 100, &font, &ruby, "missing.bmp", nullptr, nullptr, 2), 0);
    EXPECT_NE(part, nullptr);
}

TEST_F(PartFactoryTest, ImeIndicatorIsSharedWithEditBoxes) {
    testsupport::ImeWindow imeWindow;
    ASSERT_NO_FATAL_FAILURE(imeWindow.Open("Pmk Factory Test"));
    factory.SetImeContext(&imeWindow.ime);
    {
        UiElement* part = nullptr;
        ASSERT_EQ(factory.CreateEditBox(&part, 0, 0, &font, 200, 2, 1, 3), 0);
        auto* before = static_cast<EditBoxControl*>(part);
        PartFactory untargeted;
        EXPECT_EQ(untargeted.CreateImeIndicator(&font, 0, 0), 1);

        ASSERT_EQ(factory.CreateImeIndicator(&font, 600, 10), 0);
        ImeModeIndicator* indicator = factory.GetImeIndicator();
        // The box made before the indicator receives it too, so creation has to go through the
        // existing edit boxes as well as serve later ones.
        EXPECT_EQ(before->GetModeIndicator(), indicator);
        ASSERT_EQ(factory.CreateEditBox(&part, 0, 40, &font, 200, 2, 1, 3), 0);
        EXPECT_EQ(static_cast<EditBoxControl*>(part)->GetModeIndicator(), indicator);

        const int32_t x = indicator->GetX();
        ASSERT_EQ(factory.CreateImeIndicator(&font, 610, 12), 0);
        EXPECT_EQ(factory.GetImeIndicator(), indicator) << "the same font: only moved";
        // Compared with the earlier x and not with 610, so the test holds whatever offset the
        // indicator puts between its anchor and its sprite.
        EXPECT_EQ(indicator->GetX(), x + 10);
        EXPECT_EQ(indicator->GetY(), 12);

        // The indicator and the boxes go before the window closes, because imeWindow is a local
        // and ends before the fixture's factory. Destroying the indicator must also clear the
        // pointer each box holds.
        factory.DestroyImeIndicator();
        EXPECT_EQ(before->GetModeIndicator(), nullptr);
        factory.DeleteAllParts();
    }
    imeWindow.Close();
}

}  // namespace
}  // namespace pmk
