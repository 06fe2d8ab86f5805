// Operations on one UI part by handle: the no-part and wrong-kind answers of
// every family, the kind switches, and what goes back to the script (handles
// for sub-objects, a copy of an edit box's text).
#include "script/natives/PartOperationNatives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/device/Canvas.h"
#include "display/scene/Drawable.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/controls/EditBoxControl.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/RegionButtonGroup.h"
#include "text_ui/controls/TextInputBase.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {
namespace {

using namespace testsupport;

// Put in the last slot of an argument list to end it early: the calls in this file supply no slots
// after it.
constexpr int32_t kOmit = 0xFFFF;
// A number these tests never obtained from the handle table, so a lookup with it has to fail by
// itself rather than through a deleted object.
constexpr int32_t kForged = 0x40012345;

class PartOperationNativesTest : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    // The base fixture goes first because the later steps use its handle table and native calls.
    // Canvas and image are filled before their handles are taken, and each handle is made under
    // the base type the tests resolve it by, FontBase or ImageBase. Native 702 then receives the
    // canvas handle. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_EQ(canvas.Create(320, 240, 32, true), 0);
        ASSERT_EQ(image.Create(80, 10, 32, 0), 0);
        fontHandle = ScriptHandles().HandleOf<FontBase>(&font);
        imageHandle = ScriptHandles().HandleOf<ImageBase>(&image);
        ASSERT_EQ(Call(702, {ScriptHandles().HandleOf<ImageBase>(&canvas)}), 0);
    }
    // Gives null for a handle that no longer resolves. Most tests dereference the result at once,
    // so they have to pass the handle of a live part.
    UiElement* Part(int32_t handle) { return ScriptHandles().Resolve<UiElement>(handle); }
    int32_t Bar() { return Call(690, {0, 0, 10, 10, -1, -1, -1, 0}); }
    int32_t CheckButton() { return Call(689, {0, 0, imageHandle, 0, 1, 0, 2, 0}); }
    int32_t ScrollBar() { return Call(693, {0, 0, 1, kOmit}); }
    int32_t EditBox() { return Call(691, {0, 0, fontHandle, 8, kOmit}); }
    int32_t TextWindow(int32_t w = 100, int32_t h = 50) { return Call(696, {0, 0, w, h, fontHandle, -1}); }
    int32_t List() { return Call(698, {0, 100, 80, 20, 2, fontHandle, 0}); }
    // Native 715 takes the address of a script variable holding the handle, not the handle itself,
    // and deletes the part. The local h keeps the old number, which is returned as a handle whose
    // object is gone.
    int32_t Stale() {
        const int32_t h = Bar();
        const uint32_t v = Int(h);
        EXPECT_EQ(Call(715, {A(v)}), 0);
        return h;
    }

    testsupport::RecordingTvpgl tvpgl;
    MemoryCanvas canvas;
    testsupport::BoxGlyphFont font{16};
    ImageSurface image;
    int32_t fontHandle = 0, imageHandle = 0;
};

// Every native answers its no-part value for 0, stale, forged and foreign
// handles; on a button item (kind 7) the kind-specific ones answer their
// wrong-kind value.
TEST_F(PartOperationNativesTest, NoPartAndWrongKindAnswers) {
    // The part handle is not stored in a row: the loop puts it in front of rest. For example {731,
    // {3, 4}, 0, 1} becomes a call of 731 with handle, 3, 4, expected to give 0 without a part and
    // 1 on a button item.
    struct Case {
        uint32_t number;
        std::vector<int32_t> rest;  // slots after the part
        int32_t noPart;
        int32_t onItem;
    };
    const Case cases[] = {
        {695, {100, 10, 5, 0, 0, 4}, -1, -1},
        {723, {5}, 0, 1},
        {727, {1}, 0, 0},  // enabled already: nothing changed
        {728, {}, 0, 1},
        {729, {1}, 0, 1},
        {731, {3, 4}, 0, 1},
        {734, {}, 0, 10},
        {735, {}, 0, 10},
        {726, {1, 2, 3}, -1, 0},  // items have notifications
        {736, {0}, 0, 0},
        {737, {0}, 0, 0},
        {738, {1}, -1, -1},
        {739, {}, -1, -1},
        {740, {1}, -1, -1},
        {741, {1}, -1, -1},
        {743, {0}, -1, -1},
        {744, {}, -1, -1},
        {749, {0, 0}, 0, 0},
        {750, {1, 1}, 0, 1},  // the item's own
        {751, {0, 0, 10, 10, 0, 0, 0, 0}, 0, 0},
        {752, {0, 0}, -1, -1},
        {753, {0, 0, 0}, -1, -1},
        {754, {1}, 0, 0},
        {755, {}, 0, 0},
        {756, {0, 0, 1, 1}, 0, 0},
        {757, {0, 0, 0}, -1, -1},
        {758, {0}, 0, 0},
        {759, {0, 1, 0}, -1, -1},
        {760, {0}, 0, 0},
        {761, {}, 0, 0},
        {762, {0, -1, 0}, 1, 1},
        {763, {0, 0, 0, 1, 0, 0}, 0, 0},
        {764, {10}, 0, 0},
        {765, {10, 10}, 4, 4},
        {766, {0, 0, 0, 0}, 9, 9},
        {767, {0, 0, 0, 0}, 9, 9},
        {768, {1}, 2, 2},
        {769, {1}, 5, 5},
        {781, {10, 10, 0, 0}, 4, 4},
        {782, {1, 0, 0, 0, 0, 0, -1}, 4, 4},
        {783, {0, 0}, 0, 0},
        {784, {0, 0, 0}, 0, 0},
        {785, {0, 0, 0, 0, 0, 0}, 0, 0},
        {786, {1, 1}, 0, 0},
        {787, {0, 0, -1}, 4, 4},
        {788, {0, 0}, -1, -1},
        {789, {}, 1, 1},
        {790, {}, -1, -1},
    };
    // Made once and reused for every row, while each row also creates a new button item. The
    // expectations therefore also need the table not to give the dead number to one of those later
    // items.
    const int32_t stale = Stale();
    for (const Case& c : cases) {
        // The four handles fail in different ways: none given, object deleted, number not handed
        // out, and a live object of another type. The font handle resolves as a font, so only a
        // check of the type can turn it down here.
        for (int32_t handle : {0, stale, kForged, fontHandle}) {
            std::vector<int32_t> slots{handle};
            slots.insert(slots.end(), c.rest.begin(), c.rest.end());
            EXPECT_EQ(Call(c.number, slots), c.noPart) << c.number << " with " << std::hex << handle;
            // A bad handle is an ordinary answer for the script to deal with. The right return
            // value is not enough if the call also stops the script with a fault.
            EXPECT_FALSE(faulted) << c.number;
        }
        // A fresh item for each row keeps one operation from colouring the next. The answers for
        // 727, 728 and 729 rely on an item that is still enabled and visible, as it was created.
        std::vector<int32_t> slots{Call(699, {0, 0, 10, 10, -1})};
        slots.insert(slots.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(Call(c.number, slots), c.onItem) << c.number << " on a button item";
    }
}

TEST_F(PartOperationNativesTest, CheckButtonReadsOnInEveryOnState) {
    const int32_t button = CheckButton();
    ASSERT_NE(button, 0);
    auto* b = static_cast<CheckButtonControl*>(Part(button));
    struct Case {
        uint8_t state;
        int32_t on;
    };
    // On is not a simple threshold: 3, 4, 5 and 7 read as on, but 6, between them, reads as off. A
    // test such as state >= 3 would give the wrong answer for it.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 1}};
    for (const Case& c : cases) {
        // The state is set on the object itself, because the point is how 739 translates a state,
        // not how a script or a click would reach it.
        b->SetState(c.state);
        EXPECT_EQ(Call(739, {button}), c.on) << "state " << int(c.state);
    }
}

TEST_F(PartOperationNativesTest, EditBoxTextIsACopyInScriptMemory) {
    const int32_t box = EditBox();
    ASSERT_NE(box, 0);
    EXPECT_EQ(Call(738, {box, 0}), 1) << "no text";
    ASSERT_EQ(Call(738, {box, A(Str("abc"))}), 0);
    // For an edit box 739 returns the address of a string in script memory, whereas for a check
    // button it returns a plain 0 or 1. The address is checked for 0 before it is read through.
    const uint32_t copy = static_cast<uint32_t>(Call(739, {box}));
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(Text(copy), "abc");
    Arena().Ptr(copy)[0] = 'Z';  // the script scribbles on its copy
    EXPECT_STREQ(static_cast<TextInputBase*>(Part(box))->GetText(), "abc");
    // The new text is shorter than the old one on purpose. The terminator has to be copied as
    // well: writing only "xy" over "Zbc" would read back as "xyc".
    ASSERT_EQ(Call(738, {box, A(Str("xy"))}), 0);
    EXPECT_EQ(Text(static_cast<uint32_t>(Call(739, {box}))), "xy") << "refreshed with the text";
}

TEST_F(PartOperationNativesTest, SubObjectsGoOutAsHandles) {
    const int32_t box = EditBox();
    auto* e = static_cast<EditBoxControl*>(Part(box));
    const int32_t drawable = Call(736, {box, 0});
    // Compares addresses, so the handle has to name the sprite inside the edit box itself and not
    // a copy of it.
    EXPECT_EQ(ScriptHandles().Resolve<Drawable>(drawable), &e->GetSprite());
    EXPECT_EQ(Call(736, {box, 0}), drawable) << "the same object, the same handle";
    const int32_t surface = Call(737, {box, 0});
    EXPECT_EQ(ScriptHandles().Resolve<ImageBase>(surface), &e->GetImage());

    // Deleting the part also ends the handles of the objects inside it. From the 715 call on, e
    // points to a destroyed control and must not be used, so the checks below go through the
    // handle table only.
    const uint32_t variable = Int(box);
    ASSERT_EQ(Call(715, {A(variable)}), 0);
    EXPECT_EQ(ScriptHandles().Resolve<Drawable>(drawable), nullptr) << "gone with the part";
    EXPECT_EQ(ScriptHandles().Resolve<ImageBase>(surface), nullptr);
}

TEST_F(PartOperationNativesTest, ScrollArrowsAreWrittenAsHandles) {
    const int32_t bar = ScrollBar();
    const uint32_t a = Int(-7), b = Int(-7);
    EXPECT_EQ(Call(749, {bar, A(a), A(b)}), 1);
    auto* control = static_cast<ImageControlBase*>(Part(bar));
    // The variables receive handles, not pointers, so they are resolved first and then compared
    // with the arrows the control holds: number 1 in the first variable, number 2 in the second.
    EXPECT_EQ(Part(Word(a)), control->GetArrow(1));
    EXPECT_EQ(Part(Word(b)), control->GetArrow(2));
    EXPECT_EQ(Call(749, {bar, 0, A(b)}), 1) << "a null reference is skipped";

    // Both variables still hold the arrow handles from the calls above. Reading 0 afterwards shows
    // that a part without arrows clears the outputs as well as answering 0, so a script cannot go
    // on with old handles.
    EXPECT_EQ(Call(749, {Bar(), A(a), A(b)}), 0);
    EXPECT_EQ(Word(a), 0);
    EXPECT_EQ(Word(b), 0);
}

TEST_F(PartOperationNativesTest, ScrollPositionRoundTrips) {
    const int32_t bar = ScrollBar();
    // The bar gets its figures before a position is set. The result of 738 is not looked at; the
    // 20 read back through 739 is what counts.
    ASSERT_EQ(Call(695, {bar, 100, 50, 10, 0, 0, 4}), 0);
    Call(738, {bar, 20});
    EXPECT_EQ(Call(739, {bar}), 20);
}

TEST_F(PartOperationNativesTest, TextWindowFeedStopsAtAFullPage) {
    const int32_t window = TextWindow();
    ASSERT_NE(window, 0);
    std::string text;
    // Mixes the three line endings, CR LF, LF and CR. Each round has 16 characters and three
    // breaks, so 40 rounds give 640 characters and 120 breaks, far more than a window 50 high can
    // show with a font of height 16.
    for (int i = 0; i < 40; ++i) text += "ABCDEFGH\r\nIJ\nKL\r";
    EXPECT_EQ(Call(738, {window, A(Str(text))}), 0);
    // The native answers 0 whether or not all the text fitted, so the window is asked directly.
    // PutChar takes the address of the text pointer, which is why a named variable is needed.
    const char* more = "M";
    EXPECT_EQ(static_cast<TextWindowPart*>(Part(window))->PutChar(&more), 1) << "the page is full";
    EXPECT_EQ(Call(738, {window, A(Str("N"))}), 0) << "a full page takes nothing more, and says 0";
}

TEST_F(PartOperationNativesTest, RadioSelectionIsTheLeaders) {
    const int32_t leader = Call(689, {0, 0, imageHandle, 2, kOmit});
    // The leader's handle is one of the creation slots, which ties the two buttons into one group.
    // The leader must therefore exist before its members.
    const int32_t member = Call(689, {20, 0, imageHandle, 2, 0, leader, 2, 0});
    ASSERT_NE(member, 0);
    // The selection is set through the member and then read through both buttons, so it has to be
    // kept in one place for the group.
    EXPECT_EQ(Call(743, {member, 1}), 0);
    EXPECT_EQ(Call(744, {leader}), 1);
    EXPECT_EQ(Call(744, {member}), 1);
    EXPECT_EQ(Call(743, {leader, 5}), 2);
}

TEST_F(PartOperationNativesTest, TemplateListIsForgottenWhenReplacedOrGone) {
    // List a serves as the template and b as the list that asks for it. Without a template 790
    // answers 1, which differs from the -1 it gives for something that is not a list.
    const int32_t a = List(), b = List();
    ASSERT_NE(a, 0);
    EXPECT_EQ(Call(790, {b}), 1) << "no template yet";
    EXPECT_EQ(Call(789, {a}), 0);
    EXPECT_EQ(ListTemplateHandle(), a);
    EXPECT_EQ(Call(789, {Bar()}), 1) << "not a list";
    EXPECT_EQ(ListTemplateHandle(), 0) << "the old template is forgotten even so";
    EXPECT_EQ(Call(790, {b}), 1);

    // The template has to be set again because the refused call above cleared it. This time it is
    // lost by deleting the list, without any call that resets it, so the getter has to notice that
    // the handle is dead.
    EXPECT_EQ(Call(789, {a}), 0);
    const uint32_t variable = Int(a);
    ASSERT_EQ(Call(715, {A(variable)}), 0);
    EXPECT_EQ(ListTemplateHandle(), 0) << "a deleted template reads as none";
    EXPECT_EQ(Call(790, {b}), 1);
}

TEST_F(PartOperationNativesTest, ElementOperationsReachThePart) {
    const int32_t bar = Bar();
    EXPECT_EQ(Call(731, {bar, 7, 8}), 1);
    EXPECT_EQ(Part(bar)->GetX(), 7);
    EXPECT_EQ(Call(723, {bar, 12}), 1);
    EXPECT_EQ(Part(bar)->GetUserWord(), 12);
    EXPECT_EQ(Call(724, {bar, A(Str("hint"))}), 1);
    EXPECT_STREQ(Part(bar)->GetName(), "hint");
    // The answer tells whether something changed: disabling an enabled part gives 1, while
    // enabling an already enabled one gives 0 in the table of answers above.
    EXPECT_EQ(Call(727, {bar, 0}), 1);
    EXPECT_EQ(Call(728, {bar}), 0);
    EXPECT_EQ(Call(729, {bar, 0}), 1);
    EXPECT_EQ(Call(730, {bar}), 0);
    const int32_t other = Bar();
    // A neighbour that does not resolve does not fail the call. It still answers 1 and sets the
    // neighbour that is valid.
    EXPECT_EQ(Call(725, {bar, other, 0, kForged, 0}), 1);
    EXPECT_EQ(Part(bar)->GetNeighbour(kUiLeft), Part(other));
    EXPECT_EQ(Part(bar)->GetNeighbour(kUiUp), nullptr) << "a forged neighbour is none";
}

TEST_F(PartOperationNativesTest, WidgetsJoinTheUiWithTheirBarAndTakeItems) {
    ImageFolder folder;
    // The 360 pixels fill an image 12 wide and 30 high at 24 bits. It has to be on disk before 700
    // is given its name.
    folder.Write("THUMB.BMP", BuildBmp(BmpSpec{24, 12, 30}, std::vector<uint32_t>(360, 0x808080)));
    const int32_t widget = Call(700, {100, 100, fontHandle, 50, 120, A(Str("THUMB.BMP")), 4, 4, 80, 230, 100, kOmit});
    ASSERT_NE(widget, 0);
    EXPECT_EQ(Part(widget)->GetKind(), kUiKindWidget);
    EXPECT_EQ(Call(716, {widget, -1}), 0);
    // Only more than 0 is asked for, since the widget does not join alone: its scroll bar comes
    // with it. After the removal the count must be exactly 0, so the bar has to leave too.
    EXPECT_GT(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(Call(717, {widget}), 1);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(Call(717, {widget}), 0) << "no longer in a container";

    // The two items get the indexes 0 and 1, which the calls below use.
    EXPECT_EQ(Call(757, {widget, A(Str("aa")), 0, 1}), 0);
    EXPECT_EQ(Call(757, {widget, A(Str("bb")), 0, 1}), 0);
    EXPECT_EQ(Call(759, {widget, 1, 1, 0}), 1) << "a widget without icons keeps no flags";
    EXPECT_EQ(Call(760, {widget, 1}), 0);
    EXPECT_EQ(Call(739, {widget}), -1) << "nothing selected";
    Call(738, {widget, 1});
    EXPECT_EQ(Call(739, {widget}), 1);
    EXPECT_EQ(Call(761, {widget}), -1);
    EXPECT_EQ(Call(758, {widget, 1}), 1);
    EXPECT_EQ(Call(758, {widget, 0}), 1);
}

TEST_F(PartOperationNativesTest, RegionGroupsSetRegionsByNumber) {
    ImageFolder folder;
    folder.Write("MAP.BMP", BuildRegionMapBmp());
    // Only the low byte of the count is used: 0x105 is 261, and its low byte is 5. The regions are
    // therefore 0 to 4, and 7 in the rows below lies outside.
    const int32_t group = Call(701, {A(Str("MAP.BMP")), 0x105, 0, 0, 1});
    ASSERT_NE(group, 0);
    EXPECT_EQ(Part(group)->GetKind(), kUiKindRegionGroup);
    EXPECT_EQ(static_cast<RegionButtonGroup*>(Part(group))->GetRegionCount(), 5) << "the count is a byte";
    struct Case {
        const char* name;
        int32_t region, enabled;
        const char* hint;
        int32_t result;
    };
    // An enabled value of -1 leaves that state alone and sets only the hint. For a region outside
    // the group the answer tells what was asked: 2 when enabling, 3 when only a hint was given.
    const Case cases[] = {
        {"disable", 1, 0, nullptr, 0},        {"hint only", 2, -1, "two", 0},
        {"both", 0x100, 1, "zero", 0},  // the region is a byte: region 0
        {"enable outside", 7, 1, nullptr, 2}, {"hint outside", 7, -1, "x", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(762, {group, c.region, c.enabled, c.hint ? A(Str(c.hint)) : 0}), c.result) << c.name;
    EXPECT_EQ(Call(739, {group}), -1) << "nothing hovered";
    // The group was never added with 716, and selecting a region needs a container.
    EXPECT_EQ(Call(738, {group, 0}), 1) << "not in a container";
    EXPECT_EQ(Call(741, {group, 1}), 0);
    EXPECT_TRUE(static_cast<RegionButtonGroup*>(Part(group))->IsLocked());
}

TEST_F(PartOperationNativesTest, TextWindowsAndListsTakeFontsAndLayout) {
    const int32_t window = TextWindow(), list = List();
    testsupport::BoxGlyphFont other{12};
    const int32_t otherHandle = ScriptHandles().HandleOf<FontBase>(&other);
    EXPECT_EQ(Call(752, {window, otherHandle, 0}), 0);
    EXPECT_EQ(static_cast<TextListPart*>(Part(window))->MainFont(), &other);
    EXPECT_EQ(Call(752, {list, otherHandle, 0}), 0);
    EXPECT_EQ(Call(752, {list, kForged, 0}), -1) << "a font that does not resolve is refused";
    // The first font is valid and only the second is forged, yet the main font stays as it was.
    // Both handles have to be resolved before either font is set.
    EXPECT_EQ(Call(752, {window, fontHandle, kForged}), -1);
    EXPECT_EQ(static_cast<TextListPart*>(Part(window))->MainFont(), &other) << "unchanged";
    EXPECT_EQ(Call(751, {window, 2, 2, 90, 40, 1, 1, 1, 1}), 1);
    EXPECT_EQ(Call(751, {list, 1, 1, 1, 1, 4, 3, 0, 0}), 1);
    // A font handle of 0 means no font and is passed on to the window, which refuses with 1. A
    // nonzero handle that does not resolve is stopped earlier with -1.
    EXPECT_EQ(Call(752, {window, 0, 0}), 1) << "the window's own refusal: no main font";
}

}  // namespace
}  // namespace pmk
