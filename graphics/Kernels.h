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

// 1 where the processor has AVX2: some Mmx kernels then take eight pixels a
// step, with the same pixels. Tests clear it to prove the SSE2 rows as well.
extern uint8_t gKernelAvx2;
// 1 where the processor has AVX-512 F, BW and VL: with gKernelAvx2 set too,
// some kernels take sixteen pixels a step, again with the same pixels.
extern uint8_t gKernelAvx512;
// 1 where the processor also has AVX-512 VNNI: with both flags above set, some
// kernels take their byte dot products in one step, again with the same pixels.
extern uint8_t gKernelVnni;
// 1 where the processor also has AVX-512 VBMI: with gKernelAvx2 and
// gKernelAvx512 set, some kernels look bytes up in 256-entry tables sixteen
// or more at a time, again with the same pixels.
extern uint8_t gKernelVbmi;

// 32-bit copies. Mirrored kernels get the source pointer one past the first
// pixel they read and walk left (skip = pitch + width * 4 for an unflipped read).
void KernelCopy32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelCopy32MirrorMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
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
void KernelCopy32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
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
void KernelPal8To32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          const uint32_t* palette);
void KernelPal8To32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                           const StretchSteps& steps, const uint32_t* palette);
void KernelPal8To32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps, const uint32_t* palette);
void KernelPal8To32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedMirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                               int32_t height, const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, const uint32_t* palette, uint32_t key);
void KernelPal8To32KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                      int32_t height, const StretchSteps& steps, const uint32_t* palette, uint32_t key);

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

// Blend by the source alpha a; the result's alpha byte is 0. The plain
// kernels weigh the destination 255 - a (256 at a = 0), the Mmx ones 256 - a,
// so between the ends the Mmx result may be one higher. Mirrored reads as the copies.
void KernelBlendAlpha32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelBlendAlpha32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                              int32_t height);
void KernelBlendAlpha32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps);
void KernelBlendAlpha32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                     int32_t height, const StretchSteps& steps);
void KernelBlendAlpha32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelBlendAlpha32MirrorMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                 int32_t height);
void KernelBlendAlpha32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                  int32_t height, const StretchSteps& steps);
void KernelBlendAlpha32MirrorStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                        int32_t height, const StretchSteps& steps);

// Alpha to and from 8-bit planes: From8 sets the alpha byte of 32-bit pixels
// from 8-bit sources, To8 writes 8-bit pixels from 32-bit alpha. Screen8
// merges an 8-bit coverage into the alpha: 255 - (255 - a) * (255 - m) / 255.
void KernelAlphaFrom8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaFrom8Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaFrom8Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                            int32_t height);
void KernelAlphaFrom8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps);
void KernelAlphaFrom8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                   int32_t height, const StretchSteps& steps);
void KernelAlphaTo8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaTo8Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaTo8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                           const StretchSteps& steps);
void KernelAlphaTo8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps);
void KernelAlphaScreen8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);

// Colour only (the destination's alpha kept) and alpha only (its colour kept).
void KernelRgbOnly32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelRgbOnly32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                            int32_t height, const StretchSteps& steps);
void KernelRgbOnly32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          uint32_t key);
void KernelRgbOnly32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps, uint32_t key);
void KernelAlphaOnly32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaOnly32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                              int32_t height, const StretchSteps& steps);
void KernelRgbOnly32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelRgbOnly32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps);
void KernelRgbOnly32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, uint32_t key);
void KernelRgbOnly32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, uint32_t key);
void KernelAlphaOnly32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAlphaOnly32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps);

// Weighted sums per colour channel; weights are 0x00RRGGBB words. Plain:
// min(255, mul(dw, d) + mul(sw, s)), alpha kept. Mmx: min(255, (s * sw + d *
// dw) / 256), alpha 0, with each weight a 16-bit lane (B, G << 16, R << 32)
// so that a raised weight may reach 256; WeightLanes spreads a word.
uint64_t WeightLanes(uint32_t weights);
void KernelWeighted32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      uint32_t dstWeights, uint32_t srcWeights);
void KernelWeighted32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           uint32_t key, uint32_t dstWeights, uint32_t srcWeights);
void KernelWeighted32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps, uint32_t dstWeights, uint32_t srcWeights);
void KernelWeighted32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                  int32_t height, const StretchSteps& steps, uint32_t key, uint32_t dstWeights,
                                  uint32_t srcWeights);
void KernelWeighted32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         uint64_t dstWeights, uint64_t srcWeights);
void KernelWeighted32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                              int32_t height, uint32_t key, uint64_t dstWeights, uint64_t srcWeights);
void KernelWeighted32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, uint64_t dstWeights, uint64_t srcWeights);
void KernelWeighted32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                     int32_t height, const StretchSteps& steps, uint32_t key, uint64_t dstWeights,
                                     uint64_t srcWeights);

// d + (s - d) * weight(o) / 256 per colour channel (weight 0 for o = 0, else
// o + 1; floored), alpha kept; only the low byte of the opacity counts.
void KernelOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity);
void KernelOpacity32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, int32_t opacity, uint32_t key);
void KernelOpacity32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps, int32_t opacity);
void KernelOpacity32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, int32_t opacity, uint32_t key);

// Average (alpha: da AND sa), saturating add and subtract (alpha saturates too).
void KernelAverage32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAverage32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          uint32_t key);
void KernelAverage32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                            int32_t height, const StretchSteps& steps);
void KernelAverage32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps, uint32_t key);
void KernelAverage32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAverage32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, uint32_t key);
void KernelAverage32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps);
void KernelAverage32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, uint32_t key);
void KernelAdd32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAdd32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      uint32_t key);
void KernelAdd32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                        const StretchSteps& steps);
void KernelAdd32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps, uint32_t key);
void KernelAdd32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelAdd32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         uint32_t key);
void KernelAdd32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                           const StretchSteps& steps);
void KernelAdd32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, uint32_t key);
void KernelSub32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelSub32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      uint32_t key);
void KernelSub32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                        const StretchSteps& steps);
void KernelSub32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps, uint32_t key);
void KernelSub32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height);
void KernelSub32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         uint32_t key);
void KernelSub32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                           const StretchSteps& steps);
void KernelSub32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, uint32_t key);

// All four channels mul(255 - o, d) + mul(o, s); a destination of alpha 0
// takes the source colour, a source of alpha 0 leaves the colour.
void KernelCrossFade32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                       int32_t opacity);
void KernelCrossFade32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          int32_t opacity);

// d plus or minus s * weight(o) / 256, saturated; alpha kept.
void KernelAddOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity);
void KernelAddOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t opacity);
void KernelSubOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity);
void KernelSubOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t opacity);

// Blends by a = opacityRow[source alpha] (a row of gMulTable): blend, add or
// subtract by weight(a), alpha kept; AlphaOver composites over the
// destination's own alpha. Plain and Mmx agree.
void KernelBlendAlphaOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                               int32_t height, const uint8_t* opacityRow);
void KernelBlendAlphaOpacity32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                      int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelBlendAlphaOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                  int32_t height, const uint8_t* opacityRow);
void KernelBlendAlphaOpacity32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                         int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelAddAlphaOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, const uint8_t* opacityRow);
void KernelAddAlphaOpacity32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelAddAlphaOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height, const uint8_t* opacityRow);
void KernelAddAlphaOpacity32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                       int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelSubAlphaOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, const uint8_t* opacityRow);
void KernelSubAlphaOpacity32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelSubAlphaOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height, const uint8_t* opacityRow);
void KernelSubAlphaOpacity32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                       int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelAlphaOver32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                       const uint8_t* opacityRow);
void KernelAlphaOver32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                              int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);
void KernelAlphaOver32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          const uint8_t* opacityRow);
void KernelAlphaOver32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const uint8_t* opacityRow, const StretchSteps& steps);

// Solid colours over a rectangle, alpha kept. FillBlend takes the row pitch
// (row start to row start): each colour byte becomes mul(c, o) + mul(255 - o, d).
// Add and subtract saturate; colours are 0x00RRGGBB; keyed kernels leave
// pixels equal to the key.
void KernelFillBlend32(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                       int b);
void KernelFillBlend32Keyed(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                            int b, uint32_t key);
void KernelFillBlend32Mmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                          int b);
void KernelFillBlend32KeyedMmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r,
                               int g, int b, uint32_t key);
void KernelFillAdd32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour);
void KernelFillAdd32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour);
void KernelFillAdd32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key);
void KernelFillAdd32KeyedMmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key);
void KernelFillSub32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour);
void KernelFillSub32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour);
void KernelFillSub32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key);
void KernelFillSub32KeyedMmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key);

// A colour through an 8-bit coverage mask: w = weight(opacityRow[m]); blend
// toward, add or subtract the colour by w / 256. Plain and Mmx agree.
void KernelMaskBlendColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                            int32_t height, uint32_t colour, const uint8_t* opacityRow);
void KernelMaskBlendColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                               int32_t height, uint32_t colour, const uint8_t* opacityRow);
void KernelMaskAddColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                          uint32_t colour, const uint8_t* opacityRow);
void KernelMaskAddColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                             int32_t height, uint32_t colour, const uint8_t* opacityRow);
void KernelMaskSubColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                          uint32_t colour, const uint8_t* opacityRow);
void KernelMaskSubColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                             int32_t height, uint32_t colour, const uint8_t* opacityRow);

// Bilinear stretch: each result byte (alpha too) is lerp(lerp(p00, p01, a),
// lerp(p10, p11, a), b) with a and b the top 8 bits of the x and y fractions,
// lerp(u, v, f) = u + floor((v - u) * f / 256). Plain and Mmx agree.
void KernelBilinear32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                      const SmoothSteps& steps);
void KernelBilinear32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                         const SmoothSteps& steps);
void KernelBilinearPal8To32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, const uint32_t* palette,
                            int32_t width, int32_t height, const SmoothSteps& steps);
void KernelBilinearPal8To32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, const uint32_t* palette,
                               int32_t width, int32_t height, const SmoothSteps& steps);
// Filters the bytes themselves (palette indices of an 8-bit plane).
void KernelBilinear8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                     const SmoothSteps& steps);

// Rule blends: coverage = mul(ramp[rule], source alpha) (Rule) or ramp[rule],
// ramp[source alpha] without a rule (RuleAlpha); the destination moves toward
// the source colour by weight(coverage), alpha kept. The rule is an 8-bit
// plane read in step with the source. Plain and Mmx agree.
void KernelRule32(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                  int32_t width, int32_t height, const uint8_t* ramp);
void KernelRule32Mmx(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                     int32_t width, int32_t height, const uint8_t* ramp);
void KernelRuleAlpha32(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                       int32_t width, int32_t height, const uint8_t* ramp);
void KernelRuleAlpha32Mmx(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip,
                          Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp);
// The ramp of a front 1..255 (rule values below it show) or 257..511 (rule
// values above it show), soft steps of fade at the front, at most the opacity.
void BuildRuleRamp(uint8_t ramp[256], uint32_t front, uint32_t soft, uint8_t opacity);

// Horizontal box blur over 2 * radius + 1 source pixels (radius at most 127);
// leftRoom and rightRoom are how far the source row reaches left of the run's
// first pixel and right of it (the last pixel's index). HBlur32 writes all
// four blurred bytes; Opacity blends the colour by weight(opacity), Alpha by
// weight(opacityRow[blurred alpha]); both keep the destination alpha.
void KernelHBlur32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                   int32_t leftRoom, int32_t rightRoom, int32_t radius);
void KernelHBlur32Opacity(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          int32_t leftRoom, int32_t rightRoom, int32_t radius, int32_t opacity);
void KernelHBlur32Alpha(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t leftRoom, int32_t rightRoom, int32_t radius, const uint8_t* opacityRow);
// The same pixels two rows at a time (four with AVX2). Rows are read and written together, so
// a destination overlapping its source rows takes the plain kernels.
void KernelHBlur32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      int32_t leftRoom, int32_t rightRoom, int32_t radius);
void KernelHBlur32OpacityMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, int32_t leftRoom, int32_t rightRoom, int32_t radius, int32_t opacity);
void KernelHBlur32AlphaMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t leftRoom, int32_t rightRoom, int32_t radius, const uint8_t* opacityRow);

// Folds each 4 x 4 block of 0..15 samples into one coverage byte, in place:
// output row y lands at the start of buffer row y.
void ReduceCoverage4x4(uint8_t* buffer, Skip pitch, int32_t width, int32_t height);
// Paint a colour through a coverage mask placed at x, y on a 32-bit
// destination, clipping to it themselves; 1 drawn, 0 the mask lies outside.
// Fill writes the colour where the mask is not 0; Blend mixes by the mask: the
// plain path mul(c, m) + mul(255 - m, d), the Mmx path d + (c - d) * weight(m)
// / 256 (one step apart at most). Alpha kept.
int FillColorThroughMask(int32_t x, int32_t y, int r, int g, int b, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                         Skip dstPitch, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight, Skip maskPitch);
int BlendColorThroughMask(int32_t x, int32_t y, int r, int g, int b, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                          Skip dstPitch, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight, Skip maskPitch);
// Source-over of a colour through coverage opacityRow[m] onto a destination
// with its own alpha. Plain and Mmx agree.
void KernelMaskOverColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                           int32_t height, uint32_t colour, const uint8_t* opacityRow);
void KernelMaskOverColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                              int32_t height, uint32_t colour, const uint8_t* opacityRow);
// Glyph kernels: a colour per column (Image, from a column strip) or per row
// (RowColor) through coverage opacityRow[m]; Blend keeps alpha, Over
// composites over the destination's alpha. The plain kernels take pitches,
// the Mmx ones skips; strip colours are 0x00RRGGBB. Plain and Mmx agree.
void KernelGlyphBlendImage32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                             int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow);
void KernelGlyphBlendImage32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow);
void KernelGlyphBlendRowColor32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                                int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow);
void KernelGlyphBlendRowColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                   int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow);
void KernelGlyphOverImage32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                            int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow);
void KernelGlyphOverImage32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                               int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow);
void KernelGlyphOverRowColor32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                               int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow);
void KernelGlyphOverRowColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                  int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow);

// Filters in place. ScaleRgb takes the row pitch and sets each colour byte to
// mul(level, c); Gray writes (R*77 + G*150 + B*29) >> 8 to B, G and R;
// AdjustColor makes each channel clamp(add + ((mul * c) >> 7)); Invert XORs
// mode 0 0x00FFFFFF, 1 all bits, else 0xFF000000. All keep alpha unless told;
// keyed kernels leave pixels equal to the key. Plain and Mmx agree.
void KernelScaleRgb32(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t level);
void KernelScaleRgb32Mmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t level);
void KernelGray32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height);
void KernelGray32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height);
void KernelGray32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t key);
void KernelAdjustColor32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                         int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd);
void KernelAdjustColor32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                            int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd);
void KernelAdjustColor32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                              int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd, uint32_t key);
void KernelInvert32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode);
void KernelInvert32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode);
void KernelInvert32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode, uint32_t key);
// A 3 x 3 cross blur of the rectangle, reading only inside it; 32-bit results
// get alpha 0. Mode 0 and 1 cut each channel to a multiple of 8 first (1 then
// adds 7); 2 and up are exact. 0 done; 1 the rectangle is under 4 x 4; 2 no memory.
int KernelBlur32(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t mode);
int KernelBlur32Mmx(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t mode);
int KernelBlur8(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height);
// Fills blockSize cells with their top-left pixel; the anchor (1..4, else
// centred) places the grid. Rectangles 2 pixels wide or high or less are left.
void KernelMosaic32(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t blockSize,
                    int32_t anchor);
void KernelMosaic8(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t blockSize,
                   int32_t anchor);

// Lighter (shift > 0) or darker (shift < 0) shades of 0x00RRGGBB for bevels.
uint32_t ShadeColorShift(uint32_t colour, int32_t shift);
// Factor >= 2 lightens, <= -2 darkens (divides); -1, 0 and 1 give 0.
uint32_t ShadeColorFactor(uint32_t colour, int32_t factor);

// The from picture moved toward the to picture, written to dst in one pass;
// the alpha is from's. Mix32Mmx weighs by weight(opacity), as a copy of from
// then KernelOpacity32Mmx of to; MixRule32 by weight(ramp[rule]), as a copy of
// from then the RuleAlpha kernel of to (plain and Mmx agree). dst may be from
// at the same place but must not overlap to.
void KernelMix32Mmx(uint8_t* dst, const uint8_t* from, const uint8_t* to, Skip dstSkip, Skip fromSkip, Skip toSkip,
                    int32_t width, int32_t height, int32_t opacity);
void KernelMixRule32(uint8_t* dst, const uint8_t* from, const uint8_t* to, const uint8_t* rule, Skip dstSkip,
                     Skip fromSkip, Skip toSkip, Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp);
void KernelMixRule32Mmx(uint8_t* dst, const uint8_t* from, const uint8_t* to, const uint8_t* rule, Skip dstSkip,
                        Skip fromSkip, Skip toSkip, Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp);

}  // namespace pmk
