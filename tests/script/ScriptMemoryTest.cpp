// The script arena, the handle table and the native argument view.
#include <set>

#include "platform/core/VirtualMemory.h"
#include "script/natives/NativeArgs.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptStringCopy.h"
#include "script/vm/ScriptArena.h"

#include <gtest/gtest.h>

namespace pmk {
namespace {

// Allocate answers 0 when it can't serve a request, as for a block of kLimit bytes, so 0 has to
// stay outside the addresses it hands out.
TEST(ScriptArena, BlocksStayInsideTheWindowAndBelowTheHandleRange) {
    ScriptArena arena;
    ASSERT_TRUE(arena.IsReady());
    const uint32_t a = arena.Allocate(10);
    const uint32_t b = arena.Allocate(3 << 20);  // spans several commit steps
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_GE(a, ScriptArena::kLowest);
    EXPECT_TRUE(arena.Valid(b, 3 << 20));
    arena.Ptr(b)[(3 << 20) - 1] = 1;  // committed to its last byte
    EXPECT_LT(arena.Top(), ScriptArena::kLimit);
    EXPECT_EQ(arena.Allocate(ScriptArena::kLimit), 0u);
}

// A range is valid when all its bytes lie below the top: top - 4 with 4 bytes just fits, top - 3
// runs one byte over, and an empty range at the top is allowed. The check must not add address and
// size in 32 bits: 0xFFFFFFFE + 4 wraps to 2, and a + 0xFFFFFFFF wraps to a - 1, which would look
// like a small end address.
TEST(ScriptArena, WindowChecksAtTheEdges) {
    ScriptArena arena;
    const uint32_t a = arena.Allocate(16);
    const uint32_t top = arena.Top();
    const struct {
        uint32_t address, size;
        bool valid;
    } cases[] = {
        {0, 4, false},          {ScriptArena::kLowest - 1, 4, false},
        {a, 16, true},          {top - 4, 4, true},
        {top - 3, 4, false},    {top, 0, true},
        {top, 1, false},        {0xFFFFFFFE, 4, false},
        {a, 0xFFFFFFFF, false}, {ScriptArena::NativeAddress(0), 4, false},
    };
    for (const auto& c : cases) EXPECT_EQ(arena.Valid(c.address, c.size), c.valid) << std::hex << c.address;
    // The 5 is there to show that a failed read overwrites its output with 0 instead of leaving
    // the caller's old value.
    int32_t v = 5;
    EXPECT_FALSE(arena.Read32(top - 2, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(arena.Write32(0x40000000, 1));
}

// Blocks a and b are neighbours, so once both are free they can serve 64 bytes at a's address,
// which neither could do alone. The 7 written earlier must read as 0 in the reused block. Block c
// is the last one, so freeing it lowers the top and its address stops being valid.
TEST(ScriptArena, FreedBlocksAreReusedInAddressOrderAndZeroed) {
    ScriptArena arena;
    const uint32_t a = arena.Allocate(32), b = arena.Allocate(32), c = arena.Allocate(32);
    arena.Ptr(a)[0] = 7;
    arena.Free(a);
    arena.Free(b);
    EXPECT_EQ(arena.Allocate(64), a);  // the two coalesced
    EXPECT_EQ(arena.Ptr(a)[0], 0);
    const uint32_t top = arena.Top();
    arena.Free(c);
    EXPECT_LT(arena.Top(), top);  // the window shrinks: stale addresses past it fault
    EXPECT_FALSE(arena.Valid(c, 4));
    arena.Free(12345);  // not a block: ignored
    EXPECT_EQ(arena.BlockSize(a), 64u);
}

// End is the top rounded up to a whole page. With 4096-byte pages a top of 5000 gives (5000 +
// 4095) / 4096 = 2 pages, or 8192, and a top of exactly 8192 stays there. The page size is asked
// at run time because it depends on the platform.
TEST(ScriptArena, AccessiblePagesFollowTheTop) {
    ScriptArena arena;
    const uint32_t page = static_cast<uint32_t>(platform::PageSize());
    const uint32_t a = arena.Allocate(16);
    EXPECT_EQ(arena.End(), (arena.Top() + page - 1) / page * page);
    const uint32_t big = arena.Allocate(5 * page);
    EXPECT_EQ(arena.End(), (arena.Top() + page - 1) / page * page);
    arena.Ptr(big)[5 * page - 1] = 1;  // accessible to its last byte
    arena.Free(big);
    // Pages past the shrunk window are given back until allocated again.
    EXPECT_EQ(arena.End(), (arena.Top() + page - 1) / page * page);
    EXPECT_LT(arena.End(), big + 5 * page);
    EXPECT_EQ(arena.Allocate(5 * page), big);
    EXPECT_GE(arena.End(), big + 5 * page);
    EXPECT_NE(a, 0u);
}

// The bound counts the bytes searched, terminator included: "abc" needs 4, so a bound of 3 answers
// -1. Likewise the 40-character string needs 41.
TEST(ScriptArena, StringSearchIsBounded) {
    ScriptArena arena;
    const uint32_t s = arena.CopyString("abc");
    EXPECT_EQ(arena.StringLength(s), 3);
    EXPECT_EQ(arena.StringLength(s, 3), -1);
    const uint32_t top = arena.Top();
    std::memset(arena.Ptr(top - 8), 'x', 8);
    EXPECT_EQ(arena.StringLength(top - 8), -1);  // no NUL before the top
    EXPECT_EQ(arena.StringLength(0), -1);
    // Past the first bytes the search goes on to the bound.
    const std::string longer(40, 'y');
    const uint32_t l = arena.CopyString(longer.c_str());
    EXPECT_EQ(arena.StringLength(l), 40);
    EXPECT_EQ(arena.StringLength(l, 40), -1);
    EXPECT_EQ(arena.StringLength(l, 41), 40);
    // From offset 30 the terminator is 10 bytes away, beyond the 5 allowed.
    EXPECT_EQ(arena.StringLength(l + 30, 5), -1);
}

// A handle stands for one object under one type: asking again gives the same number, and resolving
// it as another type gives null. Revoking x kills its handle for good, even when x itself is
// registered again. A null object gets handle 0.
TEST(ScriptHandleTable, SameObjectSameHandleUntilRevoked) {
    ScriptHandleTable table;
    int x = 0, y = 0;
    const int32_t hx = table.HandleOf(&x);
    EXPECT_EQ(table.HandleOf(&x), hx);
    const int32_t hy = table.HandleOf(&y);
    EXPECT_NE(hx, hy);
    EXPECT_EQ(table.Resolve<int>(hx), &x);
    EXPECT_EQ(table.Resolve<long>(hx), nullptr);  // another family
    table.Revoke(&x);
    EXPECT_EQ(table.Resolve<int>(hx), nullptr);  // stale
    const int32_t again = table.HandleOf(&x);
    EXPECT_NE(again, hx);  // the slot's generation moved on
    EXPECT_EQ(table.Resolve<int>(again), &x);
    EXPECT_EQ(table.HandleOf<int>(nullptr), 0);
}

TEST(ScriptHandleTable, ForgedHandlesResolveToNothing) {
    ScriptHandleTable table;
    int x = 0;
    const int32_t h = table.HandleOf(&x);
    // Besides small and extreme numbers, this alters a live handle by one, by a single bit and by
    // its sign. A near miss must not resolve to x.
    for (int32_t forged : {0, 1, 2, -1, -2, 0xFFFF, 0x10000, h + 1, h ^ (1 << 20), h | INT32_MIN, 0x7FFFFFFF})
        EXPECT_EQ(table.Resolve<int>(forged), nullptr) << std::hex << forged;
}

// A script value may be a small code, an arena address or a handle, all in 32 bits. Keeping
// handles positive, above 0xFFFF and at or above kLimit lets a native tell them apart by value
// alone.
TEST(ScriptHandleTable, HandlesAreDistinctFromSmallCodesAndArenaAddresses) {
    ScriptHandleTable table;
    std::vector<int> objects(2000);
    std::set<int32_t> seen;
    for (int& o : objects) {
        const int32_t h = table.HandleOf(&o);
        EXPECT_GT(h, 0xFFFF);
        EXPECT_GE(static_cast<uint32_t>(h), ScriptArena::kLimit);
        seen.insert(h);
    }
    EXPECT_EQ(seen.size(), objects.size());
    // A revoked slot is reused lowest first, so the same run gives the same handles.
    ScriptHandleTable other;
    for (size_t i = 0; i < 3; ++i) other.HandleOf(&objects[i]);
    // After Clear the numbering starts over: the first three handles equal those of a fresh table,
    // generation included.
    table.Clear();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(table.HandleOf(&objects[i]), other.HandleOf(&objects[i]));
}

// The loop revokes x once for every value the generation can hold, kGenerationMask + 1 times. If
// the slot were used again after that, its generation would repeat and the very first handle would
// resolve once more, so y has to get another index.
TEST(ScriptHandleTable, AWrappedSlotIsRetired) {
    ScriptHandleTable table;
    int x = 0, y = 0;
    const int32_t first = table.HandleOf(&x);
    for (uint32_t i = 0; i <= ScriptHandleTable::kGenerationMask; ++i) {
        table.HandleOf(&x);
        table.Revoke(&x);
    }
    EXPECT_EQ(table.Resolve<int>(first), nullptr);
    EXPECT_NE(table.HandleOf(&y) & ScriptHandleTable::kIndexMask, first & ScriptHandleTable::kIndexMask);
}

// An empty type that gives the handle table a family apart from int.
struct Thing {};

TEST(NativeArgs, ChecksEveryAddressItIsGiven) {
    ScriptArena arena;
    const uint32_t text = arena.CopyString("name");
    const uint32_t var = arena.Allocate(4);
    const uint32_t block = arena.Allocate(32);
    Thing thing;
    const int32_t handle = ScriptHandles().HandleOf(&thing);
    // One slot per kind of argument: a number, a string, a variable, none, an address past the
    // arena, a handle and the omitted mark. The 7 slots take 28 of the block's 32 bytes.
    const int32_t slots[] = {-5, static_cast<int32_t>(text), static_cast<int32_t>(var), 0, 0x3FFFFF00, handle, 0xFFFF};
    std::memcpy(arena.Ptr(block), slots, sizeof slots);

    NativeArgs args(arena, block, nullptr, 0);
    EXPECT_EQ(args.i32(0), -5);
    EXPECT_STREQ(args.str(1), "name");
    ScriptRef r = args.ref(2);
    ASSERT_TRUE(r);
    r.Set(99);
    EXPECT_EQ(r.Get(), 99);
    EXPECT_EQ(args.str(3), nullptr);  // 0 means none, not a fault
    EXPECT_FALSE(args.ref(3));
    EXPECT_NE(args.buf(2, 4), nullptr);
    EXPECT_EQ(args.handle<Thing>(5), &thing);
    // Asking for the wrong family answers null without a fault, as the Faulted check below
    // confirms.
    EXPECT_EQ(args.handle<int>(5), nullptr);
    EXPECT_TRUE(args.Omitted(6));
    EXPECT_FALSE(args.Faulted());

    // Each case both returns its empty value and raises the fault. Slot 1 << 28 lies 1 << 30 bytes
    // past the block, far outside memory.
    const struct {
        const char* name;
        bool (*use)(NativeArgs&);
    } bad[] = {
        {"string outside memory", [](NativeArgs& a) { return a.str(4) == nullptr; }},
        {"reference outside memory", [](NativeArgs& a) { return !a.ref(4); }},
        {"buffer longer than memory", [](NativeArgs& a) { return a.buf(2, 0x100000) == nullptr; }},
        {"slot before the block", [](NativeArgs& a) { return a.i32(-1) == 0; }},
        {"slot past memory", [](NativeArgs& a) { return a.i32(1 << 28) == 0; }},
    };
    for (const auto& c : bad) {
        // A fresh view per case, so that a fault raised by one case can't make the next one pass.
        NativeArgs fresh(arena, block, nullptr, 0);
        EXPECT_TRUE(c.use(fresh)) << c.name;
        EXPECT_TRUE(fresh.Faulted()) << c.name;
    }
    // The table behind ScriptHandles is shared and thing is a local, so its handle must be revoked
    // before the test ends. The revoked handle then serves as the stale case.
    ScriptHandles().Revoke(&thing);
    NativeArgs after(arena, block, nullptr, 0);
    EXPECT_EQ(after.handle<Thing>(5), nullptr);  // stale: the no-object path, not a fault
    EXPECT_FALSE(after.Faulted());
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

// The inner scope ends the copy's life while the arena is still there to take the block back.
// Getting the first address again from Allocate shows that the replaced, cleared and last texts
// were all freed; a leaked block at that address would push the new one elsewhere.
TEST(ScriptStringCopy, FollowsItsSourceAndDiesWithIt) {
    ScriptArena arena;
    uint32_t first;
    {
        ScriptStringCopy copy;
        first = copy.Set(arena, "hello");
        ASSERT_NE(first, 0u);
        EXPECT_STREQ(reinterpret_cast<const char*>(arena.Ptr(first)), "hello");
        EXPECT_EQ(copy.Set(arena, "hello"), first);  // unchanged text keeps its address
        const uint32_t second = copy.Set(arena, "a longer text than before");
        EXPECT_STREQ(reinterpret_cast<const char*>(arena.Ptr(second)), "a longer text than before");
        EXPECT_EQ(copy.Set(arena, nullptr), 0u);
        EXPECT_EQ(copy.Address(), 0u);
        copy.Set(arena, "last");
    }
    EXPECT_EQ(arena.Allocate(16), first);  // every copy was given back
}

}  // namespace
}  // namespace pmk
