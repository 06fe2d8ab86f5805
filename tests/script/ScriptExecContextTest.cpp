/*
 * Runs small assembled scripts through the execution context and checks the words they leave in
 * script memory, the stack pointer and the way each run ends. A run can return, yield, fault or
 * pause; after a yield or a pause the next Run goes on from the kept position. Natives are played
 * by handlers, some of which start nested runs on the same context and so share its stack and last
 * fault. Step limit and run allowance both count control transfers, but the first ends in a fault
 * and the second in a pause.
 */
#include "script/vm/ScriptExecContext.h"

#include <algorithm>
#include <climits>

#include "tests/script/ScriptTestFixture.h"
#include "tests/support/ScriptTestPrograms.h"

namespace pmk {
namespace {

using namespace testsupport;
constexpr int kReturned = ScriptExecContext::kReturned;
constexpr int kYielded = ScriptExecContext::kYielded;
constexpr int kFaulted = ScriptExecContext::kFaulted;

TEST(ScriptExecContext, ValueInstructionsStoreTheirResult) {
    for (const ValueCase& c : kValueCases) {
        const SobAssembler code = ValueProgram(c);
        LoadedModule m(code);
        // Stops the test at once if a module does not load, as its out word would then say nothing
        // about the instruction.
        ASSERT_EQ(m.LoadResult(), 0) << c.name;
        EXPECT_EQ(m.Run(), kReturned) << c.name;
        EXPECT_EQ(m.Word("out"), c.expected) << c.name;
    }
}

TEST(ScriptExecContext, UnaryInstructions) {
    for (const UnaryCase& c : kUnaryCases) {
        const SobAssembler code = UnaryProgram(c);
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("out"), c.expected) << c.op;
    }
}

TEST(ScriptExecContext, SingleReturnEndsTheModuleAtItsSentinel) {
    const SobAssembler code = ReturnOnlyProgram();
    LoadedModule m(code);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kReturned);
    // The stack grows upwards, so the final return, which pops the sentinel, leaves the pointer
    // one word lower than before the run.
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
}

TEST(ScriptExecContext, ReturnWithValueAtOutermostLevelKeepsTheRegister) {
    const SobAssembler code = ReturnWithValueProgram();
    LoadedModule m(code);
    // Set by hand before the run, so finding 7 afterwards shows that a return which leaves the
    // module does not store a value in the register.
    m.Context().SetReturnValue(7);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Context().ReturnValue(), 7);
}

TEST(ScriptExecContext, YieldResumesAfterItWithTheStackUnchanged) {
    const SobAssembler code = YieldProgram();
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kYielded);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kYielded);
    // x is 123 after the second run and 124 after the third, so each run carries on after the
    // yield that ended the one before.
    EXPECT_EQ(m.Word("x"), 123);
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("x"), 124);
}

TEST(ScriptExecContext, StoredOperandWinsOverTheLinkedOne) {
    const SobAssembler code = StoredOperandProgram();
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("out"), 42);
}

TEST(ScriptExecContext, TableJumpTakesTheIndexedEntry) {
    for (int32_t index = 0; index < 3; ++index) {
        const SobAssembler code = TableJumpProgram(index);
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        // Each index leaves its own value, 10, 11 or 12, so a jump through a neighbouring entry
        // would show.
        EXPECT_EQ(m.Word("out"), 10 + index);
    }
}

TEST(ScriptExecContext, CodeThatChangesWhereItGoes) {
    for (int32_t op : {4, 6, 30}) {
        const SobAssembler code = PatchedTargetProgram(op);
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned) << op;
        EXPECT_EQ(m.Word("first"), 1) << op;
        EXPECT_EQ(m.Word("second"), 1) << op;
    }
    {
        const SobAssembler code = PatchedOperationProgram();
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("out"), 2);
    }
    {
        const SobAssembler code = RunIntoDataProgram();
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("x"), 1);
    }
    {
        const SobAssembler code = JumpIntoOperandProgram();
        LoadedModule m(code);
        EXPECT_EQ(m.Run(), kReturned);
        EXPECT_EQ(m.Word("x"), 0);
    }
}

TEST(ScriptExecContext, CallReturnAndStackSlots) {
    const SobAssembler code = CallReturnProgram();
    LoadedModule m(code);
    const uint32_t sp = m.Context().StackPointer();
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("out"), 15);
    EXPECT_EQ(m.Word("local"), 14);
    EXPECT_EQ(m.Word("local2"), 15);
    // Only the sentinel has gone: whatever the call pushed, return address and stack slots
    // included, was taken off again.
    EXPECT_EQ(m.Context().StackPointer(), sp - 4);
}

TEST(ScriptExecContext, IndirectAndAddressInstructions) {
    const SobAssembler code = IndirectProgram();
    LoadedModule m(code);
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(m.Word("target"), 9);
    EXPECT_EQ(m.Word("viaP"), 9);
    EXPECT_EQ(m.Word("slot8"), 7);
    EXPECT_EQ(m.Word("viaSlot"), 7);
    EXPECT_EQ(m.Word("dec"), 6);
    EXPECT_EQ(m.Word("seven"), 7);  // 27 took it to 6, the taken jump skipped -1, 26 ran
    // The sum comes to StackBase + 8: the instruction stores a full script address, not an offset
    // within the stack.
    EXPECT_EQ(static_cast<uint32_t>(m.Word("slotAddr")), m.Context().StackBase() + 4 + 8 - 4);
}

TEST(ScriptExecContext, FaultsStopTheRunOnTheFaultingInstruction) {
    for (const FaultCase& c : kFaultCases) {
        const SobAssembler code = FaultProgram(c);
        LoadedModule m(code);
        ASSERT_EQ(m.LoadResult(), 0) << c.name;
        EXPECT_EQ(m.Run(), kFaulted) << c.name;
        EXPECT_EQ(m.Context().LastFault(), c.fault) << c.name;
        // Shows that the script got as far as setting its mark, so the fault is not one raised
        // before the first instruction.
        EXPECT_EQ(m.Word("mark"), 1) << c.name;
        // For these two kinds only the fault code is checked; their fault address is not tied to
        // the label bad.
        if (c.fault != ScriptFault::kStackOverflow && c.fault != ScriptFault::kBadAddress) {
            EXPECT_EQ(m.Context().FaultAddress(), m.Address("bad")) << c.name;
        }
    }
}

TEST(ScriptExecContext, NativeCallPassesTheBlockAndStoresTheResultAfterwards) {
    const SobAssembler code = NativeCallProgram();
    LoadedModule m(code);
    m.Runner().Format(7, "is");
    m.Runner().Handle(7, [&](NativeArgs& a) { return NativeCallHandler(m.Runner(), code, a); });
    EXPECT_EQ(m.Run(), kReturned);
    // The trace shows a result of 21, which lands in other while out stays 0. The destination that
    // counts is therefore the one in force once the handler has finished, not the one seen when
    // the call began.
    EXPECT_EQ(m.Word("out"), 0);
    EXPECT_EQ(m.Word("other"), 21);
    EXPECT_EQ(m.Runner().Trace(), "Native_GetAppString(20, \"hello\") -> 21\n");
}

TEST(ScriptExecContext, RunFromInsideANativeGivesBackTheInterruptedPosition) {
    const SobAssembler code = RunFromNativeProgram();
    LoadedModule m(code);
    int nested = -5;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        // The nested run moves the program counter to sub and must put the old one back. Otherwise
        // the outer run could neither store the handler's 3 in r1 nor reach the instruction that
        // sets after.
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
    const SobAssembler code = NestedYieldProgram();
    LoadedModule m(code);
    int nested = -5;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        // A nested run that yields does not get to its own return, so its words are not popped by
        // the script itself. The outer script must still pop its own 55, which needs the stack
        // pointer back where it was before RunEntry.
        nested = a.Vm()->RunEntry(m.Address("sub"));
        return 0;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_EQ(nested, kYielded);
    EXPECT_EQ(m.Word("popped"), 55);
}

TEST(ScriptExecContext, NativeReenteringItsOwnRunIsStoppedLongBeforeTheHostStackEnds) {
    // Each nested run costs host stack; only the script stack bounded it.
    const SobAssembler code = ReenteringProgram();
    LoadedModule m(code);
    int depth = 0, deepest = 0, refused = 0;
    m.Runner().Handle(9, [&](NativeArgs& a) {
        // The handler runs start, which calls native 9 again, so depth grows by one per level
        // until RunEntry refuses to go deeper.
        deepest = std::max(deepest, ++depth);
        const int r = a.Vm()->RunEntry(m.Address("start"));
        if (r == kFaulted) ++refused;
        --depth;
        return r;
    });
    EXPECT_EQ(m.Run(), kReturned);
    EXPECT_LT(deepest, 1000);
    // Only the innermost RunEntry faults. The level above gets kFaulted as an ordinary native
    // result and returns normally, and so do all the levels outside it.
    EXPECT_EQ(refused, 1);
    // The fault code outlives the outer runs that ended in kReturned, so it is the result of Run,
    // not LastFault, that tells whether a run failed.
    EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStackOverflow);
}

TEST(ScriptExecContext, StepLimitCountsControlTransfersAndStopsBeforeTheNextOne) {
    // Three transfers: the call, the callee's return and the final return;
    // the yield and the plain instructions are free.
    const SobAssembler code = StepCountProgram();
    for (uint64_t limit : {0u, 1u, 2u, 3u}) {
        LoadedModule m(code);
        m.Context().SetStepLimit(limit);
        int r = m.Run();
        // Going on after the yield does not refill the limit: the three transfers are counted over
        // both runs, and a limit of 3 ends with none left.
        if (r == kYielded) r = m.Run();
        EXPECT_EQ(r, limit == 3 ? kReturned : kFaulted) << limit;
        EXPECT_EQ(m.Context().StepsLeft(), 0u) << limit;
        EXPECT_EQ(m.Word("x"), limit >= 2 ? 2 : static_cast<int32_t>(limit)) << limit;
        if (limit < 3) {
            EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStepLimit) << limit;
            // Indexed by the limit. With 0 the call at f - 24 is refused and x stays 0. With 1 the
            // call is made, x becomes 1 and the callee's return at f + 8 is refused. With 2 the
            // caller goes on, x becomes 2 and the final return at f - 4 is refused.
            const uint32_t at[] = {m.Address("f") - 24, m.Address("f") + 8, m.Address("f") - 4};
            EXPECT_EQ(m.Context().FaultAddress(), at[limit]) << limit;
        }
    }
    const SobAssembler spin = SpinProgram();
    LoadedModule m(spin);
    m.Context().SetStepLimit(1000);
    EXPECT_EQ(m.Run(), kFaulted);
    EXPECT_EQ(m.Context().LastFault(), ScriptFault::kStepLimit);
    // The refused jump has not been carried out, so the program counter still points at it.
    EXPECT_EQ(m.Context().ProgramCounter(), m.Address("l"));
}

// The game's frame allowance: a script that never yields hands control back
// between transfers, interpreted or translated, and ends as it would have.
TEST(ScriptExecContext, RunAllowancePausesBeforeATransferAndGoesOnNextRun) {
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated);
        const SobAssembler loop = IntegerLoopProgram(100);
        ScriptTestRunner runner;
        ScriptExecContext& context = runner.Host().Context();
        // Turned on before LoadModule so that the module is loaded with translation enabled. Where
        // there is no translator the call gives a nonzero result and the translated round is
        // skipped.
        if (translated && context.SetJitEnabled(true) != 0) continue;
        runner.Add("SCRIPT\\T.SOB", loop.Module());
        ASSERT_EQ(runner.Host().LoadModule("SCRIPT\\T.SOB", nullptr), 0);
        const uint32_t base = runner.Host().GetModuleCodeBase();
        context.SetRunAllowance(7);
        int runs = 0, r;
        while ((r = context.Run()) == ScriptExecContext::kPaused) {
            // Bounds the loop, so a run that pauses without getting further fails the test instead
            // of hanging it.
            ASSERT_LT(++runs, 1000);
            EXPECT_EQ(context.LastFault(), ScriptFault::kNone);
        }
        EXPECT_EQ(r, kReturned);
        // With one jump per round, 100 rounds at 7 transfers a run need at least 14 pauses, so
        // more than 10 shows that the allowance was really applied.
        EXPECT_GT(runs, 10);
        // 4950 is 0 + 1 + ... + 99: no round was lost or repeated at a pause.
        EXPECT_EQ(runner.Host().ReadWord(base + loop.Offset("s")), 4950);
    }
    const SobAssembler spin = SpinProgram();
    LoadedModule m(spin);
    m.Context().SetRunAllowance(1000);
    // Every Run gets the full allowance again, unlike the step limit, which is used up for good.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Run(), ScriptExecContext::kPaused);
        EXPECT_EQ(m.Context().ProgramCounter(), m.Address("l"));
    }
}

// A native that asks for a pause (the game's return to the title, met while the script waits in
// it): the run stops at its next jump, before it can call the native again, with or without a
// frame allowance, and the next run goes on from the jump.
TEST(ScriptExecContext, APauseAskedByANativeStopsTheRunAtItsNextJump) {
    SobAssembler code;
    code.Label("l").Op(5, {NativeRef(9), Val(0), Ref("r")}).Op(6, {Ref("l")}).Data("r", {Val(0)});
    // An allowance of 0 means none is set. 1000 is far more than the few transfers made here, so
    // in both rounds it is the native's request that causes the pause.
    for (uint64_t allowance : {uint64_t{0}, uint64_t{1000}}) {
        SCOPED_TRACE(allowance);
        LoadedModule m(code);
        if (allowance != 0) m.Context().SetRunAllowance(allowance);
        int calls = 0;
        m.Runner().Handle(9, [&](NativeArgs& a) {
            ++calls;
            a.Vm()->Context().PauseAtNextTransfer();
            return 0;
        });
        for (int run = 1; run <= 3; ++run) {
            EXPECT_EQ(m.Run(), ScriptExecContext::kPaused);
            // One call per run also shows that a pause uses up the request. If it stayed in force,
            // the second run would stop at the jump again before reaching the native, and calls
            // would stay at 1.
            EXPECT_EQ(calls, run);
            EXPECT_EQ(m.Context().LastFault(), ScriptFault::kNone);
        }
    }
}

TEST(ScriptExecContext, NoStackFaultsInsteadOfRunning) {
    ScriptArena arena;
    // A bare context with no host and no stack set up: Run must report a fault, and the two stack
    // helpers must return 1 rather than touch script memory.
    ScriptExecContext context(arena, nullptr, nullptr);
    EXPECT_EQ(context.Run(), kFaulted);
    EXPECT_EQ(context.LastFault(), ScriptFault::kNoStack);
    EXPECT_EQ(context.PushSentinel(), 1);
    EXPECT_EQ(context.PopReturn(), 1);
}

TEST(ScriptExecContext, TranslatedModuleRunsAsMachineCode) {
    SobAssembler code;
    code.Op(13, {Val(1), Val(2), Ref("out")}).Op(1).Data("out", {Val(0)});
    ScriptTestRunner runner;
    runner.Add("SCRIPT\\T.SOB", code.Module());
    const int enabled = runner.Host().Context().SetJitEnabled(true);
    ASSERT_EQ(runner.Host().LoadModule("SCRIPT\\T.SOB", nullptr), 0);
    // Holds on every processor, even where enabling gave 2. The flag tells what was asked for, not
    // that machine code exists.
    EXPECT_TRUE(runner.Host().Context().IsJitEnabled());
#if defined(__x86_64__)
    ASSERT_EQ(enabled, 0);
    ASSERT_TRUE(runner.Host().Modules().back()->code);
    // Two instructions, 13 and the return; the data word out is not counted.
    EXPECT_EQ(runner.Host().Modules().back()->code->InstructionCount(), 2u);
#else
    EXPECT_EQ(enabled, 2);
#endif
    // Run is called the same way with or without machine code, and both ways must store 1 + 2 = 3.
    EXPECT_EQ(runner.Host().Context().Run(), kReturned);
    EXPECT_EQ(runner.Host().ReadWord(runner.Host().GetModuleCodeBase() + code.Offset("out")), 3);
}

}  // namespace
}  // namespace pmk
