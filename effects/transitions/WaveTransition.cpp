/*
 * Cross-fades two pictures while shifting each row sideways by a sine whose height and row spacing
 * change with time. SetupV stores the arguments, Update passes the elapsed time to Compute, and
 * Compute derives the amplitude, phase, opacity and fill colour of the frame. Draw reads these for
 * its band, working out each row's shift from the row's own number, so bands drawn apart join up.
 */
#include "effects/transitions/WaveTransition.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "effects/transitions/TransitionNames.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {

const char* WaveTransition::GetName() const { return kTransitionWave; }

int WaveTransition::SetupV(Canvas* canvas, const ArgWord* args) {
    // Compute and Draw index the trigonometric tables without a check, so set-up refuses to go on
    // without them.
    if (gTrigTables == nullptr) return kTransServiceMissing;
    if (int code = CheckCanvas(canvas, args); code != 0) return code;
    // At least 2, which keeps half_ at 1 or more; Compute divides by both.
    duration_ = std::max<uint32_t>(static_cast<uint32_t>(ArgInt(args, 0)), 2);
    half_ = duration_ / 2;
    screenHeight_ = CanvasHeight(canvas);
    mode_ = ArgInt(args, 1);
    // The magnitude of INT32_MIN does not fit in 32 bits, so it becomes INT32_MAX.
    auto magnitude = [](int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); };
    amplitude_ = magnitude(ArgInt(args, 2));
    rowStep_ = magnitude(ArgInt(args, 3));
    colour1_ = static_cast<uint32_t>(ArgInt(args, 4));
    colour2_ = static_cast<uint32_t>(ArgInt(args, 5));
    firstUpdate_ = true;
    return 0;
}

void WaveTransition::Compute(uint32_t e) {
    const uint32_t E = std::min(e, duration_);
    clamped_ = E;
    uint32_t a = 0;
    if (e < half_) {
        a = e;
    } else if (e < duration_) {
        a = duration_ - e;
    }
    // The index climbs from -128, a quarter turn before the peak, to 0 at half time and then goes
    // back, so the ramp starts and ends at zero. At 250 of 1000 ms it is 250 * 128 / 500 - 128 =
    // -64.
    const auto index = static_cast<int32_t>((uint64_t{a} * 128 / half_)) - 128;
    const auto ramp = static_cast<uint32_t>(gTrigTables->cosine[index & 511]);
    currentAmplitude_ = static_cast<int32_t>((uint64_t{static_cast<uint32_t>(amplitude_)} * ramp) >> 16);
    const auto step = static_cast<uint64_t>(rowStep_);
    switch (mode_) {
        case 0: currentRowStep_ = static_cast<int32_t>((step * ramp) >> 16); break;
        case 1: currentRowStep_ = static_cast<int32_t>(step * (duration_ - E) / duration_); break;
        case 2: currentRowStep_ = static_cast<int32_t>(step * E / duration_); break;
        default: currentRowStep_ = rowStep_; break;
    }
    // Phases wrap as 32-bit words; only their value modulo 512 x 512 is read.
    if (mode_ >= 0 && mode_ <= 2) {
        // This makes the phase zero at the middle row, which therefore stays still: with height
        // 600 and step 512 the base is -153600, and row 300 adds it back. In the other modes the
        // base moves with time and the wave travels.
        phaseBase_ = static_cast<int32_t>(0u - static_cast<uint32_t>(screenHeight_ / 2) * static_cast<uint32_t>(currentRowStep_));
    } else {
        phaseBase_ = static_cast<int32_t>(static_cast<uint32_t>(step * E / duration_) * static_cast<uint32_t>(amplitude_));
    }
    opacity_ = static_cast<int32_t>(std::min<uint64_t>(uint64_t{E} * 255 / duration_, 255));
    // Adding 1 makes full opacity weigh 256, so the shift by 8 yields colour 2 exactly, while 0
    // keeps colour 1. Differences may wrap below zero; the masks drop the borrowed bits. The alpha
    // stays that of colour 1.
    const uint32_t w = opacity_ == 0 ? 0 : static_cast<uint32_t>(opacity_) + 1;
    const uint32_t rb1 = colour1_ & 0x00FF00FFu, rb2 = colour2_ & 0x00FF00FFu;
    const uint32_t g1 = colour1_ & 0x0000FF00u, g2 = colour2_ & 0x0000FF00u;
    const uint32_t rb = ((((rb2 - rb1) * w) >> 8) + rb1) & 0x00FF00FFu;
    const uint32_t g = ((((g2 - g1) * w) >> 8) + g1) & 0x0000FF00u;
    fill_ = (colour1_ & 0xFF000000u) | rb | g;
}

int WaveTransition::Update(uint32_t nowMs) {
    TakeStart(nowMs);
    Compute(nowMs - start_);
    return 0;
}

int WaveTransition::Draw(const TransitionDrawArgs& a) {
    if (a.destination == nullptr || a.current == nullptr || a.next == nullptr) return 1;
    const int32_t W = a.destination->GetWidth();
    const auto rowStep = static_cast<uint32_t>(currentRowStep_);
    uint32_t phase = static_cast<uint32_t>(phaseBase_) + static_cast<uint32_t>(a.y) * rowStep;
    for (int32_t r = 0; r < a.height; ++r, phase += rowStep) {
        // Going back 128 entries turns the cosine into a sine, so phase 0 means no shift.
        const int32_t entry = (static_cast<int32_t>(phase / 512) - 128) & 511;
        const int32_t d = static_cast<int32_t>((int64_t{gTrigTables->cosine[entry]} * currentAmplitude_) >> 16);
        const int32_t ty = a.destinationY + r;
        auto fill = [&](int32_t from, int32_t to) {
            if (from >= to) return;
            const Rect rect{a.destinationX + (from - a.x), ty, a.destinationX + (to - a.x), ty + 1};
            a.destination->FillArgbRect(fill_, &rect);
        };
        // The strip a row uncovers lies left for a positive shift and right for a negative one:
        // with W 800, a shift of 30 fills columns 0 to 29 and mixes 30 to 799 from source column
        // 0.
        if (d > 0) fill(std::max(a.x, 0), std::min(d, a.x + a.width));
        if (d < 0) fill(std::max(W + d, a.x), std::min(W, a.x + a.width));
        const int32_t left = std::max(d, a.x), right = std::min(W + d, a.x + a.width);
        // A shift as wide as the picture leaves nothing to mix.
        if (left >= right) continue;
        uint8_t* out = a.destination->GetRowPointer(ty);
        const uint8_t* from = a.current->GetRowPointer(a.currentY + r);
        const uint8_t* to = a.next->GetRowPointer(a.nextY + r);
        if (out == nullptr || from == nullptr || to == nullptr) continue;
        out += ptrdiff_t{a.destinationX + (left - a.x)} * 4;
        from += ptrdiff_t{left - d} * 4;
        to += ptrdiff_t{left - d} * 4;
        if (gTvpglHooks.mixRow != nullptr && gTvpglLibrary != nullptr) gTvpglHooks.mixRow(out, from, to, right - left, opacity_);
    }
    return 0;
}

TransitionObject* MakeWaveTransition(int32_t) { return new (std::nothrow) WaveTransition; }

}  // namespace pmk
