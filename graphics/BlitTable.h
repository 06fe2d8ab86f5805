#pragma once
// Kernel choice for blits and fills: every kernel is a row keyed by what it
// draws, the SSE2 rows standing in front of the general (scalar) ones when
// the processor may use them. A new family of kernels is a new operation and
// its rows; nothing that draws changes.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/Kernels.h"

namespace pmk {

enum class BlitOp : uint8_t {
    Copy,          // source pixels (through the palette for 8 into 32 bits)
    FillRgb,       // every pixel's RGB = value, its alpha kept; no source
    BlendAlpha,    // over by the source alpha
    AlphaChannel,  // alpha into an 8-bit plane (8 from 32) or from one (32 from 8)
    RgbOnly,       // colour copied, alpha kept
    AlphaOnly,     // alpha copied, colour kept
    Weighted,      // dstWeights, srcWeights
    Opacity,       // value = opacity
    Average,
    Add,
    Sub,
    CrossFade,          // value = opacity
    AddOpacity,         // value = opacity
    SubOpacity,         // value = opacity
    BlendAlphaOpacity,  // opacityRow
    AddAlphaOpacity,    // opacityRow
    SubAlphaOpacity,    // opacityRow
    AlphaOver,          // opacityRow
    FillBlend,          // no source; value = colour, opacity
    FillAdd,            // no source; value = colour
    FillSub,            // no source; value = colour
    MaskBlendColor,     // 8-bit mask source; value = colour, opacityRow
    MaskAddColor,
    MaskSubColor,
    Smooth,           // bilinear stretch; smooth steps, palette for 8 into 32 bits
    MaskOverColor,    // 8-bit mask source; value = colour, opacityRow
    GlyphBlendImage,  // 8-bit mask source; palette = colour strip, opacityRow
    GlyphBlendRowColor,
    GlyphOverImage,
    GlyphOverRowColor,
    Rule,       // rule, ruleSkip, ramp
    RuleAlpha,  // rule (null: the source alpha), ruleSkip, ramp
    Count,
};

// What an operation reads beyond its rectangle; each reads only its own part.
struct BlitExtras {
    const StretchSteps* steps;        // stretched reads
    const uint32_t* palette;          // 8-bit source into 32 bits
    uint32_t key;                     // keyed reads
    uint32_t value;                   // fills; opacities
    uint32_t dstWeights, srcWeights;  // 0x00RRGGBB per-channel weights
    const uint8_t* opacityRow;        // a row of gMulTable
    uint32_t opacity;                 // solid-colour blends
    const SmoothSteps* smooth;        // bilinear stretch
    const uint8_t* rule;              // rule blends: the 8-bit rule read with the source
    Skip ruleSkip;
    const uint8_t* ramp;  // rule value to coverage
};

// The rectangle comes as the row kernels take it, so that it stays in
// registers on the way: src is the first pixel read (one past it when read
// right to left) or null without a source; srcStep is the source skip of an
// unstretched read and the source pitch of a stretched one (negative when
// read upside down).
using BlitKernel = void (*)(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcStep, int32_t width, int32_t height,
                            const BlitExtras& extras);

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
    // Operations whose SSE2 rows round differently from the general ones on
    // purpose (the blend by alpha, the weighted sums, opacity); every other
    // SSE2 row gives the general row's pixels.
    static bool DiffersFromGeneral(BlitOp op);

private:
    static constexpr size_t kSlots = static_cast<size_t>(BlitOp::Count) * 3 * 3 * 8;

    // 0 no source, 1 eight bits, 2 thirty-two bits, 3 a depth no row names.
    static constexpr size_t DepthCode(uint8_t bpp) { return bpp == 0 ? 0 : bpp == 8 ? 1 : bpp == 32 ? 2 : 3; }
    // kSlots for a key no row can name. Inline, as every blit looks up its kernel.
    static constexpr size_t Slot(const BlitKey& k) {
        const size_t op = static_cast<size_t>(k.op), dst = DepthCode(k.dstBpp), src = DepthCode(k.srcBpp);
        if (op >= static_cast<size_t>(BlitOp::Count) || dst > 2 || src > 2) return kSlots;
        return ((op * 3 + dst) * 3 + src) * 8 + (k.keyed ? 4 : 0) + (k.mirror ? 2 : 0) + (k.stretch ? 1 : 0);
    }

    std::array<BlitKernel, kSlots> kernels_{};
};

namespace blit_detail {
extern std::atomic<const BlitTable*> gActiveTable;
const BlitTable& ChooseFirstTable();
}  // namespace blit_detail

// This process's table, built on first use from gHasMmx, which is final
// before anything draws. Inline, as every blit asks for it.
inline const BlitTable& ActiveBlitTable() {
    const BlitTable* table = blit_detail::gActiveTable.load(std::memory_order_acquire);
    return table ? *table : blit_detail::ChooseFirstTable();
}
// Chooses it again from gHasMmx as it is now, for code that switches the flag
// after the first blit (tests, benchmarks).
void ChooseActiveBlitTable();

}  // namespace pmk
