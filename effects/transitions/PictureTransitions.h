#pragma once
// Transitions drawn whole or on the current picture alone: "mosaic" coarsens
// the current picture into blocks until half time, then refines the next one;
// "rotaxis" turns the current picture edge-on about a middle axis and the next
// one back to flat; "trans" lays the next picture over through a drawing
// pattern; "tone" tints the picture toward a colour or back from it.
#include <cstdint>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

class MosaicTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == end_ ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); anchor (0 centred, 1..4 the corners, above 4 = 0);
    // largest block (1 when 0 or less); keep aspect.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }
    int32_t EndValue() const { return end_; }

private:
    int32_t progress_ = 0;
    int32_t end_ = 0;
    uint8_t anchor_ = 0;
    bool keepAspect_ = false;
};

class RotAxisTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == 256 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); axis mode (0, 1 vertical; 2, 3 horizontal).
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }

private:
    int32_t progress_ = 0;
    uint8_t axis_ = 0;
};

class TransTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == (reverse_ ? 0 : 256) ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); pattern index; reverse.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }

private:
    int32_t progress_ = 0;
    uint8_t pattern_ = 0;
    bool reverse_ = false;
};

class ToneTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionSingle; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == (reverse_ ? 0 : 255) ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused); colour 0xAARRGGBB; reverse.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t Progress() const { return progress_; }

private:
    uint8_t progress_ = 0;
    bool reverse_ = false;
    uint32_t colour_ = 0;
};

// Off: tone copies the picture and blends the colour over the copy, the
// reference its one-pass tint is tested against.
extern bool gToneOnePass;

TransitionObject* MakeMosaicTransition(int32_t);
TransitionObject* MakeRotAxisTransition(int32_t);
TransitionObject* MakeTransTransition(int32_t);
TransitionObject* MakeToneTransition(int32_t);

}  // namespace pmk
