#pragma once
// "bg_cross": blends a layer's background back and forth with the next
// scene's background.
#include <cstdint>
#include <memory>

#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class ImageBase;
class ImageSurface;
class Layer;

class BgCrossEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    BgCrossEffect();
    ~BgCrossEffect() override;

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override;
    const char* GetName() const override { return kBgCrossName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {period ms of one back-and-forth, cycles (<= 0 endless), copy mode (0
    // none, 1 freeze the other background, 2 freeze the drawn one), draw into
    // the next scene's layer, boost}: 0; 1 no list, layer or background;
    // 3 no next scene background, or the list refused; 4 sizes differ;
    // 5 no work image or copy.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // Any call: ends at the end of the current period. 0.
    int CommandV(const ArgWord* args) override;
    void Render(uint32_t t);

private:
    Layer* drawn_ = nullptr;
    Layer* other_ = nullptr;
    std::unique_ptr<ImageSurface> own_;
    const ImageBase* drawnBackground_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t period_ = 1;
    int32_t cyclesLeft_ = 0;
    bool started_ = false;
    uint32_t startTick_ = 0;
    int32_t lastLevel_ = -1;
    bool stopRequested_ = false;
    uint8_t copyMode_ = 0;
};

}  // namespace pmk
