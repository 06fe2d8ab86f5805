#pragma once
// "bg_rot": moves a layer's background rotation (position, angle, zoom) to a
// target along an eased timeline.
#include <cstdint>

#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class Layer;

class BgRotEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override;
    const char* GetName() const override { return kBgRotName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {x, y, angle (512 steps), zoom text, easing text, duration ms}: 0; 1 no
    // list, layer or zoom 0; 2 no background; 3 the list refused; -1 duration 0.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;

private:
    struct State {
        int32_t x, y, angle;
        double zoom;
    };
    void Apply(const State& state);

    Layer* layer_ = nullptr;
    uint32_t duration_ = 0;
    double easing_ = 0.0;
    uint32_t startTick_ = 0;
    bool started_ = false;
    State start_{};
    State end_{};
};

}  // namespace pmk
