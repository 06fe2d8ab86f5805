// The message windows as the frame drives them: pages handed over through the
// router with their in-text commands, frame images by voice, layout, the text
// speed and page marks, the fade and the waits on the injected clock, and the
// background-variant table.
#include <gtest/gtest.h>

#include <deque>

#include "adv/tgs/BgVariantTable.h"
#include "adv/tgs/GameTgsFrame.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "tests/adv/TgsFrameFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingSystemButton.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace testsupport;

// The application's side: each frame pass advances the clock 16 ms and reads
// the scripted input of that pass.
class FakeFrameServices final : public MessageFrameServices {
public:
    explicit FakeFrameServices(platform::ManualClock& clock) : clock_(clock) {}
    int RunFramePass() override {
        ++passes;
        clock_.AdvanceMs(16);
        click = !clicks.empty() && clicks.front();
        if (!clicks.empty()) clicks.pop_front();
        return passes > passLimit ? 0 : 1;
    }
    bool IsMouseButton0Pressed() override { return click; }
    bool IsAction4Triggered() override { return action4; }
    bool IsFastForwardKeyDown() override { return fastForward; }
    int32_t VoiceSpeaker(const char* voice) override {
        voices.push_back(voice ? voice : "null");
        return speaker;
    }

    int passes = 0;
    int passLimit = 1000000;
    std::deque<bool> clicks;  // mouse button 0 per pass
    bool click = false, action4 = false, fastForward = false;
    int32_t speaker = -1;
    std::vector<std::string> voices;

private:
    platform::ManualClock& clock_;
};

class RecordingHistory final : public MessageHistorySink {
public:
    int32_t Capacity() override { return capacity; }
    int32_t PageCount() override { return static_cast<int32_t>(pages.size()); }
    void AddPage(std::span<const uint8_t> blob, int32_t height, const std::string& speaker, const std::string& voice,
                 uint8_t mark) override {
        pages.push_back({std::string(blob.begin(), blob.end()), height, speaker, voice, mark});
    }
    struct Page {
        std::string blob;
        int32_t height;
        std::string speaker, voice;
        uint8_t mark;
    };
    int32_t capacity = 101;
    std::vector<Page> pages;
};

class MessageWindowFrameTest : public TgsFrameTest {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        TgsFrameTest::SetUp();
        // The frame's operations go through a router: the windows' to them, the rest recorded.
        router.Route(std::span<const TgsOp>(AllOps()), &ops);
        frame = std::make_unique<TgsFrame>(*host, &router);
        frame->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(frame->LoadInitData("TGS_INIT.DAT"), 0);
        windows = std::make_unique<MessageWindowFrame>(*frame, services, settings);
        router.Route(MessageWindowFrame::Operations(), windows.get());
        router.SetWindowQueries(windows.get());
        windows->SetHistory(&history);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
            ASSERT_EQ(windows->Window(i).Create(&list, 10000, 416, 200, 0, 0, &font, nullptr, 0), 0);
        }
        ASSERT_EQ(windows->HistoryWindow().Create(&list, 0, 708, 468, 144, 57, &font, nullptr, 0), 0);
        windows->ResetRun(false);
    }
    void TearDown() override {
        windows.reset();
        TgsFrameTest::TearDown();
    }
    static std::vector<TgsOp> AllOps() {
        std::vector<TgsOp> all;
        for (size_t k = 0; k <= static_cast<size_t>(TgsOp::ResizeHistory); ++k) all.push_back(static_cast<TgsOp>(k));
        return all;
    }
    // Puts page text into the frame's buffer as the interpreter does.
    void Page(const std::string& text) {
        frame->EndRun();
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
    settings.unreadTextInstant = 1;
    frame->historyPageOpen = true;
    ASSERT_EQ(Run(ScenarioAssembler().Text("ab").Record(14).Text("cd").Record(16).End()), 0);
    MessageTextWindow& w = windows->Window(0);
    ASSERT_EQ(w.LineCount(), 2);
    EXPECT_EQ(w.Box(1).top, 36);
    EXPECT_TRUE(frame->TextBuffer().empty());
    ASSERT_EQ(history.pages.size(), 1u);
    // Line breaks do nothing while a history page is measured: one line + 4.
    EXPECT_EQ(history.pages[0].height, 24 + 4);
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
        Page("ab");
        frame->voice = "v001";
        EXPECT_EQ(windows->FlushText(), c.result) << c.speaker;
        EXPECT_EQ(windows->Slot(0).drawnFrame, c.drawn) << c.speaker;
        frame->ClearText();
    }
    MessageTextWindow& framed = windows->Window(1);
    framed.Release();
    ASSERT_TRUE(framed.SetFrameGrid(4, 4, 1, 1));
    ASSERT_EQ(framed.SetFrameImagesFromSurfaces(&windows->FrameImage(0), nullptr, nullptr, false), 0);
    ASSERT_EQ(framed.Create(&list, 10000, 40, 40, 0, 0, &font, nullptr, 0), 0);
    frame->windowIndex = 1;
    for (const Case c : {Case{2, 3, 0}, Case{6, 7, 0}, Case{7, 0, 0}}) {
        services.speaker = c.speaker;
        Page("ab");
        EXPECT_EQ(windows->FlushText(), c.result) << c.speaker;
        EXPECT_EQ(windows->Slot(1).drawnFrame, c.drawn) << c.speaker;
    }
    EXPECT_EQ(framed.FrameImage(), &windows->FrameImage(0));

    // A fixed choice asks no voice; names go to the window and are then forgotten.
    services.voices.clear();
    windows->Slot(1).frameChoice = 3;
    Page("cd");
    frame->speaker = "Speaker";
    frame->voice = "v002";
    ASSERT_EQ(windows->FlushText(), 0);
    EXPECT_TRUE(services.voices.empty());
    EXPECT_EQ(framed.Speaker(), "Speaker");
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

TEST_F(MessageWindowFrameTest, TextSpeedFromTheSettings) {
    struct Case {
        bool read;
        uint8_t skipRead, readInstant, unreadInstant;
        int32_t readDelay, unreadDelay;
        int32_t ms;
        bool readSkip;
    };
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
        windows->readSkip = true;
        EXPECT_EQ(windows->GetTextSpeed(), c.ms) << &c - cases;
        EXPECT_EQ(windows->readSkip, c.readSkip) << &c - cases;
    }
}

TEST_F(MessageWindowFrameTest, PageMarksNeverReachZero) {
    for (int i = 1; i < 255; ++i) {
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
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
    windows->AdvancePageMark();
    EXPECT_EQ(windows->PageCounter(), 2) << "no page open: no step";
}

TEST_F(MessageWindowFrameTest, WindowLayout) {
    struct Case {
        int32_t mode, x, y;
        int32_t anchorX, anchorY;
    };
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

    EXPECT_EQ(windows->SetWindowLayout(0, -1, -1, -2, -2, 5), 1);
    EXPECT_EQ(windows->SetWindowLayout(-1, 0, 0, 3, -2, 0), 2) << "no frame surface";
    ASSERT_EQ(windows->SetWindowLayout(-1, 0, 0, -1, 200, -2), 0);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        EXPECT_EQ(windows->Slot(i).frameChoice, -1);
        EXPECT_EQ(windows->Slot(i).opacity, 200);
    }
    frame->windowIndex = 3;
    ASSERT_EQ(windows->SetWindowLayout(1, 10, 20, -2, -2, -1), 0);
    EXPECT_EQ(windows->LayoutAnchor(), (std::pair<int32_t, int32_t>{10, 20}));
    EXPECT_EQ(windows->Slot(0).layoutX, 512);
}

TEST_F(MessageWindowFrameTest, ButtonStatesAndVisibility) {
    EXPECT_EQ(windows->ButtonState(2), 0) << "back to the previous choice starts disabled";
    EXPECT_EQ(windows->ButtonState(7), 0) << "no history yet";
    EXPECT_EQ(windows->SetButtonState(10, 1), 1);
    EXPECT_EQ(windows->SetButtonState(5, 2), 0);
    EXPECT_EQ(windows->ButtonState(5), 2);
    settings.saveEnabled = 0;
    windows->ResetRun(false);
    EXPECT_EQ(windows->ButtonState(0), 0);
    EXPECT_EQ(windows->ButtonState(3), 0);
    EXPECT_EQ(windows->ButtonState(1), 1);

    EXPECT_EQ(windows->SetWindowVisible(true, 5), 1);
    ASSERT_EQ(windows->SetWindowVisible(true, -2), 0);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) EXPECT_EQ(windows->Slot(i).visible, 1);
    ASSERT_EQ(windows->SetWindowVisible(false, 1), 0);
    EXPECT_FALSE(windows->Window(1).IsVisible());
    EXPECT_TRUE(windows->Window(0).IsVisible());
}

// The sprites beside the windows (name plates, choices, buttons, bar) as one.
struct OneSprite final : WindowFadeSprites {
    std::vector<Sprite*> Collect(bool withBar) override {
        withBars.push_back(withBar);
        return {&sprite};
    }
    Sprite sprite;
    std::vector<bool> withBars;
};

TEST_F(MessageWindowFrameTest, FadeWindows) {
    windows->runActive = true;
    OneSprite others;
    windows->SetFadeSprites(&others);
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
    EXPECT_EQ(windows->Window(0).GetAlpha(), 255);
    EXPECT_EQ(others.sprite.GetAlpha(), 255);
    EXPECT_FALSE(windows->IsBarVisible());
    EXPECT_EQ(others.withBars, (std::vector<bool>{true, true})) << "the bar takes part both ways";

    // A click cuts a skippable fade short; fast-forward sets it at once.
    services.passes = 0;
    services.clicks = {false, true};
    ASSERT_EQ(windows->FadeWindows(true, 1000, true), 0);
    EXPECT_EQ(services.passes, 3);
    services.passes = 0;
    services.fastForward = true;
    ASSERT_EQ(windows->FadeWindows(false, 1000, true), 0);
    EXPECT_EQ(services.passes, 0);
    EXPECT_FALSE(windows->Window(0).IsVisible());

    services.fastForward = false;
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
    EXPECT_EQ(windows->WaitPlain(50), 0);
    EXPECT_EQ(services.passes, 4);
    services.passLimit = services.passes;
    EXPECT_EQ(windows->WaitClickable(50, true), -1);
    EXPECT_EQ(windows->WaitPlain(50), -1);

    struct Skip {
        int flags;
        bool click, action4, fastForward;
        uint8_t option0_0, option8_4;
        bool active;
        bool result;
    };
    for (const Skip s : {Skip{1, true, false, false, 0, 1, true, true}, Skip{1, false, true, false, 0, 1, true, true},
                         Skip{1, true, false, false, 0, 0, true, false}, Skip{2, true, false, false, 0, 1, true, false},
                         Skip{2, false, false, true, 0, 0, true, true}, Skip{2, false, false, false, 1, 0, true, true},
                         Skip{3, false, false, true, 0, 0, false, false}}) {
        services.click = s.click;
        services.action4 = s.action4;
        services.fastForward = s.fastForward;
        settings.option0_0 = s.option0_0;
        settings.option8_4 = s.option8_4;
        windows->runActive = s.active;
        EXPECT_EQ(windows->IsSkipRequested(s.flags), s.result) << s.flags << s.click << s.action4 << s.fastForward;
    }
}

TEST_F(MessageWindowFrameTest, TextModeAndReveals) {
    struct Case {
        bool choiceFlush, skip, readSkip, autoMode;
        int mode;
    };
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
    EXPECT_EQ(windows->StopSkip(), 0);
    EXPECT_FALSE(windows->readSkip);

    windows->autoMode = false;
    settings.unreadTextDelay = 20;
    Page("ab");
    ASSERT_EQ(windows->FlushText(), 0);
    EXPECT_EQ(windows->Window(0).GetRevealState(), MessageTextWindow::kRevealPending);
    EXPECT_FALSE(windows->CompleteReveal(1));
    EXPECT_TRUE(windows->CompleteReveal(-2)) << "all five";
    EXPECT_EQ(windows->Window(0).GetRevealState(), MessageTextWindow::kNoReveal);

    // Clearing all windows makes window 0 current.
    frame->windowIndex = 2;
    windows->SetCurrentWindowFlag(2, true);
    ASSERT_EQ(windows->ClearWindow(-2), 0);
    EXPECT_EQ(frame->windowIndex, 0);
    EXPECT_TRUE(windows->Window(0).IsCurrent());
    EXPECT_FALSE(windows->Window(2).IsCurrent());
    EXPECT_FALSE(windows->Window(0).HasText());
    EXPECT_EQ(windows->ClearWindow(5), 1);
}

TEST_F(MessageWindowFrameTest, RunLayoutOfTheWindows) {
    MessageWindowFrame fresh(*frame, services, settings);
    BoxGlyphFont small{13};
    fresh.CreateWindows(&list, &font, &small, &font, &small);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        MessageTextWindow& w = fresh.Window(i);
        ASSERT_TRUE(w.IsCreated()) << i;
        EXPECT_EQ(w.EdgeWidth(), 72);
        EXPECT_EQ(w.AnchorMode(), 0);
        EXPECT_EQ(w.AnchorX(), 512);
        EXPECT_EQ(w.AnchorY(), 534);
        EXPECT_EQ(w.ClampRect(), (Rect{0, 0, 1024, 534}));
        EXPECT_FALSE(w.IsVisible());
        EXPECT_EQ(w.GetPriority(), 10000);
        w.ClearPage(false);
        EXPECT_EQ(w.CursorX(), 12) << "left margin";
        EXPECT_EQ(w.CursorY(), 12) << "top margin";
    }
    // The queries answer the current window's fonts.
    font.logFont.lfWeight = 700;
    EXPECT_EQ(fresh.FontFace(0), "Box");
    EXPECT_TRUE(fresh.FontBold(0));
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
    fresh.LoadFrameImages();
    for (int i = 0; i < MessageWindowFrame::kFrameImageCount; ++i) {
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
    for (const Case c : {Case{2, 3, &fresh.FrameImage(3)}, Case{0, 1, &fresh.FrameImage(3)}}) {
        services.speaker = c.speaker;
        Page("ab");
        frame->voice = "v";
        ASSERT_EQ(fresh.FlushText(), 0) << c.speaker;
        EXPECT_EQ(fresh.Slot(0).drawnFrame, c.drawn);
        EXPECT_EQ(fresh.Window(0).FrameImage(), c.frameImage);
    }
    ASSERT_EQ(fresh.SetWindowLayout(-1, 0, 0, 0, -2, 1), 0);
    EXPECT_EQ(fresh.Slot(1).drawnFrame, 0);
    EXPECT_EQ(fresh.Window(1).FrameImage(), &fresh.FrameImage(0));

    // The system bar: hidden at a run's start, shown with the windows unless the settings keep it away.
    EXPECT_EQ(fresh.CreateSystemBar(&list), 1) << "no bar image";
    folder.Write("SYS/MS_BAR.OZG", BuildBmp(BmpSpec{24, 64, 26}, std::vector<uint32_t>(64 * 26, 0x808080)));
    ASSERT_EQ(fresh.CreateSystemBar(&list), 0);
    EXPECT_EQ(fresh.BarSprite().GetX(), 0);
    EXPECT_EQ(fresh.BarSprite().GetY(), 550);
    EXPECT_EQ(fresh.BarSprite().GetOwnerList(), &list);
    fresh.ResetRun(false);
    EXPECT_FALSE(fresh.BarSprite().IsVisible());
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

TEST_F(MessageWindowFrameTest, TheGameFrameRoutesTheWindowsOperations) {
    GameTgsFrame game(*host, services, settings);
    settings.unreadTextDelay = 33;
    game.MessageWindows().Slot(0).layoutX = 77;
    EXPECT_EQ(game.Ops().Call(TgsOp::GetTextSpeed, {}), 33);
    EXPECT_EQ(game.Ops().LayoutAnchor().first, 77);
    EXPECT_EQ(game.Ops().Call(TgsOp::SetWindowVisible, {1, 9}), 1) << "a window above 4";
    EXPECT_EQ(game.Ops().FontHeight(0), 24) << "no fonts yet";
    EXPECT_EQ(game.Ops().FontFace(1), "");
    game.BeginRun(false);
    EXPECT_TRUE(game.MessageWindows().runActive);
    game.EndRun();
    EXPECT_FALSE(game.MessageWindows().runActive);
}

TEST(SystemButtonsTest, StatesOnPresentAndMissingButtons) {
    RecordingSystemButton plain, skip(true), autoPlay(true);
    SystemButtons buttons;
    // A layout with only six parts: buttons 6-9 stay absent.
    std::vector<SystemButton*> parts{&plain, &plain, &plain, &plain, &plain, &skip};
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
    buttons.SetState(0, 2);
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.checked);

    // Ten or more parts: the first ten are the buttons.
    std::vector<SystemButton*> many(12, &plain);
    many[6] = &autoPlay;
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
    const Case cases[] = {
        {"groups and a star", "[A] 1\r\n3\r\n[B] 2\r\n*\r\n", 0, {-1, 3, -2, -2, 0}},
        {"comments and blank lines", "// list\n\n  [C],3\n12\n", 0, {-3, 12, 0}},
        {"star first", "*\n3\n", 4, {}},
        {"star after a number", "[A] 1\n3\n*\n", 5, {}},
        {"group without a letter number", "[A]\n3\n", 3, {}},
        {"group zero", "[A] 0\n", 3, {}},
        {"no entries", "// nothing\r\n\r\n", 2, {}},
        {"not a number", "[A] 1\nBG01\n", -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> table{99};
        EXPECT_EQ(ParseBgVariantTable(c.text, &table), c.result) << c.name;
        EXPECT_EQ(table, c.table) << c.name;
    }
    std::vector<int32_t> table;
    EXPECT_EQ(LoadBgVariantTable("NO/SUCH.TXT", &table), 1);
}

}  // namespace
}  // namespace pmk
