#pragma once
// An auto-reset event that also remembers, in its own flag, whether it was set.
// The flag changes only through Set and Reset: a wait that consumes the kernel
// state leaves it, which is what keeps a stop request visible after a wait.
#include <atomic>
#include <cstdint>

#include "platform/core/Sync.h"

namespace pmk {

class EventObject {
public:
    EventObject();
    virtual ~EventObject();
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    virtual void Set();
    virtual void Reset();
    // ms, 0xFFFFFFFF = infinite -> 0 signalled, 1 timed out, 2 failure.
    virtual int Wait(uint32_t ms);
    virtual platform::HANDLE GetHandle() const;
    virtual bool IsSignalled() const;

private:
    platform::HANDLE handle_ = nullptr;
    std::atomic<bool> signalled_{false};
};

}  // namespace pmk
