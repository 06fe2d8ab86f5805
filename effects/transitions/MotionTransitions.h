#pragma once
// The transitions the script host registers besides addsub and ripple:
// "quake" shakes the current picture by a sine swing or random jolts;
// "zoomflip" squeezes or zooms the current picture away and the next one in;
// "rotcenter" spins the next picture in from the centre (or the current one
// away); "hblur" blurs horizontally through the change, or cross-fades
// through a blur. Horizontal blurs run on running sums, so their cost does
// not grow with the radius.
#include <cstdint>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

struct SubtractiveRandomState;

// The generator quake draws its jolts from; handed over when the host
// registers its transitions. Null until then, and quake refuses with 5.
extern SubtractiveRandomState* gQuakeTransitionRandom;

class QuakeTransition : public TransitionObject {
public:
    int GetKind() const override { return kTransitionSingle; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return state_ == 2 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Swing count (or cycle length without a duration); x amplitude; y
    // amplitude; duration (0 = without end); end factor text; fill borders.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t OffsetX() const { return offsetX_; }
    int32_t OffsetY() const { return offsetY_; }

private:
    uint32_t duration_ = 0;
    int32_t swing_ = 0;
    double amplitudeX_ = 0;
    double amplitudeY_ = 0;
    double endFactor_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    uint32_t start_ = 0;
    uint8_t state_ = 0;
    bool sign_ = false;
    bool fillBorders_ = false;
};

class ZoomFlipTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == end_ ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); mode 0..6; stretch filter.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }
    int32_t EndValue() const { return end_; }

private:
    int32_t progress_ = 0;
    int32_t end_ = 0;
    uint8_t mode_ = 0;
    uint8_t filter_ = 0;
    int32_t lastDrawn_ = -1;
};

class RotCenterTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == 512 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); mode (0 spin in, 1 spin out, 2 spin in with trails); filter.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }

private:
    int32_t progress_ = 0;
    uint8_t mode_ = 0;
    uint8_t filter_ = 0;
    int32_t lastDrawn_ = -1;
};

class HBlurTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == end_ ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); fading; largest radius (0 as 1, above 127 as 127).
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }
    int32_t EndValue() const { return end_; }
    int32_t Radius() const { return radius_; }

private:
    int32_t progress_ = 0;
    int32_t end_ = 0;
    bool fading_ = false;
    int32_t radius_ = 1;
};

TransitionObject* MakeQuakeTransition(int32_t);
TransitionObject* MakeZoomFlipTransition(int32_t);
TransitionObject* MakeRotCenterTransition(int32_t);
TransitionObject* MakeHBlurTransition(int32_t);

}  // namespace pmk
