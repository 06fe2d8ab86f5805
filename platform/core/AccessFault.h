#pragma once
// Access faults raised by generated code. Generated code reads and writes
// guarded memory without a check per access; a fault there is turned back
// into an ordinary return by a handler that moves the faulting thread's
// instruction pointer. Faults the handler declines go on to whatever
// handled them before.
#include <cstdint>

namespace platform {

// The faulting thread's registers the handler may read and change.
struct FaultRegisters {
    uintptr_t ip;   // changed by the handler to resume elsewhere
    uintptr_t r12;  // generated code keeps its context block here
};

// Runs on the faulting thread inside the signal handler: it may not lock or
// allocate. True when it redirected the thread through regs.ip.
using AccessFaultHandler = bool (*)(const void* address, FaultRegisters& regs);

// Installs the process's one handler; later calls are ignored.
void InstallAccessFaultHandler(AccessFaultHandler handler);

}  // namespace platform
