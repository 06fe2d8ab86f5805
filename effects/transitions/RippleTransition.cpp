/*
 * Blends one picture into another while circular waves around a centre point displace the pixels
 * read from both. SetupV checks the arguments and fetches a shared, reference-counted table of
 * ring distances and displacements; Update turns elapsed time into an opacity and a position in
 * that table; Draw then reads those fields and does not change them, so it can run several times
 * per frame. Draw sends spans whose reads stay inside both pictures to fast row blenders and
 * reflects the rest pixel by pixel. SetupV must succeed before Update, which reads the table
 * without a null test.
 */
#include "effects/transitions/RippleTransition.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/base/EffectArgs.h"
#include "effects/transitions/TransitionNames.h"
#include "framework/core/CpuInfo.h"
#include "graphics/ImageSurface.h"

namespace pmk {

// Up to four tables, most recently used first; empty slots are null. GetRippleTable reorders them
// and ReleaseRippleTables empties them.
RippleTable* gRippleTableCache[4] = {};
// Both pointers start on the plain loops, and SelectRippleRowBlenders swaps them as a pair.
RippleRowBlender gRippleBlendRowRight = &RippleBlendRowRightPlain;
RippleRowBlender gRippleBlendRowLeft = &RippleBlendRowLeftPlain;
// When false, Draw sends each row through its reflecting path, which gives the same pixels more
// slowly.
bool gRippleUncheckedRows = true;

namespace {

// The wave profile and direction constants as the effect has always used them.
constexpr double kProfileTurn = -6.2831852717958645;
// About 1 / 1.19. The two sines in BuildTable can sum to at most 1.2, so a scaled peak can pass 1
// slightly, and the squared value is capped there.
constexpr double kProfileScale = 0.8403361344537815;
constexpr double kQuarterTurn = 1.5707963179489661;
// Pi / 64: the 32 direction steps share one quarter turn.
constexpr double kDirectionStep = 0.04908738493590519;
// Close to 1 / (2000 x pi), so a speed of 2 x pi moves the rings one wavelength per second.
constexpr double kPhasePerMs = 0.00015915494398817547;
// Slightly below kPi, so the sine at the full duration is a tiny positive number that truncates to
// amplitude 0.
constexpr double kHalfTurn = 3.1415926358979323;
constexpr double kPi = 3.14159265358979323846;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundAway(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Computes one quarter of the plane around the centre; Draw mirrors it into the other three. L
// must not exceed 128, the size of the profile array, and aspect must be positive; SetupV ensures
// both. The caller gets a table that is not yet in the cache.
RippleTable* BuildTable(int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t L, float aspect, int32_t N) {
    auto* t = new RippleTable;
    t->width = width;
    t->height = height;
    t->centreX = cx;
    t->centreY = cy;
    t->waveLength = L;
    t->aspect = aspect;
    t->levels = N;
    // The larger side: on an odd size the centre's own test (cx >= width / 2)
    // would leave the far column or row one short, read past the table.
    t->halfWidth = std::max(cx, width - cx);
    t->halfHeight = std::max(cy, height - cy);
    // One entry per pixel of the quarter, with row 0 and column 0 touching the centre lines.
    t->distance.resize(size_t(t->halfWidth) * size_t(t->halfHeight));
    for (int32_t r = 0; r < t->halfHeight; ++r) {
        for (int32_t c = 0; c < t->halfWidth; ++c) {
            const double X = c + 0.5, Y = (r + 0.5) * aspect;
            const auto d = static_cast<int32_t>(std::min(std::sqrt(X * X + Y * Y), 1e9));
            // Direction from the vertical axis in 32 steps: 0 is almost straight up or down, 31
            // almost level. The clamp catches an angle that rounds up to a full quarter turn.
            const int32_t a = std::clamp(static_cast<int32_t>(std::atan(X / Y) * 64 / kPi), 0, 31);
            // Packs the place within a wavelength and the direction into one index. Distance 20
            // with wavelength 16 and direction 5 gives 4 x 32 + 5 = 133. The largest, 127 x 32 +
            // 31 = 4095, fits 16 bits.
            t->distance[size_t(r) * size_t(t->halfWidth) + size_t(c)] = static_cast<int16_t>((d % L) * 32 + a);
        }
    }
    int32_t profile[128];
    const float step = 1.0f / static_cast<float>(L);
    for (int32_t k = 0; k < L; ++k) {
        const double tt = k * static_cast<double>(step) * kProfileTurn;
        const double v = (std::sin(tt) + 0.2 * std::sin(2 * tt - 2)) * kProfileScale;
        // Squaring makes the profile 0..2048, never negative, so the displacements built from it
        // are never negative either, and Draw's signs pull reads toward the centre.
        profile[k] = RoundAway(2048 * std::min(v * v, 1.0));
    }
    int32_t kc[32], ks[32];
    for (int32_t o = 0; o < 32; ++o) {
        // The middle of each direction step, measured from the horizontal, so step 0 yields a
        // nearly pure vertical shift and step 31 a nearly horizontal one.
        const double angle = kQuarterTurn - (o + 0.5) * kDirectionStep;
        kc[o] = RoundAway(2048 * std::cos(angle));
        ks[o] = RoundAway(2048 * std::sin(angle));
    }
    // Four amplitude steps per level, each with two copies of its wavelength and 32 directions.
    t->displacement.resize(size_t(4 * N) * size_t(2 * L) * 32);
    for (int32_t n = 0; n < 4 * N; ++n) {
        for (int32_t k = 0; k < L; ++k) {
            // Profile times a quarter of the amplitude step. With 24 levels the top step is 95:
            // 2048 x 95 / 4 = 48640, which the shift by 22 below turns into at most 23 pixels.
            // With 127 levels, the limit in SetupV, the products still fit 32 bits.
            const int32_t h = (profile[k] * n * 256) >> 10;
            for (int32_t o = 0; o < 32; ++o) {
                const int32_t x = (kc[o] * h) >> 22, y = (ks[o] * h) >> 22;
                // Horizontal shift in the high byte, vertical in the low one. Both stay within
                // 0..126, so each fits a signed byte and neither disturbs the other.
                const auto entry = static_cast<int16_t>(x * 256 + y);
                t->displacement[(size_t(n) * size_t(2 * L) + size_t(k)) * 32 + size_t(o)] = entry;
                // The second copy lets a read start at any phase and run a whole wavelength on
                // without wrapping.
                t->displacement[(size_t(n) * size_t(2 * L) + size_t(L + k)) * 32 + size_t(o)] = entry;
            }
        }
    }
    return t;
}

// The plain mix, inlined into the per-pixel loops.
inline uint32_t Mix(uint32_t from, uint32_t to, uint32_t o) {
    // Red and blue go through one multiplication; a negative difference wraps as unsigned and the
    // masks drop the excess. From 200 to 100 at opacity 128 gives 200 - 50 = 150. At opacity 255 a
    // step from 0 to 255 ends at 254, not 255.
    const uint32_t rb = ((((to & 0x00FF00FFu) - (from & 0x00FF00FFu)) * o) >> 8) + (from & 0x00FF00FFu);
    const uint32_t g = ((((to & 0x0000FF00u) - (from & 0x0000FF00u)) * o) >> 8) + (from & 0x0000FF00u);
    return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

// Undoes the packing done in BuildTable: 1283 is 5 x 256 + 3, so 5 across and 3 down.
inline int32_t DispX(int16_t e) { return static_cast<int8_t>(static_cast<uint16_t>(e) >> 8); }
inline int32_t DispY(int16_t e) { return static_cast<int8_t>(e & 0xFF); }

// Copying the bytes avoids any demand on the pointer's alignment or type.
inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

// Four mixes at once, bit for bit the plain one. The packed sums never carry
// between channels: each comes out as f + floor((t - f) x o / 256) with alpha
// 0, which 16-bit lanes give exactly as the high half of (t - f) x 128 by 2o.
inline __m128i MixFour(__m128i from, __m128i to, __m128i opacity2) {
    // The difference times 128 is at most 32640 in size, so it fits a signed lane. From 200 to 100
    // at opacity 128: -12800 x 256 / 65536 = -50, giving 150 as in Mix.
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i f16, __m128i t16) {
        return _mm_add_epi16(f16, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(t16, f16), 7), opacity2));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(from, zero), _mm_unpacklo_epi8(to, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(from, zero), _mm_unpackhi_epi8(to, zero));
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
}

// Byte offset from the span's first pixel to the source of pixel i. Left spans walk the distance
// row backwards, because its column 0 lies next to the centre. On the right, i = 10 with shifts 5
// and 3 and a stride of 400 gives (10 - 5) x 4 + 3 x 400 = 1220.
template <bool Left>
inline ptrdiff_t Offset(const int16_t* distance, const int16_t* rowBase, int32_t i, ptrdiff_t rowStride) {
    const int16_t e = rowBase[Left ? distance[-i] : distance[i]];
    return (Left ? ptrdiff_t{i} + DispX(e) : ptrdiff_t{i} - DispX(e)) * 4 + DispY(e) * rowStride;
}

// Reads are unchecked: the caller must pass only spans whose displaced sources lie inside both
// pictures. One offset serves both, so their pitches must be equal.
template <bool Left>
void BlendPlain(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    for (int32_t i = 0; i < count; ++i) {
        const ptrdiff_t o = Offset<Left>(distance, rowBase, i, rowStride);
        out[i] = Mix(Load(from + o), Load(to + o), opacity);
    }
}

template <bool Left>
void BlendSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance, const int16_t* rowBase,
               int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    // The lanes hold opacities of one byte; anything else is the plain mix's alone.
    if (opacity > 255) return BlendPlain<Left>(out, from, to, distance, rowBase, count, rowStride, opacity);
    const __m128i o = _mm_set1_epi16(static_cast<short>(2 * opacity));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const ptrdiff_t a = Offset<Left>(distance, rowBase, i, rowStride);
        const ptrdiff_t b = Offset<Left>(distance, rowBase, i + 1, rowStride);
        const ptrdiff_t c = Offset<Left>(distance, rowBase, i + 2, rowStride);
        const ptrdiff_t d = Offset<Left>(distance, rowBase, i + 3, rowStride);
        // The intrinsic takes the highest lane first, so listing d to a puts pixel a in out[i].
        const __m128i f = _mm_set_epi32(int(Load(from + d)), int(Load(from + c)), int(Load(from + b)), int(Load(from + a)));
        const __m128i t = _mm_set_epi32(int(Load(to + d)), int(Load(to + c)), int(Load(to + b)), int(Load(to + a)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), MixFour(f, t, o));
    }
    // The last one to three pixels go singly, so nothing past count is read or written.
    for (; i < count; ++i) {
        const ptrdiff_t off = Offset<Left>(distance, rowBase, i, rowStride);
        out[i] = Mix(Load(from + off), Load(to + off), opacity);
    }
}


// As BlendSse2, but each table entry is already a byte offset with the side's signs and the pitch
// worked in, leaving only the pixel's own column to add.
template <bool Left>
void BlendOffsetsSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                      const int32_t* offsets, int32_t count, uint32_t opacity) {
    auto at = [&](int32_t i) { return ptrdiff_t{i} * 4 + offsets[Left ? distance[-i] : distance[i]]; };
    int32_t i = 0;
    if (opacity <= 255) {
        const __m128i o = _mm_set1_epi16(static_cast<short>(2 * opacity));
        for (; i + 4 <= count; i += 4) {
            const ptrdiff_t a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
            const __m128i f =
                _mm_set_epi32(int(Load(from + d)), int(Load(from + c)), int(Load(from + b)), int(Load(from + a)));
            const __m128i t = _mm_set_epi32(int(Load(to + d)), int(Load(to + c)), int(Load(to + b)), int(Load(to + a)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), MixFour(f, t, o));
        }
    }
    // Takes the remainder, or the whole span when the opacity is above 255 and the loop above was
    // skipped.
    for (; i < count; ++i) out[i] = Mix(Load(from + at(i)), Load(to + at(i)), opacity);
}

}  // namespace

void RippleBlendOffsetsRightSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                                 const int32_t* offsets, int32_t count, uint32_t opacity) {
    BlendOffsetsSse2<false>(out, from, to, distance, offsets, count, opacity);
}
void RippleBlendOffsetsLeftSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                                const int32_t* offsets, int32_t count, uint32_t opacity) {
    BlendOffsetsSse2<true>(out, from, to, distance, offsets, count, opacity);
}

uint32_t RippleMix(uint32_t from, uint32_t to, uint32_t o) { return Mix(from, to, o); }

void RippleBlendRowRightPlain(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                              const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    BlendPlain<false>(out, from, to, distance, rowBase, count, rowStride, opacity);
}
// The distance pointer must be at the entry of the span's leftmost pixel, the one farthest from
// the centre, since the row is read backwards from there.
void RippleBlendRowLeftPlain(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                             const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    BlendPlain<true>(out, from, to, distance, rowBase, count, rowStride, opacity);
}
void RippleBlendRowRightSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                             const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    BlendSse2<false>(out, from, to, distance, rowBase, count, rowStride, opacity);
}
void RippleBlendRowLeftSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                            const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity) {
    BlendSse2<true>(out, from, to, distance, rowBase, count, rowStride, opacity);
}

// Returns 1 when the SSE2 pair is installed and 0 when the pointers are left alone. Set both
// together: Draw uses its per-frame offsets only if it finds exactly this pair.
int SelectRippleRowBlenders() {
    if (!gHasMmx) return 0;
    gRippleBlendRowRight = &RippleBlendRowRightSse2;
    gRippleBlendRowLeft = &RippleBlendRowLeftSse2;
    return 1;
}

void SelectRippleRowBlendersHook() { SelectRippleRowBlenders(); }

// Gives up one reference. The last one deletes the table, so the caller must not touch its pointer
// afterwards.
void RippleTable::Release() {
    if (refs <= 1) {
        delete this;
    } else {
        --refs;
    }
}

// Returns a table matching all seven values, built if the cache has none, with a reference added
// that the caller must release.
RippleTable* GetRippleTable(int32_t width, int32_t height, int32_t centreX, int32_t centreY, int32_t waveLength,
                            float aspect, int32_t levels) {
    for (int k = 0; k < 4; ++k) {
        RippleTable* t = gRippleTableCache[k];
        if (t != nullptr && t->width == width && t->height == height && t->centreX == centreX &&
            t->centreY == centreY && t->waveLength == waveLength && t->aspect == aspect && t->levels == levels) {
            // Moves the hit to the front: a hit on C in A, B, C, D leaves C, A, B, D. For k = 0
            // nothing shifts.
            std::move_backward(gRippleTableCache, gRippleTableCache + k, gRippleTableCache + k + 1);
            gRippleTableCache[0] = t;
            ++t->refs;
            return t;
        }
    }
    // Built before the cache is touched, so an exception here leaves the four slots as they were.
    RippleTable* built = BuildTable(width, height, centreX, centreY, waveLength, aspect, levels);
    // Only the cache's hold on the oldest table ends; one that a transition still refers to lives
    // until that releases it.
    if (gRippleTableCache[3] != nullptr) gRippleTableCache[3]->Release();
    std::move_backward(gRippleTableCache, gRippleTableCache + 3, gRippleTableCache + 4);
    gRippleTableCache[0] = built;
    ++built->refs;
    return built;
}

// Clearing each slot makes a second call harmless and lets later requests build anew.
void ReleaseRippleTables() {
    for (RippleTable*& t : gRippleTableCache) {
        if (t != nullptr) t->Release();
        t = nullptr;
    }
}

RippleTransition::~RippleTransition() {
    if (table_ != nullptr) table_->Release();
}

const char* RippleTransition::GetName() const { return kTransitionRipple; }

// Returns 0 on success, the canvas check's code if that fails, or 6 when building the tables
// throws. It may be called again on the same object; the old table is given back first.
int RippleTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = CheckCanvas(canvas, args); code != 0) return code;
    width_ = CanvasWidth(canvas);
    height_ = CanvasHeight(canvas);
    // At least 2, so Update never divides by zero. A negative argument becomes a very large
    // unsigned duration.
    duration_ = std::max<uint32_t>(static_cast<uint32_t>(ArgInt(args, 0)), 2);
    centreX_ = ArgInt(args, 1);
    centreY_ = ArgInt(args, 2);
    // A negative centre means the middle and one beyond the edge means the last pixel: at width
    // 640, -1 gives 320 and 700 gives 639.
    if (centreX_ < 0) centreX_ = width_ / 2;
    if (centreX_ >= width_) centreX_ = width_ - 1;
    if (centreY_ < 0) centreY_ = height_ / 2;
    if (centreY_ >= height_) centreY_ = height_ - 1;
    waveLength_ = ArgInt(args, 3);
    // Any other wavelength becomes 16. The limit of 128 keeps the profile array and the 16-bit
    // distance entries in range.
    if (waveLength_ != 16 && waveLength_ != 32 && waveLength_ != 64 && waveLength_ != 128) waveLength_ = 16;
    // Texts may hold anything: keep the shape within what the tables can index.
    const double aspect = TextToDouble(ArgText(args, 4), 1.0);
    // Not-a-number fails both comparisons and becomes 1, as do zero and negative values.
    aspect_ = aspect > 0.0 && aspect < 1e4 ? static_cast<float>(aspect) : (aspect >= 1e4 ? 1e4f : 1.0f);
    // A tiny positive double can turn into 0 as a float, so the sign is tested again.
    if (!(aspect_ > 0.0f)) aspect_ = 1.0f;
    const double speed = TextToDouble(ArgText(args, 5), 6.0);
    speed_ = static_cast<float>(std::isfinite(speed) ? std::clamp(speed, -1e6, 1e6) : 6.0);
    levels_ = ArgInt(args, 6);
    if (levels_ <= 0) levels_ = 24;
    if (levels_ >= 128) levels_ = 127;
    firstUpdate_ = true;
    if (table_ != nullptr) {
        table_->Release();
        // Cleared before the new request, so that if it throws, Draw refuses to run and the
        // destructor does not release the old table twice.
        table_ = nullptr;
    }
    // A new table may land at the old one's address, so the pointer test in Draw alone could
    // accept stale offsets.
    offsetsBase_ = nullptr;
    try {
        table_ = GetRippleTable(width_, height_, centreX_, centreY_, waveLength_, aspect_, levels_);
        offsets_.resize(size_t(4) * 32 * size_t(waveLength_));
    } catch (...) {
        return 6;
    }
    opacity_ = phase_ = amplitude_ = 0;
    minX_ = maxX_ = minY_ = maxY_ = 0;
    border_ = 2;
    // Amplitude 0 holds only zero shifts, so a Draw before the first Update shows the current
    // picture undistorted.
    rowBase_ = table_->displacement.data();
    return 0;
}

int RippleTransition::Update(uint32_t nowMs) {
    TakeStart(nowMs);
    // Unsigned subtraction survives a wrap of the clock: start 4294967290 and now 10 give 16 ms.
    const uint32_t e = nowMs - start_;
    // Rises linearly and stays at 255 once the duration has passed: 500 of 1000 ms gives 127. The
    // 64-bit product cannot overflow on long runs.
    opacity_ = static_cast<int32_t>(std::min<uint64_t>(uint64_t{e} * 255 / duration_, 255));
    const int64_t f0 = TruncateClamped(e * (double(speed_) * waveLength_) * kPhasePerMs, INT64_MIN / 2, INT64_MAX / 2);
    int32_t f = static_cast<int32_t>(f0 % waveLength_);
    if (f < 0) f = 0;
    // Falls as time passes, so with a positive speed the rings travel outwards. After 1000 ms at
    // speed 6 and wavelength 16 the travel is 15.28, f is 15 and the phase 0. It must stay within
    // 0..waveLength_ - 1 for the doubled rows to suffice.
    phase_ = waveLength_ - f - 1;
    const double s = std::sin(e * kHalfTurn / duration_) * levels_ * 4.0;
    // Half a sine: no waves at the start, strongest at half time, none at the end. With 24 levels
    // the peak of about 96 is held to 95, the last step in the table; a negative sine gives 0.
    amplitude_ = std::clamp(static_cast<int32_t>(s), 0, 4 * levels_ - 1);
    border_ = (amplitude_ / 4 / 2 + 1) * 2;
    // Picks the amplitude's block, then the phase within it. Adding a distance entry, below 32 x
    // waveLength_, stays inside that block.
    rowBase_ = table_->displacement.data() + (size_t(2) * size_t(amplitude_) * size_t(waveLength_) + size_t(phase_)) * 32;
    // The reach of this frame's displacements: rows and columns whose reads
    // all stay inside the pictures need no reflecting.
    minX_ = maxX_ = minY_ = maxY_ = 0;
    // Covers one whole wavelength from the phase, which is exactly what the distance entries can
    // select.
    for (int32_t k = 0; k < 32 * waveLength_; ++k) {
        minX_ = std::min(minX_, DispX(rowBase_[k]));
        maxX_ = std::max(maxX_, DispX(rowBase_[k]));
        minY_ = std::min(minY_, DispY(rowBase_[k]));
        maxY_ = std::max(maxY_, DispY(rowBase_[k]));
    }
    return 0;
}

int RippleTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr || a.next == nullptr || table_ == nullptr) return 1;
    const int32_t W = width_, H = height_, cx = centreX_, cy = centreY_, QW = table_->halfWidth;
    if (a.current->GetWidth() < W || a.current->GetHeight() < H || a.next->GetWidth() < W || a.next->GetHeight() < H)
        return 1;
    // Every read lies in rows and columns 0..H-1 and 0..W-1 moved by the
    // record's offsets: both pictures must hold them.
    const int32_t fromLeft = a.currentX - a.x, fromTop = a.currentY - a.y;
    // Where the transition's column and row 0 lie in each picture: with x = 100 and nextX = 110,
    // column X is read at X + 10.
    const int32_t toLeft = a.nextX - a.x, toTop = a.nextY - a.y;
    auto holds = [&](const ImageBase* image, int32_t left, int32_t top) {
        return image->GetBits() != nullptr && left >= 0 && top >= 0 && left <= image->GetWidth() - W &&
               top <= image->GetHeight() - H;
    };
    if (!holds(a.current, fromLeft, fromTop) || !holds(a.next, toLeft, toTop)) return 1;
    const ptrdiff_t fromPitch = a.current->GetPitch(), toPitch = a.next->GetPitch();
    // With the SSE2 forms chosen, the unchecked rows read through this frame's
    // byte offsets, worked out once per frame rather than at every pixel:
    // right above, right below, left above, left below the centre.
    const bool byOffsets = gRippleBlendRowRight == &RippleBlendRowRightSse2 &&
                           gRippleBlendRowLeft == &RippleBlendRowLeftSse2 && fromPitch == toPitch &&
                           fromPitch > -(ptrdiff_t{1} << 23) && fromPitch < (ptrdiff_t{1} << 23);
    const size_t entries = size_t(32) * size_t(waveLength_);
    // Reworked only when the table position or the pitch changes, so repeated draws of one frame
    // share the result.
    if (byOffsets && (offsetsBase_ != rowBase_ || offsetsPitch_ != fromPitch)) {
        for (size_t k = 0; k < entries; ++k) {
            const auto x4 = static_cast<int32_t>(DispX(rowBase_[k]) * 4);
            // The pitch bound above keeps this product within 2^30 in size, so the sums below fit
            // 32 bits. A negative pitch keeps its sign.
            const auto y = static_cast<int32_t>(DispY(rowBase_[k]) * fromPitch);
            // Shifts of 5 and 3 at pitch 400 give 1180, -1220, 1220 and -1180 in the four
            // quarters.
            offsets_[k] = y - x4;
            offsets_[entries + k] = -y - x4;
            offsets_[2 * entries + k] = y + x4;
            offsets_[3 * entries + k] = -y + x4;
        }
        offsetsBase_ = rowBase_;
        offsetsPitch_ = fromPitch;
    }
    const uint8_t* fromOrigin = a.current->GetBits() + fromTop * fromPitch + ptrdiff_t{fromLeft} * 4;
    const uint8_t* toOrigin = a.next->GetBits() + toTop * toPitch + ptrdiff_t{toLeft} * 4;
    const auto opacity = static_cast<uint32_t>(opacity_);
    const int32_t x0 = std::max(a.x, 0), x1 = std::min(a.x + a.width, W);
    for (int32_t Y = std::max(a.y, 0); Y < std::min(a.y + a.height, H); ++Y) {
        const bool above = Y < cy;
        // Rows on either side of the centre line share table row 0: with the centre at 240, both
        // 239 and 240 use it.
        const int32_t r = above ? cy - Y - 1 : Y - cy;
        const int16_t* dist = table_->distance.data() + size_t(r) * size_t(QW);
        const int32_t ty = a.destinationY + (Y - a.y);
        if (ty < 0 || ty >= a.destination->GetHeight()) continue;
        // Shifted so that out can be indexed directly by the transition's own column.
        auto* out = reinterpret_cast<uint32_t*>(a.destination->GetRowPointer(ty)) + (a.destinationX - a.x);
        // Absolute source point, reflected into the picture; a displacement
        // larger than a small picture is held at its edge after reflecting.
        auto reflect = [](int32_t g, int32_t size) {
            // At size 640, -3 becomes 3 and 642 becomes 637. At size 4, -10 becomes 10 and is then
            // held at 3.
            g = g < 0 ? -g : g >= size ? 2 * size - g - 1 : g;
            return std::clamp(g, 0, size - 1);
        };
        auto slow = [&](int32_t from, int32_t to) {
            for (int32_t X = from; X < to; ++X) {
                const bool left = X < cx;
                const int16_t e = rowBase_[dist[left ? cx - X - 1 : X - cx]];
                const int32_t sx = reflect(left ? X + DispX(e) : X - DispX(e), W);
                const int32_t sy = reflect(above ? Y + DispY(e) : Y - DispY(e), H);
                out[X] = Mix(Load(fromOrigin + sy * fromPitch + ptrdiff_t{sx} * 4),
                                   Load(toOrigin + sy * toPitch + ptrdiff_t{sx} * 4), opacity);
            }
        };
        // The fast blenders move both rows by one stride, and read unchecked:
        // only where every read of this frame lands inside the pictures, where
        // reflecting would change nothing.
        const bool rowInside = above ? Y + minY_ >= 0 && Y + maxY_ < H : Y - maxY_ >= 0 && Y - minY_ < H;
        // With the centre at row 5 and a reach of 23, rows 5 to 22 could read above the picture
        // and go the slow way; row 23 is the first fast one.
        if (!rowInside || !gRippleUncheckedRows || a.current->GetPitch() != a.next->GetPitch()) {
            slow(x0, x1);
            continue;
        }
        const uint8_t* fromRow = fromOrigin + Y * fromPitch;
        const uint8_t* toRow = toOrigin + Y * toPitch;
        const ptrdiff_t fromStride = above ? a.current->GetPitch() : -ptrdiff_t{a.current->GetPitch()};
        // Columns left of the centre read X + dx, the others X - dx.
        auto part = [&](int32_t from, int32_t to, int32_t inside0, int32_t inside1, bool left) {
            // One side is empty when the clip lies wholly on the other; std::clamp below also
            // needs its lower bound not above its upper.
            if (from >= to) return;
            // Splits the span into slow, fast and slow parts that meet without gap or overlap;
            // either slow part may be empty.
            const int32_t f0 = std::clamp(inside0, from, to), f1 = std::clamp(inside1, f0, to);
            slow(from, f0);
            if (f0 < f1 && byOffsets) {
                const int32_t* offsets = offsets_.data() + (left ? 2 : 0) * entries + (above ? 0 : entries);
                if (left) {
                    // With the centre at 320 and f0 = 300, reading starts at entry 19 and falls to
                    // 0 at column 319.
                    RippleBlendOffsetsLeftSse2(out + f0, fromRow + ptrdiff_t{f0} * 4, toRow + ptrdiff_t{f0} * 4,
                                               dist + (cx - f0 - 1), offsets, f1 - f0, opacity);
                } else {
                    RippleBlendOffsetsRightSse2(out + f0, fromRow + ptrdiff_t{f0} * 4, toRow + ptrdiff_t{f0} * 4,
                                                dist + (f0 - cx), offsets, f1 - f0, opacity);
                }
            } else if (f0 < f1) {
                if (left) {
                    gRippleBlendRowLeft(out + f0, fromRow + ptrdiff_t{f0} * 4, toRow + ptrdiff_t{f0} * 4,
                                        dist + (cx - f0 - 1), rowBase_, f1 - f0, fromStride, opacity);
                } else {
                    gRippleBlendRowRight(out + f0, fromRow + ptrdiff_t{f0} * 4, toRow + ptrdiff_t{f0} * 4,
                                         dist + (f0 - cx), rowBase_, f1 - f0, fromStride, opacity);
                }
            }
            slow(f1, to);
        };
        // The bounds solve 0 <= X + dx < W for the left side and 0 <= X - dx < W for the right,
        // using this frame's extreme shifts.
        part(x0, std::min(x1, cx), -minX_, W - maxX_, true);
        part(std::max(x0, cx), x1, maxX_, W + minX_, false);
    }
    return 0;
}

// Returns null when memory runs out; the argument is ignored.
TransitionObject* MakeRippleTransition(int32_t) { return new (std::nothrow) RippleTransition; }

}  // namespace pmk
