#pragma once
// "noise": a flickering grain over the screen; ten times a second a
// different random stretch of the noise image "SYS\NOISE.OZG" is shown.
#include <cstdint>
#include <memory>

#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class Canvas;
class ImageSurface;
class Sprite;

class NoiseEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    NoiseEffect();
    // The sprites leave their draw lists.
    ~NoiseEffect() override;

    int32_t GetTypeCode() const override { return kTypeScreenEffect; }
    // Refreshes the grain; runs until killed.
    int Update(uint32_t now) override;
    // Hides the grain.
    void Finish() override;
    const char* GetName() const override { return kNoiseName; }
    uint8_t GetKind() const override { return kEffectScreen; }
    // {opacity, draw-list priority, show on the current scene, show on the
    // next}: 0; 1 no generator, list or target; 2 no next scene or layer;
    // 3 the noise image cannot be loaded or is empty; 4 the frame image cannot
    // be made; 5 anything else, or the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {show on the current scene, show on the next}, wherever the scenes
    // were exchanged to. 0.
    int CommandV(const ArgWord* args) override;
    void Refresh();

    const Sprite* SpriteAt(int i) const { return sprites_[i].get(); }

private:
    Canvas* canvas_ = nullptr;
    std::unique_ptr<ImageSurface> noise_;
    std::unique_ptr<ImageSurface> frame_;
    std::unique_ptr<Sprite> sprites_[2];
    bool show_[2] = {};
};

}  // namespace pmk
