#pragma once
// Translation of linked script code into machine code. The templates target
// 32-bit x86, which this process is not, so the generator keeps its interface
// and walks the instruction stream (the same checks a translation makes) but
// emits nothing: HasCode() stays false and the interpreter runs every module.
#include <cstdint>

namespace pmk {

class ScriptArena;

class ScriptCodeGenerator {
public:
    // Operand layout per opcode 0-46 and, last, the entry stub (47): the low
    // byte counts fixed operand words; 0x100 and up means the instruction goes
    // on through a -1 word (only the table jump).
    static constexpr int kEntryStub = 47;
    static uint32_t OperandLayout(uint32_t opcode);
    // Length in words of the instruction at address, 0 when it is no valid
    // instruction (opcode above 47, or its words leave script memory).
    static uint32_t InstructionWords(const ScriptArena& arena, uint32_t address, uint32_t end);

    // Binds the context's program counter, stack pointer and return-value register.
    ScriptCodeGenerator(uint32_t* pc, uint32_t* sp, int32_t* ret) : pc_(pc), sp_(sp), ret_(ret) {}
    ~ScriptCodeGenerator() { FreeCode(); }

    // 0, or 1 when an opcode above 47 is met or an instruction runs past the
    // range; an empty range is the entry stub alone.
    int Translate(const ScriptArena& arena, uint32_t start, uint32_t length);
    void FreeCode() { instructions_ = 0; }

    // No machine code is ever produced here.
    bool HasCode() const { return false; }
    // Instructions the last successful translation walked.
    uint32_t InstructionCount() const { return instructions_; }
    // The context words translated code would address.
    uint32_t* ProgramCounterSlot() const { return pc_; }
    uint32_t* StackPointerSlot() const { return sp_; }
    int32_t* ReturnValueSlot() const { return ret_; }

private:
    uint32_t* pc_;
    uint32_t* sp_;
    int32_t* ret_;
    uint32_t instructions_ = 0;
};

}  // namespace pmk
