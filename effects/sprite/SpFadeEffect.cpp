/*
 * Runs several opacity fades at once, each with an optional delay and move. SetupV sizes the table
 * and lists the effect, CommandV fills one entry through SetEntry, and Update steps the filled
 * entries until none is in progress. The running state is changed through SetRunning, which keeps
 * the priority boost in step with it. An entry counts as free once its sprite reference is empty.
 * EaseProgress shapes the movement here, while opacity runs linearly.
 */
#include "effects/sprite/SpFadeEffect.h"

#include <cmath>
#include <new>

#include "display/scene/Drawable.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

// Both curves keep 0 at 0 and 1 at 1, so a move starts and lands exactly. At u = 0.5 an exponent
// of 2 gives 0.25 and -2 gives 1 - 0.25 = 0.75.
double EaseProgress(double u, double exponent) {
    if (exponent < 0) return 1.0 - std::pow(1.0 - u, -exponent);
    if (exponent > 0) return std::pow(u, exponent);
    return u;
}

EffectObject* SpFadeEffect::Create(int32_t) { return new (std::nothrow) SpFadeEffect; }

SpFadeEffect::~SpFadeEffect() {
    // Balances the raise made by SetRunning when the effect dies in the middle of a fade; an idle
    // one has lowered already.
    if (running_ && boostAllowed_ && gLowerPriorityCallback) gLowerPriorityCallback();
}

int SpFadeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    const int64_t count = args ? ArgInt(args, 0) : 0;
    if (list == nullptr || count < 1) return 1;
    entries_.clear();
    try {
        entries_.resize(static_cast<size_t>(count));
    } catch (...) {
        return -1;
    }
    endFlag_ = ArgInt(args, 1) != 0;
    boostAllowed_ = ArgInt(args, 2) != 0 && BoostState() == kBoostAllowed && gRaisePriorityCallback != nullptr;
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    return 0;
}

int SpFadeEffect::CommandV(const ArgWord* args) {
    if (args == nullptr) return 1;
    const int32_t mode = ArgInt(args, 0);
    if (mode <= 0) {
        FinishAll();
        return 0;
    }
    const bool move = ArgInt(args, 5) != 0;
    return SetEntry(static_cast<uint32_t>(ArgInt(args, 1)), ArgDrawable(args, 2), mode == 1,
                    static_cast<uint32_t>(ArgInt(args, 3)), static_cast<uint32_t>(ArgInt(args, 4)), move,
                    ArgInt(args, 6), ArgInt(args, 7), move ? static_cast<double>(ArgInt(args, 8)) : 0.0);
}

int SpFadeEffect::SetEntry(uint32_t index, Drawable* sprite, bool fadeIn, uint32_t time, uint32_t delay, bool move,
                           int32_t toX, int32_t toY, double exponent) {
    if (index >= entries_.size() || sprite == nullptr) return 1;
    Entry& e = entries_[index];
    e.sprite.Reset(sprite);
    if (sprite->IsVisible()) {
        e.startAlpha = sprite->GetAlpha();
    } else {
        // A hidden sprite counts as fully transparent whatever opacity it holds. It is zeroed now
        // so that it does not flash up when Update shows it.
        e.startAlpha = 0;
        sprite->SetAlpha(0);
    }
    e.targetAlpha = fadeIn ? 255 : 0;
    const uint32_t distance = fadeIn ? 255u - e.startAlpha : e.startAlpha;
    // From opacity 55 a fade-in with time 1000 has 200 steps left and lasts 200 / 255 * 1000, cut
    // to 784.
    e.duration = static_cast<uint32_t>(distance * (1.0 / 255) * (time ? time : 1));
    e.delay = delay;
    e.startTick = 0;
    e.move = move;
    if (move) {
        e.fromX = sprite->GetX();
        e.fromY = sprite->GetY();
        e.toX = toX;
        e.toY = toY;
        e.exponent = exponent;
    }
    SetRunning(true);
    return 0;
}

int SpFadeEffect::Update(uint32_t now) {
    if (!running_) return 0;
    bool inProgress = false;
    for (Entry& e : entries_) {
        Drawable* sprite = e.sprite.Get();
        if (!sprite) continue;
        if (e.startTick == 0) {
            // Tick 0 is the "not started" mark; a clock at 0 starts at 1.
            e.startTick = now ? now : 1;
            if (e.delay == 0) sprite->SetVisible(1);
            inProgress = true;
            continue;
        }
        uint32_t d = now - e.startTick;
        if (e.delay != 0) {
            if (d <= e.delay) {
                inProgress = true;
                continue;
            }
            // The start moves to the end of the delay and the overshoot counts as fade time: with
            // a delay of 100 and d = 130 the fade is already 30 in. Clearing the delay keeps this
            // branch from running again.
            e.startTick += e.delay;
            d -= e.delay;
            e.delay = 0;
            sprite->SetVisible(1);
        }
        if (d > e.duration) d = e.duration;
        // A duration of 0 means there is nothing left to fade; u = 1 finishes the entry at once
        // and avoids dividing by zero.
        const double u = e.duration ? static_cast<double>(d) / e.duration : 1.0;
        sprite->SetAlpha(static_cast<uint8_t>(e.startAlpha + static_cast<int>((e.targetAlpha - e.startAlpha) * u)));
        if (e.move) {
            const double h = EaseProgress(u, e.exponent);
            sprite->SetPosition(e.fromX + static_cast<int32_t>((e.toX - e.fromX) * h),
                                e.fromY + static_cast<int32_t>((e.toY - e.fromY) * h));
        }
        if (d >= e.duration) {
            if (e.targetAlpha == 0) {
                sprite->SetVisible(0);
                // The opacity returns to 255 once the sprite is hidden, so that simply showing it
                // later shows it solid.
                sprite->SetAlpha(255);
            }
            e.sprite.Reset(nullptr);
        } else {
            inProgress = true;
        }
    }
    if (inProgress) return 0;
    SetRunning(false);
    // The end flag ends the effect when its last fade is done, not on its first tick.
    return endFlag_ ? 1 : 0;
}

void SpFadeEffect::FinishAll() {
    if (!running_) return;
    for (Entry& e : entries_) {
        Drawable* sprite = e.sprite.Get();
        if (!sprite) continue;
        sprite->SetAlpha(255);
        if (e.targetAlpha == 0) sprite->SetVisible(0);
        if (e.move) sprite->SetPosition(e.toX, e.toY);
        e.sprite.Reset(nullptr);
    }
    SetRunning(false);
}

void SpFadeEffect::SetRunning(bool running) {
    // Acting only on a change keeps the callbacks paired: a command given while other fades run
    // does not raise the priority a second time.
    if (running == running_) return;
    running_ = running;
    if (!boostAllowed_) return;
    if (running && gRaisePriorityCallback) gRaisePriorityCallback();
    if (!running && gLowerPriorityCallback) gLowerPriorityCallback();
}

}  // namespace pmk
