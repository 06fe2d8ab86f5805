#pragma once
// "wave": a cross-fade while every row is pushed sideways by a sine wave that
// swells to half time and dies away; the uncovered strips take a colour that
// shifts from colour 1 to colour 2 with the fade.
#include <cstdint>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

class WaveTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionBanded; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return opacity_ == 255 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 and 1 raised to 2); mode 0..3; amplitude; row step; colour 1; colour 2.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t CurrentAmplitude() const { return currentAmplitude_; }
    int32_t Opacity() const { return opacity_; }
    uint32_t FillColour() const { return fill_; }

private:
    void Compute(uint32_t elapsed);

    uint32_t half_ = 0;
    int32_t screenHeight_ = 0;
    int32_t mode_ = 0;
    int32_t amplitude_ = 0;
    int32_t rowStep_ = 0;
    uint32_t colour1_ = 0;
    uint32_t colour2_ = 0;
    int32_t currentAmplitude_ = 0;
    int32_t currentRowStep_ = 0;
    int32_t phaseBase_ = 0;
    uint32_t clamped_ = 0;
    int32_t opacity_ = 0;
    uint32_t fill_ = 0;
};

TransitionObject* MakeWaveTransition(int32_t);

}  // namespace pmk
