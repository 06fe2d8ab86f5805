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
    if (PushSentinel() != 0) {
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

// The window check: [a, a + n) inside [kLow, top). span >= 16 holds throughout.
#define PMK_OK(a, n) (static_cast<uint32_t>((a) - kLow) <= span - (n))
#define PMK_RD(a) ([&](uint32_t at_) { int32_t v_; std::memcpy(&v_, base + at_, 4); return v_; }(a))
#define PMK_WR(a, v) do { int32_t v_ = (v); std::memcpy(base + (a), &v_, 4); } while (0)
#define PMK_FAIL(kind) do { why = (kind); goto fault; } while (0)
#define PMK_NEED(words) do { if (!PMK_OK(pc, 4u * (words))) PMK_FAIL(ScriptFault::kBadAddress); } while (0)
#define PMK_ADDR(a) do { if (!PMK_OK((a), 4u)) PMK_FAIL(ScriptFault::kBadAddress); } while (0)
#define PMK_U(x) static_cast<uint32_t>(x)
#define PMK_I(x) static_cast<int32_t>(x)
// Three-word value/value/dst instructions.
#define PMK_BINARY(expr)                                  \
    {                                                     \
        PMK_NEED(4);                                      \
        const int32_t a = PMK_RD(pc + 4);                 \
        const int32_t b = PMK_RD(pc + 8);                 \
        const uint32_t d = PMK_U(PMK_RD(pc + 12));        \
        PMK_ADDR(d);                                      \
        PMK_WR(d, (expr));                                \
        pc += 16;                                         \
        break;                                            \
    }
#define PMK_POP(into)                                                     \
    do {                                                                  \
        if (sp - sb < 4) PMK_FAIL(ScriptFault::kStackUnderflow);          \
        sp -= 4;                                                          \
        (into) = PMK_RD(sp);                                              \
    } while (0)
#define PMK_PUSH(value)                                                   \
    do {                                                                  \
        if (se - sp < 4) PMK_FAIL(ScriptFault::kStackOverflow);           \
        PMK_WR(sp, (value));                                              \
        sp += 4;                                                          \
    } while (0)

    for (;;) {
        ipc = pc;
        PMK_NEED(1);
        switch (PMK_U(PMK_RD(pc))) {
        case 0:
            pc += 4;
            pc_ = pc;
            sp_ = sp;
            return kYielded;
        case 1: {
            int32_t r;
            PMK_POP(r);
            if (r == 0) {
                pc_ = pc + 4;
                sp_ = sp;
                return kReturned;
            }
            pc = PMK_U(r);
            break;
        }
        case 2: {
            PMK_NEED(2);
            int32_t r;
            PMK_POP(r);
            if (r == 0) {
                pc_ = pc + 8;
                sp_ = sp;
                return kReturned;
            }
            ret_ = PMK_RD(pc + 4);
            pc = PMK_U(r);
            break;
        }
        case 3: {
            PMK_NEED(2);
            const uint32_t d = PMK_U(PMK_RD(pc + 4));
            PMK_ADDR(d);
            PMK_WR(d, ret_);
            pc += 8;
            break;
        }
        case 4:
            PMK_NEED(2);
            PMK_PUSH(PMK_I(pc + 8));
            pc = PMK_U(PMK_RD(pc + 4));
            break;
        case 5: {
            PMK_NEED(4);
            const uint32_t fn = PMK_U(PMK_RD(pc + 4));
            const uint32_t block = PMK_U(PMK_RD(pc + 8));
            uint32_t number;
            if (!ScriptArena::DecodeNative(fn, number) || !natives_ || number >= natives_->size() ||
                !(*natives_)[number])
                PMK_FAIL(ScriptFault::kBadNative);
            // The native sees where the script stands; a nested run on this
            // context restores both before returning.
            pc_ = pc + 16;
            sp_ = sp;
            NativeArgs args(arena_, block, vm_, number);
            const int32_t result = (*natives_)[number](args);
            sp = sp_;
            reload();
            if (!sb || span < 16) PMK_FAIL(ScriptFault::kNoStack);
            if (args.Faulted()) PMK_FAIL(ScriptFault::kBadNativeArgument);
            PMK_NEED(4);
            const uint32_t d = PMK_U(PMK_RD(pc + 12));
            PMK_ADDR(d);
            PMK_WR(d, result);
            pc += 16;
            break;
        }
        case 6:
            PMK_NEED(2);
            pc = PMK_U(PMK_RD(pc + 4));
            break;
        case 7: {
            PMK_NEED(2);
            const int32_t index = PMK_RD(pc + 4);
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
            break;
        }
        case 8:
            PMK_NEED(2);
            PMK_PUSH(PMK_RD(pc + 4));
            pc += 8;
            break;
        case 9: {
            PMK_NEED(2);
            const uint32_t a = PMK_U(PMK_RD(pc + 4));
            PMK_ADDR(a);
            PMK_PUSH(PMK_RD(a));
            pc += 8;
            break;
        }
        case 10: {
            PMK_NEED(2);
            const uint32_t a = PMK_U(PMK_RD(pc + 4));
            PMK_ADDR(a);
            int32_t v;
            PMK_POP(v);
            PMK_WR(a, v);
            pc += 8;
            break;
        }
        case 11:
        case 12: {
            PMK_NEED(2);
            const int64_t n = PMK_RD(pc + 4);
            const int64_t to = int64_t{sp} + (PMK_RD(pc) == 11 ? n : -n);
            if (to > int64_t{se}) PMK_FAIL(ScriptFault::kStackOverflow);
            if (to < int64_t{sb}) PMK_FAIL(ScriptFault::kStackUnderflow);
            sp = static_cast<uint32_t>(to);
            pc += 8;
            break;
        }
        case 13: PMK_BINARY(PMK_I(PMK_U(a) + PMK_U(b)))
        case 14: PMK_BINARY(PMK_I(PMK_U(a) - PMK_U(b)))
        case 15: PMK_BINARY(PMK_I(PMK_U(a) * PMK_U(b)))
        case 16:
        case 17:
        case 18: {
            PMK_NEED(4);
            const int32_t a = PMK_RD(pc + 4);
            const int32_t b = PMK_RD(pc + 8);
            const uint32_t d = PMK_U(PMK_RD(pc + 12));
            if (b == 0) PMK_FAIL(ScriptFault::kDivideByZero);
            if (a == INT_MIN && b == -1) PMK_FAIL(ScriptFault::kDivideOverflow);
            PMK_ADDR(d);
            const uint32_t op = PMK_U(PMK_RD(pc));
            int32_t r = op == 16 ? a / b : a % b;
            if (op == 18 && r < 0) r = PMK_I(PMK_U(r) + PMK_U(b));
            PMK_WR(d, r);
            pc += 16;
            break;
        }
        case 19: PMK_BINARY(a & b)
        case 20: PMK_BINARY(a | b)
        case 21: PMK_BINARY(a ^ b)
        case 22:
        case 23: {
            PMK_NEED(3);
            const int32_t a = PMK_RD(pc + 4);
            const uint32_t d = PMK_U(PMK_RD(pc + 8));
            PMK_ADDR(d);
            PMK_WR(d, PMK_RD(pc) == 22 ? ~a : (a == 0 ? 1 : 0));
            pc += 12;
            break;
        }
        case 24: PMK_BINARY(a >> (b & 31))
        case 25: PMK_BINARY(PMK_I(PMK_U(a) << (b & 31)))
        case 26:
        case 27:
        case 28:
        case 29: {
            PMK_NEED(2);
            const uint32_t op = PMK_U(PMK_RD(pc));
            const int32_t w = PMK_RD(pc + 4);
            const uint32_t a = op <= 27 ? PMK_U(w) : sp - PMK_U(w);
            PMK_ADDR(a);
            PMK_WR(a, PMK_I(PMK_U(PMK_RD(a)) + ((op & 1) ? 0xFFFFFFFFu : 1u)));
            pc += 8;
            break;
        }
        case 30:
            PMK_NEED(3);
            pc = PMK_RD(pc + 4) == 0 ? PMK_U(PMK_RD(pc + 8)) : pc + 12;
            break;
        case 31: {
            PMK_NEED(3);
            const uint32_t d = PMK_U(PMK_RD(pc + 8));
            PMK_ADDR(d);
            PMK_WR(d, PMK_RD(pc + 4));
            pc += 12;
            break;
        }
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40: {
            PMK_NEED(3);
            const uint32_t op = PMK_U(PMK_RD(pc));
            const int32_t x = PMK_RD(pc + 4);
            const int32_t y = PMK_RD(pc + 8);
            uint32_t src = 0, dst = 0;
            int32_t value = 0;
            switch (op) {
            case 32: src = PMK_U(x); dst = PMK_U(y); break;
            case 33: PMK_ADDR(PMK_U(y)); dst = PMK_U(PMK_RD(PMK_U(y))); value = x; break;
            case 34: dst = sp - PMK_U(y); value = x; break;
            case 35: src = sp - PMK_U(x); dst = PMK_U(y); break;
            case 36: src = PMK_U(x); dst = sp - PMK_U(y); break;
            case 37: src = sp - PMK_U(x); dst = sp - PMK_U(y); break;
            case 38: PMK_ADDR(sp - PMK_U(x)); src = PMK_U(PMK_RD(sp - PMK_U(x))); dst = PMK_U(y); break;
            case 39: PMK_ADDR(PMK_U(x)); src = PMK_U(PMK_RD(PMK_U(x))); dst = PMK_U(y); break;
            case 40: dst = PMK_U(y); value = PMK_I(sp - PMK_U(x)); break;
            }
            if (op != 33 && op != 34 && op != 40) {
                PMK_ADDR(src);
                value = PMK_RD(src);
            }
            PMK_ADDR(dst);
            PMK_WR(dst, value);
            pc += 12;
            break;
        }
        case 41: PMK_BINARY(a < b ? 1 : 0)
        case 42: PMK_BINARY(a <= b ? 1 : 0)
        case 43: PMK_BINARY(a > b ? 1 : 0)
        case 44: PMK_BINARY(a >= b ? 1 : 0)
        case 45: PMK_BINARY(a == b ? 1 : 0)
        case 46: PMK_BINARY(a != b ? 1 : 0)
        default:
            PMK_FAIL(ScriptFault::kBadOpcode);
        }
    }

#undef PMK_OK
#undef PMK_RD
#undef PMK_WR
#undef PMK_FAIL
#undef PMK_NEED
#undef PMK_ADDR
#undef PMK_U
#undef PMK_I
#undef PMK_BINARY
#undef PMK_POP
#undef PMK_PUSH

fault:
    // The program counter stays on the faulting instruction.
    pc_ = ipc;
    sp_ = sp;
    fault_ = why;
    faultPc_ = ipc;
    return kFaulted;
}

}  // namespace pmk
