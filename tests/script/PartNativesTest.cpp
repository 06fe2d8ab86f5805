// Part creation, factory defaults and the script UI container, called by
// native number the way a script builds a screen.
#include "script/natives/PartNatives.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/controls/ButtonItem.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/ScrollBarControl.h"
#include "text_ui/controls/ToggleButtonBase.h"

namespace pmk {
namespace {

// Stands in the first slot of an optional argument group and means that the group is left out; the
// native then uses its defaults and ignores the slots that follow.
constexpr int32_t kOmit = 0xFFFF;
// A handle value made up by hand, for checking that natives refuse numbers that name no object.
constexpr int32_t kForged = 0x40012345;

// Sets up a canvas, a font and an image with their handles, and makes the canvas the target of the
// part factory. The factory and the UI container are globals, so what a test leaves in them
// matters to the next one.
class PartNativesTest : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_EQ(canvas.Create(320, 240, 32, true), 0);
        canvasHandle = ScriptHandles().HandleOf<ImageBase>(&canvas);
        fontHandle = ScriptHandles().HandleOf<FontBase>(&font);
        ASSERT_EQ(image.Create(40, 10, 32, 0), 0);
        imageHandle = ScriptHandles().HandleOf<ImageBase>(&image);
        // Creation natives put their parts on the factory's target, so it is set before any test
        // body runs, and only after the canvas has its handle.
        ASSERT_EQ(Call(702, {canvasHandle}), 0);
    }
    // The parts must go while the canvas, font and image they use still exist; those are members
    // and are destroyed later. The clicked value is global, and -1 means that no click is waiting.
    void TearDown() override {
        NativeCall::TearDown();  // the host deletes every part
        gScriptUiContainer.SetClickedValue(-1);
    }
    // Gives null for a handle whose object is gone, which the deletion tests use as proof.
    UiElement* Part(int32_t handle) { return ScriptHandles().Resolve<UiElement>(handle); }
    // A plain 10 by 10 part for tests where the kind does not matter.
    int32_t Bar() { return Call(690, {0, 0, 10, 10, -1, -1, -1, 0}); }
    // A handle whose object is gone.
    int32_t Stale() {
        auto gone = std::make_unique<ImageSurface>();
        // The number is worked out before the surface is destroyed on return, so the caller gets a
        // handle that was valid once.
        return ScriptHandles().HandleOf<ImageBase>(gone.get());
    }

    testsupport::RecordingTvpgl tvpgl;
    MemoryCanvas canvas;
    testsupport::BoxGlyphFont font{16};
    ImageSurface image;
    int32_t canvasHandle = 0, fontHandle = 0, imageHandle = 0;
};

TEST_F(PartNativesTest, TargetNeedsAnObjectWithACanvas) {
    // SetUp has already set a target. Clearing it first means that a refused call which still
    // changed the target would show.
    gPartFactory.SetTarget(nullptr);
    const int32_t stale = Stale();
    // The font and the image are live objects, but neither has a canvas, so they are refused just
    // like 0, forged and stale handles.
    for (int32_t handle : {0, kForged, stale, fontHandle, imageHandle}) {
        EXPECT_EQ(Call(702, {handle}), 1) << handle;
        EXPECT_EQ(gPartFactory.GetTarget(), nullptr) << "nothing changed for " << handle;
    }
    EXPECT_EQ(Call(702, {canvasHandle}), 0);
    EXPECT_EQ(gPartFactory.GetTarget(), canvas.GetLayer());
    EXPECT_EQ(gScriptUiContainer.OwnerCanvas(), static_cast<Canvas*>(&canvas));  // the hints show there too
}

TEST_F(PartNativesTest, HintModeTakesTheHintsFont) {
    EXPECT_EQ(Call(703, {1, 750, 3000, fontHandle}), 0);
    EXPECT_EQ(gScriptUiContainer.HintFont(), ScriptHandles().Resolve<FontBase>(fontHandle));
    EXPECT_EQ(Call(703, {1, 750, 3000, kForged}), 0);  // names no font: the font stays
    EXPECT_EQ(gScriptUiContainer.HintFont(), ScriptHandles().Resolve<FontBase>(fontHandle));
    // A font slot of 0 takes the font away, unlike the forged handle above, which keeps it.
    EXPECT_EQ(Call(703, {0, 0, 0, 0}), 0);
    EXPECT_EQ(gScriptUiContainer.HintFont(), nullptr);
}

// The rows give only the slots each native needs, and several end at the marker. The kind is
// checked on the resolved part, so a handle that leads to the wrong sort of object fails too.
TEST_F(PartNativesTest, CreationNativesGiveHandlesOfTheirKind) {
    struct Case {
        const char* name;
        uint32_t number;
        std::vector<int32_t> slots;
        int kind;
    };
    const Case cases[] = {
        {"text button, group omitted", 685, {0, 0, 40, 20, kOmit}, kUiKindPushButton},
        {"text button with text and font", 685, {0, 0, 40, 20, 1, A(Str("OK")), fontHandle, 3}, kUiKindPushButton},
        {"image button from an image", 687, {0, 0, imageHandle, kOmit}, kUiKindPushButton},
        {"check button from an image", 689, {0, 0, imageHandle, 0, kOmit}, kUiKindToggleButton},
        {"bar", 690, {0, 0, 10, 10, -1, -1, -1, 0}, kUiKindImagePart},
        {"edit box", 691, {0, 0, fontHandle, 8, kOmit}, kUiKindTextInput},
        {"multi-line edit box", 692, {0, 0, fontHandle, 3, 160, kOmit}, kUiKindTextInput},
        {"scroll bar", 693, {0, 0, 1, kOmit}, kUiKindImageControl},
        {"text window", 696, {0, 0, 100, 50, fontHandle, -1}, kUiKindTextList},
        {"script message window", 697, {0, 0, 100, 50, fontHandle, -1}, kUiKindGameTextWindow},
        {"text view", 698, {0, 100, 80, 20, 2, fontHandle, 0}, kUiKindListBox},
        {"button item", 699, {0, 0, 10, 10, -1}, kUiKindButtonItem},
    };
    for (const Case& c : cases) {
        const int32_t handle = Call(c.number, c.slots);
        ASSERT_NE(handle, 0) << c.name;
        ASSERT_NE(Part(handle), nullptr) << c.name;
        EXPECT_EQ(Part(handle)->GetKind(), c.kind) << c.name;
    }
}

TEST_F(PartNativesTest, OmittedImageButtonGroupTakesTheDefaults) {
    // The nines stand where the group's values would be; if they were read, blend mode, alpha and
    // priority would not have the values checked below.
    const int32_t handle = Call(687, {5, 6, imageHandle, kOmit, 9, 9, 9});
    auto* button = dynamic_cast<ImageButtonPart*>(Part(handle));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSprite().GetBlendMode(), 2);
    EXPECT_EQ(button->GetSprite().GetAlpha(), 255);
    EXPECT_EQ(button->GetPriority(), 0);
}

TEST_F(PartNativesTest, OmittedFileButtonGroupIgnoresTheRestOfTheSlots) {
    testsupport::ImageFolder folder;
    testsupport::BmpSpec spec;
    spec.bitCount = 24;
    spec.width = 60;
    spec.height = 10;
    // 60 by 10 makes 600 pixels. The width divides evenly by three frames and by two, so the
    // button's width tells how many frames were assumed.
    folder.Write("B.BMP", testsupport::BuildBmp(spec, std::vector<uint32_t>(600, 0x102030)));
    // Hover frame, no disabled frame: three frames of 20; blend 2, opaque, no key, priority 0.
    const int32_t omitted = Call(686, {0, 0, A(Str("B.BMP")), kOmit, 1, 0, 0, 5, 5, 9});
    auto* button = dynamic_cast<ImageButtonPart*>(Part(omitted));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 20);
    EXPECT_EQ(button->GetSprite().GetBlendMode(), 2);
    EXPECT_EQ(button->GetSprite().GetAlpha(), 255);
    EXPECT_EQ(button->GetOwnImage().GetColorKey(), kNoColorKey);
    EXPECT_EQ(button->GetPriority(), 0);
    // Given: no hover and no disabled frame, two frames of 30.
    const int32_t given = Call(686, {0, 0, A(Str("B.BMP")), 0, 0, 2, -1, -1, 4});
    auto* plain = dynamic_cast<ImageButtonPart*>(Part(given));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetWidth(), 30);
    EXPECT_EQ(plain->GetPriority(), 4);
    // A file that cannot be found gives 0 and no part.
    EXPECT_EQ(Call(686, {0, 0, A(Str("NONE.BMP")), kOmit}), 0);
}

TEST_F(PartNativesTest, RefusedArgumentsCreateNothing) {
    const int32_t stale = Stale();
    // Taken before the refused calls, so that a part left behind by any of them shows in the final
    // count.
    const int32_t before = gPartFactory.Count();
    for (int32_t bad : {0, kForged, stale, fontHandle}) {
        // The button natives answer a bad image with -1, while the refusals of a font or leader
        // below answer 0; a script has to test for both.
        EXPECT_EQ(Call(687, {0, 0, bad, kOmit}), -1) << "image " << bad;
        EXPECT_EQ(Call(689, {0, 0, bad, 2, kOmit}), -1) << "image " << bad;
    }
    // Fonts and group leaders that do not resolve refuse the call instead of being taken as none.
    for (int32_t bad : {kForged, stale, imageHandle}) {
        EXPECT_EQ(Call(691, {0, 0, bad, 8, kOmit}), 0) << "font " << bad;
        EXPECT_EQ(Call(696, {0, 0, 100, 50, fontHandle, bad, 0, 0, 0, 0}), 0) << "annotation font " << bad;
        EXPECT_EQ(Call(689, {0, 0, imageHandle, 2, 0, bad, 2, 0}), 0) << "leader " << bad;
    }
    // 0xFFFF is no marker for a text window: it is read as an annotation font.
    EXPECT_EQ(Call(696, {0, 0, 100, 50, fontHandle, kOmit, 0, 0, 0, 0}), 0);
    // Compared before the next call, which succeeds and would raise the count.
    EXPECT_EQ(gPartFactory.Count(), before);
    // The same slots with a real annotation font are accepted, so the refusals above were caused
    // by that slot alone.
    EXPECT_NE(Call(696, {0, 0, 100, 50, fontHandle, fontHandle, 0, 0, 0, 0}), 0);
}

TEST_F(PartNativesTest, ARadioGroupFollowsItsLeader) {
    const int32_t leader = Call(689, {0, 0, imageHandle, 2, kOmit});
    // The fifth slot is 0 and not the marker, so the group is read and its next slot names the
    // leader. The leader itself was made with the group omitted.
    const int32_t member = Call(689, {20, 0, imageHandle, 2, 0, leader, 2, 0});
    ASSERT_NE(member, 0);
    auto* m = static_cast<ToggleButtonBase*>(Part(member));
    EXPECT_EQ(m->GetLeader(), Part(leader));
}

TEST_F(PartNativesTest, AClickIsTakenOnce) {
    const int32_t item = Call(699, {0, 0, 10, 10, 5, 5, 1, 1});
    ASSERT_NE(item, 0);
    // A click is reported to the script as the part's user word, so 42 is what 707 must return.
    Part(item)->SetUserWord(42);
    // The item has to be in the container for its click to reach 707.
    ASSERT_EQ(Call(716, {item, -1}), 0);
    ASSERT_TRUE(static_cast<ButtonItem*>(Part(item))->Click());
    EXPECT_EQ(Call(707, {}), 42);
    // Reading the click also clears it, so a script that polls sees each click once.
    EXPECT_EQ(Call(707, {}), -1);
    gScriptUiContainer.SetClickedValue(7);
    EXPECT_EQ(Call(705, {}), 0);
    EXPECT_EQ(Call(707, {}), -1) << "a reset forgets the click";
}

TEST_F(PartNativesTest, FactoryFlagsReturnWhatTheyReplaced) {
    // 712 answers the old flag and stores the new one: 0 at first, then the 1 just set, then 0
    // again.
    EXPECT_EQ(Call(712, {1}), 0);
    EXPECT_EQ(Call(712, {0}), 1);
    EXPECT_EQ(Call(712, {0}), 0);
    EXPECT_EQ(Call(713, {5}), 0);
    // 713 sets the group that parts created afterwards receive, without a slot of their own for
    // it.
    EXPECT_EQ(Part(Bar())->GetGroupId(), 5);
}

// 715 takes the address of the script's variable, not the handle, so that it can zero the variable
// after deleting the part. Address 0 and a variable holding 0 both answer 1; a handle that names
// nothing answers 2 and leaves the variable as it was.
TEST_F(PartNativesTest, DeletingThroughTheVariable) {
    const int32_t bar = Bar();
    const uint32_t variable = Int(bar);
    const uint32_t zero = Int(0), forged = Int(kForged);
    EXPECT_EQ(Call(715, {0}), 1);
    EXPECT_EQ(Call(715, {A(zero)}), 1);
    EXPECT_EQ(Call(715, {A(forged)}), 2);
    EXPECT_EQ(Word(forged), kForged);
    EXPECT_EQ(Call(715, {A(variable)}), 0);
    EXPECT_EQ(Word(variable), 0);
    EXPECT_EQ(Part(bar), nullptr);
    // Writes the old handle back, like a script that kept a second copy of it.
    Arena().Write32(variable, bar);
    EXPECT_EQ(Call(715, {A(variable)}), 2) << "the handle is stale now";
}

TEST_F(PartNativesTest, GroupsAreDeletedTogether) {
    // The group is set before each part, which puts a in group 1 and b in group 2; deleting group
    // 1 must leave b alive until 711 removes the rest.
    Call(713, {1});
    const int32_t a = Bar();
    Call(713, {2});
    const int32_t b = Bar();
    EXPECT_EQ(Call(714, {1, 0}), 0);
    EXPECT_EQ(Part(a), nullptr);
    EXPECT_NE(Part(b), nullptr);
    EXPECT_EQ(Call(711, {}), 0);
    EXPECT_EQ(Part(b), nullptr);
}

TEST_F(PartNativesTest, ScrollBarsJoinWithTheirArrows) {
    const int32_t bar = Call(693, {0, 0, 1, kOmit});
    ASSERT_NE(bar, 0);
    EXPECT_EQ(Call(716, {0, -1}), -1);
    EXPECT_EQ(Call(716, {kForged, -1}), -1);
    EXPECT_EQ(Call(716, {bar, -1}), 0);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 3u) << "the bar and its two arrows";
    // Removing the bar takes its arrows out with it, so the count falls from 3 to 0.
    EXPECT_EQ(Call(717, {bar}), 1);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(Call(717, {bar}), 0) << "no longer in a container";

    const int32_t plain = Bar();
    EXPECT_EQ(Call(716, {plain, -1}), 0);
    // A plain part is taken out as well, yet the answer is 0 as for a part in no container. The
    // count, not the answer, shows what happened.
    EXPECT_EQ(Call(717, {plain}), 0);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
}

// Same size and every pixel the same.
bool SamePicture(const ImageBase* a, const ImageBase* b) {
    // The cast gives null for a null pointer and for an image that is not an ImageSurface, and
    // both count as different.
    const auto* p = dynamic_cast<const ImageSurface*>(a);
    const auto* q = dynamic_cast<const ImageSurface*>(b);
    // Sizes are compared before pixels, so the loops below never read outside the second image.
    if (!p || !q || p->GetWidth() != q->GetWidth() || p->GetHeight() != q->GetHeight()) return false;
    for (int32_t y = 0; y < p->GetHeight(); ++y)
        for (int32_t x = 0; x < p->GetWidth(); ++x)
            if (p->GetPixel(x, y) != q->GetPixel(x, y)) return false;
    return true;
}

// An omitted group draws the bar exactly as the documented defaults given in full.
TEST_F(PartNativesTest, OmittedScrollBarGroupTakesTheDefaults) {
    // The nines must be ignored: if one were taken as a width or a colour, the pictures would
    // differ from those of the other bar.
    const int32_t omitted = Call(693, {0, 0, 1, kOmit, 9, 9, 9, 9, 9, 9});
    const int32_t given = Call(693, {0, 0, 1, 16, 0x00D4D0C8, 0x00E2DFDA, 0x400080FF, 0x4000FF80, 0, 0});
    auto* a = dynamic_cast<ScrollBarControl*>(Part(omitted));
    auto* b = dynamic_cast<ScrollBarControl*>(Part(given));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both bars get the same range before they are compared, so a difference in the thumbs can
    // only come from the creation slots.
    ASSERT_EQ(a->SetRange(120, 100, 25, 0, 0, 0), 0);
    ASSERT_EQ(b->SetRange(120, 100, 25, 0, 0, 0), 0);
    EXPECT_TRUE(a->IsVertical());
    EXPECT_EQ(a->GetPriority(), 0);
    EXPECT_EQ(a->GetWidth(), 16);
    EXPECT_TRUE(SamePicture(&a->GetThumbImage(), &b->GetThumbImage())) << "face colour";
    EXPECT_TRUE(SamePicture(a->GetThumbSprite().GetImage(), b->GetThumbSprite().GetImage()))
        << "face, hover and pressed colours";
    EXPECT_TRUE(SamePicture(a->GetTrackSprite()->GetImage(), b->GetTrackSprite()->GetImage())) << "track colour";
    // The arrow buttons are addressed as 1 and 2, not from 0, and each has its own image to
    // compare.
    for (int32_t n : {1, 2}) {
        EXPECT_TRUE(SamePicture(&a->GetArrowButton(n)->GetOwnImage(), &b->GetArrowButton(n)->GetOwnImage()))
            << "arrow " << n;
    }
}

TEST_F(PartNativesTest, OmittedImageScrollBarGroupTakesTheDefaults) {
    testsupport::ImageFolder folder;
    testsupport::BmpSpec spec;
    spec.bitCount = 24;
    spec.width = 36;  // three frames of 12 side by side: a vertical bar without a disabled frame
    spec.height = 10;
    std::vector<uint32_t> pixels(360, 0x102030);
    // Without a corner pixel of a different colour the picture would not show which key had been
    // taken.
    pixels[0] = 0x0000FF;  // the corner, taken as the key only when asked for
    folder.Write("T.BMP", testsupport::BuildBmp(spec, pixels));
    // Four of the slots after the marker are zero or one and two are nine, so reading the group
    // would give other values than the defaults checked below.
    const int32_t handle = Call(694, {0, 0, 2, 3, A(Str("T.BMP")), 0, 0, 0, 0, 0, 0, 0, kOmit, 1, 0, 9, 0, 0, 9});
    auto* bar = dynamic_cast<ScrollBarControl*>(Part(handle));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVertical());
    // 36 pixels in three frames gives 12; a fourth frame would have given 9.
    EXPECT_EQ(bar->GetThumbSprite().GetSourceRect().Width(), 12);
    EXPECT_EQ(bar->GetThumbSprite().GetBlendMode(), 2);
    EXPECT_EQ(bar->GetThumbSprite().GetAlpha(), 255);
    EXPECT_EQ(bar->GetThumbSprite().GetImage()->GetColorKey(), kNoColorKey);
    EXPECT_EQ(bar->GetPriority(), 0);
}

TEST_F(PartNativesTest, ScrollBarsReportTheirUserWordAsTheClick) {
    const int32_t bar = Call(693, {0, 0, 1, kOmit});
    Part(bar)->SetUserWord(9);
    // The listener is called directly, without any mouse input or joining the container. The 3
    // passed with it must not be what the script reads: 707 gives the user word 9.
    gScriptUiContainer.GetClickListener()->OnActivated(static_cast<ImageControlBase*>(Part(bar)), 3);
    EXPECT_EQ(Call(707, {}), 9);
}

TEST_F(PartNativesTest, FocusAndHoverComeBackAsHandles) {
    const int32_t a = Call(699, {0, 0, 10, 10, 5, 5, 1, 1});
    const int32_t b = Call(699, {20, 0, 10, 10, 25, 5, 1, 1});
    // Both items join the container before the focus is set on one of them.
    Call(716, {a, -1});
    Call(716, {b, -1});
    EXPECT_EQ(Call(708, {b}), 0);
    EXPECT_EQ(Call(709, {}), b);
    // Deletes the part that does not have the focus, so its handle is stale while b keeps the
    // focus.
    const uint32_t variable = Int(a);
    Call(715, {A(variable)});
    EXPECT_EQ(Call(708, {a}), 2) << "a deleted part is refused";
    EXPECT_EQ(Call(709, {}), b) << "and the focus is kept";
    // Handle 0 is accepted and takes the focus away, unlike the stale handle, which is refused
    // with 2.
    EXPECT_EQ(Call(708, {0}), 0);
    EXPECT_EQ(Call(709, {}), 0);
    // The test moves no pointer over a part, so the hovered handle is 0.
    EXPECT_EQ(Call(710, {}), 0);
}

TEST_F(PartNativesTest, ChildListsArePushedAndPopped) {
    const int32_t a = Bar();
    Call(716, {a, -1});
    // 721 puts the current child list aside and leaves the container empty; 722 brings the list
    // back with its one part.
    EXPECT_EQ(Call(721, {}), 0);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(Call(722, {}), 0);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 1u);
    // There is no second list to bring back, so the extra pop answers 1; 718 then still finds the
    // part and empties the container.
    EXPECT_EQ(Call(722, {}), 1);
    EXPECT_EQ(Call(718, {}), 0);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
}

TEST_F(PartNativesTest, CursorShapesAboveSixAreRefused) {
    EXPECT_EQ(Call(704, {0}), 1);
    EXPECT_EQ(Call(704, {6}), 1);
    EXPECT_EQ(Call(704, {7}), 0);
    // Negative numbers are refused as well, so the accepted range is 0 to 6.
    EXPECT_EQ(Call(704, {-1}), 0);
}

TEST_F(PartNativesTest, ImeIndicatorFollowsItsFont) {
    // A font that does not resolve answers -1 and must not leave an indicator behind, while 0 for
    // the font is accepted.
    EXPECT_EQ(Call(720, {kForged, 0, 0}), -1);
    EXPECT_EQ(gPartFactory.GetImeIndicator(), nullptr);
    EXPECT_EQ(Call(720, {0, 0, 0}), 0);
}

}  // namespace
}  // namespace pmk
