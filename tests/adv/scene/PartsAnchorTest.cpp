/*
 * Checks the lookup of a numbered record in a raw byte block, which yields the x and y stored with
 * the number, or nothing. The cases vary the stated size against the real length, since the
 * smaller of the two limits the search.
 */
#include "adv/scene/PartsAnchor.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/PartsAnchorBlock.h"

namespace pmk {
namespace {

using testsupport::PartsAnchorBlock;
using testsupport::PartsAnchorRecord;

TEST(PartsAnchor, FindsTheFirstRecordOfTheTableInsideTheBlock) {
    // The number 41 appears twice, so the lookup has to stop at the first match, and its negative
    // x must keep its sign.
    const std::vector<uint8_t> block = PartsAnchorBlock({{40, 10, 20}, {41, -30, 5}, {41, 99, 99}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t table;
        bool found;
        int32_t x, y;
    } cases[] = {
        {"first record", block, 40, true, 10, 20},
        {"first of two with the number", block, 41, true, -30, 5},
        {"missing number", block, 42, false, 0, 0},
        {"empty block", PartsAnchorBlock({}), 40, false, 0, 0},
        // The size counts 4 + one record, so the second lies outside the block.
        {"record beyond the stated size", PartsAnchorBlock({{40, 1, 2}, {41, 3, 4}}, 10), 41, false, 0, 0},
        // A stated size far beyond the data: only whole records inside the data count.
        {"size beyond the data", PartsAnchorBlock({{40, 1, 2}, {41, 3, 4}}, 0x7FFFFFFF), 41, true, 3, 4},
        {"truncated last record", std::vector<uint8_t>(block.begin(), block.end() - 1), 41, true, -30, 5},
        {"size below its own width", PartsAnchorBlock({{40, 1, 2}}, 3), 40, false, 0, 0},
        {"shorter than a header", {1, 10, 0}, 40, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto a = FindPartsAnchor(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.table);
        EXPECT_EQ(a.has_value(), c.found) << c.name;
        // Coordinates are compared only for a record that was expected and found; the zeros in the
        // other cases are fillers.
        if (a && c.found) {
            EXPECT_EQ(a->x, c.x) << c.name;
            EXPECT_EQ(a->y, c.y) << c.name;
        }
    }
    // A null block gives no anchor even with a nonzero length.
    EXPECT_FALSE(FindPartsAnchor(nullptr, 100, 40).has_value());
}

}  // namespace
}  // namespace pmk
