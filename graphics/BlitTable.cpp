/*
 * Pairs a kind of blit, described by operation, bit depths, colour key, mirroring and stretching,
 * with the kernel that draws it. Adapters give kernels with differing argument lists one signature
 * and take the additional values from BlitExtras. Two constant row lists feed BlitTable, where the
 * first row to claim a slot keeps it, so SSE2 rows take precedence over general ones. Chosen
 * builds both tables once and picks by gHasMmx; the pick is published through an atomic pointer.
 * The processor flags are set during static initialisation, and the later ones read an earlier
 * one.
 */
#include "graphics/BlitTable.h"

#include "framework/core/CpuInfo.h"
#include "platform/core/Cpuid.h"

namespace pmk {

// Set during dynamic initialisation: until this initialiser has run the flag reads 0, so a static
// initialiser elsewhere that reads it early sees AVX2 as absent.
uint8_t gKernelAvx2 = platform::ProcessorHasAvx2() ? 1 : 0;

// Set to 1 when the foundation, byte-and-word and vector-length extensions are present together; a
// processor with just the foundation gets 0, since 16-bit lane work and the 128-bit and 256-bit
// forms need the other two.
uint8_t gKernelAvx512 = [] {
#if defined(__x86_64__) || defined(__i386__)
    // Static initialisers can run before the compiler runtime has filled in its processor data,
    // and __builtin_cpu_supports reads that data, so it is initialised explicitly first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl")
               ? uint8_t{1}
               : uint8_t{0};
#else
    return uint8_t{0};
#endif
}();

// The VNNI level builds on the AVX-512 one, detected just above (same file, so
// initialised first).
uint8_t gKernelVnni = [] {
#if defined(__x86_64__) || defined(__i386__)
    // Testing gKernelAvx512 first makes this level imply the lower one, and a non-zero value there
    // also means __builtin_cpu_init has already run. Moving this definition above gKernelAvx512
    // would read the flag while it is still zero and leave this level off.
    return gKernelAvx512 && __builtin_cpu_supports("avx512vnni") ? uint8_t{1} : uint8_t{0};
#else
    return uint8_t{0};
#endif
}();

// Depends on gKernelAvx512 in the same way as gKernelVnni, so it too must stay below that
// definition. It does not depend on gKernelVnni: a processor may have either extension without the
// other.
uint8_t gKernelVbmi = [] {
#if defined(__x86_64__) || defined(__i386__)
    return gKernelAvx512 && __builtin_cpu_supports("avx512vbmi") ? uint8_t{1} : uint8_t{0};
#else
    return uint8_t{0};
#endif
}();

namespace {

// Adapters from BlitKernel to the row kernels' argument lists, one per shape.
// The rectangle passes through in the registers it came in.
using Extras = const BlitExtras&;

// The kernel is a template argument, so every instance is a separate function with a direct call
// inside, and its address can sit in a constant row. The unnamed Extras shows that nothing beyond
// the rectangle is needed.
template <auto K>
void Plain(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras) {
    K(d, s, ds, ss, w, h);
}
// Adds the colour key as the last argument. The non-keyed adapters never look at x.key, so a key
// reaches a kernel only when the lookup itself asked for a keyed row.
template <auto K>
void PlainKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.key);
}
// In the stretched shapes the fourth argument is the source pitch, the distance between row
// starts, not the skip from the end of one row to the start of the next. The steps are
// dereferenced here, so x.steps must be set before a stretched kernel is called.
template <auto K>
void Stretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps);
}
template <auto K>
void StretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, x.key);
}
// The palette pointer is handed on without a check; whoever looks up a row with an 8-bit source
// and a 32-bit destination has to supply it in the extras.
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
// Needs three extras at once: steps, palette and key, in that order. The row lists use this shape
// for the keyed, stretched copies from 8 to 32 bits.
template <auto K>
void PalettedStretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, x.palette, x.key);
}
// A fill reads no source, so the source pointer and source skip are unnamed and their values do
// not matter. The colour travels in x.value.
template <auto K>
void Filled(uint8_t* d, const uint8_t*, Skip ds, Skip, int32_t w, int32_t h, Extras x) {
    K(d, ds, w, h, x.value);
}

// For these kernels x.value is a number rather than a colour, and it is passed as a signed 32-bit
// integer. The same field holds the colour in Filled, so its meaning follows from the operation.
template <auto K>
void Valued(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, static_cast<int32_t>(x.value));
}
template <auto K>
void ValuedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, static_cast<int32_t>(x.value), x.key);
}
template <auto K>
void ValuedStretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, static_cast<int32_t>(x.value));
}
template <auto K>
void ValuedStretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.steps, static_cast<int32_t>(x.value), x.key);
}
// Hands over x.opacityRow, a row of a lookup table, instead of the opacity number. The caller must
// set that pointer for the operations listed with this adapter; x.value is not consulted.
template <auto K>
void Rowed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.opacityRow);
}
// The row comes before the steps here, whereas the other stretched shapes put the steps straight
// after the size.
template <auto K>
void RowedStretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, x.opacityRow, *x.steps);
}

template <auto K>
void FilledKeyed(uint8_t* d, const uint8_t*, Skip ds, Skip, int32_t w, int32_t h, Extras x) {
    K(d, ds, w, h, x.value, x.key);
}
// Keyed and Simd are compile-time choices among four kernels that share a pitch-based argument
// list. The colour in x.value is split into red, green and blue, highest byte first, and its top
// byte is ignored: 0x00102030 gives 16, 32 and 48.
template <bool Keyed, bool Simd = false>
void FillBlended(uint8_t* d, const uint8_t*, Skip ds, Skip, int32_t w, int32_t h, Extras x) {
    const int r = (x.value >> 16) & 0xFF, g = (x.value >> 8) & 0xFF, b = x.value & 0xFF;
    // These kernels want the full distance between rows, so the bytes of the row itself are added
    // to the skip: 10 pixels with a skip of 24 give 24 + 40 = 64. The width is widened to Skip
    // before the multiplication.
    const Skip pitch = ds + Skip{w} * 4;
    const auto o = static_cast<int32_t>(x.opacity);
    if constexpr (Keyed)
        (Simd ? KernelFillBlend32KeyedMmx : KernelFillBlend32Keyed)(d, pitch, w, h, o, r, g, b, x.key);
    else
        (Simd ? KernelFillBlend32Mmx : KernelFillBlend32)(d, pitch, w, h, o, r, g, b);
}
// The 8-bit source acts as the mask, x.value holds the colour, and x.opacityRow supplies the table
// row. Colour and row are both needed, so a caller that sets just one of them gives the kernel an
// incomplete set of arguments.
template <auto K>
void Masked(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.value, x.opacityRow);
}

// Smoothing takes its own parameter block, x.smooth, and not x.steps, although its rows are keyed
// as stretched. The pointer is dereferenced, so it must be set before the call.
template <auto K>
void Smoothed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, w, h, *x.smooth);
}
// The palette goes in ahead of the width and height here, unlike in the Paletted shapes, where it
// follows them.
template <auto K>
void SmoothedPaletted(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, pitch, x.palette, w, h, *x.smooth);
}

// Walks three images side by side: destination, source and rule, the last with its own pointer and
// skip. The ramp goes last. No steps are passed, so a rule is used at the blit's own size.
template <auto K>
void Ruled(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, x.rule, ds, ss, x.ruleSkip, w, h, x.ramp);
}

// The plain glyph kernels take pitches, the SSE2 ones skips.
template <auto K>
void GlyphPitched(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    // Skips become pitches by adding one row's bytes: 4 per pixel in the 32-bit destination, 1 per
    // pixel in the 8-bit glyph. For w = 10 and skips of 24 and 6 the pitches are 64 and 16.
    K(d, s, ds + Skip{w} * 4, ss + w, w, h, x.palette, x.opacityRow);
}
// Same arguments as GlyphPitched but with the skips left as they are. Pairing a kernel with the
// wrong one of the two still compiles, as the parameter types agree, but moves it by the wrong
// distance after the first row.
template <auto K>
void GlyphSkipped(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    K(d, s, ds, ss, w, h, x.palette, x.opacityRow);
}

// Weighted kernels: the plain ones take weight words, the SSE2 ones 16-bit lanes.
void Weighted(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    // Destination weights come before source weights. Both have the same type, so swapping them
    // would compile and exchange the two images' shares.
    KernelWeighted32(d, s, ds, ss, w, h, x.dstWeights, x.srcWeights);
}
void WeightedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    KernelWeighted32Keyed(d, s, ds, ss, w, h, x.key, x.dstWeights, x.srcWeights);
}
void WeightedStretched(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    KernelWeighted32Stretch(d, s, ds, pitch, w, h, *x.steps, x.dstWeights, x.srcWeights);
}
// The order is steps, key, then the weights; the unstretched version has the key directly after
// the size.
void WeightedStretchedKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    KernelWeighted32KeyedStretch(d, s, ds, pitch, w, h, *x.steps, x.key, x.dstWeights, x.srcWeights);
}
// The weight words are widened to lanes here, once per blit, so the kernel does not repeat the
// conversion for each pixel.
void WeightedMmx(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    KernelWeighted32Mmx(d, s, ds, ss, w, h, WeightLanes(x.dstWeights), WeightLanes(x.srcWeights));
}
void WeightedKeyedMmx(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    KernelWeighted32KeyedMmx(d, s, ds, ss, w, h, x.key, WeightLanes(x.dstWeights), WeightLanes(x.srcWeights));
}
void WeightedStretchedMmx(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    KernelWeighted32StretchMmx(d, s, ds, pitch, w, h, *x.steps, WeightLanes(x.dstWeights), WeightLanes(x.srcWeights));
}
void WeightedStretchedKeyedMmx(uint8_t* d, const uint8_t* s, Skip ds, Skip pitch, int32_t w, int32_t h, Extras x) {
    KernelWeighted32KeyedStretchMmx(d, s, ds, pitch, w, h, *x.steps, x.key, WeightLanes(x.dstWeights),
                                    WeightLanes(x.srcWeights));
}

// The general opacity is the weighted sum with complementary weights.
constexpr uint32_t Grey(uint32_t v) { return (v & 0xFF) * 0x010101; }
// Repeats the opacity in the three low bytes of both weight words and then takes the weighted path
// that matches the template flags. Opacity 64 gives a source weight of 0x404040 and a destination
// weight of 0xBFBFBF, and 64 + 191 = 255 in each channel. The general table uses this; the SSE2
// rows have opacity kernels of their own.
template <bool Keyed, bool Stretch>
void OpacityAsWeights(uint8_t* d, const uint8_t* s, Skip ds, Skip step, int32_t w, int32_t h, Extras x) {
    // The extras arrive as a const reference shared with the caller, so the weights are set in a
    // copy; the key and the steps come along unchanged.
    BlitExtras weights = x;
    // Masking to the low byte keeps the difference within 0..255, so no borrow reaches the
    // neighbouring channels.
    weights.dstWeights = Grey(255 - (x.value & 0xFF));
    weights.srcWeights = Grey(x.value);
    if constexpr (Keyed && Stretch)
        WeightedStretchedKeyed(d, s, ds, step, w, h, weights);
    else if constexpr (Keyed)
        WeightedKeyed(d, s, ds, step, w, h, weights);
    else if constexpr (Stretch)
        WeightedStretched(d, s, ds, step, w, h, weights);
    else
        Weighted(d, s, ds, step, w, h, weights);
}

// The 8-bit copies take a direction, and a right-to-left read starts on the
// first pixel it reads rather than one past it.
template <bool Mirror>
void Bytes(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras) {
    // The pixel direction is separate from the row skips: a mirrored copy steps back one byte per
    // pixel, and ss then moves the pointer on to the next row.
    KernelCopy8(d, Mirror ? s - 1 : s, ds, ss, Mirror ? -1 : 1, w, h);
}
template <bool Mirror>
void BytesKeyed(uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, Extras x) {
    KernelCopy8Keyed(d, Mirror ? s - 1 : s, ds, ss, Mirror ? -1 : 1, w, h, x.key);
}

// These builders spell out the full key. A lookup has to give the same depths and flags as the row
// did, or it addresses a different slot.
constexpr BlitKey Copy(uint8_t dst, uint8_t src, bool keyed, bool mirror, bool stretch) {
    return BlitKey{BlitOp::Copy, dst, src, keyed, mirror, stretch};
}
// The source depth is 0 because a fill has no source; a lookup for a fill must use 0 as well.
constexpr BlitKey Fill(BlitOp op, bool keyed = false) { return BlitKey{op, 32, 0, keyed, false, false}; }
// Masks and glyphs read 8-bit coverage onto 32 bits and have neither a keyed, a mirrored nor a
// stretched variant in these lists.
constexpr BlitKey Mask(BlitOp op) { return BlitKey{op, 32, 8, false, false, false}; }
// Smoothed rows are filed as stretched, so a lookup must set the stretch flag to find them, even
// when source and destination sizes are equal.
constexpr BlitKey Smooth(uint8_t dst, uint8_t src) { return BlitKey{BlitOp::Smooth, dst, src, false, false, true}; }
// A 32-bit-from-32-bit operation other than a copy.
constexpr BlitKey Op(BlitOp op, bool keyed, bool mirror, bool stretch) {
    return BlitKey{op, 32, 32, keyed, mirror, stretch};
}
// In this short form the second argument means stretch, while in the four-argument form it means
// keyed. Op(BlitOp::Add, true) is therefore the stretched add; the keyed one is
// Keyed(BlitOp::Add).
constexpr BlitKey Op(BlitOp op, bool stretch = false) { return Op(op, false, false, stretch); }
constexpr BlitKey Keyed(BlitOp op, bool stretch = false) { return Op(op, true, false, stretch); }
// The depths give the direction: (32, 8) rows use the kernels that bring alpha in from bytes, (8,
// 32) rows those that write it out to bytes. There is no keyed form.
constexpr BlitKey Channel(uint8_t dst, uint8_t src, bool mirror, bool stretch) {
    return BlitKey{BlitOp::AlphaChannel, dst, src, false, mirror, stretch};
}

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
    // Alpha as a channel of its own.
    {Op(BlitOp::BlendAlpha, false, false, false), Plain<KernelBlendAlpha32>},
    {Op(BlitOp::BlendAlpha, false, true, false), Plain<KernelBlendAlpha32Mirror>},
    {Op(BlitOp::BlendAlpha, false, false, true), Stretched<KernelBlendAlpha32Stretch>},
    {Op(BlitOp::BlendAlpha, false, true, true), Stretched<KernelBlendAlpha32MirrorStretch>},
    {Channel(32, 8, false, false), Plain<KernelAlphaFrom8>},
    {Channel(32, 8, true, false), Plain<KernelAlphaFrom8Mirror>},
    {Channel(32, 8, false, true), Stretched<KernelAlphaFrom8Stretch>},
    {Channel(32, 8, true, true), Stretched<KernelAlphaFrom8MirrorStretch>},
    {Channel(8, 32, false, false), Plain<KernelAlphaTo8>},
    {Channel(8, 32, true, false), Plain<KernelAlphaTo8Mirror>},
    {Channel(8, 32, false, true), Stretched<KernelAlphaTo8Stretch>},
    {Channel(8, 32, true, true), Stretched<KernelAlphaTo8MirrorStretch>},
    {Op(BlitOp::RgbOnly), Plain<KernelRgbOnly32>},
    {Op(BlitOp::RgbOnly, true), Stretched<KernelRgbOnly32Stretch>},
    {Keyed(BlitOp::RgbOnly), PlainKeyed<KernelRgbOnly32Keyed>},
    {Keyed(BlitOp::RgbOnly, true), StretchedKeyed<KernelRgbOnly32KeyedStretch>},
    {Op(BlitOp::AlphaOnly), Plain<KernelAlphaOnly32>},
    {Op(BlitOp::AlphaOnly, true), Stretched<KernelAlphaOnly32Stretch>},
    // Weights and arithmetic.
    {Op(BlitOp::Weighted), Weighted},
    {Keyed(BlitOp::Weighted), WeightedKeyed},
    {Op(BlitOp::Weighted, true), WeightedStretched},
    {Keyed(BlitOp::Weighted, true), WeightedStretchedKeyed},
    {Op(BlitOp::Opacity), OpacityAsWeights<false, false>},
    {Keyed(BlitOp::Opacity), OpacityAsWeights<true, false>},
    {Op(BlitOp::Opacity, true), OpacityAsWeights<false, true>},
    {Keyed(BlitOp::Opacity, true), OpacityAsWeights<true, true>},
    {Op(BlitOp::Average), Plain<KernelAverage32>},
    {Keyed(BlitOp::Average), PlainKeyed<KernelAverage32Keyed>},
    {Op(BlitOp::Average, true), Stretched<KernelAverage32Stretch>},
    {Keyed(BlitOp::Average, true), StretchedKeyed<KernelAverage32KeyedStretch>},
    {Op(BlitOp::Add), Plain<KernelAdd32>},
    {Keyed(BlitOp::Add), PlainKeyed<KernelAdd32Keyed>},
    {Op(BlitOp::Add, true), Stretched<KernelAdd32Stretch>},
    {Keyed(BlitOp::Add, true), StretchedKeyed<KernelAdd32KeyedStretch>},
    {Op(BlitOp::Sub), Plain<KernelSub32>},
    {Keyed(BlitOp::Sub), PlainKeyed<KernelSub32Keyed>},
    {Op(BlitOp::Sub, true), Stretched<KernelSub32Stretch>},
    {Keyed(BlitOp::Sub, true), StretchedKeyed<KernelSub32KeyedStretch>},
    {Op(BlitOp::CrossFade), Valued<KernelCrossFade32>},
    {Op(BlitOp::AddOpacity), Valued<KernelAddOpacity32>},
    {Op(BlitOp::SubOpacity), Valued<KernelSubOpacity32>},
    {Op(BlitOp::BlendAlphaOpacity), Rowed<KernelBlendAlphaOpacity32>},
    {Op(BlitOp::BlendAlphaOpacity, true), RowedStretched<KernelBlendAlphaOpacity32Stretch>},
    {Op(BlitOp::AddAlphaOpacity), Rowed<KernelAddAlphaOpacity32>},
    {Op(BlitOp::AddAlphaOpacity, true), RowedStretched<KernelAddAlphaOpacity32Stretch>},
    {Op(BlitOp::SubAlphaOpacity), Rowed<KernelSubAlphaOpacity32>},
    {Op(BlitOp::SubAlphaOpacity, true), RowedStretched<KernelSubAlphaOpacity32Stretch>},
    {Op(BlitOp::AlphaOver), Rowed<KernelAlphaOver32>},
    {Op(BlitOp::AlphaOver, true), RowedStretched<KernelAlphaOver32Stretch>},
    // Solid colours.
    {Fill(BlitOp::FillBlend), FillBlended<false>},
    {Fill(BlitOp::FillBlend, true), FillBlended<true>},
    {Fill(BlitOp::FillAdd), Filled<KernelFillAdd32>},
    {Fill(BlitOp::FillAdd, true), FilledKeyed<KernelFillAdd32Keyed>},
    {Fill(BlitOp::FillSub), Filled<KernelFillSub32>},
    {Fill(BlitOp::FillSub, true), FilledKeyed<KernelFillSub32Keyed>},
    {Mask(BlitOp::MaskBlendColor), Masked<KernelMaskBlendColor32>},
    {Mask(BlitOp::MaskAddColor), Masked<KernelMaskAddColor32>},
    {Mask(BlitOp::MaskSubColor), Masked<KernelMaskSubColor32>},
    {Smooth(32, 32), Smoothed<KernelBilinear32>},
    {Smooth(32, 8), SmoothedPaletted<KernelBilinearPal8To32>},
    {Smooth(8, 8), Smoothed<KernelBilinear8>},
    {Mask(BlitOp::MaskOverColor), Masked<KernelMaskOverColor32>},
    {Mask(BlitOp::GlyphBlendImage), GlyphPitched<KernelGlyphBlendImage32>},
    {Mask(BlitOp::GlyphBlendRowColor), GlyphPitched<KernelGlyphBlendRowColor32>},
    {Mask(BlitOp::GlyphOverImage), GlyphPitched<KernelGlyphOverImage32>},
    {Mask(BlitOp::GlyphOverRowColor), GlyphPitched<KernelGlyphOverRowColor32>},
    {Op(BlitOp::Rule), Ruled<KernelRule32>},
    {Op(BlitOp::RuleAlpha), Ruled<KernelRuleAlpha32>},
};

// Covers part of the general list. Keys without a row here, such as palette copies, 8-bit copies,
// keyed mirrored copies and Smooth(8, 8), fall through to the general kernel when the table is
// built, so an SSE2 version can be added one row at a time.
constexpr BlitRow kSimdRows[] = {
    {Copy(32, 32, false, false, false), Plain<KernelCopy32Mmx>},
    {Copy(32, 32, false, true, false), Plain<KernelCopy32MirrorMmx>},
    {Copy(32, 32, false, false, true), Stretched<KernelCopy32StretchMmx>},
    {Copy(32, 32, false, true, true), Stretched<KernelCopy32MirrorStretchMmx>},
    {Copy(32, 32, true, false, false), PlainKeyed<KernelCopy32KeyedMmx>},
    {Fill(BlitOp::FillRgb), Filled<KernelFillRgb32Mmx>},
    {Fill(BlitOp::FillBlend), FillBlended<false, true>},
    {Fill(BlitOp::FillBlend, true), FillBlended<true, true>},
    {Op(BlitOp::CrossFade), Valued<KernelCrossFade32Mmx>},
    // These differ from their general rows by design (see DiffersFromGeneral).
    {Op(BlitOp::BlendAlpha, false, false, false), Plain<KernelBlendAlpha32Mmx>},
    {Op(BlitOp::BlendAlpha, false, true, false), Plain<KernelBlendAlpha32MirrorMmx>},
    {Op(BlitOp::BlendAlpha, false, false, true), Stretched<KernelBlendAlpha32StretchMmx>},
    {Op(BlitOp::BlendAlpha, false, true, true), Stretched<KernelBlendAlpha32MirrorStretchMmx>},
    {Op(BlitOp::Weighted), WeightedMmx},
    {Keyed(BlitOp::Weighted), WeightedKeyedMmx},
    {Op(BlitOp::Weighted, true), WeightedStretchedMmx},
    {Keyed(BlitOp::Weighted, true), WeightedStretchedKeyedMmx},
    {Op(BlitOp::Opacity), Valued<KernelOpacity32Mmx>},
    {Keyed(BlitOp::Opacity), ValuedKeyed<KernelOpacity32KeyedMmx>},
    {Op(BlitOp::Opacity, true), ValuedStretched<KernelOpacity32StretchMmx>},
    {Keyed(BlitOp::Opacity, true), ValuedStretchedKeyed<KernelOpacity32KeyedStretchMmx>},
    // The same pixels as their general rows.
    {Op(BlitOp::RgbOnly), Plain<KernelRgbOnly32Mmx>},
    {Op(BlitOp::RgbOnly, true), Stretched<KernelRgbOnly32StretchMmx>},
    {Keyed(BlitOp::RgbOnly), PlainKeyed<KernelRgbOnly32KeyedMmx>},
    {Keyed(BlitOp::RgbOnly, true), StretchedKeyed<KernelRgbOnly32KeyedStretchMmx>},
    {Op(BlitOp::AlphaOnly), Plain<KernelAlphaOnly32Mmx>},
    {Channel(32, 8, false, false), Plain<KernelAlphaFrom8Mmx>},
    {Op(BlitOp::AlphaOnly, true), Stretched<KernelAlphaOnly32StretchMmx>},
    {Op(BlitOp::Average), Plain<KernelAverage32Mmx>},
    {Keyed(BlitOp::Average), PlainKeyed<KernelAverage32KeyedMmx>},
    {Op(BlitOp::Average, true), Stretched<KernelAverage32StretchMmx>},
    {Keyed(BlitOp::Average, true), StretchedKeyed<KernelAverage32KeyedStretchMmx>},
    {Op(BlitOp::Add), Plain<KernelAdd32Mmx>},
    {Keyed(BlitOp::Add), PlainKeyed<KernelAdd32KeyedMmx>},
    {Op(BlitOp::Add, true), Stretched<KernelAdd32StretchMmx>},
    {Keyed(BlitOp::Add, true), StretchedKeyed<KernelAdd32KeyedStretchMmx>},
    {Op(BlitOp::Sub), Plain<KernelSub32Mmx>},
    {Keyed(BlitOp::Sub), PlainKeyed<KernelSub32KeyedMmx>},
    {Op(BlitOp::Sub, true), Stretched<KernelSub32StretchMmx>},
    {Keyed(BlitOp::Sub, true), StretchedKeyed<KernelSub32KeyedStretchMmx>},
    {Op(BlitOp::AddOpacity), Valued<KernelAddOpacity32Mmx>},
    {Op(BlitOp::SubOpacity), Valued<KernelSubOpacity32Mmx>},
    {Op(BlitOp::BlendAlphaOpacity), Rowed<KernelBlendAlphaOpacity32Mmx>},
    {Op(BlitOp::BlendAlphaOpacity, true), RowedStretched<KernelBlendAlphaOpacity32StretchMmx>},
    {Op(BlitOp::AddAlphaOpacity), Rowed<KernelAddAlphaOpacity32Mmx>},
    {Op(BlitOp::AddAlphaOpacity, true), RowedStretched<KernelAddAlphaOpacity32StretchMmx>},
    {Op(BlitOp::SubAlphaOpacity), Rowed<KernelSubAlphaOpacity32Mmx>},
    {Op(BlitOp::SubAlphaOpacity, true), RowedStretched<KernelSubAlphaOpacity32StretchMmx>},
    {Op(BlitOp::AlphaOver), Rowed<KernelAlphaOver32Mmx>},
    {Op(BlitOp::AlphaOver, true), RowedStretched<KernelAlphaOver32StretchMmx>},
    {Fill(BlitOp::FillAdd), Filled<KernelFillAdd32Mmx>},
    {Fill(BlitOp::FillAdd, true), FilledKeyed<KernelFillAdd32KeyedMmx>},
    {Fill(BlitOp::FillSub), Filled<KernelFillSub32Mmx>},
    {Fill(BlitOp::FillSub, true), FilledKeyed<KernelFillSub32KeyedMmx>},
    {Mask(BlitOp::MaskBlendColor), Masked<KernelMaskBlendColor32Mmx>},
    {Mask(BlitOp::MaskAddColor), Masked<KernelMaskAddColor32Mmx>},
    {Mask(BlitOp::MaskSubColor), Masked<KernelMaskSubColor32Mmx>},
    {Smooth(32, 32), Smoothed<KernelBilinear32Mmx>},
    {Smooth(32, 8), SmoothedPaletted<KernelBilinearPal8To32Mmx>},
    {Mask(BlitOp::MaskOverColor), Masked<KernelMaskOverColor32Mmx>},
    {Mask(BlitOp::GlyphBlendImage), GlyphSkipped<KernelGlyphBlendImage32Mmx>},
    {Mask(BlitOp::GlyphBlendRowColor), GlyphSkipped<KernelGlyphBlendRowColor32Mmx>},
    {Mask(BlitOp::GlyphOverImage), GlyphSkipped<KernelGlyphOverImage32Mmx>},
    {Mask(BlitOp::GlyphOverRowColor), GlyphSkipped<KernelGlyphOverRowColor32Mmx>},
    {Op(BlitOp::Rule), Ruled<KernelRule32Mmx>},
    {Op(BlitOp::RuleAlpha), Ruled<KernelRuleAlpha32Mmx>},
};

// Both tables are built on the first call, whichever is returned, and live until the program ends,
// so a pointer to either stays valid when the choice changes. The language guarantees that
// concurrent first calls build them once. gHasMmx is read again on every call.
const BlitTable* Chosen() {
    static const BlitTable simd(true);
    static const BlitTable general(false);
    return gHasMmx ? &simd : &general;
}

}  // namespace

// With simd false the table holds general kernels throughout, which gives the plain results even
// on a processor with SSE2.
BlitTable::BlitTable(bool simd) {
    // The first row of a key wins, so the SSE2 rows go in before the general ones.
    auto take = [this](std::span<const BlitRow> rows) {
        for (const BlitRow& row : rows) {
            // A key whose slot lies beyond the array is passed over without an error, and so is a
            // row whose slot is already taken. A second row with the same key in one list
            // therefore has no effect.
            const size_t at = Slot(row.key);
            if (at < kSlots && !kernels_[at]) kernels_[at] = row.kernel;
        }
    };
    // Swapping these two calls would let the general rows claim their slots first and shut out
    // every SSE2 row that shares a key with one of them.
    if (simd) take(SimdRows());
    take(GeneralRows());
}

// The spans view constant arrays with static lifetime, so callers may keep them.
std::span<const BlitRow> BlitTable::GeneralRows() { return kGeneralRows; }
std::span<const BlitRow> BlitTable::SimdRows() { return kSimdRows; }

// Lists the operations whose SSE2 kernels may give other pixels than the general ones. A
// comparison of the two row lists has to exempt these; an SSE2 row of another operation, CrossFade
// for example, is expected to match exactly.
bool BlitTable::DiffersFromGeneral(BlitOp op) {
    return op == BlitOp::BlendAlpha || op == BlitOp::Weighted || op == BlitOp::Opacity;
}

namespace blit_detail {

// Null means that no table has been chosen yet. The initial value is a constant, so the pointer is
// already null before any static initialiser runs, and a blit made that early can still detect the
// unset state.
std::atomic<const BlitTable*> gActiveTable{nullptr};

// Makes the first choice and returns the table directly, so the caller need not load the pointer
// again. Two threads arriving together store the same address as long as gHasMmx does not change
// between them.
const BlitTable& ChooseFirstTable() {
    const BlitTable* table = Chosen();
    // Release order makes the filled slots visible to a thread that reads this pointer with
    // acquire order.
    gActiveTable.store(table, std::memory_order_release);
    return *table;
}

}  // namespace blit_detail

// Needed after a change to gHasMmx, because the stored pointer does not follow the flag by itself.
// A blit already holding the earlier table finishes with it, as neither table is destroyed while
// the program runs.
void ChooseActiveBlitTable() { blit_detail::gActiveTable.store(Chosen(), std::memory_order_release); }

}  // namespace pmk
