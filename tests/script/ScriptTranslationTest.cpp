// Translated code against the interpreter: every script test program runs
// once with translation off and once with it on, and everything a script or
// the host can observe must come out the same.
#include <gtest/gtest.h>

#include <cstring>

#include "script/host/ScriptHostBase.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "tests/support/ScriptTestPrograms.h"

namespace pmk {
namespace {

using namespace testsupport;

// Holds what one run leaves behind, in a form that can still be compared once its runner is gone.
// The last two members are not compared between the runs: they show whether translation took
// place.
struct Outcome {
    int loaded = -1;
    std::string trace;
    uint32_t pc = 0, sp = 0;
    int32_t ret = 0;
    ScriptFault fault = ScriptFault::kNone;
    uint32_t faultPc = 0;
    uint64_t steps = 0;
    int32_t request = 0, callDepth = 0;
    std::vector<std::vector<uint8_t>> modules;  // images, operation words as they were before translation
    std::vector<uint8_t> stack, variables;
    std::vector<int32_t> hostSymbols;
    size_t translatedModules = 0;
    bool mainTranslated = false;
};

// Copies the bytes out, since the arena belongs to a runner that is gone once RunOnce returns.
std::vector<uint8_t> Bytes(const ScriptArena& arena, uint32_t address, uint32_t size) {
    const uint8_t* p = arena.Ptr(address);
    return std::vector<uint8_t>(p, p + size);
}

// Uses a new runner for each call, so nothing carries over inside the host from the interpreted to
// the translated run. A program that fails to load is not run, but its state is still recorded and
// compared.
Outcome RunOnce(const ScriptProgram& program, bool translate) {
    ScriptTestRunner runner;
    ScriptHostBase& host = runner.Host();
    if (translate) {
        EXPECT_EQ(host.Context().SetJitEnabled(true), 0);
    }
    for (const auto& [path, bytes] : program.files) runner.Add(path, bytes);
    runner.Add("SCRIPT\\MAIN.SOB", program.main.Module());
    Outcome o;
    o.loaded = runner.Load();
    if (o.loaded == 0) {
        // Read before any frame runs, while the main module is still the last in the list.
        o.mainTranslated = host.Modules().back()->code != nullptr;
        if (program.prepare) program.prepare(runner, program);
        runner.Run(program.frames);
    }
    const ScriptExecContext& ctx = host.Context();
    o.trace = runner.Trace();
    o.pc = ctx.ProgramCounter();
    o.sp = ctx.StackPointer();
    o.ret = ctx.ReturnValue();
    o.fault = ctx.LastFault();
    o.faultPc = ctx.FaultAddress();
    o.steps = ctx.StepsLeft();
    // These two are globals and not part of the host, so they are taken before the next run can
    // change them.
    o.request = gScriptRequest;
    o.callDepth = gScriptCallDepth;
    const ScriptArena& arena = host.Arena();
    for (const auto& m : host.Modules()) {
        std::vector<uint8_t> image = Bytes(arena, m->image, m->imageSize);
        // Translation changes operation words in the image. Putting the original opcodes back into
        // the copy lets it be compared byte for byte with the interpreted run, and any other
        // difference still shows.
        if (m->code) {
            ++o.translatedModules;
            // The bound leaves out a last word that is not whole: with an instruction length of 10
            // the loop visits 0 and 4 and stops at 8.
            for (uint32_t at = 0; at + 4 <= m->instructionLength; at += 4) {
                uint32_t word;
                std::memcpy(&word, image.data() + at, 4);
                // The lookup goes by the address in script memory, not by the offset in the copy.
                // A negative answer means there is nothing to put back.
                const int op = m->code->OpcodeAt(m->image + at, word);
                if (op >= 0) std::memcpy(image.data() + at, &op, 4);
            }
        }
        o.modules.push_back(std::move(image));
    }
    // Takes the whole stack area and not just the part in use, so values left behind by pops count
    // too.
    o.stack = Bytes(arena, ctx.StackBase(), ctx.StackEnd() - ctx.StackBase());
    if (host.LiveVariables().present)
        o.variables = Bytes(arena, host.LiveVariables().data, host.LiveVariables().dataSize);
    for (const HostSymbol& s : host.HostSymbols()) o.hostSymbols.push_back(host.ReadWord(s.address));
    return o;
}

TEST(ScriptTranslation, EveryTestProgramBehavesAlikeTranslatedAndInterpreted) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "translation is built for x86-64 only";
#endif
    const std::vector<ScriptProgram> programs = AllScriptPrograms();
    for (const ScriptProgram& p : programs) {
        SCOPED_TRACE(p.name);
        const Outcome a = RunOnce(p, false);
        const Outcome b = RunOnce(p, true);
        EXPECT_EQ(a.loaded, b.loaded);
        EXPECT_EQ(a.trace, b.trace);
        EXPECT_EQ(a.pc, b.pc);
        EXPECT_EQ(a.sp, b.sp);
        EXPECT_EQ(a.ret, b.ret);
        EXPECT_EQ(a.fault, b.fault);
        EXPECT_EQ(a.faultPc, b.faultPc);
        EXPECT_EQ(a.steps, b.steps);
        EXPECT_EQ(a.request, b.request);
        EXPECT_EQ(a.callDepth, b.callDepth);
        EXPECT_EQ(a.modules, b.modules);
        EXPECT_EQ(a.stack, b.stack);
        EXPECT_EQ(a.variables, b.variables);
        EXPECT_EQ(a.hostSymbols, b.hostSymbols);
        // If the first run were translated as well, the comparisons above would set translated
        // code against itself.
        EXPECT_EQ(a.translatedModules, 0u);
        // Only a module holding an opcode no translation accepts runs interpreted.
        if (a.fault != ScriptFault::kBadOpcode) {
            EXPECT_TRUE(b.mainTranslated);
        }
    }
}

#if defined(__x86_64__)

TEST(ScriptTranslation, FaultsInTranslatedCodeLeaveTheEngineRunning) {
    const ValueCase add = kValueCases[0];
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        ScriptTestRunner runner;
        ScriptHostBase& host = runner.Host();
        ASSERT_EQ(host.Context().SetJitEnabled(true), 0);
        runner.Add("SCRIPT\\MAIN.SOB", FaultProgram(c).Module());
        runner.Add("SCRIPT\\NEXT.SOB", ValueProgram(add).Module());
        ASSERT_EQ(host.LoadScript("MAIN", nullptr), 0);
        EXPECT_EQ(host.RunUntilRequest(), ScriptHostBase::kBadScript);
        EXPECT_EQ(host.Context().LastFault(), c.fault);
        // The same host and context go on with another script.
        host.ResetScript(0);
        ASSERT_EQ(host.LoadScript("NEXT", nullptr), 0);
        // Without this check the second script could run interpreted and say nothing about
        // translated code after a fault.
        ASSERT_TRUE(host.Modules().back()->code);
        EXPECT_EQ(host.RunUntilRequest(), ScriptHostBase::kEnded);
        EXPECT_EQ(host.ReadWord(host.GetModuleCodeBase() + ValueProgram(add).Offset("out")), add.expected);
    }
}

// A native that faults while translated code is running below it.
void FaultInNativeUnderTranslatedCode(void (*fault)(ScriptArena&)) {
    static void (*chosen)(ScriptArena&);
    chosen = fault;
    ScriptTestRunner runner;
    runner.Host().Context().SetJitEnabled(true);
    runner.Add("SCRIPT\\MAIN.SOB", ReenteringProgram().Module());
    runner.Handle(9, [&runner](NativeArgs&) {
        chosen(runner.Host().Arena());
        return 0;
    });
    // If the load fails, nothing faults and the process lives on, which fails the EXPECT_DEATH
    // around the call.
    if (runner.Load() == 0) runner.Run(1);
}

TEST(ScriptTranslationDeathTest, FaultsThatAreNotTheScriptsAreNeverSwallowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Outside script memory altogether.
    EXPECT_DEATH(FaultInNativeUnderTranslatedCode([](ScriptArena&) {
                     volatile int* p = nullptr;
                     *p = 1;
                 }),
                 "");
    // Inside the arena's reservation, but raised by the engine, not by translated code.
    EXPECT_DEATH(FaultInNativeUnderTranslatedCode([](ScriptArena& arena) {
                     // By its address alone this could pass for a script's fault, so where the
                     // write came from has to decide.
                     volatile uint8_t* p = arena.Base() + 0x3FFFFFF0u;
                     *p = 1;
                 }),
                 "");
}

#endif

}  // namespace
}  // namespace pmk
