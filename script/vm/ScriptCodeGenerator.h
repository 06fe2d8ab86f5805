#pragma once
// Translation of linked script code into x86-64 machine code: a template
// expander that pastes one machine-code template per instruction into a block
// of its own, with no register allocation and no optimisation. Translated
// code keeps the arena base, the context's registers block, the stack
// pointer, the return-value register and the transfer allowance in fixed
// machine registers, reads every operand from its instruction word when it
// runs (scripts store into their own operand slots), and reaches script
// memory as base + 32-bit offset without a check per access: the arena's
// inaccessible pages stop a wild address (ScriptFaultGuard).
//
// After translation each operation word holds the offset of its machine code
// in the block, and every control transfer goes through the word at its
// target: a target whose word does not hold the offset of a translated
// instruction is handed to the interpreter, so both run the same program
// alike. On other processors nothing is translated and Translate answers 1.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pmk {

class ScriptArena;
class ScriptExecContext;
struct ScriptRegisters;

class ScriptCodeGenerator {
public:
    // Operand layout per opcode 0-46 and, last, the entry stub (47): the low
    // byte counts fixed operand words; 0x100 and up means the instruction goes
    // on through a -1 word (only the table jump).
    static constexpr int kEntryStub = 47;
    // What the entry stub answers when translated code gives control back.
    static constexpr int kExitReturned = 0;
    static constexpr int kExitYielded = 1;
    static constexpr int kExitFaulted = 2;   // the registers block holds pc and fault
    static constexpr int kExitHandOver = 3;  // the interpreter goes on at pc

    static uint32_t OperandLayout(uint32_t opcode);
    // Length in words of the instruction at address, 0 when it is no valid
    // instruction (opcode above 47, or its words leave script memory).
    static uint32_t InstructionWords(const ScriptArena& arena, uint32_t address, uint32_t end);
    // Bytes template index pastes (0-46 an opcode, 47 the entry stub): a
    // template byte counts 1, a filled-in word 4. 0 where nothing is translated.
    static uint32_t TemplateSize(uint32_t index);

    // Bound to the context whose registers the code uses; no code yet.
    explicit ScriptCodeGenerator(ScriptExecContext& context);
    ~ScriptCodeGenerator();
    ScriptCodeGenerator(const ScriptCodeGenerator&) = delete;
    ScriptCodeGenerator& operator=(const ScriptCodeGenerator&) = delete;

    // 0, or 1 when an opcode above 46 is met, an instruction runs past the
    // range or out of script memory, or no code memory can be had; a failure
    // leaves no code and the words unchanged. An empty range is the entry stub
    // alone. Otherwise each operation word in the range now holds its code's
    // offset in the block, and the block is registered with the context.
    int Translate(ScriptArena& arena, uint32_t start, uint32_t length);
    // Releases the block. The operation words keep their offsets: call it
    // only when the translated code's memory goes too.
    void FreeCode();

    bool HasCode() const { return code_ != nullptr; }
    const uint8_t* Code() const { return code_; }
    uint32_t CodeSize() const { return size_; }
    uint32_t InstructionCount() const { return static_cast<uint32_t>(addresses_.size()); }
    uint32_t Start() const { return start_; }
    uint32_t Length() const { return length_; }

    // Machine code of the translated instruction at address, when its
    // operation word still holds its offset; 0 otherwise.
    uintptr_t CodeAt(uint32_t address) const;
    // The opcode the instruction at address had, when its operation word
    // still holds word; -1 otherwise.
    int OpcodeAt(uint32_t address, uint32_t word) const;
    // Script address of the instruction whose template holds the machine
    // code at p; 0 when none does.
    uint32_t InstructionAtCode(uintptr_t p) const;
    // Where a fault taken in this block's code leaves (pc and fault set).
    uintptr_t FaultExit() const;
    // Runs translated code at code (from any block bound to the same context)
    // with the registers and the arena base; one of the kExit results.
    int Enter(ScriptRegisters* regs, uint8_t* arenaBase, uintptr_t code) const;

private:
    // Instruction index for address whose word reads word; -1 when none.
    int Lookup(uint32_t address, uint32_t word) const;

    ScriptExecContext& context_;
    uint8_t* code_ = nullptr;
    size_t mapped_ = 0;
    uint32_t size_ = 0;
    uint32_t start_ = 0;
    uint32_t length_ = 0;
    uint32_t codeBegin_ = 0;  // the instructions' templates: [codeBegin_, codeEnd_)
    uint32_t codeEnd_ = 0;
    uint32_t faultExit_ = 0;
    bool registered_ = false;
    std::vector<uint32_t> offsets_;    // per instruction, ascending
    std::vector<uint32_t> addresses_;  // per instruction
    std::vector<uint8_t> opcodes_;     // per instruction, as it was before translation
    std::vector<int32_t> index_;       // per word of the range: instruction index or -1
};

}  // namespace pmk
