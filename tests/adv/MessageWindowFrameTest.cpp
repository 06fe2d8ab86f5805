// The message windows as the frame drives them: pages handed over through the
// router with their in-text commands, frame images by voice, layout, the text
// speed and page marks, the fade and the waits on the injected clock, and the
// background-variant table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>

#include "adv/tgs/BgVariantTable.h"
#include "adv/tgs/GameTgsFrame.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "resources/DcpObjectManager.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptGlobals.h"
#include "text_ui/PartFactory.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/TextViewWidget.h"
#include "tests/adv/TgsFrameFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QgmWriter.h"
#include "tests/support/RecordingSystemButton.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace testsupport;

// A window draws from its own copy of a frame image: the same size and pixels.
bool SamePicture(const ImageSurface* shown, const ImageSurface& image) {
    // The size check comes first so that the loops below stay inside both images; a missing
    // picture is simply not the same.
    if (!shown || shown->GetWidth() != image.GetWidth() || shown->GetHeight() != image.GetHeight()) return false;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (shown->GetPixel(x, y) != image.GetPixel(x, y)) return false;
        }
    }
    return true;
}

// The application's side: each frame pass advances the clock 16 ms and reads
// the scripted input of that pass.
class FakeFrameServices final : public MessageFrameServices {
public:
    // Holds the test's own clock by reference, so time advanced in a pass is the time the code
    // under test reads.
    explicit FakeFrameServices(platform::ManualClock& clock) : clock_(clock) {}
    // The order matters: count, clock, onPass, then the input. A test's onPass therefore sees the
    // new pass number and time, but still the previous pass's click. The result turns 0 once
    // passes exceeds passLimit, so a limit of 0 ends the game on the first pass.
    int RunFramePass() override {
        ++passes;
        clock_.AdvanceMs(16);
        if (onPass) onPass();
        // One entry is used up by each pass; an empty queue reads as no click.
        click = !clicks.empty() && clicks.front();
        if (!clicks.empty()) clicks.pop_front();
        return passes > passLimit ? 0 : 1;
    }
    // With sleepAtRest the pass sleeps to the time-out, as a loop with nothing due does.
    int RunFramePassResting(std::optional<uint32_t> timeOut) override {
        timeOuts.push_back(timeOut.value_or(0));
        if (!sleepAtRest || !timeOut) return RunFramePass();
        ++passes;
        // The time-out is an absolute tick, so the current time is subtracted to get the length of
        // the sleep. This branch leaves the click queue and onPass alone.
        clock_.AdvanceMs(*timeOut - platform::timeGetTime());
        click = false;
        return passes > passLimit ? 0 : 1;
    }
    bool IsMouseButton0Pressed() override { return click; }
    bool IsAction4Triggered() override { return action4; }
    bool IsFastForwardKeyDown() override { return fastForward; }
    void StartCursorGlide(int32_t x, int32_t y, uint32_t ms, TaskBase** out) override {
        // Logs the target and the duration, then hands out whatever task the test prepared. A null
        // glide stands for one that did not start.
        glides.push_back({x, y, static_cast<int32_t>(ms)});
        *out = glide;
    }
    TimerTaskList* TaskList(bool main) override { return main ? mainList : secondaryList; }
    void SetMouseCursor(int32_t shape) override { cursorShapes.push_back(shape); }
    void SetLateFrameCounting(bool on) override { lateFrameCounting.push_back(on); }
    void ReadSceneSettings(SceneSettings& out) override {
        if (scene) out = *scene;
    }
    void ReadSettings(MessageWindowSettings&) override {}
    void ReadUserSettings(TgsUserSettings& out) override {
        if (user) out = *user;
    }
    int32_t VoiceSpeaker(const char* voice) override {
        // A null name is logged as the word, since a string cannot be built from a null pointer.
        voices.push_back(voice ? voice : "null");
        return speaker;
    }

    int passes = 0;
    // High enough not to matter by default. Tests lower it to the current pass count to make the
    // next pass end the game.
    int passLimit = 1000000;
    std::vector<uint32_t> timeOuts;  // the time-outs resting passes were given, 0 none
    bool sleepAtRest = false;
    std::deque<bool> clicks;  // mouse button 0 per pass
    bool click = false, action4 = false, fastForward = false;
    // With -1 the voice has no speaker, which selects frame image -1 + 1 = 0.
    int32_t speaker = -1;
    std::vector<std::string> voices;
    TimerTaskList* mainList = nullptr;
    TimerTaskList* secondaryList = nullptr;
    TaskBase* glide = nullptr;  // what a glide starts
    std::vector<std::array<int32_t, 3>> glides;
    std::vector<int32_t> cursorShapes;
    std::vector<bool> lateFrameCounting;
    const SceneSettings* scene = nullptr;  // null leaves the scene's own
    std::function<void()> onPass;
    std::optional<TgsUserSettings> user;  // unset: the defaults

private:
    platform::ManualClock& clock_;
};

// A log that keeps what it is given, so tests can check each page's bytes, measured height, names
// and mark.
class RecordingHistory final : public MessageHistorySink {
public:
    int32_t Capacity() override { return capacity; }
    int32_t PageCount() override { return static_cast<int32_t>(pages.size()); }
    void AddPage(std::span<const uint8_t> blob, int32_t height, const std::string& speaker, const std::string& voice,
                 uint8_t mark) override {
        // The bytes are copied because the span is only a view of the caller's buffer.
        pages.push_back({std::string(blob.begin(), blob.end()), height, speaker, voice, mark});
    }
    struct Page {
        std::string blob;
        int32_t height;
        std::string speaker, voice;
        uint8_t mark;
    };
    // A capacity of 0 makes the frame skip the log altogether.
    int32_t capacity = 101;
    std::vector<Page> pages;
};

// Runs the message windows on a scripted frame without a screen. Scripts go through Run, the
// router passes window operations on to the MessageWindowFrame, and the windows read input, time
// and settings from the fakes here. Settings are held by reference, so a test can change them at
// any point and the next call sees it.
class MessageWindowFrameTest : public TgsFrameTest {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // The base goes first: it supplies the host the frame is built on.
        TgsFrameTest::SetUp();
        // The frame's operations go through a router: the windows' to them, the rest recorded.
        RouteAllToRecorder(router);
        frame = std::make_unique<testsupport::ScreenlessTgsFrame>(*host, &router);
        frame->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(frame->LoadInitData("TGS_INIT.DAT"), 0);
        windows = std::make_unique<MessageWindowFrame>(*frame, services, settings);
        // Set after everything was routed to the recorder, so that the window operations are taken
        // back from it. In the other order they would be recorded and not carried out.
        router.SetWindows(&windows->WindowOps());
        router.SetWindowQueries(windows.get());
        windows->SetHistory(&history);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
            // Plain windows without a frame image: they keep this size, and a change of frame
            // image on them is refused.
            ASSERT_EQ(windows->Window(i).Create(&list, 10000, 416, 200, 0, 0, &font, nullptr, 0), 0);
        }
        ASSERT_EQ(windows->HistoryWindow().Create(&list, 0, 708, 468, 144, 57, &font, nullptr, 0), 0);
        // Puts the slots, button states and page counter into the state of a fresh run, which the
        // tests take as their starting point.
        windows->ResetRun(false);
    }
    void TearDown() override {
        // The windows refer to the frame, so they have to go before the base takes the frame down.
        windows.reset();
        TgsFrameTest::TearDown();
    }
    // Puts page text into the frame's buffer as the interpreter does.
    void Page(const std::string& text) {
        // Ends whatever script ran before, so Page can be called several times in one test.
        frame->EndRun();
        // The script has no page-end record, so its text stays in the buffer until the test calls
        // FlushText itself.
        ASSERT_EQ(Run(ScenarioAssembler().Text(text).End()), 0);
    }

    RecordingTvpgl tvpgl;
    DrawList list;
    BoxGlyphFont font{24};
    TgsFrameOpsRouter router;
    FakeFrameServices services{clock};
    MessageWindowSettings settings;
    RecordingHistory history;
    std::unique_ptr<MessageWindowFrame> windows;
};

TEST_F(MessageWindowFrameTest, PageWithAQueuedLineBreakReachesTheWindowAndTheHistory) {
    // A text speed of 0 puts the page out at once, with no reveal left pending.
    settings.unreadTextInstant = 1;
    frame->historyPageOpen = true;
    // Record 14 is queued in the text as a line break; record 16 ends the page and flushes it
    // through the router.
    ASSERT_EQ(Run(ScenarioAssembler().Text("ab").Record(14).Text("cd").Record(16).End()), 0);
    MessageTextWindow& w = windows->Window(0);
    ASSERT_EQ(w.LineCount(), 2);
    EXPECT_EQ(w.RevealOriginY() + w.Box(1).top, 36) << "the second line's place on the window";
    EXPECT_TRUE(frame->TextBuffer().empty());
    ASSERT_EQ(history.pages.size(), 1u);
    // The history page is measured with its line break: a line's pitch, a line + 4.
    EXPECT_EQ(history.pages[0].height, 28 + 24 + 4);
    // The page is logged with the mark it was opened under; the counter steps on to 2 afterwards.
    EXPECT_EQ(history.pages[0].mark, 1);
    EXPECT_EQ(windows->PageCounter(), 2) << "the page end stepped the mark";
    EXPECT_FALSE(frame->historyPageOpen);
}

TEST_F(MessageWindowFrameTest, FlushText) {
    EXPECT_EQ(windows->FlushText(), 1) << "an empty buffer";
    EXPECT_TRUE(history.pages.empty());

    // The frame image follows the voice's speaker: number + 1, 8 wraps to 0.
    for (int i = 0; i < MessageWindowFrame::kFrameImageCount; ++i) {
        ASSERT_EQ(windows->FrameImage(i).Create(24, 24, 32, 0), 0);
        // The index goes into the blue byte, so each image can be told apart by its pixels.
        windows->FrameImage(i).FillArgbRect(0xFF000000u | static_cast<uint32_t>(i), nullptr);
    }
    struct Case {
        int32_t speaker;
        int32_t drawn;
        int result;
    };
    // Window 0 has no frame surface: a new image cannot go in (2), the same one needs none.
    for (const Case c : {Case{7, 0, 0}, Case{-1, 0, 0}, Case{2, 0, 2}}) {
        services.speaker = c.speaker;
        // Speaker 7 gives 8, which wraps to image 0, and -1 gives 0 as well; both match what is
        // drawn already. Speaker 2 asks for image 3, which window 0 cannot take, so drawnFrame
        // stays 0.
        Page("ab");
        frame->voice = "v001";
        EXPECT_EQ(windows->FlushText(), c.result) << c.speaker;
        EXPECT_EQ(windows->Slot(0).drawnFrame, c.drawn) << c.speaker;
        // Drops the text so that a refused page is not carried into the next case.
        frame->ClearText();
    }
    MessageTextWindow& framed = windows->Window(1);
    // The window is rebuilt as a framed one: release, grid, image, then Create.
    framed.Release();
    ASSERT_TRUE(framed.SetFrameGrid(4, 4, 1, 1));
    ASSERT_EQ(framed.SetFrameImagesFromSurfaces(&windows->FrameImage(0), nullptr, nullptr, false), 0);
    ASSERT_EQ(framed.Create(&list, 10000, 40, 40, 0, 0, &font, nullptr, 0), 0);
    // FlushText writes to the current window, so from here on the pages go to window 1.
    frame->windowIndex = 1;
    // The image number is the speaker's plus one: 2 gives 3 and 6 gives 7, the highest, while 7
    // wraps to 0. The picture checked after the loop is therefore image 0 again.
    for (const Case c : {Case{2, 3, 0}, Case{6, 7, 0}, Case{7, 0, 0}}) {
        services.speaker = c.speaker;
        Page("ab");
        EXPECT_EQ(windows->FlushText(), c.result) << c.speaker;
        EXPECT_EQ(windows->Slot(1).drawnFrame, c.drawn) << c.speaker;
    }
    EXPECT_TRUE(SamePicture(framed.FrameImage(), windows->FrameImage(0)));

    // A fixed choice asks no voice; names go to the window and are then forgotten.
    services.voices.clear();
    // A choice of 0 or more fixes the frame image whatever the voice says.
    windows->Slot(1).frameChoice = 3;
    Page("cd");
    frame->speaker = "Speaker";
    frame->voice = "v002";
    ASSERT_EQ(windows->FlushText(), 0);
    EXPECT_TRUE(services.voices.empty());
    EXPECT_EQ(framed.Speaker(), "Speaker");
    // The frame's names are emptied once handed over, so a following page without names does not
    // inherit them.
    EXPECT_TRUE(frame->speaker.empty());
    EXPECT_EQ(windows->VoicedWindow(), 0) << "the first voiced page is kept for replay";
    EXPECT_EQ(history.pages.back().speaker, "Speaker");
    EXPECT_EQ(history.pages.back().mark, 0) << "no page open";

    history.capacity = 0;
    const size_t pages = history.pages.size();
    Page("ef");
    ASSERT_EQ(windows->FlushText(), 0);
    EXPECT_EQ(history.pages.size(), pages) << "a log without capacity takes nothing";
}

// Whether the message was read picks the set of settings. For read text, skipping comes first,
// then instant display, then the delay; unread text has only the last two. A returned 0 means all
// at once, which is why a delay of 0 is raised to 1.
TEST_F(MessageWindowFrameTest, TextSpeedFromTheSettings) {
    struct Case {
        bool read;
        uint8_t skipRead, readInstant, unreadInstant;
        int32_t readDelay, unreadDelay;
        int32_t ms;
        bool readSkip;
    };
    // In the first row read text is skipped: speed 0 and readSkip on. In the third the read delay
    // of 40 applies. The sixth is unread, so skipRead and readInstant are ignored and the unread
    // delay of 50 counts.
    const Case cases[] = {
        {true, 1, 0, 0, 40, 50, 0, true},   {true, 0, 1, 0, 40, 50, 0, false}, {true, 0, 0, 0, 40, 50, 40, false},
        {true, 0, 0, 0, 0, 50, 1, false},   {false, 1, 1, 1, 40, 50, 0, false}, {false, 1, 1, 0, 40, 50, 50, false},
        {false, 0, 0, 0, 40, 0, 1, false},
    };
    for (const Case& c : cases) {
        frame->messageRead = c.read;
        settings.skipReadText = c.skipRead;
        settings.readTextInstant = c.readInstant;
        settings.unreadTextInstant = c.unreadInstant;
        settings.readTextDelay = c.readDelay;
        settings.unreadTextDelay = c.unreadDelay;
        // Set beforehand to show that the call writes the flag both ways instead of only raising
        // it.
        windows->readSkip = true;
        // The pointer difference is the row number, shown when a row fails.
        EXPECT_EQ(windows->GetTextSpeed(), c.ms) << &c - cases;
        EXPECT_EQ(windows->readSkip, c.readSkip) << &c - cases;
    }
}

TEST_F(MessageWindowFrameTest, PageMarksNeverReachZero) {
    // The counter starts at 1, so 254 steps bring it to 255.
    for (int i = 1; i < 255; ++i) {
        // A step closes the page, so it has to be opened again before the next one.
        frame->historyPageOpen = true;
        windows->AdvancePageMark();
    }
    EXPECT_EQ(windows->PageCounter(), 255);
    std::vector<int> marks;
    for (int i = 0; i < 2; ++i) {
        frame->historyPageOpen = true;
        windows->AdvancePageMark();
        marks.push_back(windows->PageCounter());
    }
    // After 255 comes 1, not 0, because a history page logged with mark 0 is one that had no page
    // open.
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
    windows->AdvancePageMark();
    EXPECT_EQ(windows->PageCounter(), 2) << "no page open: no step";
}

// The arguments are mode, x, y, frame choice, opacity and window. An x or y of -1 asks for the
// default: 0 for left, 1024 for right, 512 otherwise, and 534 for y. A window of -1 is the current
// one and -2 is all of them.
TEST_F(MessageWindowFrameTest, WindowLayout) {
    struct Case {
        int32_t mode, x, y;
        int32_t anchorX, anchorY;
    };
    // Mode 5 is kept as given but takes its default x from the middle, 512, while its explicit y
    // of 300 is used. In the last case both coordinates are given and are used as they are.
    for (const Case c : {Case{1, -1, -1, 0, 534}, Case{2, -1, -1, 1024, 534}, Case{0, -1, -1, 512, 534},
                         Case{5, -1, 300, 512, 300}, Case{1, 40, 50, 40, 50}}) {
        ASSERT_EQ(windows->SetWindowLayout(c.mode, c.x, c.y, -2, -2, 2), 0);
        EXPECT_EQ(windows->Slot(2).layoutX, c.anchorX) << c.mode;
        EXPECT_EQ(windows->Slot(2).anchorY, c.anchorY) << c.mode;
        EXPECT_EQ(windows->Window(2).AnchorMode(), c.mode);
        EXPECT_EQ(windows->Window(2).AnchorX(), c.anchorX);
    }
    ASSERT_EQ(windows->SetWindowLayout(-1, 7, 7, -2, -2, 2), 0);
    EXPECT_EQ(windows->Slot(2).layoutX, 40) << "mode -1 keeps the anchor";

    // There are windows 0 to 4, so 5 is refused with 1. A real frame choice on a window without a
    // frame surface gives 2.
    EXPECT_EQ(windows->SetWindowLayout(0, -1, -1, -2, -2, 5), 1);
    EXPECT_EQ(windows->SetWindowLayout(-1, 0, 0, 3, -2, 0), 2) << "no frame surface";
    ASSERT_EQ(windows->SetWindowLayout(-1, 0, 0, -1, 200, -2), 0);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        EXPECT_EQ(windows->Slot(i).frameChoice, -1);
        EXPECT_EQ(windows->Slot(i).opacity, 200);
    }
    // Window -1 now resolves to 3; slot 0 keeps its 512, which shows that nothing else was moved.
    frame->windowIndex = 3;
    ASSERT_EQ(windows->SetWindowLayout(1, 10, 20, -2, -2, -1), 0);
    EXPECT_EQ(windows->LayoutAnchor(), (std::pair<int32_t, int32_t>{10, 20}));
    EXPECT_EQ(windows->Slot(0).layoutX, 512);
}

TEST_F(MessageWindowFrameTest, ButtonStatesAndVisibility) {
    EXPECT_EQ(windows->ButtonState(2), 0) << "back to the previous choice starts disabled";
    EXPECT_EQ(windows->ButtonState(7), 0) << "no history yet";
    // The valid buttons are 0 to 9. In their states 0 is disabled, 1 enabled and 2 switched on.
    EXPECT_EQ(windows->SetButtonState(10, 1), 1);
    EXPECT_EQ(windows->SetButtonState(5, 2), 0);
    EXPECT_EQ(windows->ButtonState(5), 2);
    // Turning saving off takes effect at the next ResetRun, which disables buttons 0 and 3 and
    // leaves 1 enabled.
    settings.saveEnabled = 0;
    windows->ResetRun(false);
    EXPECT_EQ(windows->ButtonState(0), 0);
    EXPECT_EQ(windows->ButtonState(3), 0);
    EXPECT_EQ(windows->ButtonState(1), 1);

    // A resumed run offers the skip button at an unread page only when skipping goes past unread text.
    struct Resume {
        uint8_t option0_2;
        bool read;
        uint8_t skipState;
    };
    // With option0_2 set, an unread page disables the button and a read one enables it; with it
    // cleared, even an unread page leaves it enabled.
    for (const Resume r : {Resume{1, false, 0}, Resume{1, true, 1}, Resume{0, false, 1}}) {
        settings.option0_2 = r.option0_2;
        frame->messageRead = r.read;
        windows->ResetRun(true);
        EXPECT_EQ(windows->ButtonState(5), r.skipState) << int(r.option0_2) << r.read;
        // A fresh run ignores both conditions and puts the button back to 1, so the next case
        // starts from a known state.
        windows->ResetRun(false);
        EXPECT_EQ(windows->ButtonState(5), 1) << "a fresh run";
    }

    EXPECT_EQ(windows->SetWindowVisible(true, 5), 1);
    ASSERT_EQ(windows->SetWindowVisible(true, -2), 0);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) EXPECT_EQ(windows->Slot(i).visible, 1);
    ASSERT_EQ(windows->SetWindowVisible(false, 1), 0);
    EXPECT_FALSE(windows->Window(1).IsVisible());
    EXPECT_TRUE(windows->Window(0).IsVisible());
}

TEST_F(MessageWindowFrameTest, FadeWindows) {
    // These calls are made as if inside a run; the flag is raised by hand because no run was
    // started.
    windows->runActive = true;
    // Duration 0 counts as 1 ms: one pass.
    ASSERT_EQ(windows->FadeWindows(true, 0, false), 0);
    EXPECT_EQ(services.passes, 1);
    EXPECT_EQ(windows->Window(0).GetAlpha(), 255);
    EXPECT_TRUE(windows->IsBarVisible());

    // Hiding over 100 ms: passes of 16 ms, then hidden at full alpha.
    services.passes = 0;
    ASSERT_EQ(windows->FadeWindows(false, 100, false), 0);
    EXPECT_EQ(services.passes, 8);
    EXPECT_FALSE(windows->Window(0).IsVisible());
    // The alpha is put back once the window is hidden, so that a later plain show does not bring
    // up a transparent window.
    EXPECT_EQ(windows->Window(0).GetAlpha(), 255);
    EXPECT_FALSE(windows->IsBarVisible());

    // A click cuts a skippable fade short; fast-forward sets it at once.
    services.passes = 0;
    // The click arrives in the second pass and the fade ends after the third, far short of the 63
    // passes that 1000 ms would take.
    services.clicks = {false, true};
    ASSERT_EQ(windows->FadeWindows(true, 1000, true), 0);
    EXPECT_EQ(services.passes, 3);
    services.passes = 0;
    services.fastForward = true;
    ASSERT_EQ(windows->FadeWindows(false, 1000, true), 0);
    EXPECT_EQ(services.passes, 0);
    EXPECT_FALSE(windows->Window(0).IsVisible());

    services.fastForward = false;
    // No pass has been counted since the reset, so the very first one exceeds the limit and the
    // fade gives up with -1.
    services.passLimit = 0;
    EXPECT_EQ(windows->FadeWindows(true, 100, false), -1) << "the game is ending";
}

TEST_F(MessageWindowFrameTest, WaitsAndSkipRequests) {
    windows->runActive = true;
    struct Case {
        const char* name;
        bool skipMode;
        std::deque<bool> clicks;
        bool clickable;
        uint8_t option8_4;
        bool fastForward;
        int result;
        int passes;
    };
    // Three passes make 48 ms, still short of 50, so an undisturbed wait takes four. A click in
    // pass 2 ends it with 1 unless the wait or option8_4 ignores clicks. Fast-forward ends it
    // after one pass with 0; skip mode answers 1 before any pass runs.
    const Case cases[] = {
        {"elapsed", false, {}, true, 1, false, 0, 4},
        {"clicked", false, {false, true}, true, 1, false, 1, 2},
        {"click not taken", false, {false, true}, false, 1, false, 0, 4},
        {"clicks off", false, {true}, true, 0, false, 0, 4},
        {"fast-forward", false, {}, true, 1, true, 0, 1},
        {"skipping", true, {}, true, 1, false, 1, 0},
    };
    for (const Case& c : cases) {
        services.passes = 0;
        services.clicks = c.clicks;
        services.fastForward = c.fastForward;
        settings.option8_4 = c.option8_4;
        windows->skipMode = c.skipMode;
        EXPECT_EQ(windows->WaitClickable(50, c.clickable), c.result) << c.name;
        EXPECT_EQ(services.passes, c.passes) << c.name;
    }
    windows->skipMode = false;
    services.fastForward = false;
    services.passes = 0;
    // After the first pass has drawn, the wait hands the loop its time-out: the first tick past it.
    services.timeOuts.clear();
    services.clicks = {};
    uint32_t start = platform::timeGetTime();
    EXPECT_EQ(windows->WaitClickable(50, true), 0);
    // Of the four passes the first is an ordinary one, so three carry a time-out. Each gets the
    // same absolute tick, start + 51, not a remaining time.
    EXPECT_EQ(services.timeOuts, (std::vector<uint32_t>(3, start + 51)));
    // A loop that sleeps to the time-out ends the wait there.
    services.sleepAtRest = true;
    services.passes = 0;
    start = platform::timeGetTime();
    EXPECT_EQ(windows->WaitClickable(500, true), 0);
    EXPECT_EQ(platform::timeGetTime() - start, 501u);
    // One ordinary pass of 16 ms, then a single sleep up to tick 501.
    EXPECT_EQ(services.passes, 2);
    services.sleepAtRest = false;
    services.passes = 0;
    EXPECT_EQ(windows->WaitPlain(50), 0);
    EXPECT_EQ(services.passes, 4);
    // The next pass is over the limit, so both kinds of wait report the end of the game instead of
    // going on.
    services.passLimit = services.passes;
    EXPECT_EQ(windows->WaitClickable(50, true), -1);
    EXPECT_EQ(windows->WaitPlain(50), -1);

    // Flag 1 listens to clicks and to action 4, flag 2 to fast-forward and option0_0, and 3 to
    // both groups.
    struct Skip {
        int flags;
        bool click, action4, fastForward;
        uint8_t option0_0, option8_4;
        bool active;
        bool result;
    };
    // A click under flag 1 counts while option8_4 is on and not when it is off; under flag 2 it is
    // ignored. The last row has fast-forward held but no active run, so the answer is no.
    for (const Skip s : {Skip{1, true, false, false, 0, 1, true, true}, Skip{1, false, true, false, 0, 1, true, true},
                         Skip{1, true, false, false, 0, 0, true, false}, Skip{2, true, false, false, 0, 1, true, false},
                         Skip{2, false, false, true, 0, 0, true, true}, Skip{2, false, false, false, 1, 0, true, true},
                         Skip{3, false, false, true, 0, 0, false, false}}) {
        // Input is set directly because this query reads the current state without running a pass.
        services.click = s.click;
        services.action4 = s.action4;
        services.fastForward = s.fastForward;
        settings.option0_0 = s.option0_0;
        settings.option8_4 = s.option8_4;
        windows->runActive = s.active;
        EXPECT_EQ(windows->IsSkipRequested(s.flags), s.result) << s.flags << s.click << s.action4 << s.fastForward;
    }
}

// A task that runs until it is killed; the list deletes it on its next run.
struct EndlessTask final : TaskBase {
    explicit EndlessTask(bool* finished = nullptr) : finished_(finished) {}
    // Returning 0 keeps the task in its list.
    int Update(uint32_t) override { return 0; }
    void Finish() override {
        if (finished_) *finished_ = true;
    }
    // Points at a flag in the test, which has to live until the task has left its list; null when
    // nobody asks.
    bool* finished_;
};

// WaitItemEnd runs frame passes until its task is no longer in the list it watches. A skip kills
// the task and answers 1, a natural end answers 0, and in both cases the caller's pointer is
// cleared.
TEST_F(MessageWindowFrameTest, WaitsForTasksAndTheCursorGlide) {
    windows->runActive = true;
    TimerTaskList main, secondary;
    services.mainList = &main;
    services.secondaryList = &secondary;
    struct Case {
        const char* name;
        bool onMain;      // where the task runs
        bool waitMain;    // which list the wait looks at
        bool skippable;
        bool skipMode;
        std::deque<bool> clicks;
        int endAfter;     // the task leaves its list in this pass (0 never)
        int result;
        int passes;
        bool killed;
    };
    // In the first case the task leaves in pass 3, so three passes are counted. In the second the
    // watched list does not hold it and one pass is enough, with the task left running. A click in
    // pass 2 kills a skippable task; with skippable off two clicks change nothing.
    const Case cases[] = {
        {"ends on its own", true, true, true, false, {}, 3, 0, 3, false},
        {"the other list does not hold it", true, false, false, false, {}, 0, 0, 1, false},
        {"a click cuts it short", true, true, true, false, {false, true}, 0, 1, 2, true},
        {"not skippable: a click is no skip", false, false, false, false, {true, true}, 2, 0, 2, false},
        {"skip mode", false, false, true, true, {}, 0, 1, 1, true},
    };
    // Each pass runs the lists, as the frame loop does: a killed task leaves its list there.
    auto runLists = [&] {
        main.RunDue(platform::timeGetTime());
        secondary.RunDue(platform::timeGetTime());
    };
    for (const Case& c : cases) {
        TimerTaskList& list = c.onMain ? main : secondary;
        bool finished = false;
        // Handed to the list, which deletes it when it leaves; the test keeps just the address.
        auto* task = new EndlessTask(&finished);
        ASSERT_EQ(list.Add(task, 0, 0, 0), 0);
        TaskBase* waited = task;
        services.passes = 0;
        services.clicks = c.clicks;
        windows->skipMode = c.skipMode;
        services.onPass = [&] {
            // The kill comes before the lists run, so the task is gone within this same pass and
            // the wait can see it.
            if (services.passes == c.endAfter) list.Kill(task);
            runLists();
        };
        EXPECT_EQ(windows->WaitItemEnd(&waited, c.waitMain, c.skippable), c.result) << c.name;
        EXPECT_EQ(waited, nullptr) << c.name;
        EXPECT_EQ(services.passes, c.passes) << c.name;
        EXPECT_EQ(finished, c.killed || c.endAfter != 0) << c.name;
        // In the second case the task is still running here; the kill and one more run of the
        // lists clear it out before the next case.
        list.Kill(task);
        runLists();
    }
    windows->skipMode = false;
    // The hook refers to locals of the loop, so it has to be dropped before another pass runs.
    services.onPass = nullptr;
    // With no task to wait for, the call answers 0 at once.
    TaskBase* none = nullptr;
    EXPECT_EQ(windows->WaitItemEnd(&none, true, true), 0);
    auto* endless = new EndlessTask;
    ASSERT_EQ(main.Add(endless, 0, 0, 0), 0);
    TaskBase* waited = endless;
    // Puts the limit at the passes already made, so the wait fails on its first pass.
    services.passLimit = services.passes;
    EXPECT_EQ(windows->WaitItemEnd(&waited, true, true), -1) << "the game is ending";
    services.passLimit = 1000000;
    main.Kill(endless);

    // The glide: the arrow comes back first, then 140 ms to the point on the secondary list,
    // waited for with clicks ignored.
    auto* glide = new EndlessTask;
    ASSERT_EQ(secondary.Add(glide, 0, 0, 0), 0);
    services.glide = glide;
    services.passes = 0;
    services.clicks = {true, true, true};
    services.onPass = [&] {
        // The glide ends in pass 3 while clicks come in from the first pass. The three passes
        // counted below show that none of them cut it short.
        if (services.passes == 3) secondary.Kill(glide);
        runLists();
    };
    windows->cursorChanged = true;
    EXPECT_EQ(windows->GlideCursorTo(300, 200), 0);
    EXPECT_EQ(services.glides, (std::vector<std::array<int32_t, 3>>{std::array<int32_t, 3>{300, 200, 140}}));
    // One shape change for the whole call. RestoreCursor then has nothing left to do and says
    // false.
    EXPECT_EQ(services.cursorShapes, std::vector<int32_t>{1});
    EXPECT_EQ(services.passes, 3);
    EXPECT_FALSE(windows->RestoreCursor()) << "already the arrow";
    services.glide = nullptr;
    EXPECT_EQ(windows->GlideCursorTo(0, 0), 0) << "no glide runs";
    services.onPass = nullptr;
}

TEST_F(MessageWindowFrameTest, TextModeAndReveals) {
    struct Case {
        bool choiceFlush, skip, readSkip, autoMode;
        int mode;
    };
    // A choice flush outranks everything and gives 2, skip mode or read-skip gives 3, auto mode 1,
    // and with none of them set the mode is 0.
    for (const Case c : {Case{true, true, false, true, 2}, Case{false, true, false, true, 3},
                         Case{false, false, true, false, 3}, Case{false, false, false, true, 1},
                         Case{false, false, false, false, 0}}) {
        frame->choiceFlush = c.choiceFlush;
        windows->skipMode = c.skip;
        windows->readSkip = c.readSkip;
        windows->autoMode = c.autoMode;
        EXPECT_EQ(windows->GetTextMode(), c.mode);
    }
    // Stopping the skip: only skip mode counts, read-skip ends too, the skip button goes back to 1.
    windows->SetButtonState(5, 2);
    windows->skipMode = true;
    windows->readSkip = true;
    EXPECT_EQ(windows->StopSkip(), 1);
    EXPECT_FALSE(windows->skipMode);
    EXPECT_FALSE(windows->readSkip);
    EXPECT_EQ(windows->ButtonState(5), 1);
    windows->readSkip = true;
    // With read-skip alone the answer is 0, although the flag is cleared all the same.
    EXPECT_EQ(windows->StopSkip(), 0);
    EXPECT_FALSE(windows->readSkip);

    windows->autoMode = false;
    settings.unreadTextDelay = 20;
    Page("ab");
    ASSERT_EQ(windows->FlushText(), 0);
    EXPECT_EQ(windows->Window(0).GetRevealState(), MessageTextWindow::kRevealPending);
    // The page went to window 0, so window 1 has no reveal to finish and the call reports false.
    EXPECT_FALSE(windows->CompleteReveal(1));
    EXPECT_TRUE(windows->CompleteReveal(-2)) << "all five";
    EXPECT_EQ(windows->Window(0).GetRevealState(), MessageTextWindow::kNoReveal);

    // Clearing all windows makes window 0 current.
    frame->windowIndex = 2;
    // Window 2 is made current in both places, the frame's index and the window's own flag, so
    // that both can be seen to move to window 0.
    windows->SetCurrentWindowFlag(2, true);
    ASSERT_EQ(windows->ClearWindow(-2), 0);
    EXPECT_EQ(frame->windowIndex, 0);
    EXPECT_TRUE(windows->Window(0).IsCurrent());
    EXPECT_FALSE(windows->Window(2).IsCurrent());
    EXPECT_FALSE(windows->Window(0).HasText());
    EXPECT_EQ(windows->ClearWindow(5), 1);
}

TEST_F(MessageWindowFrameTest, RunLayoutOfTheWindows) {
    // A second set of windows, not created yet, so CreateWindows is tested from nothing and the
    // fixture's windows stay out of it.
    MessageWindowFrame fresh(*frame, services, settings);
    BoxGlyphFont small{13};
    fresh.CreateWindows(&list, &font, &small, &font, &small);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        MessageTextWindow& w = fresh.Window(i);
        ASSERT_TRUE(w.IsCreated()) << i;
        EXPECT_EQ(w.EdgeWidth(), 72);
        EXPECT_EQ(w.AnchorMode(), 0);
        // Centred on a 1024-pixel-wide screen. The clamping rectangle ends at 534, the same height
        // as the anchor.
        EXPECT_EQ(w.AnchorX(), 512);
        EXPECT_EQ(w.AnchorY(), 534);
        EXPECT_EQ(w.ClampRect(), (Rect{0, 0, 1024, 534}));
        EXPECT_FALSE(w.IsVisible());
        EXPECT_EQ(w.GetPriority(), 10000);
        // Clearing puts the cursor at the start of the text area, which makes the margins
        // readable.
        w.ClearPage(false);
        EXPECT_EQ(w.CursorX(), 12) << "left margin";
        EXPECT_EQ(w.CursorY(), 12) << "top margin";
    }
    // The queries answer the current window's fonts.
    font.logFont.lfWeight = 700;
    EXPECT_EQ(fresh.FontFace(0), "Box");
    EXPECT_TRUE(fresh.FontBold(0));
    // Index 0 asks for the text font and 1 for the name font. A negative lfHeight is the Windows
    // way of giving a character height rather than a cell height.
    EXPECT_EQ(fresh.FontHeight(1), -13);
    EXPECT_FALSE(fresh.FontBold(1));
    MessageTextWindow& history = fresh.HistoryWindow();
    EXPECT_EQ(history.GetWidth(), 708);
    EXPECT_EQ(history.GetX(), 144);
    EXPECT_EQ(history.GetY(), 57);
    EXPECT_EQ(history.GetSprite().GetOwnerList(), nullptr) << "it only renders";
    history.ClearPage(false);
    EXPECT_EQ(history.CursorX(), 20);

    // A fresh run resets the records; a resumed one keeps them.
    fresh.Slot(1).frameChoice = 4;
    // Resuming keeps the slot's choice of 4 but still marks the run active; the fresh reset after
    // it returns the choice to -1.
    fresh.ResetRun(true);
    EXPECT_EQ(fresh.Slot(1).frameChoice, 4);
    EXPECT_TRUE(fresh.runActive);
    fresh.ResetRun(false);
    EXPECT_EQ(fresh.Slot(1).frameChoice, -1);
    EXPECT_EQ(fresh.Slot(1).anchorX, 512);
    EXPECT_EQ(fresh.PageCounter(), 1);
}

TEST_F(MessageWindowFrameTest, FrameImagesFromTheGameFolder) {
    // Frame images 0 and 3 exist; the others are missing and stay empty.
    ImageFolder folder;
    auto picture = [&](uint32_t rgb) {
        return BuildBmp(BmpSpec{24, 48, 48}, std::vector<uint32_t>(48 * 48, rgb));
    };
    folder.Write("SYS/MS_FRM0.OZG", picture(0x203040));
    folder.Write("SYS/MS_FRM3.OZG", picture(0x405060));
    MessageWindowFrame fresh(*frame, services, settings);
    // Loading comes before CreateWindows, because the windows take image 0 as their frame when
    // they are created.
    fresh.LoadFrameImages();
    for (int i = 0; i < MessageWindowFrame::kFrameImageCount; ++i) {
        // A missing file is no error; that image just has no pixels.
        EXPECT_EQ(fresh.FrameImage(i).GetBits() != nullptr, i == 0 || i == 3) << i;
    }
    fresh.CreateWindows(&list, &font, nullptr, &font, nullptr);
    fresh.ResetRun(false);
    ASSERT_NE(fresh.Window(0).FrameImage(), nullptr) << "window frames come from frame image 0";
    EXPECT_TRUE(fresh.Window(0).IsBalloon());

    // By the voice: speaker 2 takes image 3; speaker 0 names the missing image 1, which leaves
    // the frame drawn as it was.
    frame->windowIndex = 0;
    struct Case {
        int32_t speaker;
        int32_t drawn;
        const ImageSurface* frameImage;
    };
    // The first case puts image 3 on the window. The second asks for image 1, which has no pixels:
    // the flush still succeeds and drawnFrame records 1, but the window goes on showing image 3.
    for (const Case c : {Case{2, 3, &fresh.FrameImage(3)}, Case{0, 1, &fresh.FrameImage(3)}}) {
        services.speaker = c.speaker;
        Page("ab");
        frame->voice = "v";
        ASSERT_EQ(fresh.FlushText(), 0) << c.speaker;
        EXPECT_EQ(fresh.Slot(0).drawnFrame, c.drawn);
        EXPECT_TRUE(SamePicture(fresh.Window(0).FrameImage(), *c.frameImage));
    }
    // Mode -1 leaves the anchor alone, so this call changes just the frame image of window 1, to
    // image 0.
    ASSERT_EQ(fresh.SetWindowLayout(-1, 0, 0, 0, -2, 1), 0);
    EXPECT_EQ(fresh.Slot(1).drawnFrame, 0);
    EXPECT_TRUE(SamePicture(fresh.Window(1).FrameImage(), fresh.FrameImage(0)));

    // The system bar: hidden at a run's start, shown with the windows unless the settings keep it away.
    EXPECT_EQ(fresh.CreateSystemBar(&list), 1) << "no bar image";
    // The picture is 26 pixels high, so at y 550 the bar reaches the screen's bottom edge at 576.
    folder.Write("SYS/MS_BAR.OZG", BuildBmp(BmpSpec{24, 64, 26}, std::vector<uint32_t>(64 * 26, 0x808080)));
    ASSERT_EQ(fresh.CreateSystemBar(&list), 0);
    EXPECT_EQ(fresh.BarSprite().GetX(), 0);
    EXPECT_EQ(fresh.BarSprite().GetY(), 550);
    EXPECT_EQ(fresh.BarSprite().GetOwnerList(), &list);
    fresh.ResetRun(false);
    EXPECT_FALSE(fresh.BarSprite().IsVisible());
    // With this option on, showing the windows leaves the bar hidden; with it off, the bar follows
    // them.
    settings.option0_9 = 1;
    fresh.SetWindowsVisible(true, true);
    EXPECT_FALSE(fresh.BarSprite().IsVisible());
    settings.option0_9 = 0;
    fresh.SetWindowsVisible(true, true);
    EXPECT_TRUE(fresh.BarSprite().IsVisible());
    fresh.SetWindowsVisible(false, true);
    EXPECT_FALSE(fresh.BarSprite().IsVisible());
    fresh.ReleaseSystemBar();
    EXPECT_EQ(fresh.BarSprite().GetOwnerList(), nullptr);
}

TEST_F(MessageWindowFrameTest, TheSpeakersNamePlateSitsOnTheWindowAndFollowsIt) {
    // A one-colour frame picture with an 11-pixel border, so the plate's frame and glyphs tell apart.
    constexpr uint32_t kFrame = 0x203040;
    ImageFolder folder;
    // 23 pixels are 11 of border, one in the middle and 11 of border.
    folder.Write("SYS/MS_FRM0.OZG", BuildBmp(BmpSpec{24, 23, 23}, std::vector<uint32_t>(23 * 23, kFrame)));
    MessageWindowFrame fresh(*frame, services, settings);
    BoxGlyphFont name{13};
    fresh.LoadFrameImages();
    ASSERT_EQ(fresh.CreateWindows(&list, &font, &name, &font, &name), 0);
    fresh.ResetRun(false);
    // The page appears at once, so the test does not have to finish a reveal.
    settings.unreadTextInstant = 1;
    MessageTextWindow& w = fresh.Window(0);
    // A reference to the window's own plate, so the checks further down read its current state.
    const TextWindowPart& plate = w.Plate();

    Page("abcd");
    frame->speaker = "Mina";
    ASSERT_EQ(fresh.FlushText(), 0);
    ASSERT_EQ(fresh.SetWindowVisible(true, 0), 0);
    ASSERT_TRUE(w.IsPlateShown());
    EXPECT_EQ(fresh.PlateDrawable(0), &w.Plate().GetSprite());
    EXPECT_EQ(plate.GetX(), w.GetX());
    EXPECT_EQ(plate.GetY() + plate.GetHeight(), w.GetY()) << "its bottom on the window's top edge";
    // The name font is 13 high, so a half-width glyph advances 6, and "Mina" takes 4 * 6 = 24
    // pixels between the two margins.
    EXPECT_GE(plate.GetWidth(), 4 * 6 + 2 * MessageTextWindow::kPlateMarginX) << "four half-width glyphs at 13 px";
    EXPECT_LT(plate.GetWidth(), w.GetWidth());
    // The frame in the corner; the first glyph's box one pixel inside its cell, in the name font's line.
    ImageSurface& plateImage = const_cast<TextWindowPart&>(plate).Surface();
    // The mask drops the alpha byte, since only the colour is compared.
    EXPECT_EQ(plateImage.GetPixel(0, 0) & 0xFFFFFF, kFrame);
    // A point a little inside the first glyph's box, away from its edges, so one pixel is enough
    // to tell the name from the frame.
    const int32_t gx = MessageTextWindow::kPlateMarginX + 2, gy = MessageTextWindow::kPlateMarginY + 6;
    EXPECT_NE(plateImage.GetPixel(gx, gy) & 0xFFFFFF, kFrame) << "the name's first glyph";

    // It moves with the window, fades with it, and hides with it and with the page.
    w.SetPosition(w.GetX() + 30, w.GetY() - 20);
    EXPECT_EQ(plate.GetX(), w.GetX());
    EXPECT_EQ(plate.GetY() + plate.GetHeight(), w.GetY());
    fresh.runActive = true;
    // The plate's alpha is sampled in each pass, because by the end of the fade it is hidden and
    // back at 255.
    std::vector<int> plateAlphas;
    services.onPass = [&] { plateAlphas.push_back(plate.GetAlpha()); };
    // 48 ms is three passes of 16, enough to catch the plate below half strength.
    ASSERT_EQ(fresh.FadeWindows(false, 48, false), 0);
    services.onPass = nullptr;
    ASSERT_FALSE(plateAlphas.empty());
    EXPECT_LT(*std::min_element(plateAlphas.begin(), plateAlphas.end()), 128) << "the plate fades with its window";
    EXPECT_FALSE(plate.IsVisible());
    EXPECT_EQ(plate.GetAlpha(), 255);
    ASSERT_EQ(fresh.SetWindowVisible(true, 0), 0);
    EXPECT_TRUE(plate.IsVisible());
    ASSERT_EQ(fresh.ClearWindow(0), 0);
    EXPECT_FALSE(plate.IsVisible());
    EXPECT_EQ(fresh.PlateDrawable(0), nullptr);

    // A page without a speaker shows no plate.
    Page("ef");
    // The earlier flush took the speaker's name with it, so this page has none.
    ASSERT_EQ(fresh.FlushText(), 0);
    fresh.SetWindowVisible(true, 0);
    EXPECT_FALSE(plate.IsVisible());
}

TEST_F(MessageWindowFrameTest, TheNamePlateOutlivesTheWindowFrameOfTheRunBefore) {
    // A run shows a speaker's plate; the next run's windows free and load their frame picture
    // again. The plate must not draw from the picture that went with the old run.
    ImageFolder folder;
    // Writes over the same file, so each round's load finds a new colour under the old name.
    auto writeFrame = [&](uint32_t rgb) {
        folder.Write("SYS/MS_FRM0.OZG", BuildBmp(BmpSpec{24, 23, 23}, std::vector<uint32_t>(23 * 23, rgb)));
    };
    MessageWindowFrame fresh(*frame, services, settings);
    BoxGlyphFont name{13};
    settings.unreadTextInstant = 1;
    // One MessageWindowFrame goes through three runs, each with its own frame colour. A plate
    // still holding an earlier picture would show the wrong colour in its corner.
    for (const uint32_t colour : {0x203040u, 0x605040u, 0x102010u}) {
        SCOPED_TRACE(colour);
        writeFrame(colour);
        fresh.LoadFrameImages();
        ASSERT_EQ(fresh.CreateWindows(&list, &font, &name, &font, &name), 0);
        fresh.ResetRun(false);
        MessageTextWindow& w = fresh.Window(0);
        Page("abcd");
        frame->speaker = "Mina";
        ASSERT_EQ(fresh.FlushText(), 0);
        ASSERT_EQ(fresh.SetWindowVisible(true, 0), 0);
        ASSERT_TRUE(w.IsPlateShown());
        EXPECT_EQ(w.Plate().Surface().GetPixel(0, 0) & 0xFFFFFF, colour) << "the plate wears this run's frame";
        // The run ends as the game frame ends it.
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) fresh.Window(i).Release();
        fresh.HistoryWindow().Release();
        // Leaves no text in the buffer for the next round's page.
        frame->ClearText();
    }
}

TEST_F(MessageWindowFrameTest, TheGameFrameRoutesTheWindowsOperations) {
    // This frame has its own message windows and routes to them itself, so the calls below go
    // through Ops() without the fixture's router.
    GameTgsFrame game(*host, services, settings);
    settings.unreadTextDelay = 33;
    game.MessageWindows().Slot(0).layoutX = 77;
    EXPECT_EQ(game.Ops().GetTextSpeed(), 33);
    EXPECT_EQ(game.Ops().LayoutAnchor().first, 77);
    EXPECT_EQ(game.Ops().SetWindowVisible(1, 9), 1) << "a window above 4";
    // With no window created there is no font to ask, so a default height of 24 and an empty face
    // name come back.
    EXPECT_EQ(game.Ops().FontHeight(0), 24) << "no fonts yet";
    EXPECT_EQ(game.Ops().FontFace(1), "");
    // A run needs the screen first. The refusal also has to leave the run inactive.
    EXPECT_EQ(game.BeginRun(false), -2) << "no screen yet";
    EXPECT_FALSE(game.MessageWindows().runActive);
    ASSERT_EQ(game.BuildScreen(nullptr), 0) << "the frame's own canvases";
    ASSERT_NE(game.ScreenCanvas(), nullptr);
    EXPECT_NE(game.ScreenCanvas()->GetNextScene(), nullptr);
    EXPECT_EQ(game.Scene().SceneCanvas(0), game.ScreenCanvas());
    // Leftovers of an earlier run, set by hand; a fresh BeginRun has to clear them both.
    game.messageRead = true;
    game.waitChain = 3;
    ASSERT_EQ(game.BeginRun(false), 0);
    EXPECT_TRUE(game.MessageWindows().runActive);
    EXPECT_FALSE(game.messageRead);
    EXPECT_EQ(game.waitChain, 0);
    EXPECT_EQ(game.History().Capacity(), 101) << "the user settings' 100 pages and the current one";
    game.EndRun();
    EXPECT_FALSE(game.MessageWindows().runActive);
}

TEST_F(MessageWindowFrameTest, TheUserSettingsReachTheMessageFontsAndTheChoiceList) {
    FakeAppNativeServices app;  // holds the application's settings-changed byte
    GameTgsFrame game(*host, services, settings);
    ASSERT_EQ(game.BuildScreen(nullptr), 0);
    TgsUserSettings user;
    user.option0_1 = 0;
    user.messageFont1 = 0;  // one-bit glyphs
    user.messageFont2 = 0;  // no gradient
    user.messageFont3 = 1;  // shadow
    user.messageFont4 = 1;  // the text font bold, the name font not
    user.messageFontName = "Face";
    user.historyPages = 10;
    // Given to the services, from which the frame reads them when the run begins.
    services.user = user;
    app.settingsChanged = 1;
    ASSERT_EQ(game.BeginRun(false), 0);
    EXPECT_EQ(app.settingsChanged, 0) << "a run's start applies the settings and clears the flag";
    // Both fonts get the same face and effect, and the shadow is set two pixels right and down.
    for (GlyphFont* font : {&game.TextFont(), &game.NameFont()}) {
        EXPECT_STREQ(font->logFont.lfFaceName, "Face");
        EXPECT_EQ(font->effect, TextEffect::Shadow);
        EXPECT_EQ(font->shadowX, 2);
        EXPECT_EQ(font->shadowY, 2);
        EXPECT_EQ(font->antialias, 0);
        EXPECT_FALSE(font->GradientEnabled());
    }
    // 700 is the Windows weight for bold. It separates the two fonts, since this setting makes
    // only the text font bold.
    EXPECT_GE(game.TextFont().logFont.lfWeight, 700);
    EXPECT_LT(game.NameFont().logFont.lfWeight, 700);
    // The sign is dropped because a font height may be given as a negative number.
    EXPECT_EQ(std::abs(game.TextFont().logFont.lfHeight), 24) << "the font keeps its height";
    ASSERT_NE(game.ChoiceList(), nullptr);
    EXPECT_FALSE(game.ChoiceList()->ShowBoundState());
    EXPECT_EQ(game.History().Capacity(), 11);

    // Through the script host's call: the flags choose, the application's byte decides and is cleared on request.
    user.option0_1 = 1;
    user.messageFont2 = 1;
    user.historyPages = 0;
    services.user = user;
    // Called through the base class, as the script host does, to show that the call reaches this
    // frame's version.
    TgsFrameBase& base = game;
    struct Case {
        uint8_t changed;
        bool onlyIfChanged, clearChanged;
        int result;
        uint8_t changedAfter;
        bool applied;
    };
    // The case that applies nothing has to come first: the gradient is still off from the run's
    // start, and only the list's flag is reset between cases. With byte 0 and onlyIfChanged
    // nothing happens; with byte 1 the settings are applied, and the byte is cleared only in the
    // last case.
    for (const Case& c : {Case{0, true, true, 0, 0, false}, Case{1, true, false, 1, 1, true},
                          Case{1, false, true, 1, 0, true}}) {
        game.ChoiceList()->SetShowBoundState(false);
        app.settingsChanged = c.changed;
        EXPECT_EQ(base.ApplyUserConfig(true, true, false, c.onlyIfChanged, c.clearChanged), c.result);
        EXPECT_EQ(app.settingsChanged, c.changedAfter);
        EXPECT_EQ(game.ChoiceList()->ShowBoundState(), c.applied);
        EXPECT_EQ(game.TextFont().GradientEnabled(), c.applied);
    }
    EXPECT_EQ(game.History().Capacity(), 11) << "history size not asked for";
    // The result tells whether the byte was set, not whether anything was done: it is 0 here, yet
    // the history is resized. Zero pages give a capacity of 0, without the extra one for the
    // current page.
    EXPECT_EQ(base.ApplyUserConfig(false, false, true, false, false), 0);
    EXPECT_EQ(game.History().Capacity(), 0) << "no pages: no history";
    game.EndRun();
}

// The switches the commands set on the frame reach the scene, and the rule the scene loads is the frame's.
TEST_F(MessageWindowFrameTest, TheFramesSwitchesReachItsScene) {
    ImageFolder folder;
    // Four different pixels, so that mirroring is certain to change the picture.
    folder.Write("SYS/RULE003.OZG", BuildBmp(BmpSpec{24, 2, 2}, {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}));
    GameTgsFrame game(*host, services, settings);
    ASSERT_EQ(game.BuildScreen(nullptr), 0);
    // A copy of the rule's bytes, taken so that a later load can be compared with it; empty while
    // no rule is loaded.
    auto rule = [&] {
        const ImageSurface& r = game.Scene().RuleSurface();
        return r.GetBits() ? std::vector<uint8_t>(r.GetBits(), r.GetBits() + r.GetPitch() * r.GetHeight())
                           : std::vector<uint8_t>{};
    };
    game.ruleMirrorH = true;
    game.Ops().Rule(3, 0, 0);
    EXPECT_EQ(game.ruleNumber, 3) << "the loaded rule's number comes back to the frame";
    const std::vector<uint8_t> mirrored = rule();
    ASSERT_FALSE(mirrored.empty());
    // The mirror command clears the number, so the next rule loads again, now unmirrored.
    game.ruleMirrorH = false;
    game.Ops().Rule(3, 0, 0);
    EXPECT_EQ(rule(), mirrored) << "the same rule is not loaded again";
    // Clearing the number is what forces a new load; changing the mirror switch alone left the old
    // picture in place.
    game.ruleNumber = -1;
    game.Ops().Rule(3, 0, 0);
    EXPECT_NE(rule(), mirrored);

    game.tintSwitch = true;
    // The switch sits on the frame until an operation goes to the scene, and is passed on with it.
    game.Ops().SetBgColour(0, 0);
    EXPECT_TRUE(game.Scene().tintSwitch);
    ASSERT_EQ(game.BeginRun(false), 0);
    EXPECT_FALSE(game.tintSwitch) << "no DATA/BG.TXT: a fresh run starts untinted";
    game.EndRun();
    EXPECT_EQ(game.ruleNumber, -1);
}

// The run's screen from the game's files: SYS/SYS_FRAM.GMP with six parts leaves buttons 6-9 absent.
TEST_F(MessageWindowFrameTest, TheRunScreenComesFromTheGameFiles) {
    ImageFolder folder;
    auto picture = [](int w, int h, uint32_t rgb) {
        return BuildBmp(BmpSpec{24, w, h}, std::vector<uint32_t>(static_cast<size_t>(w * h), rgb));
    };
    folder.Write("SYS/MS_FRM0.OZG", picture(48, 48, 0x203040));
    folder.Write("SYS/MS_BAR.OZG", picture(64, 26, 0x808080));
    folder.Write("SYS/MS_SEL.OZG", picture(120, 44, 0x102030));
    // Six 8 x 8 cels, drawn over the window by their alpha.
    folder.Write("SYS/MS_CUR0.OZG", BuildBmp(BmpSpec{32, 48, 8}, std::vector<uint32_t>(48 * 8, 0xFFF0E0D0)));
    // Six parts side by side, 30 x 10 pixels each, starting at x 700 and 40 apart, so the last one
    // begins at 900.
    QgmMap map;
    for (int i = 0; i < 6; ++i) {
        // Entry names are relative to the map's folder.
        const std::string name = "B" + std::to_string(i) + ".BMP";
        folder.Write("SYS/" + name, picture(30, 10, 0x204060));
        map.entries.push_back({name, 1, static_cast<int16_t>(700 + 40 * i), 555, 255, 1});
    }
    folder.Write("SYS/SYS_FRAM.GMP", BuildQgm(map).bytes);
    folder.Write("DATA/BG.TXT", std::vector<uint8_t>{'[', 'A', ']', ' ', '1', '\n', '3', '\n'});

    // Declared before the game, so the list still exists when the game, which keeps tasks in it,
    // is destroyed.
    TimerTaskList tasks;
    SceneDeps deps;
    deps.effectTasks = &tasks;
    GameTgsFrame game(*host, services, settings, deps);
    // A canvas of this kind has no layer to put windows on, so BuildScreen answers 2 and leaves
    // the screen unbuilt.
    MemoryCanvas bare;
    ASSERT_EQ(bare.Create(64, 64, 32, false), 0);
    EXPECT_EQ(game.BuildScreen(&bare), 2) << "a canvas without a layer";
    EXPECT_FALSE(game.IsScreenBuilt());
    DcCanvas screen, back;
    ASSERT_EQ(screen.Create(1024, 576, 32, 2), 0);
    ASSERT_EQ(back.Create(1024, 576, 32, 1), 0);
    // Links the back canvas behind the screen before BuildScreen, which takes the pair as scene
    // canvases 0 and 1.
    screen.SetNextScene(&back);
    ASSERT_EQ(game.BuildScreen(&screen), 0);
    EXPECT_EQ(game.Scene().SceneCanvas(0), &screen);
    EXPECT_EQ(game.Scene().SceneCanvas(1), &back);
    // The file's "[A] 1" becomes -1, the 3 stays, and a 0 ends the table.
    EXPECT_EQ(game.BgVariants(), (std::vector<int32_t>{-1, 3, 0}));
    EXPECT_EQ(game.TextFont().logFont.lfHeight, -24);
    EXPECT_EQ(game.NameFont().logFont.lfHeight, -13);
    EXPECT_NE(game.MessageWindows().FrameImage(0).GetBits(), nullptr);

    // Set before the run, because the buttons take their starting states when it begins.
    settings.saveEnabled = 0;
    ASSERT_EQ(game.BeginRun(false), 0);
    MessageWindowFrame& w = game.MessageWindows();
    DrawList* overlay = screen.GetLayer()->GetOverlayList();
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        EXPECT_EQ(w.Window(i).GetSprite().GetOwnerList(), overlay) << i;
        EXPECT_EQ(w.Window(i).ClampRect(), (Rect{0, 0, 1024, 534}));
        EXPECT_EQ(w.Window(i).EdgeWidth(), 72);
        EXPECT_TRUE(w.Window(i).IsBalloon()) << "framed by SYS/MS_FRM0.OZG";
    }
    TextViewWidget* list = game.ChoiceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetUserWord(), 20);
    // The list needs a row before its size and place mean anything; its height then goes half
    // above and half below y 240.
    ASSERT_EQ(list->AddRow("A", nullptr, false, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list->GetX(), 158);
    EXPECT_EQ(list->GetY() + list->GetHeight() / 2, 240) << "rows centre on y 240";
    list->SetVisible(false);
    // The list comes and goes with the windows only while a choice is pending.
    w.SetWindowsVisible(true, false);
    EXPECT_FALSE(list->IsVisible());
    w.choicePending = true;
    w.SetWindowsVisible(true, false);
    EXPECT_TRUE(list->IsVisible());
    services.passes = 0;
    int listAlpha = -1;
    services.onPass = [&] {
        // Pass 2 is about a third of the way through the 100 ms, where the alpha must lie strictly
        // between its two ends.
        if (services.passes == 2) listAlpha = list->GetAlpha();
    };
    ASSERT_EQ(w.FadeWindows(false, 100, false), 0);
    services.onPass = nullptr;
    EXPECT_GT(listAlpha, 0);
    EXPECT_LT(listAlpha, 255);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(list->GetAlpha(), 255);
    w.choicePending = false;
    EXPECT_EQ(w.BarSprite().GetY(), 550);
    // The bar is drawn with its buttons, behind them and behind the windows (the list runs from
    // the front); it stays on the screen when a scene change hands the screen's layer to the back scene.
    auto place = [&](const Drawable* d) {
        int i = 0;
        for (DrawListNode* n = overlay->Head(); n; n = n->next, ++i)
            if (n->drawable == d) return i;
        return -1;
    };
    // Checked first, because -1 would turn the comparisons below into nonsense.
    ASSERT_NE(place(&w.BarSprite()), -1) << "the bar is not in the screen's overlay";
    EXPECT_LT(place(&static_cast<ImageButtonPart*>(gPartFactory.PartAt(0))->GetSprite()), place(&w.BarSprite()));
    EXPECT_LT(place(&w.Window(0).GetSprite()), place(&w.BarSprite()));
    game.Scene().CompleteSceneChange();
    // The layer is asked for again, since the scene change may have given the screen another one
    // and the pointer taken earlier would be stale.
    EXPECT_EQ(w.BarSprite().GetOwnerList(), screen.GetLayer()->GetOverlayList());

    // Windows, the choice list, the six buttons and the click catcher joined the UI root; the
    // buttons are group 1000. The root hit-tests in order, so the catcher, last, leaves a press on
    // a button to the button, which reports its command by its user word.
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 5u + 1u + 6u + 1u);
    EXPECT_EQ(gScriptUiContainer.ChildAt(12), &game.ClickCatcher());
    for (int i = 0; i < 6; ++i) {
        // Children 0 to 4 are the windows and 5 is the choice list, so the buttons take 6 to 11
        // and the catcher 12.
        EXPECT_EQ(gScriptUiContainer.ChildAt(6 + static_cast<size_t>(i)), gPartFactory.PartAt(i)) << i;
        EXPECT_EQ(gPartFactory.PartAt(i)->GetUserWord(), i);
    }
    EXPECT_TRUE(game.ClickCatcher().HitTest(1023, 575)) << "the whole screen";
    EXPECT_EQ(gPartFactory.Count(), 6);
    for (int i = 0; i < SystemButtons::kCount; ++i) {
        SystemButton* b = w.Buttons().Button(i);
        EXPECT_EQ(b != nullptr, i < 6) << i;
    }
    UiElement* quickSave = gPartFactory.PartAt(0);
    ASSERT_NE(quickSave, nullptr);
    EXPECT_EQ(quickSave->GetGroupId(), 1000);
    EXPECT_STREQ(quickSave->GetName(), SystemButtons::kHints[0]);
    EXPECT_FALSE(quickSave->IsEnabled()) << "saving is off in the menu";
    EXPECT_TRUE(gPartFactory.PartAt(1)->IsEnabled());
    EXPECT_FALSE(quickSave->IsVisible()) << "the bar starts hidden";
    // The factory is shared by the whole program, so the group and list used for the buttons must
    // not stay behind for later parts.
    EXPECT_EQ(gPartFactory.GetGroupId(), 0) << "the factory's group is put back";
    EXPECT_FALSE(gPartFactory.GetUseSecondList());

    // A missing button takes its state and nothing happens; a present one follows its state.
    EXPECT_EQ(w.SetButtonState(8, 0), 0);
    EXPECT_EQ(w.ButtonState(8), 0);
    EXPECT_EQ(w.SetButtonState(1, 0), 0);
    EXPECT_FALSE(gPartFactory.PartAt(1)->IsEnabled());
    w.SetSystemBarVisible(true);
    EXPECT_TRUE(gPartFactory.PartAt(5)->IsVisible());

    // The bar fades in and out over 200 ms with its buttons; without fade it changes at once.
    w.SetSystemBarVisible(false);
    ASSERT_EQ(tasks.LiveTasks().size(), 1u + 5u) << "the bar's fader and the windows' wait cursors";
    auto* sixth = static_cast<ImageButtonPart*>(gPartFactory.PartAt(5));
    // Eight steps of 50 ms make 400 ms, twice the length of the fade, so it has certainly
    // finished.
    auto settle = [&] {
        for (int t = 0; t < 8; ++t) {
            clock.AdvanceMs(50);
            tasks.RunDue(platform::timeGetTime());
        }
    };
    ASSERT_EQ(w.SetSystemBarVisible(true, true), 0);
    // A fade-in starts from 0 at once, before the first tick, so the buttons do not flash at full
    // strength.
    EXPECT_EQ(sixth->GetSprite().GetAlpha(), 0);
    EXPECT_EQ(w.BarSprite().GetAlpha(), 0);
    settle();
    EXPECT_TRUE(sixth->IsVisible());
    EXPECT_EQ(sixth->GetSprite().GetAlpha(), 255);
    EXPECT_TRUE(w.BarSprite().IsVisible());
    EXPECT_EQ(w.BarSprite().GetAlpha(), 255);
    ASSERT_EQ(w.SetSystemBarVisible(false, true), 0);
    clock.AdvanceMs(50);
    // One step is 50 of the 200 ms, so the bar must still be on the screen.
    tasks.RunDue(platform::timeGetTime());
    EXPECT_TRUE(w.BarSprite().IsVisible()) << "still fading out";
    settle();
    EXPECT_FALSE(w.BarSprite().IsVisible());
    EXPECT_FALSE(sixth->IsVisible());
    EXPECT_EQ(sixth->GetSprite().GetAlpha(), 255) << "hidden at full alpha for the next show";
    EXPECT_EQ(w.SetSystemBarVisible(false, true), 0) << "nothing changes";

    // The windows' fade takes the buttons along with the bar.
    int midAlpha = -1;
    services.passes = 0;
    services.onPass = [&] {
        // Sampled at 32 of 100 ms, in the middle of the fade.
        if (services.passes == 2) midAlpha = sixth->GetSprite().GetAlpha();
    };
    ASSERT_EQ(w.FadeWindows(true, 100, false), 0);
    services.onPass = nullptr;
    EXPECT_GT(midAlpha, 0);
    EXPECT_LT(midAlpha, 255);
    EXPECT_TRUE(sixth->IsVisible());
    EXPECT_EQ(sixth->GetSprite().GetAlpha(), 255);
    // Hides the bar again without a fade.
    w.SetSystemBarVisible(false);

    // A window's wait cursor plays at the end of its text and goes again with it.
    MessageTextWindow& first = w.Window(0);
    const uint8_t text[] = {'a', 'b'};
    ASSERT_EQ(first.SetText(text, sizeof text), 0);
    first.SetTextSpeed(0);
    ASSERT_EQ(first.AdvanceText(true), 0);
    first.ShowWaitCursor(true);
    // 200 ms of ticks let the animation draw itself onto the window.
    for (int t = 0; t < 4; ++t) {
        clock.AdvanceMs(50);
        tasks.RunDue(platform::timeGetTime());
    }
    const AnimationPlayer& cursor = game.WaitCursor(0).Player();
    // The picture is 48 pixels wide and has six cels, so each is 8 wide.
    EXPECT_EQ(cursor.GetFrameWidth(), 8);
    // The left margin of 12 and two letters of 12 put the end of the text at 36.
    EXPECT_GT(cursor.GetX(), 12 + 2 * 12) << "after the text";
    // One pixel inside the cel's corner, where the solid cel colour is expected.
    EXPECT_EQ(PixelAt(&first.Surface(), cursor.GetX() + 1, cursor.GetY() + 1) & 0xFFFFFF, 0xF0E0D0u);
    first.ShowWaitCursor(false);
    EXPECT_NE(PixelAt(&first.Surface(), cursor.GetX() + 1, cursor.GetY() + 1) & 0xFFFFFF, 0xF0E0D0u)
        << "the background is back";

    game.ClickCatcher().SetEnabled(false);  // as a choice does

    // A part deleted behind the frame's back is simply absent.
    gPartFactory.DeletePart(gPartFactory.PartAt(5));
    EXPECT_EQ(w.SetButtonState(5, 2), 0);

    game.EndRun();
    // EndRun has to take its tasks out of the list, because the windows and buttons they act on go
    // with the run.
    EXPECT_TRUE(tasks.LiveTasks().empty()) << "the fader and the cursors went with the run";
    EXPECT_FALSE(game.WaitCursor(0).IsRunning());
    EXPECT_TRUE(game.ClickCatcher().IsEnabled()) << "enabled again for the next run";
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(gPartFactory.Count(), 0) << "the buttons went with the run";
    EXPECT_EQ(game.ChoiceList(), nullptr);
    EXPECT_EQ(w.BarSprite().GetOwnerList(), nullptr);
    EXPECT_FALSE(w.Window(0).IsCreated());
    EXPECT_EQ(w.SetButtonState(0, 1), 0) << "no buttons left to touch";

    // The next run puts it all up again.
    ASSERT_EQ(game.BeginRun(false), 0);
    EXPECT_TRUE(w.Window(0).IsCreated());
    EXPECT_EQ(gPartFactory.Count(), 6);
    game.EndRun();
}

// Auto mode plays SYS/MS_CUR1.OZG in every window's wait cursor, and SYS/MS_CUR0.OZG again when it ends;
// a shown cursor stays shown, over the pixels it covered.
TEST_F(MessageWindowFrameTest, AutoModeSwitchesTheWaitCursorsPicture) {
    // The second round leaves the auto picture out: the plain one then has to go on playing.
    for (const bool autoPicture : {true, false}) {
        SCOPED_TRACE(autoPicture);
        ImageFolder folder;
        folder.Write("SYS/MS_FRM0.OZG", BuildBmp(BmpSpec{24, 48, 48}, std::vector<uint32_t>(48 * 48, 0x203040)));
        // Six cels each: 8 px wide plain, 12 px wide in auto mode.
        folder.Write("SYS/MS_CUR0.OZG", BuildBmp(BmpSpec{32, 48, 8}, std::vector<uint32_t>(48 * 8, 0xFFF0E0D0)));
        if (autoPicture)
            folder.Write("SYS/MS_CUR1.OZG", BuildBmp(BmpSpec{32, 72, 8}, std::vector<uint32_t>(72 * 8, 0xFF10C030)));
        TimerTaskList tasks;
        SceneDeps deps;
        deps.effectTasks = &tasks;
        GameTgsFrame game(*host, services, settings, deps);
        DcCanvas screen, back;
        ASSERT_EQ(screen.Create(1024, 576, 32, 2), 0);
        ASSERT_EQ(back.Create(1024, 576, 32, 1), 0);
        screen.SetNextScene(&back);
        ASSERT_EQ(game.BuildScreen(&screen), 0);
        ASSERT_EQ(game.BeginRun(false), 0);

        MessageTextWindow& first = game.MessageWindows().Window(0);
        const uint8_t text[] = {'a', 'b'};
        ASSERT_EQ(first.SetText(text, sizeof text), 0);
        first.SetTextSpeed(0);
        ASSERT_EQ(first.AdvanceText(true), 0);
        first.ShowWaitCursor(true);
        // Four steps of 50 ms, enough for the current animation to draw.
        const auto play = [&] {
            for (int t = 0; t < 4; ++t) {
                clock.AdvanceMs(50);
                tasks.RunDue(platform::timeGetTime());
            }
        };
        play();
        const AnimationPlayer& cursor = game.WaitCursor(0).Player();
        // Noted before the switch, so that later checks look at the same spot whichever picture is
        // playing.
        const int32_t x = cursor.GetX() + 1, y = cursor.GetY() + 1;

        game.MessageWindows().SetAutoMode(true);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
            EXPECT_TRUE(game.WaitCursor(i).IsRunning()) << i;
            // 72 pixels over six cels are 12 each; without the file the width stays 48 / 6 = 8.
            EXPECT_EQ(game.WaitCursor(i).Player().GetFrameWidth(), autoPicture ? 12 : 8) << i;
        }
        EXPECT_TRUE(first.IsWaitCursorShown());
        EXPECT_EQ(tasks.LiveTasks().size(), 1u + 5u) << "one animation per window, the old ones gone";
        play();
        EXPECT_EQ(PixelAt(&first.Surface(), x, y) & 0xFFFFFF, autoPicture ? 0x10C030u : 0xF0E0D0u);

        game.MessageWindows().SetAutoMode(false);
        EXPECT_EQ(game.WaitCursor(0).Player().GetFrameWidth(), 8);
        play();
        EXPECT_EQ(PixelAt(&first.Surface(), x, y) & 0xFFFFFF, 0xF0E0D0u);
        // The pixels right of the plain cels, under the wider auto ones, are the window's again.
        first.ShowWaitCursor(false);
        // x is one pixel inside the cel, so x + 9 is its column 10: beyond the 8-pixel cel but
        // inside the 12-pixel one. An auto-mode pixel left there would show that the wider picture
        // was not fully removed.
        EXPECT_NE(PixelAt(&first.Surface(), x + 9, y) & 0xFFFFFF, 0x10C030u);
        EXPECT_NE(PixelAt(&first.Surface(), x, y) & 0xFFFFFF, 0xF0E0D0u) << "the background is back";
        game.EndRun();
    }
}

// The window motions' end as an at-once path gives it: (40, 30), zoom 2, a quarter turn about (5, 6).
EffectObject* NoEffect(int32_t) { return nullptr; }
// Takes its arguments as machine words: after the mode two that are passed over, then eight
// addresses for results. It fills slots 0, 1 and 4 to 7 and leaves 2 and 3 as the caller set them.
int PathEnd(ArgWord mode, ...) {
    va_list ap;
    va_start(ap, mode);
    (void)va_arg(ap, ArgWord);
    (void)va_arg(ap, ArgWord);
    ArgWord out[8];
    // All eight are read in order even though two go unused, since variable arguments cannot be
    // skipped to by position.
    for (auto& o : out) o = va_arg(ap, ArgWord);
    va_end(ap);
    *reinterpret_cast<int32_t*>(out[0]) = 40;
    *reinterpret_cast<int32_t*>(out[1]) = 30;
    *reinterpret_cast<float*>(out[4]) = 2.0f;
    *reinterpret_cast<float*>(out[5]) = 0.25f;
    *reinterpret_cast<int32_t*>(out[6]) = 5;
    *reinterpret_cast<int32_t*>(out[7]) = 6;
    return 0;
}

TEST_F(MessageWindowFrameTest, WindowMotionsMoveTheRealWindows) {
    DcpObjectManager registry;
    // Registers the path under the name the window motion looks up, with PathEnd as its at-once
    // form. No effect object is made.
    ASSERT_EQ(registry.RegisterBuiltIn(&NoEffect, "sp_panime", 0, &PathEnd, nullptr, 0), 0);
    SceneDeps deps;
    deps.effects = &registry;
    GameTgsFrame game(*host, services, settings, deps);
    MessageWindowFrame& w = game.MessageWindows();
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        ASSERT_EQ(w.Window(i).Create(&list, 10000, 200, 100, 0, 0, &font, nullptr, 0), 0);
    }
    game.windowIndex = 3;
    // Mode 2 with the default x anchors window 3 by its right edge at 1024.
    ASSERT_EQ(w.SetWindowLayout(2, -1, -1, -2, -2, 3), 0);
    // Window -1 is the current one, 3. The end values come from PathEnd, which does not look at
    // the path text.
    ASSERT_EQ(game.Scene().ApplyWindowPanime("(0,0)(40,30)", -1), 0);
    const WindowSlotRecord& slot = w.Slot(3);
    EXPECT_EQ(slot.anchorX, 40 + 200) << "a right-edge anchor: the path's left edge plus the width";
    EXPECT_EQ(slot.anchorY, 30);
    EXPECT_EQ(slot.layoutX, 1024) << "the layout's anchor stays the base of relative moves";
    EXPECT_EQ(w.Window(3).AnchorX(), 240) << "the window's next placement starts there";
    EXPECT_EQ(w.Window(3).AnchorY(), 30);
    EXPECT_FLOAT_EQ(slot.endZoom, 2.0f);
    // A quarter turn is stored as 128, so a full turn is 512 units.
    EXPECT_EQ(slot.endAngle, 128);
    EXPECT_EQ(slot.pivotX, 5);
    EXPECT_EQ(slot.pivotY, 6);
    EXPECT_EQ(w.Slot(0).anchorX, 512) << "only the current window moved";

    // A balloon without text has nowhere to go yet; with text it moves.
    MessageTextWindow& balloon = w.Window(1);
    // Rebuilt with a frame image to make it a balloon, whose size and place depend on its text.
    balloon.Release();
    ASSERT_EQ(w.FrameImage(0).Create(24, 24, 32, 0), 0);
    ASSERT_TRUE(balloon.SetFrameGrid(4, 4, 1, 1));
    ASSERT_EQ(balloon.SetFrameImagesFromSurfaces(&w.FrameImage(0), nullptr, nullptr, false), 0);
    ASSERT_EQ(balloon.Create(&list, 10000, 40, 40, 0, 0, &font, nullptr, 0), 0);
    EXPECT_TRUE(w.RefusesMotion(1));
    // The refusal reaches the caller as 2.
    EXPECT_EQ(game.Scene().ApplyWindowPanime("(0,0)", 1), 2);
    ASSERT_EQ(balloon.SetText(reinterpret_cast<const uint8_t*>("ab"), 2), 0);
    EXPECT_FALSE(w.RefusesMotion(1));
    EXPECT_EQ(w.WindowDrawable(1), &balloon.GetSprite());
    EXPECT_EQ(w.WindowImage(1), &balloon.Surface());
    EXPECT_EQ(w.PlateDrawable(1), nullptr);
    EXPECT_EQ(w.WindowDrawable(5), nullptr);
    // Here -1 is not turned into the current window; like any index out of range it is refused.
    EXPECT_TRUE(w.RefusesMotion(-1));
}

TEST(SystemButtonsTest, StatesOnPresentAndMissingButtons) {
    // The flag marks a button as a toggle, which can be checked; a plain one can only be enabled
    // or disabled.
    RecordingSystemButton plain, skip(true), autoPlay(true);
    SystemButtons buttons;
    // A layout with only six parts: buttons 6-9 stay absent.
    std::vector<SystemButton*> parts{&plain, &plain, &plain, &plain, &plain, &skip};
    // Take answers how many buttons it got and gives each the hint of its position, so the skip
    // button at place 5 gets hint 5.
    EXPECT_EQ(buttons.Take(parts), 6);
    EXPECT_EQ(skip.hint, SystemButtons::kHints[5]);
    EXPECT_EQ(buttons.Button(6), nullptr);
    EXPECT_EQ(buttons.SetState(6, 2), 0) << "a missing button takes its state and nothing else";
    EXPECT_EQ(buttons.State(6), 2);
    EXPECT_EQ(buttons.SetState(10, 1), 1);
    EXPECT_EQ(buttons.SetState(-1, 1), 1);
    buttons.SetVisible(false);
    EXPECT_FALSE(skip.visible);

    struct Step {
        int32_t state;
        bool enabled, checked;
    };
    // Toggle on, off again, disabled, then checked straight from disabled.
    for (const Step st : {Step{2, true, true}, Step{1, true, false}, Step{0, false, false}, Step{2, true, true}}) {
        EXPECT_EQ(buttons.SetState(5, st.state), 0);
        EXPECT_EQ(skip.enabled, st.enabled) << st.state;
        EXPECT_EQ(skip.checked, st.checked) << st.state;
        EXPECT_EQ(buttons.State(5), st.state);
    }
    // A plain button has no on state: 2 only enables it.
    buttons.SetState(0, 0);
    // Disabled first, so that being enabled afterwards can only come from this call.
    buttons.SetState(0, 2);
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.checked);

    // Ten or more parts: the first ten are the buttons.
    std::vector<SystemButton*> many(12, &plain);
    many[6] = &autoPlay;
    // Twelve parts are offered and ten taken. The same plain button stands in nearly every place,
    // so it ends up with the last hint written, number 9.
    EXPECT_EQ(buttons.Take(many), 10);
    EXPECT_EQ(autoPlay.hint, SystemButtons::kHints[6]);
    EXPECT_EQ(plain.hint, SystemButtons::kHints[9]);
}

TEST(BgVariantTable, Parse) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        std::vector<int32_t> table;
    };
    // A group line becomes its number negated, a number line is kept, and a 0 closes the table. In
    // the first case the star adds a second -2 after the group's own. A star must follow a group
    // line directly: first in the file it gives 4, after a number 5. A file with no entries gives
    // 2.
    const Case cases[] = {
        {"groups and a star", "[A] 1\r\n3\r\n[B] 2\r\n*\r\n", 0, {-1, 3, -2, -2, 0}},
        {"comments and blank lines", "// list\n\n  [C],3\n12\n", 0, {-3, 12, 0}},
        {"star first", "*\n3\n", 4, {}},
        {"star after a number", "[A] 1\n3\n*\n", 5, {}},
        {"group without a letter number", "[A]\n3\n", 3, {}},
        {"group zero", "[A] 0\n", 3, {}},
        {"no entries", "// nothing\r\n\r\n", 2, {}},
        {"not a number", "[A] 1\nBG01\n", -1, {}},
        // The lowest number has no negative: it stays itself, still a group no letter matches.
        {"group at the lowest number", "[A] -2147483648\n3\n", 0, {INT32_MIN, 3, 0}},
    };
    for (const Case& c : cases) {
        // Starts with a stray value, so the failing cases show that the table is emptied and not
        // just left alone.
        std::vector<int32_t> table{99};
        EXPECT_EQ(ParseBgVariantTable(c.text, &table), c.result) << c.name;
        EXPECT_EQ(table, c.table) << c.name;
    }
    std::vector<int32_t> table;
    // A file that cannot be found gives 1, a code the parser's cases above do not use.
    EXPECT_EQ(LoadBgVariantTable("NO/SUCH.TXT", &table), 1);
}

}  // namespace
}  // namespace pmk
