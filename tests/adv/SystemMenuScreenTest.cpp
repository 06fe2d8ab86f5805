/*
 * Runs RunSystemMenu against a recording host and checks where the panel opens, which entries are
 * usable, what each entry returns and how the menu is taken down. A test sets the host's fields,
 * calls RunSystemMenu, and scripts input through onPass, which the host calls from each frame
 * pass. Input injected there, a click value, a key or a mouse button, is what moves the menu on.
 * The host logs the calls it gets back, so the order of log is as much part of the expectations as
 * the result.
 */
#include "adv/text/SystemMenuScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "framework/input/ActionMap.h"
#include "framework/input/KeyboardDevice.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::FakeUiElement;
using testsupport::ScriptedUiContainer;

// The virtual key is turned into a scan code through the root's own keyboard before it is bound,
// and the tests press the same key with root.Key.
constexpr uint32_t kVkEscape = 0x1B;
// "ゲームを終了します。\nよろしいですか？" and its siblings, by their first bytes.
const std::string kQuitQuestion = "\x83\x51\x81\x5B";
const std::string kTitleQuestion = "\x83\x5E\x83\x43";
const std::string kBackQuestion = "\x91\x4F\x82\xCC";

// The frame and application around the menu, recorded. Parts are plain
// rectangles 144 x 20 stacked from (0, 10); each shows one sprite.
class MenuTestHost : public SystemMenuHost {
public:
    MenuTestHost() {
        for (int32_t i = 0; i < 10; ++i) parts[i] = std::make_unique<FakeUiElement>(0, 10 + 24 * i, 144, 20);
        root.screenWidth = 1024;
        root.screenHeight = 576;
        root.MoveTo(500, 300);
        // The cancel button (5) on Escape.
        ActionMap* actions = root.GetActionMap();
        // The button count has to cover index 5 before the Bind below can use it.
        actions->SetButtonCount(6);
        actions->Bind(5, 0, static_cast<MessageKeyboard*>(root.GetKeyboard())->ScanCodeOf(kVkEscape));
    }

    // One frame: 16 ms pass, a running fade loses one pass, then onPass may end the game by
    // returning false. The cap of 1000 passes, 16 seconds of the manual clock, stops a menu that
    // fails to close from looping forever; it then sees the game end instead.
    int RunFramePass() override {
        ++passes;
        clock.AdvanceMs(16);
        if (fadePasses > 0) --fadePasses;
        if (onPass && !onPass(passes)) return 0;
        return passes < 1000 ? 1 : 0;
    }
    UiContainer* UiRoot() override { return &root; }
    // Hands a click over once and falls back to -1, so an entry set by a test is not answered
    // twice.
    int32_t TakeClickedValue() override {
        const int32_t value = click;
        click = -1;
        return value;
    }
    void RestoreCursor() override { log.push_back("cursor"); }
    // The user word ties each part to its entry number, which is also the value a test puts in
    // click. The root gets raw pointers only; the host keeps ownership.
    bool LoadMenuParts(std::vector<UiElement*>* out) override {
        for (int32_t i = 0; i < 10; ++i) {
            parts[i]->SetUserWord(i);
            root.AddChild(parts[i].get(), -1);
            out->push_back(parts[i].get());
        }
        return true;
    }
    // Only detaches the parts from the root. They stay alive in the host, so tests can still read
    // their position and state after the menu has returned.
    void DeleteMenuParts() override {
        log.push_back("delete parts");
        for (auto& part : parts) root.RemoveChild(part.get());
    }
    // Pairs a part with the sprite of the same index, so sprites[3] tells whether part 3 is shown.
    // An element that is not one of the parts gives null.
    Drawable* PartDrawable(UiElement* part) override {
        for (int32_t i = 0; i < 10; ++i)
            if (parts[i].get() == part) return &sprites[i];
        return nullptr;
    }
    // Keeps the last state only and ignores which element it was for.
    void SetChecked(UiElement*, bool on) override { checked = on; }
    DrawList* OverlayList() override { return &overlay; }
    void PlaySound(int32_t channel) override { sounds.push_back(channel); }
    bool AutoMode() override { return autoMode; }
    bool SystemButtonEnabled(int32_t button) override { return barEnabled; }
    bool MenuCommandEnabled(int32_t kind) override { return menuEnabled; }
    uint8_t PointerEdge() override { return edge; }
    void SetPendingEndAction(int32_t action) override { pending = action; }
    void RestartAutoWait() override { log.push_back("restart auto wait"); }
    bool NoFades() override { return noFades; }
    bool ConfirmBackToChoice() override { return confirmBack; }
    bool SoundKind2Enabled() override { return kind2; }
    int GlideCursorTo(int32_t x, int32_t y) override {
        glides.push_back({x, y});
        return glideResult;
    }
    // Returns the scripted answer at once: in the cases below 1 accepts, 0 declines and -1 means
    // the game ended during the question.
    int Ask(const char* question) override {
        questions.emplace_back(question);
        return answer;
    }
    bool StartFade(uint32_t entries) override {
        log.push_back("fade " + std::to_string(entries));
        return true;
    }
    // Visibility is recorded as it was when the call came, which lets a test see the state a fade
    // starts from. Each call resets the count to five passes, so the fade runs 80 ms of the manual
    // clock whatever ms asks for.
    void FadeEntry(uint32_t index, Drawable* drawable, bool show, uint32_t ms) override {
        fadeEntries.push_back({index, show, ms, drawable->IsVisible() != 0});
        fadePasses = 5;
    }
    bool FadeRunning() override { return fadePasses > 0; }
    void KillFade() override { log.push_back("kill fade"); }
    void FadeOutMusic(uint32_t ms) override { log.push_back("music " + std::to_string(ms)); }
    void EndScreenTransition() override { log.push_back("end transition"); }
    void KillSceneEffects() override { log.push_back("kill effects"); }
    void BlackOutScene() override { log.push_back("black"); }
    // Waits for nothing and runs no frame pass, so a quit is seen in the log but not in passes.
    int CrossAndWait(uint32_t ms) override {
        log.push_back("cross " + std::to_string(ms));
        return 0;
    }

    struct Point {
        int32_t x, y;
        bool operator==(const Point&) const = default;
    };
    struct FadeEntryCall {
        uint32_t index;
        bool show;
        uint32_t ms;
        bool visibleBefore;
        bool operator==(const FadeEntryCall&) const = default;
    };

    // Must stay declared before scopedClock, which is built from its address and has to be
    // destroyed first.
    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    ScriptedUiContainer root;
    std::array<std::unique_ptr<FakeUiElement>, 10> parts;
    std::array<Sprite, 10> sprites;
    DrawList overlay;
    std::function<bool(int)> onPass;
    int passes = 0;
    int32_t click = -1;
    int fadePasses = 0;
    // Fades are off by default, so tests that are not about fading close without waiting for any.
    bool autoMode = false, barEnabled = true, menuEnabled = true, noFades = true, confirmBack = true, kind2 = true;
    uint8_t edge = 0;
    int glideResult = 0;
    int answer = 1;
    int32_t pending = 0;
    bool checked = false;
    std::vector<int32_t> sounds;
    std::vector<Point> glides;
    std::vector<std::string> questions;
    std::vector<FadeEntryCall> fadeEntries;
    std::vector<std::string> log;
};

// Gives each test the panel picture, 144 x 273. The expected positions follow from that size on
// the 1024 x 576 root: the furthest panel origin is (1024 - 144, 576 - 273) = (880, 303).
class SystemMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tvpgl.Installed());
        folder.Write("SYS/SM_BASE.OZG", testsupport::BuildBmp({32, 144, 273}, std::vector<uint32_t>(144 * 273, 0xFF203040)));
    }
    testsupport::RecordingTvpgl tvpgl;
    testsupport::ImageFolder folder;
    MenuTestHost host;
};

// The panel is centred on the pointer and kept on the screen: (500, 300) gives (427, 146), and (0,
// 0) is held at (0, 0). A coordinate of -2 means the pointer left along that axis, and the edge
// value picks the side: 4 is left or bottom, 8 is right or top. The other axis still follows the
// pointer. With both at -1 the panel goes to the top right.
TEST_F(SystemMenuTest, ThePanelOpensByThePointer) {
    struct Case {
        const char* name;
        int32_t x, y;
        uint8_t edge;
        MenuTestHost::Point panel;
        bool glide;
        bool focus;
    };
    const Case cases[] = {
        {"top left", 0, 0, 0, {0, 0}, true, false},
        {"bottom right corner", 1023, 575, 0, {880, 303}, false, true},
        {"middle", 500, 300, 0, {427, 146}, false, false},
        {"beyond the left side", -2, 300, 4, {0, 146}, true, false},
        {"beyond the right side", -2, 300, 8, {880, 146}, true, false},
        {"beyond the top", 500, -2, 8, {427, 0}, true, false},
        {"beyond the bottom", 500, -2, 4, {427, 303}, true, false},
        {"nowhere", -1, -1, 0, {880, 0}, true, false},
    };
    for (const Case& c : cases) {
        MenuTestHost fresh;
        fresh.root.cursor = {c.x, c.y};
        fresh.edge = c.edge;
        UiElement* focused = nullptr;
        // Focus is read inside the first pass, while the menu is still up; ending the game there
        // keeps the case to one frame.
        fresh.onPass = [&](int) {
            focused = fresh.root.GetFocused();
            return false;  // the game ends
        };
        EXPECT_EQ(RunSystemMenu(fresh), kMenuQuit) << c.name;
        // The first part sits 10 below the panel's top, so taking 10 off its y gives the panel's
        // origin.
        EXPECT_EQ((MenuTestHost::Point{fresh.parts[0]->GetX(), fresh.parts[0]->GetY() - 10}), c.panel) << c.name;
        // Where a glide is expected, it ends on part 5, whose top is 10 + 24 * 5 = 130 below the
        // panel's. For a panel at (0, 0) the target is (61, 140).
        const int32_t partX = c.panel.x, partY = c.panel.y + 10 + 24 * 5;
        std::vector<MenuTestHost::Point> glides;
        if (c.glide) glides.push_back({partX + 61, partY + 10});
        EXPECT_EQ(fresh.glides, glides) << c.name;
        EXPECT_EQ(focused == fresh.parts[5].get(), c.focus) << c.name;
    }
}

// The two cases switch the bar and the menu bytes against each other, which shows who rules what:
// parts 0 to 3 follow the bar, 5 to 8 follow the menu bytes, and 4 and 9 stay enabled in both.
TEST_F(SystemMenuTest, EntriesFollowTheApplicationsMenuBytesAndTheBar) {
    struct Case {
        bool bar, menu;
        std::array<bool, 10> enabled;
    };
    const Case cases[] = {
        {true, false, {true, true, true, true, true, false, false, false, false, true}},
        {false, true, {false, false, false, false, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        MenuTestHost fresh;
        fresh.barEnabled = c.bar;
        fresh.menuEnabled = c.menu;
        fresh.autoMode = true;
        fresh.onPass = [](int) { return false; };
        RunSystemMenu(fresh);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(fresh.parts[i]->IsEnabled(), c.enabled[i]) << i;
        EXPECT_EQ(fresh.parts[1]->GetHintText() != nullptr, c.bar) << "the skip entry's hint";
        EXPECT_TRUE(fresh.checked) << "auto play shows the auto-mode byte";
    }
}

// Clicks one entry on the second pass. Accepting part 2 or 8 leaves a pending end action, 3 or 1,
// while declining leaves 0 and just closes the menu. With confirmBack off, part 2 goes ahead
// without asking.
TEST_F(SystemMenuTest, EachEntryAnswersItsResult) {
    struct Case {
        int32_t part;
        bool confirmBack;
        int answer;
        int result;
        std::string question;  // "" none asked
        int32_t pending;
    };
    const Case cases[] = {
        {0, true, 1, kMenuAuto, "", 0},
        {1, true, 1, kMenuSkip, "", 0},
        {3, true, 1, kMenuHistory, "", 0},
        {4, true, 1, kMenuHideWindow, "", 0},
        {5, true, 1, kMenuSave, "", 0},
        {6, true, 1, kMenuLoad, "", 0},
        {7, true, 1, kMenuSettings, "", 0},
        {2, true, 1, kMenuBackToChoice, kBackQuestion, 3},
        {2, false, 1, kMenuBackToChoice, "", 3},
        {2, true, 0, kMenuClosed, kBackQuestion, 0},
        {8, true, 1, kMenuTitle, kTitleQuestion, 1},
        {8, true, 0, kMenuClosed, kTitleQuestion, 0},
        {8, true, -1, kMenuQuit, kTitleQuestion, 0},
        {9, true, 0, kMenuClosed, kQuitQuestion, 0},
    };
    for (const Case& c : cases) {
        MenuTestHost fresh;
        fresh.confirmBack = c.confirmBack;
        fresh.answer = c.answer;
        fresh.onPass = [&](int pass) {
            if (pass == 2) fresh.click = c.part;
            return true;
        };
        EXPECT_EQ(RunSystemMenu(fresh), c.result) << c.part << " " << c.answer;
        ASSERT_EQ(fresh.questions.size(), c.question.empty() ? 0u : 1u) << c.part;
        if (!c.question.empty()) {
            // Four bytes are two double-byte characters, enough to tell the three questions apart.
            EXPECT_EQ(fresh.questions[0].substr(0, 4), c.question) << c.part;
        }
        EXPECT_EQ(fresh.pending, c.pending) << c.part;
        // Every answer but quitting takes the menu down and gives the root its children back.
        EXPECT_EQ(fresh.root.ChildCount(), 0u) << c.part;
        EXPECT_EQ(fresh.log.back(), "delete parts") << c.part;
    }
}

// After an accepted quit the log ends without "delete parts". With kind2 off the whole closing
// sequence is skipped, not just the music, and the result is still kMenuQuit.
TEST_F(SystemMenuTest, QuittingFadesTheMusicKillsTheEffectsAndLeavesTheMenu) {
    for (bool kind2 : {true, false}) {
        MenuTestHost fresh;
        fresh.kind2 = kind2;
        fresh.onPass = [&](int pass) {
            if (pass == 1) fresh.click = 9;
            return true;
        };
        EXPECT_EQ(RunSystemMenu(fresh), kMenuQuit);
        ASSERT_EQ(fresh.questions.size(), 1u);
        EXPECT_EQ(fresh.questions[0].substr(0, 4), kQuitQuestion);
        const std::vector<std::string> quit = {"music 1000", "end transition", "kill effects", "black",
                                               "cross 1000"};
        std::vector<std::string> expected = {"cursor"};
        if (kind2) expected.insert(expected.end(), quit.begin(), quit.end());
        EXPECT_EQ(fresh.log, expected) << "the game ends with the menu standing";
    }
}

// Escape on the first pass closes the menu in both modes, and both play channel 1 twice.
TEST_F(SystemMenuTest, FadesUnlessOption8_2) {
    for (bool noFades : {false, true}) {
        MenuTestHost fresh;
        fresh.noFades = noFades;
        fresh.root.cursor = {500, 300};
        fresh.onPass = [&](int pass) {
            if (pass == 1) fresh.root.Key(kVkEscape, true);
            return true;
        };
        EXPECT_EQ(RunSystemMenu(fresh), kMenuClosed);
        EXPECT_EQ(fresh.sounds, (std::vector<int32_t>{1, 1}));
        if (noFades) {
            EXPECT_TRUE(fresh.fadeEntries.empty());
            // The fade is killed on the way out even though none was started.
            EXPECT_EQ(fresh.log, (std::vector<std::string>{"cursor", "kill fade", "delete parts"}));
            EXPECT_TRUE(fresh.sprites[3].IsVisible()) << "shown at once";
        } else {
            // Eleven drawables in, then out; each starts from the opposite state.
            ASSERT_EQ(fresh.fadeEntries.size(), 22u);
            EXPECT_EQ(fresh.fadeEntries[0], (MenuTestHost::FadeEntryCall{0, true, 150, false}));
            EXPECT_EQ(fresh.fadeEntries[10].index, 10u) << "the panel is the eleventh";
            EXPECT_EQ(fresh.fadeEntries[11], (MenuTestHost::FadeEntryCall{0, false, 150, true}));
            EXPECT_EQ(fresh.fadePasses, 0) << "closing waits for the fade";
            // A single StartFade with 11 entries, ten parts and the panel, serves both directions;
            // only the FadeEntry calls are made twice.
            EXPECT_EQ(fresh.log, (std::vector<std::string>{"cursor", "fade 11", "kill fade", "delete parts"}));
        }
    }
}

// A left press closes only outside the panel, which covers x 427 to 570 and y 146 to 418; a right
// press closes inside it too.
TEST_F(SystemMenuTest, ClicksOutsideThePanelAndTheRightButtonClose) {
    struct Case {
        const char* name;
        int32_t x, y;
        int button;
        bool closes;
    };
    // The panel opens at (427, 146) for the pointer at (500, 300).
    const Case cases[] = {
        {"left inside", 500, 300, 0, false},
        {"left outside", 100, 100, 0, true},
        {"right inside", 500, 300, 1, true},
    };
    for (const Case& c : cases) {
        MenuTestHost fresh;
        fresh.root.cursor = {500, 300};
        fresh.root.MoveTo(500, 300);
        fresh.onPass = [&](int pass) {
            if (pass == 1) {
                // The pointer has to be moved first, since the press is judged by where it is.
                fresh.root.MoveTo(c.x, c.y);
                fresh.root.MouseButton(c.button, true);
            }
            return pass < 10;
        };
        EXPECT_EQ(RunSystemMenu(fresh), c.closes ? kMenuClosed : kMenuQuit) << c.name;
        // A closing press takes effect in the same pass. Otherwise the menu runs on until onPass
        // ends the game at the tenth.
        EXPECT_EQ(fresh.passes, c.closes ? 1 : 10) << c.name;
    }
}

// When the glide reports -1 the menu returns before its first frame pass, yet cleans up fully,
// unlike a quit through entry 9. The auto wait is restarted because auto mode is on; the closing
// logs above, with it off, lack that step.
TEST_F(SystemMenuTest, TheGameEndingWhileOpenTakesTheMenuDown) {
    host.autoMode = true;
    host.glideResult = -1;
    host.root.cursor = {0, 0};  // the glide runs, and the game ends during it
    EXPECT_EQ(RunSystemMenu(host), kMenuQuit);
    EXPECT_EQ(host.passes, 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"cursor", "kill fade", "delete parts", "restart auto wait"}));
    // Nothing the menu saved on the root may remain after it returns.
    EXPECT_EQ(host.root.SavedListCount(), 0u);
}

}  // namespace
}  // namespace pmk
