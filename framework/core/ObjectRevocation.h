#pragma once
// Objects that scripts may hold by handle tell the handle table when they go,
// from their base destructor. The table lives in the script layer, above
// every such base, so it installs itself here; until it does, going is silent.
namespace pmk {

using ObjectRevokeHook = void (*)(const void* object);

// Installs the hook (null removes it).
void SetObjectRevokeHook(ObjectRevokeHook hook);
// Called from a base destructor with the address the handle was made for.
void RevokeObjectHandle(const void* object);

}  // namespace pmk
