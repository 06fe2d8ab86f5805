/*
 * Copies the backend's memory figures out; a null record skips the query.
 */
#include "platform/core/MemoryStatus.h"

#include "platform/backend/Backend.h"

namespace platform {

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (status) *status = GetBackend().MemoryStatus();
}

}  // namespace platform
