/*
 * Draws a source quadrilateral into a destination quadrilateral, row by row and without filtering.
 * QuadMap sorts the corners by height, follows a left and a right edge down through three bands,
 * and steps the source coordinates linearly across each row between them. Each row is cut to the
 * clip rectangle and to the source's clip rect before a paint functor sees it, so the functors do
 * no bounds checks. The functions at the end turn rectangles, matrices and scales into the corners
 * this needs.
 */
#include "graphics/QuadMapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/KernelRows.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// Fraction bits of the fixed-point x, u and v values: 1.5 is stored as 1572864.
constexpr int kShift = 20;

// Neighbours and opposite of each corner: 0-1, 0-2, 1-3 and 2-3 are the edges.
constexpr int kNeighbourA[4] = {1, 0, 0, 1};
constexpr int kNeighbourB[4] = {2, 3, 3, 2};
constexpr int kOpposite[4] = {3, 2, 1, 0};

// (diff << 20) / height, truncating; an edge without height does not step.
inline int64_t Slope(int64_t diff, int64_t height) { return height > 0 ? (diff << kShift) / height : 0; }

// One side of the quadrilateral while it is being walked. x is the destination column and u, v the
// source position at the current row; dx, du and dv are added for each row.
struct Edge {
    int to;  // the corner it ends at
    int64_t height;
    int64_t x, u, v;
    int64_t dx, du, dv;

    // Multiplying gives exactly the same integers as adding row by row, so clipped rows can be
    // passed in one step.
    void Advance(int64_t rows) {
        x += dx * rows;
        u += du * rows;
        v += dv * rows;
    }
};

// x is handed in so that a continued edge can carry on from its present column, while u and v
// restart exactly at the source corner and drop the truncation error gathered so far.
Edge MakeEdge(int from, int to, const Point* dp, const Point* sp, int64_t x) {
    Edge e;
    e.to = to;
    e.height = int64_t{dp[to].y} - dp[from].y;
    e.x = x;
    e.u = int64_t{sp[from].x} << kShift;
    e.v = int64_t{sp[from].y} << kShift;
    e.dx = Slope(int64_t{dp[to].x} - dp[from].x, e.height);
    e.du = Slope(int64_t{sp[to].x} - sp[from].x, e.height);
    e.dv = Slope(int64_t{sp[to].y} - sp[from].y, e.height);
    return e;
}

// The edge that ended at corner `at` continues to `next`; its x goes on from
// where it stopped, or from the corner when it had no height to step over.
void Continue(Edge& e, int at, int next, const Point* dp, const Point* sp) {
    const int64_t x = e.height > 0 ? e.x : int64_t{dp[at].x} << kShift;
    e = MakeEdge(at, next, dp, sp, x);
}

// Span step: (to - from) << 20 over (n << 20) - one, in 128 bits when the
// shifted difference would not fit 64.
inline int64_t SpanStep(int64_t from, int64_t to, int64_t n, int64_t one) {
    // With source columns 0 to 3 over n = 4 pixels and one = 1 << 20, the divisor is 3 << 20 and
    // the step is exactly one texel. With one = 0 the step is three quarters of a texel. Below
    // 2^42 the shifted difference stays under 2^62.
    const int64_t diff = to - from;
    const int64_t divisor = (n << kShift) - one;
    if (diff > -(int64_t{1} << 42) && diff < (int64_t{1} << 42)) return (diff << kShift) / divisor;
    return static_cast<int64_t>((static_cast<__int128>(diff) << kShift) / divisor);
}

// Division truncates towards zero, which would round negative values up: -7 / 2 gives -3, and this
// returns -4.
inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The indices i of [first, last) for which lo <= a + i * d < hi.
void InsideRange(int64_t a, int64_t d, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
    // Without a step each index reads the same value, so the range is kept whole or emptied.
    if (d == 0) {
        if (a < lo || a >= hi) last = first;
        return;
    }
    int64_t from, to;  // i in [from, to)
    if (d > 0) {
        // Adding d - 1 turns the floor into a ceiling, the first index to reach the bound. For a =
        // 0, d = 3, lo = 4, hi = 10 the range is [2, 4), reading 6 and 9.
        from = a >= lo ? 0 : FloorDiv(lo - a + d - 1, d);
        to = a >= hi ? 0 : FloorDiv(hi - a + d - 1, d);
    } else {
        const int64_t n = -d;
        // Falling values pass hi first and lo last. For a = 10, d = -3, lo = 2, hi = 8 the range
        // is [1, 3), reading 7 and 4.
        to = a < lo ? 0 : FloorDiv(a - lo, n) + 1;
        from = a < hi ? 0 : FloorDiv(a - hi, n) + 1;
    }
    first = std::max(first, from);
    last = std::min(last, to);
    if (last < first) last = first;
}

// Looks up a 4-byte texel by its row pointer. Nothing is checked here: u and v must already lie
// inside the source.
struct Texels {
    uint8_t* const* rows;
    inline const uint8_t* At(int64_t u, int64_t v) const { return rows[v >> kShift] + ((u >> kShift) << 2); }
};

// Pixels from this one on that still read the texel this one reads, along one
// texel axis.
inline int64_t SameTexel(int64_t u, int64_t du) {
    if (du == 0) return INT64_MAX;
    const int64_t cell = u >> kShift << kShift;
    // Rounded up to the first pixel in the next cell: from 0.25 in steps of 0.5 the count is 2,
    // for 0.25 and 0.75. Moving left, the start of the cell still belongs to it, hence the + 1
    // below.
    if (du > 0) return (cell + (int64_t{1} << kShift) - u + du - 1) / du;
    return (u - cell) / -du + 1;
}

// A map that enlarges at least twice reads each texel for a run of pixels:
// those are filled at once, so a huge enlargement costs its texels and a fill.
inline bool Enlarges(int64_t du, int64_t dv) {
    constexpr int64_t half = int64_t{1} << (kShift - 1);
    return du >= -half && du <= half && dv >= -half && dv <= half;
}

// Calls run(d, value, count) for each run of pixels reading one texel.
template <class Run>
inline void ForEachTexelRun(uint8_t* d, const Texels& t, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n,
                            Run run) {
    while (n > 0) {
        // SameTexel returns at least 1, so the loop advances each time. An axis that does not move
        // returns INT64_MAX and leaves the limit to the others.
        const int64_t count = std::min({n, SameTexel(u, du), SameTexel(v, dv)});
        run(d, Load32(t.At(u, v)), count);
        d += 4 * count;
        u += du * count;
        v += dv * count;
        n -= count;
    }
}

struct CopyPaint {
    void operator()(uint8_t* d, const Texels& t, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n) const {
        if (Enlarges(du, dv)) {
            ForEachTexelRun(d, t, u, v, du, dv, n,
                            [](uint8_t* p, uint32_t s, int64_t count) { FillRun32(p, size_t(count), s); });
            return;
        }
        for (int64_t i = 0; i < n; ++i, d += 4, u += du, v += dv) std::memcpy(d, t.At(u, v), 4);
    }
};
struct KeyedPaint {
    uint32_t key;
    void operator()(uint8_t* d, const Texels& t, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n) const {
        if (Enlarges(du, dv)) {
            ForEachTexelRun(d, t, u, v, du, dv, n, [this](uint8_t* p, uint32_t s, int64_t count) {
                if (s != key) FillRun32(p, size_t(count), s);
            });
            return;
        }
        for (int64_t i = 0; i < n; ++i, d += 4, u += du, v += dv) {
            const uint32_t s = Load32(t.At(u, v));
            // All 32 bits are compared, so a texel with the key's colour but a different top byte
            // is drawn.
            if (s != key) Store32(d, s);
        }
    }
};
inline int Weight(uint8_t a) { return gAlphaWeightTable[a][0]; }
// Blends by the texel's own alpha, which first goes through the opacity row and then the weight
// table. The destination's fourth byte is left as it was.
struct AlphaPaint {
    const uint8_t* row;
    void operator()(uint8_t* d, const Texels& t, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n) const {
        for (int64_t i = 0; i < n; ++i, d += 4, u += du, v += dv) {
            const uint8_t* s = t.At(u, v);
            const int w = Weight(row[s[3]]);
            // For d = 100, s = 200 and w = 128 the result is 150. The shift rounds negative
            // differences down, so 200 towards 199 at the same weight gives 199.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] + ((s[c] - d[c]) * w >> 8));
        }
    }
};
#if defined(__SSE2__)
struct AlphaPaintSimd {
    const uint8_t* row;
    // Two pixels' weights in 16-bit lanes B, G, R (alpha 0).
    static __m128i Pair(uint32_t w0, uint32_t w1) {
        // Multiplying by 0x10001 puts the weight in two lanes at once: 128 becomes 0x00800080 for
        // B and G. The plain weight fills R and leaves the lane above it 0, so the destination
        // alpha does not move.
        return _mm_set_epi32(static_cast<int>(w1), static_cast<int>(w1 * 0x10001), static_cast<int>(w0),
                             static_cast<int>(w0 * 0x10001));
    }
    void operator()(uint8_t* d, const Texels& t, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n) const {
        int64_t i = 0;
        // The four texels can lie anywhere in the source, so they are loaded one by one and only
        // the blending is done in parallel.
        for (; i + 4 <= n; i += 4, d += 16) {
            const uint32_t s0 = Load32(t.At(u, v));
            const uint32_t s1 = Load32(t.At(u + du, v + dv));
            const uint32_t s2 = Load32(t.At(u + 2 * du, v + 2 * dv));
            const uint32_t s3 = Load32(t.At(u + 3 * du, v + 3 * dv));
            u += 4 * du;
            v += 4 * dv;
            const __m128i sv =
                _mm_set_epi32(static_cast<int>(s3), static_cast<int>(s2), static_cast<int>(s1), static_cast<int>(s0));
            const __m128i dv4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const uint32_t w0 = Weight(row[s0 >> 24]), w1 = Weight(row[s1 >> 24]);
            const uint32_t w2 = Weight(row[s2 >> 24]), w3 = Weight(row[s3 >> 24]);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(d),
                _mm_packus_epi16(Lerp16(Lo16(dv4), Lo16(sv), Pair(w0, w1)), Lerp16(Hi16(dv4), Hi16(sv), Pair(w2, w3))));
        }
        // The last one to three pixels are done singly, so nothing past the end of the span is
        // read or written.
        for (; i < n; ++i, d += 4, u += du, v += dv) {
            const uint32_t s = Load32(t.At(u, v));
            const __m128i sv = _mm_cvtsi32_si128(static_cast<int>(s));
            const __m128i dv1 = _mm_cvtsi32_si128(static_cast<int>(Load32(d)));
            const uint32_t w = Weight(row[s >> 24]);
            Store32(d, static_cast<uint32_t>(
                           _mm_cvtsi128_si32(_mm_packus_epi16(Lerp16(Lo16(dv1), Lo16(sv), Pair(w, w)), dv1))));
        }
    }
};
#endif

// The mapper proper; Paint draws n pixels whose texels all lie inside the
// source's clip rect.
template <class Paint>
int QuadMap(ImageSurface* dst, ImageSurface* src, const Point* dp, const Point* sp, const Rect& clip, uint8_t direction,
            Paint paint) {
    if (!src->GetRowTable() && src->BuildRowTable() != 0) return 1;
    const Texels texels{src->GetRowTable()};
    const Rect& sc = *src->GetClipRectPtr();
    const int64_t uLo = int64_t{sc.left} << kShift, uHi = int64_t{sc.right} << kShift;
    const int64_t vLo = int64_t{sc.top} << kShift, vHi = int64_t{sc.bottom} << kShift;
    // Direction 0 makes the last pixel of a row land on the right edge's source position. With
    // other values that position belongs to the column just after the row.
    const int64_t one = direction == 0 ? int64_t{1} << kShift : 0;

    QuadVertex r[4];
    for (int i = 0; i < 4; ++i) r[i] = QuadVertex{i, dp[i].x, dp[i].y};
    // Ties in height go to the smaller x, and corners at the same point keep their index order, so
    // the choice of top corner is repeatable.
    std::stable_sort(r, r + 4, CompareQuadVertex);
    const int top = r[0].index;
    const int a = kNeighbourA[top], b = kNeighbourB[top];
    // The sign tells which neighbour lies to the left. With the top at (0, 0), a at (10, 5) and b
    // at (-10, 5) it is -50 - 50 = -100, so b is on the left. Corner differences can need 33 bits,
    // and their product would not fit 64.
    const __int128 cross = static_cast<__int128>(int64_t{dp[a].y} - r[0].y) * (int64_t{dp[b].x} - r[0].x) -
                           static_cast<__int128>(int64_t{dp[b].y} - r[0].y) * (int64_t{dp[a].x} - r[0].x);
    if (r[1].index != a && r[1].index != b) return 0;  // self-crossing in this order
    const int leftTo = cross < 0 ? b : a, rightTo = cross < 0 ? a : b;
    const int64_t x0 = int64_t{r[0].x} << kShift;
    Edge left = MakeEdge(top, leftTo, dp, sp, x0);
    Edge right = MakeEdge(top, rightTo, dp, sp, x0);

    uint8_t* bits = dst->GetBits();
    const Skip pitch = dst->GetPitch();
    int64_t y = r[0].y;  // the next row drawn
    // Draws the rows between two successive corner heights and moves both edges down by exactly
    // that many rows, whether or not they are visible.
    const auto band = [&](int64_t rows) {
        // Row y + k is drawn with the edges stepped k + 1 times.
        const int64_t from = std::clamp<int64_t>(clip.top - y, 0, rows);
        // With y = -5, 20 rows and a clip from 0 to 10, from is 5 and to is 15: five rows are
        // passed over, ten drawn and five passed over.
        const int64_t to = std::clamp<int64_t>(clip.bottom - y, from, rows);
        left.Advance(from);
        right.Advance(from);
        for (int64_t k = from; k < to; ++k) {
            left.Advance(1);
            right.Advance(1);
            // The shift rounds down for negative columns too. Column xr itself is not drawn, so
            // shapes that share an edge do not both paint it.
            const int64_t xl = left.x >> kShift, xr = right.x >> kShift;
            const int64_t n = xr - xl;
            if (n <= 0 || xl >= clip.right) continue;
            int64_t du = 0, dv = 0;
            // A single pixel needs no step, and in direction 0 its divisor would be zero.
            if (n > 1) {
                du = SpanStep(left.u, right.u, n, one);
                dv = SpanStep(left.v, right.v, n, one);
            }
            int64_t first = std::max<int64_t>(0, clip.left - xl);
            int64_t last = std::min<int64_t>(n, clip.right - xl);
            if (first >= last) continue;
            // Drops the pixels whose texel would fall outside the source's clip rect. The paint
            // functors depend on both cuts.
            InsideRange(left.u, du, uLo, uHi, first, last);
            InsideRange(left.v, dv, vLo, vHi, first, last);
            if (first >= last) continue;
            uint8_t* d = bits + (y + k) * pitch + (xl + first) * 4;
            paint(d, texels, left.u + first * du, left.v + first * dv, du, dv, last - first);
        }
        // The hidden rows still count: Continue takes up the edge at the column reached here.
        left.Advance(rows - to);
        right.Advance(rows - to);
        y += rows;
    };

    band(int64_t{r[1].y} - r[0].y);
    // The second corner is a neighbour of the top one, so its edge goes on to the opposite corner.
    // If that corner comes third, the same edge then runs on to the last one; otherwise the other
    // edge does. For an upright rectangle the first and last bands have no rows, and the middle
    // one draws it all.
    Continue(left.to == r[1].index ? left : right, r[1].index, kOpposite[top], dp, sp);
    band(int64_t{r[2].y} - r[1].y);
    Continue(left.to == r[2].index ? left : right, r[2].index, r[3].index, dp, sp);
    band(int64_t{r[3].y} - r[2].y);
    return 0;
}

}  // namespace

bool CompareQuadVertex(const QuadVertex& a, const QuadVertex& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// This and the next three functions differ only in how pixels are painted. They check neither
// pointers nor depth, and clip must lie inside the destination because rows are addressed directly
// from it.
int QuadMapCopy(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                const Rect& clip, uint8_t direction) {
    return QuadMap(dst, src, dstPoints, srcPoints, clip, direction, CopyPaint{});
}
int QuadMapCopyKeyed(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                     const Rect& clip, uint8_t direction, uint32_t key) {
    return QuadMap(dst, src, dstPoints, srcPoints, clip, direction, KeyedPaint{key});
}
int QuadMapAlpha(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                 const Rect& clip, uint8_t direction, const uint8_t* opacityRow) {
    return QuadMap(dst, src, dstPoints, srcPoints, clip, direction, AlphaPaint{opacityRow});
}
int QuadMapAlphaMmx(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                    const Rect& clip, uint8_t direction, const uint8_t* opacityRow) {
#if defined(__SSE2__)
    return QuadMap(dst, src, dstPoints, srcPoints, clip, direction, AlphaPaintSimd{opacityRow});
#else
    return QuadMapAlpha(dst, src, dstPoints, srcPoints, clip, direction, opacityRow);
#endif
}

// Returns 0 when drawn or when nothing is visible, 1 for a missing image or missing pixels, 2 if
// either image is not 32-bit, and 3 if the source's row table cannot be built. The opacity has no
// effect with QuadBlend::Copy.
int MapRectToParallelogram(ImageSurface* dst, ImageSurface* src, const Rect* sourceRect, const PointD corners[3],
                           QuadBlend blend, uint8_t opacity, const Rect* clip, Rect* changed) {
    if (changed) *changed = Rect{};
    if (!dst || !src || !dst->GetBits() || !src->GetBits()) return 1;
    if (dst->GetBitsPerPixel() != 32 || src->GetBitsPerPixel() != 32) return 2;
    Rect area = clip ? *clip : *dst->GetClipRectPtr();
    if (!dst->ClipToClipRect(&area)) return 0;
    const auto round = [](double v) {
        // Halves round up, so 2.5 becomes 3 and -2.5 becomes -2. The clamp comes before the cast
        // because converting an out-of-range double to an integer is undefined.
        return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
    };
    Point d[4];
    for (int i = 0; i < 3; ++i) d[i] = Point{round(corners[i].x), round(corners[i].y)};
    // The fourth corner completes the parallelogram from the rounded three: (0, 0), (10, 2) and
    // (3, 8) give (13, 10). The sum is formed in 64 bits and then clamped.
    const int64_t fx = int64_t{d[1].x} + d[2].x - d[0].x, fy = int64_t{d[1].y} + d[2].y - d[0].y;
    d[3] = Point{static_cast<int32_t>(std::clamp<int64_t>(fx, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(fy, INT32_MIN, INT32_MAX))};
    const Rect s = sourceRect ? *sourceRect : *src->GetClipRectPtr();
    // The source corners are the outermost texels themselves, hence the - 1, which matches
    // direction 0: a rect 4 wide drawn over 4 pixels reads columns 0 to 3 once each.
    const Point sp[4] = {{s.left, s.top}, {s.right - 1, s.top}, {s.left, s.bottom - 1}, {s.right - 1, s.bottom - 1}};
    const int r = blend == QuadBlend::Copy ? QuadMapCopy(dst, src, d, sp, area, 0)
                                           : QuadMapAlphaMmx(dst, src, d, sp, area, 0, gMulTable[opacity]);
    if (r != 0) return 3;
    Rect bounds{d[0].x, d[0].y, d[0].x, d[0].y};
    for (const Point& p : d) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    // This is the box around the shape, not its exact outline, so for a slanted one it also covers
    // pixels that were not painted.
    const Rect cut{std::max(bounds.left, area.left), std::max(bounds.top, area.top), std::min(bounds.right, area.right),
                   std::min(bounds.bottom, area.bottom)};
    if (changed && !cut.IsEmpty()) *changed = cut;
    return 0;
}

int MapRectByMatrix(ImageSurface* dst, ImageSurface* src, const Rect* sourceRect, const double matrix[6],
                    QuadBlend blend, uint8_t opacity, const Rect* clip, Rect* changed) {
    // The callee rejects a null source before it looks at the corners, so passing none is fine
    // here.
    if (!src) return MapRectToParallelogram(dst, src, sourceRect, nullptr, blend, opacity, clip, changed);
    const Rect s = sourceRect ? *sourceRect : *src->GetClipRectPtr();
    const auto at = [matrix](double x, double y) {
        // The matrix {2, 0, 0, 2, 10, 20} sends (3, 4) to (16, 28).
        return PointD{matrix[0] * x + matrix[2] * y + matrix[4], matrix[1] * x + matrix[3] * y + matrix[5]};
    };
    const PointD corners[3] = {at(s.left, s.top), at(s.right, s.top), at(s.left, s.bottom)};
    return MapRectToParallelogram(dst, src, sourceRect, corners, blend, opacity, clip, changed);
}

RotationBox ScaledRotationBox(const Rect* sourceRect, const ImageSurface* source, int pivot, int32_t x, int32_t y,
                              int32_t scale) {
    const int64_t w = sourceRect ? sourceRect->Width() : source->GetWidth();
    const int64_t h = sourceRect ? sourceRect->Height() : source->GetHeight();
    // The scale has 16 fraction bits: a width of 100 at 32768 becomes 50. The source image is not
    // read when a rectangle is given.
    const int64_t sw = (w * scale) >> 16, sh = (h * scale) >> 16;
    RotationBox box{{x, x + sw, x, x + sw}, {y, y, y + sh, y + sh}, x, y};
    // The pivot is picked by the low byte: 1 to 3 are the box corners in the order of its points,
    // 4 is the centre, and other values keep the first corner. An odd size is halved downwards, 75
    // to 37.
    switch (pivot & 0xFF) {
    case 1: box.pivotX += sw; break;
    case 2: box.pivotY += sh; break;
    case 3: box.pivotX += sw, box.pivotY += sh; break;
    case 4: box.pivotX += sw >> 1, box.pivotY += sh >> 1; break;
    default: break;
    }
    return box;
}

}  // namespace pmk
