/*
 * Moves the system cursor towards a target in steps driven by the task list. Start records the
 * path in screen coordinates and registers the task, Update places the cursor by eased time, and
 * Finish settles a glide that is killed early according to its mode.
 */
#include "framework/input/CursorMoveAction.h"

#include <cmath>

#include "platform/win/Cursor.h"

namespace pmk {

int CursorMoveAction::Start(TimerTaskList* list, LogicalMousePosition* app, int32_t x, int32_t y, uint32_t duration,
                            double exponent, uint8_t mode) {
    if (!list || !app) return 1;
    platform::POINT target{x, y};
    app->ClientToScreenPoint(&target);
    if (!app->GetHost()->IsActive()) {
        if (mode == 2) platform::SetCursorPos(target.x, target.y);
        return -1;
    }
    // Must come before the cursor is read: the Finish of the old glide may move the cursor to its
    // own target.
    list->KillByType(kTypeCursorGlide);
    int cx = 0;
    int cy = 0;
    platform::GetCursorPos(&cx, &cy);
    startX_ = cx;
    startY_ = cy;
    dx_ = target.x - cx;
    dy_ = target.y - cy;
    duration_ = duration;
    exponent_ = exponent;
    app_ = app;
    mode_ = mode;
    state_ = 0;
    return list->Add(this, 0, 0, 0) != 0 ? 2 : 0;
}

uint32_t CursorMoveAction::Ease(uint32_t e, uint32_t d, double exponent) {
    if (d == 0) return 0;
    if (e >= d) return d;
    if (exponent == 0.0 || !std::isfinite(exponent)) return e;
    double t = static_cast<double>(e) / d;
    // Halfway through 1000 ms, exponent 2 gives 250 and exponent -2 gives 750.
    double eased = exponent < 0 ? (1.0 - std::pow(1.0 - t, -exponent)) * d : std::pow(t, exponent) * d;
    // Written as a negation so that NaN also ends up as 0.
    if (!(eased >= 0.0)) return 0;
    if (eased >= d) return d;
    return static_cast<uint32_t>(eased);
}

int CursorMoveAction::Update(uint32_t now) {
    if (state_ == 0) {
        // The clock starts at the first update, so a delay before it does not shorten the glide.
        startTick_ = now;
        state_ = 1;
    }
    uint32_t e = now - startTick_;
    if (e > duration_) e = duration_;
    uint32_t eased = Ease(e, duration_, exponent_);
    if (!AppActive() && mode_ != 2) return 1;
    // A zero duration would divide by zero: it jumps to the target and finishes.
    int64_t ox = duration_ ? static_cast<int64_t>(dx_) * eased / duration_ : dx_;
    int64_t oy = duration_ ? static_cast<int64_t>(dy_) * eased / duration_ : dy_;
    platform::SetCursorPos(static_cast<int>(startX_ + ox), static_cast<int>(startY_ + oy));
    if (eased == duration_) {
        state_ = 2;
        return 1;
    }
    return 0;
}

void CursorMoveAction::Finish() {
    // A glide that completed in Update must not move the cursor again.
    if (state_ == 2) return;
    state_ = 2;
    if (mode_ == 0) return;
    if (mode_ == 1 && !AppActive()) return;
    platform::SetCursorPos(startX_ + dx_, startY_ + dy_);
}

}  // namespace pmk
