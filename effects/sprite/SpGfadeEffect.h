#pragma once
// "sp_gfade": reveals a sprite by growing its visible part from one side to
// the other, optionally with a soft edge: a band next to the moving edge has
// its alpha scaled down by a ramp, so the picture fades in across the band.
// The alpha it scales is saved and put back, so the image ends as it began.
#include <cstdint>

#include "display/scene/DrawableRef.h"
#include "effects/base/EffectNames.h"
#include "framework/core/Rect.h"
#include "graphics/GradientTable.h"
#include "graphics/ImageSurface.h"
#include "resources/EffectObject.h"

namespace pmk {

class Sprite;

class SpGfadeEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    // 1 once the duration has passed (after Stop), else 0.
    int Update(uint32_t now) override;
    void Finish() override { Stop(); }
    const char* GetName() const override { return kSpGfadeName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // {sprite, duration ms (0: shown whole at once), mode (0 left to right, 1
    // right to left, 2 top to bottom, 3 bottom to top; above 3 as 3), edge
    // width (0 hard), easing exponent text or null}: 0 running; 1 no list, no
    // sprite, not a sprite, or its image is not 32-bit; -1 duration 0 (shown,
    // not listed); 3 the save image or the ramp failed (an edge of 1 too);
    // 5 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // The sprite whole, where it stood, with its image's alpha as before.
    void Stop();

    // The reveal at eased time e (0 .. duration).
    void ShowProgress(uint32_t e);

private:
    Sprite* Target() const;
    ImageSurface* TargetImage() const;
    void RestoreAlpha();

    DrawableRef sprite_;
    uint32_t duration_ = 0;
    uint8_t mode_ = 0;
    uint16_t edge_ = 0;
    double exponent_ = 0.0;
    GradientTable ramp_;
    ImageSurface save_;
    Rect start_;
    int32_t startX_ = 0, startY_ = 0;
    int32_t extent_ = 0;
    int32_t travel_ = 0;
    int32_t lastProgress_ = 0;
    Rect saved_;  // the area of the sprite's image whose alpha save_ holds; empty: none
    uint32_t startTick_ = 0;
    bool started_ = false;
    bool shown_ = false;
};

}  // namespace pmk
