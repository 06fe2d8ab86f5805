#pragma once
// The headless audio output: the software mixer advanced by the injected
// clock, its output kept for tests to read.

#include <cstdint>
#include <vector>

namespace platform {

class HeadlessAudio {
 public:
  // Starts counting from the clock's current time.
  HeadlessAudio();

  // Mixes the frames owed for the time since the last pump; returns them.
  uint32_t Pump();
  // Mixes exactly `frames` frames without looking at the clock.
  void MixFrames(uint32_t frames);

  // Interleaved stereo 16-bit output since construction or the last Take.
  const std::vector<int16_t>& Captured() const { return captured_; }
  std::vector<int16_t> TakeCaptured();
  void SetCapture(bool on) { capture_ = on; }

 private:
  uint32_t lastMs_;
  uint64_t remainder_ = 0;  // ms x rate not yet turned into a frame
  bool capture_ = true;
  std::vector<int16_t> captured_;
  std::vector<int16_t> chunk_;
};

}  // namespace platform
