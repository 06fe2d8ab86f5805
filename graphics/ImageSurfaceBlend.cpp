/*
 * Turns blend requests into a table key plus extras (opacity row, weights) and hands them to the
 * shared blit code. TableBlit takes the general case; BareBlit takes unflipped, unstretched blends
 * without extras whose key is a compile-time constant. When the pixel-operation library is
 * present, some blends go to it whole instead, and those calls must run Unfit first because they
 * bypass the checks of the table path. Stretching calls replace a null size with this surface's
 * own size before they reach the table. Flags, modes, types and opacities are read by their low
 * byte in the tests made here.
 */
#include <cstring>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/SourceDepth.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

// Keys known here are read from constants: one built on the stack for each
// call is stored and loaded back on the way to the kernel.
template <BlitOp Op, bool Keyed = false>
constexpr BlitKey kBlend{Op, 32, 32, Keyed, false, false};
// The run-time counterpart of kBlend, for calls whose operation or mirroring depends on an
// argument. The flip is not part of the key; it travels to TableBlit separately.
constexpr BlitKey Blend(BlitOp op, bool keyed = false, bool mirror = false) {
    return BlitKey{op, 32, 32, keyed, mirror, false};
}
// Both the value and the table row come from the low byte, so 300 acts as 44. The row points into
// the shared gMulTable, so the extras own nothing and can be copied freely.
BlitExtras Opacity(int opacity) {
    BlitExtras x{};
    x.value = static_cast<uint8_t>(opacity);
    x.opacityRow = gMulTable[static_cast<uint8_t>(opacity)];
    return x;
}
// Mirror modes: 1 the flipped unmirrored twin, 0 mirrored, any other both.
bool Flips(int mode) { return static_cast<uint8_t>(mode) != 0; }
// With Flips this gives mode 0 mirrored only, mode 1 flipped only and mode 2 both. A mode of 256
// has a low byte of 0 and so counts as mode 0.
bool Mirrors(int mode) { return static_cast<uint8_t>(mode) != 1; }

// The weighted stretch's SSE2 path raises one weight of each channel by one,
// so that complementary weights sum to 256. Each channel is raised in its own
// 16-bit lane: a raised 255 is a weight of 256 and never reaches the next channel.
void RaiseWeights(uint32_t dw, uint32_t sw, uint64_t& dLanes, uint64_t& sLanes) {
    // Worked example with complementary weights dw 0x00804020 and sw 0x007FBFDF: red 128 and 127
    // raise the source to 128, green 64 and 191 raise the destination to 65, blue 32 and 223 raise
    // it to 33. Each pair now sums to 256.
    dLanes = WeightLanes(dw);
    sLanes = WeightLanes(sw);
    // Comparing the whole words settles red, the highest channel in 0x00RRGGBB, without masking.
    // Two weights that sum to 255 cannot be equal, so for a complementary pair the lower channels
    // have no say here.
    if (dw > sw)
        sLanes += uint64_t{1} << 32;
    else
        dLanes += uint64_t{1} << 32;
    if (((dw >> 8) & 0xFF) > ((sw >> 8) & 0xFF))
        sLanes += uint64_t{1} << 16;
    else
        dLanes += uint64_t{1} << 16;
    if ((dw & 0xFF) > (sw & 0xFF))
        sLanes += 1;
    else
        dLanes += 1;
}
// Adapts the lane kernels to the common BlitKernel signature so that TableBlit can run them. It
// dereferences x.steps, so it fits stretched blits only; BltWeightedStretch leaves the steps to
// TableBlit and never passes a null size.
void WeightedStretchRaised(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h,
                           const BlitExtras& x) {
    uint64_t dl, sl;
    RaiseWeights(x.dstWeights, x.srcWeights, dl, sl);
    // The key in the extras decides which kernel runs, so a source without a colour key skips the
    // per-pixel key test.
    if (x.key != kNoColorKey)
        KernelWeighted32KeyedStretchMmx(d, s, ds, pitch, w, h, *x.steps, x.key, dl, sl);
    else
        KernelWeighted32StretchMmx(d, s, ds, pitch, w, h, *x.steps, dl, sl);
}
// The same adapter for the kernels that take the packed weights unchanged. It needs x.steps just
// as the raised one does.
void WeightedStretchPlain(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h,
                          const BlitExtras& x) {
    if (x.key != kNoColorKey)
        KernelWeighted32KeyedStretch(d, s, ds, pitch, w, h, *x.steps, x.key, x.dstWeights, x.srcWeights);
    else
        KernelWeighted32Stretch(d, s, ds, pitch, w, h, *x.steps, x.dstWeights, x.srcWeights);
}

// 0, or the result of a blend that cannot draw: 1 nothing to read or write,
// 2 not both 32-bit.
int Unfit(const ImageSurface& self, const ImageBase* source) {
    // The pointer tests come first because the depth test below reads the source. Callers also
    // rely on this order: after a result of 0 they may call methods on source.
    if (!self.GetBits() || !source || !source->GetBits()) return 1;
    return self.GetBitsPerPixel() == 32 && SourceDepth(source, AsDib(source)) == 32 ? 0 : 2;
}

}  // namespace

int ImageSurface::BltAlpha(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip) {
    // The library is asked for upright blends only; a flipped one falls through to the table
    // kernels.
    if (gTvpglLibrary && (flip & 0xFF) == 0) {
        if (const int bad = Unfit(*this, source)) return bad;
        // Type 2 at opacity 255 is the same library request that BltAlphaOpacity makes for its
        // type 0 at full opacity.
        return LibraryBlit(source, x, y, sourceRect, 2, 255);
    }
    // BareBlit has no flip argument, so the flipped case needs the general path. Neither call is
    // preceded by Unfit: the table path does its own checks.
    if (flip & 0xFF) return TableBlit(kBlend<BlitOp::BlendAlpha>, source, nullptr, x, y, sourceRect, true, kNoExtras);
    return BareBlit<kBlend<BlitOp::BlendAlpha>>(source, x, y, sourceRect);
}
int ImageSurface::BltAlphaStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                  const Rect* sourceRect, int flip) {
    if (gTvpglLibrary && (flip & 0xFF) == 0) {
        if (const int bad = Unfit(*this, source)) return bad;
        // The size goes on as it came, null included; the default below serves the table path
        // only.
        return LibraryStretch(source, size, x, y, sourceRect, 2, 255);
    }
    // TableBlit reads a null size as "not stretched", so the default has to be filled in here. The
    // local outlives the call that takes its address.
    const Size whole{width_, height_};
    return TableBlit(kBlend<BlitOp::BlendAlpha>, source, size ? size : &whole, x, y, sourceRect, (flip & 0xFF) != 0,
                     kNoExtras);
}
int ImageSurface::BltAlphaMirror(const ImageBase* source, int mode, int32_t x, int32_t y, const Rect* sourceRect) {
    // Mirroring selects a different kernel through the key, while flipping is an argument of the
    // blit. This path never goes to the library, even for an unflipped mode.
    return TableBlit(Blend(BlitOp::BlendAlpha, false, Mirrors(mode)), source, nullptr, x, y, sourceRect, Flips(mode),
                     kNoExtras);
}
int ImageSurface::BltAlphaMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x, int32_t y,
                                        const Rect* sourceRect) {
    const Size whole{width_, height_};
    return TableBlit(Blend(BlitOp::BlendAlpha, false, Mirrors(mode)), source, size ? size : &whole, x, y, sourceRect,
                     Flips(mode), kNoExtras);
}

namespace {
// The alpha-channel pair: 32 from 8 or 8 from 32, unmirrored then mirrored;
// any other pair gets a key of depth 0, which no surface has, so the blit
// refuses it. Keys are read whole from this table: one put together field by
// field went through memory and stalled every blit on its reload.
constexpr BlitKey kChannelKeys[] = {
    {BlitOp::AlphaChannel, 0, 0, false, false, false},  {BlitOp::AlphaChannel, 32, 8, false, false, false},
    {BlitOp::AlphaChannel, 32, 8, false, true, false},  {BlitOp::AlphaChannel, 8, 32, false, false, false},
    {BlitOp::AlphaChannel, 8, 32, false, true, false},
};
const BlitKey& ChannelKey(const ImageSurface& self, const ImageBase* source, bool mirror) {
    // A null source, or one that is no DibSurface, leaves srcBpp at 0. That matches neither pair,
    // so the refusing key at index 0 is returned and the blit reports the error.
    const DibSurface* dib = source ? AsDib(source) : nullptr;
    const uint8_t srcBpp = dib ? dib->GetBitsPerPixel() : 0;
    const uint8_t dstBpp = self.GetBitsPerPixel();
    size_t at = 0;
    if (dstBpp == 32 && srcBpp == 8)
        at = 1;
    else if (dstBpp == 8 && srcBpp == 32)
        at = 3;
    // Each mirrored key sits right after its unmirrored twin: 32 from 8 is 1 or 2, and 8 from 32
    // is 3 or 4. Index 0 has no twin and must not be moved by the mirror flag. Reordering
    // kChannelKeys breaks this sum and the fixed indexes in BltAlphaChannel.
    return kChannelKeys[at == 0 ? 0 : at + (mirror ? 1 : 0)];
}
}  // namespace

int ImageSurface::BltAlphaChannel(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip) {
    // A plain surface names its pair at once, as ChannelKey would.
    const DibSurface* plain = source && (flip & 0xFF) == 0 ? PlainSurface(source) : nullptr;
    // BareBlit needs its key as a template argument, so each depth pair has its own call with a
    // constant index.
    if (plain && bpp_ == 32 && plain->GetBitsPerPixel() == 8)
        return BareBlit<kChannelKeys[1]>(source, x, y, sourceRect);
    if (plain && bpp_ == 8 && plain->GetBitsPerPixel() == 32)
        return BareBlit<kChannelKeys[3]>(source, x, y, sourceRect);
    // Reached by flipped blits, sources that are not plain and unsupported depth pairs; for the
    // last, ChannelKey supplies the key that gets refused.
    return TableBlit(ChannelKey(*this, source, false), source, nullptr, x, y, sourceRect, (flip & 0xFF) != 0,
                     kNoExtras);
}
int ImageSurface::BltAlphaChannelStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                         const Rect* sourceRect, int flip) {
    const Size whole{width_, height_};
    return TableBlit(ChannelKey(*this, source, false), source, size ? size : &whole, x, y, sourceRect,
                     (flip & 0xFF) != 0, kNoExtras);
}
int ImageSurface::BltAlphaChannelMirror(const ImageBase* source, int mode, int32_t x, int32_t y,
                                        const Rect* sourceRect) {
    return TableBlit(ChannelKey(*this, source, Mirrors(mode)), source, nullptr, x, y, sourceRect, Flips(mode),
                     kNoExtras);
}
int ImageSurface::BltAlphaChannelMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x,
                                               int32_t y, const Rect* sourceRect) {
    const Size whole{width_, height_};
    // The mode is split in two: Mirrors picks the table entry and Flips becomes the blit's own
    // flag, so mode 2 uses a mirrored key and a flip together.
    return TableBlit(ChannelKey(*this, source, Mirrors(mode)), source, size ? size : &whole, x, y, sourceRect,
                     Flips(mode), kNoExtras);
}

int ImageSurface::BltRgbOnly(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect) {
    // The true in the key only asks for colour keying; a source without a colour key is drawn in
    // full.
    return BareBlit<kBlend<BlitOp::RgbOnly, true>>(source, x, y, sourceRect);
}
int ImageSurface::BltRgbOnlyStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                    const Rect* sourceRect) {
    const Size whole{width_, height_};
    return TableBlit(kBlend<BlitOp::RgbOnly, true>, source, size ? size : &whole, x, y, sourceRect, false, kNoExtras);
}
int ImageSurface::BltAlphaOnly(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect) {
    // Unkeyed, so the alpha of pixels in the source's key colour is copied as well.
    return BareBlit<kBlend<BlitOp::AlphaOnly>>(source, x, y, sourceRect);
}
int ImageSurface::BltAlphaOnlyStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                      const Rect* sourceRect) {
    const Size whole{width_, height_};
    return TableBlit(kBlend<BlitOp::AlphaOnly>, source, size ? size : &whole, x, y, sourceRect, false, kNoExtras);
}

int ImageSurface::BltOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect) {
    // This has to precede the colour key test, which dereferences source. It also means that an
    // unusable source gives 1 or 2 even at opacity 0.
    if (const int bad = Unfit(*this, source)) return bad;
    // A source with a colour key stays with the table kernels, which can skip its key pixels.
    if (gTvpglLibrary && source->GetColorKey() == kNoColorKey) return LibraryBlit(source, x, y, sourceRect, 0, opacity);
    // Tested after the library branch, so with the library in use an opacity of 0 is still passed
    // on to it.
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    return TableBlit(kBlend<BlitOp::Opacity, true>, source, nullptr, x, y, sourceRect, false, Opacity(opacity));
}
int ImageSurface::BltOpacityStretch(const ImageBase* source, int opacity, const Size* size, int32_t x, int32_t y,
                                    const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    if (gTvpglLibrary && source->GetColorKey() == kNoColorKey)
        return LibraryStretch(source, size, x, y, sourceRect, 0, opacity);
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    const Size whole{width_, height_};
    return TableBlit(kBlend<BlitOp::Opacity, true>, source, size ? size : &whole, x, y, sourceRect, false,
                     Opacity(opacity));
}

int ImageSurface::BltWeighted(const ImageBase* source, uint32_t dstWeights, uint32_t srcWeights, int32_t x, int32_t y,
                              const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    // The call ends before the destination weights are applied, so with no source share this
    // surface is not even darkened by dstWeights.
    if (srcWeights == 0) return 0;
    BlitExtras w{};
    w.dstWeights = dstWeights;
    w.srcWeights = srcWeights;
    return TableBlit(kBlend<BlitOp::Weighted, true>, source, nullptr, x, y, sourceRect, false, w);
}
int ImageSurface::BltWeightedStretch(const ImageBase* source, uint32_t dstWeights, uint32_t srcWeights,
                                     const Size* size, int32_t x, int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    BlitExtras w{};
    w.dstWeights = dstWeights;
    w.srcWeights = srcWeights;
    // Raising adds 1 to the smaller weight, so a destination weight of 0 would become 1 and let
    // the old pixels show through a little. A zero destination word and a full weight word on
    // either side therefore keep the plain kernel.
    const bool raised = gHasMmx && dstWeights != 0x00FFFFFF && srcWeights != 0x00FFFFFF && dstWeights != 0;
    const Size whole{width_, height_};
    // Passing a kernel skips the table lookup. The key is still needed for its depths and for the
    // request to honour the source's colour key.
    return TableBlit(kBlend<BlitOp::Weighted, true>, source, size ? size : &whole, x, y, sourceRect, false, w,
                     raised ? WeightedStretchRaised : WeightedStretchPlain);
}

namespace {
// Count stands for "no such operation". Callers must turn it into drawn = false, since it is no
// real table entry.
BlitOp Arithmetic(int type) {
    switch (static_cast<uint8_t>(type)) {
    case 0: return BlitOp::Average;
    case 1: return BlitOp::Add;
    case 2: return BlitOp::Sub;
    default: return BlitOp::Count;
    }
}
// The same convention as Arithmetic, for the operations scaled by source alpha and opacity.
BlitOp ByAlpha(int type) {
    switch (static_cast<uint8_t>(type)) {
    case 0: return BlitOp::BlendAlphaOpacity;
    case 1: return BlitOp::AddAlphaOpacity;
    case 2: return BlitOp::SubAlphaOpacity;
    default: return BlitOp::Count;
    }
}
}  // namespace

int ImageSurface::BltOp(int type, const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect) {
    const BlitOp op = Arithmetic(type);
    // For an unknown type the key holds Count, but drawn is false, so the blit is clipped and
    // marked without a kernel being run.
    return TableBlit(Blend(op, true), source, nullptr, x, y, sourceRect, false, kNoExtras, nullptr,
                     op != BlitOp::Count);
}
int ImageSurface::BltOpStretch(int type, const ImageBase* source, const Size* size, int32_t x, int32_t y,
                               const Rect* sourceRect) {
    const BlitOp op = Arithmetic(type);
    const Size whole{width_, height_};
    return TableBlit(Blend(op, true), source, size ? size : &whole, x, y, sourceRect, false, kNoExtras, nullptr,
                     op != BlitOp::Count);
}

int ImageSurface::BltCrossFade(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    const uint8_t o = static_cast<uint8_t>(opacity);
    if (o == 0) return 0;
    // Full opacity is a plain copy, and Blt honours the source's colour key. Below 255 the unkeyed
    // kernel runs, so key pixels are blended like the others.
    if (o == 255) return Blt(source, x, y, sourceRect, 0);
    return TableBlit(kBlend<BlitOp::CrossFade>, source, nullptr, x, y, sourceRect, false, Opacity(o));
}
int ImageSurface::BltAddOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    // No colour key test is needed before this branch, because the table version of this blend
    // ignores the key too.
    if (gTvpglLibrary) return LibraryBlit(source, x, y, sourceRect, 4, opacity);
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    return TableBlit(kBlend<BlitOp::AddOpacity>, source, nullptr, x, y, sourceRect, false, Opacity(opacity));
}
int ImageSurface::BltSubOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    // Subtraction has no library branch here, so an opacity of 0 ends the call whether or not the
    // library is present.
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    return TableBlit(kBlend<BlitOp::SubOpacity>, source, nullptr, x, y, sourceRect, false, Opacity(opacity));
}

int ImageSurface::BltAlphaOpacity(int type, const ImageBase* source, int opacity, int32_t x, int32_t y,
                                  const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    // Only the plain blend is handed over; the add and subtract types run on the table kernels
    // even when the library is present.
    if (gTvpglLibrary && static_cast<uint8_t>(type) == 0) return LibraryBlit(source, x, y, sourceRect, 2, opacity);
    // This comes before the type is looked at, so at opacity 0 an unknown type does not mark its
    // rectangle either.
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    const BlitOp op = ByAlpha(type);
    return TableBlit(Blend(op), source, nullptr, x, y, sourceRect, false, Opacity(opacity), nullptr,
                     op != BlitOp::Count);
}
int ImageSurface::BltAlphaOpacityStretch(int type, const ImageBase* source, int opacity, const Size* size, int32_t x,
                                         int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    if (gTvpglLibrary && static_cast<uint8_t>(type) == 0)
        return LibraryStretch(source, size, x, y, sourceRect, 2, opacity);
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    const BlitOp op = ByAlpha(type);
    const Size whole{width_, height_};
    return TableBlit(Blend(op), source, size ? size : &whole, x, y, sourceRect, false, Opacity(opacity), nullptr,
                     op != BlitOp::Count);
}

int ImageSurface::BltAlphaOver(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    if (gTvpglLibrary) return LibraryBlit(source, x, y, sourceRect, 3, opacity);
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    return TableBlit(kBlend<BlitOp::AlphaOver>, source, nullptr, x, y, sourceRect, false, Opacity(opacity));
}
int ImageSurface::BltAlphaOverStretch(const ImageBase* source, int opacity, const Size* size, int32_t x, int32_t y,
                                      const Rect* sourceRect) {
    if (const int bad = Unfit(*this, source)) return bad;
    if (gTvpglLibrary) return LibraryStretch(source, size, x, y, sourceRect, 3, opacity);
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    const Size whole{width_, height_};
    // The stretched form shares the key of BltAlphaOver; the size alone makes TableBlit stretch.
    return TableBlit(kBlend<BlitOp::AlphaOver>, source, size ? size : &whole, x, y, sourceRect, false,
                     Opacity(opacity));
}

void SetSurfaceAlpha(ImageSurface* surface, uint8_t alpha) {
    // Only a 32-bit surface holds a word per pixel; an 8-bit one is left alone.
    if (!surface || !surface->GetBits() || surface->GetBitsPerPixel() != 32) return;
    // The alpha sits in the top byte of the pixel word: 0x80 gives 0x80000000, which turns a pixel
    // 0xFF123456 into 0x80123456.
    const uint32_t top = uint32_t{alpha} << 24;
    for (int32_t y = 0; y < surface->GetHeight(); ++y) {
        // Rows are stepped by the pitch rather than by width * 4, so any padding at the end of a
        // row is skipped and left as it is.
        uint8_t* row = surface->GetBits() + static_cast<ptrdiff_t>(y) * surface->GetPitch();
        for (int32_t x = 0; x < surface->GetWidth(); ++x) {
            uint32_t v;
            // Copying through a local word avoids reading the byte buffer through a pointer of
            // another type; the write below does the same.
            std::memcpy(&v, row + 4 * x, 4);
            v = (v & 0x00FFFFFF) | top;
            std::memcpy(row + 4 * x, &v, 4);
        }
    }
}

}  // namespace pmk
