#include "script/vm/ScriptExecContext.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "script/vm/ScriptFaultGuard.h"

namespace pmk {

ScriptExecContext::ScriptExecContext(ScriptArena& arena, const std::vector<NativeFn>* natives, ScriptVm* vm)
    : arena_(arena), natives_(natives), vm_(vm) {
    regs_.context = this;
    regs_.callNative = &TranslatedCallNative;
    regs_.resolve = &TranslatedResolve;
    regs_.tableJump = &TranslatedTableJump;
}

ScriptExecContext::~ScriptExecContext() {
    entry_.reset();
    if (regs_.stackBase) arena_.Free(regs_.stackBase);
}

int ScriptExecContext::AllocateStack(uint32_t words) {
    if (regs_.stackBase) arena_.Free(regs_.stackBase);
    regs_.stackBase = regs_.stackEnd = regs_.sp = 0;
    if (words == 0 || words > (ScriptArena::kLimit >> 2)) return 1;
    uint32_t a = arena_.Allocate(words * 4);
    if (!a) return 1;
    regs_.stackBase = regs_.sp = a;
    regs_.stackEnd = a + words * 4;
    return 0;
}

bool ScriptExecContext::Push(int32_t v) {
    if (!regs_.stackBase || regs_.stackEnd - regs_.sp < 4) return false;
    arena_.Write32(regs_.sp, v);
    regs_.sp += 4;
    return true;
}

int ScriptExecContext::PopReturn() {
    if (!regs_.stackBase || regs_.sp - regs_.stackBase < 4) return 1;
    regs_.sp -= 4;
    int32_t v;
    arena_.Read32(regs_.sp, v);
    regs_.pc = static_cast<uint32_t>(v);
    return 0;
}

int ScriptExecContext::RunFrom(uint32_t address) {
    const bool nested = depth_ > 0;
    const uint32_t savedPc = regs_.pc, savedSp = regs_.sp;
    regs_.pc = address;
    int r;
    if (depth_ >= kMaxNesting || PushSentinel() != 0) {
        fault_ = ScriptFault::kStackOverflow;
        faultPc_ = address;
        r = kFaulted;
    } else {
        r = Run();
    }
    if (nested) {
        regs_.pc = savedPc;
        regs_.sp = savedSp;
    }
    return r;
}

int ScriptExecContext::Run() {
    const bool outermost = depth_ == 0;
    const uint64_t outerSteps = regs_.steps;
    if (allowance_) regs_.steps = outermost ? allowance_ : UINT64_MAX;
    ++depth_;
    int r;
    do {
        const uintptr_t code = TranslationActive() ? TranslatedCodeAt(regs_.pc) : 0;
        r = code ? RunTranslated(code) : Interpret();
    } while (r == kHandOver);
    --depth_;
    if (!outermost) {
        // A pause asked for inside a nested run waits for the outermost one.
        if (pausePending_) {
            regs_.steps = 0;
        } else if (allowance_) {
            regs_.steps = outerSteps;
        }
    } else if ((allowance_ || pausePending_) && r == kFaulted && fault_ == ScriptFault::kStepLimit) {
        // The transfer that found no step left has done nothing yet.
        fault_ = ScriptFault::kNone;
        r = kPaused;
    }
    if (outermost && std::exchange(pausePending_, false) && !allowance_) regs_.steps = stepsBeforePause_;
    return r;
}

void ScriptExecContext::PauseAtNextTransfer() {
    if (depth_ == 0 || pausePending_) return;
    pausePending_ = true;
    stepsBeforePause_ = regs_.steps;
    if (depth_ == 1) regs_.steps = 0;
}

void ScriptExecContext::SetRunAllowance(uint64_t transfers) {
    allowance_ = transfers;
    regs_.steps = UINT64_MAX;
}

int ScriptExecContext::SetJitEnabled(bool on) {
    entry_.reset();
    jit_ = on;
    if (!on) return 0;
    entry_ = std::make_unique<ScriptCodeGenerator>(*this);
    return entry_->Translate(arena_, 0, 0) == 0 ? 0 : 2;
}

void ScriptExecContext::AddCode(const ScriptCodeGenerator* code) { code_.push_back(code); }

void ScriptExecContext::RemoveCode(const ScriptCodeGenerator* code) {
    code_.erase(std::remove(code_.begin(), code_.end(), code), code_.end());
}

bool ScriptExecContext::TranslationActive() const { return jit_ && entry_ && entry_->HasCode(); }

uintptr_t ScriptExecContext::TranslatedCodeAt(uint32_t address) const {
    for (const ScriptCodeGenerator* g : code_) {
        if (const uintptr_t p = g->CodeAt(address)) return p;
    }
    return 0;
}

int ScriptExecContext::TranslatedOpcodeAt(uint32_t address, uint32_t word) const {
    for (const ScriptCodeGenerator* g : code_) {
        const int op = g->OpcodeAt(address, word);
        if (op >= 0) return op;
    }
    return -1;
}

int ScriptExecContext::RunTranslated(uintptr_t code) {
    ScriptExecContext* const outer = ScriptFaultGuard::SetActive(this);
    const int status = entry_->Enter(&regs_, arena_.Base(), code);
    ScriptFaultGuard::SetActive(outer);
    switch (status) {
    case ScriptCodeGenerator::kExitReturned: return kReturned;
    case ScriptCodeGenerator::kExitYielded: return kYielded;
    case ScriptCodeGenerator::kExitFaulted:
        fault_ = static_cast<ScriptFault>(regs_.fault);
        faultPc_ = regs_.pc;
        return kFaulted;
    default: return kHandOver;
    }
}

inline bool ScriptExecContext::InWindow(uint32_t address, uint32_t size) const {
    return address >= ScriptArena::kLowest && uint64_t{address} + size <= arena_.End();
}

inline int32_t ScriptExecContext::Word(uint32_t address) const {
    int32_t v;
    std::memcpy(&v, arena_.Base() + address, 4);
    return v;
}

ScriptFault ScriptExecContext::CallNative(uint32_t at) {
    const uint32_t fn = static_cast<uint32_t>(Word(at + 4));
    const uint32_t block = static_cast<uint32_t>(Word(at + 8));
    uint32_t number;
    if (!ScriptArena::DecodeNative(fn, number) || !natives_ || number >= natives_->size() || !(*natives_)[number])
        return ScriptFault::kBadNative;
    // The native sees where the script stands; a nested run on this context
    // restores it before returning.
    regs_.pc = at + 16;
    NativeArgs args(arena_, block, vm_, number);
    const int32_t result = (*natives_)[number](args);
    if (!regs_.stackBase) return ScriptFault::kNoStack;
    if (args.Faulted()) return ScriptFault::kBadNativeArgument;
    // The destination is read after the call: the native may have moved it.
    if (!InWindow(at, 16)) return ScriptFault::kBadAddress;
    const uint32_t d = static_cast<uint32_t>(Word(at + 12));
    if (!InWindow(d, 4)) return ScriptFault::kBadAddress;
    std::memcpy(arena_.Base() + d, &result, 4);
    return ScriptFault::kNone;
}

ScriptFault ScriptExecContext::TableTarget(uint32_t at, uint32_t& target) const {
    const int32_t index = Word(at + 4);
    if (index < 0) return ScriptFault::kBadTableIndex;
    uint32_t a = at + 8;
    for (int32_t i = 0;; ++i, a += 4) {
        if (!InWindow(a, 4)) return ScriptFault::kBadAddress;
        const int32_t entry = Word(a);
        if (entry == -1) return ScriptFault::kBadTableIndex;
        if (i == index) {
            target = static_cast<uint32_t>(entry);
            return ScriptFault::kNone;
        }
    }
}

int32_t ScriptExecContext::TranslatedCallNative(ScriptExecContext* c, uint32_t at) {
    // The fault guard stays on: a fault inside the native is at an address
    // outside every translated block, which the guard never takes for its own.
    const ScriptFault f = c->CallNative(at);
    if (f == ScriptFault::kNone) return 0;
    c->regs_.pc = at;
    c->regs_.fault = static_cast<uint32_t>(f);
    return 1;
}

uintptr_t ScriptExecContext::TranslatedResolve(ScriptExecContext* c, uint32_t target) {
    return c->TranslatedCodeAt(target);
}

int64_t ScriptExecContext::TranslatedTableJump(ScriptExecContext* c, uint32_t at) {
    uint32_t target = 0;
    const ScriptFault f = c->TableTarget(at, target);
    if (f == ScriptFault::kNone) return target;
    c->regs_.pc = at;
    c->regs_.fault = static_cast<uint32_t>(f);
    return -1;
}

// The hot loop of the game thread: aligned so that its speed does not depend
// on where the linker happens to place it.
__attribute__((aligned(64))) int ScriptExecContext::Interpret() {
    constexpr uint32_t kLow = ScriptArena::kLowest;
    uint8_t* const base = arena_.Base();
    uint32_t span = 0, span4 = 0, sb = 0, se = 0;
    uintptr_t span16 = 0;  // as wide as ip - low: no widening before each compare
    uint32_t sp = regs_.sp;
    uint64_t steps = regs_.steps;
    // The program counter as a host address, base + pc: operands fold into
    // addressing modes. ipc: the instruction being run.
    const uint8_t* ip = base + regs_.pc;
    const uint8_t* ipc = ip;
    const uint8_t* const low = base + kLow;
    uintptr_t op = 0;  // as wide as the table index: no widening before each jump
    ScriptFault why = ScriptFault::kNone;

    auto reload = [&] {
        span = arena_.End() - kLow;
        span4 = span - 4;
        span16 = span - 16;
        sb = regs_.stackBase;
        se = regs_.stackEnd;
    };
    reload();
    if (!sb || span < 16) {
        why = ScriptFault::kNoStack;
        goto fault;
    }

    {
        // One handler per opcode, entered through a table; each ends by
        // dispatching the next instruction itself.
        // Words each instruction needs before its handler runs (the table
        // jump: its index; the handler checks the table itself).
        static constexpr uint8_t kWords[47] = {
            1, 1, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3,
            4, 4, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4,
        };
        static const void* const kHandlers[47] = {
            &&op0,  &&op1,  &&op2,  &&op3,  &&op4,  &&op5,  &&op6,  &&op7,  &&op8,  &&op9,  &&op10, &&op11,
            &&op12, &&op13, &&op14, &&op15, &&op16, &&op17, &&op18, &&op19, &&op20, &&op21, &&op22, &&op23,
            &&op24, &&op25, &&op26, &&op27, &&op28, &&op29, &&op30, &&op31, &&op32, &&op33, &&op34, &&op35,
            &&op36, &&op37, &&op38, &&op39, &&op40, &&op41, &&op42, &&op43, &&op44, &&op45, &&op46,
        };
        // The table's address in a register for good: clang otherwise formed
        // it anew before every indirect jump.
        const void* const* handlers = kHandlers;
        __asm__("" : "+r"(handlers));

// The window check: [a, a + n) inside [kLow, End()). span >= 16 holds throughout.
#define PMK_OK(a, n) (static_cast<uint32_t>((a)-kLow) <= span - (n))
// Reads and writes at a host address formed after the check.
#define PMK_LD(p)                \
    ([](const uint8_t* p_) {     \
        int32_t v_;              \
        std::memcpy(&v_, p_, 4); \
        return v_;               \
    }(p))
#define PMK_ST(p, v)              \
    do {                          \
        int32_t v_ = (v);         \
        std::memcpy((p), &v_, 4); \
    } while (0)
#define PMK_RD(a) PMK_LD(base + (a))
#define PMK_WR(a, v) PMK_ST(base + (a), (v))
#define PMK_FAIL(kind) \
    do {               \
        why = (kind);  \
        goto fault;    \
    } while (0)
#define PMK_NEED(words)                                                        \
    do {                                                                       \
        if (!PMK_OK(PMK_PC, 4u * (words))) goto bad_address;                    \
    } while (0)
#define PMK_ADDR(a)                                                                      \
    do {                                                                                 \
        if (static_cast<uint32_t>((a)-kLow) > span4) goto bad_address;                   \
    } while (0)
#define PMK_U(x) static_cast<uint32_t>(x)
#define PMK_I(x) static_cast<int32_t>(x)
#define PMK_OPERAND(k) PMK_LD(ip + 4 * (k))
#define PMK_PC static_cast<uint32_t>(ip - base)
// Each handler keeps its own indirect jump (the marker stops the compiler
// from merging them into one), so each is predicted from its own history.
#define PMK_LINE2(n) #n
#define PMK_LINE(n) PMK_LINE2(n)
// An instruction's words are checked once, before its handler runs: four
// words at once, or as many as it has near the window's end.
#define PMK_NEXT                                                  \
    do {                                                          \
        ipc = ip;                                                 \
        if (static_cast<uintptr_t>(ip - low) > span16) goto edge; \
        op = PMK_U(PMK_LD(ip));                                   \
        if (op > 46) goto translated;                             \
        __asm__ volatile("# dispatch " PMK_LINE(__LINE__));       \
        goto* handlers[op];                                       \
    } while (0)
// Value, value, dst.
#define PMK_BINARY(label, expr)                   \
    label : {                                     \
        const int32_t a = PMK_OPERAND(1);         \
        const int32_t b = PMK_OPERAND(2);         \
        const uint32_t d = PMK_U(PMK_OPERAND(3)); \
        PMK_ADDR(d);                              \
        PMK_WR(d, (expr));                        \
        ip += 16;                                 \
        PMK_NEXT;                                 \
    }
// Copies a word from src to dst, both checked.
#define PMK_MOVE(label, src_, dst_)       \
    label : {                             \
        const int32_t x = PMK_OPERAND(1); \
        const int32_t y = PMK_OPERAND(2); \
        (void)x;                          \
        (void)y;                          \
        const uint32_t src = (src_);      \
        const uint32_t dst = (dst_);      \
        PMK_ADDR(src);                    \
        PMK_ADDR(dst);                    \
        PMK_WR(dst, PMK_RD(src));         \
        ip += 12;                         \
        PMK_NEXT;                         \
    }
// Copies the word at the address held in slot_ to the operand-2 address,
// all three checked.
#define PMK_MOVE_THROUGH(label, slot_)            \
    label : {                                     \
        const int32_t x = PMK_OPERAND(1);         \
        const uint32_t slot = (slot_);            \
        PMK_ADDR(slot);                           \
        const uint32_t src = PMK_U(PMK_RD(slot)); \
        const uint32_t d = PMK_U(PMK_OPERAND(2)); \
        PMK_ADDR(src);                            \
        PMK_ADDR(d);                              \
        PMK_WR(d, PMK_RD(src));                   \
        ip += 12;                                 \
        PMK_NEXT;                                 \
    }
// Adds delta to the word at where_ (w: the operand).
#define PMK_ADD_TO(label, where_, delta)              \
    label : {                                         \
        const int32_t w = PMK_OPERAND(1);             \
        const uint32_t a = (where_);                  \
        PMK_ADDR(a);                                  \
        PMK_WR(a, PMK_I(PMK_U(PMK_RD(a)) + (delta))); \
        ip += 8;                                      \
        PMK_NEXT;                                     \
    }
// Moves the stack pointer by by_ bytes (n: the operand), inside the stack.
#define PMK_MOVE_SP(label, by_)                                       \
    label : {                                                         \
        const int64_t n = PMK_OPERAND(1);                             \
        const int64_t to = int64_t{sp} + (by_);                       \
        if (to > int64_t{se}) PMK_FAIL(ScriptFault::kStackOverflow);  \
        if (to < int64_t{sb}) PMK_FAIL(ScriptFault::kStackUnderflow); \
        sp = static_cast<uint32_t>(to);                               \
        ip += 8;                                                      \
        PMK_NEXT;                                                     \
    }
#define PMK_STEP                                           \
    do {                                                   \
        if (steps == 0) goto step_limit;                   \
        --steps;                                           \
    } while (0)
#define PMK_POP(into)                                            \
    do {                                                         \
        if (sp - sb < 4) PMK_FAIL(ScriptFault::kStackUnderflow); \
        sp -= 4;                                                 \
        (into) = PMK_RD(sp);                                     \
    } while (0)
#define PMK_PUSH(value)                                         \
    do {                                                        \
        if (se - sp < 4) PMK_FAIL(ScriptFault::kStackOverflow); \
        PMK_WR(sp, (value));                                    \
        sp += 4;                                                \
    } while (0)
#define PMK_LEAVE(result)    \
    do {                     \
        regs_.sp = sp;       \
        regs_.steps = steps; \
        return (result);     \
    } while (0)

        PMK_NEXT;

    edge:
        PMK_NEED(1);
        op = PMK_U(PMK_LD(ip));
        if (op > 46) goto translated;
        PMK_NEED(kWords[op]);
        goto* handlers[op];

    translated : {
        // A translated instruction: its operation word holds its machine
        // code's offset. Translated code runs it when translation is on;
        // otherwise it is interpreted under its original opcode.
        const int original = TranslatedOpcodeAt(PMK_PC, op);
        if (original < 0) PMK_FAIL(ScriptFault::kBadOpcode);
        if (TranslationActive()) {
            regs_.pc = PMK_PC;
            PMK_LEAVE(kHandOver);
        }
        op = PMK_U(original);
        PMK_NEED(kWords[op]);
        goto* handlers[op];
    }

    // The common faults set their kind in one place each (the markers keep it
    // there): clang set it ahead of every check instead.
    bad_address:
        __asm__ volatile("# bad address");
        PMK_FAIL(ScriptFault::kBadAddress);
    step_limit:
        __asm__ volatile("# step limit");
        PMK_FAIL(ScriptFault::kStepLimit);
    op0:  // yield
        regs_.pc = PMK_PC + 4;
        PMK_LEAVE(kYielded);
    op1 : {  // return
        PMK_STEP;
        int32_t r;
        PMK_POP(r);
        if (r == 0) {
            regs_.pc = PMK_PC + 4;
            PMK_LEAVE(kReturned);
        }
        ip = base + PMK_U(r);
        PMK_NEXT;
    }
    op2 : {  // return with value
        PMK_STEP;
        int32_t r;
        PMK_POP(r);
        if (r == 0) {
            regs_.pc = PMK_PC + 8;
            PMK_LEAVE(kReturned);
        }
        regs_.ret = PMK_OPERAND(1);
        ip = base + PMK_U(r);
        PMK_NEXT;
    }
    op3 : {  // store the return value
        const uint32_t d = PMK_U(PMK_OPERAND(1));
        PMK_ADDR(d);
        PMK_WR(d, regs_.ret);
        ip += 8;
        PMK_NEXT;
    }
    op4:  // call
        PMK_STEP;
        PMK_PUSH(PMK_I(PMK_PC + 8));
        ip = base + PMK_U(PMK_OPERAND(1));
        PMK_NEXT;
    op5:  // native call
        regs_.sp = sp;
        regs_.steps = steps;
        why = CallNative(PMK_PC);
        sp = regs_.sp;
        steps = regs_.steps;
        reload();
        if (why != ScriptFault::kNone) goto fault;
        ip += 16;
        PMK_NEXT;
    op6:  // jump
        PMK_STEP;
        ip = base + PMK_U(PMK_OPERAND(1));
        PMK_NEXT;
    op7 : {  // table jump
        PMK_STEP;
        uint32_t target = 0;
        why = TableTarget(PMK_PC, target);
        if (why != ScriptFault::kNone) goto fault;
        ip = base + target;
        PMK_NEXT;
    }
    op8:  // push a value
        PMK_PUSH(PMK_OPERAND(1));
        ip += 8;
        PMK_NEXT;
    op9 : {  // push a word
        const uint32_t a = PMK_U(PMK_OPERAND(1));
        PMK_ADDR(a);
        PMK_PUSH(PMK_RD(a));
        ip += 8;
        PMK_NEXT;
    }
    op10 : {  // pop into a word
        const uint32_t a = PMK_U(PMK_OPERAND(1));
        PMK_ADDR(a);
        int32_t v;
        PMK_POP(v);
        PMK_WR(a, v);
        ip += 8;
        PMK_NEXT;
    }
        PMK_MOVE_SP(op11, n)   // reserve
        PMK_MOVE_SP(op12, -n)  // release
        PMK_BINARY(op13, PMK_I(PMK_U(a) + PMK_U(b)))
        PMK_BINARY(op14, PMK_I(PMK_U(a) - PMK_U(b)))
        PMK_BINARY(op15, PMK_I(PMK_U(a) * PMK_U(b)))
    op16:
    op17:
    op18 : {  // divide, remainder, modulo
        const int32_t a = PMK_OPERAND(1);
        const int32_t b = PMK_OPERAND(2);
        const uint32_t d = PMK_U(PMK_OPERAND(3));
        if (b == 0) PMK_FAIL(ScriptFault::kDivideByZero);
        if (a == INT_MIN && b == -1) PMK_FAIL(ScriptFault::kDivideOverflow);
        PMK_ADDR(d);
        int32_t r = op == 16 ? a / b : a % b;
        if (op == 18 && r < 0) r = PMK_I(PMK_U(r) + PMK_U(b));
        PMK_WR(d, r);
        ip += 16;
        PMK_NEXT;
    }
        PMK_BINARY(op19, a & b)
        PMK_BINARY(op20, a | b)
        PMK_BINARY(op21, a ^ b)
    op22:
    op23 : {  // complement, logical not
        const int32_t a = PMK_OPERAND(1);
        const uint32_t d = PMK_U(PMK_OPERAND(2));
        PMK_ADDR(d);
        PMK_WR(d, op == 22 ? ~a : (a == 0 ? 1 : 0));
        ip += 12;
        PMK_NEXT;
    }
        PMK_BINARY(op24, a >> (b & 31))
        PMK_BINARY(op25, PMK_I(PMK_U(a) << (b & 31)))
        PMK_ADD_TO(op26, PMK_U(w), 1u)                // increment a word
        PMK_ADD_TO(op27, PMK_U(w), 0xFFFFFFFFu)       // decrement a word
        PMK_ADD_TO(op28, sp - PMK_U(w), 1u)           // increment a stack slot
        PMK_ADD_TO(op29, sp - PMK_U(w), 0xFFFFFFFFu)  // decrement a stack slot
    op30:                                             // jump when zero
        PMK_STEP;
        ip = PMK_OPERAND(1) == 0 ? base + PMK_U(PMK_OPERAND(2)) : ip + 12;
        PMK_NEXT;
    op31 : {  // store a value
        const uint32_t d = PMK_U(PMK_OPERAND(2));
        PMK_ADDR(d);
        PMK_WR(d, PMK_OPERAND(1));
        ip += 12;
        PMK_NEXT;
    }
        PMK_MOVE(op32, PMK_U(x), PMK_U(y))
    op33 : {  // store a value through a pointer word
        const uint32_t p = PMK_U(PMK_OPERAND(2));
        PMK_ADDR(p);
        const uint32_t d = PMK_U(PMK_RD(p));
        PMK_ADDR(d);
        PMK_WR(d, PMK_OPERAND(1));
        ip += 12;
        PMK_NEXT;
    }
    op34 : {  // store a value in a stack slot
        const uint32_t d = sp - PMK_U(PMK_OPERAND(2));
        PMK_ADDR(d);
        PMK_WR(d, PMK_OPERAND(1));
        ip += 12;
        PMK_NEXT;
    }
        PMK_MOVE(op35, sp - PMK_U(x), PMK_U(y))
        PMK_MOVE(op36, PMK_U(x), sp - PMK_U(y))
        PMK_MOVE(op37, sp - PMK_U(x), sp - PMK_U(y))
        PMK_MOVE_THROUGH(op38, sp - PMK_U(x))  // through the address in a stack slot
        PMK_MOVE_THROUGH(op39, PMK_U(x))       // through the address in a word
    op40 : {                                   // address of a stack slot
        const uint32_t d = PMK_U(PMK_OPERAND(2));
        PMK_ADDR(d);
        PMK_WR(d, PMK_I(sp - PMK_U(PMK_OPERAND(1))));
        ip += 12;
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
#undef PMK_LD
#undef PMK_ST
#undef PMK_RD
#undef PMK_WR
#undef PMK_FAIL
#undef PMK_NEED
#undef PMK_ADDR
#undef PMK_U
#undef PMK_I
#undef PMK_OPERAND
#undef PMK_PC
#undef PMK_NEXT
#undef PMK_LINE
#undef PMK_LINE2
#undef PMK_BINARY
#undef PMK_MOVE
#undef PMK_MOVE_THROUGH
#undef PMK_STEP
#undef PMK_ADD_TO
#undef PMK_MOVE_SP
#undef PMK_POP
#undef PMK_PUSH
#undef PMK_LEAVE

fault:
    // The program counter stays on the faulting instruction.
    regs_.pc = static_cast<uint32_t>(ipc - base);
    regs_.sp = sp;
    regs_.steps = steps;
    fault_ = why;
    faultPc_ = regs_.pc;
    return kFaulted;
}

}  // namespace pmk
