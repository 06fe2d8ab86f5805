/*
 * Lets one callback turn a SIGSEGV into a jump elsewhere. InstallAccessFaultHandler stores the
 * callback and saves the disposition it replaces; from then on OnFault shows each fault to the
 * callback through Offer, and one it declines goes on to that saved disposition. Both are set
 * once, by the first install.
 */
#include "platform/core/AccessFault.h"

#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<AccessFaultHandler> gHandler{nullptr};
struct sigaction gPrevious;
std::once_flag gInstalled;

bool Offer(const void* address, void* raw) {
#if defined(__x86_64__) && defined(__linux__)
    AccessFaultHandler handler = gHandler.load(std::memory_order_acquire);
    if (!handler) return false;
    ucontext_t* uc = static_cast<ucontext_t*>(raw);
    FaultRegisters regs{static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]),
                        static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_R12])};
    if (!handler(address, regs)) return false;
    // Returning from the signal reloads the registers from this context, so the thread goes on at
    // the new address. Only ip is copied back: a change to r12 is lost.
    uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(regs.ip);
    return true;
#else
    (void)address;
    (void)raw;
    return false;
#endif
}

void OnFault(int signal, siginfo_t* info, void* raw) {
    if (Offer(info->si_addr, raw)) return;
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

}  // namespace

void InstallAccessFaultHandler(AccessFaultHandler handler) {
    std::call_once(gInstalled, [handler] {
        // Stored first, so a fault arriving right after sigaction already finds the callback.
        gHandler.store(handler, std::memory_order_release);
        struct sigaction action = {};
        action.sa_sigaction = &OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &gPrevious);
    });
}

}  // namespace platform
