#include "script/vm/ScriptFaultGuard.h"

#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <mutex>

#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "script/vm/ScriptExecContext.h"

namespace pmk::ScriptFaultGuard {

namespace {

// Read from the signal handler: initial-exec, so the read never allocates.
__attribute__((tls_model("initial-exec"))) thread_local ScriptExecContext* tActive = nullptr;
struct sigaction gPrevious;
std::once_flag gInstalled;

#if defined(__x86_64__) && defined(__linux__)
bool Recover(ScriptExecContext& context, const void* address, ucontext_t* uc) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(context.Arena().Base());
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (!base || at < base || at - base >= ScriptArena::kReserve) return false;
    ScriptRegisters& regs = context.Registers();
    if (static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_R12]) != reinterpret_cast<uintptr_t>(&regs)) return false;
    const uintptr_t rip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    for (const ScriptCodeGenerator* code : context.Code()) {
        const uint32_t instruction = code->InstructionAtCode(rip);
        if (!instruction) continue;
        regs.pc = instruction;
        regs.fault = static_cast<uint32_t>(ScriptFault::kBadAddress);
        uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(code->FaultExit());
        return true;
    }
    return false;
}
#else
bool Recover(ScriptExecContext&, const void*, ucontext_t*) { return false; }
#endif

void OnFault(int signal, siginfo_t* info, void* raw) {
    if (ScriptExecContext* context = tActive) {
        if (Recover(*context, info->si_addr, static_cast<ucontext_t*>(raw))) return;
    }
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) gPrevious.sa_sigaction(signal, info, raw);
        return;
    }
    if (gPrevious.sa_handler == SIG_DFL || gPrevious.sa_handler == SIG_IGN) {
        // Returning re-runs the access, which now takes the default action.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        return;
    }
    gPrevious.sa_handler(signal);
}

void Install() {
    struct sigaction action = {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &gPrevious);
}

}  // namespace

ScriptExecContext* SetActive(ScriptExecContext* context) {
    if (context) std::call_once(gInstalled, &Install);
    ScriptExecContext* const before = tActive;
    tActive = context;
    return before;
}

}  // namespace pmk::ScriptFaultGuard
