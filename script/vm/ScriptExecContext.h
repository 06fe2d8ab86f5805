#pragma once
// Runs linked script code: 32-bit threaded code in script memory, an operation
// word (opcode 0-46) followed by its operands. The program counter, the stack
// pointer and the value stack are all script addresses. Unlike the compiled
// code's original host, every fault is caught here: a bad opcode, a table
// index outside its table, stack overflow or underflow, division by zero,
// INT_MIN / -1, an address outside script memory or an unknown native stop
// the run with kFaulted and leave the reason in LastFault().
//
// With translation on, code that a ScriptCodeGenerator bound to this context
// translated runs as machine code, and everything else (code it does not
// cover, or an operation word a script overwrote) is interpreted; the two
// hand over to each other at control transfers, and both give the same
// results, faults included.
#include <cstdint>
#include <memory>
#include <vector>

#include "script/natives/NativeArgs.h"

namespace pmk {

class ScriptArena;
class ScriptCodeGenerator;
class ScriptExecContext;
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

// A context's registers, laid out for translated code: it keeps this block's
// address in a register and reaches every field at a fixed offset, so the
// order and sizes here are part of the generated machine code.
struct ScriptRegisters {
    uint32_t pc = 0;
    uint32_t sp = 0;
    int32_t ret = 0;
    uint32_t fault = 0;  // the ScriptFault translated code stopped with
    uint64_t steps = UINT64_MAX;
    uint32_t stackBase = 0;
    uint32_t stackEnd = 0;
    ScriptExecContext* context = nullptr;
    // Called from translated code. callNative: 0, or 1 after a fault (pc and
    // fault set). resolve: machine code of a translated instruction, 0 when
    // target is none. tableJump: the chosen entry, or -1 after a fault.
    int32_t (*callNative)(ScriptExecContext* context, uint32_t instruction) = nullptr;
    uintptr_t (*resolve)(ScriptExecContext* context, uint32_t target) = nullptr;
    int64_t (*tableJump)(ScriptExecContext* context, uint32_t instruction) = nullptr;
};

class ScriptExecContext {
public:
    static constexpr int kReturned = 0;
    static constexpr int kYielded = 1;
    static constexpr int kFaulted = -1;
    // The run's allowance ran out: the script goes on at the next Run.
    static constexpr int kPaused = 3;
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
    int SetProgramCounter(uint32_t address) {
        regs_.pc = address;
        return 0;
    }
    // 0, or 1 when the stack is full.
    int PushSentinel() { return Push(0) ? 0 : 1; }
    int PushReturn() { return Push(static_cast<int32_t>(regs_.pc)) ? 0 : 1; }
    // 0, or 1 when the stack is empty.
    int PopReturn();
    // Sets the program counter, pushes the sentinel and runs. Called from a
    // native running on this context, the interrupted run's program counter
    // and stack pointer come back afterwards.
    int RunFrom(uint32_t address);
    // kYielded (opcode 0), kReturned (the sentinel was popped) or kFaulted.
    int Run();
    // 0 ok, 2 translation is not available (on processors other than x86-64,
    // or no code memory): the flag is kept and the interpreter runs.
    int SetJitEnabled(bool on);
    bool IsJitEnabled() const { return jit_; }

    uint32_t ProgramCounter() const { return regs_.pc; }
    uint32_t StackPointer() const { return regs_.sp; }
    void SetStackPointer(uint32_t sp) { regs_.sp = sp; }
    uint32_t StackBase() const { return regs_.stackBase; }
    uint32_t StackEnd() const { return regs_.stackEnd; }
    int32_t ReturnValue() const { return regs_.ret; }
    void SetReturnValue(int32_t v) { regs_.ret = v; }
    ScriptFault LastFault() const { return fault_; }
    // Address of the instruction that faulted.
    uint32_t FaultAddress() const { return faultPc_; }
    bool IsRunning() const { return depth_ > 0; }
    // Control transfers (opcodes 1, 2, 4, 6, 7 and 30) this context may still
    // execute; when none is left the next one faults with kStepLimit before it
    // does anything. Unlimited unless set: a bound for runs of untrusted code.
    void SetStepLimit(uint64_t transfers) { regs_.steps = transfers; }
    // Control transfers each outermost Run may execute before it returns
    // kPaused, leaving the program counter on the next transfer; 0: no
    // allowance. Runs nested through natives are not counted.
    void SetRunAllowance(uint64_t transfers);
    // From a native during a run: the outermost run returns kPaused at its next control transfer,
    // as when its allowance runs out, so that the host can act on the script between two frames.
    void PauseAtNextTransfer();
    uint64_t StepsLeft() const { return regs_.steps; }

    // Translated code bound to this context (ScriptCodeGenerator registers
    // and removes itself).
    void AddCode(const ScriptCodeGenerator* code);
    void RemoveCode(const ScriptCodeGenerator* code);
    const std::vector<const ScriptCodeGenerator*>& Code() const { return code_; }
    ScriptArena& Arena() const { return arena_; }
    ScriptRegisters& Registers() { return regs_; }

private:
    // Run's own result: the other engine goes on at the program counter.
    static constexpr int kHandOver = 2;

    bool Push(int32_t v);
    int Interpret();
    int RunTranslated(uintptr_t code);
    bool TranslationActive() const;
    // Machine code for the translated instruction at address, 0 when none.
    uintptr_t TranslatedCodeAt(uint32_t address) const;
    // The opcode of the translated instruction at address whose operation
    // word still holds word; -1 when there is none.
    int TranslatedOpcodeAt(uint32_t address, uint32_t word) const;
    // Opcode 5 at address with regs_.sp and regs_.steps current.
    ScriptFault CallNative(uint32_t at);
    // Opcode 7 at address: the entry it picks.
    ScriptFault TableTarget(uint32_t at, uint32_t& target) const;
    bool InWindow(uint32_t address, uint32_t size) const;
    int32_t Word(uint32_t address) const;

    static int32_t TranslatedCallNative(ScriptExecContext* context, uint32_t at);
    static uintptr_t TranslatedResolve(ScriptExecContext* context, uint32_t target);
    static int64_t TranslatedTableJump(ScriptExecContext* context, uint32_t at);

    ScriptArena& arena_;
    const std::vector<NativeFn>* natives_;
    ScriptVm* vm_;
    ScriptRegisters regs_;
    std::unique_ptr<ScriptCodeGenerator> entry_;
    std::vector<const ScriptCodeGenerator*> code_;
    bool jit_ = false;
    int depth_ = 0;
    uint64_t allowance_ = 0;
    bool pausePending_ = false;
    uint64_t stepsBeforePause_ = 0;
    ScriptFault fault_ = ScriptFault::kNone;
    uint32_t faultPc_ = 0;
};

}  // namespace pmk
