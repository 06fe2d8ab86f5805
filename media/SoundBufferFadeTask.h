#pragma once
// The timed volume ramps of a sound buffer. Type code 0; they run on the
// thread that dispatches their list, under the buffer's lock.

#include <cstdint>

#include "script/TaskBase.h"

namespace pmk {

class SoundBuffer;

class SoundBufferFadeInTask : public TaskBase {
 public:
  SoundBufferFadeInTask(SoundBuffer* buffer, uint32_t durationMs)
      : buffer_(buffer), duration_(durationMs) {}
  int Update(uint32_t now) override;
  // Puts the target volume in place; a task killed before its first run
  // re-applies the stored volume.
  void Finish() override;

 private:
  bool firstRun_ = true;
  SoundBuffer* buffer_;
  uint32_t duration_;
  uint32_t start_ = 0;
  int saved_ = 0;  // the target
};

class SoundBufferFadeOutTask : public TaskBase {
 public:
  SoundBufferFadeOutTask(SoundBuffer* buffer, uint32_t durationMs)
      : buffer_(buffer), duration_(durationMs) {}
  int Update(uint32_t now) override;
  // Puts the starting volume back, so a later resume plays at the old level.
  void Finish() override;

 private:
  bool firstRun_ = true;
  SoundBuffer* buffer_;
  uint32_t duration_;
  uint32_t start_ = 0;
  int saved_ = 0;  // the starting volume
};

}  // namespace pmk
