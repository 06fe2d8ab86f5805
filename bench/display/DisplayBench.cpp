// Device surfaces: a Blt copy and the 32-bit row conversion at 1024x576
// against memcpy of the same bytes, and a nearest stretch 640x480 -> 1280x960
// against pixman's, whose picture ours must equal before timing. Counters (see
// BenchSupport.h): vs_memcpy (goal 0.8 or more), vs_pixman (goal 1.0 or more).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "graphics/DevicePixelFormat.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {
namespace {

using namespace platform;

// A DirectDraw object with two X8R8G8B8 surfaces of random pixels.
struct Surfaces {
    // Each pointer holds one reference owned by this struct. They start null so that the
    // destructor can tell which surfaces were made.
    DirectDraw* dd = nullptr;
    DirectDrawSurface* src = nullptr;
    DirectDrawSurface* dst = nullptr;

    // Only the source is filled; the destination keeps what creation left in it until a Blt writes
    // there.
    Surfaces(int sw, int sh, int dw, int dh) {
        DirectDrawCreateEx(nullptr, &dd, nullptr);
        src = Make(sw, sh);
        dst = Make(dw, dh);
        DDSURFACEDESC2 desc;
        src->Lock(nullptr, &desc, 0, nullptr);
        std::mt19937 rng(1);
        auto* bits = static_cast<uint8_t*>(desc.lpSurface);
        // Runs over pitch times height, so padding at the row ends is filled too. Each byte takes
        // the low 8 bits of one draw, and the fixed seed gives the same picture on every run.
        for (int64_t i = 0; i < int64_t{desc.lPitch} * sh; ++i) bits[i] = static_cast<uint8_t>(rng());
        src->Unlock(nullptr);
    }
    ~Surfaces() {
        // The surfaces go before the object that created them.
        if (src) src->Release();
        if (dst) dst->Release();
        dd->Release();
    }
    DirectDrawSurface* Make(int w, int h) {
        DDSURFACEDESC2 desc;
        // The flags name the fields that are filled in. No pixel format is among them, so the
        // choice is left to CreateSurface.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        DirectDrawSurface* s = nullptr;
        dd->CreateSurface(&desc, &s, nullptr);
        return s;
    }
    // Locked only for the address: the stand-in's memory stays put.
    static uint8_t* Bits(DirectDrawSurface* s, int* pitch) {
        DDSURFACEDESC2 desc;
        s->Lock(nullptr, &desc, 0, nullptr);
        s->Unlock(nullptr);
        *pitch = desc.lPitch;
        return static_cast<uint8_t*>(desc.lpSurface);
    }
};

constexpr int kWidth = 1024, kHeight = 576;

void BM_BltCopy(benchmark::State& state) {
    Surfaces s(kWidth, kHeight, kWidth, kHeight);
    int srcPitch = 0, dstPitch = 0;
    const uint8_t* from = Surfaces::Bits(s.src, &srcPitch);
    uint8_t* to = Surfaces::Bits(s.dst, &dstPitch);
    // Counted by pitch, not by width, so the memcpy also moves any padding. One length serves both
    // sides because the two surfaces are made the same size.
    const size_t bytes = static_cast<size_t>(dstPitch) * kHeight;
    bench::RunAgainst(
        state, [&] { s.dst->Blt(nullptr, s.src, nullptr, DDBLT_WAIT, nullptr); },
        {{"vs_memcpy", [&] { std::memcpy(to, from, bytes); }}}, std::chrono::microseconds(1000),
        static_cast<double>(bytes));
}
BENCHMARK(BM_BltCopy)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

void BM_ConvertArgbToX8R8G8B8(benchmark::State& state) {
    std::vector<uint32_t> src(size_t{kWidth} * kHeight), dst(src.size());
    std::mt19937 rng(2);
    // The top byte is random as well, so the conversion meets every kind of alpha, not just opaque
    // pixels.
    for (uint32_t& v : src) v = static_cast<uint32_t>(rng());
    const auto* from = reinterpret_cast<const uint8_t*>(src.data());
    auto* to = reinterpret_cast<uint8_t*>(dst.data());
    // Rows are packed without padding: 1024 * 576 * 4 = 2359296 bytes, with a pitch of 4096 on
    // both sides.
    const size_t bytes = src.size() * 4;
    bench::RunAgainst(
        state,
        [&] { ConvertArgbToFormat(kPixelFormatX8R8G8B8, to, 0, 0, kWidth * 4, from, kWidth * 4, kWidth, kHeight); },
        {{"vs_memcpy", [&] { std::memcpy(to, from, bytes); }}}, std::chrono::microseconds(1000),
        static_cast<double>(bytes));
}
BENCHMARK(BM_ConvertArgbToX8R8G8B8)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

void BM_StretchNearest(benchmark::State& state) {
    constexpr int sw = 640, sh = 480, dw = 1280, dh = 960;
    Surfaces s(sw, sh, dw, dh);
    int srcPitch = 0, dstPitch = 0;
    uint8_t* from = Surfaces::Bits(s.src, &srcPitch);
    uint8_t* to = Surfaces::Bits(s.dst, &dstPitch);
    std::vector<uint32_t> theirs(size_t{dw} * dh);
    // Wraps the surface's own memory without copying it, so both stretches read the same pixels.
    // The surface must outlive this image.
    pixman_image_t* pSrc =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, reinterpret_cast<uint32_t*>(from), srcPitch);
    pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, theirs.data(), dw * 4);
    // Destination pixel centres map to (i + 0.5) / 2, whose floor is ours: i * 640 / 1280.
    pixman_transform_t t;
    // The transform leads from destination to source, so doubling the size takes a scale of 0.5.
    // Column 5 maps to 5.5 / 2 = 2.75, floor 2, and 5 * 640 / 1280 is also 2. Centres land on .25
    // or .75, clear of any pixel border where rounding could matter.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(pSrc, &t);
    pixman_image_set_filter(pSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Null rectangles mean the whole of both surfaces; as their sizes differ, this Blt stretches.
    auto ours = [&] { s.dst->Blt(nullptr, s.src, nullptr, DDBLT_WAIT, nullptr); };
    auto pixman = [&] { pixman_image_composite32(PIXMAN_OP_SRC, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, dw, dh); };
    // One run of each fills both pictures for the comparison, outside the timing.
    ours();
    pixman();
    bool same = true;
    for (int y = 0; y < dh && same; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(to + static_cast<ptrdiff_t>(y) * dstPitch);
        // The top byte of an x8r8g8b8 pixel carries no colour and may differ, so it is masked off.
        // Our rows step by the surface's pitch, pixman's by exactly dw pixels.
        for (int x = 0; x < dw; ++x) same = same && (row[x] & 0xFFFFFF) == (theirs[size_t(y) * dw + x] & 0xFFFFFF);
    }
    if (!same) {
        state.SkipWithError("our picture differs from pixman's");
    } else {
        bench::RunAgainst(state, ours, {{"vs_pixman", pixman}}, std::chrono::microseconds(2000));
    }
    // Released on both paths, after the last use by the lambda. The pixels stay with the surface
    // and the vector, which are destroyed later.
    pixman_image_unref(pSrc);
    pixman_image_unref(pDst);
}
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
