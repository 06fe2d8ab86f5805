#pragma once
// The script programs the tests run, each with everything it needs to run
// again: its files and the natives' behaviour. The tests take their programs
// from here, and AllScriptPrograms() lists every one of them, so the same
// programs can be run once more with translation on and compared.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/vm/ScriptExecContext.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {

struct ScriptProgram {
    std::string name;
    SobAssembler main;                                  // "SCRIPT\MAIN.SOB"
    std::map<std::string, std::vector<uint8_t>> files;  // every other file
    // Called once the program is loaded: formats, handlers, registers.
    std::function<void(ScriptTestRunner&, const ScriptProgram&)> prepare;
    // Host steps to run (each runs until the script waits or ends).
    int frames = 100;

    // Address of a label of the main module once loaded by runner.
    uint32_t Address(ScriptTestRunner& runner, const std::string& label) const;
};

// Value, value, dst instructions storing into "out".
struct ValueCase {
    const char* name;
    int32_t op;
    int32_t a, b;
    int32_t expected;
};
extern const std::vector<ValueCase> kValueCases;
SobAssembler ValueProgram(const ValueCase& c);

// Value, dst instructions storing into "out".
struct UnaryCase {
    int32_t op, a, expected;
};
extern const std::vector<UnaryCase> kUnaryCases;
SobAssembler UnaryProgram(const UnaryCase& c);

// Each stores 1 into "mark", then faults at "bad" (or an instruction after it).
struct FaultCase {
    const char* name;
    ScriptFault fault;
    void (*build)(SobAssembler&);
};
extern const std::vector<FaultCase> kFaultCases;
SobAssembler FaultProgram(const FaultCase& c);

SobAssembler ReturnOnlyProgram();
SobAssembler ReturnWithValueProgram();         // opcode 2 at the outermost level
SobAssembler YieldProgram();                   // "x" becomes 123, then 124, over three runs
SobAssembler StoredOperandProgram();           // "out" = 42 only if the stored operands win
SobAssembler TableJumpProgram(int32_t index);  // "out" = 10 + index
SobAssembler CallReturnProgram();              // "out" 15, "local" 14, "local2" 15
SobAssembler IndirectProgram();                // stores through pointers and stack slots
// Native 7 gets 20 and "hello"; the handler moves "dst" to "other" and answers 21.
SobAssembler NativeCallProgram();
int32_t NativeCallHandler(ScriptTestRunner& runner, const SobAssembler& code, NativeArgs& args);
// Native 9 runs "sub" on the same context from inside the call.
SobAssembler RunFromNativeProgram();
SobAssembler NestedYieldProgram();  // the nested run yields; the outer pops 55
SobAssembler ReenteringProgram();   // native 9 re-enters "start" until refused
SobAssembler StepCountProgram();    // three transfers around one yield
SobAssembler SpinProgram();         // jumps to itself forever

// Code that changes where it goes. Each leaves "first" and "second" at 1:
// a transfer ran once to its linked target, then again to the one stored
// into its operand. op: 4 (call), 6 (jump) or 30 (jump when zero).
SobAssembler PatchedTargetProgram(int32_t op);
// Stores opcode 14 over an add's operation word, then jumps to it: "out" 2.
SobAssembler PatchedOperationProgram();
// Runs past its last instruction into data that reads as instructions:
// "x" becomes 1, then a return.
SobAssembler RunIntoDataProgram();
// Jumps to an operand word holding 1 (a return): "x" stays 0.
SobAssembler JumpIntoOperandProgram();

// Modules for the host's requests: native 3 marks the start (mark) and the
// end (mark + 1000); native request 0-2 names target.
struct HostModuleSource {
    int32_t mark;
    int request = -1;  // native 0, 1 or 2, or none
    std::string target;
    bool yieldAfter = false;
    bool returnAfter = true;
};
SobAssembler HostModule(const HostModuleSource& s);

// The main script of the runner's own test: two frames, native 170 with a
// variable and a library string.
struct RunnerProgramFiles {
    SobAssembler library;
    SobAssembler main;
    std::map<std::string, std::vector<uint8_t>> files;  // names, variables and library
};
RunnerProgramFiles RunnerProgram();

// Three int variables (scope 0, 1, 2), a kind-1 text buffer, and a pointer
// word fixed up to point at the second variable.
SobVariablesFile SmallVariables();
// SmallVariables, the library's triple, natives, host symbols and self references.
RunnerProgramFiles LinkedProgram();

// The benchmark programs, sized by their loop count or argument.
SobAssembler IntegerLoopProgram(int32_t count);  // "out" = sum of 0..count-1
SobAssembler FibonacciProgram(int32_t n);        // "out" = fib(n)
SobAssembler AppendProgram(int32_t count);       // native 3 count times with "ab"

std::vector<ScriptProgram> AllScriptPrograms();

}  // namespace pmk::testsupport
