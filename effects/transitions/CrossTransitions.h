#pragma once
// The fades whose progress runs 0..255 over the duration: "cross" mixes the
// two pictures, "rule" reveals the next one where an 8-bit rule image is
// darker than the progress, "addsub" washes a picture to or from white or
// black. All three end after the frame drawn at 255.
#include <cstdint>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

class ImageBase;

class CrossTransition : public TimedTransition {
public:
    int GetKind() const override { return kTransitionBanded; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return progress_ == 255 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused).
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    uint8_t Progress() const { return progress_; }

protected:
    uint8_t progress_ = 0;
};

class RuleTransition : public CrossTransition {
public:
    const char* GetName() const override;
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused), the 8-bit rule image, the soft edge.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

private:
    const ImageBase* rule_ = nullptr;
    int32_t soft_ = 0;
};

class AddSubTransition : public CrossTransition {
public:
    const char* GetName() const override;
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (0 refused), mode: bit 0 the next picture, above 1 subtracts.
    int SetupV(Canvas* canvas, const ArgWord* args) override;

private:
    uint8_t mode_ = 0;
};

TransitionObject* MakeCrossTransition(int32_t);
TransitionObject* MakeRuleTransition(int32_t);
TransitionObject* MakeAddSubTransition(int32_t);

}  // namespace pmk
