// Freed blocks wait for the next block of their length, newest first, and the keep stays within
// its count and bytes: what no longer fits, oldest first, goes back through the release.
#include "platform/core/BlockKeep.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// The release callback is a plain function, so what it saw is kept here, and each test clears it
// before use.
std::vector<void*> gReleased;

void Record(const BlockKeep::Block& block) { gReleased.push_back(block.start); }

TEST(BlockKeep, TakesOnlyAKeptBlockOfTheSameLengthNewestFirst) {
    gReleased.clear();
    // The keep is given addresses and stated lengths, so one byte per block is enough to tell them
    // apart.
    char memory[4];
    // At most three blocks and 300 bytes. The three blocks below come to 250 bytes, so nothing is
    // released here.
    BlockKeep keep(3, 300, &Record);
    keep.Keep({&memory[0], 100, 7});
    keep.Keep({&memory[1], 50});
    keep.Keep({&memory[2], 100, -3});
    EXPECT_EQ(keep.Take(60).start, nullptr) << "a block of another length";
    const BlockKeep::Block newest = keep.Take(100);
    EXPECT_EQ(newest.start, &memory[2]);
    EXPECT_EQ(newest.tag, -3) << "the owner's word comes back with it";
    EXPECT_EQ(keep.Take(100).start, &memory[0]);
    EXPECT_EQ(keep.Take(100).start, nullptr) << "a block taken twice";
    EXPECT_EQ(keep.Count(), 1u);
    EXPECT_EQ(keep.Bytes(), 50u);
    EXPECT_TRUE(gReleased.empty());
    keep.Keep({nullptr, 10});
    EXPECT_EQ(keep.Count(), 1u) << "null kept";
}

TEST(BlockKeep, StaysWithinItsBoundReleasingTheOldestFirst) {
    struct Case {
        const char* name;
        std::vector<size_t> kept;       // lengths, in order
        std::vector<size_t> released;   // indexes into kept, in order
        size_t count, bytes;            // what stays
    } cases[] = {
        {"within the bound", {100, 100}, {}, 2, 200},
        {"one past the count", {10, 20, 30, 40}, {0}, 3, 90},
        {"past the bytes", {200, 50, 100}, {0}, 2, 150},
        {"one larger than the bound goes at once", {50, 400}, {1}, 1, 50},
        {"a large one pushes out several", {100, 100, 50, 250}, {0, 1}, 2, 300},
        {"sizes changing all the time", {60, 70, 80, 90, 100, 110, 120}, {0, 1, 2, 3, 4}, 2, 230},
    };
    // Traced for the changing sizes: 60, 70 and 80 fit; 90, 100 and 110 each push out one by
    // count, leaving 80 + 90 + 100 and then 90 + 100 + 110, exactly 300. Adding 120 drops 90 by
    // count, but 330 bytes remain, so 100 goes as well and 230 stay. The 400 block is released
    // itself and leaves the older 50 in place.
    for (const Case& c : cases) {
        gReleased.clear();
        std::vector<char> memory(c.kept.size());
        {
            BlockKeep keep(3, 300, &Record);
            for (size_t i = 0; i < c.kept.size(); ++i) keep.Keep({&memory[i], c.kept[i]});
            std::vector<void*> expected;
            for (size_t i : c.released) expected.push_back(&memory[i]);
            EXPECT_EQ(gReleased, expected) << c.name;
            EXPECT_EQ(keep.Count(), c.count) << c.name;
            EXPECT_EQ(keep.Bytes(), c.bytes) << c.name;
            // Emptied so that the next check counts only what Clear releases.
            gReleased.clear();
            keep.Clear();
            EXPECT_EQ(gReleased.size(), c.count) << c.name;
            EXPECT_EQ(keep.Count(), 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace platform
