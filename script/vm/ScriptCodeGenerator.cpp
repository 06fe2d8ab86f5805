#include "script/vm/ScriptCodeGenerator.h"

#include <algorithm>
#include <cstring>

#include "platform/core/VirtualMemory.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptExecContext.h"

namespace pmk {

uint32_t ScriptCodeGenerator::OperandLayout(uint32_t op) {
    // clang-format off
    static constexpr uint16_t kLayouts[48] = {
        0, 0, 1, 1, 1, 3, 1, 0x102, 1, 1, 1, 1, 1,  // 0-12
        3, 3, 3, 3, 3, 3, 3, 3, 3,                  // 13-21
        2, 2, 3, 3, 1, 1, 1, 1,                     // 22-29
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,            // 30-40
        3, 3, 3, 3, 3, 3,                           // 41-46
        0,                                          // entry stub
    };
    // clang-format on
    return op < 48 ? kLayouts[op] : 0xFFFFFFFFu;
}

uint32_t ScriptCodeGenerator::InstructionWords(const ScriptArena& arena, uint32_t at, uint32_t end) {
    int32_t op;
    if (at >= end || !arena.Read32(at, op)) return 0;
    uint32_t layout = OperandLayout(static_cast<uint32_t>(op));
    if (layout == 0xFFFFFFFFu) return 0;
    uint32_t words = 1 + (layout & 0xFF);
    if (layout >= 0x100) {
        for (;;) {
            int32_t w;
            uint32_t a = at + 4 * words;
            if (a >= end || !arena.Read32(a, w)) return 0;
            ++words;
            if (w == -1) break;
        }
    }
    if (uint64_t{at} + 4ull * words > end) return 0;
    return words;
}

#if defined(__x86_64__)

namespace {

// Template words: 0x00-0xFF a byte; the rest fill in 4 bytes each.
constexpr uint16_t kWordOf = 0xFD00;      // + k: address of word k of this instruction
constexpr uint16_t kNextWordOf = 0xFE00;  // + k: address of word k of the next instruction
constexpr uint16_t kToStub = 0xFC00;      // + s: rel32 to the block's stub s
constexpr uint16_t kFaultVia = 0xFB00;    // + s: rel32 to a trampoline that sets esi to this instruction, then stub s
constexpr uint16_t kGuess = 0xFA00;       // + k: the instruction word k named at translation (else the first)
constexpr uint16_t kGuessWord = 0xF900;   // + k: that instruction's operation word after translation
constexpr uint16_t kGuessCode = 0xF800;   // + k: rel32 to that instruction's code (stub kDispatch when none)
constexpr uint16_t kBlockValue = 0xF700;  // + q: 0 minus the range start, 1 the range length, 2 the range end
constexpr uint16_t kBlockPlace = 0xF600;  // + q: rel32 to the block's base (0) or its start table (1)
constexpr uint16_t kEnd = 0xFFFF;

// The block's shared stubs, in the order they follow the last instruction
// (kFellOff first: the last instruction falls through into it).
enum Stub : uint16_t {
    kFellOff,   // hand over at the range end
    kExit,      // eax = result: store the registers, return to the caller of the entry stub
    kFaulted,   // pc and fault already stored
    kDispatch,  // eax = target: jump through the word at the target
    kResolve,   // eax = target: ask the context; hand over when untranslated
    kHandOver,  // eax = target
    kFault,     // esi = instruction, edi = fault
    kOverflow,  // esi = instruction, for each fault kind
    kUnderflow,
    kDivZero,
    kDivOverflow,
    kNoSteps,
    kReturned1,  // esi = instruction: the sentinel was popped by opcode 1
    kReturned2,  // ... by opcode 2
    kStubCount,
};

constexpr uint16_t Fault(ScriptFault f) { return static_cast<uint16_t>(f); }

// clang-format off
// Registers while translated code runs: r15 arena base, r14d stack pointer,
// r13d return value, r12 the registers block, rbp transfers left. eax, ecx,
// edx, esi, edi and ebx are scratch. Block offsets: pc 0, sp 4, ret 8,
// fault 12, steps 16, stack base 24, stack end 28, context 32, callNative 40,
// resolve 48, tableJump 56.
#define W(k) static_cast<uint16_t>(kWordOf + (k))
#define NW(k) static_cast<uint16_t>(kNextWordOf + (k))
#define STUB(s) static_cast<uint16_t>(kToStub + (s))
#define VIA(s) static_cast<uint16_t>(kFaultVia + (s))
// mov r32, [r15 + word k]
#define LD(r, k) 0x41, 0x8B, 0x87 | ((r) << 3), W(k)
// mov d32, [r15 + a]
#define LDAT(d, a) 0x41, 0x8B, 0x04 | ((d) << 3), 0x07 | ((a) << 3)
// mov [r15 + a], s32
#define ST(s, a) 0x41, 0x89, 0x04 | ((s) << 3), 0x07 | ((a) << 3)
// r32 = sp - word k: mov r32, r14d; sub r32, [r15 + word k]
#define SLOT(r, k) 0x44, 0x89, 0xF0 | (r), 0x41, 0x2B, 0x87 | ((r) << 3), W(k)
// sub rbp, 1; jb kNoSteps
#define STEP 0x48, 0x83, 0xED, 0x01, 0x0F, 0x82, VIA(kNoSteps)
// lea eax, [r14 - 4]; cmp eax, [r12 + 24]; jb kUnderflow; mov r14d, eax; mov eax, [r15 + r14]
#define POP                                                                                                         \
    0x41, 0x8D, 0x46, 0xFC, 0x41, 0x3B, 0x44, 0x24, 0x18, 0x0F, 0x82, VIA(kUnderflow), 0x41, 0x89, 0xC6, 0x43, 0x8B, \
        0x04, 0x37
// lea eax, [r14 + 4]; cmp eax, [r12 + 28]; ja kOverflow
#define PUSH_ROOM 0x41, 0x8D, 0x46, 0x04, 0x41, 0x3B, 0x44, 0x24, 0x1C, 0x0F, 0x87, VIA(kOverflow)
// rax = new stack pointer (64-bit): mov ecx, [r12 + 28]; cmp rax, rcx; jg kOverflow;
// mov ecx, [r12 + 24]; cmp rax, rcx; jl kUnderflow
#define STACK_BOUNDS                                                                                               \
    0x41, 0x8B, 0x4C, 0x24, 0x1C, 0x48, 0x39, 0xC8, 0x0F, 0x8F, VIA(kOverflow), 0x41, 0x8B, 0x4C, 0x24, 0x18, 0x48, \
        0x39, 0xC8, 0x0F, 0x8C, VIA(kUnderflow)
// eax = target. Inside this block's range, aligned, and its word holding the
// offset the start table has for it: jump there; otherwise kResolve.
// lea ecx, [rax - start]; cmp ecx, length; jae; test cl, 3; jnz; mov edx, [r15 + rax];
// lea rsi, [rip + table]; cmp edx, [rsi + rcx]; jne; lea rsi, [rip + base]; add rsi, rdx; jmp rsi
#define DISPATCH                                                                                                 \
    0x8D, 0x88, kBlockValue + 0, 0x81, 0xF9, kBlockValue + 1, 0x0F, 0x83, STUB(kResolve), 0xF6, 0xC1, 0x03, 0x0F, \
        0x85, STUB(kResolve), 0x41, 0x8B, 0x14, 0x07, 0x48, 0x8D, 0x35, kBlockPlace + 1, 0x3B, 0x14, 0x0E, 0x0F,  \
        0x85, STUB(kResolve), 0x48, 0x8D, 0x35, kBlockPlace + 0, 0x48, 0x01, 0xD6, 0xFF, 0xE6
// eax = target, guessed from word k at translation: when it is that
// instruction and its word is intact, a direct jump; otherwise kDispatch.
// cmp eax, guess; jne; cmp dword [r15 + guess], word; jne; jmp code
#define GUESSED(k)                                                                                          \
    0x3D, kGuess + (k), 0x0F, 0x85, STUB(kDispatch), 0x41, 0x81, 0xBF, kGuess + (k), kGuessWord + (k), 0x0F, \
        0x85, STUB(kDispatch), 0xE9, kGuessCode + (k)
// Around calls of the context: mov [r12 + 4], r14d; mov [r12 + 8], r13d; mov [r12 + 16], rbp
#define SAVE 0x45, 0x89, 0x74, 0x24, 0x04, 0x45, 0x89, 0x6C, 0x24, 0x08, 0x49, 0x89, 0x6C, 0x24, 0x10
#define RESTORE 0x45, 0x8B, 0x74, 0x24, 0x04, 0x45, 0x8B, 0x6C, 0x24, 0x08, 0x49, 0x8B, 0x6C, 0x24, 0x10
// mov rdi, [r12 + 32]; mov esi, this instruction
#define HELPER_ARGS 0x49, 0x8B, 0x7C, 0x24, 0x20, 0xBE, W(0)
// ecx = b (zero: kDivZero); eax = a (INT_MIN / -1: kDivOverflow); cdq; idiv ecx
#define DIVIDE                                                                                                      \
    LD(1, 2), 0x85, 0xC9, 0x0F, 0x84, VIA(kDivZero), LD(0, 1), 0x83, 0xF9, 0xFF, 0x75, 0x0B, 0x3D, 0x00, 0x00, 0x00, \
        0x80, 0x0F, 0x84, VIA(kDivOverflow), 0x99, 0xF7, 0xF9
#define BINARY(op) LD(0, 1), 0x41, op, 0x87, W(2), LD(1, 3), ST(0, 1), kEnd
#define COMPARE(cc) 0x31, 0xD2, LD(0, 1), 0x41, 0x3B, 0x87, W(2), 0x0F, cc, 0xD2, LD(1, 3), ST(2, 1), kEnd

const uint16_t kOp0[] = {0x41, 0xC7, 0x04, 0x24, NW(0), 0xB8, 1, 0, 0, 0, 0xE9, STUB(kExit), kEnd};
const uint16_t kOp1[] = {STEP, POP, 0x85, 0xC0, 0x0F, 0x84, VIA(kReturned1), DISPATCH, kEnd};
const uint16_t kOp2[] = {STEP, POP, 0x85, 0xC0, 0x0F, 0x84, VIA(kReturned2), 0x45, 0x8B, 0xAF, W(1), DISPATCH, kEnd};
const uint16_t kOp3[] = {LD(1, 1), 0x45, 0x89, 0x2C, 0x0F, kEnd};
const uint16_t kOp4[] = {STEP, PUSH_ROOM, 0x43, 0xC7, 0x04, 0x37, NW(0), 0x41, 0x89, 0xC6, LD(0, 1), GUESSED(1), kEnd};
const uint16_t kOp5[] = {SAVE,    HELPER_ARGS, 0x41, 0xFF, 0x54, 0x24, 0x28, RESTORE,
                         0x85,    0xC0,        0x0F, 0x85, STUB(kFaulted), kEnd};
const uint16_t kOp6[] = {STEP, LD(0, 1), GUESSED(1), kEnd};
const uint16_t kOp7[] = {STEP, HELPER_ARGS, 0x41, 0xFF, 0x54, 0x24, 0x38, 0x48, 0x85, 0xC0,
                         0x0F, 0x88,        STUB(kFaulted), 0xE9, STUB(kDispatch), kEnd};
const uint16_t kOp8[] = {PUSH_ROOM, LD(1, 1), 0x43, 0x89, 0x0C, 0x37, 0x41, 0x89, 0xC6, kEnd};
const uint16_t kOp9[] = {LD(1, 1), LDAT(1, 1), PUSH_ROOM, 0x43, 0x89, 0x0C, 0x37, 0x41, 0x89, 0xC6, kEnd};
const uint16_t kOp10[] = {LD(1, 1), LDAT(2, 1), POP, ST(0, 1), kEnd};
const uint16_t kOp11[] = {0x49, 0x63, 0x87, W(1), 0x44, 0x89, 0xF1, 0x48, 0x01, 0xC8, STACK_BOUNDS, 0x41, 0x89, 0xC6, kEnd};
const uint16_t kOp12[] = {0x49, 0x63, 0x8F, W(1), 0x44, 0x89, 0xF0, 0x48, 0x29, 0xC8, STACK_BOUNDS, 0x41, 0x89, 0xC6, kEnd};
const uint16_t kOp13[] = {BINARY(0x03)};
const uint16_t kOp14[] = {BINARY(0x2B)};
const uint16_t kOp15[] = {LD(0, 1), 0x41, 0x0F, 0xAF, 0x87, W(2), LD(1, 3), ST(0, 1), kEnd};
const uint16_t kOp16[] = {DIVIDE, LD(1, 3), ST(0, 1), kEnd};
const uint16_t kOp17[] = {DIVIDE, LD(1, 3), ST(2, 1), kEnd};
const uint16_t kOp18[] = {DIVIDE, 0x85, 0xD2, 0x79, 0x02, 0x01, 0xCA, LD(1, 3), ST(2, 1), kEnd};
const uint16_t kOp19[] = {BINARY(0x23)};
const uint16_t kOp20[] = {BINARY(0x0B)};
const uint16_t kOp21[] = {BINARY(0x33)};
const uint16_t kOp22[] = {LD(0, 1), 0xF7, 0xD0, LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp23[] = {0x31, 0xC0, 0x41, 0x83, 0xBF, W(1), 0x00, 0x0F, 0x94, 0xC0, LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp24[] = {LD(0, 1), LD(1, 2), 0xD3, 0xF8, LD(1, 3), ST(0, 1), kEnd};
const uint16_t kOp25[] = {LD(0, 1), LD(1, 2), 0xD3, 0xE0, LD(1, 3), ST(0, 1), kEnd};
const uint16_t kOp26[] = {LD(0, 1), 0x41, 0x83, 0x04, 0x07, 0x01, kEnd};
const uint16_t kOp27[] = {LD(0, 1), 0x41, 0x83, 0x2C, 0x07, 0x01, kEnd};
const uint16_t kOp28[] = {SLOT(0, 1), 0x41, 0x83, 0x04, 0x07, 0x01, kEnd};
const uint16_t kOp29[] = {SLOT(0, 1), 0x41, 0x83, 0x2C, 0x07, 0x01, kEnd};
// The taken path is 40 bytes: jne skips it.
const uint16_t kOp30[] = {STEP, 0x41, 0x83, 0xBF, W(1), 0x00, 0x75, 0x28, LD(0, 2), GUESSED(2), kEnd};
const uint16_t kOp31[] = {LD(0, 1), LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp32[] = {LD(0, 1), LD(1, 2), LDAT(0, 0), ST(0, 1), kEnd};
const uint16_t kOp33[] = {LD(1, 2), LDAT(1, 1), LD(0, 1), ST(0, 1), kEnd};
const uint16_t kOp34[] = {SLOT(1, 2), LD(0, 1), ST(0, 1), kEnd};
const uint16_t kOp35[] = {SLOT(0, 1), LDAT(0, 0), LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp36[] = {LD(0, 1), LDAT(0, 0), SLOT(1, 2), ST(0, 1), kEnd};
const uint16_t kOp37[] = {SLOT(0, 1), LDAT(0, 0), SLOT(1, 2), ST(0, 1), kEnd};
const uint16_t kOp38[] = {SLOT(0, 1), LDAT(0, 0), LDAT(0, 0), LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp39[] = {LD(0, 1), LDAT(0, 0), LDAT(0, 0), LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp40[] = {SLOT(0, 1), LD(1, 2), ST(0, 1), kEnd};
const uint16_t kOp41[] = {COMPARE(0x9C)};
const uint16_t kOp42[] = {COMPARE(0x9E)};
const uint16_t kOp43[] = {COMPARE(0x9F)};
const uint16_t kOp44[] = {COMPARE(0x9D)};
const uint16_t kOp45[] = {COMPARE(0x94)};
const uint16_t kOp46[] = {COMPARE(0x95)};
// rdi = registers block, rsi = arena base, rdx = code: save the callee-saved
// registers (the stack stays 16-byte aligned for calls), load the fixed ones, go.
const uint16_t kEntry[] = {0x53, 0x55, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57, 0x48, 0x83, 0xEC,
                           0x08, 0x49, 0x89, 0xFC, 0x49, 0x89, 0xF7, RESTORE, 0xFF, 0xE2, kEnd};

const uint16_t* const gScriptOpTemplates[48] = {
    kOp0,  kOp1,  kOp2,  kOp3,  kOp4,  kOp5,  kOp6,  kOp7,  kOp8,  kOp9,  kOp10, kOp11, kOp12, kOp13, kOp14, kOp15,
    kOp16, kOp17, kOp18, kOp19, kOp20, kOp21, kOp22, kOp23, kOp24, kOp25, kOp26, kOp27, kOp28, kOp29, kOp30, kOp31,
    kOp32, kOp33, kOp34, kOp35, kOp36, kOp37, kOp38, kOp39, kOp40, kOp41, kOp42, kOp43, kOp44, kOp45, kOp46, kEntry,
};

#define TO_EXIT 0xE9, STUB(kExit)
#define FAULT_WITH(kind) 0xBF, Fault(kind), 0, 0, 0, 0xE9, STUB(kFault), kEnd
const uint16_t kStubFellOff[] = {0x41, 0xC7, 0x04, 0x24, kBlockValue + 2, 0xB8, 3, 0, 0, 0, TO_EXIT, kEnd};
const uint16_t kStubExit[] = {SAVE, 0x48, 0x83, 0xC4, 0x08, 0x41, 0x5F, 0x41, 0x5E, 0x41,
                              0x5D, 0x41, 0x5C, 0x5D, 0x5B, 0xC3, kEnd};
const uint16_t kStubFaulted[] = {0xB8, 2, 0, 0, 0, TO_EXIT, kEnd};
const uint16_t kStubDispatch[] = {DISPATCH, kEnd};
// mov ebx, eax; mov rdi, [r12 + 32]; mov esi, eax; call [r12 + 48]; test rax, rax;
// jz +2; jmp rax; mov eax, ebx; jmp kHandOver
const uint16_t kStubResolve[] = {0x89, 0xC3, 0x49, 0x8B, 0x7C, 0x24, 0x20, 0x89, 0xC6, 0x41, 0xFF, 0x54, 0x24, 0x30,
                                 0x48, 0x85, 0xC0, 0x74, 0x02, 0xFF, 0xE0, 0x89, 0xD8, 0xE9, STUB(kHandOver), kEnd};
const uint16_t kStubHandOver[] = {0x41, 0x89, 0x04, 0x24, 0xB8, 3, 0, 0, 0, TO_EXIT, kEnd};
const uint16_t kStubFault[] = {0x41, 0x89, 0x34, 0x24, 0x41, 0x89, 0x7C, 0x24, 0x0C, 0xB8, 2, 0, 0, 0, TO_EXIT, kEnd};
const uint16_t kStubOverflow[] = {FAULT_WITH(ScriptFault::kStackOverflow)};
const uint16_t kStubUnderflow[] = {FAULT_WITH(ScriptFault::kStackUnderflow)};
const uint16_t kStubDivZero[] = {FAULT_WITH(ScriptFault::kDivideByZero)};
const uint16_t kStubDivOverflow[] = {FAULT_WITH(ScriptFault::kDivideOverflow)};
// The allowance went below zero: back to none.
const uint16_t kStubNoSteps[] = {0x31, 0xED, FAULT_WITH(ScriptFault::kStepLimit)};
// pc = instruction + length; eax = 0
const uint16_t kStubReturned1[] = {0x8D, 0x46, 0x04, 0x41, 0x89, 0x04, 0x24, 0x31, 0xC0, TO_EXIT, kEnd};
const uint16_t kStubReturned2[] = {0x8D, 0x46, 0x08, 0x41, 0x89, 0x04, 0x24, 0x31, 0xC0, TO_EXIT, kEnd};

const uint16_t* const kStubs[kStubCount] = {
    kStubFellOff, kStubExit,     kStubFaulted,    kStubDispatch, kStubResolve,
    kStubHandOver, kStubFault,   kStubOverflow,   kStubUnderflow, kStubDivZero,
    kStubDivOverflow, kStubNoSteps, kStubReturned1, kStubReturned2,
};

// clang-format on
#undef W
#undef NW
#undef STUB
#undef VIA
#undef LD
#undef LDAT
#undef ST
#undef SLOT
#undef STEP
#undef POP
#undef PUSH_ROOM
#undef STACK_BOUNDS
#undef DISPATCH
#undef GUESSED
#undef SAVE
#undef RESTORE
#undef HELPER_ARGS
#undef DIVIDE
#undef BINARY
#undef COMPARE
#undef TO_EXIT
#undef FAULT_WITH

// A trampoline: mov esi, instruction; jmp stub.
constexpr uint32_t kTrampolineSize = 10;
// Instructions' code starts here, so no offset an operation word receives
// can be read as an opcode (0-46).
constexpr uint32_t kFirstCode = 64;

struct Measure {
    uint32_t size = 0;
    uint32_t trampolines = 0;
    bool valid = true;
};

Measure MeasureTemplate(const uint16_t* t) {
    Measure m;
    for (; *t != kEnd; ++t) {
        if (*t < 0x100) {
            m.size += 1;
        } else if (*t >= 0xF000) {
            m.size += 4;
            if ((*t & 0xFF00) == kFaultVia) ++m.trampolines;
        } else {
            m.valid = false;
        }
    }
    return m;
}

// Measured once, on first use.
const Measure& Measured(uint32_t index) {
    static const auto table = [] {
        struct Table {
            Measure ops[48];
            Measure stubs[kStubCount];
        } t;
        for (uint32_t i = 0; i < 48; ++i) t.ops[i] = MeasureTemplate(gScriptOpTemplates[i]);
        for (uint32_t i = 0; i < kStubCount; ++i) t.stubs[i] = MeasureTemplate(kStubs[i]);
        return t;
    }();
    return index < 48 ? table.ops[index] : table.stubs[index - 48];
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

uint32_t ScriptCodeGenerator::TemplateSize(uint32_t index) { return index < 48 ? Measured(index).size : 0; }

#else

uint32_t ScriptCodeGenerator::TemplateSize(uint32_t) { return 0; }

#endif

ScriptCodeGenerator::ScriptCodeGenerator(ScriptExecContext& context) : context_(context) {}

ScriptCodeGenerator::~ScriptCodeGenerator() { FreeCode(); }

void ScriptCodeGenerator::FreeCode() {
    if (registered_) context_.RemoveCode(this);
    registered_ = false;
    platform::VirtualRelease(code_, mapped_);
    code_ = nullptr;
    mapped_ = 0;
    size_ = 0;
    start_ = length_ = codeBegin_ = codeEnd_ = faultExit_ = 0;
    offsets_.clear();
    addresses_.clear();
    opcodes_.clear();
    index_.clear();
}

int ScriptCodeGenerator::Lookup(uint32_t address, uint32_t word) const {
    const uint32_t rel = address - start_;
    if (!code_ || rel >= length_ || (rel & 3) != 0) return -1;
    const int32_t i = index_[rel >> 2];
    if (i < 0 || offsets_[static_cast<size_t>(i)] != word) return -1;
    return i;
}

uintptr_t ScriptCodeGenerator::CodeAt(uint32_t address) const {
    if (!code_ || address - start_ >= length_) return 0;
    int32_t word;
    std::memcpy(&word, context_.Arena().Base() + address, 4);
    const int i = Lookup(address, static_cast<uint32_t>(word));
    return i < 0 ? 0 : reinterpret_cast<uintptr_t>(code_) + offsets_[static_cast<size_t>(i)];
}

int ScriptCodeGenerator::OpcodeAt(uint32_t address, uint32_t word) const {
    const int i = Lookup(address, word);
    return i < 0 ? -1 : opcodes_[static_cast<size_t>(i)];
}

uint32_t ScriptCodeGenerator::InstructionAtCode(uintptr_t p) const {
    const uintptr_t base = reinterpret_cast<uintptr_t>(code_);
    if (!code_ || p < base + codeBegin_ || p >= base + codeEnd_) return 0;
    const uint32_t off = static_cast<uint32_t>(p - base);
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), off);
    return addresses_[static_cast<size_t>(it - offsets_.begin() - 1)];
}

uintptr_t ScriptCodeGenerator::FaultExit() const { return reinterpret_cast<uintptr_t>(code_) + faultExit_; }

int ScriptCodeGenerator::Enter(ScriptRegisters* regs, uint8_t* arenaBase, uintptr_t code) const {
    using EntryFn = int (*)(ScriptRegisters*, uint8_t*, uintptr_t);
    EntryFn entry;
    std::memcpy(&entry, &code_, sizeof entry);
    return entry(regs, arenaBase, code);
}

#if defined(__x86_64__)

int ScriptCodeGenerator::Translate(ScriptArena& arena, uint32_t start, uint32_t length) {
    FreeCode();
    const uint64_t end64 = uint64_t{start} + length;
    if (end64 > UINT32_MAX) return 1;
    const uint32_t end = static_cast<uint32_t>(end64);

    // Size pass: every instruction, its opcode and where its code goes.
    struct Instruction {
        uint32_t address, words, op, offset;
    };
    std::vector<Instruction> list;
    std::vector<int32_t> index(length / 4, -1);
    uint32_t at = start;
    uint32_t pos = Measured(kEntryStub).size;
    uint32_t trampolines = 0;
    if (length) pos = kFirstCode;
    while (at < end) {
        const uint32_t words = InstructionWords(arena, at, end);
        int32_t op = -1;
        if (words) arena.Read32(at, op);
        if (!words || op < 0 || op > 46) return 1;
        index[(at - start) / 4] = static_cast<int32_t>(list.size());
        list.push_back({at, words, static_cast<uint32_t>(op), pos});
        pos += Measured(static_cast<uint32_t>(op)).size;
        trampolines += Measured(static_cast<uint32_t>(op)).trampolines;
        at += 4 * words;
    }
    const uint32_t codeEnd = pos;
    uint32_t stubAt[kStubCount] = {};
    uint32_t total = Measured(kEntryStub).size;
    uint32_t table = 0, tramp = 0;
    if (!list.empty()) {
        for (uint32_t s = 0; s < kStubCount; ++s) {
            stubAt[s] = pos;
            pos += Measured(48 + s).size;
        }
        tramp = pos;
        pos += trampolines * kTrampolineSize;
        table = (pos + 3) & ~3u;
        total = table + (length / 4) * 4;
    }

    const size_t page = platform::PageSize();
    const size_t mapped = (size_t{total} + page - 1) / page * page;
    uint8_t* const code = static_cast<uint8_t*>(platform::VirtualMapWritable(mapped));
    if (!code) return 1;
    std::memset(code, 0xCC, mapped);

    // Paste pass.
    uint32_t nextTramp = tramp;
    auto paste = [&](const uint16_t* t, uint32_t out, const Instruction* ins, uint32_t next) {
        for (; *t != kEnd; ++t) {
            const uint16_t w = *t;
            if (w < 0x100) {
                code[out++] = static_cast<uint8_t>(w);
                continue;
            }
            const uint32_t k = w & 0xFF;
            uint32_t value = 0;
            auto rel = [&](uint32_t target) { return target - (out + 4); };
            switch (w & 0xFF00) {
            case kWordOf: value = ins->address + 4 * k; break;
            case kNextWordOf: value = next + 4 * k; break;
            case kToStub: value = rel(stubAt[k]); break;
            case kFaultVia:
                value = rel(nextTramp);
                code[nextTramp] = 0xBE;  // mov esi, imm32
                Put32(code + nextTramp + 1, ins->address);
                code[nextTramp + 5] = 0xE9;  // jmp rel32
                Put32(code + nextTramp + 6, stubAt[k] - (nextTramp + 10));
                nextTramp += kTrampolineSize;
                break;
            case kGuess:
            case kGuessWord:
            case kGuessCode: {
                // The target word k held at translation, when it is an
                // instruction of this block; else the block's first one.
                int32_t named;
                std::memcpy(&named, arena.Ptr(ins->address + 4 * k), 4);
                const uint32_t rel32 = static_cast<uint32_t>(named) - start;
                int32_t i = -1;
                if (rel32 < length && (rel32 & 3) == 0) i = index[rel32 / 4];
                const Instruction& guess = list[static_cast<size_t>(i < 0 ? 0 : i)];
                if ((w & 0xFF00) == kGuess)
                    value = guess.address;
                else if ((w & 0xFF00) == kGuessWord)
                    value = guess.offset;
                else
                    value = rel(i < 0 ? stubAt[kDispatch] : guess.offset);
                break;
            }
            case kBlockValue: value = k == 0 ? 0u - start : k == 1 ? length : end; break;
            case kBlockPlace: value = rel(k == 0 ? 0 : table); break;
            default: break;
            }
            Put32(code + out, value);
            out += 4;
        }
        return out;
    };
    paste(gScriptOpTemplates[kEntryStub], 0, nullptr, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const Instruction& ins = list[i];
        paste(gScriptOpTemplates[ins.op], ins.offset, &ins, ins.address + 4 * ins.words);
    }
    if (!list.empty()) {
        for (uint32_t s = 0; s < kStubCount; ++s) paste(kStubs[s], stubAt[s], &list[0], 0);
        // Words that start no instruction send a jump through them to the interpreter.
        for (uint32_t i = 0; i < length / 4; ++i)
            Put32(code + table + 4 * i, index[i] < 0 ? stubAt[kHandOver] : list[static_cast<size_t>(index[i])].offset);
    }
    if (!platform::VirtualSealExecutable(code, mapped)) {
        platform::VirtualRelease(code, mapped);
        return 1;
    }

    code_ = code;
    mapped_ = mapped;
    size_ = total;
    start_ = start;
    length_ = list.empty() ? 0 : length;
    codeBegin_ = list.empty() ? 0 : kFirstCode;
    codeEnd_ = list.empty() ? 0 : codeEnd;
    faultExit_ = stubAt[kFaulted];
    index_ = std::move(index);
    for (const Instruction& ins : list) {
        offsets_.push_back(ins.offset);
        addresses_.push_back(ins.address);
        opcodes_.push_back(static_cast<uint8_t>(ins.op));
        arena.Write32(ins.address, static_cast<int32_t>(ins.offset));
    }
    if (!list.empty()) {
        context_.AddCode(this);
        registered_ = true;
    }
    return 0;
}

#else

int ScriptCodeGenerator::Translate(ScriptArena&, uint32_t, uint32_t) {
    FreeCode();
    return 1;
}

#endif

}  // namespace pmk
