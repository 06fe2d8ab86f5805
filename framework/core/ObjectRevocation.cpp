/*
 * Keeps one process-wide hook in an atomic pointer, loaded once per call so the null test and the
 * call agree.
 */
#include "framework/core/ObjectRevocation.h"

#include <atomic>

namespace pmk {

namespace {
std::atomic<ObjectRevokeHook> gRevokeHook{nullptr};
}  // namespace

void SetObjectRevokeHook(ObjectRevokeHook hook) { gRevokeHook.store(hook); }

void RevokeObjectHandle(const void* object) {
    if (ObjectRevokeHook hook = gRevokeHook.load()) hook(object);
}

}  // namespace pmk
