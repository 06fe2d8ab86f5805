#pragma once
// Row kernels of the graphics core: free functions other subsystems call
// directly. Every kernel takes destination, source, destination skip, source
// skip (or source pitch when stretched), width, height, then its own values.
// A skip is the signed byte distance added after a run of width pixels to land
// on the next run; widths and heights are at least 1. The "Mmx" variants are
// SSE2 here and give the same pixels as the plain ones.
#include <cstddef>
#include <cstdint>

namespace pmk {

// Nearest-neighbour step record filled by the blit clipping. The errors are
// read as unsigned 32-bit accumulators: adding the fraction with a carry out
// of 32 bits advances one more source pixel (or row) and subtracts the correction.
struct StretchSteps {
    int32_t xError;
    int32_t xFraction;    // source width mod destination width
    int32_t xCorrection;  // destination width
    int32_t xWhole;       // source width div destination width
    int32_t yError;
    int32_t yFraction;
    int32_t yCorrection;
    int32_t yWhole;
};

// Bilinear step record of the smooth stretch: fraction starts and 32.32 steps.
struct SmoothSteps {
    uint32_t xFractionStart;
    uint32_t yFractionStart;
    uint64_t xStep;
    uint64_t yStep;
};

using Skip = ptrdiff_t;

// 32-bit copies. Mirrored kernels get the source pointer one past the first
// pixel they read and walk left (skip = pitch + width * 4 for an unflipped read).
void KernelCopy32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32MirrorMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                           int32_t height);
void KernelCopy32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                         const StretchSteps& steps);
void KernelCopy32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                            int32_t height, const StretchSteps& steps);
void KernelCopy32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps);
void KernelCopy32MirrorStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                  int32_t height, const StretchSteps& steps);

// A source pixel equal to the key (the whole word, alpha included) leaves the destination.
void KernelCopy32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                       uint32_t key);
void KernelCopy32KeyedMirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, uint32_t key);
void KernelCopy32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                              int32_t height, const StretchSteps& steps, uint32_t key);
void KernelCopy32KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, uint32_t key);

// 8-bit indices to 32-bit pixels through a 256-word palette (its top byte becomes alpha).
void KernelPal8To32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                    const uint32_t* palette);
void KernelPal8To32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                          int32_t height, const uint32_t* palette);
void KernelPal8To32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                           int32_t height, const StretchSteps& steps, const uint32_t* palette);
void KernelPal8To32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps, const uint32_t* palette);
void KernelPal8To32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedMirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                               int32_t height, const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                      int32_t height, const StretchSteps& steps, const uint32_t* palette,
                                      uint32_t key);

// 8-bit copies. A direction of 0 or more reads left to right; a negative one
// reads right to left with the source pointer on the first (rightmost) pixel
// read and the skip counted from the pixel before the last one read.
void KernelCopy8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t direction, int32_t width,
                 int32_t height);
void KernelCopy8Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t direction, int32_t width,
                      int32_t height, uint32_t key);
void KernelCopy8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                        const StretchSteps& steps);
// Mirrored stretch kernels take the source pointer one past the rightmost pixel, as the 32-bit ones.
void KernelCopy8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                              int32_t height, const StretchSteps& steps);
void KernelCopy8KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps, uint32_t key);
void KernelCopy8KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                   int32_t height, const StretchSteps& steps, uint32_t key);

// Fills: every pixel = value; or every pixel's RGB = color (0x00RRGGBB) with its alpha kept.
void KernelFillArgb32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t value);
void KernelFillRgb32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t color);
void KernelFillRgb32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t color);

}  // namespace pmk
