#pragma once
// "bg_loop": scrolls a layer's background endlessly through the layer,
// wrapping at the image's edge.
#include <cstdint>

#include "effects/background/LayerWindow.h"
#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class ImageSurface;
class Layer;

class BgLoopEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override;
    const char* GetName() const override { return kBgLoopName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {direction (0 right, 1 left, 2 down, 3 up), period ms, loops (<= 0
    // endless), boost}: 0; 1 no list, layer or background; 2 no work image;
    // 3 too narrow; 4 too low; 5 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: an endless loop ends at the end of its period. 0.
    int CommandV(const ArgWord* args) override;
    void Render(uint32_t t);

private:
    Layer* layer_ = nullptr;
    ImageSurface* work_ = nullptr;
    const ImageBase* background_ = nullptr;
    uint32_t serial_ = 0;  // the layer's picture serial with work_ and background_
    uint8_t direction_ = 0;
    uint32_t period_ = 1;
    int32_t loopsLeft_ = 0;
    bool started_ = false;
    uint32_t startTick_ = 0;
    uint32_t length_ = 0;
    int64_t lastPosition_ = -1;
    bool stopRequested_ = false;
};

}  // namespace pmk
