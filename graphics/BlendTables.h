#pragma once
// Lookup tables the pixel kernels use instead of division. Filled once by
// InitBlendTables before any drawing; read-only afterwards.
#include <cstdint>

namespace pmk {

// [a][b] = (a * b + 127) / 255. Rows are contiguous, so &gMulTable[255][0]
// reaches row 255 - k at offset -256 * k.
extern uint8_t gMulTable[256][256];
// 768 zeros, the identity 0..255, 768 bytes of 255.
extern uint8_t gClampTable[1792];
// gClampTable from its identity part: index with a sum s in -768..1023.
inline const uint8_t* const gClamp = gClampTable + 768;
// [a] = (a + 1, a + 1, a + 1, 0) for a >= 1 and all zero for a = 0: alpha 255
// weighs 256 and the alpha lane never moves.
extern uint16_t gAlphaWeightTable[256][4];
// [d][s]: the share of the source colour when alpha s goes over alpha d.
extern uint8_t gAlphaOverWeightTable[256][256];
// [a][b]: the alpha of a source-over composite.
extern uint8_t gAlphaUnionTable[256][256];
// [d][s]: the two above as one load for the SSE2 rows: the weight of the
// share (share + 1, or 0 for 0) in the low 16 bits, and in the top byte the
// union less d, modulo 256, which a byte-wise add to alpha d makes the union.
extern uint32_t gAlphaOverStepTable[256][256];

void InitBlendTables();

}  // namespace pmk
