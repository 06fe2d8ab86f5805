// Natives 770-780 on script message windows: the no-object and wrong-kind
// answers for 0, stale, foreign and forged handles, linking, printing, and
// the text tag written into a bounded buffer.
#include "script/natives/MessageWindowNatives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/MessagePrintTask.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptMessageWindowPart.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {
namespace {

using namespace testsupport;

// Builds a script message window, a text window to serve as its name window and a button to serve
// as its skip button, without linking them. The window shares the fixture's printer and timer
// list, so tests feed text to the printer and drive it through the natives.
class MessageWindowNatives : public NativeCall {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        app.settings.assign(192, 0);
        window = std::make_unique<ScriptMessageWindowPart>(&printer, &tasks);
        ASSERT_EQ(window->Create(&list, 0, 200, 60, 0, 0, &font, nullptr, 0), 0);
        ASSERT_EQ(name.Create(&list, 0, 100, 30, 0, 60, &font, nullptr, 0), 0);
        ASSERT_EQ(strip.Create(400, 10, 32, 0), 0);
        // The button is made from strip, so strip has to be created first; it is also declared
        // first and so outlives the button.
        ASSERT_EQ(skip.CreateFromSurface(&list, 0, nullptr, &strip, 0, true, nullptr, 300, 0, 0, 255, 0), 0);
        handle = Part(window.get());
    }
    // The window goes before the host and the clock do. Left to the member destructors it would be
    // destroyed after both, because those run after TearDown.
    void TearDown() override {
        window.reset();
        NativeCall::TearDown();
    }
    // Every part is handed over as a UiElement, so a wrong part is told from a right one by its
    // kind and not by the type of its handle.
    static int32_t Part(UiElement* part) { return ScriptHandles().HandleOf<UiElement>(part); }
    // Only loads the text into the printer; nothing prints until native 772 starts a task.
    void Say(const std::string& text) {
        const MessageRecord record = MessageRecord(0, 1).Text(text).End();
        ASSERT_EQ(printer.SetText(record.Bytes().data(), record.Bytes().size()), 0);
    }

    // The list, font, timer list and printer are declared before the parts created with their
    // addresses, so they are destroyed after them.
    RecordingTvpgl library;
    FakeAppNativeServices app;
    DrawList list;
    BoxGlyphFont font{10};
    TimerTaskList tasks;
    TextPrinterBase printer;
    TextWindowPart name;
    ImageSurface strip;
    CheckButtonControl skip;
    std::unique_ptr<ScriptMessageWindowPart> window;
    int32_t handle = 0;
};

TEST_F(MessageWindowNatives, NoWindowAnswers) {
    ImageSurface image;
    int32_t stale = 0;
    {
        // The window dies at the end of this block, which leaves stale naming an object that is
        // gone.
        ScriptMessageWindowPart gone(&printer, &tasks);
        stale = Part(&gone);
    }
    struct Handle {
        const char* what;
        int32_t value;
    };
    const Handle handles[] = {
        {"0", 0},
        {"stale", stale},
        {"foreign", ScriptHandles().HandleOf<ImageBase>(&image)},
        {"forged", 0x40012345},
        {"a text window (kind 5)", Part(&name)},
    };
    struct Row {
        uint32_t native;
        std::vector<int32_t> rest;  // the slots after the part
        int32_t result;
    };
    const uint32_t buffer = Buf(16);
    // The second part in rows 776 and 777 is a valid one, so the answer can only come from the bad
    // first slot. 771 answers 1 here and 0 for a real window.
    const Row rows[] = {
        {770, {0}, 0},
        {771, {}, 1},
        {772, {1}, -1},
        {773, {}, -1},
        {774, {0}, -1},
        {775, {0}, 0},
        {776, {Part(&name), 0}, 1},
        {777, {Part(&skip)}, 1},
        {778, {}, 0},
        {779, {}, 0},
        {780, {A(buffer)}, 0},
    };
    for (const Handle& h : handles) {
        for (const Row& row : rows) {
            std::vector<int32_t> slots{h.value};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.native, slots), row.result) << h.what << ", native " << row.native;
            EXPECT_FALSE(faulted) << h.what << ", native " << row.native;
        }
    }
    // Buf fills the block with 0xCC, so any write by 780 would show.
    EXPECT_EQ(Bytes(buffer, 4), std::string(4, '\xCC')) << "nothing written";
    // Native 770 ran with 0 for each bad handle, and on the real window that switches this flag
    // off; it must still be on.
    EXPECT_TRUE(window->AdvanceOnInput());
}

// The refused links follow the accepted ones on the same window, so the checks after the loop also
// prove that a wrong kind, 0 or a forged handle keeps the existing link.
TEST_F(MessageWindowNatives, LinksCheckTheKindOfTheSecondPart) {
    struct Row {
        const char* what;
        uint32_t native;
        std::vector<int32_t> rest;
        int32_t result;
    };
    const Row rows[] = {
        {"name window", 776, {Part(&name), 2}, 0},
        {"name window that is a button", 776, {Part(&skip), 2}, 2},
        {"name window 0", 776, {0, 2}, 2},
        {"skip button", 777, {Part(&skip)}, 0},
        {"skip button that is a window", 777, {Part(&name)}, 2},
        {"skip button forged", 777, {0x40012345}, 2},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> slots{handle};
        slots.insert(slots.end(), row.rest.begin(), row.rest.end());
        EXPECT_EQ(Call(row.native, slots), row.result) << row.what;
    }
    EXPECT_EQ(window->NameWindow(), &name);
    EXPECT_EQ(window->NameMode(), 2);
    EXPECT_EQ(window->SkipButton(), &skip);
    EXPECT_EQ(Call(771, {handle}), 0);
    EXPECT_EQ(Call(770, {handle, 0}), 1);
    EXPECT_FALSE(window->AdvanceOnInput());
    EXPECT_EQ(Call(775, {handle, 0}), 1);
}

// No timer task is run here, so every change of state comes from the native calls themselves.
TEST_F(MessageWindowNatives, PrintingThroughTheWindowsPrinter) {
    EXPECT_EQ(Call(778, {handle}), 0) << "no print task yet";
    // Without a print task 774 answers 1; once 772 has started one, the same call answers 0.
    EXPECT_EQ(Call(774, {handle, 0}), 1);
    Say("ab$cd$");
    EXPECT_EQ(Call(772, {handle, 0}), 0);
    EXPECT_EQ(Call(778, {handle}), MessagePrintTask::kNewPage);
    EXPECT_EQ(Call(774, {handle, 0}), 0);
    EXPECT_EQ(Call(778, {handle}), MessagePrintTask::kWaiting);
    EXPECT_EQ(Call(779, {handle}), 0);
    EXPECT_EQ(Call(773, {handle}), 0);
    EXPECT_EQ(Call(778, {handle}), MessagePrintTask::kPageComplete);
}

TEST_F(MessageWindowNatives, KilledTaskLeavesTheNativesAnswering) {
    Say("ab$cd$");
    ASSERT_EQ(Call(772, {handle, 0}), 0);
    ASSERT_EQ(Call(774, {handle, 0}), 0);
    tasks.KillByType(kTypeNone);  // as the task natives kill by type
    // The count is read only after a pass over the timer list that follows the kill.
    tasks.RunDue(0);
    EXPECT_EQ(tasks.Count(), 0u);
    // After the kill the window answers as if nothing had ever been started: 778 gives 0 and 774
    // gives 1, with no access to the dead task.
    EXPECT_EQ(Call(778, {handle}), 0);
    EXPECT_EQ(Call(779, {handle}), 0);
    EXPECT_EQ(Call(774, {handle, 3}), 1);
    EXPECT_EQ(Call(775, {handle, 0}), 1);
    Say("ef$");
    EXPECT_EQ(Call(772, {handle, 0}), 0) << "a new task";
    EXPECT_EQ(Call(778, {handle}), MessagePrintTask::kNewPage);
}

TEST_F(MessageWindowNatives, TextTagIntoABoundedBuffer) {
    struct Case {
        const char* what;
        std::string tag;
        int32_t result;
        std::string written;  // the buffer's first bytes afterwards
    };
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    const Case cases[] = {
        {"15 characters", fifteen, 1, fifteen + '\0'},
        {"no tag: a zero word", "", 0, std::string(4, '\0') + "\xCC"},
    };
    for (const Case& c : cases) {
        // The tag is the part after the backslash, up to the dollar sign. The name before it must
        // not reach the buffer.
        Say(c.tag.empty() ? "ab$" : "#Kai\\" + c.tag + "$ab$");
        ASSERT_EQ(Call(772, {handle, 0}), 0) << c.what;
        const uint32_t buffer = Buf(16);
        EXPECT_EQ(Call(780, {handle, A(buffer)}), c.result) << c.what;
        EXPECT_FALSE(faulted) << c.what;
        // The fifteen characters and their NUL fill the 16 bytes exactly. Without a tag only the
        // first four bytes change, and the fifth must still be 0xCC.
        EXPECT_EQ(Bytes(buffer, c.written.size()), c.written) << c.what;
    }

    // 16 bytes are needed, whatever the tag: a shorter block is the script's fault.
    const uint32_t tail = Buf(32);
    // From offset 17 of 32 there are 15 bytes left, one too few. From offset 28 there are 4,
    // enough for the zero word that the current text without a tag would need, and the call still
    // faults.
    for (uint32_t address : {tail + 17, tail + 28}) {
        EXPECT_EQ(Call(780, {handle, A(address)}), 0);
        EXPECT_TRUE(faulted);
    }
    EXPECT_EQ(Bytes(tail + 17, 15), std::string(15, '\xCC')) << "nothing written";
}

}  // namespace
}  // namespace pmk
