#pragma once
// "sp_loop": scrolls an image endlessly through a fixed window like a moving
// belt. Sprite 0 shows the window; sprite 1 carries the part that wraps
// around from the image's start. Also the strip worker of the animated parts,
// which set it up with their own image and drive its Update themselves.
#include <cstdint>

#include "effects/base/EffectNames.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "resources/EffectObject.h"

namespace pmk {

class Layer;

class SpLoopEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    SpLoopEffect() = default;
    // The sprites leave their draw list with the effect.
    ~SpLoopEffect() override = default;

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    // -1 after the last pass (or the pass a stop arrived in); 5 without an image.
    int Update(uint32_t now) override;
    void Finish() override {}
    const char* GetName() const override { return kSpLoopName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // target: a Canvas. {file, x, y, window length (<= 0 whole), opacity,
    // priority, mode, period ms (0 as 1), passes (<= 0 endless), boost}: 0;
    // 1 no list or target; 2 the image would not load; 3 the strip was
    // refused or the canvas has no layer; 4 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: end with the current pass; {1, show}; {2, x, y}; {3, opacity}.
    // 1 without an image, else 0.
    int CommandV(const ArgWord* args) override;

    // Modes: 0 left, 1 right, 2 up, 3 or more down. 0; 1 no layer or image;
    // 2 the window is longer than the image along the scroll.
    int SetupStrip(Layer* layer, ImageSurface* image, int32_t x, int32_t y, int32_t windowLength, uint8_t opacity,
                   uint32_t priority, uint8_t mode, uint32_t period, int32_t passes);
    void ShowOffset(int32_t offset, bool force = false);

    const Sprite& SpriteAt(int i) const { return sprites_[i]; }

private:
    bool Horizontal() const { return mode_ < 2; }

    ImageSurface* image_ = nullptr;
    ImageSurface ownImage_;
    Sprite sprites_[2];
    int32_t x_ = 0, y_ = 0;
    int32_t window_ = 0;
    uint8_t mode_ = 0;
    uint32_t period_ = 1;
    int32_t passes_ = 0;
    bool started_ = false;
    uint32_t passStart_ = 0;
    int32_t imageLength_ = 0;
    int32_t offset_ = 0;
    bool stop_ = false;
    bool visible_ = false;
};

}  // namespace pmk
