#include "platform/ddraw/StripResample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/core/Cpuid.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PMK_RESAMPLE_AVX2 1
#endif

namespace platform {

#if defined(PMK_RESAMPLE_AVX2)
uint8_t gResampleAvx2 = ProcessorHasAvx2() ? 1 : 0;
#else
uint8_t gResampleAvx2 = 0;
#endif

namespace {

struct Tap {
    int32_t index;  // the first source pixel; the second is index + 1 unless clamped
    int32_t frac;   // 0..255, weight of the second
};

#if defined(PMK_RESAMPLE_AVX2)
// A row of nearest columns, eight at a time where the eight come from eight source pixels in a
// row (any enlargement): one load and a permute instead of eight loads. Returns how many it did;
// the rest, and steps whose sources spread wider or reach past the row, are the caller's.
__attribute__((target("avx2"))) int32_t NearestRowAvx2(const uint32_t* in, int32_t inWidth, const int32_t* x,
                                                       int32_t n, uint32_t* o) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t base = x[i];
        if (x[i + 7] - base > 7 || base + 8 > inWidth) return i;
        const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                                            _mm256_set1_epi32(base));
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), _mm256_permutevar8x32_epi32(px, at));
    }
    return i;
}

// MixRows eight pixels at a time: the same products and rounding in 16-bit lanes. Returns how many
// it did.
__attribute__((target("avx2"))) int32_t MixRowsAvx2(const uint8_t* a, const uint8_t* b, uint32_t f, int32_t w,
                                                    uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(256 - f));
    const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(f));
    const __m256i half = _mm256_set1_epi16(128);
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x * 4));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x * 4));
        const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb)),
                                            half);
        const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb)),
                                            half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    return x;
}

// The rounded sums of four outputs, before the shift: outputs 0 and 2 in the low lane, 1 and 3 in
// the high one. Their pixel pairs go in as 0, 2 | 1, 3, so that each widening unpack gives two
// consecutive outputs, which meet their weights in one load.
__attribute__((target("avx2"))) inline __m256i SumsOfFour(const uint32_t* row, const Tap* taps,
                                                          const uint16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[0].index));
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[1].index));
    const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[2].index));
    const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[3].index));
    const __m256i v =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(p0, p2)), _mm_unpacklo_epi64(p1, p3), 1);
    const __m256i m0 = _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
    const __m256i m1 = _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16)));
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(m0, m1), _mm256_unpackhi_epi64(m0, m1)),
                            _mm256_set1_epi16(128));
}

// The columns a row is mixed to: each output's tap and its weights, eight to an output for SSE2;
// for AVX2 also each tap's first pixel, and the second pixel's weights laid out as the unpacks
// of eight outputs read them (outputs 0, 1 | 4, 5 then 2, 3 | 6, 7, four channels each).
struct Columns {
    const Tap* taps;
    const uint16_t* weights;
    const int32_t* firsts;
    const uint16_t* spread;
    int32_t readable;  // pixels of the mixed row that may be read
};

// MixColumns eight outputs at a time. Where the eight read from eight neighbouring pixels (any
// enlargement), one load of those and two permutes give the pairs; elsewhere they are loaded one
// by one. Returns how many it did.
__attribute__((target("avx2"))) int32_t MixColumnsAvx2(const uint32_t* row, const Columns& c, int32_t n,
                                                       uint32_t* out) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i one = _mm256_set1_epi32(1);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const int32_t base = c.firsts[x];
        if (c.firsts[x + 7] + 1 - base <= 7 && base + 8 <= c.readable) {
            const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.firsts + x)),
                                                _mm256_set1_epi32(base));
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
            const __m256i a = _mm256_permutevar8x32_epi32(px, at);
            const __m256i b = _mm256_permutevar8x32_epi32(px, _mm256_add_epi32(at, one));
            const __m256i wbLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.spread + x * 4));
            const __m256i wbHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.spread + x * 4 + 16));
            const __m256i lo = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(full, wbLo)),
                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wbLo)),
                half);
            const __m256i hi = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(full, wbHi)),
                                 _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wbHi)),
                half);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
            continue;
        }
        const __m256i a = _mm256_srli_epi16(SumsOfFour(row, c.taps + x, c.weights + x * 8), 8);
        const __m256i b = _mm256_srli_epi16(SumsOfFour(row, c.taps + x + 4, c.weights + x * 8 + 32), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
    }
    return x;
}
#endif

// Bilinear position of output index i of n over a source of size s, in 1/256 pixel, clamped.
Tap BilinearTap(int64_t i, int64_t n, int64_t s) {
    int64_t pos = ((2 * i + 1) * s * 256) / (2 * n) - 128;
    if (pos < 0) pos = 0;
    Tap t{static_cast<int32_t>(pos >> 8), static_cast<int32_t>(pos & 255)};
    if (t.index >= s - 1) t = Tap{static_cast<int32_t>(s - 1), 0};
    return t;
}

int32_t NearestTap(int64_t i, int64_t n, int64_t s) {
    int64_t v = ((2 * i + 1) * s) / (2 * n);
    return static_cast<int32_t>(v < s ? v : s - 1);
}

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) { return (a * (256 - f) + b * f + 128) >> 8; }

inline uint32_t MixPixel(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) out |= Mix((a >> c) & 0xFF, (b >> c) & 0xFF, f) << c;
    return out;
}

inline uint32_t Pixel(const ResampleBlock& s, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, s.bits + static_cast<size_t>(y) * s.pitch + static_cast<size_t>(x) * 4, 4);
    return v;
}

inline uint32_t* OutRow(const ResampleTarget& d, int32_t y) {
    return reinterpret_cast<uint32_t*>(d.bits + static_cast<ptrdiff_t>(y) * d.pitch);
}

bool Usable(const ResampleBlock& s, const ResampleTarget& d) {
    return s.bits != nullptr && d.bits != nullptr && s.width > 0 && s.height > 0 && d.width > 0 && d.height > 0;
}

// One row mixed between two source rows, w pixels; out has room for w + 1 (the last repeated).
void MixRows(const uint8_t* a, const uint8_t* b, uint32_t f, int32_t w, uint32_t* out) {
    int32_t x = 0;
#if defined(PMK_RESAMPLE_AVX2)
    if (gResampleAvx2) x = MixRowsAvx2(a, b, f, w, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - f));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(f));
    const __m128i half = _mm_set1_epi16(128);
    for (; x + 4 <= w; x += 4) {
        __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x * 4));
        __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x * 4));
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                 _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                                   half);
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                 _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                                   half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
#endif
    for (; x < w; ++x) {
        uint32_t pa;
        uint32_t pb;
        std::memcpy(&pa, a + x * 4, 4);
        std::memcpy(&pb, b + x * 4, 4);
        out[x] = MixPixel(pa, pb, f);
    }
    out[w] = out[w - 1];
}

// Columns of a mixed row: each output pixel from the pair at its tap.
void MixColumns(const uint32_t* row, const Columns& c, int32_t n, uint32_t* out) {
    const Tap* taps = c.taps;
    const uint16_t* weights = c.weights;
    int32_t x = 0;
#if defined(PMK_RESAMPLE_AVX2)
    if (gResampleAvx2) x = MixColumnsAvx2(row, c, n, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    for (; x + 2 <= n; x += 2) {
        __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[x].index)), zero);
        __m128i p1 =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[x + 1].index)), zero);
        __m128i m0 = _mm_mullo_epi16(p0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x * 8)));
        __m128i m1 = _mm_mullo_epi16(p1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x * 8 + 8)));
        __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1)), half);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero));
    }
#else
    (void)weights;
#endif
    for (; x < n; ++x)
        out[x] = MixPixel(row[taps[x].index], row[taps[x].index + 1], static_cast<uint32_t>(taps[x].frac));
}

}  // namespace

void ResampleStripScalar(const ResampleBlock& src, const ResampleTarget& dst, int filter) {
    if (!Usable(src, dst)) return;
    for (int32_t py = 0; py < dst.height; ++py) {
        uint32_t* out = OutRow(dst, py);
        for (int32_t px = 0; px < dst.width; ++px) {
            if (filter != 2) {
                out[px] = Pixel(src, NearestTap(px, dst.width, src.width), NearestTap(py, dst.height, src.height));
                continue;
            }
            Tap tx = BilinearTap(px, dst.width, src.width);
            Tap ty = BilinearTap(py, dst.height, src.height);
            int32_t x1 = tx.frac != 0 ? tx.index + 1 : tx.index;
            int32_t y1 = ty.frac != 0 ? ty.index + 1 : ty.index;
            uint32_t left = MixPixel(Pixel(src, tx.index, ty.index), Pixel(src, tx.index, y1), uint32_t(ty.frac));
            uint32_t right = MixPixel(Pixel(src, x1, ty.index), Pixel(src, x1, y1), uint32_t(ty.frac));
            out[px] = MixPixel(left, right, uint32_t(tx.frac));
        }
    }
}

void ResampleStrip(const ResampleBlock& src, const ResampleTarget& dst, int filter) {
    ResampleStrip(src, dst.width, dst.height, ResampleWindow{dst.bits, dst.pitch, 0, 0, dst.width, dst.height}, filter);
}

void ResampleStrip(const ResampleBlock& src, int32_t width, int32_t height, const ResampleWindow& part, int filter) {
    if (src.bits == nullptr || part.bits == nullptr || src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0 ||
        part.left < 0 || part.top < 0 || part.right > width || part.bottom > height || part.left >= part.right ||
        part.top >= part.bottom) {
        return;
    }
    const int32_t n = part.right - part.left;
    auto out = [&](int32_t py) {
        return reinterpret_cast<uint32_t*>(part.bits + static_cast<ptrdiff_t>(py - part.top) * part.pitch);
    };
    if (filter != 2) {
        // Tables kept per thread: a frame's resample allocates only when the picture grows.
        thread_local std::vector<int32_t> xs;
        xs.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) xs[size_t(i)] = NearestTap(part.left + i, width, src.width);
        int32_t lastRow = -1;
        for (int32_t py = part.top; py < part.bottom; ++py) {
            int32_t sy = NearestTap(py, height, src.height);
            uint32_t* o = out(py);
            if (sy == lastRow) {
                std::memcpy(o, out(py - 1), static_cast<size_t>(n) * 4);
                continue;
            }
            const auto* in = reinterpret_cast<const uint32_t*>(src.bits + static_cast<size_t>(sy) * src.pitch);
            const int32_t* x = xs.data();
            int32_t i = 0;
#if defined(PMK_RESAMPLE_AVX2)
            if (gResampleAvx2) i = NearestRowAvx2(in, src.width, x, n, o);
#endif
            for (; i + 4 <= n; i += 4) {
                uint32_t a = in[x[i]], b = in[x[i + 1]], c = in[x[i + 2]], d = in[x[i + 3]];
                o[i] = a;
                o[i + 1] = b;
                o[i + 2] = c;
                o[i + 3] = d;
            }
            for (; i < n; ++i) o[i] = in[x[i]];
            lastRow = sy;
        }
        return;
    }
    thread_local std::vector<Tap> taps;
    thread_local std::vector<uint16_t> weights;
    thread_local std::vector<uint32_t> mixed;
    thread_local std::vector<int32_t> firsts;
    thread_local std::vector<uint16_t> spread;
    taps.resize(static_cast<size_t>(n));
    weights.resize(static_cast<size_t>(n) * 8);
    firsts.resize(static_cast<size_t>(n));
    spread.resize(static_cast<size_t>(n) * 4 + 32);
    for (int32_t i = 0; i < n; ++i) {
        Tap t = BilinearTap(part.left + i, width, src.width);
        taps[size_t(i)] = t;
        firsts[size_t(i)] = t.index;
        // Output i of its eight: 0, 1, 4, 5 in the first sixteen weights, 2, 3, 6, 7 in the next.
        const int32_t k = i % 8;
        const size_t at = size_t(i - k) * 4 + (k & 2 ? 16 : 0) + (k & 4 ? 8 : 0) + (k & 1 ? 4 : 0);
        for (int c = 0; c < 4; ++c) {
            weights[size_t(i) * 8 + size_t(c)] = static_cast<uint16_t>(256 - t.frac);
            weights[size_t(i) * 8 + 4 + size_t(c)] = static_cast<uint16_t>(t.frac);
            spread[at + size_t(c)] = static_cast<uint16_t>(t.frac);
        }
    }
    const Columns columns{taps.data(), weights.data(), firsts.data(), spread.data(), src.width + 1};
    // Only the source columns the window's taps read are mixed: from the first tap to the
    // pixel after the last (the row's end repeats its last pixel).
    const int32_t first = taps.front().index;
    const int32_t end = std::min(taps.back().index + 2, src.width);
    mixed.resize(static_cast<size_t>(src.width) + 1);
    int32_t lastIndex = -1;
    int32_t lastFrac = -1;
    for (int32_t py = part.top; py < part.bottom; ++py) {
        Tap ty = BilinearTap(py, height, src.height);
        if (ty.index != lastIndex || ty.frac != lastFrac) {
            const uint8_t* a = src.bits + static_cast<size_t>(ty.index) * src.pitch + static_cast<size_t>(first) * 4;
            const uint8_t* b = ty.frac != 0 ? a + src.pitch : a;
            MixRows(a, b, static_cast<uint32_t>(ty.frac), end - first, mixed.data() + first);
            lastIndex = ty.index;
            lastFrac = ty.frac;
        }
        MixColumns(mixed.data(), columns, n, out(py));
    }
}

}  // namespace platform
