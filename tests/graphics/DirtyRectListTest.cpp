/*
 * Exercises DirtyRectList, a ring of disjoint rectangles ordered by top and then left, by adding,
 * inserting, splitting, merging and clearing, and reading the nodes back through Rects, Count,
 * Head and Bounds. Small cases compare against node lists written out by hand. The random cases
 * use two independent models: Coverage paints the nodes into a grid to compare the covered area,
 * and AddRestarting rebuilds the list with a slow walk to compare the exact nodes. Both random
 * tests seed their generator with a constant, so a failure repeats on the next run.
 */
#include "graphics/DirtyRectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace pmk {
namespace {

using Rects = std::vector<Rect>;

// One scenario: rectangles to add in order, the nodes expected after the last add, and the nodes
// expected once Merge has run on that same list. Node order matters, because the vectors are
// compared element by element.
struct Sequence {
    const char* label;
    Rects adds;
    Rects afterAdd;
    Rects afterMerge;
};

TEST(DirtyRectList, SequencesGiveTheseNodes) {
    const Sequence cases[] = {
        {"touching on the right extends", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"stacked stay apart until merged",
         {{0, 0, 10, 10}, {0, 10, 10, 20}},
         {{0, 0, 10, 10}, {0, 10, 10, 20}},
         {{0, 0, 10, 20}}},
        {"contained adds nothing", {{0, 0, 100, 100}, {40, 40, 60, 60}}, {{0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        {"container cuts the first away", {{40, 40, 60, 60}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        {"overlap splits into three",
         {{0, 0, 100, 100}, {50, 50, 150, 150}},
         {{0, 0, 100, 50}, {0, 50, 50, 100}, {50, 50, 150, 150}},
         {{0, 0, 100, 50}, {0, 50, 150, 100}, {50, 100, 150, 150}}},
        {"empty rect changes nothing", {{5, 5, 5, 9}}, {}, {}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.label);
        DirtyRectList list;
        for (const Rect& r : c.adds) list.Add(r);
        EXPECT_EQ(list.Rects(), c.afterAdd);
        EXPECT_EQ(list.Count(), static_cast<int32_t>(c.afterAdd.size()));
        // Merge may change the node count without changing the area. In the overlap case, {50, 50,
        // 150, 150} is cut at y = 100 so that its upper half joins {0, 50, 50, 100} as {0, 50,
        // 150, 100}; three nodes stay three, and the total stays 17500 pixels.
        list.Merge();
        EXPECT_EQ(list.Rects(), c.afterMerge);
        EXPECT_EQ(list.Count(), static_cast<int32_t>(c.afterMerge.size()));
    }
}

// Runs all sixteen ways a rectangle can cover part of a node. Strips above and below the hole take
// the node's full width, while the left and right pieces fill just the rows between them, so the
// expected pieces never overlap and come out in list order.
TEST(DirtyRectList, SplitAroundKeepsThePartsOutside) {
    // n = {10, 10, 20, 20}; each bit puts one side of n inside r.
    const Rect top{10, 10, 20, 12}, bottom{10, 18, 20, 20};
    struct Case {
        int bits;
        Rects parts;
    } cases[] = {
        {0, {top, {10, 12, 12, 18}, {18, 12, 20, 18}, bottom}},
        {1, {top, {10, 12, 12, 20}, {18, 12, 20, 20}}},
        {2, {{10, 10, 12, 18}, {18, 10, 20, 18}, bottom}},
        {3, {{10, 10, 12, 20}, {18, 10, 20, 20}}},
        {4, {top, {10, 12, 12, 18}, bottom}},
        {5, {top, {10, 12, 12, 20}}},
        {6, {{10, 10, 12, 18}, bottom}},
        {7, {{10, 10, 12, 20}}},
        {8, {top, {18, 12, 20, 18}, bottom}},
        {9, {top, {18, 12, 20, 20}}},
        {10, {{18, 10, 20, 18}, bottom}},
        {11, {{18, 10, 20, 20}}},
        {12, {top, bottom}},
        {13, {top}},
        {14, {bottom}},
        {15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Bit 8 moves r past the left side of n, 2 past the top, 4 past the right and 1 past the
        // bottom. For bits = 5, r is {12, 12, 25, 25}, which leaves the top strip and the left
        // column {10, 12, 12, 20}.
        const Rect r{c.bits & 8 ? 5 : 12, c.bits & 2 ? 5 : 12, c.bits & 4 ? 25 : 18, c.bits & 1 ? 25 : 18};
        DirtyRectList list;
        list.InsertSorted({10, 10, 20, 20});
        // Taken before the split, so the check below can tell a node that was shrunk from one that
        // was replaced by an equal one.
        DirtyRectNode* n = list.Head();
        list.SplitAround(n, r);
        EXPECT_EQ(list.Rects(), c.parts);
        // The node survives in place whenever it keeps its top-left corner.
        if (!c.parts.empty() && c.parts[0].left == 10 && c.parts[0].top == 10) {
            EXPECT_EQ(list.Head(), n);
        }
    }
}

TEST(DirtyRectList, InsertSortedJoinsOnlySideBySideTouches) {
    DirtyRectList list;
    list.InsertSorted({0, 0, 10, 10});
    list.InsertSorted({20, 0, 30, 10});
    EXPECT_EQ(list.Count(), 2);
    // Searching forward from the left node, r bridges the two: one node covers all three.
    list.InsertSorted({10, 0, 20, 10});
    EXPECT_EQ(list.Rects(), (Rects{{0, 0, 30, 10}}));

    // Searching backward only the node after r extends.
    DirtyRectList back;
    // The same three rectangles as above, but with the right one first. The covered area is the
    // same and the nodes differ, so the result of InsertSorted depends on insertion order.
    back.InsertSorted({20, 0, 30, 10});
    back.InsertSorted({0, 0, 10, 10});
    back.InsertSorted({10, 0, 20, 10});
    EXPECT_EQ(back.Rects(), (Rects{{0, 0, 10, 10}, {10, 0, 30, 10}}));
    // Below and touching: never merged here.
    list.InsertSorted({0, 10, 30, 20});
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.InsertSorted({3, 3, 3, 30}));
}

// Checks the invariants and returns the covered cells of a 64 x 64 grid.
std::vector<uint8_t> Coverage(const DirtyRectList& list) {
    // Cells are indexed without a range check, so callers must keep coordinates within 0 to 64.
    // The checks are EXPECTs because gtest's fatal ASSERTs need a function returning void.
    std::vector<uint8_t> grid(64 * 64, 0);
    const Rects rects = list.Rects();
    EXPECT_EQ(static_cast<size_t>(list.Count()), rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        EXPECT_FALSE(r.IsEmpty());
        if (i > 0) {
            const Rect& p = rects[i - 1];
            // The comparison is strict, so two nodes with the same top-left corner fail too.
            EXPECT_TRUE(p.top < r.top || (p.top == r.top && p.left < r.left)) << "order at node " << i;
        }
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                EXPECT_EQ(grid[y * 64 + x], 0) << "overlap at " << x << "," << y;
                grid[y * 64 + x] = 1;
            }
    }
    // The nodes form a ring with no null end, so the walk stops on reaching the head again. An
    // empty list has a null head and is skipped.
    if (const DirtyRectNode* h = list.Head()) {
        const DirtyRectNode* n = h;
        do {
            EXPECT_EQ(n->next->prev, n);
            n = n->next;
        } while (n != h);
    }
    return grid;
}

TEST(DirtyRectList, RandomAddsKeepNodesDisjointOrderedAndTheUnion) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        DirtyRectList list;
        std::vector<uint8_t> expected(64 * 64, 0);
        const int adds = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < adds; ++k) {
            const int l = static_cast<int>(rng() % 60), t = static_cast<int>(rng() % 60);
            // Width and height may come out as 0, so empty rectangles are fed in as well; they
            // paint nothing into the expected grid. The right and bottom edges stay at 63 or
            // below, inside the grid.
            const Rect r{l, t, l + static_cast<int>(rng() % (64 - l)), t + static_cast<int>(rng() % (64 - t))};
            list.Add(r);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) expected[y * 64 + x] = 1;
            // Equality catches both lost pixels and extra ones, and checking after each add points
            // at the step that broke.
            ASSERT_EQ(Coverage(list), expected) << "round " << round << " add " << k;
            if (list.Head()) {
                const Rects all = list.Rects();
                for (const Rect& n : all) {
                    EXPECT_LE(list.Bounds().left, n.left);
                    EXPECT_LE(list.Bounds().top, n.top);
                    EXPECT_GE(list.Bounds().right, n.right);
                    EXPECT_GE(list.Bounds().bottom, n.bottom);
                }
            }
        }
        list.Merge();
        ASSERT_EQ(Coverage(list), expected) << "merge in round " << round;
    }
}

// The plain walk: after every cut, start again from the head.
void AddRestarting(DirtyRectList& list, const Rect& r) {
    if (r.IsEmpty()) return;
    DirtyRectNode* n = list.Head();
    // Nodes are sorted by top, so the first one starting at or below r's bottom ends the search.
    while (n && n->top < r.bottom) {
        // A node that holds all of r leaves nothing to add. Nodes are disjoint, so no other node
        // can have been cut before this return.
        if (n->left <= r.left && n->top <= r.top && n->right >= r.right && n->bottom >= r.bottom) return;
        // Strict comparisons leave nodes that merely share an edge with r uncut.
        if (n->left < r.right && r.left < n->right && r.top < n->bottom) {
            list.SplitAround(n, r);
            // The split may have removed or replaced n, so the walk doesn't go on from it. The
            // pieces left over no longer overlap r, which is why restarting comes to an end.
            n = list.Head();
            continue;
        }
        n = n->next == list.Head() ? nullptr : n->next;
    }
    list.InsertSorted(r);
}

// Compares node lists and not just area, so Add must cut and join exactly as the slow walk does.
TEST(DirtyRectList, AddGivesTheNodesOfTheRestartingWalk) {
    // Sprite-sized rects over a screen, many overlapping, as a layer collects them.
    // Merged now and then too: merging leaves the cursor and may leave empty
    // nodes, from which the next add's insert starts.
    std::mt19937 rng(77);
    for (bool merging : {false, true}) {
        for (int round = 0; round < 400; ++round) {
            DirtyRectList fast, plain;
            const int adds = 1 + static_cast<int>(rng() % 48);
            for (int k = 0; k < adds; ++k) {
                const int l = static_cast<int>(rng() % 1000), t = static_cast<int>(rng() % 560);
                const int w = 1 + static_cast<int>(rng() % 160), h = 1 + static_cast<int>(rng() % 160);
                // Clipped to 1024 by 576. The origin stays below 1000 and 560 and the size is at
                // least 1, so r is never empty here.
                const Rect r{l, t, std::min(1024, l + w), std::min(576, t + h)};
                fast.Add(r);
                AddRestarting(plain, r);
                ASSERT_EQ(fast.Rects(), plain.Rects()) << "merging " << merging << " round " << round << " add " << k;
                // Merges after the 8th, 16th and later eighth adds, on both lists, so that they
                // remain comparable.
                if (merging && k % 8 == 7) {
                    fast.Merge();
                    plain.Merge();
                }
            }
        }
    }
}

TEST(DirtyRectList, AddsAfterAMergeStillCutTheTallNodesItStacked) {
    // The merge stacks two 100-row nodes into one of 200 rows; two later adds
    // (inside the bounds, so they walk) leave nodes after it near its top, and
    // the last add meets its lower half.
    DirtyRectList fast, plain;
    const Rect first[] = {{0, 0, 10, 100}, {0, 100, 10, 200}, {300, 0, 310, 5}};
    for (const Rect& r : first) {
        fast.Add(r);
        AddRestarting(plain, r);
    }
    fast.Merge();
    plain.Merge();
    ASSERT_EQ(fast.Rects(), (Rects{{0, 0, 10, 200}, {300, 0, 310, 5}}));
    // The last rectangle cuts {0, 0, 10, 200}, which sits at the head, ahead of the nodes with
    // tops 20 and 40. A node's place in the order tells nothing of how far down it reaches, so a
    // walk can't skip it by its top alone.
    for (const Rect& r : {Rect{100, 20, 110, 30}, Rect{200, 40, 210, 45}, Rect{5, 150, 20, 160}}) {
        fast.Add(r);
        AddRestarting(plain, r);
        ASSERT_EQ(fast.Rects(), plain.Rects()) << r.left << "," << r.top;
    }
}

TEST(DirtyRectList, ClearReturnsNodesAndResets) {
    DirtyRectList list;
    list.Add({0, 0, 4, 4});
    // The pool is global, so the test works from a measured count. The three rectangles lie apart
    // and take one node each: two more adds lower the count by 2, and Clear gives back all three,
    // one above this baseline.
    const size_t freeWithOne = gDirtyRectPool.FreeCount();
    list.Add({10, 10, 14, 14});
    list.Add({20, 20, 24, 24});
    EXPECT_EQ(gDirtyRectPool.FreeCount(), freeWithOne - 2);
    list.Clear();
    EXPECT_EQ(gDirtyRectPool.FreeCount(), freeWithOne + 1);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.BoundsValid());
    list.Add({5, 6, 7, 8});
    // Bounds must start afresh from the new rectangle, not grow from the old union {0, 0, 24, 24}.
    EXPECT_EQ(list.Bounds(), (Rect{5, 6, 7, 8}));
    EXPECT_TRUE(list.BoundsValid());
}

}  // namespace
}  // namespace pmk
