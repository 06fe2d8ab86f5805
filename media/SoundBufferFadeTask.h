#pragma once
// The timed volume ramps of a sound buffer. Type code 0; they run on the
// thread that dispatches their list, under the buffer's lock.

#include <cstdint>

#include "framework/core/TaskBase.h"

namespace pmk {

class SoundBuffer;

// What both ramps share: the buffer, the start tick and the volume they saved
// on their first run. A ramp acts only while the buffer's fade state is its own.
class SoundBufferFadeTask : public TaskBase {
public:
    // Puts the saved volume in place; a task killed before its first run
    // re-applies the stored volume. Acts once.
    void Finish() override;

protected:
    // state: the buffer's fade state while this ramp runs (1 in, 2 out).
    SoundBufferFadeTask(SoundBuffer* buffer, uint32_t durationMs, uint8_t state)
        : buffer_(buffer), duration_(durationMs), state_(state) {}
    // Under the buffer's lock: on the first run records the start tick and the
    // buffer's volume.
    void MarkStart(uint32_t now);

    bool firstRun_ = true;
    SoundBuffer* buffer_;
    uint32_t duration_;
    uint32_t start_ = 0;
    int saved_ = 0;
    const uint8_t state_;
};

class SoundBufferFadeInTask : public SoundBufferFadeTask {
public:
    // Saves the target volume.
    SoundBufferFadeInTask(SoundBuffer* buffer, uint32_t durationMs) : SoundBufferFadeTask(buffer, durationMs, 1) {}
    int Update(uint32_t now) override;
};

class SoundBufferFadeOutTask : public SoundBufferFadeTask {
public:
    // Saves the starting volume, so a later resume plays at the old level.
    SoundBufferFadeOutTask(SoundBuffer* buffer, uint32_t durationMs) : SoundBufferFadeTask(buffer, durationMs, 2) {}
    int Update(uint32_t now) override;
};

}  // namespace pmk
