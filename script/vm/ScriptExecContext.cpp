#include "script/vm/ScriptExecContext.h"

#include <climits>

#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"

namespace pmk {

ScriptExecContext::ScriptExecContext(ScriptArena& arena, const std::vector<NativeFn>* natives, ScriptVm* vm)
    : arena_(arena), natives_(natives), vm_(vm) {}

ScriptExecContext::~ScriptExecContext() {
    entry_.reset();
    if (stackBase_) arena_.Free(stackBase_);
}

int ScriptExecContext::AllocateStack(uint32_t words) {
    if (stackBase_) arena_.Free(stackBase_);
    stackBase_ = stackEnd_ = sp_ = 0;
    if (words == 0 || words > (ScriptArena::kLimit >> 2)) return 1;
    uint32_t a = arena_.Allocate(words * 4);
    if (!a) return 1;
    stackBase_ = sp_ = a;
    stackEnd_ = a + words * 4;
    return 0;
}

bool ScriptExecContext::Push(int32_t v) {
    if (!stackBase_ || stackEnd_ - sp_ < 4) return false;
    arena_.Write32(sp_, v);
    sp_ += 4;
    return true;
}

int ScriptExecContext::PopReturn() {
    if (!stackBase_ || sp_ - stackBase_ < 4) return 1;
    sp_ -= 4;
    int32_t v;
    arena_.Read32(sp_, v);
    pc_ = static_cast<uint32_t>(v);
    return 0;
}

int ScriptExecContext::RunFrom(uint32_t address) {
    const bool nested = depth_ > 0;
    const uint32_t savedPc = pc_, savedSp = sp_;
    pc_ = address;
    int r;
    if (depth_ >= kMaxNesting || PushSentinel() != 0) {
        fault_ = ScriptFault::kStackOverflow;
        faultPc_ = address;
        r = kFaulted;
    } else {
        r = Run();
    }
    if (nested) {
        pc_ = savedPc;
        sp_ = savedSp;
    }
    return r;
}

int ScriptExecContext::Run() {
    // Translated code would be entered here; the generator emits none on this
    // processor, so the interpreter runs with the flag on or off.
    ++depth_;
    int r = Interpret();
    --depth_;
    return r;
}

int ScriptExecContext::SetJitEnabled(bool on) {
    entry_.reset();
    jit_ = on;
    if (!on) return 0;
    entry_ = std::make_unique<ScriptCodeGenerator>(&pc_, &sp_, &ret_);
    return entry_->Translate(arena_, 0, 0) == 0 ? 0 : 2;
}

int ScriptExecContext::Interpret() {
    constexpr uint32_t kLow = ScriptArena::kLowest;
    uint8_t* const base = arena_.Base();
    uint32_t span = 0, sb = 0, se = 0;
    uint32_t pc = pc_, sp = sp_, ipc = pc_;
    uint64_t steps = steps_;
    ScriptFault why = ScriptFault::kNone;

    auto reload = [&] {
        span = arena_.Top() - kLow;
        sb = stackBase_;
        se = stackEnd_;
    };
    reload();
    if (!sb || span < 16) {
        why = ScriptFault::kNoStack;
        goto fault;
    }

    {
    // One handler per opcode, entered through a table; each ends by
    // dispatching the next instruction itself.
    static const void* const kHandlers[47] = {
        &&op0,  &&op1,  &&op2,  &&op3,  &&op4,  &&op5,  &&op6,  &&op7,  &&op8,  &&op9,  &&op10, &&op11,
        &&op12, &&op13, &&op14, &&op15, &&op16, &&op17, &&op18, &&op19, &&op20, &&op21, &&op22, &&op23,
        &&op24, &&op25, &&op26, &&op27, &&op28, &&op29, &&op30, &&op31, &&op32, &&op33, &&op34, &&op35,
        &&op36, &&op37, &&op38, &&op39, &&op40, &&op41, &&op42, &&op43, &&op44, &&op45, &&op46,
    };

// The window check: [a, a + n) inside [kLow, top). span >= 16 holds throughout.
#define PMK_OK(a, n) (static_cast<uint32_t>((a) - kLow) <= span - (n))
#define PMK_RD(a) ([&](uint32_t at_) { int32_t v_; std::memcpy(&v_, base + at_, 4); return v_; }(a))
#define PMK_WR(a, v) do { int32_t v_ = (v); std::memcpy(base + (a), &v_, 4); } while (0)
#define PMK_FAIL(kind) do { why = (kind); goto fault; } while (0)
#define PMK_NEED(words) do { if (!PMK_OK(pc, 4u * (words))) PMK_FAIL(ScriptFault::kBadAddress); } while (0)
#define PMK_ADDR(a) do { if (!PMK_OK((a), 4u)) PMK_FAIL(ScriptFault::kBadAddress); } while (0)
#define PMK_U(x) static_cast<uint32_t>(x)
#define PMK_I(x) static_cast<int32_t>(x)
#define PMK_OPERAND(k) PMK_RD(pc + 4u * (k))
#define PMK_NEXT                                                       \
    do {                                                               \
        ipc = pc;                                                      \
        PMK_NEED(1);                                                   \
        const uint32_t op_ = PMK_U(PMK_RD(pc));                        \
        if (op_ > 46) PMK_FAIL(ScriptFault::kBadOpcode);               \
        goto* kHandlers[op_];                                          \
    } while (0)
// Value, value, dst.
#define PMK_BINARY(label, expr)                                        \
    label : {                                                          \
        PMK_NEED(4);                                                   \
        const int32_t a = PMK_OPERAND(1);                              \
        const int32_t b = PMK_OPERAND(2);                              \
        const uint32_t d = PMK_U(PMK_OPERAND(3));                      \
        PMK_ADDR(d);                                                   \
        PMK_WR(d, (expr));                                             \
        pc += 16;                                                      \
        PMK_NEXT;                                                      \
    }
// Copies a word from src to dst, both checked.
#define PMK_MOVE(label, src_, dst_)                                    \
    label : {                                                          \
        PMK_NEED(3);                                                   \
        const int32_t x = PMK_OPERAND(1);                              \
        const int32_t y = PMK_OPERAND(2);                              \
        (void)x;                                                       \
        (void)y;                                                       \
        const uint32_t src = (src_);                                   \
        const uint32_t dst = (dst_);                                   \
        PMK_ADDR(src);                                                 \
        PMK_ADDR(dst);                                                 \
        PMK_WR(dst, PMK_RD(src));                                      \
        pc += 12;                                                      \
        PMK_NEXT;                                                      \
    }
// Copies the word at the address held in slot_ to the operand-2 address,
// all three checked.
#define PMK_MOVE_THROUGH(label, slot_)                                 \
    label : {                                                          \
        PMK_NEED(3);                                                   \
        const int32_t x = PMK_OPERAND(1);                              \
        const uint32_t slot = (slot_);                                 \
        PMK_ADDR(slot);                                                \
        const uint32_t src = PMK_U(PMK_RD(slot));                      \
        const uint32_t d = PMK_U(PMK_OPERAND(2));                      \
        PMK_ADDR(src);                                                 \
        PMK_ADDR(d);                                                   \
        PMK_WR(d, PMK_RD(src));                                        \
        pc += 12;                                                      \
        PMK_NEXT;                                                      \
    }
#define PMK_STEP                                                       \
    do {                                                               \
        if (steps == 0) PMK_FAIL(ScriptFault::kStepLimit);             \
        --steps;                                                       \
    } while (0)
#define PMK_POP(into)                                                  \
    do {                                                               \
        if (sp - sb < 4) PMK_FAIL(ScriptFault::kStackUnderflow);       \
        sp -= 4;                                                       \
        (into) = PMK_RD(sp);                                           \
    } while (0)
#define PMK_PUSH(value)                                                \
    do {                                                               \
        if (se - sp < 4) PMK_FAIL(ScriptFault::kStackOverflow);        \
        PMK_WR(sp, (value));                                           \
        sp += 4;                                                       \
    } while (0)

    PMK_NEXT;

op0:  // yield
    pc_ = pc + 4;
    sp_ = sp;
    steps_ = steps;
    return kYielded;
op1: {  // return
    PMK_STEP;
    int32_t r;
    PMK_POP(r);
    if (r == 0) {
        pc_ = pc + 4;
        sp_ = sp;
        steps_ = steps;
        return kReturned;
    }
    pc = PMK_U(r);
    PMK_NEXT;
}
op2: {  // return with value
    PMK_NEED(2);
    PMK_STEP;
    int32_t r;
    PMK_POP(r);
    if (r == 0) {
        pc_ = pc + 8;
        sp_ = sp;
        steps_ = steps;
        return kReturned;
    }
    ret_ = PMK_OPERAND(1);
    pc = PMK_U(r);
    PMK_NEXT;
}
op3: {  // store the return value
    PMK_NEED(2);
    const uint32_t d = PMK_U(PMK_OPERAND(1));
    PMK_ADDR(d);
    PMK_WR(d, ret_);
    pc += 8;
    PMK_NEXT;
}
op4:  // call
    PMK_NEED(2);
    PMK_STEP;
    PMK_PUSH(PMK_I(pc + 8));
    pc = PMK_U(PMK_OPERAND(1));
    PMK_NEXT;
op5: {  // native call
    PMK_NEED(4);
    const uint32_t fn = PMK_U(PMK_OPERAND(1));
    const uint32_t block = PMK_U(PMK_OPERAND(2));
    uint32_t number;
    if (!ScriptArena::DecodeNative(fn, number) || !natives_ || number >= natives_->size() || !(*natives_)[number])
        PMK_FAIL(ScriptFault::kBadNative);
    // The native sees where the script stands; a nested run on this context
    // restores both before returning.
    pc_ = pc + 16;
    sp_ = sp;
    steps_ = steps;
    NativeArgs args(arena_, block, vm_, number);
    const int32_t result = (*natives_)[number](args);
    sp = sp_;
    steps = steps_;
    reload();
    if (!sb || span < 16) PMK_FAIL(ScriptFault::kNoStack);
    if (args.Faulted()) PMK_FAIL(ScriptFault::kBadNativeArgument);
    PMK_NEED(4);
    const uint32_t d = PMK_U(PMK_OPERAND(3));  // read after the call: the native may have moved it
    PMK_ADDR(d);
    PMK_WR(d, result);
    pc += 16;
    PMK_NEXT;
}
op6:  // jump
    PMK_NEED(2);
    PMK_STEP;
    pc = PMK_U(PMK_OPERAND(1));
    PMK_NEXT;
op7: {  // table jump
    PMK_NEED(2);
    PMK_STEP;
    const int32_t index = PMK_OPERAND(1);
    if (index < 0) PMK_FAIL(ScriptFault::kBadTableIndex);
    uint32_t at = pc + 8;
    for (int32_t i = 0;; ++i, at += 4) {
        PMK_ADDR(at);
        const int32_t entry = PMK_RD(at);
        if (entry == -1) PMK_FAIL(ScriptFault::kBadTableIndex);
        if (i == index) {
            pc = PMK_U(entry);
            break;
        }
    }
    PMK_NEXT;
}
op8:  // push a value
    PMK_NEED(2);
    PMK_PUSH(PMK_OPERAND(1));
    pc += 8;
    PMK_NEXT;
op9: {  // push a word
    PMK_NEED(2);
    const uint32_t a = PMK_U(PMK_OPERAND(1));
    PMK_ADDR(a);
    PMK_PUSH(PMK_RD(a));
    pc += 8;
    PMK_NEXT;
}
op10: {  // pop into a word
    PMK_NEED(2);
    const uint32_t a = PMK_U(PMK_OPERAND(1));
    PMK_ADDR(a);
    int32_t v;
    PMK_POP(v);
    PMK_WR(a, v);
    pc += 8;
    PMK_NEXT;
}
op11:  // reserve
op12: {  // release
    PMK_NEED(2);
    const int64_t n = PMK_OPERAND(1);
    const int64_t to = int64_t{sp} + (PMK_RD(pc) == 11 ? n : -n);
    if (to > int64_t{se}) PMK_FAIL(ScriptFault::kStackOverflow);
    if (to < int64_t{sb}) PMK_FAIL(ScriptFault::kStackUnderflow);
    sp = static_cast<uint32_t>(to);
    pc += 8;
    PMK_NEXT;
}
    PMK_BINARY(op13, PMK_I(PMK_U(a) + PMK_U(b)))
    PMK_BINARY(op14, PMK_I(PMK_U(a) - PMK_U(b)))
    PMK_BINARY(op15, PMK_I(PMK_U(a) * PMK_U(b)))
op16:
op17:
op18: {  // divide, remainder, modulo
    PMK_NEED(4);
    const int32_t a = PMK_OPERAND(1);
    const int32_t b = PMK_OPERAND(2);
    const uint32_t d = PMK_U(PMK_OPERAND(3));
    if (b == 0) PMK_FAIL(ScriptFault::kDivideByZero);
    if (a == INT_MIN && b == -1) PMK_FAIL(ScriptFault::kDivideOverflow);
    PMK_ADDR(d);
    const uint32_t op = PMK_U(PMK_RD(pc));
    int32_t r = op == 16 ? a / b : a % b;
    if (op == 18 && r < 0) r = PMK_I(PMK_U(r) + PMK_U(b));
    PMK_WR(d, r);
    pc += 16;
    PMK_NEXT;
}
    PMK_BINARY(op19, a & b)
    PMK_BINARY(op20, a | b)
    PMK_BINARY(op21, a ^ b)
op22:
op23: {  // complement, logical not
    PMK_NEED(3);
    const int32_t a = PMK_OPERAND(1);
    const uint32_t d = PMK_U(PMK_OPERAND(2));
    PMK_ADDR(d);
    PMK_WR(d, PMK_RD(pc) == 22 ? ~a : (a == 0 ? 1 : 0));
    pc += 12;
    PMK_NEXT;
}
    PMK_BINARY(op24, a >> (b & 31))
    PMK_BINARY(op25, PMK_I(PMK_U(a) << (b & 31)))
op26:
op27:
op28:
op29: {  // increment and decrement a word or a stack slot
    PMK_NEED(2);
    const uint32_t op = PMK_U(PMK_RD(pc));
    const int32_t w = PMK_OPERAND(1);
    const uint32_t a = op <= 27 ? PMK_U(w) : sp - PMK_U(w);
    PMK_ADDR(a);
    PMK_WR(a, PMK_I(PMK_U(PMK_RD(a)) + ((op & 1) ? 0xFFFFFFFFu : 1u)));
    pc += 8;
    PMK_NEXT;
}
op30:  // jump when zero
    PMK_NEED(3);
    PMK_STEP;
    pc = PMK_OPERAND(1) == 0 ? PMK_U(PMK_OPERAND(2)) : pc + 12;
    PMK_NEXT;
op31: {  // store a value
    PMK_NEED(3);
    const uint32_t d = PMK_U(PMK_OPERAND(2));
    PMK_ADDR(d);
    PMK_WR(d, PMK_OPERAND(1));
    pc += 12;
    PMK_NEXT;
}
    PMK_MOVE(op32, PMK_U(x), PMK_U(y))
op33: {  // store a value through a pointer word
    PMK_NEED(3);
    const uint32_t p = PMK_U(PMK_OPERAND(2));
    PMK_ADDR(p);
    const uint32_t d = PMK_U(PMK_RD(p));
    PMK_ADDR(d);
    PMK_WR(d, PMK_OPERAND(1));
    pc += 12;
    PMK_NEXT;
}
op34: {  // store a value in a stack slot
    PMK_NEED(3);
    const uint32_t d = sp - PMK_U(PMK_OPERAND(2));
    PMK_ADDR(d);
    PMK_WR(d, PMK_OPERAND(1));
    pc += 12;
    PMK_NEXT;
}
    PMK_MOVE(op35, sp - PMK_U(x), PMK_U(y))
    PMK_MOVE(op36, PMK_U(x), sp - PMK_U(y))
    PMK_MOVE(op37, sp - PMK_U(x), sp - PMK_U(y))
    PMK_MOVE_THROUGH(op38, sp - PMK_U(x))  // through the address in a stack slot
    PMK_MOVE_THROUGH(op39, PMK_U(x))       // through the address in a word
op40: {  // address of a stack slot
    PMK_NEED(3);
    const uint32_t d = PMK_U(PMK_OPERAND(2));
    PMK_ADDR(d);
    PMK_WR(d, PMK_I(sp - PMK_U(PMK_OPERAND(1))));
    pc += 12;
    PMK_NEXT;
}
    PMK_BINARY(op41, a < b ? 1 : 0)
    PMK_BINARY(op42, a <= b ? 1 : 0)
    PMK_BINARY(op43, a > b ? 1 : 0)
    PMK_BINARY(op44, a >= b ? 1 : 0)
    PMK_BINARY(op45, a == b ? 1 : 0)
    PMK_BINARY(op46, a != b ? 1 : 0)
    }

#undef PMK_OK
#undef PMK_RD
#undef PMK_WR
#undef PMK_FAIL
#undef PMK_NEED
#undef PMK_ADDR
#undef PMK_U
#undef PMK_I
#undef PMK_OPERAND
#undef PMK_NEXT
#undef PMK_BINARY
#undef PMK_MOVE
#undef PMK_MOVE_THROUGH
#undef PMK_STEP
#undef PMK_POP
#undef PMK_PUSH

fault:
    // The program counter stays on the faulting instruction.
    pc_ = ipc;
    sp_ = sp;
    steps_ = steps;
    fault_ = why;
    faultPc_ = ipc;
    return kFaulted;
}

}  // namespace pmk
