#pragma once
// Precomputed colour or value ramps for gradient fills and the text renderer.
#include <cstdint>

namespace pmk {

class GradientTable {
public:
    GradientTable() = default;
    ~GradientTable() { Clear(); }
    GradientTable(const GradientTable&) = delete;
    GradientTable& operator=(const GradientTable&) = delete;

    // Constructs and builds; Build's result goes to *result.
    static void GradientTableBuilt(GradientTable* table, int* result, int32_t count, int32_t from, int32_t to,
                                   uint8_t depth);

    // 0 ok; 1 count below 2; 2 no memory; 3 depth not 8 or 32. Empty on failure.
    int Build(int32_t count, int32_t from, int32_t to, uint8_t depth);
    void Clear();

    // Bytes for depth 8, 32-bit pixels for depth 32; null when empty.
    void* entries = nullptr;
    int32_t count = 0;
    int32_t from = -1;
    int32_t to = -1;
    uint8_t depth = 0;
};

// One 32-bit ramp entry in each variant. The plain one blends red and blue in
// one masked product, so its red can come out one lower when blue falls; the
// MMX one follows the formula per channel. Exposed for the variant tests.
uint32_t GradientPixelPlain(uint32_t from, uint32_t to, uint32_t weight);
uint32_t GradientPixelMmx(uint32_t from, uint32_t to, uint32_t weight);

}  // namespace pmk
