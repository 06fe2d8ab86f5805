/*
 * Exercises a list of dropped file names with drops made by the headless backend on a plain test
 * window. Each drop travels as a WM_DROPFILES message: the Drop helper sends it, takes it off the
 * queue and passes its record to the list, which holds one drop's names until Clear. The last test
 * drops and reads on two threads at once. After each test the fixture checks that no drop record
 * is left alive.
 */
#include "framework/core/DroppedFileList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "tests/support/PlainWindow.h"

namespace pmk {
namespace {

using namespace platform;

class DroppedFileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiscardThreadQueue();
        window_ = testsupport::OpenPlainWindow("Drop List Test", "d", 0, 0, 0, 64, 64);
        ASSERT_NE(window_, nullptr);
        list_.Accept(window_, true);
    }
    void TearDown() override {
        testsupport::ClosePlainWindow(window_, "Drop List Test");
        DiscardThreadQueue();
        // Refused drops count too: OnDropFiles has to finish the record it was handed even when it
        // returns -1.
        EXPECT_EQ(CountLiveDrops(), 0) << "every drop record is finished";
    }
    // Drops the host files and hands the message's record to the list, as the game's handler does.
    int Drop(const std::vector<std::string>& files) {
        HeadlessInput::DropFiles(window_, files);
        MSG m;
        // 99 is none of the results the tests accept, so a message that never arrived shows up as
        // a failure.
        if (!PeekMessageA(&m, window_, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) return 99;
        return list_.OnDropFiles(reinterpret_cast<HDROP>(m.wParam));
    }
    HWND window_ = nullptr;
    DroppedFileList list_;
};

TEST_F(DroppedFileListTest, KeepsOneDropUntilCleared) {
    EXPECT_TRUE(list_.Accepting());
    EXPECT_TRUE(GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // Host paths come back in Windows form under drive Z, so "/a/one" reads as "Z:\a\one".
    ASSERT_EQ(Drop({"/a/one", "/a/two"}), 0);
    EXPECT_STREQ(list_.Get(0), "Z:\\a\\one");
    EXPECT_STREQ(list_.Get(1), "Z:\\a\\two");
    EXPECT_EQ(list_.Get(2), nullptr);
    EXPECT_EQ(list_.Get(5), nullptr);
    EXPECT_EQ(list_.Get(-1), nullptr);

    // A second drop while names wait is refused; the first drop's names stay.
    EXPECT_EQ(Drop({"/b/three"}), -1);
    EXPECT_STREQ(list_.Get(0), "Z:\\a\\one");
    EXPECT_STREQ(list_.Get(1), "Z:\\a\\two");

    list_.Clear();
    EXPECT_EQ(list_.Get(0), nullptr);
    ASSERT_EQ(Drop({"/b/three"}), 0);
    EXPECT_STREQ(list_.Get(0), "Z:\\b\\three");

    list_.Accept(window_, false);
    EXPECT_FALSE(GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(DroppedFileListTest, OneFileModeKeepsTheFirstOfThree) {
    list_.SetOneFileMode(true);
    ASSERT_EQ(Drop({"/c/first", "/c/second", "/c/third"}), 0);
    EXPECT_STREQ(list_.Get(0), "Z:\\c\\first");
    EXPECT_EQ(list_.Get(1), nullptr);
}

TEST_F(DroppedFileListTest, AFinishedRecordFailsAndLeavesNothing) {
    HeadlessInput::DropFiles(window_, {"/d/x"});
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, window_, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    auto drop = reinterpret_cast<HDROP>(m.wParam);
    // The record is finished before the list sees it, so the handle passed on below no longer
    // names a live drop.
    DragFinish(drop);
    list_.SetOneFileMode(true);  // one name asked for, none readable
    EXPECT_EQ(list_.OnDropFiles(drop), 2);
    EXPECT_EQ(list_.Get(0), nullptr);
}

TEST_F(DroppedFileListTest, DropsOnTheWindowThreadWhileTheGameThreadReads) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            // A name read is whole: either drop's, never a mix.
            if (const char* name = list_.Get(0)) {
                // The pointer stays valid while it is copied because a waiting drop blocks new
                // ones, and this thread is the one that calls Clear.
                std::string copy = name;
                EXPECT_TRUE(copy == "Z:\\e\\left" || copy == "Z:\\e\\right") << copy;
            }
            list_.Clear();
        }
    });
    // Drops stay on this thread because PeekMessageA reads the queue of the calling thread, which
    // created the window. A result of -1 just means the reader has not cleared the previous drop
    // yet.
    for (int i = 0; i < 300; ++i) {
        int r = Drop({i % 2 ? "/e/left" : "/e/right"});
        EXPECT_TRUE(r == 0 || r == -1) << r;
    }
    // Must come before the join, since the reader loops until it sees this flag.
    done.store(true);
    reader.join();
}

}  // namespace
}  // namespace pmk
