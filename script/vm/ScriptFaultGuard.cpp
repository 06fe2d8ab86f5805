/*
 * Turns a memory fault raised by translated script code into an ordinary kBadAddress stop.
 * SetActive notes, per thread, which context is running translated code. Recover reads that note
 * when the platform reports a fault, and either claims the fault by redirecting execution to the
 * code's fault exit or declines it by returning false.
 */
#include "script/vm/ScriptFaultGuard.h"

#include <cstdint>

#include "platform/core/AccessFault.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "script/vm/ScriptExecContext.h"

namespace pmk::ScriptFaultGuard {

namespace {

// Read from the signal handler: initial-exec, so the read never allocates.
__attribute__((tls_model("initial-exec"))) thread_local ScriptExecContext* tActive = nullptr;

bool Recover(const void* address, platform::FaultRegisters& fault) {
    ScriptExecContext* context = tActive;
    if (!context) return false;
    const uintptr_t base = reinterpret_cast<uintptr_t>(context->Arena().Base());
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (!base || at < base || at - base >= ScriptArena::kReserve) return false;
    ScriptRegisters& regs = context->Registers();
    // Translated code keeps the register block's address in r12, so any other value means this
    // context's translated code was not what faulted.
    if (fault.r12 != reinterpret_cast<uintptr_t>(&regs)) return false;
    for (const ScriptCodeGenerator* code : context->Code()) {
        const uint32_t instruction = code->InstructionAtCode(fault.ip);
        // Zero means the faulting address is not in this generator's code.
        if (!instruction) continue;
        regs.pc = instruction;
        regs.fault = static_cast<uint32_t>(ScriptFault::kBadAddress);
        fault.ip = code->FaultExit();
        return true;
    }
    return false;
}

}  // namespace

ScriptExecContext* SetActive(ScriptExecContext* context) {
    if (context) platform::InstallAccessFaultHandler(&Recover);
    ScriptExecContext* const before = tActive;
    tActive = context;
    return before;
}

}  // namespace pmk::ScriptFaultGuard
