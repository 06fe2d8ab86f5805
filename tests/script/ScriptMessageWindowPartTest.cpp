// The script message window printing a message from the printer's token
// stream, frame by frame on the injected clock: wait marks, a page that fills
// up, the skip button, text tags, the name window, clicks the UI took, and
// the print task and wait cursor killed from outside.
#include "script/natives/ScriptMessageWindowPart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/InputManager.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "script/natives/MessagePrintTask.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptObjects.h"
#include "script/natives/SystemNatives.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/RecordingCelAnimations.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/PartFactory.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {
namespace {

using namespace testsupport;

// A printer whose read marks the test sets.
class MarkedPrinter : public TextPrinterBase {
public:
    // The message's identity is ignored, so the one flag speaks for whatever message is being
    // printed.
    bool IsMessageRead(uint8_t, int16_t) override { return read; }
    // Printing must not change the flag, or a message would count as read from its second showing
    // on.
    void MarkMessageRead(uint8_t, int16_t) override {}
    bool read = false;
};

// Fixture with one message window in a scripted container. A test gives the printer its text with
// Say, starts it with StartMessage, then moves time and input on with Frame and Click and reads
// the result from the print task's state and from what the font has drawn. Starting comes after
// Say, because the window takes its tokens from the printer.
class ScriptMessageWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // The settings bytes must exist before SetSetting writes to them by offset. Zero is the
        // starting value of each setting a test doesn't touch.
        app.settings.assign(192, 0);
        SetSetting(1, 0, 1);   // unread text: continuous steps
        SetSetting(1, 1, 10);  // every 10 ms
        window = std::make_unique<ScriptMessageWindowPart>(&printer, &tasks);
        ASSERT_EQ(window->Create(&list, 0, 200, 60, 0, 100, &font, nullptr, 0), 0);
        ASSERT_EQ(box.AddChild(window.get(), -1), 0);
        // The window begins at y = 100, so the clicks in these tests land beside it and still
        // count as input for the message.
        box.MoveTo(10, 10);  // outside the window
    }
    void TearDown() override {
        window.reset();
        box.RemoveAllChildren();
    }
    // Group and item are looked up to find the byte's offset, so tests don't depend on how the
    // settings are laid out.
    void SetSetting(int32_t group, int32_t item, uint8_t value) {
        app.settings[FindSettingField(group, item).offset] = value;
    }
    // An ASSERT in here leaves only this helper, not the test that called it.
    void Say(const std::string& text) {
        const MessageRecord record = MessageRecord(0, 1).Text(text).End();
        ASSERT_EQ(printer.SetText(record.Bytes().data(), record.Bytes().size()), 0);
    }
    // One frame: the devices and the UI, then the tasks.
    void Frame() {
        // 16 ms is more than the 10 ms step set in SetUp, so a step falls due in each frame. The
        // container is updated before the tasks run, which lets the print task see a press in the
        // same frame.
        clock.AdvanceMs(16);
        box.Update(NowMs());
        tasks.RunDue(NowMs());
    }
    // Takes two frames, one with the button down and one with it up. Printing released by the
    // press can therefore go on in the second frame.
    void Click() {
        box.MouseButton(0, true);
        Frame();
        box.MouseButton(0, false);
        Frame();
    }
    // Ask again after anything that may kill the task; a pointer kept from before could outlive
    // it.
    MessagePrintTask* Task() { return window->PrintTask(); }
    // The font's draw list grows for the whole test. To see just the text of a later message, note
    // the list's size first and pass it as the start.
    std::string Drawn(size_t from = 0) {
        std::string text;
        for (size_t i = from; i < font.draws.size(); ++i) text += font.draws[i].text;
        return text;
    }

    RecordingTvpgl library;
    // Time stands still except where a test moves it. The clock is declared ahead of the scope
    // that installs it, so it is destroyed after that scope has ended.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    FakeAppNativeServices app;
    ScriptedUiContainer box;
    DrawList list;
    BoxGlyphFont font{10};
    TimerTaskList tasks;
    MarkedPrinter printer;
    RecordingCelAnimations cels;
    // Declared last and so destroyed first, while the list, font, tasks and printer it was given
    // still exist.
    std::unique_ptr<ScriptMessageWindowPart> window;
};

// With continuous steps one frame prints everything up to the next wait mark, here "ab". The two $
// marks give different tokens: the first has text after it, the second stands at the text's end,
// where one more input completes the page.
TEST_F(ScriptMessageWindowTest, WaitMarksStopUntilInput) {
    Say("ab$cd$");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kNewPage);
    Frame();
    EXPECT_EQ(Drawn(), "ab");
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kWaiting);
    EXPECT_EQ(Task()->GetLastToken(), kTokenWait);
    Frame();
    Frame();
    EXPECT_EQ(Drawn(), "ab") << "no input, no progress";
    box.Press(4);
    Frame();
    box.Release(4);
    Frame();
    EXPECT_EQ(Drawn(), "abcd");
    EXPECT_EQ(Task()->GetLastToken(), kTokenWaitTextEnd);
    Click();
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kPageComplete);
    EXPECT_EQ(Task()->GetLastToken(), kTokenTextEnd);
}

TEST_F(ScriptMessageWindowTest, FullPageWaitsAndGoesOnOnANewPage) {
    std::string text(400, 'a');
    Say(text + "&XYZ$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    ASSERT_EQ(Task()->GetState(), MessagePrintTask::kWaiting);
    EXPECT_EQ(Task()->GetLastToken(), kTokenWaitTextEnd) << "a full page waits as at the text's end";
    // Marks where the second page's draws begin. How many characters fit is left to the window;
    // the test needs just some, but fewer than 400.
    const size_t firstPage = font.draws.size();
    ASSERT_GT(firstPage, 0u);
    ASSERT_LT(firstPage, 400u);
    Click();
    // The characters that did not fit are dropped up to the & that ends the page; they do not
    // spill onto the next one.
    EXPECT_EQ(Drawn(firstPage), "XYZ") << "the rest of the full page is passed over";
    EXPECT_EQ(font.draws[firstPage].x, font.draws[0].x) << "a new page";
    EXPECT_EQ(font.draws[firstPage].y, font.draws[0].y);
}

// Two separate reasons hold a click back: a push button under the pointer, even one that does not
// take the mouse, and a container that reports the input as taken. The button covers 0 to 50 both
// ways, so (20, 20) is on it and (100, 20) is beside it.
TEST_F(ScriptMessageWindowTest, ClickOnAPushButtonOfTheContainerDoesNotAdvance) {
    FakeUiElement button(0, 0, 50, 50);
    button.kind = kUiKindPushButton;
    ASSERT_EQ(box.AddChild(&button, 0), 0);
    Say("ab$cd$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    box.MoveTo(20, 20);
    Click();
    EXPECT_EQ(Drawn(), "ab");
    box.MoveTo(100, 20);
    Click();
    EXPECT_EQ(Drawn(), "abcd") << "beside the button the click counts";

    // Input the container took itself does not advance either.
    Say("ef$gh$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    const size_t before = font.draws.size();
    button.takesMouse = true;
    box.MoveTo(20, 20);
    // With the kind changed, the first reason no longer applies and the container's answer is
    // tested alone.
    button.kind = 4;  // not a button: only the container's answer stops it
    Click();
    EXPECT_EQ(Drawn(before), "");
    // The button is a local and the container outlives it, so it has to be taken out here.
    box.RemoveChild(&button);
}

// With the skip button on, the whole message is printed inside StartMessage, past its wait marks,
// and no frame is needed.
TEST_F(ScriptMessageWindowTest, SkipButtonPrintsEveryPageAtOnce) {
    ImageSurface strip;
    ASSERT_EQ(strip.Create(400, 10, 32, 0), 0);
    CheckButtonControl skip;
    ASSERT_EQ(skip.CreateFromSurface(&list, 0, nullptr, &strip, 0, true, nullptr, 300, 0, 0, 255, 0), 0);
    // State 3 is an on state of the button, which the lock case below has to clear.
    skip.SetState(3);
    window->LinkSkipButton(ScriptHandles().HandleOf<UiElement>(&skip));
    for (const char* page : {"ab$cd$", "ef$"}) {
        Say(page);
        ASSERT_EQ(window->StartMessage(false), 0);
        EXPECT_EQ(Task()->GetState(), MessagePrintTask::kCompletedAtOnce) << page;
    }
    EXPECT_EQ(Drawn(), "abcdef");

    // With the skip lock on, unread text switches the button off and prints step by step.
    SetSetting(0, 2, 1);
    Say("gh$");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kNewPage);
    EXPECT_FALSE(skip.IsOn());
    EXPECT_FALSE(skip.IsEnabled());
}

TEST_F(ScriptMessageWindowTest, FastForwardKeyPrintsThePageAtOnce) {
    // The application's keyboard, Shift as the fast-forward key.
    const platform::HWND main = reinterpret_cast<platform::HWND>(uintptr_t{0x2000});
    InputManager keys;
    ASSERT_EQ(keys.CreateDevices(main, kInputMessages, kInputMessages), 0);
    keys.Activate();
    app.input = &keys;
    struct Case {
        const char* what;
        bool read;
        uint8_t skipReadOnly;
        uint8_t state;
    };
    // With the read-only setting on, the key works for read text alone. In the last case the frame
    // prints as usual and stops at the first wait mark, hence kWaiting.
    const Case cases[] = {
        {"unread", false, 0, MessagePrintTask::kCompletedAtOnce},
        {"read, read text only", true, 1, MessagePrintTask::kCompletedAtOnce},
        {"unread, read text only: the key is ignored", false, 1, MessagePrintTask::kWaiting},
    };
    for (const Case& c : cases) {
        printer.read = c.read;
        SetSetting(4, 1, c.skipReadOnly);
        Say("ab$cd$");
        ASSERT_EQ(window->StartMessage(false), 0) << c.what;
        // Pressed after the start, so it is the print task's own run in the frame that notices the
        // key, not StartMessage.
        keys.OnKeyDown(platform::VK_SHIFT, platform::MakeKeyLParam(1, 0, false, false, false));
        keys.Poll();
        Frame();
        EXPECT_EQ(Task()->GetState(), c.state) << c.what;
        // Lets go of the key so the next message starts with it up.
        keys.OnKeyUp(platform::VK_SHIFT, platform::MakeKeyLParam(1, 0, false, true, true));
        keys.Poll();
    }
    // The keyboard object is local to the test, while the application object lives on in the
    // fixture.
    app.input = nullptr;
}

// The clock starts 60 ms before the 32-bit wrap, so with 50 ms steps the second one is due at
// 0xFFFFFFF6. After 30 ms that is still ahead; after 60 ms the clock reads 0 and the step must
// run, although 0 is the smaller number. Comparing the raw values would stall the text here.
// RunDue is called directly because Frame would add 16 ms of its own.
TEST_F(ScriptMessageWindowTest, StepsKeepTheirIntervalAcrossTheClocksWrap) {
    SetSetting(1, 0, 0);
    SetSetting(1, 1, 50);
    // The next step falls just before the millisecond clock wraps; the step after it just past.
    clock.SetMs(0x100000000ull - 60);
    Say("abcd$");
    ASSERT_EQ(window->StartMessage(false), 0);
    tasks.RunDue(NowMs());
    EXPECT_EQ(Drawn(), "a") << "the first step at once";
    clock.AdvanceMs(30);
    tasks.RunDue(NowMs());
    EXPECT_EQ(Drawn(), "a") << "not before the interval";
    clock.AdvanceMs(30);
    tasks.RunDue(NowMs());
    EXPECT_EQ(Drawn(), "ab") << "the wrapped clock has passed the step";
    clock.AdvanceMs(50);
    tasks.RunDue(NowMs());
    EXPECT_EQ(Drawn(), "abc");
}

// Three things have to agree: the text is read, the setting is on, and the caller allows it
// through StartMessage's argument. The second start changes just the last one and prints normally.
TEST_F(ScriptMessageWindowTest, ReadTextSkipsWhenAutoSkipIsOn) {
    printer.read = true;
    SetSetting(1, 4, 1);
    Say("ab$cd$");
    ASSERT_EQ(window->StartMessage(true), 0);
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kCompletedAtOnce);
    EXPECT_TRUE(Task()->IsFast());
    Say("ab$cd$");
    ASSERT_EQ(window->StartMessage(false), 0) << "not allowed this time";
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kNewPage);
    EXPECT_FALSE(Task()->IsFast());
}

// A caption runs from # to the first $, and a backslash in it parts the name from the tag. Tags of
// up to 15 characters are kept; at 16 StartMessage refuses the message with 2, so the tag is not
// compared for that row.
TEST_F(ScriptMessageWindowTest, TextTags) {
    struct Case {
        const char* what;
        std::string caption;
        int begin;
        std::string tag;
    };
    const Case cases[] = {
        {"no caption", "", 0, ""},
        {"name only", "#Kai$", 0, ""},
        {"one character", "#Kai\\t$", 0, "t"},
        {"two characters", "#Kai\\tg$", 0, "tg"},
        {"15 characters", "#Kai\\" + std::string(15, 'x') + "$", 0, std::string(15, 'x')},
        {"16 characters", "#Kai\\" + std::string(16, 'x') + "$", 2, ""},
    };
    for (const Case& c : cases) {
        Say(c.caption + "ab$");
        EXPECT_EQ(window->StartMessage(false), c.begin) << c.what;
        if (c.begin == 0) {
            EXPECT_EQ(window->TextTag(), c.tag) << c.what;
        }
    }
}

TEST_F(ScriptMessageWindowTest, CharactersAndTokensOfAStep) {
    // One step at a time: a backslash starts a line and goes on; a quoted
    // string is one step; a size command changes the font until the text ends.
    SetSetting(1, 0, 0);
    // The frames go a, then line break and b, then q, then c, then the size command and d, and
    // last the wait. Breaks and commands take no step of their own but go with the character after
    // them, which is why six frames are enough.
    Say("a\\b<\"q\">c<4>d$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    EXPECT_EQ(Drawn(), "a");
    Frame();
    EXPECT_EQ(Drawn(), "ab");
    EXPECT_GT(font.draws[1].y, font.draws[0].y) << "0x5C is a new line";
    Frame();
    EXPECT_EQ(Drawn(), "abq");
    Frame();
    Frame();
    EXPECT_EQ(Drawn(), "abqcd");
    Frame();
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kWaiting);
    // The command has taken the font from 10 to 14, and this holds through the wait until the text
    // ends.
    EXPECT_EQ(font.Height(), 14);
    Click();
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kPageComplete);
    EXPECT_EQ(font.Height(), 10) << "the size is undone at the text's end";
}

// Step is called directly, without clock or input, to see what a single step consumes. The rows
// build on one another, so their order can't be changed. Because nothing answers the waits, the
// state stays kWaiting from the first wait on, even while later steps draw characters.
TEST_F(ScriptMessageWindowTest, EachTokenOfASingleStep) {
    const MessageRecord record = MessageRecord(0, 1).Text("a$b$&c").DataGroup(7, {1, 2}).Text("<\"q\">$").End();
    ASSERT_EQ(printer.SetText(record.Bytes().data(), record.Bytes().size()), 0);
    ASSERT_EQ(window->StartMessage(false), 0);
    struct Row {
        const char* what;
        uint8_t lastToken;
        uint8_t state;
        const char* drawn;
    };
    // The three wait tokens tell what follows the mark: 1 for more text, 2 for the page's end, 3
    // for the text's end. The page's end and the data group are passed over within the step that
    // draws the next character.
    const Row rows[] = {
        {"a character", 0, MessagePrintTask::kNewPage, "a"},
        {"a wait", 1, MessagePrintTask::kWaiting, "a"},
        {"the next character", 0, MessagePrintTask::kWaiting, "ab"},
        {"a wait before the page's end", 2, MessagePrintTask::kWaiting, "ab"},
        {"the page's end, then a character", 0, MessagePrintTask::kWaiting, "abc"},
        {"a data group, then a quoted string", 0, MessagePrintTask::kWaiting, "abcq"},
        {"a wait at the text's end", 3, MessagePrintTask::kWaiting, "abcq"},
        {"the text's end", 5, MessagePrintTask::kPageComplete, "abcq"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Task()->Step(false), 0) << row.what;
        EXPECT_EQ(Task()->GetLastToken(), row.lastToken) << row.what;
        EXPECT_EQ(Task()->GetState(), row.state) << row.what;
        EXPECT_EQ(Drawn(), row.drawn) << row.what;
    }
    EXPECT_EQ(font.draws[2].x, font.draws[0].x) << "c starts the new page";
}

// The picture code @12 reaches the font as one string, and a doubled < is an escaped literal that
// draws one. That makes four draws out of seven characters before the wait.
TEST_F(ScriptMessageWindowTest, PictureCodesAndLiteralsAreOneCharacterEach) {
    Say("x@12<<y$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    ASSERT_EQ(font.draws.size(), 4u);
    EXPECT_EQ(font.draws[1].text, "@12");
    EXPECT_EQ(font.draws[2].text, "<");
    EXPECT_EQ(Drawn(), "x@12<y");
}

// The < opens a command that is not closed. The printing call fails with 1, and the task keeps the
// bad-token mark as its last token.
TEST_F(ScriptMessageWindowTest, TokensAboveEightStopWith255) {
    // A malformed command reads as no token the window knows.
    Say("ab<");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_EQ(window->ControlPrinting(0), 1);
    EXPECT_EQ(Task()->GetLastToken(), MessagePrintTask::kBadToken);
}

// Type 0 prints up to the wait, type 3 leaves a wait and is refused with 1 when there is none,
// type 1 prints the next stretch, and type 2 leaves the page complete. An unknown type answers 2,
// which sets it apart from the 1 given for a missing task or a wrong state.
TEST_F(ScriptMessageWindowTest, ControlPrintingTypes) {
    EXPECT_EQ(window->ControlPrinting(0), 1) << "no print task yet";
    Say("ab$cd$&ef$");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_EQ(window->ControlPrinting(3), 1) << "not waiting";
    EXPECT_EQ(window->ControlPrinting(0), 0);
    EXPECT_EQ(Drawn(), "ab");
    EXPECT_EQ(window->ControlPrinting(3), 0);
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kPrinting);
    EXPECT_EQ(window->ControlPrinting(1), 0);
    EXPECT_EQ(Drawn(), "abcd");
    EXPECT_EQ(window->ControlPrinting(2), 0);
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kPageComplete);
    EXPECT_EQ(window->ControlPrinting(9), 2);
}

TEST_F(ScriptMessageWindowTest, NameWindowShowsTheSpeaker) {
    TextWindowPart name;
    ASSERT_EQ(name.Create(&list, 0, 100, 30, 0, 60, &font, nullptr, 0), 0);
    window->LinkNameWindow(ScriptHandles().HandleOf<UiElement>(&name), 0);
    Say("#Kai$ab$");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_TRUE(window->IsNameShown());
    EXPECT_TRUE(name.IsVisible());
    // The name is drawn during StartMessage, before a frame has run. Both windows share one font,
    // so the name appears in the same draw list as the message.
    EXPECT_EQ(Drawn(), "Kai");
    // The name window keeps its distance: it began 40 above the message window, at 60 against 100,
    // so moving the latter to (10, 110) puts the name at (10, 70).
    window->SetPosition(10, 110);
    EXPECT_EQ(name.GetX(), 10);
    EXPECT_EQ(name.GetY(), 70);
    window->SetVisible(false);
    EXPECT_FALSE(name.IsVisible());
    window->SetVisible(true);
    EXPECT_TRUE(name.IsVisible());

    Say("ab$");
    ASSERT_EQ(window->StartMessage(false), 0);
    EXPECT_FALSE(window->IsNameShown());
    EXPECT_FALSE(name.IsVisible());
    window->SetVisible(true);
    EXPECT_FALSE(name.IsVisible()) << "no name: it stays hidden";
}

// Adds a wait cursor to the fixture. The player is kept in a global list and referred to by
// number, so it outlasts a test unless it is released.
class WaitCursorTest : public ScriptMessageWindowTest {
protected:
    void SetUp() override {
        ScriptMessageWindowTest::SetUp();
        // The list takes the player's first claim; nothing needs loading for a cursor stand-in.
        player = gAnimationPlayerList.Append(new ScriptAnimationPlayer);
        window->SetWaitCursor(player);
    }
    void TearDown() override {
        // The window goes first, while the player its cursor was made from is still in the list.
        // The base class then resets a pointer that is already empty.
        window.reset();
        gAnimationPlayerList.Release(player);
        ScriptMessageWindowTest::TearDown();
    }
    int32_t player = 0;
};

// The cursor's animation is created once at the start of the message and held paused. Waiting
// lifts the pause and shows it; the click that ends the wait finishes it, hides it and pauses it
// again.
TEST_F(WaitCursorTest, CursorRunsOnlyWhileWaiting) {
    Say("ab$cd");
    ASSERT_EQ(window->StartMessage(false), 0);
    TaskBase* cursor = window->CursorAnimation();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cels.calls, (std::vector<std::string>{"start", "save"}));
    EXPECT_GT(cursor->pauseDepth, 0);
    Frame();
    EXPECT_TRUE(window->IsCursorShown());
    EXPECT_EQ(cursor->pauseDepth, 0);
    Click();
    EXPECT_FALSE(window->IsCursorShown());
    EXPECT_EQ(cels.calls.back(), "finish");
    EXPECT_GT(cursor->pauseDepth, 0);

    cels.refuseStart = true;
    window->SetWaitCursor(player);  // kills the running one
    EXPECT_EQ(window->CursorAnimation(), nullptr);
    Say("ab$");
    // A cursor that can't be started makes the whole start fail, with its own code 3.
    EXPECT_EQ(window->StartMessage(false), 3);
}

// A player number that no longer resolves is treated as no cursor, not as an error: the message
// starts and no animation call is made.
TEST_F(WaitCursorTest, ReleasedPlayerMeansNoCursor) {
    ASSERT_EQ(gAnimationPlayerList.Release(player), 0);
    Say("ab$");
    EXPECT_EQ(window->StartMessage(false), 0);
    EXPECT_EQ(window->CursorAnimation(), nullptr);
    EXPECT_TRUE(cels.calls.empty());
}

// Other code may kill these tasks through the list. The window must report them as gone at once,
// although the objects are deleted in a later run of the list. Clicking, ControlPrinting and
// SetBackground in between must cope with a missing task or cursor, and the next start makes new
// ones.
TEST_F(WaitCursorTest, KilledTaskAndCursorReadAsNone) {
    Say("ab$cd$");
    ASSERT_EQ(window->StartMessage(false), 0);
    Frame();
    ASSERT_EQ(Task()->GetState(), MessagePrintTask::kWaiting);
    tasks.KillByType(kTypeCelAnimation);
    EXPECT_EQ(window->CursorAnimation(), nullptr);
    Click();
    tasks.Kill(Task());
    EXPECT_EQ(Task(), nullptr);
    Frame();  // both are deleted now
    EXPECT_EQ(window->ControlPrinting(0), 1);
    window->SetBackground(1, 0, 128, false);
    Say("ef$");
    EXPECT_EQ(window->StartMessage(false), 0) << "a new print task and cursor";
    EXPECT_NE(Task(), nullptr);
    EXPECT_NE(window->CursorAnimation(), nullptr);
}

// Held by unique_ptr so that both parts can be destroyed before the window. The links are handles,
// which read as null once their object is gone.
TEST_F(ScriptMessageWindowTest, ReleasedLinksReadAsNone) {
    auto name = std::make_unique<TextWindowPart>();
    ASSERT_EQ(name->Create(&list, 0, 100, 30, 0, 60, &font, nullptr, 0), 0);
    ImageSurface strip;
    ASSERT_EQ(strip.Create(400, 10, 32, 0), 0);
    auto skip = std::make_unique<CheckButtonControl>();
    ASSERT_EQ(skip->CreateFromSurface(&list, 0, nullptr, &strip, 0, true, nullptr, 300, 0, 0, 255, 0), 0);
    skip->SetState(3);
    window->LinkNameWindow(ScriptHandles().HandleOf<UiElement>(name.get()), 0);
    window->LinkSkipButton(ScriptHandles().HandleOf<UiElement>(skip.get()));
    name.reset();
    skip.reset();
    EXPECT_EQ(window->NameWindow(), nullptr);
    EXPECT_EQ(window->SkipButton(), nullptr);
    Say("#Kai$ab$");
    ASSERT_EQ(window->StartMessage(false), 0);
    // The button was on when it was destroyed. Had the link still counted, the message would have
    // completed at once.
    EXPECT_EQ(Task()->GetState(), MessagePrintTask::kNewPage) << "no skip button is on";
    window->SetPosition(5, 5);
    window->SetVisible(true);
    EXPECT_EQ(Drawn(), "") << "no name window to print the name in";
}

// Without a printer there is no text and without a task list nothing to run the printing, so both
// starts answer 1 before any task is made.
TEST_F(ScriptMessageWindowTest, StartRefusals) {
    ScriptMessageWindowPart noPrinter(nullptr, &tasks);
    EXPECT_EQ(noPrinter.StartMessage(false), 1);
    EXPECT_EQ(noPrinter.ShowWholeMessage(), 1);
    ScriptMessageWindowPart noTasks(&printer, nullptr);
    EXPECT_EQ(noTasks.StartMessage(false), 1);
}

TEST_F(ScriptMessageWindowTest, ReleaseTakesTheTasksOffTheList) {
    Say("ab$");
    ASSERT_EQ(window->StartMessage(false), 0);
    // One task, the print task, since this fixture sets no wait cursor.
    ASSERT_EQ(tasks.LiveTasks().size(), 1u);
    window.reset();
    // Killed tasks leave the live view at once, but Count still includes them until the next run
    // of the list removes them.
    EXPECT_TRUE(tasks.LiveTasks().empty());
    tasks.RunDue(NowMs());
    EXPECT_EQ(tasks.Count(), 0u);
}

// The factory makes message windows through a function it is handed, and answers -2 with the
// output left null while it has none. Once the maker is set, the window's own result is passed on:
// a missing font gives 1, and the refused window is not added to the count.
TEST_F(ScriptMessageWindowTest, FactoryMakesMessageWindows) {
    PartFactory factory;
    UiElement* part = nullptr;
    EXPECT_EQ(factory.CreateMessageWindowPart(&part, &printer, &tasks, 0, 0, 100, 50, &font, nullptr, nullptr, nullptr,
                                              nullptr, 0),
              -2)
        << "no maker";
    EXPECT_EQ(part, nullptr);
    Layer layer;
    factory.SetTarget(&layer);
    factory.SetMessageWindowMaker(&MakeScriptMessageWindow);
    ASSERT_EQ(factory.CreateMessageWindowPart(&part, &printer, &tasks, 5, 6, 100, 50, &font, nullptr, nullptr, nullptr,
                                              nullptr, 0),
              0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetKind(), kUiKindGameTextWindow);
    EXPECT_EQ(part->GetX(), 5);
    EXPECT_EQ(static_cast<ScriptMessageWindowPart*>(part)->Printer(), &printer);
    EXPECT_EQ(factory.Count(), 1);
    EXPECT_EQ(factory.CreateMessageWindowPart(&part, &printer, &tasks, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, 0),
              1)
        << "the window's own refusal";
    EXPECT_EQ(factory.Count(), 1);
}

}  // namespace
}  // namespace pmk
