#pragma once
// "scroll": the pictures slide across the screen in one of four directions,
// the next sliding in, the current sliding out, or both pushed together,
// optionally fading the moving one; eased by an exponent.
#include <cstdint>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

class ScrollTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionBanded; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return position_ == distance_ ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); direction (0 right, 1 down, 2 left, else up);
    // mode (0 slide in, 1 slide out, 2 push, 3 and 4 as 0 and 1 faded, above as 3);
    // easing exponent text (null = linear).
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Position() const { return position_; }
    int32_t Distance() const { return distance_; }
    uint8_t Direction() const { return direction_; }
    uint8_t Opacity() const { return opacity_; }

private:
    int32_t position_ = 0;
    int32_t distance_ = 0;
    uint8_t direction_ = 0;
    uint8_t mode_ = 0;
    bool faded_ = false;
    uint8_t opacity_ = 0;
    double exponent_ = 0.0;
};

TransitionObject* MakeScrollTransition(int32_t);

}  // namespace pmk
