// The preloader, directory listing and dropped-file natives: results by
// slot and index, names and buffers handed out as copies in script memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/DroppedFileList.h"
#include "framework/core/PathHelpers.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "resources/FileManager.h"
#include "script/natives/FolderNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/script/FileNativeFixture.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/PlainWindow.h"

namespace pmk {
namespace {

using namespace testsupport;
using namespace platform;

// Calls the natives by number against a small temporary tree and checks what they leave in script
// memory. Each test follows one life cycle: fill a list, ask for its entries by index, then clear
// it and see that the entries are gone. The entries start at index 0, and the first index past the
// end answers 0. Text and file contents come back as arena addresses, so the tests turn them into
// strings before comparing.
class FolderNatives : public FileNativeCall {
protected:
    void SetUp() override {
        FileNativeCall::SetUp();
        tree.WriteHostFile("a.txt", std::string("alpha"));
        tree.WriteHostFile("b.dat", std::string("bravo!"));
        tree.MakeHostFolder("sub");
        // 365 days of 86400 seconds after the Unix epoch is the start of 1971 in UTC, the year the
        // listing test reads back.
        tree.SetHostTime("a.txt", 86400 * 365);
        ASSERT_EQ(SetBaseDirectory(tree.Engine().c_str()), 0);
    }

    FakeAppNativeServices app;
};

TEST_F(FolderNatives, PreloadedBuffersAreCopiesInScriptMemory) {
    EXPECT_EQ(Call(143, {2}), 0);
    // Two slots were made, so a run of three names from slot 0 would need slot 2 and the call is
    // refused with 1.
    EXPECT_EQ(Call(144, {0, 3, A(Str("a.txt")), A(Str("b.dat")), A(Str("c"))}), 1);  // past the last slot
    const uint32_t a = Str("a.txt"), b = Str("b.dat");
    EXPECT_EQ(Call(144, {0, 2, A(a), A(b)}), 0);
    // Both names take six bytes with their terminator, so the overwrite fits. Slot 0 must still
    // load a.txt: its size below is 5, where b.dat would give 6.
    std::memcpy(Arena().Ptr(a), "b.dat", 6);  // the script's strings may change meanwhile
    Call(145, {});
    EXPECT_EQ(Call(148, {0}), 5);
    EXPECT_EQ(Call(148, {1}), 6);
    const uint32_t data = static_cast<uint32_t>(Call(147, {1}));
    ASSERT_NE(data, 0u);
    EXPECT_EQ(Bytes(data, 6), "bravo!");
    EXPECT_EQ(Bytes(static_cast<uint32_t>(Call(147, {0})), 5), "alpha");
    EXPECT_EQ(Call(147, {2}), 0);
    const uint32_t copy = static_cast<uint32_t>(Call(147, {0}));
    EXPECT_NE(Arena().BlockSize(copy), 0u);
    EXPECT_EQ(Call(146, {0, 1}), 0);  // released, none pending
    // A block size of 0 means the arena no longer holds the block, so a script must not keep the
    // address after releasing the slot.
    EXPECT_EQ(Arena().BlockSize(copy), 0u);  // its copy went with it
    EXPECT_EQ(Call(147, {0}), 0);
    EXPECT_EQ(Call(146, {0, 0}), 0);  // count 0 resets
    EXPECT_EQ(gScriptPreloader.GetSlotCount(), 0);
    EXPECT_EQ(Call(145, {}), 0);
}

TEST_F(FolderNatives, ListingByIndex) {
    EXPECT_EQ(Call(149, {0, A(Str("*.*")), 1, 0}), 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 3; ++i) names.push_back(Text(static_cast<uint32_t>(Call(150, {i}))));
    // The index order of a listing is not promised here, so the names are sorted before comparing
    // and a.txt is then searched for by name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.dat", "sub\\"}));
    int32_t aIndex = -1;
    for (int32_t i = 0; i < 3; ++i) {
        if (Text(static_cast<uint32_t>(Call(150, {i}))) == "a.txt") aIndex = i;
    }
    EXPECT_EQ(Call(151, {aIndex}), 5);
    EXPECT_EQ(Call(152, {aIndex}) & 16, 0);
    // Slot 0 is the entry's index and the next seven are addresses for the parts of its time. They
    // start at -1 so that a part left unwritten can be told from a written one.
    std::vector<int32_t> slots{aIndex};
    std::vector<uint32_t> refs;
    for (int i = 0; i < 7; ++i) {
        refs.push_back(Int(-1));
        slots.push_back(A(refs.back()));
    }
    slots[2] = 0;  // the month is not wanted
    EXPECT_EQ(Call(153, slots), 1);
    EXPECT_EQ(Word(refs[0]), 1971);
    EXPECT_EQ(Word(refs[1]), -1);
    // Three entries have indexes 0 to 2, so 3 is the first one past the end. The extra zeros fill
    // the address slots that 153 takes.
    for (uint32_t n : {150u, 151u, 152u, 153u}) EXPECT_EQ(Call(n, {3, 0, 0, 0, 0, 0, 0, 0}), 0) << n;
    EXPECT_EQ(Call(154, {}), 0);
    EXPECT_EQ(Call(150, {0}), 0);
}

TEST_F(FolderNatives, DroppedFilesByIndexAndCount) {
    DiscardThreadQueue();
    HWND window = OpenPlainWindow("Native Drop Test", "d", 0, 0, 0, 64, 64);
    ASSERT_NE(window, nullptr);
    DroppedFileList dropped;
    struct App : FakeAppNativeServices {
        DroppedFileList* list = nullptr;
        HWND window = nullptr;
        DroppedFileList* DroppedFiles() override { return list; }
        void* MainWindow() override { return window; }
    } withDrops;
    withDrops.list = &dropped;
    withDrops.window = window;
    // Index -1 asks for the number of files instead of a name.
    EXPECT_EQ(Call(156, {-1}), 0);
    EXPECT_EQ(Call(155, {1}), 0);
    EXPECT_TRUE(dropped.Accepting());
    HeadlessInput::DropFiles(window, {"/a/one", "/a/two"});
    MSG m;
    // The drop arrives as a window message whose wParam is the drop handle. The test takes it from
    // the queue and hands it to the list itself, as no message loop runs here.
    ASSERT_TRUE(PeekMessageA(&m, window, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    ASSERT_EQ(dropped.OnDropFiles(reinterpret_cast<HDROP>(m.wParam)), 0);
    EXPECT_EQ(Call(156, {-1}), 2);
    const uint32_t first = static_cast<uint32_t>(Call(156, {0}));
    EXPECT_EQ(Text(first), "Z:\\a\\one");
    EXPECT_EQ(Text(static_cast<uint32_t>(Call(156, {1}))), "Z:\\a\\two");
    // Asking for the second name must not reuse the first one's memory, so the first address is
    // read again.
    EXPECT_EQ(Text(first), "Z:\\a\\one");
    EXPECT_EQ(Call(156, {2}), 0);
    EXPECT_EQ(Call(157, {}), 0);
    EXPECT_EQ(Call(156, {-1}), 0);
    EXPECT_EQ(Call(155, {0}), 0);
    EXPECT_FALSE(dropped.Accepting());
    ClosePlainWindow(window, "Native Drop Test");
    // The queue belongs to the thread and not to the test, so it is emptied again for whatever
    // runs next.
    DiscardThreadQueue();
}

}  // namespace
}  // namespace pmk
