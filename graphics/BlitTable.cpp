#include "graphics/BlitTable.h"

#include <atomic>

#include "framework/core/CpuInfo.h"

namespace pmk {
namespace {

// Adapters from the row kernels' argument lists to BlitArgs, one per shape.
template <auto K>
void Plain(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcSkip, a.width, a.height);
}
template <auto K>
void PlainKeyed(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcSkip, a.width, a.height, a.key);
}
template <auto K>
void Stretched(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *a.steps);
}
template <auto K>
void StretchedKeyed(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *a.steps, a.key);
}
template <auto K>
void Paletted(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcSkip, a.width, a.height, a.palette);
}
template <auto K>
void PalettedKeyed(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcSkip, a.width, a.height, a.palette, a.key);
}
template <auto K>
void PalettedStretched(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *a.steps, a.palette);
}
template <auto K>
void PalettedStretchedKeyed(const BlitArgs& a) {
    K(a.dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *a.steps, a.palette, a.key);
}
template <auto K>
void Filled(const BlitArgs& a) {
    K(a.dst, a.dstSkip, a.width, a.height, a.value);
}

// The 8-bit copies take a direction, and a right-to-left read starts on the
// first pixel it reads rather than one past it.
template <bool Mirror>
void Bytes(const BlitArgs& a) {
    KernelCopy8(a.dst, Mirror ? a.src - 1 : a.src, a.dstSkip, a.srcSkip, Mirror ? -1 : 1, a.width, a.height);
}
template <bool Mirror>
void BytesKeyed(const BlitArgs& a) {
    KernelCopy8Keyed(a.dst, Mirror ? a.src - 1 : a.src, a.dstSkip, a.srcSkip, Mirror ? -1 : 1, a.width, a.height,
                     a.key);
}

constexpr BlitKey Copy(uint8_t dst, uint8_t src, bool keyed, bool mirror, bool stretch) {
    return BlitKey{BlitOp::Copy, dst, src, keyed, mirror, stretch};
}
constexpr BlitKey Fill(BlitOp op) { return BlitKey{op, 32, 0, false, false, false}; }

//                                 keyed  mirror stretch
constexpr BlitRow kGeneralRows[] = {
    // 32 bits from 32 bits.
    {Copy(32, 32, false, false, false), Plain<KernelCopy32>},
    {Copy(32, 32, false, true, false), Plain<KernelCopy32Mirror>},
    {Copy(32, 32, false, false, true), Stretched<KernelCopy32Stretch>},
    {Copy(32, 32, false, true, true), Stretched<KernelCopy32MirrorStretch>},
    {Copy(32, 32, true, false, false), PlainKeyed<KernelCopy32Keyed>},
    {Copy(32, 32, true, true, false), PlainKeyed<KernelCopy32KeyedMirror>},
    {Copy(32, 32, true, false, true), StretchedKeyed<KernelCopy32KeyedStretch>},
    {Copy(32, 32, true, true, true), StretchedKeyed<KernelCopy32KeyedMirrorStretch>},
    // 32 bits from 8 bits through the palette.
    {Copy(32, 8, false, false, false), Paletted<KernelPal8To32>},
    {Copy(32, 8, false, true, false), Paletted<KernelPal8To32Mirror>},
    {Copy(32, 8, false, false, true), PalettedStretched<KernelPal8To32Stretch>},
    {Copy(32, 8, false, true, true), PalettedStretched<KernelPal8To32MirrorStretch>},
    {Copy(32, 8, true, false, false), PalettedKeyed<KernelPal8To32Keyed>},
    {Copy(32, 8, true, true, false), PalettedKeyed<KernelPal8To32KeyedMirror>},
    {Copy(32, 8, true, false, true), PalettedStretchedKeyed<KernelPal8To32KeyedStretch>},
    {Copy(32, 8, true, true, true), PalettedStretchedKeyed<KernelPal8To32KeyedMirrorStretch>},
    // 8 bits from 8 bits.
    {Copy(8, 8, false, false, false), Bytes<false>},
    {Copy(8, 8, false, true, false), Bytes<true>},
    {Copy(8, 8, false, false, true), Stretched<KernelCopy8Stretch>},
    {Copy(8, 8, false, true, true), Stretched<KernelCopy8MirrorStretch>},
    {Copy(8, 8, true, false, false), BytesKeyed<false>},
    {Copy(8, 8, true, true, false), BytesKeyed<true>},
    {Copy(8, 8, true, false, true), StretchedKeyed<KernelCopy8KeyedStretch>},
    {Copy(8, 8, true, true, true), StretchedKeyed<KernelCopy8KeyedMirrorStretch>},
    // Fills.
    {Fill(BlitOp::FillRgb), Filled<KernelFillRgb32>},
};

constexpr BlitRow kSimdRows[] = {
    {Copy(32, 32, false, false, false), Plain<KernelCopy32Mmx>},
    {Copy(32, 32, false, true, false), Plain<KernelCopy32MirrorMmx>},
    {Copy(32, 32, false, false, true), Stretched<KernelCopy32StretchMmx>},
    {Copy(32, 32, false, true, true), Stretched<KernelCopy32MirrorStretchMmx>},
    {Fill(BlitOp::FillRgb), Filled<KernelFillRgb32Mmx>},
};

// 0 for a depth no row can name.
size_t DstDepthPlace(uint8_t bpp) { return bpp == 8 ? 1 : bpp == 32 ? 2 : 0; }
size_t SrcDepthPlace(uint8_t bpp) { return bpp == 0 ? 1 : bpp == 8 ? 2 : bpp == 32 ? 3 : 0; }

std::atomic<const BlitTable*> gActive{nullptr};

const BlitTable* Chosen() {
    static const BlitTable simd(true);
    static const BlitTable general(false);
    return gHasMmx ? &simd : &general;
}

}  // namespace

size_t BlitTable::Slot(const BlitKey& key) {
    const size_t op = static_cast<size_t>(key.op);
    const size_t dst = DstDepthPlace(key.dstBpp), src = SrcDepthPlace(key.srcBpp);
    if (op >= static_cast<size_t>(BlitOp::Count) || dst == 0 || src == 0) return kSlots;
    const size_t flags = (key.keyed ? 4 : 0) | (key.mirror ? 2 : 0) | (key.stretch ? 1 : 0);
    return ((op * 2 + (dst - 1)) * 3 + (src - 1)) * 8 + flags;
}

BlitTable::BlitTable(bool simd) {
    // The first row of a key wins, so the SSE2 rows go in before the general ones.
    auto take = [this](std::span<const BlitRow> rows) {
        for (const BlitRow& row : rows) {
            const size_t at = Slot(row.key);
            if (at < kSlots && !kernels_[at]) kernels_[at] = row.kernel;
        }
    };
    if (simd) take(SimdRows());
    take(GeneralRows());
}

std::span<const BlitRow> BlitTable::GeneralRows() { return kGeneralRows; }
std::span<const BlitRow> BlitTable::SimdRows() { return kSimdRows; }

const BlitTable& ActiveBlitTable() {
    const BlitTable* table = gActive.load(std::memory_order_acquire);
    if (!table) {
        table = Chosen();
        gActive.store(table, std::memory_order_release);
    }
    return *table;
}

void ChooseActiveBlitTable() { gActive.store(Chosen(), std::memory_order_release); }

}  // namespace pmk
