#pragma once
// Who holds a named single-instance lock: its owner writes its process id
// into the lock file when it takes the lock.
#include "platform/core/Sync.h"

namespace platform {

// The process id the lock's owner wrote into its lock file (an OpenMutexA handle); 0 when unknown.
int MutexOwnerProcessId(HANDLE mutex);

// Why the calling thread's last CreateMutexA returned null, in words for the user (who owns
// what stood in the way); empty after one that did not.
const char* MutexFailure();

}  // namespace platform
