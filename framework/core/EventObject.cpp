/*
 * Pairs a kernel event, whose signal is used up by one successful wait, with an atomic flag that
 * stays set until Reset.
 */
#include "framework/core/EventObject.h"

namespace pmk {

EventObject::EventObject() : handle_(platform::CreateEventA(false, false)) {}

EventObject::~EventObject() {
    if (handle_) platform::CloseHandle(handle_);
}

void EventObject::Set() {
    // Flag first: a waiter woken by the event must already see it.
    signalled_.store(true, std::memory_order_release);
    platform::SetEvent(handle_);
}

void EventObject::Reset() {
    platform::ResetEvent(handle_);
    signalled_.store(false, std::memory_order_release);
}

// Leaves signalled_ alone: after one Set, a first Wait(0) gives 0 and a second gives 1, while
// IsSignalled still gives true.
int EventObject::Wait(uint32_t ms) {
    switch (platform::WaitForSingleObject(handle_, ms)) {
    case platform::WAIT_OBJECT_0:
    case platform::WAIT_ABANDONED: return 0;
    case platform::WAIT_TIMEOUT: return 1;
    default: return 2;
    }
}

platform::HANDLE EventObject::GetHandle() const { return handle_; }

bool EventObject::IsSignalled() const { return signalled_.load(std::memory_order_acquire); }

}  // namespace pmk
