#include "effects/patterns/PatternFastPaths.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"

namespace pmk {

bool gPatternFastPaths = true;

bool DirectCopy::Begin(PatternDrawTarget& t) {
    if (!gPatternFastPaths || t.mode != PatternDrawCopy || !t.destination) return false;
    const auto* source = dynamic_cast<const DibSurface*>(t.source);
    ImageSurface* d = t.destination;
    if (!source || source->GetBitsPerPixel() != 32 || d->GetBitsPerPixel() != 32 || !source->GetBits() ||
        !d->GetBits() || source->GetColorKey() != kNoColorKey || d->GetActiveDirtyList() || source == d)
        return false;
    // Source pixels inside the source's clip rect whose place lies inside the destination's.
    const Rect& sc = *source->GetClipRectPtr();
    const Rect& dc = *d->GetClipRectPtr();
    const int64_t l = std::max<int64_t>({0, sc.left, dc.left - t.x});
    const int64_t r = std::min<int64_t>({t.width, sc.right, dc.right - t.x});
    const int64_t tp = std::max<int64_t>({0, sc.top, dc.top - t.y});
    const int64_t b = std::min<int64_t>({t.height, sc.bottom, dc.bottom - t.y});
    left = static_cast<int32_t>(l);
    right = static_cast<int32_t>(std::max(l, r));
    top = static_cast<int32_t>(tp);
    bottom = static_cast<int32_t>(std::max(tp, b));
    t_ = &t;
    drew_ = false;
    return true;
}

void DirectCopy::CopyRow(int32_t sy, const uint8_t* mask) {
    const auto* src = reinterpret_cast<const uint32_t*>(t_->source->GetRowPointer(sy));
    auto* dst = reinterpret_cast<uint32_t*>(t_->destination->GetRowPointer(static_cast<int32_t>(t_->y + sy)));
    const auto dx = static_cast<int32_t>(t_->x);
    dst += dx;
    int32_t x = left;
    // Eight mask bytes at a time: none drawn, all drawn, or a mix picked pixel by pixel.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    for (; x + 8 <= right; x += 8) {
        uint64_t m;
        std::memcpy(&m, mask + x, 8);
        if (m == 0) continue;
        drew_ = true;
        if (((m - kOnes) & ~m & kHighs) == 0) {
            std::memcpy(dst + x, src + x, 32);
            continue;
        }
        // Each mask byte widened to a pixel's select: 0 keeps the destination pixel.
        const __m128i keep8 = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x)),
                                             _mm_setzero_si128());
        const __m128i keep16 = _mm_unpacklo_epi8(keep8, keep8);
        const __m128i keep[2] = {_mm_unpacklo_epi16(keep16, keep16), _mm_unpackhi_epi16(keep16, keep16)};
        for (int half = 0; half < 2; ++half) {
            auto* d = reinterpret_cast<__m128i*>(dst + x + 4 * half);
            const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4 * half));
            _mm_storeu_si128(d, _mm_or_si128(_mm_andnot_si128(keep[half], from),
                                             _mm_and_si128(keep[half], _mm_loadu_si128(d))));
        }
    }
    for (; x < right; ++x) {
        if (!mask[x]) continue;
        dst[x] = src[x];
        drew_ = true;
    }
}

void DirectCopy::CopyRowMirrored(int32_t sy) {
    // Source column x lands at x + w - 1 - 2x; the clip windows hold for the landing column.
    const Rect& sc = *t_->source->GetClipRectPtr();
    const Rect& dc = *t_->destination->GetClipRectPtr();
    const int64_t last = t_->x + t_->width - 1;
    const int64_t from = std::max<int64_t>({0, sc.left, last - (dc.right - 1)});
    const int64_t to = std::min<int64_t>({t_->width, sc.right, last - dc.left + 1});
    if (from >= to) return;
    const auto* src = reinterpret_cast<const uint32_t*>(t_->source->GetRowPointer(sy));
    auto* dst = reinterpret_cast<uint32_t*>(t_->destination->GetRowPointer(static_cast<int32_t>(t_->y + sy)));
    for (int64_t x = from; x < to; ++x) dst[last - x] = src[x];
    drew_ = true;
}

void DirectCopy::End() {
    if (drew_) t_->destination->SetModified(true);
}

namespace {

// The columns' nearest-neighbour walks down the source, as the stretch kernels
// step, one array per field so that four columns step in one vector. Offsets
// count pixels from the source's first row; Begin keeps them within 31 bits.
struct ColumnWalks {
    std::vector<int32_t> from, whole;
    std::vector<uint32_t> error, fraction, correction;
    std::vector<int32_t> x, top, bottom;

    void Clear() {
        for (auto* v : {&from, &whole, &x, &top, &bottom}) v->clear();
        for (auto* v : {&error, &fraction, &correction}) v->clear();
    }
    size_t Size() const { return from.size(); }
};

ColumnWalks& Walks() {
    static ColumnWalks walks;
    return walks;
}

// Walk j's pixel copied to out, then the walk stepped one destination row down:
// whole steps, plus one row when the error carries. No branch: the carry
// follows the fraction, which no predictor guesses.
[[gnu::always_inline]] inline void Step(ColumnWalks& w, size_t j, const uint32_t* source, uint32_t* out,
                                        int32_t pitch) {
    out[w.x[j]] = source[w.from[j]];
    const uint32_t sum = w.error[j] + w.fraction[j];
    const uint32_t carry = 0u - static_cast<uint32_t>(sum < w.error[j]);
    w.from[j] += w.whole[j] + (pitch & static_cast<int32_t>(carry));
    w.error[j] = sum - (w.correction[j] & carry);
}

}  // namespace

bool StretchedColumns::Begin(PatternDrawTarget& t) {
    if (!t.plainCopy) return false;
    // Pixel offsets into the source are kept in 32 bits: larger sources take the pieces.
    const Skip pitch = t.source->GetPitch();
    const Skip rows = std::max<int32_t>(t.source->GetHeight(), 1);
    if (pitch % 4 != 0 || (pitch < 0 ? -pitch : pitch) / 4 >= (Skip{1} << 30) / rows) return false;
    t_ = &t;
    Walks().Clear();
    return true;
}

void StretchedColumns::Add(int32_t x, int64_t h, int64_t dx, int64_t dy) {
    Rect src{x, 0, x + 1, t_->height};
    Size size;
    int32_t px = 0, py = 0;
    if (!t_->PrepareStretch(&src, 1, h, dx, dy, &size, &px, &py)) return;
    StretchSteps steps{};
    ImageSurface* d = t_->destination;
    if (d->ClipBlit(t_->source, px, py, &src, &size, &steps, nullptr) != 0) return;
    const Rect& s = d->ScratchSource();
    const Rect& to = d->ScratchDestination();
    if (to.IsEmpty()) return;
    const auto pitch = static_cast<int32_t>(t_->source->GetPitch() / 4);
    ColumnWalks& w = Walks();
    w.from.push_back(s.top * pitch + s.left);
    w.whole.push_back(steps.yWhole * pitch);
    w.error.push_back(static_cast<uint32_t>(steps.yError));
    w.fraction.push_back(static_cast<uint32_t>(steps.yFraction));
    w.correction.push_back(static_cast<uint32_t>(steps.yCorrection));
    w.x.push_back(to.left);
    w.top.push_back(to.top);
    w.bottom.push_back(to.bottom);
}

void StretchedColumns::End() {
    ColumnWalks& w = Walks();
    const size_t n = w.Size();
    if (n == 0) return;
    // Rows every column covers need no check per pixel.
    int32_t top = w.top[0], bottom = w.bottom[0], allTop = top, allBottom = bottom;
    for (size_t j = 0; j < n; ++j) {
        top = std::min(top, w.top[j]);
        bottom = std::max(bottom, w.bottom[j]);
        allTop = std::max(allTop, w.top[j]);
        allBottom = std::min(allBottom, w.bottom[j]);
    }
    ImageSurface* d = t_->destination;
    const auto* source = reinterpret_cast<const uint32_t*>(t_->source->GetBits());
    const auto pitch = static_cast<int32_t>(t_->source->GetPitch() / 4);
    const __m128i pitches = _mm_set1_epi32(pitch), sign = _mm_set1_epi32(INT32_MIN);
    // Destination row by row: a column at a time would stride the destination
    // by its pitch, which for widths of a power of two keeps hitting one cache set.
    uint8_t* row = d->GetBits() + Skip{top} * d->GetPitch();
    for (int32_t y = top; y < bottom; ++y, row += d->GetPitch()) {
        auto* out = reinterpret_cast<uint32_t*>(row);
        if (y < allTop || y >= allBottom) {
            for (size_t j = 0; j < n; ++j)
                if (y >= w.top[j] && y < w.bottom[j]) Step(w, j, source, out, pitch);
            continue;
        }
        size_t j = 0;
        for (; j + 4 <= n; j += 4) {
            for (size_t k = j; k < j + 4; ++k) out[w.x[k]] = source[w.from[k]];
            auto* error = reinterpret_cast<__m128i*>(&w.error[j]);
            auto* from = reinterpret_cast<__m128i*>(&w.from[j]);
            const __m128i e = _mm_loadu_si128(error);
            const __m128i sum = _mm_add_epi32(e, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&w.fraction[j])));
            // Unsigned sum < e: the add carried.
            const __m128i carry = _mm_cmplt_epi32(_mm_xor_si128(sum, sign), _mm_xor_si128(e, sign));
            const __m128i whole = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&w.whole[j]));
            _mm_storeu_si128(from, _mm_add_epi32(_mm_loadu_si128(from),
                                                 _mm_add_epi32(whole, _mm_and_si128(carry, pitches))));
            const __m128i correction = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&w.correction[j]));
            _mm_storeu_si128(error, _mm_sub_epi32(sum, _mm_and_si128(carry, correction)));
        }
        for (; j < n; ++j) Step(w, j, source, out, pitch);
    }
    d->SetModified(true);
}

bool DirectPieces::Begin(PatternDrawTarget& t) {
    if (!t.plainCopy) return false;
    t_ = &t;
    source_ = t.source->GetBits();
    sourcePitch_ = t.source->GetPitch();
    sourceClip_ = *t.source->GetClipRectPtr();
    destination_ = t.destination->GetBits();
    destinationPitch_ = t.destination->GetPitch();
    destinationClip_ = *t.destination->GetClipRectPtr();
    drew_ = false;
    return true;
}

void DirectPieces::Clipped(int32_t sx, int32_t sy, int32_t w, int32_t h, int64_t x, int64_t y) {
    t_->DrawPiece(Rect{sx, sy, sx + w, sy + h}, x, y);
}

void DirectPieces::End() {
    if (drew_) t_->destination->SetModified(true);
}

uint8_t* MaskBuffer(size_t n) {
    static std::vector<uint8_t> buffer;
    if (buffer.size() < n) buffer.resize(n);
    return buffer.data();
}

}  // namespace pmk
