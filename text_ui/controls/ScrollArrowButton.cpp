/*
 * Runs the mouse handling and the triangle drawing of a scroll bar's end arrow. A press clicks at
 * once and arms a repeat, and each click steps the bar before the push button's own click runs.
 * Nothing here schedules the repeat, so it advances only while OnMouseButton keeps being called
 * during the hold.
 */
#include "text_ui/controls/ScrollArrowButton.h"

#include "framework/core/TimerResolution.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/ImageControlBase.h"

namespace pmk {

bool ScrollArrowButton::OnMouseButton(int32_t, int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    const uint32_t now = NowMs();
    if (state_ == kButtonHover && mouse->IsPressed(0)) {
        SetState(kButtonPressed);
        keyTimer_.Clear();
        Click();
        repeatPending_ = true;
        repeatAt_ = now + ImageControlBase::kFirstRepeatMs;
        return true;
    }
    if (state_ == kButtonPressed) {
        if (mouse->IsDown(0)) {
            if (repeatPending_ && TickReached(now, repeatAt_)) {
                Click();
                // Counted from now rather than from the old due time, so a late call gives one
                // click instead of a burst.
                repeatAt_ = now + ImageControlBase::kRepeatMs;
            }
        } else {
            repeatPending_ = false;
            SetState(kButtonHover);
        }
        return true;
    }
    return false;
}

bool ScrollArrowButton::Click() {
    // Directions 1 and 3 step forward, 0 and 2 step back.
    if (bar_) bar_->StepBy(direction_ == 1 || direction_ == 3);
    return PushButtonControl::Click();
}

void ScrollArrowButton::DrawCaption(ImageSurface* surface, const Rect& rect, bool disabled) {
    if (!disabled) {
        DrawArrow(surface, rect, direction_, arrowColor_);
        return;
    }
    // The white copy, one pixel down and right, is drawn first so the grey arrow covers all but
    // its edge.
    Rect shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    DrawArrow(surface, shadow, direction_, 0xFFFFFF);
    DrawArrow(surface, rect, direction_, 0x808080);
}

void ScrollArrowButton::DrawArrow(ImageSurface* surface, const Rect& rect, uint8_t direction, uint32_t colour) {
    if (!surface) return;
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    const bool vertical = direction <= 1;
    const int32_t length = vertical ? h : w;  // rows for up and down, columns for left and right
    const int32_t n = length / 3;
    // Length 16 gives n 5 and r 6: an up arrow fills rows 5 to 10, widening from 1 to 11 pixels.
    const int32_t r = n + (length % 3 ? 1 : 0);
    const int32_t apex = vertical ? rect.left + ((w - 1) >> 1) : rect.top + ((h - 1) >> 1);
    for (int32_t i = 0; i < r; ++i) {
        bool towardsStart = direction == 0 || direction == 2;  // apex on top or on the left
        int32_t along = (vertical ? rect.top : rect.left) + n + (towardsStart ? i : r - 1 - i);
        Rect line = vertical ? Rect{apex - i, along, apex + i + 1, along + 1} : Rect{along, apex - i, along + 1, apex + i + 1};
        surface->FillArgbRect(colour, &line);
    }
}

}  // namespace pmk
