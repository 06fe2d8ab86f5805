#pragma once
// Kernel choice for blits and fills: every kernel is a row keyed by what it
// draws, the SSE2 rows standing in front of the general (scalar) ones when
// the processor may use them. A new family of kernels is a new operation and
// its rows; nothing that draws changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/Kernels.h"

namespace pmk {

enum class BlitOp : uint8_t {
    Copy,     // source pixels (through the palette for 8 into 32 bits)
    FillRgb,  // every pixel's RGB = value, its alpha kept; no source
    Count,
};

// Everything a kernel may read; each operation reads only its own part.
struct BlitArgs {
    uint8_t* dst;
    const uint8_t* src;  // the first pixel read, or one past it when read right to left
    Skip dstSkip;
    Skip srcSkip;   // unstretched reads, counted as for the row kernels
    Skip srcPitch;  // stretched reads; negative for an upside-down read
    int32_t width;
    int32_t height;
    const StretchSteps* steps;  // stretched reads
    const uint32_t* palette;    // 8-bit source into 32 bits
    uint32_t key;               // keyed reads
    uint32_t value;             // fills
};

using BlitKernel = void (*)(const BlitArgs&);

struct BlitKey {
    BlitOp op;
    uint8_t dstBpp;  // 8 or 32
    uint8_t srcBpp;  // 8 or 32; 0 for an operation without a source
    bool keyed;      // source pixels equal to the colour key are skipped
    // Reads right to left. An upside-down read is only a negative pitch and
    // needs no kernel of its own.
    bool mirror;
    bool stretch;

    friend bool operator==(const BlitKey&, const BlitKey&) = default;
};

struct BlitRow {
    BlitKey key;
    BlitKernel kernel;
};

class BlitTable {
public:
    // With simd the SSE2 rows are taken first; the general rows fill every
    // key they leave.
    explicit BlitTable(bool simd);

    // Null when no row draws the key (an unsupported depth pair, say).
    BlitKernel Find(const BlitKey& key) const {
        const size_t at = Slot(key);
        return at < kSlots ? kernels_[at] : nullptr;
    }

    // The scalar reference of every key, and the SSE2 variants of some.
    static std::span<const BlitRow> GeneralRows();
    static std::span<const BlitRow> SimdRows();

private:
    static constexpr size_t kSlots = static_cast<size_t>(BlitOp::Count) * 2 * 3 * 8;
    static size_t Slot(const BlitKey& key);

    std::array<BlitKernel, kSlots> kernels_{};
};

// This process's table, built on first use from gHasMmx, which is final
// before anything draws.
const BlitTable& ActiveBlitTable();
// Chooses it again from gHasMmx as it is now, for code that switches the flag
// after the first blit (tests, benchmarks).
void ChooseActiveBlitTable();

}  // namespace pmk
