/*
 * Tests file drops from the moment they are injected into a window to the release of their record.
 * A drop on an accepting window becomes one WM_DROPFILES message whose wParam is the record
 * handle. The test takes it from the queue, queries names and position, and must end with
 * DragFinish. The count of live records shows whether one leaked or was made for a refused drop.
 */
#include "platform/win/DropFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "tests/support/PlainWindow.h"

namespace platform {
namespace {

class DropFilesTest : public ::testing::Test {
protected:
    // The queue belongs to the thread and outlives a test, so it is emptied on both sides to keep
    // a leftover drop message out of the next test.
    void SetUp() override {
        DiscardThreadQueue();
        window_ = pmk::testsupport::OpenPlainWindow("Drop Test", "d", 0, 0, 0, 100, 100);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        pmk::testsupport::ClosePlainWindow(window_, "Drop Test");
        DiscardThreadQueue();
    }
    // The drop record of the one WM_DROPFILES waiting, or null when none is.
    HDROP TakeDrop() {
        // Filters on the test window and this one message, and drains the queue so that a second
        // message is noticed. The caller owns the returned record and must pass it to DragFinish.
        MSG m;
        HDROP drop = nullptr;
        while (PeekMessageA(&m, window_, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
            EXPECT_EQ(drop, nullptr) << "one drop, one message";
            drop = reinterpret_cast<HDROP>(m.wParam);
        }
        return drop;
    }
    // Builds the string from the returned length, which leaves out the NUL. A refused query
    // returns 0 and so gives an empty string.
    static std::string Name(HDROP drop, UINT index) {
        char buf[300];
        UINT n = DragQueryFileA(drop, index, buf, sizeof buf);
        return std::string(buf, n);
    }
    HWND window_ = nullptr;
};

TEST_F(DropFilesTest, OnlyAcceptingWindowsGetDrops) {
    HeadlessInput::DropFiles(window_, {"/tmp/a.txt"});
    EXPECT_EQ(TakeDrop(), nullptr);

    DragAcceptFiles(window_, true);
    EXPECT_TRUE(GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    HeadlessInput::DropFiles(window_, {"/tmp/a.txt"});
    HDROP drop = TakeDrop();
    ASSERT_NE(drop, nullptr);
    DragFinish(drop);

    // Acceptance is judged when the drop happens, so switching it off stops later drops. The zero
    // count shows that refused drops leave no record behind.
    DragAcceptFiles(window_, false);
    HeadlessInput::DropFiles(window_, {"/tmp/a.txt"});
    EXPECT_EQ(TakeDrop(), nullptr);
    EXPECT_EQ(CountLiveDrops(), 0);
}

TEST_F(DropFilesTest, OneDropIsOneMessageAndBadNamesAreLeftOut) {
    DragAcceptFiles(window_, true);
    HeadlessInput::DropFiles(window_,
                             {
                                 "/home/u/\xE3\x81\x82.txt",       // "あ": Shift-JIS 0x82 0xA0
                                 "/home/u/smile\xF0\x9F\x98\x80",  // an emoji has no Shift-JIS form
                                 "/home/u/two\nlines",             // a control character
                                 "/home/u/b c",
                             },
                             12, 34);
    HDROP drop = TakeDrop();
    ASSERT_NE(drop, nullptr);
    // Two of the four paths survive, and they are renumbered from 0 without gaps.
    ASSERT_EQ(DragQueryFileA(drop, kDragQueryCount, nullptr, 0), 2u);
    // The host root appears as drive Z:, slashes become backslashes and UTF-8 becomes Shift-JIS.
    EXPECT_EQ(Name(drop, 0), "Z:\\home\\u\\\x82\xA0.txt");
    EXPECT_EQ(Name(drop, 1), "Z:\\home\\u\\b c");
    POINT at{};
    ASSERT_TRUE(DragQueryPoint(drop, &at));
    EXPECT_EQ(at.x, 12);
    EXPECT_EQ(at.y, 34);

    // Length first, then a buffer too small: cut with a NUL, never past it.
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 13u);
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // A size of 5 leaves room for four characters and the NUL. The array has a sixth byte that
    // must still be 'x' afterwards, which shows that nothing is written past the stated size.
    EXPECT_EQ(DragQueryFileA(drop, 1, small, 5), 4u);
    EXPECT_STREQ(small, "Z:\\h");
    EXPECT_EQ(small[5], 'x');
    // Indexes run from 0 to 1 here, so 2 names no file and yields length 0.
    EXPECT_EQ(DragQueryFileA(drop, 2, small, sizeof small), 0u);
    DragFinish(drop);
}

TEST_F(DropFilesTest, FinishedOrForgedRecordsAreRefused) {
    DragAcceptFiles(window_, true);
    // Only bad names: no record, no message.
    HeadlessInput::DropFiles(window_, {"/x/\x01", "relative/name"});
    EXPECT_EQ(TakeDrop(), nullptr);
    EXPECT_EQ(CountLiveDrops(), 0);

    HeadlessInput::DropFiles(window_, {"/x/y"});
    HDROP drop = TakeDrop();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(CountLiveDrops(), 1);
    DragFinish(drop);
    EXPECT_EQ(CountLiveDrops(), 0);
    char buf[16] = "";
    POINT at{};
    int forged = 0;
    // Three handles that are not live records: one already finished, one that points at an
    // unrelated integer, and null. Each query must report nothing, and DragFinish must do no harm,
    // so handles have to be checked against the known records before they are used.
    for (HDROP stale : {drop, reinterpret_cast<HDROP>(&forged), HDROP(nullptr)}) {
        EXPECT_EQ(DragQueryFileA(stale, kDragQueryCount, nullptr, 0), 0u);
        EXPECT_EQ(DragQueryFileA(stale, 0, buf, sizeof buf), 0u);
        EXPECT_FALSE(DragQueryPoint(stale, &at));
        DragFinish(stale);
    }
}

}  // namespace
}  // namespace platform
