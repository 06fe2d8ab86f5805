// Pixel memory the display server reads in place: found by any span inside it, never by one that
// runs past it, and its id handed to the server's release only once the server was given it. A
// screen-sized block freed comes back, zeroed and still the server's, for the next of its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/core/SharedPixels.h"
#include "tests/support/PageFaults.h"

namespace platform {
namespace {

TEST(SharedPixels, SpansInsideABlockFindItAndOthersDoNot) {
    constexpr size_t kBytes = 64 * 1024;
    uint8_t* memory = AllocateSharedPixels(kBytes);
    if (memory == nullptr) GTEST_SKIP() << "no shared memory on this system";
    EXPECT_TRUE(std::all_of(memory, memory + kBytes, [](uint8_t b) { return b == 0; }));
    memory[kBytes - 1] = 0xAB;  // writable to its last byte

    struct Case {
        const char* name;
        ptrdiff_t offset;
        size_t bytes;
        bool found;
    } cases[] = {
        {"the whole block", 0, kBytes, true},
        {"rows in the middle", 4096, 8192, true},
        {"the last byte", kBytes - 1, 1, true},
        {"running one byte past the end", 4096, kBytes - 4096 + 1, false},
        {"starting at the end", ptrdiff_t(kBytes), 1, false},
        {"before the block", -1, 1, false},
    };
    for (const Case& c : cases) {
        SharedBlock block;
        EXPECT_EQ(FindSharedPixels(memory + c.offset, c.bytes, &block), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(block.base, memory) << c.name;
            EXPECT_EQ(block.size, kBytes) << c.name;
            EXPECT_GE(block.id, 0) << c.name;
        }
    }
    FreeSharedPixels(memory);
    SharedBlock block;
    EXPECT_FALSE(FindSharedPixels(memory, 1, &block)) << "a freed block is still found";
}

TEST(SharedPixels, OnlyBlocksGivenToTheServerComeBackFreed) {
    uint8_t* given = AllocateSharedPixels(4096);
    uint8_t* kept = AllocateSharedPixels(4096);
    if (given == nullptr || kept == nullptr) {
        FreeSharedPixels(given);
        FreeSharedPixels(kept);
        GTEST_SKIP() << "no shared memory on this system";
    }
    TakeFreedSharedIds();
    SharedBlock g, k;
    ASSERT_TRUE(FindSharedPixels(given, 4096, &g));
    ASSERT_TRUE(FindSharedPixels(kept, 4096, &k));
    MarkSharedGiven(g.id);
    FreeSharedPixels(kept);
    EXPECT_TRUE(TakeFreedSharedIds().empty());
    FreeSharedPixels(given);
    EXPECT_EQ(TakeFreedSharedIds(), std::vector<int>{g.id});
    EXPECT_TRUE(TakeFreedSharedIds().empty()) << "an id handed out twice";
    FreeSharedPixels(nullptr);
}

// A 1920x1080 picture's block.
constexpr size_t kScreenBytes = size_t{1920} * 1080 * 4;

TEST(SharedPixels, AScreenSizedBlockMadeAgainIsTheSameMemoryZeroedAndStillTheServers) {
    uint8_t* first = AllocateSharedPixels(kScreenBytes);
    if (first == nullptr) GTEST_SKIP() << "no shared memory on this system";
    TakeFreedSharedIds();
    SharedBlock was;
    ASSERT_TRUE(FindSharedPixels(first, kScreenBytes, &was));
    MarkSharedGiven(was.id);
    std::fill(first, first + kScreenBytes, uint8_t{0xC5});
    FreeSharedPixels(first);
    EXPECT_TRUE(TakeFreedSharedIds().empty()) << "the server was told to let go of a block kept for reuse";

    const long faults = pmk::testsupport::MinorFaultsOfThisThread();
    uint8_t* again = AllocateSharedPixels(kScreenBytes);
    ASSERT_NE(again, nullptr);
    std::fill(again, again + kScreenBytes, uint8_t{0x11});  // drawn whole, as a fade's frame is
    EXPECT_LT(pmk::testsupport::MinorFaultsOfThisThread() - faults, 64) << "fresh pages for a block of a size freed";
    SharedBlock is;
    ASSERT_TRUE(FindSharedPixels(again, kScreenBytes, &is));
    EXPECT_EQ(is.id, was.id);
    EXPECT_EQ(is.base, was.base);
    FreeSharedPixels(again);
    uint8_t* third = AllocateSharedPixels(kScreenBytes);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(std::all_of(third, third + kScreenBytes, [](uint8_t b) { return b == 0; })) << "reads as a fresh block";
    // Still marked given: once it goes for good, the server lets it go.
    FreeSharedPixels(third);
    std::vector<uint8_t*> others;
    for (size_t extra = 1; extra <= 8; ++extra) others.push_back(AllocateSharedPixels(kScreenBytes + extra * 4096));
    for (uint8_t* p : others) FreeSharedPixels(p);
    EXPECT_EQ(TakeFreedSharedIds(), std::vector<int>{was.id}) << "pushed out of the keep by blocks of other sizes";
}

TEST(SharedPixels, BlocksOfChangingSizesKeepNoMoreThanTheBound) {
    // Freed one after another at sizes never asked for again: at most the keep's bound stays
    // attached, the rest is detached as it goes (the memory of the process does not grow).
    std::vector<int> ids;
    for (size_t i = 0; i < 12; ++i) {
        uint8_t* p = AllocateSharedPixels(kScreenBytes / 2 + i * 4096);
        if (p == nullptr) GTEST_SKIP() << "no shared memory on this system";
        SharedBlock b;
        ASSERT_TRUE(FindSharedPixels(p, 1, &b));
        ids.push_back(b.id);
        FreeSharedPixels(p);
    }
    size_t attached = 0;
    for (int id : ids) {
        shmid_ds info{};
        // A block detached everywhere and marked for removal is gone; one still attached here is not.
        if (shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch > 0) ++attached;
    }
    EXPECT_LE(attached, 4u);
    EXPECT_GE(attached, 1u) << "nothing kept";
}

}  // namespace
}  // namespace platform
