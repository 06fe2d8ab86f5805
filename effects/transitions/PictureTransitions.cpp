/*
 * Changes the picture through mosaic blocks, a turn about an axis, a reveal pattern or a flat
 * colour. SetupV validates and stores the arguments and arms the start, Update maps the clock to a
 * progress value, and Draw works from that value, so drawing twice without an Update repeats the
 * frame. The pattern and tone kinds run their progress backwards on request, inside Update, so
 * their Draw needs no case for it. Tone paints in a single pass over raw pixels and falls back to
 * a copy and a blend where that pass declines.
 */
#include "effects/transitions/PictureTransitions.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "effects/patterns/TransitionPatterns.h"
#include "effects/transitions/TransitionNames.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/QuadMapper.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {

int SetupDuration(TimedTransition& t, uint32_t& duration, Canvas* canvas, const ArgWord* args, int code) {
    static_cast<void>(t);
    // A canvas failure is returned as it came, and the duration keeps its old value.
    if (code != 0) return code;
    duration = static_cast<uint32_t>(ArgInt(args, 0));
    return duration == 0 ? kTransMissingParameters : 0;
}

}  // namespace

// ---- mosaic

const char* MosaicTransition::GetName() const { return kTransitionMosaic; }

int MosaicTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = SetupDuration(*this, duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    anchor_ = static_cast<uint8_t>(ArgInt(args, 1));
    if (anchor_ > 4) anchor_ = 0;
    const int32_t largest = std::max(ArgInt(args, 2), 1);
    // The end is twice the largest block, as blocks grow and then shrink. Above 0x3FFFFFFF the
    // doubling would overflow, so the largest even value is used.
    end_ = largest > 0x3FFFFFFF ? 0x7FFFFFFE : 2 * largest;
    keepAspect_ = ArgInt(args, 3) != 0;
    firstUpdate_ = true;
    return 0;
}

int MosaicTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        return 0;
    }
    progress_ = static_cast<int32_t>(Scaled(nowMs, static_cast<uint32_t>(end_)));
    return 0;
}

int MosaicTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    const ImageBase* source = a.current;
    int32_t s = progress_;
    int32_t sx = a.currentX, sy = a.currentY;
    // With a largest block of 16 the end is 32: step 10 gives blocks of 10 from the current
    // picture, step 20 blocks of 12 from the next, and the switch at 16 falls on the coarsest
    // blocks.
    if (progress_ >= end_ / 2) {
        source = a.next;
        s = end_ - progress_;
        sx = a.nextX;
        sy = a.nextY;
    }
    if (source == nullptr) return 1;
    if (s < 2) {
        CopyBlock32(a.destination, a.destinationX, a.destinationY, source, sx, sy, a.width, a.height);
        return 0;
    }
    const int32_t W = a.width, H = a.height;
    if (W <= 0 || H <= 0) return 0;
    int32_t bw = s, bh = s;
    if (keepAspect_) {
        if (W >= H) {
            // The shorter side follows the record's shape: 640 by 480 with s 16 gives blocks of 16
            // by 12. The floor of 2 keeps the divisions below from a zero divisor.
            bh = std::max<int32_t>(static_cast<int32_t>(int64_t{s} * H / W), 2);
        } else {
            bw = std::max<int32_t>(static_cast<int32_t>(int64_t{s} * W / H), 2);
        }
    }
    int32_t cw = 0, rh = 0;
    // cw and rh are the sizes of a cut first column and row, 0 for none. Centred, 100 columns in
    // blocks of 30 give 35 % 30 = 5, hence 5, 30, 30, 30, 5. Anchor 2 puts the remainder of 10
    // first, so whole blocks end at the right edge; 3 does the same for the bottom and 4 for both.
    switch (anchor_) {
        case 0:
            cw = bw < W ? ((W - bw) / 2) % bw : 0;
            rh = bh < H ? ((H - bh) / 2) % bh : 0;
            break;
        case 2: cw = W % bw; break;
        case 3: rh = H % bh; break;
        case 4:
            cw = W % bw;
            rh = H % bh;
            break;
        default: break;
    }
    for (int32_t top = 0; top < H;) {
        const int32_t rows = std::min(top == 0 && rh != 0 ? rh : bh, H - top);
        const int32_t syRow = sy + top;
        if (syRow < 0 || syRow >= source->GetHeight()) break;
        const auto* in = reinterpret_cast<const uint32_t*>(source->GetRowPointer(syRow));
        for (int32_t left = 0; left < W;) {
            const int32_t cols = std::min(left == 0 && cw != 0 ? cw : bw, W - left);
            const int32_t sxCol = sx + left;
            if (sxCol >= 0 && sxCol < source->GetWidth()) {
                // The whole block takes the colour of its top left source pixel.
                const uint32_t pixel = in[sxCol];
                for (int32_t r = 0; r < rows; ++r) {
                    const int32_t ty = a.destinationY + top + r;
                    if (ty < 0 || ty >= a.destination->GetHeight()) continue;
                    auto* out = reinterpret_cast<uint32_t*>(a.destination->GetRowPointer(ty));
                    // The fill writes straight into the row, so the span is cut to the target's
                    // columns first.
                    const int32_t from = std::max(a.destinationX + left, 0);
                    const int32_t to = std::min(a.destinationX + left + cols, a.destination->GetWidth());
                    if (from < to) std::fill(out + from, out + to, pixel);
                }
            }
            left += cols;
        }
        top += rows;
    }
    return 0;
}

// ---- rotaxis

const char* RotAxisTransition::GetName() const { return kTransitionRotAxis; }

int RotAxisTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    // A Draw is valid only after this has succeeded, as it looks up the double cosines without
    // testing for them.
    if (gTrigTables == nullptr || !gTrigTables->BuildCosineTableDouble()) return kTransServiceMissing;
    if (int code = SetupDuration(*this, duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    axis_ = static_cast<uint8_t>(ArgInt(args, 1));
    firstUpdate_ = true;
    return 0;
}

int RotAxisTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = 0;
        return 0;
    }
    progress_ = static_cast<int32_t>(Scaled(nowMs, 256));
    return 0;
}

int RotAxisTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.destination->GetKind() != 4) return 1;
    // 256 steps are half a turn. The first half turns the current picture to 90 degrees; the
    // second skips to 270 and goes on to 360, so the next picture comes round unmirrored.
    const int32_t f = progress_ <= 128 ? progress_ : progress_ + 256;
    const double c = gTrigTables->cosineDouble[f & 511];
    const double s = gTrigTables->cosineDouble[(f - 128) & 511];
    const int32_t W = a.width, H = a.height;
    const double halfW = W / 2, halfH = H / 2;
    const double model[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    Point p[4];
    for (int i = 0; i < 4; ++i) {
        double x = model[i][0], y = model[i][1], z = 0;
        // z must be taken before x or y is overwritten with its turned value.
        switch (axis_) {
            case 0: z = -s * x; x = c * x; break;
            case 1: z = s * x; x = c * x; break;
            case 2: z = s * y; y = c * y; break;
            default: z = -s * y; y = c * y; break;
        }
        // Perspective from a distance of 2: z lies between -1 and 1, so the divisor stays at 1 or
        // more. For W 640 on axis 0 at step 64, the left side lands at about 152 and the right at
        // about 670, past the edge because it is nearer.
        p[i].x = static_cast<int32_t>(halfW * (2 * x / (z + 2) + 1));
        p[i].y = static_cast<int32_t>(halfH * (1 - 2 * y / (z + 2)));
    }
    // At 0 and 512 the quad fills the record, so no border is left to fill.
    if (f != 0 && f != 512) {
        const int32_t L = a.destinationX, T = a.destinationY, R = L + W, B = T + H;
        const int32_t top = std::max(p[0].y, p[1].y), bottom = std::min(p[2].y, p[3].y);
        // The sides reach the inner corner of each pair, so the triangles
        // beside the narrower edge are filled too; the right one starts a
        // column early, as the quad's stepped right edge can stop one short
        // of the corner and the quad is drawn over the fill anyway.
        const int32_t left = std::max(p[0].x, p[2].x), right = std::min(p[1].x, p[3].x) - 1;
        const Rect fills[4] = {{L, T, R, top}, {L, bottom, R, B}, {L, top, left, bottom}, {right, top, R, bottom}};
        for (const Rect& r : fills)
            if (!r.IsEmpty()) a.destination->FillArgbRect(0, &r);
    }
    const ImageBase* source = f <= 128 ? a.current : a.next;
    // The cast to ImageSurface below relies on this kind test.
    if (source == nullptr || source->GetKind() != 4) return 1;
    const int32_t sx = f <= 128 ? a.currentX : a.nextX, sy = f <= 128 ? a.currentY : a.nextY;
    const Rect sourceRect{sx, sy, sx + W, sy + H};
    for (Point& q : p) {
        q.x += a.destinationX;
        q.y += a.destinationY;
    }
    a.destination->BltToQuad(const_cast<ImageSurface*>(static_cast<const ImageSurface*>(source)), p, &sourceRect,
                             nullptr);
    return 0;
}

// ---- trans

const char* TransTransition::GetName() const { return kTransitionTrans; }

int TransTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = SetupDuration(*this, duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    pattern_ = static_cast<uint8_t>(ArgInt(args, 1));
    reverse_ = ArgInt(args, 2) != 0;
    firstUpdate_ = true;
    return 0;
}

int TransTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        // This equals 256 - p at p 0, so a reversed run begins without a jump.
        progress_ = reverse_ ? 256 : 0;
        return 0;
    }
    const auto p = static_cast<int32_t>(Scaled(nowMs, 256));
    progress_ = reverse_ ? 256 - p : p;
    return 0;
}

int TransTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    // The pattern is drawn over the current picture, so that has to be in place first.
    CopyRecord(a, a.current);
    return DrawTransitionPattern(pattern_, a.destination, const_cast<ImageBase*>(a.next), progress_, a.x, a.y,
                                 PatternDrawCopy, nullptr) == 0
               ? 0
               : 5;
}

// ---- tone

bool gToneOnePass = true;

const char* ToneTransition::GetName() const { return kTransitionTone; }

int ToneTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    if (int code = SetupDuration(*this, duration_, canvas, args, CheckCanvas(canvas, args)); code != 0) return code;
    colour_ = static_cast<uint32_t>(ArgInt(args, 1));
    reverse_ = ArgInt(args, 2) != 0;
    firstUpdate_ = true;
    return 0;
}

int ToneTransition::Update(uint32_t nowMs) {
    if (TakeStart(nowMs)) {
        progress_ = reverse_ ? 255 : 0;
        return 0;
    }
    const auto p = static_cast<uint8_t>(Scaled(nowMs, 255));
    progress_ = reverse_ ? static_cast<uint8_t>(255 - p) : p;
    return 0;
}

namespace {

// The record's picture tinted straight into the destination in one pass, the
// same bytes as copying it and then blending the colour over the copy. Only
// where both would cover exactly the target rect: no key, no dirty list, the
// rect inside the destination's clip and the picture. False = not drawn.
bool TintRecord(const TransitionDrawArgs& a, uint32_t colour, uint8_t opacity) {
    ImageSurface* d = a.destination;
    // A null current picture, or one of another type, gives null here and goes back to the
    // two-step path.
    const auto* s = dynamic_cast<const DibSurface*>(a.current);
    if (s == nullptr || s == d || s->GetBitsPerPixel() != 32 || s->GetBits() == nullptr ||
        d->GetBitsPerPixel() != 32 || d->GetBits() == nullptr || d->GetColorKey() != kNoColorKey ||
        d->GetActiveDirtyList() != nullptr || a.width <= 0 || a.height <= 0)
        return false;
    const Rect r = TargetRect(a);
    const Rect& clip = *d->GetClipRectPtr();
    if (r.left < std::max(clip.left, 0) || r.top < std::max(clip.top, 0) ||
        r.right > std::min(clip.right, d->GetWidth()) || r.bottom > std::min(clip.bottom, d->GetHeight()))
        return false;
    // The sums are made in 64 bits so that a huge offset cannot wrap and pass the test.
    if (a.currentX < 0 || a.currentY < 0 || int64_t{a.currentX} + a.width > s->GetWidth() ||
        int64_t{a.currentY} + a.height > s->GetHeight())
        return false;
    // The picture weighs 255 - opacity and the colour weighs opacity, so the rounded parts never
    // add up to more than 255. At opacity 128, a channel of 200 under a colour byte of 255 gives
    // 100 + 128 = 228.
    const uint8_t* keep = gMulTable[255 - opacity];
    const uint8_t take[3] = {gMulTable[colour & 0xFF][opacity], gMulTable[(colour >> 8) & 0xFF][opacity],
                             gMulTable[(colour >> 16) & 0xFF][opacity]};
    // mul(k, v) = ((k * v + 128) * 257) >> 16 for bytes, as the fill kernels
    // have it; alpha weighs 255 and takes 0, which keeps it.
    const auto k = static_cast<short>(255 - opacity);
    const __m128i keep16 = _mm_set_epi16(255, k, k, k, 255, k, k, k);
    const __m128i take16 = _mm_set_epi16(0, take[2], take[1], take[0], 0, take[2], take[1], take[0]);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), m257 = _mm_set1_epi16(257);
    auto blend = [&](__m128i v16) {
        // At most 255 * 255 + 128 = 65153 arises here, which fits 16 unsigned bits, so the low
        // product is exact. The multiply after it has to be the unsigned one for the same reason.
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v16, keep16), half);
        return _mm_add_epi16(_mm_mulhi_epu16(t, m257), take16);
    };
    for (int32_t row = 0; row < a.height; ++row) {
        const uint8_t* in = s->GetRowPointer(a.currentY + row) + ptrdiff_t{a.currentX} * 4;
        uint8_t* out = d->GetRowPointer(a.destinationY + row) + ptrdiff_t{a.destinationX} * 4;
        int32_t x = 0;
        // Four pixels at a time, with unaligned loads and stores. The loop after it does the up to
        // three left over from the tables, so a row of 10 takes two rounds and two single pixels.
        for (; x + 4 <= a.width; x += 4, in += 16, out += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i lo = blend(_mm_unpacklo_epi8(v, zero)), hi = blend(_mm_unpackhi_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        }
        for (; x < a.width; ++x, in += 4, out += 4) {
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(take[c] + keep[in[c]]);
            out[3] = in[3];
        }
    }
    // The pixels were written directly through row pointers, so the change has to be marked by
    // hand.
    d->SetModified(true);
    return true;
}

}  // namespace

int ToneTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr) return 1;
    const Rect r = TargetRect(a);
    // At full strength the colour alone is painted and the picture is not read.
    if (progress_ == 255) return a.destination->FillArgbRect(colour_, &r) ? 0 : 5;
    // The single pass serves 1 to 254. Where it declines it has written nothing, so the copy and
    // blend below can start from the beginning.
    if (progress_ != 0 && gToneOnePass && TintRecord(a, colour_, progress_)) return 0;
    CopyRecord(a, a.current);
    if (progress_ == 0) return 0;
    // This call reports success with 0 and FillArgbRect above with true, hence the opposite tests.
    return a.destination->FillBlendRect(int(colour_ >> 16), int(colour_ >> 8), int(colour_), progress_, &r) == 0 ? 0
                                                                                                              : 5;
}

// Like the others here, returns null instead of throwing when memory runs out.
TransitionObject* MakeMosaicTransition(int32_t) { return new (std::nothrow) MosaicTransition; }
TransitionObject* MakeRotAxisTransition(int32_t) { return new (std::nothrow) RotAxisTransition; }
TransitionObject* MakeTransTransition(int32_t) { return new (std::nothrow) TransTransition; }
TransitionObject* MakeToneTransition(int32_t) { return new (std::nothrow) ToneTransition; }

}  // namespace pmk
