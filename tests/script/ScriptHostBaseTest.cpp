/*
 * Runs small generated script modules through the script host and checks what RunUntilRequest
 * reports, which native calls were traced and what is left on the module and script stacks. A
 * module with mark n calls native 3 with n, makes its request, and calls it again with 1000 + n
 * once it goes on, so the trace shows the order in which callers and callees ran. Scripts are
 * added to a runner first, then loaded by name, then run. Call depth and the pending request are
 * globals, so they are read beside the host and not through it.
 */
#include "script/host/ScriptHostBase.h"

#include "script/host/NativeTable.h"
#include "tests/script/ScriptTestFixture.h"
#include "tests/support/ScriptTestPrograms.h"

namespace pmk {
namespace {

using namespace testsupport;

std::vector<uint8_t> Module(const HostModuleSource& s) { return HostModule(s).Module(); }

// Native 3 is given its one-integer format before a module runs, because the expected traces spell
// out that argument.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { runner.Format(3, "i"); }
    void Add(const std::string& name, const HostModuleSource& s) { runner.Add("SCRIPT\\" + name + ".SOB", Module(s)); }
    // EXPECT is used for the load because a gtest ASSERT can't be used in a function that returns
    // a value. A failed load is therefore reported and the run still goes ahead.
    int Start() {
        EXPECT_EQ(runner.Host().LoadScript("MAIN", nullptr), 0);
        return runner.Host().RunUntilRequest();
    }
    ScriptTestRunner runner;
};

// MAIN marks 1, SUB marks 2 and 1002, then MAIN resumes with 1001, all inside one RunUntilRequest.
// The unload hook records the module count at the moment it is told: 2 means SUB was still loaded
// beside MAIN.
TEST_F(HostTest, CallRunsTheCalleeAndResumesTheCallerInOneStep) {
    Add("MAIN", {1, 0, "SUB", true});
    Add("SUB", {2});
    EXPECT_EQ(Start(), ScriptHostBase::kEnded);
    EXPECT_EQ(runner.Trace(),
              "Native_SetWindowSwitch(1) -> 0\n"
              "Native_SetWindowSwitch(2) -> 0\n"
              "Native_SetWindowSwitch(1002) -> 0\n"
              "Native_SetWindowSwitch(1001) -> 0\n");
    EXPECT_EQ(gScriptCallDepth, 0);
    EXPECT_EQ(runner.Host().Modules().size(), 1u);
    EXPECT_EQ(runner.Hooks().unloads, std::vector<size_t>{2}) << "told while the callee is still there";
}

// Unlike a call, a jump lets MAIN finish with 1001 before NEXT marks 2, and the count of 1 in the
// hook shows MAIN leaving before NEXT is added. The stack pointer is taken before the first load,
// so sp + 4 leaves room for one word and shows that nothing of MAIN remains.
TEST_F(HostTest, JumpReplacesTheModule) {
    Add("MAIN", {1, 1, "NEXT"});
    Add("NEXT", {2, -1, "", false, false});
    const uint32_t sp = runner.Host().Context().StackPointer();
    EXPECT_EQ(Start(), ScriptHostBase::kWaiting);
    EXPECT_EQ(runner.Host().Modules().size(), 1u);
    EXPECT_EQ(runner.Hooks().unloads, std::vector<size_t>{1}) << "told before the jumping module goes";
    EXPECT_EQ(runner.Host().Context().StackPointer(), sp + 4);  // the new module's sentinel only
    EXPECT_EQ(runner.Host().RunUntilRequest(), ScriptHostBase::kEnded);
    EXPECT_EQ(runner.Trace(),
              "Native_SetWindowSwitch(1) -> 0\n"
              "Native_SetWindowSwitch(1001) -> 0\n"
              "Native_SetWindowSwitch(2) -> 0\n"
              "Native_SetWindowSwitch(1002) -> 0\n");
}

// SUB asks for the end while MAIN is still waiting for it. Nothing is unwound: the depth stays at
// 1, the request stays set, and neither script gets to its later mark.
TEST_F(HostTest, EndStopsAtOnceWhateverTheDepth) {
    Add("MAIN", {1, 0, "SUB", true});
    Add("SUB", {2, 2, "", true});
    EXPECT_EQ(Start(), ScriptHostBase::kEnded);
    EXPECT_EQ(gScriptCallDepth, 1);
    EXPECT_EQ(gScriptRequest, 3);  // kept: the game is ending
}

// MAIN calls M0, each of M0 to M4 calls the next, and M5 returns. That makes 1 + 6 = 7 modules at
// the deepest point, sampled by the native handler since the host is back to one module when the
// run ends. The marks climb from 0 to 15 and come back as 1015 down to 1000.
TEST_F(HostTest, NestedCallsReturnThroughOnePopEach) {
    for (int i = 0; i < 5; ++i) Add("M" + std::to_string(i), {10 + i, 0, "M" + std::to_string(i + 1), true});
    Add("M5", {15});
    runner.Add("SCRIPT\\MAIN.SOB", Module({0, 0, "M0", true}));
    size_t deepest = 0;
    runner.Handle(3, [&](NativeArgs&) {
        deepest = std::max(deepest, runner.Host().Modules().size());
        return 0;
    });
    EXPECT_EQ(Start(), ScriptHostBase::kEnded);
    EXPECT_EQ(deepest, 7u);
    EXPECT_EQ(runner.Host().Modules().size(), 1u);
    EXPECT_EQ(gScriptCallDepth, 0);
    std::string expected;
    for (int mark : {0, 10, 11, 12, 13, 14, 15, 1015, 1014, 1013, 1012, 1011, 1010, 1000})
        expected += "Native_SetWindowSwitch(" + std::to_string(mark) + ") -> 0\n";
    EXPECT_EQ(runner.Trace(), expected);
}

// MAIN calls itself, so every call loads one more copy until the host refuses. The depth stays at
// the limit, as the calls already made are not unwound, but the refused request is cleared.
TEST_F(HostTest, RecursiveCallsStopAtTheDepthLimit) {
    Add("MAIN", {1, 0, "MAIN", true});
    EXPECT_EQ(Start(), ScriptHostBase::kCallFailed);
    EXPECT_EQ(gScriptCallDepth, ScriptHostBase::kMaxCallDepth);
    EXPECT_EQ(gScriptRequest, 0);
}

// A call has to be followed by a yield, so the caller can be resumed, and a jump by a return,
// since its module is replaced. Both mismatches end as kBadScript.
TEST_F(HostTest, RequestsOutOfTurnAreABadScript) {
    Add("MAIN", {1, 1, "SUB", true});  // jump, then yield
    Add("SUB", {2});
    EXPECT_EQ(Start(), ScriptHostBase::kBadScript);

    ScriptTestRunner other;
    other.Add("SCRIPT\\MAIN.SOB", Module({1, 0, "SUB", false}));  // call, then return
    other.Add("SCRIPT\\SUB.SOB", Module({2}));
    ASSERT_EQ(other.Host().LoadScript("MAIN", nullptr), 0);
    EXPECT_EQ(other.Host().RunUntilRequest(), ScriptHostBase::kBadScript);
}

TEST_F(HostTest, FailedJumpAndCallTargets) {
    Add("MAIN", {1, 1, "MISSING"});
    EXPECT_EQ(Start(), ScriptHostBase::kJumpFailed);

    ScriptTestRunner other;
    other.Format(3, "i");
    other.Add("SCRIPT\\MAIN.SOB", Module({1, 0, "MISSING", true}));
    ScriptHostBase& h = other.Host();
    ASSERT_EQ(h.LoadScript("MAIN", nullptr), 0);
    // Taken after the load, so it already counts what MAIN itself put on the stack; the failed
    // call has to bring the pointer back to exactly this value.
    const uint32_t sp = h.Context().StackPointer();
    EXPECT_EQ(h.RunUntilRequest(), ScriptHostBase::kCallFailed);
    EXPECT_EQ(gScriptCallDepth, 0);
    EXPECT_EQ(h.Context().StackPointer(), sp);
    // The caller's resume address is back: the next step goes on after its yield.
    EXPECT_EQ(h.RunUntilRequest(), ScriptHostBase::kEnded);
    EXPECT_NE(other.Trace().find("(1001)"), std::string::npos);
}

TEST_F(HostTest, AFaultIsABadScript) {
    SobAssembler a;
    // The operands 1 and 0 make this a division by zero, with x as the place for the result.
    a.Op(16, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)});
    runner.Add("SCRIPT\\MAIN.SOB", a.Module());
    EXPECT_EQ(Start(), ScriptHostBase::kBadScript);
    EXPECT_EQ(runner.Host().Context().LastFault(), ScriptFault::kDivideByZero);
}

// The limit is checked at 52 and 53 bytes. The 300-byte name is first cut to 259 bytes for the
// global buffer, which is still above 52, so the load behind the call fails and the cut name can
// be read afterwards.
TEST_F(HostTest, ScriptNamesLongerThan52BytesAreRefused) {
    const std::string longest(52, 'A'), tooLong(53, 'A');
    Add(longest, {1});
    Add(tooLong, {1});
    EXPECT_EQ(runner.Host().LoadScript(longest.c_str(), nullptr), 0);
    EXPECT_EQ(runner.Host().LoadScript(tooLong.c_str(), nullptr), 1);

    // A 300-byte name from a script is cut for the pending name and refused.
    Add("MAIN", {1, 0, std::string(300, 'B'), true});
    EXPECT_EQ(runner.Host().LoadScript("MAIN", nullptr), 0);
    EXPECT_EQ(runner.Host().RunUntilRequest(), ScriptHostBase::kCallFailed);
    EXPECT_EQ(std::string(gScriptRequestName), std::string(259, 'B'));
}

TEST_F(HostTest, ResetFreesModulesAboveTheLibraryAndSetsTheBootFlag) {
    SobAssembler lib;
    lib.Op(1);
    runner.Add("SCRIPT\\FUNC_LIB.SOB", lib.Library());
    Add("MAIN", {1, 0, "SUB", true});
    Add("SUB", {2, -1, "", true});
    ASSERT_EQ(runner.Load(), 0);
    ScriptHostBase& h = runner.Host();
    EXPECT_EQ(h.RunUntilRequest(), ScriptHostBase::kWaiting);
    // The library, MAIN and the SUB it called.
    EXPECT_EQ(h.Modules().size(), 3u);
    h.ResetScript(7);
    EXPECT_EQ(runner.Hooks().resets, std::vector<size_t>{3}) << "told before any module goes";
    EXPECT_TRUE(runner.Hooks().unloads.empty()) << "the modules are freed, not returned from";
    EXPECT_EQ(h.Modules().size(), 1u);
    EXPECT_TRUE(h.Modules().back()->isLibrary);
    EXPECT_EQ(h.ScriptBootFlag(), 7);
    // Symbol 1 is ScriptBootFlg, so the flag set by the reset is also what a script would read
    // from arena memory.
    EXPECT_EQ(h.ReadWord(h.HostSymbols()[1].address), 7);
    EXPECT_EQ(h.Context().StackPointer(), h.Context().StackBase());
    EXPECT_EQ(gScriptCallDepth, 0);
}

// The order matters to code that picks a symbol by index, as the reset test does with symbol 1.
TEST_F(HostTest, HostSymbolsAreArenaWordsInRegistrationOrder) {
    const auto& symbols = runner.Host().HostSymbols();
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].name, "retTgsExp");
    EXPECT_EQ(symbols[1].name, "ScriptBootFlg");
    EXPECT_EQ(symbols[2].name, "retAppProc");
    runner.Host().SetRetAppProc(12);
    EXPECT_EQ(runner.Host().ReadWord(symbols[2].address), 12);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

using namespace testsupport;

TEST(ScriptTestRunner, MainScriptLoadsLinksAndRunsFramesWithNatives) {
    // Two frames: each calls native 170 with a counter variable and a string
    // from the library's constants, then waits for the next frame.
    const RunnerProgramFiles program = RunnerProgram();
    ScriptTestRunner runner;
    for (const auto& [path, bytes] : program.files) runner.Add(path, bytes);
    runner.Add("SCRIPT\\MAIN.SOB", program.main.Module());
    runner.Format(170, "is");
    runner.Handle(170, [&](NativeArgs& a) {
        ScriptRef counter = a.ref(0);
        // The results 0 and 10 in the trace mean that the counter was 0 in the first frame and 1
        // in the second. A reference that did not resolve would show up as -1.
        return counter ? counter.Get() * 10 : -1;
    });
    ASSERT_EQ(runner.Load(), 0);
    EXPECT_EQ(runner.Run(), ScriptHostBase::kEnded);
    const std::string name = NativeEntry(170).name;
    // The reference is traced as the address of its cell, which depends on where the arena put the
    // variable, so the expected text is built from the live binding instead of a fixed number.
    EXPECT_EQ(runner.Trace(), name + "(" + std::to_string(runner.Host().LiveVariables().bindings[0].cell) +
                                  ", \"こんにちは\") -> 0\nyield\n" + name + "(" +
                                  std::to_string(runner.Host().LiveVariables().bindings[0].cell) +
                                  ", \"こんにちは\") -> 10\nyield\nresult 0\n");
}

}  // namespace
}  // namespace pmk
