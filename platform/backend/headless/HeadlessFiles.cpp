/*
 * Sets a host write budget on construction and removes it on destruction.
 */
#include "platform/backend/headless/HeadlessFiles.h"

#include "platform/files/HostIo.h"

namespace platform {

// Negative counts become 0, because -1 lifts the limit.
ScopedDiskSpace::ScopedDiskSpace(int64_t bytesLeft) { SetHostWriteBudget(bytesLeft < 0 ? 0 : bytesLeft); }

ScopedDiskSpace::~ScopedDiskSpace() { SetHostWriteBudget(-1); }

}  // namespace platform
