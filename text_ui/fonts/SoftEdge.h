#pragma once
// The edge effect: a coverage bitmap spread over a disc into an outline, and
// the byte scalers the grey glyph formats go through.
#include <cstdint>

namespace pmk {

// 0x10000 over the summed disc weights (r - d + 1) of radius r; 0x10000 when
// the disc is empty (r < 0). 0: 65536, 1: 6553, 2: 1872, 3: 819, 4: 439.
int32_t SoftEdgeNormaliser(int32_t radius);

// The integer distance estimate the disc is drawn with.
int32_t ApproximateDistance(int32_t dx, int32_t dy);

// destination = min(255, destination + (weight x source >> 16)) over a block
// of width x rows placed at x, y in the destination. Weights of 0 or less
// add nothing. The Mmx twin (SSE2) gives the same bytes for every weight.
void AddScaledCoverage(uint8_t* destination, int32_t x, int32_t y, int32_t destinationPitch, const uint8_t* source,
                       int32_t width, int32_t rows, int32_t sourcePitch, int32_t weight);
void AddScaledCoverageMmx(uint8_t* destination, int32_t x, int32_t y, int32_t destinationPitch, const uint8_t* source,
                          int32_t width, int32_t rows, int32_t sourcePitch, int32_t weight);

// Zeroes the destination (pitch x rows) and adds the source into it once per
// disc offset, weighted strength x (r - d + 1) x normaliser >> 8 (a normaliser
// of 0 takes SoftEdgeNormaliser). The destination must hold (source width +
// 2r) x (source rows + 2r); false, and only the zeroing, when it does not.
bool SpreadCoverage(uint8_t* destination, int32_t destinationPitch, int32_t destinationRows, const uint8_t* source,
                    int32_t sourcePitch, int32_t sourceWidth, int32_t sourceRows, int32_t strength, int32_t radius,
                    int32_t normaliser);

// Strength below 256: v becomes mul(max(strength, 0), v); else unchanged.
void ScaleCoverage(uint8_t* bytes, int32_t count, int32_t strength);
// Grey glyph levels to coverage: 0..16 (x 16) and 0..64 (x 4), the top level 255.
void ScaleGray16(uint8_t* bytes, int32_t count);
void ScaleGray64(uint8_t* bytes, int32_t count);

}  // namespace pmk
