#pragma once
// Runs linked script code: 32-bit threaded code in script memory, an operation
// word (opcode 0-46) followed by its operands. The program counter, the stack
// pointer and the value stack are all script addresses. Unlike the compiled
// code's original host, every fault is caught here: a bad opcode, a table
// index outside its table, stack overflow or underflow, division by zero,
// INT_MIN / -1, an address outside script memory or an unknown native stop
// the run with kFaulted and leave the reason in LastFault().
#include <cstdint>
#include <memory>
#include <vector>

#include "script/natives/NativeArgs.h"

namespace pmk {

class ScriptArena;
class ScriptCodeGenerator;
class ScriptVm;

enum class ScriptFault {
    kNone,
    kBadOpcode,
    kBadTableIndex,
    kStackOverflow,
    kStackUnderflow,
    kDivideByZero,
    kDivideOverflow,  // INT_MIN / -1 and INT_MIN % -1
    kBadAddress,
    kBadNative,
    kBadNativeArgument,
    kNoStack,
    kStepLimit,  // the context's allowance of control transfers ran out
};

class ScriptExecContext {
public:
    static constexpr int kReturned = 0;
    static constexpr int kYielded = 1;
    static constexpr int kFaulted = -1;
    // Runs nested through natives (RunFrom inside a run) beyond this fault
    // with kStackOverflow: each level costs host stack, not just script stack.
    static constexpr int kMaxNesting = 64;

    // natives: the table opcode 5 calls into, by number (owned by the VM).
    ScriptExecContext(ScriptArena& arena, const std::vector<NativeFn>* natives, ScriptVm* vm);
    ~ScriptExecContext();
    ScriptExecContext(const ScriptExecContext&) = delete;
    ScriptExecContext& operator=(const ScriptExecContext&) = delete;

    // 0, or 1 when script memory is full: replaces the stack with count words.
    int AllocateStack(uint32_t words);
    int SetProgramCounter(uint32_t address) { pc_ = address; return 0; }
    // 0, or 1 when the stack is full.
    int PushSentinel() { return Push(0) ? 0 : 1; }
    int PushReturn() { return Push(static_cast<int32_t>(pc_)) ? 0 : 1; }
    // 0, or 1 when the stack is empty.
    int PopReturn();
    // Sets the program counter, pushes the sentinel and runs. Called from a
    // native running on this context, the interrupted run's program counter
    // and stack pointer come back afterwards.
    int RunFrom(uint32_t address);
    // kYielded (opcode 0), kReturned (the sentinel was popped) or kFaulted.
    int Run();
    // 0 ok, 2 translation failed. The flag is kept; see ScriptCodeGenerator.
    int SetJitEnabled(bool on);
    bool IsJitEnabled() const { return jit_; }

    uint32_t ProgramCounter() const { return pc_; }
    uint32_t StackPointer() const { return sp_; }
    void SetStackPointer(uint32_t sp) { sp_ = sp; }
    uint32_t StackBase() const { return stackBase_; }
    uint32_t StackEnd() const { return stackEnd_; }
    int32_t ReturnValue() const { return ret_; }
    void SetReturnValue(int32_t v) { ret_ = v; }
    ScriptFault LastFault() const { return fault_; }
    // Address of the instruction that faulted.
    uint32_t FaultAddress() const { return faultPc_; }
    bool IsRunning() const { return depth_ > 0; }
    // Control transfers (opcodes 1, 2, 4, 6, 7 and 30) this context may still
    // execute; when none is left the next one faults with kStepLimit before it
    // does anything. Unlimited unless set: a bound for runs of untrusted code.
    void SetStepLimit(uint64_t transfers) { steps_ = transfers; }
    uint64_t StepsLeft() const { return steps_; }

private:
    bool Push(int32_t v);
    int Interpret();

    ScriptArena& arena_;
    const std::vector<NativeFn>* natives_;
    ScriptVm* vm_;
    uint32_t stackBase_ = 0;
    uint32_t stackEnd_ = 0;
    uint32_t pc_ = 0;
    uint32_t sp_ = 0;
    int32_t ret_ = 0;
    std::unique_ptr<ScriptCodeGenerator> entry_;
    bool jit_ = false;
    int depth_ = 0;
    uint64_t steps_ = UINT64_MAX;
    ScriptFault fault_ = ScriptFault::kNone;
    uint32_t faultPc_ = 0;
};

}  // namespace pmk
