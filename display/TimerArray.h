#pragma once
// A fixed number of pausable millisecond stopwatches addressed by a 16-bit
// index; a script or a scene pauses and resumes them one by one or all at
// once (while the game is paused or a menu is open).
#include <cstdint>
#include <memory>

#include "framework/core/Stopwatch.h"

namespace pmk {

class TimerArray {
public:
    TimerArray() = default;
    virtual ~TimerArray() { Free(); }
    TimerArray(const TimerArray&) = delete;
    TimerArray& operator=(const TimerArray&) = delete;

    // Frees the old elements; 0 ok (all start at 0 ms), 1 count 0, 2 out of memory (left empty).
    int Allocate(uint16_t count);
    void Free();
    // Each false (GetElapsed 0) when there is no element at the index.
    bool Reset(uint16_t index);
    uint32_t GetElapsed(uint16_t index) const;
    bool SetElapsed(uint16_t index, uint32_t ms);
    bool Pause(uint16_t index);
    bool Resume(uint16_t index);
    // Every element in index order; pauses nest, so two PauseAll need two ResumeAll. False without elements.
    bool PauseAll();
    bool ResumeAll();

    uint16_t Count() const { return count_; }
    bool AllPaused() const { return allPaused_ != 0; }

private:
    Stopwatch* At(uint16_t index) const;

    std::unique_ptr<Stopwatch[]> elements_;
    uint16_t count_ = 0;
    uint8_t allPaused_ = 0;
};

}  // namespace pmk
