#pragma once
// "quake": shakes the background of the current scene, the next scene or
// both, by a decaying sine swing or by random jolts.
#include <cstdint>

#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class Layer;

class QuakeScreenEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);

    int32_t GetTypeCode() const override { return kTypeScreenEffect; }
    int Update(uint32_t now) override;
    // Puts the shaken layers back where they were.
    void Finish() override;
    const char* GetName() const override { return kQuakeName; }
    uint8_t GetKind() const override { return kEffectScreen; }
    // {swing, amplitude x, amplitude y, duration ms (0 endless), end factor
    // text, work-image mode, shake current, shake next, boost}: 0; 1 a part
    // missing; 4 a work image could not be made; 5 no generator or the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: an endless quake stops at the end of its swing. 0.
    int CommandV(const ArgWord* args) override;

private:
    void Shake(int i, int32_t ox, int32_t oy);
    void Restore();

    Layer* layers_[2] = {};
    bool workImageMode_ = false;
    bool shake_[2] = {};
    uint32_t duration_ = 0;
    int32_t swing_ = 0;
    double amplitudeX_ = 0.0;
    double amplitudeY_ = 0.0;
    double endFactor_ = 0.0;
    int32_t baseX_[2] = {};
    int32_t baseY_[2] = {};
    uint32_t startTick_ = 0;
    bool firstUpdate_ = false;
    bool signToggle_ = false;
    uint8_t stopState_ = 0;
};

}  // namespace pmk
