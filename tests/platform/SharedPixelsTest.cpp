// Pixel memory the display server reads in place: found by any span inside it, never by one that
// runs past it, and its id handed to the server's release only once the server was given it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/SharedPixels.h"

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

}  // namespace
}  // namespace platform
