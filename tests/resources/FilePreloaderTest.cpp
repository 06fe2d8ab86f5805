/*
 * Drives a FilePreloader over a file source kept in memory and checks its range checks, slot
 * states, paths, waiting and reset. The fixture installs HoldingSource as the global file source,
 * so the preloader's reads arrive in its ReadWholeFile, where a held name blocks until the test
 * lets it go. Tests that need a batch in progress keep to one order: Hold before QueueFiles,
 * WaitHolding to know that the read has begun, then the checks, then Let.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FileSource.h"
#include "resources/FilePreloader.h"

namespace {

using namespace pmk;

// A file source with named contents in memory that can hold a read of a
// chosen name on its calling thread until the test lets it go, as a slow
// archive would. It records every path asked for.
class HoldingSource : public FileSource {
public:
    // Reads look in here under the lock, but tests fill it without one, so it may be changed only
    // while no batch runs.
    std::map<std::string, std::string> files;

    void Hold(const std::string& name) {
        std::lock_guard lock(mutex_);
        held_.insert(name);
    }
    // Wakes all waiters, because reads and WaitHolding wait on the same condition variable.
    void Let(const std::string& name) {
        std::lock_guard lock(mutex_);
        held_.erase(name);
        changed_.notify_all();
    }
    // Waits until a read of name is being held.
    void WaitHolding(const std::string& name) {
        // The name has to be on hold before the batch is queued. Otherwise the read may come and
        // go before this looks, and the wait would not end.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_.count(name) != 0; });
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    int Finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    // Announces the read first and then waits, which gives up the lock so that the test can call
    // Let or Asked meanwhile. The rest runs under the lock, including alloc, which therefore must
    // not call back into this source. A read counts as finished even when the file does not exist
    // (3) or the block is refused (8).
    int ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc, void* context, char*) override {
        std::unique_lock lock(mutex_);
        asked_.emplace_back(name);
        holding_.insert(name);
        changed_.notify_all();
        changed_.wait(lock, [&] { return held_.count(name) == 0; });
        holding_.erase(name);
        ++finished_;
        auto it = files.find(name);
        if (it == files.end()) return 3;
        void* block = alloc(static_cast<uint32_t>(it->second.size()), context, nullptr);
        if (!block) return 8;
        std::memcpy(block, it->second.data(), it->second.size());
        return 0;
    }
    // This and the calls below answer 3 like a file that does not exist, so only ReadWholeFile can
    // deliver data.
    StreamBase* OpenFile(const char*, char*, int* error, bool) override {
        *error = 3;
        return nullptr;
    }
    int FindFile(char*, const char*, platform::WIN32_FIND_DATAA*) override { return 3; }
    int ExtractArchiveEntry(int, int, const char*, AllocBlockFunc, FreeBlockFunc, void*, char*) override { return 3; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_;
    std::multiset<std::string> holding_;
    std::vector<std::string> asked_;
    int finished_ = 0;
};

// Slot data carries its length separately and need not end in a null, so the text is built from
// pointer and size. A slot without data gives "<null>", which keeps failure messages readable.
std::string SlotText(FilePreloader& p, uint16_t slot) {
    auto* data = static_cast<const char*>(p.GetSlotData(slot));
    return data ? std::string(data, p.GetSlotSize(slot)) : std::string("<null>");
}

class FilePreloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        source.files = {{"a.bin", "alpha"}, {"b.bin", "bravo!"}, {"c.bin", "charlie"}, {"d.bin", "d"}};
        gFileSource = &source;
    }
    void TearDown() override {
        // Has to come first: a batch may still be reading through gFileSource, and Reset waits for
        // that read before the pointer is cleared.
        preloader.Reset();
        gFileSource = nullptr;
    }
    // Declared before the preloader and so destroyed after it, which keeps the source alive for as
    // long as the preloader exists.
    HoldingSource source;
    FilePreloader preloader;
};

TEST_F(FilePreloaderTest, QueueRangeIsCheckedWithoutWrapping) {
    const char* names[] = {"a.bin", "b.bin", "c.bin", "d.bin"};
    EXPECT_EQ(preloader.QueueFiles(0, 1, names), 1) << "no slots";
    ASSERT_EQ(preloader.SetSlotCount(4), 0);
    struct Case {
        uint16_t first;
        uint16_t count;
        int result;
    } cases[] = {
        {2, 3, 1},                                           // last slot 4 of 0..3
        {1, 3, 0},     {0, 0, 1}, {0, 4, 0}, {65535, 2, 1},  // 65535 + 2 - 1 is 0 in 16 bits
        {3, 65535, 1}, {3, 1, 0},
    };
    for (const auto& c : cases) {
        // Accepted cases start a batch, so each is waited for; otherwise the next case could be
        // refused with 2 for a running batch and not judged by its range.
        EXPECT_EQ(preloader.QueueFiles(c.first, c.count, names), c.result) << c.first << "+" << c.count;
        preloader.WaitIdle();
    }
    // Names are counted from the start of the batch and not by slot: the last case puts names[0]
    // into slot 3, over the "d" that the case with four files had loaded there.
    EXPECT_EQ(SlotText(preloader, 3), "alpha");
}

TEST_F(FilePreloaderTest, LoadsSlotsAndMissingFileLeavesSlotEmpty) {
    ASSERT_EQ(preloader.SetSlotCount(3), 0);
    const char* names[] = {"b.bin", "missing.bin"};
    // The first name goes to slot 1 and the second to slot 2, while slot 0 stays unused.
    ASSERT_EQ(preloader.QueueFiles(1, 2, names), 0);
    preloader.WaitIdle();  // the batch may be over already: then false
    EXPECT_EQ(SlotText(preloader, 1), "bravo!");
    EXPECT_EQ(preloader.GetSlotSize(1), 6u);
    EXPECT_EQ(preloader.GetSlotData(2), nullptr);
    EXPECT_EQ(preloader.GetSlotSize(2), 0u);
    EXPECT_EQ(preloader.ReleaseSlots(0, 3), 0) << "nothing pending after the batch";
    // Slot 3 is one past the last of three, and gives null and size 0 just as an empty slot does.
    EXPECT_EQ(preloader.GetSlotData(3), nullptr);
    EXPECT_EQ(preloader.GetSlotSize(3), 0u);
}

TEST_F(FilePreloaderTest, WaitIdleWithoutBatchReturnsFalse) {
    EXPECT_FALSE(preloader.WaitIdle());
    ASSERT_EQ(preloader.SetSlotCount(2), 0);
    EXPECT_FALSE(preloader.WaitIdle());
    EXPECT_EQ(preloader.ReleaseSlots(0, 2), 0);
    preloader.Reset();
    // Without any slots the result is -1, which tells this apart from the 0 for slots with nothing
    // pending.
    EXPECT_EQ(preloader.ReleaseSlots(0, 2), -1);
    EXPECT_EQ(preloader.GetSlotCount(), 0);
}

TEST_F(FilePreloaderTest, QueueWhileBatchRunsIsRefusedUntilIdle) {
    ASSERT_EQ(preloader.SetSlotCount(2), 0);
    const char* names[] = {"a.bin", "b.bin"};
    source.Hold("a.bin");
    ASSERT_EQ(preloader.QueueFiles(0, 2, names), 0);
    source.WaitHolding("a.bin");
    // Code 2 means that a batch is still running, where a bad range gives 1. The held read makes
    // sure that this is so at this point.
    EXPECT_EQ(preloader.QueueFiles(0, 2, names), 2);
    EXPECT_EQ(preloader.GetSlotData(0), nullptr) << "pending";
    source.Let("a.bin");
    preloader.WaitIdle();  // the batch may be over already: then false
    EXPECT_EQ(preloader.QueueFiles(0, 2, names), 0);
    preloader.WaitIdle();  // the batch may be over already: then false
    EXPECT_EQ(SlotText(preloader, 0), "alpha");
}

TEST_F(FilePreloaderTest, ReleaseCountsPendingSlotsAndClosesTheOthers) {
    ASSERT_EQ(preloader.SetSlotCount(3), 0);
    const char* names[] = {"a.bin", "b.bin", "c.bin"};
    source.Hold("c.bin");
    ASSERT_EQ(preloader.QueueFiles(0, 3, names), 0);
    source.WaitHolding("c.bin");  // slots 0 and 1 are loaded by now
    EXPECT_EQ(SlotText(preloader, 1), "bravo!");
    // Slot 2 is the one still pending. Releasing does not cancel it, so its file arrives after
    // all, as the check after the wait shows.
    EXPECT_EQ(preloader.ReleaseSlots(0, 3), 1);
    EXPECT_EQ(preloader.GetSlotData(0), nullptr);
    EXPECT_EQ(preloader.GetSlotData(1), nullptr);
    source.Let("c.bin");
    preloader.WaitIdle();  // the batch may be over already: then false
    EXPECT_EQ(SlotText(preloader, 2), "charlie");
    // The range is cut at the last slot here, whereas QueueFiles refuses one that goes past it.
    EXPECT_EQ(preloader.ReleaseSlots(2, 65535), 0) << "the range stops at the last slot";
    EXPECT_EQ(preloader.GetSlotData(2), nullptr);
}

TEST_F(FilePreloaderTest, BaseFolderIsJoinedWithABackslash) {
    struct Case {
        const char* folder;
        const char* name;
        std::string path;
    } cases[] = {
        {"Z:\\data/", "a.bin", "Z:\\data\\a.bin"},
        {"Z:\\data\\", "a.bin", "Z:\\data\\a.bin"},
        {"data", "a.bin", "data\\a.bin"},
        {"\x95\x5C", "a.bin", "\x95\x5C\\a.bin"},  // a trail byte 0x5C is no separator
        {"d", "a-much-longer-name-than-the-folder.bin", "d\\a-much-longer-name-than-the-folder.bin"},
        {nullptr, "a.bin", "a.bin"},
    };
    ASSERT_EQ(preloader.SetSlotCount(1), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(preloader.SetBaseFolder(c.folder), 0);
        const char* names[] = {c.name};
        ASSERT_EQ(preloader.QueueFiles(0, 1, names), 0);
        preloader.WaitIdle();
        EXPECT_EQ(source.Asked().back(), c.path);
    }
    preloader.SetBaseFolder("Z:\\x");
    ASSERT_EQ(preloader.SetSlotCount(2), 0) << "the folder stays over a new slot count";
    // The short name follows a long one to show that nothing of the longer path is left behind in
    // the next.
    const char* names[] = {"long-name-number-one.bin", "b"};
    ASSERT_EQ(preloader.QueueFiles(0, 2, names), 0);
    preloader.WaitIdle();
    // Files are read in slot order, so the last two paths belong to this batch.
    auto asked = source.Asked();
    EXPECT_EQ(asked[asked.size() - 2], "Z:\\x\\long-name-number-one.bin");
    EXPECT_EQ(asked.back(), "Z:\\x\\b");
}

TEST_F(FilePreloaderTest, ResetDuringABatchWaitsForTheReadInHandAndLeavesNoSlots) {
    ASSERT_EQ(preloader.SetSlotCount(4), 0);
    const char* names[] = {"a.bin", "b.bin", "c.bin", "d.bin"};
    source.Hold("a.bin");
    ASSERT_EQ(preloader.QueueFiles(0, 4, names), 0);
    source.WaitHolding("a.bin");
    // Reset waits for the held read, so on the test's own thread it would never get to Let. Either
    // of the two may come first, so one to four reads can finish, and the check below asks for at
    // least one.
    std::thread owner([&] { preloader.Reset(); });
    source.Let("a.bin");
    owner.join();
    EXPECT_GE(source.Finished(), 1) << "the read in hand ran to its end";
    // Each read is recorded on entry and counted at its end, so equal numbers mean that none is
    // still under way.
    EXPECT_EQ(source.Finished(), static_cast<int>(source.Asked().size())) << "no read outlives the reset";
    EXPECT_EQ(preloader.GetSlotCount(), 0);
    EXPECT_EQ(preloader.GetSlotData(0), nullptr);
    EXPECT_EQ(preloader.ReleaseSlots(0, 4), -1);
}

TEST_F(FilePreloaderTest, SlotsSeenLoadedHoldTheirWholeFile) {
    // The owner polls while the loader fills; a slot it sees without its
    // pending flag must be complete (this is the case for the thread checker).
    constexpr uint16_t kSlots = 64;
    std::vector<std::string> names;
    for (uint16_t i = 0; i < kSlots; ++i) {
        names.push_back("f" + std::to_string(i));
        // Length and letter both follow from the index, so a slot that is cut short or holds
        // another file is noticed: f27 is 127 times 'b'.
        source.files[names.back()] = std::string(100 + i, static_cast<char>('a' + i % 26));
    }
    std::vector<const char*> pointers;
    // The pointers are taken only once names is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (const auto& n : names) pointers.push_back(n.c_str());
    ASSERT_EQ(preloader.SetSlotCount(kSlots), 0);
    ASSERT_EQ(preloader.QueueFiles(0, kSlots, pointers.data()), 0);
    std::vector<bool> seen(kSlots, false);
    // Polls without waiting, since WaitIdle would hide the moment this test is about. A pending
    // slot gives null and is tried again, and the loop ends once each slot has been seen loaded.
    for (int seenCount = 0; seenCount < kSlots;) {
        for (uint16_t i = 0; i < kSlots; ++i) {
            if (seen[i] || !preloader.GetSlotData(i)) continue;
            EXPECT_EQ(SlotText(preloader, i), source.files.at(names[i]));
            seen[i] = true;
            ++seenCount;
        }
    }
    preloader.WaitIdle();
}

}  // namespace
