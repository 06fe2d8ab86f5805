#pragma once
// Unpackers of the compressed pixel streams of OZG images. A stream is a run
// of codes ended by 0xFF, producing units in raster order: single bytes in the
// byte scheme (palettes, indices, alpha), B, G, R pixels in the pixel scheme.
//
// Each unpacker reads from src up to srcEnd and writes at most `units` units
// (width * height for the bottom-up forms). It returns the address after the
// stream's 0xFF, where the next stream begins, or null when the stream runs
// past srcEnd, refers before its first unit, or would produce more units than
// the output holds. A stream may end before filling the output.
#include <cstddef>
#include <cstdint>

namespace pmk {

// Bytes, contiguous.
const uint8_t* OzgUnpackBytes(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, size_t units);
// Bytes, row by row from the first row.
const uint8_t* OzgUnpackBytesPitched(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                     ptrdiff_t pitch, size_t units);
// Bytes; image row r at memory row height - 1 - r.
const uint8_t* OzgUnpackBytesBottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                      int32_t height, ptrdiff_t pitch);
// 32-bit pixels, contiguous: index i becomes alpha << 24 | (palette[i] & 0xFFFFFF).
const uint8_t* OzgUnpackIndexTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, const uint32_t* palette,
                                  uint8_t alpha, size_t units);
// The alpha byte of consecutive 32-bit pixels; the other bytes are not touched.
const uint8_t* OzgUnpackAlphaTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, size_t units);
// The alpha bytes of 32-bit rows of width * 4 bytes, bottom-up.
const uint8_t* OzgUnpackAlphaTo32BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                          int32_t height);
// 32-bit pixels B, G, R, 0, contiguous (width serves the row copies).
const uint8_t* OzgUnpackRgbTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width, size_t units);
// 32-bit rows of width * 4 bytes, bottom-up; the alpha bytes are left for the alpha stream.
const uint8_t* OzgUnpackRgbTo32BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                        int32_t height);
// 3-byte pixels B, G, R, bottom-up.
const uint8_t* OzgUnpackRgb24BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                      int32_t height, ptrdiff_t pitch);
// One gray byte per pixel, (R * 77 + G * 150 + B * 29) >> 8, contiguous.
const uint8_t* OzgUnpackRgbToGray(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width, size_t units);
// Gray bytes, row by row from the first row.
const uint8_t* OzgUnpackRgbToGrayPitched(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                         ptrdiff_t pitch, size_t units);

}  // namespace pmk
