/*
 * Copies and fills rectangles of 8-bit and 32-bit pixels, straight, keyed, mirrored, stretched or
 * through a palette. Small function objects decide what happens to one pixel, and PlainRows or
 * StretchRows walks the rectangle and calls them. Kernels with the Mmx suffix take the same
 * arguments as their plain namesakes and work in SSE2 groups or library moves instead. Skips are
 * byte counts added after a row, while stretched kernels take the whole source pitch. Nothing here
 * clips or checks a pointer, so the rectangle must already lie inside both surfaces.
 */
#include <algorithm>
#include <cstring>

#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pmk {
namespace {

using namespace kernel_rows;

// These function objects get the addresses of one destination and one source pixel; stepping is
// left to the row templates, so one object serves plain, mirrored and stretched walks.
struct Copy32Op {
    void operator()(uint8_t* d, const uint8_t* s) const { Store32(d, Load32(s)); }
};
// The key is compared with all 32 bits, alpha included: with key 0x00FF00FF a source pixel
// 0xFFFF00FF differs and is drawn.
struct Keyed32Op {
    uint32_t key;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const uint32_t v = Load32(s);
        if (v != key) Store32(d, v);
    }
};
// The index goes in unchecked, so the palette needs an entry for the highest index the source
// holds, 256 for arbitrary bytes.
struct PalOp {
    const uint32_t* palette;
    void operator()(uint8_t* d, const uint8_t* s) const { Store32(d, palette[*s]); }
};
// The index is compared before the lookup, so two indices with the same colour stay distinct. The
// byte is widened to the full key: a key above 255 equals no index, and every pixel is drawn.
struct PalKeyedOp {
    const uint32_t* palette;
    uint32_t key;
    void operator()(uint8_t* d, const uint8_t* s) const {
        if (*s != key) Store32(d, palette[*s]);
    }
};
struct Copy8Op {
    void operator()(uint8_t* d, const uint8_t* s) const { *d = *s; }
};
// Here the key is already a byte. The kernels cut it down from 32 bits, so key 0x105 skips index
// 5, where PalKeyedOp would skip nothing.
struct Keyed8Op {
    uint8_t key;
    void operator()(uint8_t* d, const uint8_t* s) const {
        if (*s != key) *d = *s;
    }
};

#if defined(PMK_HAS_AVX2_ROWS)
// Copies of at least 256 bytes between separate buffers. The last bytes go as
// whole moves that end at the end, rewriting a few already copied.
PMK_AVX2 inline void Move32Bytes(uint8_t* d, const uint8_t* s) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}
PMK_AVX2 void CopyBytesAvx2(uint8_t* d, const uint8_t* s, size_t bytes) {
    // Three stages share this offset: 128-byte rounds, single 32-byte moves, then one move that
    // ends exactly at the last byte. For 4100 bytes the rounds reach 4096 and the last move covers
    // 4068 to 4099, writing 28 bytes again.
    size_t at = 0;
    for (; at + 128 <= bytes; at += 128) {
        // All four loads ahead of the stores.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at + 64));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at + 96), e);
    }
    for (; at + 32 <= bytes; at += 32) Move32Bytes(d + at, s + at);
    // Needs at least 32 bytes in total, or the move would start in front of both buffers. Source
    // bytes are read again here, which is why the buffers must not overlap.
    if (at < bytes) Move32Bytes(d + bytes - 32, s + bytes - 32);
}
#endif
#if defined(PMK_HAS_AVX512_ROWS)
PMK_AVX512 inline void Move64Bytes(uint8_t* d, const uint8_t* s) { _mm512_storeu_si512(d, _mm512_loadu_si512(s)); }
// Same stages as CopyBytesAvx2 at twice the width, so the last move needs at least 64 bytes in
// total.
PMK_AVX512 void CopyBytesAvx512(uint8_t* d, const uint8_t* s, size_t bytes) {
    size_t at = 0;
    for (; at + 256 <= bytes; at += 256) {
        const __m512i a = _mm512_loadu_si512(s + at);
        const __m512i b = _mm512_loadu_si512(s + at + 64);
        const __m512i c = _mm512_loadu_si512(s + at + 128);
        const __m512i e = _mm512_loadu_si512(s + at + 192);
        _mm512_storeu_si512(d + at, a);
        _mm512_storeu_si512(d + at + 64, b);
        _mm512_storeu_si512(d + at + 128, c);
        _mm512_storeu_si512(d + at + 192, e);
    }
    for (; at + 64 <= bytes; at += 64) Move64Bytes(d + at, s + at);
    if (at < bytes) Move64Bytes(d + bytes - 64, s + bytes - 64);
}
#endif

// A run of bytes, as memmove. The C library's copy takes the string move
// from 2 KB on, which runs at about half the pace of plain vector moves while
// source and destination both sit in the first-level cache (16 KB each fits
// the smallest one twice); beyond that the string move's whole-line writes win.
void CopyBytes(uint8_t* d, const uint8_t* s, size_t bytes) {
#if defined(PMK_HAS_AVX2_ROWS)
    // Both ends are included. The caller passes a whole rectangle as one run, so 64 by 64 pixels
    // of 32 bits, 16384 bytes, still go by vector moves, and one more row does not.
    constexpr size_t kVectorFrom = 4 << 10, kVectorUpTo = 16 << 10;
    // Compared as integers, since the language gives no order to pointers into unrelated buffers.
    // The ranges are half open: a destination that begins where the source ends counts as apart.
    const auto to = reinterpret_cast<uintptr_t>(d), from = reinterpret_cast<uintptr_t>(s);
    const bool apart = to + bytes <= from || from + bytes <= to;
    // The macros only say that the functions were compiled; whether they are used is asked at run
    // time, the wider set first.
    if (bytes >= kVectorFrom && bytes <= kVectorUpTo && gKernelAvx2 && apart) {
#if defined(PMK_HAS_AVX512_ROWS)
        if (Avx512Rows()) return CopyBytesAvx512(d, s, bytes);
#endif
        return CopyBytesAvx2(d, s, bytes);
    }
#endif
    // Overlapping runs and sizes outside the window, zero included, end here.
    std::memmove(d, s, bytes);
}

}  // namespace

// Every kernel starts on a cache line, so where its inner loop falls, and with
// it the loop's speed, does not shift with unrelated code.

[[gnu::aligned(64)]] void KernelCopy32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                       int32_t height) {
    // Template arguments are source bytes per pixel, destination bytes per pixel and whether the
    // source is read right to left.
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, Copy32Op{});
}

[[gnu::aligned(64)]] void KernelCopy32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                          int32_t height) {
    // A straight copy needs no arithmetic: the C library's copy, or the widest
    // moves the processor has (see CopyBytes); 16-byte SSE2 moves match neither
    // while the rows stay in cache. memmove keeps a blit of a surface onto itself defined.
    const size_t row = static_cast<size_t>(width) * 4;
    // With no skip on either side the rows lie back to back and the rectangle is a single run: 640
    // by 480 pixels become one move of 1228800 bytes.
    if (dstSkip == 0 && srcSkip == 0) {
        CopyBytes(dst, src, row * static_cast<size_t>(height));
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Worked out before the copy because the prefetch needs it. The last row has no successor,
        // so nothing past the rectangle is fetched.
        uint8_t* const next = dst + static_cast<Skip>(row) + dstSkip;
        // Each row of a wide surface is a memory page of its own, where the
        // processor's own fetching ahead stops; stores that miss stall the copy
        // where loads would not, so the next row's destination is fetched now.
        if (y + 1 < height)
            for (size_t at = 0; at < row; at += 64) __builtin_prefetch(next + at, 1);
        std::memmove(dst, src, row);
        dst = next;
        // The skip may be negative. Reading upside down with a pitch of -2560 and rows of 2560
        // bytes, srcSkip is -5120, and the sum moves src up one row.
        src += static_cast<Skip>(row) + srcSkip;
    }
}

[[gnu::aligned(64)]] void KernelCopy32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                             int32_t width, int32_t height) {
    PlainRows<4, 4, true>(dst, src, dstSkip, srcSkip, width, height, Copy32Op{});
}

[[gnu::aligned(64)]] void KernelCopy32MirrorMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                                int32_t width, int32_t height) {
#if defined(__SSE2__)
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            // Step back first: src stands just past the four pixels wanted, and loading before the
            // step would read beyond them.
            src -= 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            // 0x1B picks lanes 3, 2, 1, 0, so pixels p0 p1 p2 p3 are stored as p3 p2 p1 p0; the
            // groups come right to left as well, which completes the mirror.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi32(v, 0x1B));
            dst += 16;
        }
        for (; x < width; ++x) {
            src -= 4;
            Store32(dst, Load32(src));
            dst += 4;
        }
        dst += dstSkip;
        // src now stands at the left end of the row just read, so the skip spans that row and the
        // step to the next: pitch 256 and 10 pixels make 40 + 256 = 296.
        src += srcSkip;
    }
#else
    KernelCopy32Mirror(dst, src, dstSkip, srcSkip, width, height);
#endif
}

[[gnu::aligned(64)]] void KernelCopy32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                              int32_t width, int32_t height, const StretchSteps& steps) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, Copy32Op{});
}

[[gnu::aligned(64)]] void KernelCopy32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                    int32_t width, int32_t height, const StretchSteps& steps) {
    StretchRows<4, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, Copy32Op{});
}

namespace {

// Every row walks the same columns: their offsets from the row's start are
// taken once, a block of columns at a time, and each row is then plain loads
// at those offsets. The walk's carries, a branch or a select per pixel, stay
// out of the rows (clang made them branches and spilled the pointers).
template <bool Mirror>
void Copy32StretchSse2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                       const StretchSteps& s) {
#if defined(__SSE2__)
    // Columns per block, which bounds the offset table on the stack. A width of 1300 goes as
    // blocks of 512, 512 and 276.
    constexpr int32_t kBlock = 512;
    Skip at[kBlock];
    // Made once and carried through the blocks, so the second block continues at the column where
    // the first stopped. Rebuilding it per block would repeat the first columns.
    StepX step = RowStepper<4, Mirror>(src, s);
    const Skip dstPitch = Skip{width} * 4 + dstSkip;
    for (int32_t x0 = 0; x0 < width; x0 += kBlock) {
        const int32_t n = std::min(kBlock, width - x0);
        // Offsets are relative to src and hold for each source row, because rows differ only by a
        // multiple of the pitch. In a mirrored read they are negative, the first being -4.
        for (int32_t i = 0; i < n; ++i) at[i] = step.Next() - src;
        const uint8_t* row = src;
        // Row position and vertical error start afresh for each block, so that the blocks choose
        // the same source rows and meet without a seam.
        uint32_t ye = static_cast<uint32_t>(s.yError);
        uint8_t* out = dst + Skip{x0} * 4;
        for (int32_t y = 0; y < height; ++y, out += dstPitch) {
            int32_t x = 0;
            for (; x + 4 <= n; x += 4) {
                const int a = static_cast<int>(Load32(row + at[x]));
                const int b = static_cast<int>(Load32(row + at[x + 1]));
                const int c = static_cast<int>(Load32(row + at[x + 2]));
                const int d = static_cast<int>(Load32(row + at[x + 3]));
                // Arguments run from the highest lane to the lowest, so a lands at the lowest
                // address.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + Skip{x} * 4), _mm_set_epi32(d, c, b, a));
            }
            for (; x < n; ++x) Store32(out + Skip{x} * 4, Load32(row + at[x]));
            // Moves row and ye on together; a source row can be repeated or passed over according
            // to the steps.
            NextRow(row, ye, srcPitch, s);
        }
    }
#else
    StretchRows<4, 4, Mirror>(dst, src, dstSkip, srcPitch, width, height, s, Copy32Op{});
#endif
}

}  // namespace

[[gnu::aligned(64)]] void KernelCopy32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                 int32_t width, int32_t height, const StretchSteps& steps) {
    Copy32StretchSse2<false>(dst, src, dstSkip, srcPitch, width, height, steps);
}

[[gnu::aligned(64)]] void KernelCopy32MirrorStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                       int32_t width, int32_t height, const StretchSteps& steps) {
    Copy32StretchSse2<true>(dst, src, dstSkip, srcPitch, width, height, steps);
}

[[gnu::aligned(64)]] void KernelCopy32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                            int32_t height, uint32_t key) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, Keyed32Op{key});
}

[[gnu::aligned(64)]] void KernelCopy32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                               int32_t width, int32_t height, uint32_t key) {
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            const __m128i keep = _mm_cmpeq_epi32(s, k);  // lanes that leave the destination
            // Sprites have long runs of drawn or keyed pixels: whole groups need no blend.
            const int kept = _mm_movemask_epi8(keep);
            // kept has four bits per pixel. 0 means four drawn pixels, stored without reading the
            // destination; 0xFFFF means four keyed ones, where nothing is written.
            if (kept == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
            } else if (kept != 0xFFFF) {
                // A mixed group: with pixels 0 and 2 keyed, kept is 0x0F0F, and those lanes are
                // written back with the destination's own values while 1 and 3 take the source.
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
            }
            src += 16;
            dst += 16;
        }
        for (; x < width; ++x) {
            const uint32_t v = Load32(src);
            if (v != key) Store32(dst, v);
            src += 4;
            dst += 4;
        }
        dst += dstSkip;
        src += srcSkip;
    }
#else
    KernelCopy32Keyed(dst, src, dstSkip, srcSkip, width, height, key);
#endif
}

[[gnu::aligned(64)]] void KernelCopy32KeyedMirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                                  int32_t width, int32_t height, uint32_t key) {
    PlainRows<4, 4, true>(dst, src, dstSkip, srcSkip, width, height, Keyed32Op{key});
}

// The key is tested on the pixels the stretch picks; no colours are mixed, so a stretched key
// colour still matches exactly.
[[gnu::aligned(64)]] void KernelCopy32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                   int32_t width, int32_t height, const StretchSteps& steps,
                                                   uint32_t key) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, Keyed32Op{key});
}

[[gnu::aligned(64)]] void KernelCopy32KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                         int32_t width, int32_t height, const StretchSteps& steps,
                                                         uint32_t key) {
    StretchRows<4, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, Keyed32Op{key});
}

// Source and destination advance by different amounts, one byte against four. Rows of 640 pixels
// without padding have skip 0 on both sides, although the pitches are 640 and 2560.
[[gnu::aligned(64)]] void KernelPal8To32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                         int32_t height, const uint32_t* palette) {
    PlainRows<1, 4, false>(dst, src, dstSkip, srcSkip, width, height, PalOp{palette});
}

[[gnu::aligned(64)]] void KernelPal8To32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                               int32_t width, int32_t height, const uint32_t* palette) {
    PlainRows<1, 4, true>(dst, src, dstSkip, srcSkip, width, height, PalOp{palette});
}

[[gnu::aligned(64)]] void KernelPal8To32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                int32_t width, int32_t height, const StretchSteps& steps,
                                                const uint32_t* palette) {
    StretchRows<1, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, PalOp{palette});
}

[[gnu::aligned(64)]] void KernelPal8To32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                      int32_t width, int32_t height, const StretchSteps& steps,
                                                      const uint32_t* palette) {
    StretchRows<1, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, PalOp{palette});
}

[[gnu::aligned(64)]] void KernelPal8To32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                              int32_t width, int32_t height, const uint32_t* palette, uint32_t key) {
    PlainRows<1, 4, false>(dst, src, dstSkip, srcSkip, width, height, PalKeyedOp{palette, key});
}

[[gnu::aligned(64)]] void KernelPal8To32KeyedMirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                                    int32_t width, int32_t height, const uint32_t* palette,
                                                    uint32_t key) {
    PlainRows<1, 4, true>(dst, src, dstSkip, srcSkip, width, height, PalKeyedOp{palette, key});
}

[[gnu::aligned(64)]] void KernelPal8To32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                     int32_t width, int32_t height, const StretchSteps& steps,
                                                     const uint32_t* palette, uint32_t key) {
    StretchRows<1, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, PalKeyedOp{palette, key});
}

[[gnu::aligned(64)]] void KernelPal8To32KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip,
                                                           Skip srcPitch, int32_t width, int32_t height,
                                                           const StretchSteps& steps, const uint32_t* palette,
                                                           uint32_t key) {
    StretchRows<1, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, PalKeyedOp{palette, key});
}

// direction chooses the walk by its sign, zero counting as forward. Unlike the 32-bit mirrored
// kernels, this one gets src on the first pixel itself.
[[gnu::aligned(64)]] void KernelCopy8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t direction,
                                      int32_t width, int32_t height) {
    if (direction >= 0) {
        // Four bytes at a time, the rest byte by byte.
        const Skip row = width;
        for (int32_t y = 0; y < height; ++y) {
            int32_t x = 0;
            for (; x + 4 <= width; x += 4) Store32(dst + x, Load32(src + x));
            for (; x < width; ++x) dst[x] = src[x];
            dst += row + dstSkip;
            src += row + srcSkip;
        }
        return;
    }
    // The pointer is on the first pixel read; step to one past it for the mirrored walk.
    PlainRows<1, 1, true>(dst, src + 1, dstSkip, srcSkip, width, height, Copy8Op{});
}

[[gnu::aligned(64)]] void KernelCopy8Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                           int32_t direction, int32_t width, int32_t height, uint32_t key) {
    // Only the low byte of the key counts, so a key above 255 still matches an index here.
    const Keyed8Op op{static_cast<uint8_t>(key)};
    if (direction >= 0)
        PlainRows<1, 1, false>(dst, src, dstSkip, srcSkip, width, height, op);
    else
        PlainRows<1, 1, true>(dst, src + 1, dstSkip, srcSkip, width, height, op);
}

[[gnu::aligned(64)]] void KernelCopy8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                             int32_t width, int32_t height, const StretchSteps& steps) {
    StretchRows<1, 1, false>(dst, src, dstSkip, srcPitch, width, height, steps, Copy8Op{});
}

// No direction argument here: the mirrored walk starts from src as given, so the caller passes it
// one byte past the first pixel.
[[gnu::aligned(64)]] void KernelCopy8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                   int32_t width, int32_t height, const StretchSteps& steps) {
    StretchRows<1, 1, true>(dst, src, dstSkip, srcPitch, width, height, steps, Copy8Op{});
}

[[gnu::aligned(64)]] void KernelCopy8KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                  int32_t width, int32_t height, const StretchSteps& steps,
                                                  uint32_t key) {
    StretchRows<1, 1, false>(dst, src, dstSkip, srcPitch, width, height, steps, Keyed8Op{static_cast<uint8_t>(key)});
}

[[gnu::aligned(64)]] void KernelCopy8KeyedMirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,
                                                        int32_t width, int32_t height, const StretchSteps& steps,
                                                        uint32_t key) {
    StretchRows<1, 1, true>(dst, src, dstSkip, srcPitch, width, height, steps, Keyed8Op{static_cast<uint8_t>(key)});
}

// Writes all four bytes of a pixel, alpha included; KernelFillRgb32 is the one that keeps alpha.
[[gnu::aligned(64)]] void KernelFillArgb32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t value) {
    if (dstSkip == 0) {
        FillRun32(dst, static_cast<size_t>(width) * static_cast<size_t>(height), value);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        FillRun32(dst, static_cast<size_t>(width), value);
        dst += static_cast<Skip>(width) * 4 + dstSkip;
    }
}

// Each pixel is read before it is written because its alpha survives: 0x80112233 filled with
// 0xFF445566 becomes 0x80445566.
[[gnu::aligned(64)]] void KernelFillRgb32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t color) {
    // The colour's own top byte has to go, or it would be ORed into the alpha that is kept.
    color &= 0x00FFFFFF;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Store32(dst, color | (Load32(dst) & 0xFF000000));
            dst += 4;
        }
        dst += dstSkip;
    }
}

[[gnu::aligned(64)]] void KernelFillRgb32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height,
                                             uint32_t color) {
#if defined(__SSE2__)
    color &= 0x00FFFFFF;
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(color));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // Two registers, eight pixels, per round; the loop below takes the up to seven left.
        for (; x + 8 <= width; x += 8) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16));
            a = _mm_or_si128(_mm_and_si128(a, alpha), rgb);
            b = _mm_or_si128(_mm_and_si128(b, alpha), rgb);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), b);
            dst += 32;
        }
        for (; x < width; ++x) {
            Store32(dst, color | (Load32(dst) & 0xFF000000));
            dst += 4;
        }
        dst += dstSkip;
    }
#else
    KernelFillRgb32(dst, dstSkip, width, height, color);
#endif
}

}  // namespace pmk
