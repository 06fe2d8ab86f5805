#pragma once
// Movies made at test time with FFmpeg's own encoders: MPEG-1 video (and MP2
// sound, a 440 Hz tone) in an MPEG program stream, 64 x 48, 10 frames at
// 10 fps, each frame one flat colour that codes its index.
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

inline constexpr int kMovieFrames = 10;
inline constexpr int kMovieWidth = 64;
inline constexpr int kMovieHeight = 48;

// The colour (0x00RRGGBB) of frame i.
uint32_t MovieFrameColour(int index);
// The index whose colour lies nearest to a decoded pixel, or -1 when none is near.
int MovieFrameIndexOf(uint32_t pixel);

// The movie's bytes; empty when the encoders are missing (the error on stderr).
std::vector<uint8_t> EncodeTestMovie(bool withSound);

}  // namespace pmk::testsupport
