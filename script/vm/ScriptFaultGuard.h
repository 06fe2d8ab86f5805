#pragma once
// Access faults of translated script code: translated code reads and writes
// script memory without a check per access, relying on every page outside
// the arena's window having no access. A fault at an address inside the arena
// reservation, raised by translated code of the context running on this
// thread, becomes that context's kBadAddress fault at the instruction whose
// code faulted, and the run returns as the interpreter's would. Any other
// fault goes on to the handler that was there before.
namespace pmk {

class ScriptExecContext;

namespace ScriptFaultGuard {

// Makes context the one whose translated code runs on this thread (null for
// none) and returns the one before. The first call installs the handler.
ScriptExecContext* SetActive(ScriptExecContext* context);

}  // namespace ScriptFaultGuard
}  // namespace pmk
