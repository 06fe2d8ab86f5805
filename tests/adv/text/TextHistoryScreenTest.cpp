// The history screen's loop over a recording host: box glyphs (F 24, no
// spacing, line gap 4: L = 28), the screen's pictures in an image folder,
// 16 ms per frame step on the injected clock.
#include "adv/text/TextHistoryScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/text/MessageHistoryLog.h"
#include "adv/text/MessageHistorySource.h"
#include "adv/text/MessageTextWindow.h"
#include "graphics/BlendTables.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeHistorySource.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/HistoryScreenImages.h"
#include "tests/support/RecordingHistoryHost.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/controls/BarControl.h"
#include "text_ui/controls/ImageButtonPart.h"

namespace pmk {
namespace {

using testsupport::FakeHistoryEntry;
using testsupport::HistoryPage;
using testsupport::HistorySnapshot;

// Scripts whole runs of the history screen and checks what they leave behind. A test fills a fake
// history, then assigns inputs and callbacks to step numbers on the recording host before calling
// Run, which goes through those steps until an input leaves or the host ends the game. Callbacks
// look at the screen in the middle of a run; afterwards the tests compare the position, the step
// count and the host's ordered call log. A scripted run needs a way out, so the last scripted
// input is usually a cancel, or endAfter cuts the run short.
constexpr int32_t L = 28;

// Ten unvoiced pages of 60: H = 10 x 67 - 7 = 663, the last position 195.
std::vector<FakeHistoryEntry> TenPages() { return std::vector<FakeHistoryEntry>(10, HistoryPage(60)); }

// Holds one window, host, history and screen, wired together. The fixture's own screen starts with
// animation off, so step 1 already reaches the scroll loop; tests that need fades, voice settings
// or a fresh call log build another screen on the same window and clock.
class TextHistoryScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        testsupport::WriteHistoryScreenImages(folder);
        window.SetOwner(&windowHost);
        ASSERT_EQ(window.Create(&host.frameList, 0, 708, 468, 144, 57, &font, nullptr, 0), 0);
        // The sprite is taken off the frame's list again after Create. The tests end by expecting
        // host.frameList to be empty, and a window still linked there would fail them whatever the
        // screen had cleaned up.
        window.GetSprite().RemoveFromList();
        window.SetTextRect(20, 2, 2, 2, false);
        window.SetSpacing(0, 0, 0, 0, false);
        // With the 24-pixel glyphs this gap gives the line height the scroll tests count in: 24 +
        // 4 = 28.
        window.SetLineGap(4);
    }
    static TextHistorySettings Still() {
        TextHistorySettings s;
        s.animate = false;
        return s;
    }
    int Run() { return screen.Run(); }
    bool Called(const std::string& call) const {
        return std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
    }
    // A left click at (x, y) over three steps from step n: hover, press, release.
    void ClickAt(int n, int32_t x, int32_t y) {
        // Fills the callbacks of steps n to n + 2 and replaces any already set there, so a test's
        // own checks must sit on other steps. x and y are captured by value because the callback
        // runs after ClickAt has returned.
        host.atStep[n] = [this, x, y] { host.root.MoveTo(x, y); };
        host.atStep[n + 1] = [this] { host.root.MouseButton(0, true); };
        host.atStep[n + 2] = [this] { host.root.MouseButton(0, false); };
    }
    // Builds an input with a single flag raised and the rest at their defaults. Taking a pointer
    // to member lets the case tables name the flag as data.
    static TextHistoryInput Input(bool TextHistoryInput::*field) {
        TextHistoryInput in;
        in.*field = true;
        return in;
    }

    platform::ManualClock clock{0};
    platform::ScopedClock scopedClock{&clock};
    testsupport::ImageFolder folder;
    testsupport::RecordingTvpgl tvpgl;
    testsupport::BoxGlyphFont font{24};
    testsupport::FakeMessageWindowHost windowHost;
    MessageTextWindow window;
    // Declaration order matters from here on: the host takes the window and clock above it, and
    // the screen takes the host, history and settings, so each must be constructed before what
    // uses it.
    testsupport::RecordingHistoryHost host{window, clock};
    testsupport::FakeHistorySource history;
    TextHistorySettings settings = Still();
    TextHistoryScreen screen{host, history, settings};
};

TEST_F(TextHistoryScreenTest, EmptyHistoryLeavesOnTheWheel) {
    host.inputs[1] = Input(&TextHistoryInput::wheelDown);
    EXPECT_EQ(Run(), 0);
    // A page adds its height plus a gap of 7, and the last gap is taken off again: with no pages
    // that leaves 0 - 7 = -7. The position still stays at 0, so the wheel is at the end at once
    // and leaves.
    EXPECT_EQ(screen.TotalHeight(), -7);
    EXPECT_EQ(screen.Position(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"menu 1 0", "menu 2 0", "menu 3 0", "enter", "windows 0 1",
                                                    "sound 1", "windows 1 1", "leave", "menu 2 1", "menu 3 1"}))
        << "no sound on the way out; only the commands that were enabled come back";
    EXPECT_EQ(host.root.ChildCount(), 0u);
    EXPECT_EQ(host.root.SavedListCount(), 0u);
    EXPECT_TRUE(host.frameList.IsEmpty()) << "nothing of the screen stays in the frame's list";
}

// The window shows 468 rows, so the position runs from 0 to 663 - 468 = 195. One line up from the
// end gives 195 - 28 = 167, while page moves are cut off at either limit.
TEST_F(TextHistoryScreenTest, ScrollInputsMoveThePage) {
    struct Case {
        const char* name;
        std::vector<bool TextHistoryInput::*> inputs;
        int32_t position;
    } cases[] = {
        {"opens on the newest", {}, 195},
        {"a line up by the wheel", {&TextHistoryInput::wheelUp}, 195 - L},
        {"a line up by the button", {&TextHistoryInput::lineUp}, 195 - L},
        {"a page up, held at 0", {&TextHistoryInput::pageUpKey}, 0},
        {"home, then a line down", {&TextHistoryInput::homeKey, &TextHistoryInput::lineDown}, L},
        {"home, then the wheel down", {&TextHistoryInput::homeKey, &TextHistoryInput::wheelDown}, L},
        {"home, then a page down, held at the end", {&TextHistoryInput::homeKey, &TextHistoryInput::pageDownKey}, 195},
        {"home, then end", {&TextHistoryInput::homeKey, &TextHistoryInput::endKey}, 195},
    };
    for (const Case& c : cases) {
        // A new host per case keeps the call log and the step scripts apart; the window and the
        // clock are shared.
        testsupport::RecordingHistoryHost caseHost{window, clock};
        testsupport::FakeHistorySource caseHistory{TenPages()};
        TextHistoryScreen caseScreen{caseHost, caseHistory, settings};
        // Inputs go on consecutive steps from 1, and the cancel takes the step after the last. For
        // home, then end, that is steps 1, 2 and 3; with no inputs the cancel is step 1 itself.
        int step = 1;
        for (auto field : c.inputs) caseHost.inputs[step++] = Input(field);
        caseHost.inputs[step] = Input(&TextHistoryInput::cancel);
        EXPECT_EQ(caseScreen.Run(), 0) << c.name;
        EXPECT_EQ(caseScreen.TotalHeight(), 663) << c.name;
        EXPECT_EQ(caseScreen.Position(), c.position) << c.name;
        EXPECT_EQ(caseHost.calls.back(), "menu 3 1") << c.name;
        EXPECT_TRUE(std::find(caseHost.calls.begin(), caseHost.calls.end(), "sound 2") != caseHost.calls.end())
            << c.name << ": cancel leaves with channel 2";
    }
}

// Bar numbers count the pages in view, not the history entries. At 195 the fourth page starts at 3
// x 67 - 195 + 57 = 63 and is bar 0. At 167 the third page comes partly into view and takes number
// 0, so the fourth becomes bar 1 at row 91. Row 100 lies on the same page both times, but its lit
// state has to appear under the new number.
TEST_F(TextHistoryScreenTest, AfterScrollingTheBarUnderThePointerLightsAtOnce) {
    for (int i = 0; i < 10; ++i) history.entries.push_back(HistoryPage(60, ("V" + std::to_string(i)).c_str()));
    // At 195 the first bar covers rows 63-123; a line up puts the second at 91-151.
    host.atStep[1] = [this] { host.root.MoveTo(300, 100); };
    TextHistoryInput up = Input(&TextHistoryInput::lineUp);
    // The input carries the pointer's place as well, matching the MoveTo of step 1, since no
    // further pointer movement follows the scroll.
    up.cursorX = 300;
    up.cursorY = 100;
    host.inputs[2] = up;
    // The callback of step 2 still sees the old layout, although the line up is scripted for the
    // same step; the new one is checked at step 3.
    host.atStep[2] = [this] { EXPECT_EQ(screen.Bar(0)->GetState(), 1); };
    host.atStep[3] = [this] {
        EXPECT_EQ(screen.Bar(0)->GetState(), 0);
        EXPECT_EQ(screen.Bar(1)->GetState(), 1);
    };
    host.inputs[3] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(screen.Position(), 195 - L);
}

// The position goes 195, 167, 195. The second wheel down finds the page already at the end and
// leaves, without the sound a cancel makes. A wheel down that still has room to scroll must not
// leave, which the step count of 3 proves.
TEST_F(TextHistoryScreenTest, TheWheelPastTheEndLeaves) {
    history.entries = TenPages();
    host.inputs[1] = Input(&TextHistoryInput::wheelUp);
    host.inputs[2] = Input(&TextHistoryInput::wheelDown);
    host.inputs[3] = Input(&TextHistoryInput::wheelDown);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(host.steps, 3);
    EXPECT_EQ(screen.Position(), 195);
    EXPECT_FALSE(Called("sound 2"));
}

TEST_F(TextHistoryScreenTest, WaysOut) {
    struct Case {
        const char* name;
        TextHistoryInput input;
        bool click;
    } cases[] = {
        {"cancel", Input(&TextHistoryInput::cancel), false},
        {"the right button", Input(&TextHistoryInput::rightPressed), false},
        {"the return button", {}, true},
    };
    for (const Case& c : cases) {
        testsupport::RecordingHistoryHost caseHost{window, clock};
        testsupport::FakeHistorySource caseHistory{TenPages()};
        TextHistoryScreen caseScreen{caseHost, caseHistory, settings};
        if (c.click) {
            // The point lies on the return button. Capturing by reference is fine here because Run
            // finishes within this pass of the loop.
            caseHost.atStep[1] = [&] { caseHost.root.MoveTo(750, 540); };
            caseHost.atStep[2] = [&] { caseHost.root.MouseButton(0, true); };
            caseHost.atStep[3] = [&] { caseHost.root.MouseButton(0, false); };
        } else {
            caseHost.inputs[1] = c.input;
        }
        // A bound above the three steps a click takes: a way out that does not work ends with -1
        // and fails the check instead of looping on.
        caseHost.endAfter = 10;
        EXPECT_EQ(caseScreen.Run(), 0) << c.name;
        const std::vector<std::string> tail(caseHost.calls.end() - 5, caseHost.calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"sound 2", "windows 1 1", "leave", "menu 2 1", "menu 3 1"})) << c.name;
    }
}

// The end of the game returns -1 and skips the "leave" call of a normal exit, but the controls,
// the saved child list and the frame's list must be cleared all the same.
TEST_F(TextHistoryScreenTest, GameEndLeavesAtOnceWithNothingLeftBehind) {
    history.entries = TenPages();
    host.endAfter = 2;
    EXPECT_EQ(Run(), -1);
    EXPECT_FALSE(Called("leave"));
    EXPECT_EQ(host.root.ChildCount(), 0u);
    EXPECT_EQ(host.root.SavedListCount(), 0u);
    EXPECT_TRUE(host.frameList.IsEmpty());
    EXPECT_EQ(screen.Bar(0), nullptr) << "controls released";
}

TEST_F(TextHistoryScreenTest, HidingTheScreenUntilTheButtonAgain) {
    history.entries = TenPages();
    host.inputs[1] = Input(&TextHistoryInput::hide);
    host.atStep[3] = [this] {
        EXPECT_FALSE(window.GetSprite().IsVisible());
        EXPECT_FALSE(screen.ReturnButton()->IsVisible());
    };
    // The same input toggles: step 1 hides and step 4 shows again. The cancel waits for step 5,
    // when the screen is back.
    host.inputs[4] = Input(&TextHistoryInput::hide);
    host.atStep[5] = [this] { EXPECT_TRUE(window.GetSprite().IsVisible()); };
    host.inputs[5] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(Run(), 0);
    // Keeps just the sound calls, in order: one for opening, one for each of the two toggles and
    // one for the cancel.
    const std::vector<std::string> sounds = [&] {
        std::vector<std::string> out;
        for (const auto& c : host.calls)
            if (c.rfind("sound", 0) == 0) out.push_back(c);
        return out;
    }();
    EXPECT_EQ(sounds, (std::vector<std::string>{"sound 1", "sound 3", "sound 3", "sound 2"}));
}

TEST_F(TextHistoryScreenTest, AVoiceBarPlaysItsVoiceAndShowsItsSnapshot) {
    // The snapshot takes no height, so the second bar follows the first page directly: 57 + 100 +
    // 7 = 164. Clicks at rows 100 and 200 therefore hit V1 and V2.
    history.entries = {HistoryPage(100, "V1"), HistorySnapshot(), HistoryPage(100, "V2")};
    settings.duckBgmForVoice = true;
    settings.stopVoiceOnAdvance = true;
    settings.animate = true;
    TextHistoryScreen voiced{host, history, settings};
    // The fade in takes 13 steps of 16 ms; the bars are then at 57 and 164.
    ClickAt(20, 300, 100);
    // Sits between the two clicks, which occupy steps 20 to 22 and 25 to 27.
    host.atStep[24] = [this] {
        EXPECT_TRUE(host.Picture().GetBits() != nullptr);
        EXPECT_EQ(host.Picture().GetPixel(10, 10), testsupport::FakeHistorySource::SnapshotColour(1));
        EXPECT_TRUE(host.frameList.IsEmpty()) << "the screen moved to the snapshot canvas";
    };
    ClickAt(25, 300, 200);
    host.inputs[30] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(voiced.Run(), 0);
    // Holds the index of the one entry painted. V1 shows the snapshot that comes after it; V2 has
    // none after it, so the second click plays its voice and paints nothing.
    EXPECT_EQ(history.painted, (std::vector<int32_t>{1}));
    std::vector<std::string> expected = {"voice V1", "duck", "open canvas", "invalidate", "voice V2", "duck",
                                         "sound 2", "close canvas, keep picture", "windows 1 1", "leave",
                                         "unload voice", "menu 2 1", "menu 3 1", "resume effects"};
    // Compares from the first click to the end of the run, so an extra call anywhere in between
    // also fails. The size is cast to a signed type before it is negated.
    const std::vector<std::string> tail(host.calls.end() - static_cast<ptrdiff_t>(expected.size()), host.calls.end());
    EXPECT_EQ(tail, expected);
    EXPECT_TRUE(host.frameList.IsEmpty());
}

// Ducking and unloading hang on the voice having started, even with both settings on; the snapshot
// does not.
TEST_F(TextHistoryScreenTest, AVoiceThatDoesNotPlayStillShowsTheSnapshot) {
    history.entries = {HistoryPage(100, "V1"), HistorySnapshot()};
    host.voicePlays = false;
    settings.stopVoiceOnAdvance = true;
    settings.duckBgmForVoice = true;
    TextHistoryScreen voiced{host, history, settings};
    ClickAt(1, 300, 100);
    host.inputs[5] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(voiced.Run(), 0);
    EXPECT_EQ(history.painted, (std::vector<int32_t>{1}));
    EXPECT_FALSE(Called("duck"));
    EXPECT_FALSE(Called("unload voice"));
    EXPECT_TRUE(Called("close canvas")) << "no fade: no picture kept";
}

TEST_F(TextHistoryScreenTest, FadesTakeTheirTimeAndAGameEndStopsThem) {
    history.entries = TenPages();
    settings.animate = true;
    TextHistoryScreen fading{host, history, settings};
    host.inputs[14] = Input(&TextHistoryInput::cancel);
    host.atStep[6] = [this] {
        EXPECT_GT(window.GetAlpha(), 0);
        EXPECT_LT(window.GetAlpha(), 255);
    };
    EXPECT_EQ(fading.Run(), 0);
    EXPECT_EQ(window.GetAlpha(), 0) << "faded out";
    // The fade in takes steps 1 to 13, the cancel comes on step 14 and the fade out takes 13 more,
    // 27 in all.
    EXPECT_EQ(host.steps, 14 + 13);

    testsupport::RecordingHistoryHost ending{window, clock};
    ending.endAfter = 5;
    TextHistoryScreen cut{ending, history, settings};
    EXPECT_EQ(cut.Run(), -1);
    // Five steps pass and the sixth reports the end, well inside the 13-step fade in, so the fade
    // itself has to stop for it.
    EXPECT_EQ(ending.steps, 6);
}

TEST_F(TextHistoryScreenTest, WithoutItsPicturesTheScreenStillWorks) {
    testsupport::ImageFolder empty;  // published over the fixture's folder while it lives
    for (int i = 0; i < 10; ++i) history.entries.push_back(HistoryPage(60, "V"));
    history.entries.push_back(HistorySnapshot());
    settings.animate = true;
    TextHistoryScreen bare{host, history, settings};
    host.inputs[14] = Input(&TextHistoryInput::lineUp);
    host.inputs[15] = Input(&TextHistoryInput::hide);
    host.inputs[16] = Input(&TextHistoryInput::hide);
    ClickAt(17, 300, 100);
    host.inputs[21] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(bare.Run(), 0);
    // The eleventh entry is a snapshot and adds no height, so the end is still 195 and one line up
    // gives 167.
    EXPECT_EQ(bare.Position(), 195 - L);
    EXPECT_TRUE(Called("voice V"));
    // The click lands on the fourth page, yet entry 10 is painted: the search for a snapshot runs
    // forward past the pages in between.
    EXPECT_EQ(history.painted, (std::vector<int32_t>{10}));
    EXPECT_TRUE(host.frameList.IsEmpty());
}

// Goes through RunHistoryScreen and a real log in place of the fake source. The picture is read on
// the step of the cancel, before the canvas is closed, and the mask drops the top byte of the
// pixel.
TEST_F(TextHistoryScreenTest, RunsOverTheFramesLog) {
    MessageHistoryLog log;
    ASSERT_EQ(log.SetCapacity(4), 0);
    const uint8_t blob[] = {'a'};
    ASSERT_EQ(log.AddText(blob, 1, 100, nullptr, "V1", 0), 0);
    BgSlotSaved bg;
    bg.colour = 0xFF00FFFF;
    ASSERT_EQ(log.AddSnapshot(&bg, {}, {}, {}), 0);
    ClickAt(1, 300, 100);
    host.atStep[4] = [this] { EXPECT_EQ(host.Picture().GetPixel(3, 3) & 0xFFFFFF, 0x00FFFFu); };
    host.inputs[4] = Input(&TextHistoryInput::cancel);
    EXPECT_EQ(RunHistoryScreen(host, log, settings), 0);
    EXPECT_TRUE(Called("voice V1"));
    EXPECT_TRUE(Called("close canvas"));
}

}  // namespace
}  // namespace pmk
