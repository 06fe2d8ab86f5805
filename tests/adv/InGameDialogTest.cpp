#include "adv/app/InGameDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/motion/PathActions.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ActionMap.h"
#include "framework/input/KeyboardDevice.h"
#include "platform/core/Clock.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/controls/ImageButtonPart.h"

namespace pmk {
namespace {

using testsupport::BoxGlyphFont;
using testsupport::ScriptedUiContainer;

constexpr uint32_t kVkEscape = 0x1B;

// A task that ends at a given tick.
class TimedTask : public TaskBase {
public:
    explicit TimedTask(uint32_t end) : end_(end) {}
    int Update(uint32_t now) override { return static_cast<int32_t>(now - end_) >= 0 ? 1 : 0; }
    void Finish() override {}

private:
    uint32_t end_;
};

// The game's UI root: a control that takes the focus parks the pointer in the screen's bottom-right corner.
class GameUiRoot : public ScriptedUiContainer {
public:
    GameUiRoot() { focusCursorMode = 2; }
    void ParkCursor() override { SetCursorPos(GetScreenWidth() - 1, GetScreenHeight() - 1); }
};

// The game around a dialog: frame passes advance the injected clock and run
// both task lists; a hook sees each pass (to give input or end the game).
class DialogTestHost : public InGameDialogHost {
public:
    struct Glide {
        int32_t x, y;
        uint32_t ms;
        bool operator==(const Glide&) const = default;
    };

    int RunFramePass() override {
        ++passes;
        clock.AdvanceMs(16);
        effects.RunDue(NowMs());
        main.RunDue(NowMs());
        if (onPass && !onPass(passes)) return 0;
        return passes < kPassLimit ? 1 : 0;  // a test that hangs ends as a game end
    }
    UiContainer* UiRoot() override { return withRoot ? &root : nullptr; }
    Layer* DefaultLayer() override { return &layer; }
    TimerTaskList* EffectTasks() override { return &effects; }
    TimerTaskList* MainTasks() override { return &main; }
    void PlaySound(int32_t channel) override { sounds.push_back(channel); }
    int StartCursorGlide(int32_t x, int32_t y, uint32_t ms, TaskBase** out) override {
        glides.push_back({x, y, ms});
        *out = nullptr;  // cursor moving off: nothing to wait for
        if (glidesRun) {
            auto* glide = new TimedTask(NowMs() + ms);
            main.Add(glide, 0, 0, 0);
            *out = glide;
        }
        return 0;
    }
    bool ShowPopupHints() override { return true; }
    uint32_t PopupHintDelay() override { return 750; }
    void SetHintFont(FontBase* font) override { hintFonts.push_back(font); }
    std::unique_ptr<FontBase> MakeFont(bool glyphCache) override {
        if (!glyphCache) return InGameDialogHost::MakeFont(false);
        auto font = std::make_unique<BoxGlyphFont>(19);
        boxFonts.push_back(font.get());
        return font;
    }

    static constexpr int kPassLimit = 1000;
    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    GameUiRoot root;
    bool withRoot = true;
    ImageSurface screen;
    Layer layer;
    TimerTaskList effects;
    TimerTaskList main;
    std::function<bool(int)> onPass;
    int passes = 0;
    bool glidesRun = false;  // glides are tasks on the main list that end after their time
    std::vector<int32_t> sounds;
    std::vector<Glide> glides;
    std::vector<BoxGlyphFont*> boxFonts;
    std::vector<FontBase*> hintFonts;  // as handed to the hint window, in order
};

class InGameDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tvpgl.Installed());
        ASSERT_EQ(host.screen.Create(InGameDialog::kScreenWidth, InGameDialog::kScreenHeight, 32, 0), 0);
        ASSERT_EQ(host.layer.SetTarget(&host.screen, false), 0);
        host.root.screenWidth = InGameDialog::kScreenWidth;
        host.root.screenHeight = InGameDialog::kScreenHeight;
        host.root.MoveTo(10, 10);  // the mouse reports nothing from outside the screen
        // The cancel button (5) on Escape.
        ActionMap* actions = host.root.GetActionMap();
        ASSERT_EQ(actions->SetButtonCount(6), 0);
        actions->Bind(5, 0, static_cast<MessageKeyboard*>(host.root.GetKeyboard())->ScanCodeOf(kVkEscape));
        // Buttons: normal, hover and pressed frames of 70 x 30, opaque.
        for (const char* name :
             {"SYS/IF_OK.OZG", "SYS/IF_CANCL.OZG", "SYS/IF_YES.OZG", "SYS/IF_NO.OZG", "SYS/IF_OK2.OZG"})
            folder.Write(name, testsupport::BuildBmp({32, 210, 30}, std::vector<uint32_t>(210 * 30, 0xFF406080)));
        for (const char* name : {"SYS/IF_LT.OZG", "SYS/IF_RT.OZG", "SYS/IF_LB.OZG", "SYS/IF_RB.OZG"})
            folder.Write(name, testsupport::BuildBmp({24, 5, 5}, std::vector<uint32_t>(25, 0x101010)));
        folder.Write("SYS/IF_TBAR.OZG", testsupport::BuildBmp({24, 1, 5}, std::vector<uint32_t>(5, 0x202020)));
        folder.Write("SYS/IF_BBAR.OZG", testsupport::BuildBmp({24, 1, 5}, std::vector<uint32_t>(5, 0x303030)));
        folder.Write("SYS/IF_LBAR.OZG", testsupport::BuildBmp({24, 5, 1}, std::vector<uint32_t>(5, 0x404040)));
        folder.Write("SYS/IF_RBAR.OZG", testsupport::BuildBmp({24, 5, 1}, std::vector<uint32_t>(5, 0x505050)));
        dialog.Init();
    }

    // The dialog's picture while it is up: the sprite at priority 100 in the layer's list.
    static const Sprite* BoxSprite(Layer& layer) {
        for (DrawListNode* n = layer.GetDrawList()->Head(); n; n = n->next)
            if (auto* sprite = dynamic_cast<const Sprite*>(n->drawable);
                sprite && n->priority == 100 && sprite->GetWidth() > 70)
                return sprite;
        return nullptr;
    }
    ImageButtonPart* Button(size_t i) { return dynamic_cast<ImageButtonPart*>(host.root.ChildAt(i)); }

    // Live tasks of the effect list (killed ones stay listed until its next walk).
    size_t LiveEffects() const { return host.effects.LiveTasks().size(); }
    // Frames of 16 ms until the clock reads ms.
    void RunEffectsUntil(uint64_t ms) {
        while (NowMs() < ms) {
            host.clock.AdvanceMs(16);
            host.effects.RunDue(NowMs());
        }
    }

    // Hovers child i from pass `from`, then presses and releases the left button over it.
    bool ClickOnPass(int pass, int from, size_t i) {
        if (pass == from) {
            ImageButtonPart* b = Button(i);
            if (!b) return false;
            host.root.MoveTo(b->GetX() + b->GetWidth() / 2, b->GetY() + b->GetHeight() / 2);
        } else if (pass == from + 2) {
            host.root.MouseButton(0, true);
        } else if (pass == from + 4) {
            host.root.MouseButton(0, false);
        }
        return true;
    }

    testsupport::RecordingTvpgl tvpgl;
    testsupport::ScopedFakeFonts fonts;
    testsupport::ImageFolder folder;
    DialogTestHost host;
    InGameDialog dialog{host};
};

TEST_F(InGameDialogTest, InitHandsItsHintFontToTheHintWindow) {
    ASSERT_FALSE(host.boxFonts.empty());
    BoxGlyphFont* hint = host.boxFonts.front();  // the first glyph-cache font made
    EXPECT_EQ(host.hintFonts, std::vector<FontBase*>{hint});
    EXPECT_EQ(hint->logFont.lfHeight, -14);
    EXPECT_EQ(hint->textColor.r + hint->textColor.g + hint->textColor.b, 0) << "black";
    EXPECT_EQ(hint->lineSpacing, 3);
}

TEST_F(InGameDialogTest, TheBoxFitsTheTextAndCentresIt) {
    // At height 19 a one-byte character is 9 wide and a line 19 high.
    struct Case {
        const char* text;
        int32_t width, height;  // of the box
        int32_t textX, textY;   // where the text is drawn in it
    };
    const std::string wide(30, 'W');  // 270 wide
    const Case cases[] = {
        {"AB", 236, 132, 23 + (194 - 18) / 2, 17 + (69 - 19) / 2},
        {wide.c_str(), 270 + 42, 132, 23, 17 + (69 - 19) / 2},
        {"a\nb\nc\nd", 236, 76 + 63, 23 + (194 - 9) / 2, 17},
    };
    for (const Case& c : cases) {
        const Sprite* seen = nullptr;
        int32_t x = 0, y = 0, w = 0, h = 0;
        host.onPass = [&](int) {
            seen = BoxSprite(host.layer);
            if (seen) {
                x = seen->GetX(), y = seen->GetY(), w = seen->GetWidth(), h = seen->GetHeight();
            }
            host.root.MouseButton(1, true);  // cancel at once
            return true;
        };
        BoxGlyphFont& font = *host.boxFonts.back();
        font.draws.clear();
        EXPECT_EQ(dialog.Show(1, c.text, -1, -1, -1, nullptr), 0) << c.text;
        host.root.MouseButton(1, false);
        host.root.Poll();
        ASSERT_NE(seen, nullptr) << c.text;
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
        EXPECT_EQ(x, (1024 - c.width) / 2) << c.text;
        EXPECT_EQ(y, (576 - c.height) / 2) << c.text;
        ASSERT_EQ(font.draws.size(), 1u) << c.text;
        EXPECT_EQ(font.draws[0].x, c.textX) << c.text;
        EXPECT_EQ(font.draws[0].y, c.textY) << c.text;
        // Everything the dialog made is gone again.
        EXPECT_EQ(BoxSprite(host.layer), nullptr);
        EXPECT_EQ(host.root.ChildCount(), 0u);
    }
}

TEST_F(InGameDialogTest, ButtonsAnswerWithTheirSounds) {
    enum Input { kClickFirst, kClickSecond, kCancelKey, kRightButton };
    struct Case {
        uint32_t flags;
        Input input;
        int result;
        std::vector<int32_t> sounds;
    };
    const Case cases[] = {
        {2, kCancelKey, 0, {2}},     // Yes/No, the cancel key
        {2, kRightButton, 0, {2}},   // Yes/No, the right button
        {2, kClickFirst, 1, {0}},    // Yes
        {2, kClickSecond, 0, {2}},   // No
        {1, kClickFirst, 1, {0}},    // OK of OK/Cancel
        {0, kClickFirst, 1, {1}},    // the single OK
        {0x42, kClickFirst, 1, {}},  // Yes without a sound
        {0x40, kCancelKey, 0, {2}},  // the quiet flag is only for the first button
    };
    for (const Case& c : cases) {
        host.sounds.clear();
        host.passes = 0;
        size_t buttons = 0;
        host.onPass = [&](int pass) {
            buttons = std::max(buttons, host.root.ChildCount());
            switch (c.input) {
            case kClickFirst: return ClickOnPass(pass, 1, 0);
            case kClickSecond: return ClickOnPass(pass, 1, 1);
            case kCancelKey:
                if (pass == 1) host.root.Key(kVkEscape, true);
                return true;
            case kRightButton:
                if (pass == 1) host.root.MouseButton(1, true);
                return true;
            }
            return true;
        };
        EXPECT_EQ(dialog.Show(c.flags, "Sure?", -1, -1, -1, nullptr), c.result) << c.flags << " " << c.input;
        EXPECT_EQ(host.sounds, c.sounds) << c.flags << " " << c.input;
        EXPECT_EQ(buttons, (c.flags & 3) == 0 ? 1u : 2u);
        host.root.Key(kVkEscape, false);
        host.root.MouseButton(1, false);
        host.root.MouseButton(0, false);
        host.root.Poll();
        host.root.Poll();
    }
}

TEST_F(InGameDialogTest, ButtonsSitUnderTheTextAndFollowTheCursor) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t x;
        int32_t cursorX, cursorY;
        int32_t defaultButton;
        int32_t boxX, boxY;
    };
    const int32_t cx = (1024 - 236) / 2, cy = (576 - 132) / 2;
    const Case cases[] = {
        {"centred", 2, -1, 500, 300, -1, cx, cy},
        {"given", 2, 40, 500, 300, -1, 40, cy},
        // The default button (Yes, 42 in) comes under the cursor at (600, 400).
        {"under the cursor", 2, -2, 600, 400, 0, 600 - 35 - 42 - 2 + 2, 400 - 94 - 15},
        {"the second under it", 2, -2, 600, 400, 1, 600 - 35 - 124 - 2 + 2, 400 - 94 - 15},
        {"right edge", 2, -2, 1023, 300, 0, 1024 - 236 + 2, 300 - 94 - 15},
        {"top left", 2, -2, 0, 0, 0, 2, 0},
        {"bottom", 1, -2, 500, 575, 0, 500 - 35 - 28 - 2 + 2, 576 - 132},
        {"cursor outside", 2, -2, -1, -1, 0, cx, cy},
    };
    for (const Case& c : cases) {
        host.root.MoveTo(c.cursorX, c.cursorY);
        int32_t boxX = 0, boxY = 0, firstX = 0, firstY = 0;
        host.onPass = [&](int) {
            if (const Sprite* s = BoxSprite(host.layer)) boxX = s->GetX(), boxY = s->GetY();
            if (ImageButtonPart* b = Button(0)) firstX = b->GetX(), firstY = b->GetY();
            host.root.Key(kVkEscape, true);
            return true;
        };
        // The glide is recorded, never run: the cursor stays put.
        EXPECT_EQ(dialog.Show(c.flags, "Sure?", c.x, -1, c.defaultButton, nullptr), 0) << c.name;
        host.root.Key(kVkEscape, false);
        host.root.Poll();
        EXPECT_EQ(boxX, c.boxX) << c.name;
        EXPECT_EQ(boxY, c.boxY) << c.name;
        const int32_t pairWidth = (c.flags & 3) == 1 ? 180 : 152;
        EXPECT_EQ(firstX, boxX + (226 - pairWidth) / 2 + 5) << c.name;
        EXPECT_EQ(firstY, boxY + 69 + 25) << c.name;
    }
}

TEST_F(InGameDialogTest, TheCursorGlidesToTheDefaultButtonUnlessParkedInTheCorner) {
    struct Case {
        int32_t cursorX, cursorY;
        bool glides;
    };
    for (const Case c : {Case{500, 300, true}, Case{1023, 575, false}, Case{1023, 574, true}, Case{-1, -1, true}}) {
        host.glides.clear();
        host.passes = 0;
        host.root.MoveTo(c.cursorX, c.cursorY);
        host.root.ClearRecords();
        UiElement* focused = nullptr;
        UiElement* defaultButton = nullptr;
        int32_t buttonX = 0, buttonY = 0;
        host.onPass = [&](int pass) {
            if (pass == 1) {
                focused = host.root.GetFocused();
                defaultButton = Button(1);
                buttonX = Button(1)->GetX(), buttonY = Button(1)->GetY();
            }
            host.root.Key(kVkEscape, true);
            return true;
        };
        EXPECT_EQ(dialog.Show(2, "Sure?", -1, -1, 1, nullptr), 0);
        host.root.Key(kVkEscape, false);
        host.root.Poll();
        if (c.glides) {
            EXPECT_EQ(host.glides, (std::vector<DialogTestHost::Glide>{{buttonX + 35, buttonY + 15, 140}}));
        } else {
            EXPECT_TRUE(host.glides.empty());
        }
        EXPECT_EQ(focused, defaultButton) << "the default button holds the focus";
        // Taking the focus does not park the pointer: it glides from where the player had it.
        EXPECT_TRUE(host.root.warps.empty()) << c.cursorX << "," << c.cursorY;
    }
    // Without an item or a root there is nothing to move to.
    EXPECT_EQ(dialog.MoveCursorToItem(nullptr, false, nullptr), -2);
}

// Return answers the focused button, the default one, wherever the pointer rests: where the player
// had it, on the default, off every button (which leaves the default unlit), over the other one. A
// mouse button bound to the same action answers only on a button.
TEST_F(InGameDialogTest, ReturnAnswersTheDefaultButtonWhereverThePointerRests) {
    constexpr uint32_t kVkReturn = 0x0D;
    ActionMap* actions = host.root.GetActionMap();
    actions->Bind(kUiDecideButton, 0, static_cast<MessageKeyboard*>(host.root.GetKeyboard())->ScanCodeOf(kVkReturn));
    enum class Pointer { AtRest, OnTheDefault, OffTheButtons, OnTheOther };
    struct Case {
        const char* label;
        Pointer pointer;
        bool mouseClick;  // the left button, bound to the action, instead of Return
        int32_t answer;   // for the default Yes; the same with No as the default swapped
    } cases[] = {
        {"the pointer where the player had it", Pointer::AtRest, false, 1},
        {"the pointer on the default", Pointer::OnTheDefault, false, 1},
        {"the pointer off the buttons", Pointer::OffTheButtons, false, 1},
        {"the pointer over the other button", Pointer::OnTheOther, false, 1},
        {"a bound mouse button off the buttons", Pointer::OffTheButtons, true, 0},
    };
    for (const Case& c : cases) {
        for (const int32_t defaultButton : {0, 1}) {
            SCOPED_TRACE(std::string(c.label) + (defaultButton ? ", No the default" : ", Yes the default"));
            if (c.mouseClick) actions->Bind(kUiDecideButton, 1, 0);
            host.passes = 0;
            host.root.MoveTo(10, 10);
            // One press and release, Escape 20 passes later; a dialog still up after 60 passes ends as
            // a game end (-1).
            host.onPass = [&](int pass) {
                // Off the buttons: onto the default first, which lights it, then away.
                ImageButtonPart* button = Button(c.pointer == Pointer::OnTheOther ? 1 - defaultButton : defaultButton);
                if (pass == 2 && c.pointer != Pointer::AtRest && button)
                    host.root.MoveTo(button->GetX() + 4, button->GetY() + 4);
                const Sprite* box = BoxSprite(host.layer);
                if (pass == 3 && c.pointer == Pointer::OffTheButtons && box) host.root.MoveTo(box->GetX() + 8, box->GetY() + 8);
                if (pass == 4) c.mouseClick ? host.root.MouseButton(0, true) : host.root.Key(kVkReturn, true);
                if (pass == 5) c.mouseClick ? host.root.MouseButton(0, false) : host.root.Key(kVkReturn, false);
                if (pass == 25) host.root.Key(kVkEscape, true);
                return pass < 60;
            };
            const int32_t expected = c.answer == 1 ? (defaultButton == 0 ? 1 : 0) : 0;
            EXPECT_EQ(dialog.Show(2, "Sure?", -1, -1, defaultButton, nullptr), expected);
            if (c.mouseClick) {
                EXPECT_GE(host.passes, 25) << "the click answered";
            } else {
                EXPECT_LT(host.passes, 25) << "Return left the question up";
            }
            host.root.Key(kVkReturn, false);
            host.root.Key(kVkEscape, false);
            host.root.MouseButton(0, false);
            host.root.Poll();
            if (c.mouseClick) actions->Unbind(kUiDecideButton, 1, 0);
        }
    }
}

TEST_F(InGameDialogTest, MovingToAnItemWaitsForTheGlide) {
    host.glidesRun = true;
    testsupport::FakeUiElement item(100, 100, 40, 20);
    host.root.MoveTo(500, 300);
    struct Case {
        bool wait;
        int endOn;  // the pass the game ends on
        int result;
        int passes;
    };
    // 140 ms: the glide is gone in the ninth pass of 16 ms.
    for (const Case c : {Case{true, 100, 0, 9}, Case{false, 100, 0, 0}, Case{true, 3, -1, 3}}) {
        host.passes = 0;
        host.onPass = [&](int pass) { return pass < c.endOn; };
        TaskBase* glide = nullptr;
        EXPECT_EQ(dialog.MoveCursorToItem(&item, c.wait, &glide), c.result) << c.wait << c.endOn;
        EXPECT_NE(glide, nullptr);
        EXPECT_EQ(host.passes, c.passes) << c.wait << c.endOn;
        EXPECT_EQ(host.glides.back(), (DialogTestHost::Glide{120, 110, 140}));
        host.main.Clear();
    }
}

TEST_F(InGameDialogTest, TheGameEndingDuringTheZoomEndsTheDialog) {
    // The zoom takes 140 ms, about nine passes: the game ends on the second.
    for (int endOn : {2, 30}) {
        host.passes = 0;
        host.onPass = [&](int pass) { return pass < endOn; };
        EXPECT_EQ(dialog.Show(0x82, "Sure?", -1, -1, -1, nullptr), -1) << endOn;
        EXPECT_EQ(LiveEffects(), 0u) << "no zoom left running";
        EXPECT_EQ(BoxSprite(host.layer), nullptr);
        EXPECT_EQ(host.root.ChildCount(), 0u);
        EXPECT_TRUE(host.sounds.empty());
    }
}

TEST_F(InGameDialogTest, ZoomingOpensAndShutsAroundTheAnswer) {
    std::vector<int32_t> widths;
    bool buttonsShown = false;
    host.onPass = [&](int pass) {
        if (const Sprite* s = BoxSprite(host.layer)) widths.push_back(s->GetStretchWidth());
        if (pass == 20) {
            buttonsShown = Button(0) && Button(0)->IsVisible();
            host.root.MouseButton(1, true);
        }
        return true;
    };
    EXPECT_EQ(dialog.Show(0x82, "Sure?", -1, -1, -1, nullptr), 0);
    host.root.MouseButton(1, false);
    host.root.Poll();
    EXPECT_TRUE(buttonsShown);
    ASSERT_GT(widths.size(), 24u);
    const auto between = [](int32_t w) { return w > 1 && w < 236; };
    EXPECT_TRUE(std::any_of(widths.begin(), widths.begin() + 10, between)) << "opening grows from the centre";
    EXPECT_EQ(widths[19], 0) << "open: no stretch";
    EXPECT_TRUE(std::any_of(widths.begin() + 20, widths.end(), between)) << "shutting shrinks";
    EXPECT_LE(widths.back(), 236);
    EXPECT_EQ(LiveEffects(), 0u);
}

TEST_F(InGameDialogTest, WithoutARootOrLayerThereIsNoDialog) {
    host.withRoot = false;
    EXPECT_EQ(dialog.Show(0, "x", -1, -1, -1, nullptr), -2);
    host.withRoot = true;
    Layer bare;  // no target
    EXPECT_EQ(dialog.Show(0, "x", -1, -1, -1, &bare), -2);
    EXPECT_EQ(host.passes, 0);
}

TEST_F(InGameDialogTest, TheDialogTakesTheRootsInputAlone) {
    ImageButtonPart scene;
    ASSERT_EQ(host.root.AddChild(&scene, -1), 0);
    size_t during = 0;
    host.onPass = [&](int) {
        during = host.root.ChildCount();
        host.root.MouseButton(1, true);
        return true;
    };
    EXPECT_EQ(dialog.Show(2, "Sure?", -1, -1, -1, nullptr), 0);
    host.root.MouseButton(1, false);
    host.root.Poll();
    EXPECT_EQ(during, 2u) << "only the dialog's buttons";
    ASSERT_EQ(host.root.ChildCount(), 1u);
    EXPECT_EQ(host.root.ChildAt(0), &scene);
    EXPECT_EQ(host.root.SavedListCount(), 0u);
}

TEST_F(InGameDialogTest, ANoticeRisesStaysAndGoes) {
    EXPECT_EQ(dialog.ShowNotice("saved", 100), 0);
    EXPECT_EQ(host.sounds, (std::vector<int32_t>{0}));
    const Sprite& s = dialog.NoticeSprite();
    EXPECT_EQ(s.GetOwnerTag(), -1);
    struct Step {
        uint32_t at;  // ms after the notice was asked for
        int32_t y;
        bool visible;
        bool running;
    };
    for (const Step step : {Step{600, 551, true, true}, Step{2000, 551, true, true}, Step{2200, 551, false, false}}) {
        RunEffectsUntil(10000 + step.at);
        EXPECT_EQ(s.GetY(), step.y) << step.at;
        EXPECT_EQ(s.IsVisible() != 0, step.visible) << step.at;
        EXPECT_EQ(dialog.IsNoticeShowing() != nullptr, step.running) << step.at;
    }
    EXPECT_EQ(s.GetAlpha(), 255);
    // A notice that ended by itself is forgotten; the next one runs on its own.
    EXPECT_EQ(dialog.HideNotice(), 0);
    EXPECT_EQ(dialog.ShowNotice("again", 0), 0);
    RunEffectsUntil(NowMs() + 100);
    EXPECT_NE(dialog.IsNoticeShowing(), nullptr);
    EXPECT_EQ(dialog.HideNotice(), 1);
    RunEffectsUntil(NowMs() + 32);
    EXPECT_EQ(LiveEffects(), 0u);
}

TEST_F(InGameDialogTest, ASecondNoticeRemovesTheFirstAtOnce) {
    ASSERT_EQ(dialog.ShowNotice("one", 0), 0);
    PathMoveAction* first = dialog.IsNoticeShowing();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(dialog.ShowNotice("two", 0), 0);
    EXPECT_EQ(LiveEffects(), 1u);
    EXPECT_NE(dialog.IsNoticeShowing(), nullptr);
    // No text only takes the notice away.
    EXPECT_EQ(dialog.ShowNotice(nullptr, 0), 0);
    EXPECT_EQ(LiveEffects(), 0u);
    EXPECT_EQ(dialog.IsNoticeShowing(), nullptr);
    EXPECT_EQ(dialog.HideNotice(), 0);
    EXPECT_EQ(dialog.ShowNotice("", 0), 1) << "nothing to draw";
}

TEST_F(InGameDialogTest, APausedNoticeHoldsStillAndGoesOnWhereItWas) {
    dialog.PauseNotice();  // nothing to hold
    dialog.ResumeNotice();
    const uint64_t start = NowMs();
    ASSERT_EQ(dialog.ShowNotice("loaded", 0), 0);
    const Sprite& s = dialog.NoticeSprite();
    RunEffectsUntil(start + 200);
    const int32_t y = s.GetY();
    const uint8_t alpha = s.GetAlpha();
    ASSERT_GT(y, 551) << "still rising";
    dialog.PauseNotice();
    RunEffectsUntil(start + 700);
    EXPECT_EQ(s.GetY(), y);
    EXPECT_EQ(s.GetAlpha(), alpha);
    EXPECT_TRUE(s.IsVisible());
    dialog.ResumeNotice();
    dialog.ResumeNotice();  // unpaired: changes nothing
    RunEffectsUntil(start + 716);
    EXPECT_LT(s.GetY(), y) << "rising again from where it stopped";
    EXPECT_GT(s.GetY(), 551);
    // The 500 ms held come on top of its two seconds.
    RunEffectsUntil(start + 2400);
    EXPECT_NE(dialog.IsNoticeShowing(), nullptr);
    RunEffectsUntil(start + 2600);
    EXPECT_EQ(dialog.IsNoticeShowing(), nullptr);
    EXPECT_FALSE(s.IsVisible());
}

TEST_F(InGameDialogTest, ItsHandleGoesStaleWithIt) {
    auto other = std::make_unique<InGameDialog>(host);
    const int32_t handle = ScriptHandles().HandleOf(other.get());
    EXPECT_EQ(ScriptHandles().Resolve<InGameDialog>(handle), other.get());
    other.reset();
    EXPECT_EQ(ScriptHandles().Resolve<InGameDialog>(handle), nullptr);
}

}  // namespace
}  // namespace pmk
