/*
 * Keeps one use count per thread id in a map behind a single lock. The first acquire on a thread
 * initialises COM and its last release undoes that, so each release must run on the thread that
 * acquired.
 */
#include "framework/core/ComThread.h"

#include <cstdint>
#include <map>

#include "framework/core/RecursiveLock.h"
#include "platform/core/Sync.h"

namespace pmk {
namespace {

struct ComCounts {
    RecursiveLock lock;
    std::map<uint32_t, int32_t> counts;
};

ComCounts& Counts() {
    static ComCounts counts;
    return counts;
}

}  // namespace

int AcquireComForThread() {
    ComCounts& c = Counts();
    LockGuard guard(c.lock);
    int32_t& count = c.counts[platform::GetCurrentThreadId()];
    if (count == 0 && platform::CoInitialize(nullptr) != platform::S_OK) {
        // S_FALSE too: someone else initialised this thread and owns the undo.
        platform::CoUninitialize();
        // Drops the zero entry the lookup created; the reference count is dead from here on.
        c.counts.erase(platform::GetCurrentThreadId());
        return 1;
    }
    ++count;
    return 0;
}

int ReleaseComForThread() {
    ComCounts& c = Counts();
    LockGuard guard(c.lock);
    auto it = c.counts.find(platform::GetCurrentThreadId());
    if (it == c.counts.end() || it->second == 0) return 1;
    if (it->second == 1) platform::CoUninitialize();
    // Windows reuses thread ids, so a finished entry must not linger.
    if (--it->second == 0) c.counts.erase(it);
    return 0;
}

}  // namespace pmk
