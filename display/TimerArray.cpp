/*
 * Owns a block of stopwatches and passes each indexed call on to one of them through the single
 * bounds check in At. Until Allocate succeeds, and again after Free, the calls find no element and
 * answer false or 0.
 */
#include "display/TimerArray.h"

#include <new>

namespace pmk {

int TimerArray::Allocate(uint16_t count) {
    Free();
    if (count == 0) return 1;
    // The nothrow form yields null instead of throwing. The old block is already gone and count_
    // is still 0, so a failure leaves a valid empty array.
    elements_.reset(new (std::nothrow) Stopwatch[count]);
    if (elements_ == nullptr) return 2;
    count_ = count;
    return 0;
}

void TimerArray::Free() {
    elements_.reset();
    count_ = 0;
}

// With three elements, index 2 is the last one accepted and 3 gives null.
Stopwatch* TimerArray::At(uint16_t index) const { return elements_ && index < count_ ? &elements_[index] : nullptr; }

bool TimerArray::Reset(uint16_t index) {
    Stopwatch* s = At(index);
    if (s != nullptr) s->Reset();
    return s != nullptr;
}

uint32_t TimerArray::GetElapsed(uint16_t index) const {
    const Stopwatch* s = At(index);
    return s != nullptr ? s->Elapsed() : 0;
}

bool TimerArray::SetElapsed(uint16_t index, uint32_t ms) {
    Stopwatch* s = At(index);
    if (s != nullptr) s->SetElapsed(ms);
    return s != nullptr;
}

bool TimerArray::Pause(uint16_t index) {
    Stopwatch* s = At(index);
    if (s != nullptr) s->Pause();
    return s != nullptr;
}

bool TimerArray::Resume(uint16_t index) {
    Stopwatch* s = At(index);
    if (s != nullptr) s->Resume();
    return s != nullptr;
}

bool TimerArray::PauseAll() {
    if (!elements_) return false;
    for (uint16_t i = 0; i < count_; ++i) elements_[i].Pause();
    allPaused_ = 1;
    return true;
}

bool TimerArray::ResumeAll() {
    if (!elements_) return false;
    for (uint16_t i = 0; i < count_; ++i) elements_[i].Resume();
    allPaused_ = 0;
    return true;
}

}  // namespace pmk
