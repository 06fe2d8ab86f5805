#pragma once
// "bg_zoom": moves a layer's visible source rectangle from its current view
// to a view zoomed about a point, along an eased timeline.
#include <cstdint>

#include "effects/base/EffectNames.h"
#include "framework/core/Rect.h"
#include "resources/EffectObject.h"

namespace pmk {

class Layer;

class BgZoomEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override;
    const char* GetName() const override { return kBgZoomName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {centre x, centre y, zoom text, easing text, duration ms}: 0; 1 no list,
    // layer or zoom 0; 2 no view; 3 the list refused; -1 duration 0, ended at once.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {out x, out y, out w, out h}, each may be null: the end rectangle.
    int QueryV(const ArgWord* args) override;

private:
    struct View {
        int32_t x, y, w, h;
    };
    void Apply(const View& view);

    Layer* layer_ = nullptr;
    uint32_t duration_ = 0;
    double easing_ = 0.0;
    uint32_t startTick_ = 0;
    bool started_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    View start_{};
    View end_{};
};

}  // namespace pmk
