/*
 * Shakes the backgrounds of one or two layers, either by moving each layer's background offset or
 * by redrawing a shifted copy into its work image. SetupV notes the resting offsets and joins the
 * task list. Each Update turns the elapsed time into one pair of offsets, which Shake applies to
 * the selected layers. Both the normal end and a refused setup go through Restore, which relies on
 * the resting offsets having been read first.
 */
#include "effects/screen/QuakeScreenEffect.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/TrigTables.h"

namespace pmk {

EffectObject* QuakeScreenEffect::Create(int32_t) { return new (std::nothrow) QuakeScreenEffect; }

int QuakeScreenEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (gScreenEffectRandom == nullptr) return 5;
    auto* canvas = static_cast<Canvas*>(target);
    if (list == nullptr || canvas == nullptr || canvas->GetLayer() == nullptr || args == nullptr ||
        canvas->GetNextScene() == nullptr || canvas->GetNextScene()->GetLayer() == nullptr)
        return 1;
    workImageMode_ = ArgInt(args, 5) != 0;
    shake_[0] = ArgInt(args, 6) != 0;
    shake_[1] = ArgInt(args, 7) != 0;
    layers_[0] = canvas->GetLayer();
    layers_[1] = canvas->GetNextScene()->GetLayer();
    // Read before anything moves: Shake measures from these offsets and Restore returns to them.
    for (int i = 0; i < 2; ++i)
        layers_[i]->GetBackground(nullptr, &baseX_[i], &baseY_[i], nullptr, nullptr, nullptr);
    if (workImageMode_) {
        for (int i = 0; i < 2; ++i) {
            if (shake_[i] && layers_[i]->PrepareWorkImage(false) != 0) {
                Restore();  // no work image left behind on a refusal
                return 4;
            }
        }
    }
    duration_ = static_cast<uint32_t>(ArgInt(args, 3));
    const int32_t swing = ArgInt(args, 0);
    // The swing has two meanings. With a duration it counts half turns, at 256 table steps each,
    // so 2 makes one full turn of 512 steps. Without one it is the length of a swing in
    // milliseconds, and its sign is dropped.
    swing_ = duration_ != 0 ? static_cast<int32_t>(static_cast<uint32_t>(swing) << 8) : std::abs(swing);
    amplitudeX_ = ArgInt(args, 1);
    amplitudeY_ = ArgInt(args, 2);
    endFactor_ = TextToDouble(ArgText(args, 4), 0.0);
    firstUpdate_ = true;
    stopState_ = 0;
    if (list->Add(this, 0, 0, 0) != 0) {
        Restore();
        return 5;
    }
    if (ArgInt(args, 8) != 0) RaisePriority();
    return 0;
}

int QuakeScreenEffect::CommandV(const ArgWord* args) {
    // Only a request: 1 means asked for, 2 means the current swing is over. Update looks at it in
    // the endless branch alone, so a timed quake runs its full duration.
    if (args != nullptr && ArgInt(args, 0) == 0 && stopState_ == 0) stopState_ = 1;
    return 0;
}

int QuakeScreenEffect::Update(uint32_t now) {
    // Time counts from the first Update, so a delay between setup and the first step does not
    // shorten the quake.
    if (firstUpdate_) {
        startTick_ = now;
        firstUpdate_ = false;
        signToggle_ = false;
    }
    uint32_t c = now - startTick_;
    double f = 1.0;
    int32_t d = 0;
    if (duration_ > 0) {
        if (c >= duration_) {
            Finish();
            return -1;
        }
        const double g = static_cast<double>(c) / duration_;
        // The strength runs in a straight line from 1 to the end factor: with 0.2, half the
        // duration gives 1 - 0.5 * 0.8 = 0.6.
        f = 1.0 - g * (1.0 - endFactor_);
        if (swing_ != 0) d = SaturateToInt32(g * swing_);
    } else {
        if (swing_ != 0) {
            const auto p = static_cast<uint32_t>(swing_);
            // A finished swing restarts at the present tick, and c is held at p so that the table
            // step stays at 511 or below. A pending stop takes effect here, at the end of the
            // swing.
            if (c >= p) {
                startTick_ = now;
                if (stopState_ == 1) stopState_ = 2;
                c = p;
            }
            d = static_cast<int32_t>(static_cast<double>(c) / p * 511.0);
        } else if (stopState_ == 1) {
            // Random jolts have no swing to complete, so a stop request ends them in this same
            // step.
            stopState_ = 2;
        }
        if (stopState_ == 2) {
            Finish();
            return -1;
        }
    }
    int32_t dx = 0, dy = 0;
    if (swing_ != 0) {
        // Going back 128 steps, a quarter of 512, turns the cosine into a sine, so the movement
        // starts from rest. The mask also wraps the negative steps of a negative swing.
        const int64_t s = gTrigTables ? gTrigTables->cosine[(static_cast<uint32_t>(d) - 128) & 511] : 0;
        dx = SaturateToInt32(f * static_cast<double>((static_cast<int64_t>(amplitudeX_) * s) >> 16));
        dy = SaturateToInt32(f * static_cast<double>((static_cast<int64_t>(amplitudeY_) * s) >> 16));
    } else {
        const double r1 = gScreenEffectRandom->Next() * 1e-9;
        const double r2 = gScreenEffectRandom->Next() * 1e-9;
        const auto centred = [f](double r, double a) { return SaturateToInt32(f * (r * a - a * 0.5)); };
        // Throws the layer to alternate sides, following signToggle_. Raising the lowest value by
        // one keeps the negation within range.
        const auto jolt = [f, this](double r, double a) {
            const int32_t v = SaturateToInt32(f * (r * a));
            return signToggle_ ? v : -std::max(v, -2147483647);
        };
        // Equal amplitudes scatter both axes around the resting place. Otherwise the larger axis
        // jolts: with 4 and 20, x stays near the centre while y jumps from side to side.
        if (amplitudeX_ == amplitudeY_) {
            dx = centred(r1, amplitudeX_);
            dy = centred(r2, amplitudeY_);
        } else if (amplitudeX_ < amplitudeY_) {
            dx = centred(r1, amplitudeX_);
            dy = jolt(r2, amplitudeY_);
        } else {
            dx = jolt(r1, amplitudeX_);
            dy = centred(r2, amplitudeY_);
        }
        signToggle_ = !signToggle_;
    }
    for (int i = 0; i < 2; ++i) {
        if (shake_[i]) Shake(i, -std::max(dx, -2147483647), -std::max(dy, -2147483647));
    }
    return 0;
}

// The offsets are added to the resting position, not to the last one, so the shaking never drifts
// away.
void QuakeScreenEffect::Shake(int i, int32_t ox, int32_t oy) {
    Layer* layer = layers_[i];
    // Wrapping sums: a wild amplitude must not overflow.
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(baseX_[i]) + static_cast<uint32_t>(ox));
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(baseY_[i]) + static_cast<uint32_t>(oy));
    ImageBase* background = nullptr;
    layer->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (background == nullptr) return;
    if (!workImageMode_) {
        if (layer->SetBackgroundOffset(x, y)) layer->InvalidateAll();
        return;
    }
    ImageSurface* work = layer->GetWorkImage();
    if (work == nullptr) return;
    const uint32_t colour = layer->GetBackgroundPixel();
    const int32_t ww = work->GetWidth(), wh = work->GetHeight();
    const int32_t bw = background->GetWidth(), bh = background->GetHeight();
    // No part of the background falls inside the work image, so it is filled whole. The 64-bit
    // negation holds even for the lowest x or y.
    if (-static_cast<int64_t>(x) >= ww || -static_cast<int64_t>(y) >= wh || x >= bw || y >= bh) {
        work->FillArgbRect(colour, nullptr);
        layer->InvalidateAll();
        return;
    }
    const int32_t dx = std::max(-x, 0), dy = std::max(-y, 0);  // both below the work size here
    // A negative x leaves a gap on the left, a positive one cuts columns off the picture. With x =
    // 15 and both widths 800, columns 15 to 799 land at 0 and the strip from 785 on is filled.
    const Rect source{std::max(x, 0), std::max(y, 0), bw, bh};
    work->Blt(background, dx, dy, &source, 0);
    const int32_t right = std::min(ww, dx + source.Width());  // the copied picture's columns
    if (dx > 0) {
        const Rect strip{0, 0, dx, wh};
        work->FillArgbRect(colour, &strip);
    } else if (bw - x < ww) {
        const Rect strip{bw - x, 0, ww, wh};
        work->FillArgbRect(colour, &strip);
    }
    if (dy > 0) {
        // Kept to the copied columns, because the side strips already run the full height.
        const Rect strip{dx, 0, right, dy};
        work->FillArgbRect(colour, &strip);
    } else if (bh - y < wh) {
        const Rect strip{dx, bh - y, right, wh};
        work->FillArgbRect(colour, &strip);
    }
    layer->InvalidateAll();
}

void QuakeScreenEffect::Finish() { Restore(); }

void QuakeScreenEffect::Restore() {
    for (int i = 0; i < 2; ++i) {
        if (!shake_[i] || layers_[i] == nullptr) continue;
        if (workImageMode_) {
            layers_[i]->FreeWorkImage();
            layers_[i]->InvalidateAll();
        }
    }
    // Cleared between the two passes, so that a second Restore frees no work image again and only
    // sets the same offsets.
    workImageMode_ = false;
    for (int i = 0; i < 2; ++i) {
        if (!shake_[i] || layers_[i] == nullptr) continue;
        ImageBase* background = nullptr;
        layers_[i]->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (background != nullptr && layers_[i]->SetBackgroundOffset(baseX_[i], baseY_[i])) layers_[i]->InvalidateAll();
    }
}

}  // namespace pmk
