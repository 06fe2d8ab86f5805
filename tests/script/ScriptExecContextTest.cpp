#include "script/vm/ScriptExecContext.h"

#include <algorithm>
#include <climits>

#include "tests/script/ScriptTestFixture.h"

namespace pmk {
namespace {

using namespace testsupport;
constexpr int kReturned = ScriptExecContext::kReturned;
constexpr int kYielded = ScriptExecContext::kYielded;
constexpr int kFaulted = ScriptExecContext::kFaulted;

struct ValueCase {
    const char* name;
    int32_t op;
    int32_t a, b;
    int32_t expected;
};

// Every value/value/dst instruction, including the wrap-around and sign cases.
const ValueCase kValueCases[] = {
    {"add", 13, 2, 3, 5},
    {"add wraps", 13, INT_MAX, 1, INT_MIN},
    {"sub", 14, 2, 5, -3},
    {"sub wraps", 14, INT_MIN, 1, INT_MAX},
    {"mul low bits", 15, 0x10000, 0x10001, 0x10000},
    {"mul signed", 15, -7, 6, -42},
    {"div towards zero", 16, -7, 3, -2},
    {"rem sign of a", 17, -7, 3, -1},
    {"mod made positive", 18, -7, 3, 2},
    {"mod positive stays", 18, 7, 3, 1},
    {"mod negative divisor", 18, 7, -3, 1},
    {"and", 19, 0x0FF0, 0x00FF, 0x00F0},
    {"or", 20, 0x0F00, 0x00F0, 0x0FF0},
    {"xor", 21, 0x0FF0, 0x00FF, 0x0F0F},
    {"shr keeps sign, count mod 32", 24, -8, 33, -4},
    {"shr", 24, 256, 4, 16},
    {"shl count mod 32", 25, 1, 35, 8},
    {"shl drops high bits", 25, INT_MIN, 1, 0},
    {"less", 41, -1, 0, 1},
    {"less equal false", 42, 1, 0, 0},
    {"less equal", 42, 3, 3, 1},
    {"greater", 43, 0, -1, 1},
    {"greater equal false", 44, -2, -1, 0},
    {"equal", 45, 4, 4, 1},
    {"not equal", 46, 4, 4, 0},
};

TEST(ScriptExecContext, ValueInstructionsStoreTheirResult) {
    for (const ValueCase& c : kValueCases) {
        SobAssembler code;
        code.Op(c.op, {Val(c.a), Val(c.b), Ref("out")}).Op(1).Data("out", {Val(0x5A5A5A5A)});
        LoadedModule m(code);
        ASSERT_EQ(m.LoadResult(), 0) << c.name;
        EXPECT_EQ(m.Run(), kReturned) << c.name;
        EXPECT_EQ(m.Word("out"), c.expected) << c.name;
    }
}

TEST(ScriptExecContext, UnaryInstructions) {
    const struct { int32_t op, a, expected; } cases[] = {
        {22, 0x0F0F0F0F, static_cast<int32_t>(0xF0F0F0F0)}, {23, 0, 1}, {23, 5, 0}};
    for (const auto& c : cases) {
        SobAssembler code;
        code.Op(c.op, {Val(c.a), Ref("out")}).Op(1).Data("out", {Val(77)});
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("out"), c.expected) << c.op;
    }
}

TEST(ScriptExecContext, SingleReturnEndsTheModuleAtItsSentinel) {
    SobAssembler code;
    code.Op(1);
    LoadedModule m(code);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
}

TEST(ScriptExecContext, ReturnWithValueAtOutermostLevelKeepsTheRegister) {
    SobAssembler code;
    code.Op(2, {Val(99)});
    LoadedModule m(code);
    m.Context().SetReturnValue(7);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Context().ReturnValue(), 7);
}

TEST(ScriptExecContext, YieldResumesAfterItWithTheStackUnchanged) {
    SobAssembler code;
    code.Op(8, {Val(123)})
        .Op(0)
        .Op(10, {Ref("x")})
        .Op(0)
        .Op(26, {Ref("x")})
        .Op(1)
        .Data("x", {Val(0)});
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kYielded);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kYielded);
    EXPECT_EQ(m.Word("x"), 123);
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("x"), 124);
}

TEST(ScriptExecContext, StoredOperandWinsOverTheLinkedOne) {
    SobAssembler code;
    code.Op(31, {Val(40), Ref("a")})          // store into the add's first operand
        .Op(32, {Ref("two"), Ref("b")})       // copy into its second
        .Op(13, {Named(Val(1), "a"), Named(Val(1), "b"), Ref("out")})
        .Op(1)
        .Data("two", {Val(2)})
        .Data("out", {Val(0)});
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("out"), 42);
}

TEST(ScriptExecContext, TableJumpTakesTheIndexedEntry) {
    for (int32_t index = 0; index < 3; ++index) {
        SobAssembler code;
        code.TableJump(Val(index), {"t0", "t1", "t2"})
            .Label("t0").Op(31, {Val(10), Ref("out")}).Op(1)
            .Label("t1").Op(31, {Val(11), Ref("out")}).Op(1)
            .Label("t2").Op(31, {Val(12), Ref("out")}).Op(1)
            .Data("out", {Val(0)});
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("out"), 10 + index);
    }
}

TEST(ScriptExecContext, CallReturnAndStackSlots) {
    // f(x) = x * 3 with x passed on the stack; the caller keeps a local across the call.
    SobAssembler fixed;
    fixed.Op(11, {Val(4)})
        .Op(34, {Val(14), Val(4)})
        .Op(9, {Ref("arg")})
        .Op(4, {Ref("f")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("out")})
        .Op(35, {Val(4), Ref("local")})
        .Op(28, {Val(4)})
        .Op(35, {Val(4), Ref("local2")})
        .Op(12, {Val(4)})
        .Op(1)
        .Label("f")
        .Op(35, {Val(8), Ref("x2")})
        .Op(15, {Named(Val(0), "x2"), Val(3), Ref("rv")})
        .Op(2, {Named(Val(0), "rv")})
        .Data("arg", {Val(5)})
        .Data("out", {Val(0)})
        .Data("local", {Val(0)})
        .Data("local2", {Val(0)});
    LoadedModule m(fixed);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("out"), 15);
    EXPECT_EQ(m.Word("local"), 14);
    EXPECT_EQ(m.Word("local2"), 15);
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
}

TEST(ScriptExecContext, IndirectAndAddressInstructions) {
    SobAssembler code;
    code.Op(11, {Val(8)})
        .Op(33, {Val(9), Ref("p")})             // *p = 9 (p holds &target)
        .Op(39, {Ref("p"), Ref("viaP")})        // viaP = *p
        .Op(40, {Val(4), Ref("slotAddr")})      // slotAddr = &slot4
        .Op(36, {Ref("seven"), Val(4)})         // slot4 = 7
        .Op(37, {Val(4), Val(8)})               // slot8 = slot4
        .Op(35, {Val(8), Ref("slot8")})
        .Op(32, {Ref("slotAddr"), Ref("ptrSlot")})
        .Op(36, {Ref("ptrSlot"), Val(8)})       // slot8 = &slot4
        .Op(38, {Val(8), Ref("viaSlot")})       // viaSlot = *slot8 = 7
        .Op(29, {Val(4)})
        .Op(35, {Val(4), Ref("dec")})
        .Op(27, {Ref("seven")})
        .Op(30, {Val(0), Ref("skip")})
        .Op(31, {Val(-1), Ref("seven")})
        .Label("skip")
        .Op(30, {Val(1), Ref("end")})
        .Op(26, {Ref("seven")})
        .Label("end")
        .Op(12, {Val(8)})
        .Op(1)
        .Data("p", {Ref("target")})
        .Data("target", {Val(0)})
        .Data("viaP", {Val(0)})
        .Data("slotAddr", {Val(0)})
        .Data("seven", {Val(7)})
        .Data("slot8", {Val(0)})
        .Data("ptrSlot", {Val(0)})
        .Data("viaSlot", {Val(0)})
        .Data("dec", {Val(0)});
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("target"), 9);
    EXPECT_EQ(m.Word("viaP"), 9);
    EXPECT_EQ(m.Word("slot8"), 7);
    EXPECT_EQ(m.Word("viaSlot"), 7);
    EXPECT_EQ(m.Word("dec"), 6);
    EXPECT_EQ(m.Word("seven"), 7);  // 27 took it to 6, the taken jump skipped -1, 26 ran
    EXPECT_EQ(static_cast<uint32_t>(m.Word("slotAddr")), m.Context().StackBase() + 4 + 8 - 4);
}

struct FaultCase {
    const char* name;
    ScriptFault fault;
    void (*build)(SobAssembler&);
};

const FaultCase kFaultCases[] = {
    {"opcode 47", ScriptFault::kBadOpcode, [](SobAssembler& c) { c.Op(47); }},
    {"opcode -1", ScriptFault::kBadOpcode, [](SobAssembler& c) { c.Op(-1); }},
    {"table index past the table", ScriptFault::kBadTableIndex,
     [](SobAssembler& c) { c.TableJump(Val(2), {"a", "a"}).Label("a").Op(1); }},
    {"negative table index", ScriptFault::kBadTableIndex,
     [](SobAssembler& c) { c.TableJump(Val(-1), {"a"}).Label("a").Op(1); }},
    {"pop below the stack", ScriptFault::kStackUnderflow,
     [](SobAssembler& c) { c.Op(10, {Ref("x")}).Label("bad").Op(10, {Ref("x")}).Op(1).Data("x", {Val(0)}); }},
    {"release below the stack", ScriptFault::kStackUnderflow, [](SobAssembler& c) { c.Op(12, {Val(8)}); }},
    {"reserve past the stack", ScriptFault::kStackOverflow, [](SobAssembler& c) { c.Op(11, {Val(0x10000)}); }},
    {"push forever", ScriptFault::kStackOverflow,
     [](SobAssembler& c) { c.Label("l").Op(8, {Val(1)}).Op(6, {Ref("l")}); }},
    {"recurse forever", ScriptFault::kStackOverflow, [](SobAssembler& c) { c.Label("l").Op(4, {Ref("l")}); }},
    {"divide by zero", ScriptFault::kDivideByZero, [](SobAssembler& c) { c.Op(16, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)}); }},
    {"remainder by zero", ScriptFault::kDivideByZero, [](SobAssembler& c) { c.Op(17, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)}); }},
    {"modulo by zero", ScriptFault::kDivideByZero, [](SobAssembler& c) { c.Op(18, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)}); }},
    {"INT_MIN / -1", ScriptFault::kDivideOverflow,
     [](SobAssembler& c) { c.Op(16, {Val(INT_MIN), Val(-1), Ref("x")}).Data("x", {Val(0)}); }},
    {"INT_MIN % -1", ScriptFault::kDivideOverflow,
     [](SobAssembler& c) { c.Op(17, {Val(INT_MIN), Val(-1), Ref("x")}).Data("x", {Val(0)}); }},
    {"store to null", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(31, {Val(1), Val(0)}); }},
    {"store into the handle range", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(31, {Val(1), Val(0x40000000)}); }},
    {"read the last word of memory", ScriptFault::kBadAddress,
     [](SobAssembler& c) { c.Op(32, {Val(-4), Ref("x")}).Data("x", {Val(0)}); }},
    {"read across the top", ScriptFault::kBadAddress,
     [](SobAssembler& c) { c.Op(32, {Val(-2), Ref("x")}).Data("x", {Val(0)}); }},
    {"store through a wild pointer", ScriptFault::kBadAddress,
     [](SobAssembler& c) { c.Op(33, {Val(1), Ref("p")}).Data("p", {Val(0x3FFFFFF0)}); }},
    {"jump to null", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(6, {Val(0)}); }},
    {"stack slot far below", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(28, {Val(0x7FFFFFF0)}); }},
    {"run off the image end", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(6, {Val(0x30000000)}); }},
    {"call a data address as a native", ScriptFault::kBadNative,
     [](SobAssembler& c) { c.Op(5, {Ref("x"), Val(0), Ref("x")}).Data("x", {Val(0)}); }},
    {"call a native past the table", ScriptFault::kBadNative,
     [](SobAssembler& c) { c.Op(5, {Val(static_cast<int32_t>(ScriptArena::NativeAddress(5000))), Val(0), Ref("x")}).Data("x", {Val(0)}); }},
    {"native reads a wild argument block", ScriptFault::kBadNativeArgument,
     [](SobAssembler& c) { c.Op(5, {NativeRef(0), Val(0x3FFFFF00), Ref("x")}).Data("x", {Val(0)}); }},
    {"native given a wild string", ScriptFault::kBadNativeArgument,
     [](SobAssembler& c) { c.Op(5, {NativeRef(1), Ref("args"), Ref("x")}).Data("args", {Val(0x20)}).Data("x", {Val(0)}); }},
};

TEST(ScriptExecContext, FaultsStopTheRunOnTheFaultingInstruction) {
    for (const FaultCase& c : kFaultCases) {
        SobAssembler code;
        code.Op(31, {Val(1), Ref("mark")});
        code.Label("bad");  // a case may move it to a later instruction
        c.build(code);
        code.Data("mark", {Val(0)});
        LoadedModule m(code);
        ASSERT_EQ(m.LoadResult(), 0) << c.name;
        EXPECT_EQ(m.Run(), kFaulted) << c.name;
        EXPECT_EQ(m.Context().LastFault(), c.fault) << c.name;
        EXPECT_EQ(m.Word("mark"), 1) << c.name;
        if (c.fault != ScriptFault::kStackOverflow && c.fault != ScriptFault::kBadAddress) {
            EXPECT_EQ(m.Context().FaultAddress(), m.Address("bad")) << c.name;
        }
    }
}

TEST(ScriptExecContext, NativeCallPassesTheBlockAndStoresTheResultAfterwards) {
    SobAssembler code;
    code.Op(5, {NativeRef(7), Ref("args"), Named(Ref("out"), "dst")})
        .Op(1)
        .Data("args", {Val(20), Ref("text")})
        .String("text", "hello")
        .Data("out", {Val(0)})
        .Data("other", {Val(0)});
    LoadedModule m(code);
    m.Runner().Format(7, "is");
    m.Runner().Handle(7, [&](NativeArgs& a) {
        // The native may redirect the destination: it is read after the call.
        m.SetWord("dst", static_cast<int32_t>(m.Address("other")));
        return a.i32(0) + 1;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("out"), 0);
    EXPECT_EQ(m.Word("other"), 21);
    EXPECT_EQ(m.Runner().Trace(), "Native_GetAppString(20, \"hello\") -> 21\n");
}

TEST(ScriptExecContext, RunFromInsideANativeGivesBackTheInterruptedPosition) {
    SobAssembler code;
    code.Op(5, {NativeRef(9), Val(0), Ref("r1")})
        .Op(26, {Ref("after")})
        .Op(1)
        .Label("sub")
        .Op(26, {Ref("inner")})
        .Op(1)
        .Data("r1", {Val(0)})
        .Data("after", {Val(0)})
        .Data("inner", {Val(0)});
    LoadedModule m(code);
    int nested = -5;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        nested = a.Vm()->RunEntry(m.Address("sub"));
        return 3;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(nested, kReturned);
    EXPECT_EQ(m.Word("inner"), 1);
    EXPECT_EQ(m.Word("r1"), 3);
    EXPECT_EQ(m.Word("after"), 1);
}

TEST(ScriptExecContext, NestedRunThatYieldsLeavesTheOuterStackIntact) {
    SobAssembler code;
    code.Op(8, {Val(55)})
        .Op(5, {NativeRef(9), Val(0), Ref("r1")})
        .Op(10, {Ref("popped")})
        .Op(1)
        .Label("sub")
        .Op(8, {Val(1)})
        .Op(0)
        .Data("r1", {Val(0)})
        .Data("popped", {Val(0)});
    LoadedModule m(code);
    int nested = -5;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        nested = a.Vm()->RunEntry(m.Address("sub"));
        return 0;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(nested, kYielded);
    EXPECT_EQ(m.Word("popped"), 55);
}

TEST(ScriptExecContext, NativeReenteringItsOwnRunIsStoppedLongBeforeTheHostStackEnds) {
    // Each nested run costs host stack; only the script stack bounded it.
    SobAssembler code;
    code.Label("start").Op(5, {NativeRef(9), Val(0), Ref("r")}).Op(1).Data("r", {Val(0)});
    LoadedModule m(code);
    int depth = 0, deepest = 0, refused = 0;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        deepest = std::max(deepest, ++depth);
        const int r = a.Vm()->RunEntry(m.Address("start"));
        if (r == kFaulted) ++refused;
        --depth;
        return r;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_LT(deepest, 1000);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStackOverflow);
}

TEST(ScriptExecContext, StepLimitCountsControlTransfersAndStopsBeforeTheNextOne) {
    // Three transfers: the call, the callee's return and the final return;
    // the yield and the plain instructions are free.
    SobAssembler code;
    code.Op(4, {Ref("f")}).Op(0).Op(26, {Ref("x")}).Op(1).Label("f").Op(26, {Ref("x")}).Op(1).Data("x", {Val(0)});
    for (uint64_t limit : {0u, 1u, 2u, 3u}) {
        LoadedModule m(code);
        m.Context().SetStepLimit(limit);
        int r = m.Run();
        if (r == kYielded) r = m.Run();
        EXPECT_EQ(r, limit == 3 ? kReturned : kFaulted) << limit;
        EXPECT_EQ(m.Context().StepsLeft(), 0u) << limit;
        EXPECT_EQ(m.Word("x"), limit >= 2 ? 2 : static_cast<int32_t>(limit)) << limit;
        if (limit < 3) {
            EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStepLimit) << limit;
            const uint32_t at[] = {m.Address("f") - 24, m.Address("f") + 8, m.Address("f") - 4};
            EXPECT_EQ(m.Context().FaultAddress(), at[limit]) << limit;
        }
    }
    SobAssembler spin;
    spin.Label("l").Op(6, {Ref("l")});
    LoadedModule m(spin);
    m.Context().SetStepLimit(1000);
    EXPECT_EQ(m.Run(), kFaulted);
    EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStepLimit);
    EXPECT_EQ(m.Context().ProgramCounter(), m.Address("l"));
}

TEST(ScriptExecContext, NoStackFaultsInsteadOfRunning) {
    ScriptArena arena;
    ScriptExecContext context(arena, nullptr, nullptr);
    EXPECT_EQ(context.Run(), kFaulted);
    EXPECT_EQ(context.LastFault(), ScriptFault::kNoStack);
    EXPECT_EQ(context.PushSentinel(), 1);
    EXPECT_EQ(context.PopReturn(), 1);
}

TEST(ScriptExecContext, JitFlagIsKeptAndCodeStillInterprets) {
    SobAssembler code;
    code.Op(13, {Val(1), Val(2), Ref("out")}).Op(1).Data("out", {Val(0)});
    ScriptTestRunner runner;
    runner.Add("SCRIPT\\T.SOB", code.Module());
    ASSERT_EQ(runner.Host().Context().SetJitEnabled(true), 0);
    ASSERT_EQ(runner.Host().LoadModule("SCRIPT\\T.SOB", nullptr), 0);
    EXPECT_TRUE(runner.Host().Context().IsJitEnabled());
    ASSERT_TRUE(runner.Host().Modules().back()->code);
    EXPECT_EQ(runner.Host().Modules().back()->code->InstructionCount(), 2u);
    EXPECT_EQ(runner.Host().Context().Run(), kReturned);
    EXPECT_EQ(runner.Host().ReadWord(runner.Host().GetModuleCodeBase() + code.Offset("out")), 3);
}

}  // namespace
}  // namespace pmk
