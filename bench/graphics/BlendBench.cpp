// Blends, rule blends, smooth stretches and mask painters against pixman's
// nearest operation; channel copies and the horizontal blur against memcpy.
// Each blend also runs as <name>_Sse2, the rows of a processor without AVX2.
// Counters (see BenchSupport.h):
//   vs_pixman  pixman's nearest operation over the same area, same run
//   vs_memcpy  memcpy of the destination's bytes, from the source to the
//              destination, both placed as memcpy likes them (PlacedApart)
// Rounding differs between ours and pixman's blends, so the pictures are not compared.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

void Random(ImageSurface& s, std::mt19937& rng) {
    uint8_t* bits = s.GetBits();
    for (int64_t i = 0; i < int64_t{s.GetPitch()} * s.GetHeight(); ++i) bits[i] = static_cast<uint8_t>(rng());
}

pixman_image_t* Wrap(ImageSurface& s, pixman_format_code_t format) {
    return pixman_image_create_bits(format, s.GetWidth(), s.GetHeight(), reinterpret_cast<uint32_t*>(s.GetBits()),
                                    s.GetPitch());
}

pixman_image_t* SolidImage(uint32_t argb) {
    const pixman_color_t c{static_cast<uint16_t>((argb >> 16 & 0xFF) * 0x101),
                           static_cast<uint16_t>((argb >> 8 & 0xFF) * 0x101),
                           static_cast<uint16_t>((argb & 0xFF) * 0x101), static_cast<uint16_t>((argb >> 24) * 0x101)};
    return pixman_image_create_solid_fill(&c);
}

std::unique_ptr<ImageSurface> Surface(int w, int h, int bpp) {
    auto s = std::make_unique<ImageSurface>();
    s->Create(w, h, bpp, 0);
    return s;
}

// The destination placed against the source and the mask against the
// destination as memcpy likes them (see PlacedApart), so the copies' ratios
// hold from run to run; ours and memcpy read and write the same buffers.
std::unique_ptr<ImageSurface> PlacedBeside(const ImageSurface& anchor, int w, int h, int bpp) {
    return bench::MakePlacedApart(
        anchor.GetBits(), [&] { return Surface(w, h, bpp); },
        [](const std::unique_ptr<ImageSurface>& s) { return s->GetBits(); });
}

// Everything an entry may draw with, at the destination's size.
struct Scene {
    int w = 0, h = 0;
    std::unique_ptr<ImageSurface> srcHeld, dstHeld, maskHeld;
    ImageSurface &src, &dst, &mask;
    ImageSurface rule, shrinkSrc, growSrc;
    std::vector<uint32_t> rowStrip, columnStrip;
    pixman_image_t* pSrc = nullptr;
    pixman_image_t* pDst = nullptr;
    pixman_image_t* pMask = nullptr;
    pixman_image_t* pShrink = nullptr;
    pixman_image_t* pGrow = nullptr;
    pixman_image_t* pSolid = nullptr;      // colour at alpha 128
    pixman_image_t* pSolidMask = nullptr;  // opacity 128 as a mask

    Scene(int width, int height)
        : w(width),
          h(height),
          srcHeld(Surface(w, h, 32)),
          dstHeld(PlacedBeside(*srcHeld, w, h, 32)),
          maskHeld(PlacedBeside(*dstHeld, w, h, 8)),
          src(*srcHeld),
          dst(*dstHeld),
          mask(*maskHeld) {
        std::mt19937 rng(7);
        rule.Create(w, h, 8, 0);
        // The smooth stretch's sources: 0.75 and 1.5 times the destination read back to it.
        shrinkSrc.Create(w * 4 / 3, h * 4 / 3, 32, 0);
        growSrc.Create(w * 2 / 3, h * 2 / 3, 32, 0);
        for (ImageSurface* s : {&src, &dst, &mask, &rule, &shrinkSrc, &growSrc}) Random(*s, rng);
        rowStrip.assign(static_cast<size_t>(h), 0x00C08040);
        columnStrip.assign(static_cast<size_t>(w), 0x00C08040);
        pSrc = Wrap(src, PIXMAN_a8r8g8b8);
        pDst = Wrap(dst, PIXMAN_a8r8g8b8);
        pMask = Wrap(mask, PIXMAN_a8);
        pShrink = Wrap(shrinkSrc, PIXMAN_a8r8g8b8);
        pGrow = Wrap(growSrc, PIXMAN_a8r8g8b8);
        for (auto [image, from] : {std::pair{pShrink, &shrinkSrc}, std::pair{pGrow, &growSrc}}) {
            pixman_transform_t t;
            pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(from->GetWidth()) / w),
                                        pixman_double_to_fixed(static_cast<double>(from->GetHeight()) / h));
            pixman_image_set_transform(image, &t);
            pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
        }
        pSolid = SolidImage(0x80C08040);
        pSolidMask = SolidImage(0x80000000);
    }
    ~Scene() {
        for (pixman_image_t* p : {pSrc, pDst, pMask, pShrink, pGrow, pSolid, pSolidMask})
            if (p) pixman_image_unref(p);
    }
    size_t Bytes() const { return static_cast<size_t>(dst.GetPitch()) * static_cast<size_t>(h); }
    void Pixman(pixman_op_t op, pixman_image_t* source, pixman_image_t* maskImage) {
        pixman_image_composite32(op, source, maskImage, pDst, 0, 0, 0, 0, 0, 0, w, h);
    }
    uint8_t* At() { return dst.GetBits(); }
};

enum class Against { Pixman, Memcpy };

// What the destination holds while an entry is timed. Blending in place moves
// it: over a few hundred calls alpha over makes every pixel opaque, so a small
// area is timed on opaque pixels and a large one on a mix. The held kinds
// time every size on the same pixels.
enum class Destination {
    Moving,       // random at first, then whatever the calls leave
    Opaque,       // random colours at alpha 255, which both blends keep
    Translucent,  // random colours and alphas, put back before every call (untimed)
};

struct Entry {
    const char* name;
    Against against;
    std::function<void(Scene&)> ours;
    std::function<void(Scene&)> theirs;  // pixman's; unused against memcpy
    std::function<void(Scene&)> plainAdd = nullptr;  // pixman's ADD unscaled, as "vs_pixman_add", where set
    Destination destination = Destination::Moving;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"BltAlpha", Against::Pixman, [](Scene& s) { s.dst.BltAlpha(&s.src, 0, 0, nullptr, 0); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, nullptr); }},
        {"BltOpacity", Against::Pixman, [](Scene& s) { s.dst.BltOpacity(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }},
        {"BltCrossFade", Against::Pixman, [](Scene& s) { s.dst.BltCrossFade(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }},
        {"BltAlphaOpacity", Against::Pixman, [](Scene& s) { s.dst.BltAlphaOpacity(0, &s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }},
        {"BltAlphaOver", Against::Pixman, [](Scene& s) { s.dst.BltAlphaOver(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }},
        // The same on held destinations. Over an opaque pixel both do the same
        // blend; over a translucent one pixman's OVER works on premultiplied
        // colours and needs no division, where ours divides the source's alpha
        // by the union's for the source colour's share.
        {"BltAlphaOverOpaque", Against::Pixman, [](Scene& s) { s.dst.BltAlphaOver(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }, nullptr, Destination::Opaque},
        {"BltAlphaOverTranslucent", Against::Pixman,
         [](Scene& s) { s.dst.BltAlphaOver(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pSolidMask); }, nullptr, Destination::Translucent},
        // The source scaled by the opacity, then added: ADD through the opacity as a mask. (Plain ADD,
        // without the scaling, is BltOpAdd's reference.)
        {"BltAddOpacity", Against::Pixman, [](Scene& s) { s.dst.BltAddOpacity(&s.src, 128, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_ADD, s.pSrc, s.pSolidMask); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_ADD, s.pSrc, nullptr); }},
        {"BltOpAdd", Against::Pixman, [](Scene& s) { s.dst.BltOp(1, &s.src, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_ADD, s.pSrc, nullptr); }},
        {"FillBlendRect", Against::Pixman, [](Scene& s) { s.dst.FillBlendRect(0xC0, 0x80, 0x40, 128, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, nullptr); }},
        {"FillAddRect", Against::Pixman, [](Scene& s) { s.dst.FillAddRect(3, 2, 1, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_ADD, s.pSolid, nullptr); }},
        {"FillSubRect", Against::Pixman, [](Scene& s) { s.dst.FillSubRect(3, 2, 1, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_ADD, s.pSolid, nullptr); }},
        {"BltColorMask", Against::Pixman,
         [](Scene& s) { s.dst.BltColorMask(0, &s.mask, 255, 0xC0, 0x80, 0x40, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"MaskOverColor32", Against::Pixman,
         [](Scene& s) {
             KernelMaskOverColor32Mmx(s.At(), s.mask.GetBits(), s.dst.GetPitch() - Skip{s.w} * 4,
                                      s.mask.GetPitch() - s.w, s.w, s.h, 0x00C08040, gMulTable[255]);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"GlyphBlendRowColor32", Against::Pixman,
         [](Scene& s) {
             KernelGlyphBlendRowColor32Mmx(s.At(), s.mask.GetBits(), s.dst.GetPitch() - Skip{s.w} * 4,
                                           s.mask.GetPitch() - s.w, s.w, s.h, s.rowStrip.data(), gMulTable[255]);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"GlyphOverRowColor32", Against::Pixman,
         [](Scene& s) {
             KernelGlyphOverRowColor32Mmx(s.At(), s.mask.GetBits(), s.dst.GetPitch() - Skip{s.w} * 4,
                                          s.mask.GetPitch() - s.w, s.w, s.h, s.rowStrip.data(), gMulTable[255]);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"GlyphBlendImage32", Against::Pixman,
         [](Scene& s) {
             KernelGlyphBlendImage32Mmx(s.At(), s.mask.GetBits(), s.dst.GetPitch() - Skip{s.w} * 4,
                                        s.mask.GetPitch() - s.w, s.w, s.h, s.columnStrip.data(), gMulTable[255]);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"GlyphOverImage32", Against::Pixman,
         [](Scene& s) {
             KernelGlyphOverImage32Mmx(s.At(), s.mask.GetBits(), s.dst.GetPitch() - Skip{s.w} * 4,
                                       s.mask.GetPitch() - s.w, s.w, s.h, s.columnStrip.data(), gMulTable[255]);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSolid, s.pMask); }},
        {"StretchSmooth_x0.75", Against::Pixman,
         [](Scene& s) {
             const Size size{s.w, s.h};
             s.dst.BltStretchSmooth(&s.shrinkSrc, &size, 0, 0, nullptr);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_SRC, s.pShrink, nullptr); }},
        {"StretchSmooth_x1.5", Against::Pixman,
         [](Scene& s) {
             const Size size{s.w, s.h};
             s.dst.BltStretchSmooth(&s.growSrc, &size, 0, 0, nullptr);
         },
         [](Scene& s) { s.Pixman(PIXMAN_OP_SRC, s.pGrow, nullptr); }},
        {"BltRule", Against::Pixman, [](Scene& s) { s.dst.BltRule(&s.src, &s.rule, 255, 128, 32, 0, 0, nullptr); },
         [](Scene& s) { s.Pixman(PIXMAN_OP_OVER, s.pSrc, s.pMask); }},
        {"BltRgbOnly", Against::Memcpy, [](Scene& s) { s.dst.BltRgbOnly(&s.src, 0, 0, nullptr); }, nullptr},
        {"BltAlphaOnly", Against::Memcpy, [](Scene& s) { s.dst.BltAlphaOnly(&s.src, 0, 0, nullptr); }, nullptr},
        {"BltAlphaChannel", Against::Memcpy, [](Scene& s) { s.dst.BltAlphaChannel(&s.mask, 0, 0, nullptr, 0); },
         nullptr},
        {"BltHBlur_r4", Against::Memcpy, [](Scene& s) { s.dst.BltHBlur(&s.src, 4, 255, 0, 0, nullptr); }, nullptr},
        {"BltHBlur_r64", Against::Memcpy, [](Scene& s) { s.dst.BltHBlur(&s.src, 64, 255, 0, 0, nullptr); }, nullptr},
    };
    return entries;
}

void BM_Blend(benchmark::State& state, const Entry* e) {
    InitBlendTables();
    gHasMmx = 1;
    ChooseActiveBlitTable();
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const size_t bytes = s.Bytes();
    uint8_t* to = s.dst.GetBits();
    const uint8_t* from = s.src.GetBits();
    if (e->destination == Destination::Opaque)
        for (size_t i = 3; i < bytes; i += 4) to[i] = 255;
    std::vector<uint8_t> held;
    std::function<void()> reset;
    if (e->destination == Destination::Translucent) {
        held.assign(to, to + bytes);
        reset = [&] { std::memcpy(to, held.data(), bytes); };
    }
    const bench::Reference reference = e->against == Against::Memcpy
                                           ? bench::Reference{"vs_memcpy", [&] { std::memcpy(to, from, bytes); }}
                                           : bench::Reference{"vs_pixman", [&] { e->theirs(s); }};
    std::vector<bench::Reference> references{reference};
    if (e->plainAdd) references.push_back({"vs_pixman_add", [&] { e->plainAdd(s); }});
    bench::RunAgainst(
        state, [&] { e->ours(s); }, references, std::chrono::microseconds(1000), static_cast<double>(bytes), reset);
}

// The same on a processor without AVX2: the SSE2 rows (the wider ones ride on the AVX2 switch).
void BM_BlendSse2(benchmark::State& state, const Entry* e) {
    const uint8_t had = gKernelAvx2;
    gKernelAvx2 = 0;
    BM_Blend(state, e);
    gKernelAvx2 = had;
}

// A thousand 24 x 24 glyphs over a 1024 x 576 page.
void BM_Glyphs1000(benchmark::State& state) {
    InitBlendTables();
    gHasMmx = 1;
    Scene s(1024, 576);
    ImageSurface glyph;
    glyph.Create(24, 24, 8, 0);
    std::mt19937 rng(3);
    Random(glyph, rng);
    pixman_image_t* pGlyph = Wrap(glyph, PIXMAN_a8);
    std::vector<std::pair<int, int>> at(1000);
    for (auto& p : at) p = {static_cast<int>(rng() % (1024 - 24)), static_cast<int>(rng() % (576 - 24))};
    const Skip dstSkip = s.dst.GetPitch() - 24 * 4;
    const auto ours = [&] {
        for (auto [x, y] : at)
            KernelGlyphBlendRowColor32Mmx(s.dst.GetBits() + Skip{y} * s.dst.GetPitch() + Skip{x} * 4, glyph.GetBits(),
                                          dstSkip, glyph.GetPitch() - 24, 24, 24, s.rowStrip.data(), gMulTable[255]);
    };
    const auto theirs = [&] {
        for (auto [x, y] : at)
            pixman_image_composite32(PIXMAN_OP_OVER, s.pSolid, pGlyph, s.pDst, 0, 0, 0, 0, x, y, 24, 24);
    };
    bench::RunAgainst(state, ours, {{"vs_pixman", theirs}}, std::chrono::microseconds(1000));
    pixman_image_unref(pGlyph);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 576})->Args({256, 256})->Args({64, 64})->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
}

const bool kRegistered = [] {
    for (const Entry& e : Entries()) benchmark::RegisterBenchmark(e.name, BM_Blend, &e)->Apply(Sizes);
    for (const Entry& e : Entries())
        benchmark::RegisterBenchmark((std::string(e.name) + "_Sse2").c_str(), BM_BlendSse2, &e)->Apply(Sizes);
    benchmark::RegisterBenchmark("Glyphs24x1000", BM_Glyphs1000)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
    return true;
}();

}  // namespace
}  // namespace pmk
