#pragma once
// The one picture the Direct3D stand-in draws: a W x H block of 32-bit pixels
// resampled into a picW x picH rectangle, centre-aligned. Output pixel
// (px, py) samples source ((px + 0.5) * W / picW - 0.5, (py + 0.5) * H / picH - 0.5).
//
// Nearest (filter 1): column floor((px + 0.5) * W / picW), row likewise.
// Bilinear (filter 2): positions in 1/256 of a pixel, clamped to the edges;
// each channel is first mixed between the two rows, then between the two
// columns, each step rounding: (a * (256 - f) + b * f + 128) >> 8.
#include <cstdint>

namespace platform {

struct ResampleBlock {
    const uint8_t* bits = nullptr;  // row 0
    int32_t pitch = 0;              // bytes per row
    int32_t width = 0;
    int32_t height = 0;
};

struct ResampleTarget {
    uint8_t* bits = nullptr;  // the top-left pixel of the picture
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A window of a target picture: only pixels [left, right) x [top, bottom) are written, each as the
// whole picture's resample gives it; bits points at pixel (left, top).
struct ResampleWindow {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Whether the strip goes eight pixels at a time with AVX2 (else four or two with SSE2); set at
// start-up from the processor, and by tests to try the other way.
extern uint8_t gResampleAvx2;

// Plain per-pixel reference.
void ResampleStripScalar(const ResampleBlock& src, const ResampleTarget& dst, int filter);
// The same pixels through tables and, where the processor has it, SSE2.
void ResampleStrip(const ResampleBlock& src, const ResampleTarget& dst, int filter);
// The window of a width x height picture alone: a changed part is redrawn without the rest.
void ResampleStrip(const ResampleBlock& src, int32_t width, int32_t height, const ResampleWindow& part, int filter);

}  // namespace platform
