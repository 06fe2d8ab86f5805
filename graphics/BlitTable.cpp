#include "graphics/BlitTable.h"

#include "framework/core/CpuInfo.h"

namespace pmk {
namespace {

// Adapters from BlitKernel to the row kernels' argument lists, one per shape.
// The rectangle passes through in the registers it came in.
using Extras = const BlitExtras&;

template <auto K>
void Plain(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras) {
    K(d, s, ds, ss, w, h);
}
template <auto K>
void PlainKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.key);
}
template <auto K>
void Stretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps);
}
template <auto K>
void StretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, x.key);
}
template <auto K>
void Paletted(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.palette);
}
template <auto K>
void PalettedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.palette, x.key);
}
template <auto K>
void PalettedStretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, x.palette);
}
template <auto K>
void PalettedStretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, x.palette, x.key);
}
template <auto K>
void Filled(uint8_t* d, const uint8_t*, Skip ds, Skip, int32_t w, int32_t h, Extras x) {
    K(d, ds, w, h, x.value);
}

// The 8-bit copies take a direction, and a right-to-left read starts on the
// first pixel it reads rather than one past it.
template <bool Mirror>
void Bytes(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras) {
    KernelCopy8(d, Mirror ? s - 1 : s, ds, ss, Mirror ? -1 : 1, w, h);
}
template <bool Mirror>
void BytesKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    KernelCopy8Keyed(d, Mirror ? s - 1 : s, ds, ss, Mirror ? -1 : 1, w, h, x.key);
}

constexpr BlitKey Copy(uint8_t dst, uint8_t src, bool keyed, bool mirror, bool stretch) {
    return BlitKey{BlitOp::Copy, dst, src, keyed, mirror, stretch};
}
constexpr BlitKey Fill(BlitOp op) { return BlitKey{op, 32, 0, false, false, false}; }

// A new family is its operation in BlitOp, its scalar rows here and any SSE2
// rows below; the table test then holds every SSE2 row to its scalar one.
// Copy rows read Copy(destination bits, source bits, keyed, mirror, stretch).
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

const BlitTable* Chosen() {
    static const BlitTable simd(true);
    static const BlitTable general(false);
    return gHasMmx ? &simd : &general;
}

}  // namespace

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

namespace blit_detail {

std::atomic<const BlitTable*> gActiveTable{nullptr};

const BlitTable& ChooseFirstTable() {
    const BlitTable* table = Chosen();
    gActiveTable.store(table, std::memory_order_release);
    return *table;
}

}  // namespace blit_detail

void ChooseActiveBlitTable() { blit_detail::gActiveTable.store(Chosen(), std::memory_order_release); }

}  // namespace pmk
