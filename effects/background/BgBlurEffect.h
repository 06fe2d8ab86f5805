#pragma once
// "bg_blur": zooms and turns a layer's background about a fixed point, or
// along a path of (x, y, zoom) points, drawing each frame into the layer's
// work image (or its background) over the previous one at an opacity, so
// that the motion can leave trails.
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/background/ZoomView.h"
#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class ImageBase;
class ImageSurface;
class Layer;

class BgBlurEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    BgBlurEffect();
    ~BgBlurEffect() override;

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override;
    const char* GetName() const override { return kBgBlurName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // Path form {point text, smooth, T0..T9} or numeric form {null, centre x,
    // centre y, start zoom text, start turns text, end zoom text, end turns
    // text, T0..T9}; T0 duration, T1 opacity, T2 easing text, T3 source file,
    // T4 and T5 the library's operations 16 and 14 on the source, T6 draw into
    // the background itself, T7 filter, T8 first delay, T9 keep the end view.
    // 0; 1 no trigonometric tables; 2 no list or layer; 3 fewer than two
    // points; 4 the file cannot be loaded; 5 no background; 6 no copy; 7 no
    // background to draw into; 8 no work image or the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;

    // Where the blur ends: centre, zoom and angle in turns.
    struct EndView {
        int32_t x, y;
        double zoom, turns;
    };
    EndView GetEndView() const { return {centreX_, centreY_, endZoom_, endTurns_}; }

private:
    enum class Route : uint8_t { kZoom, kRotateZoom, kPathLinear, kPathSpline };

    void Draw(double p);
    void RenderRotateZoom(double p);
    void RenderPath(double p, bool spline);
    void RenderZoomAt(int32_t x, int32_t y, double z);
    void PrepareSpline();
    void ApplyEndView();
    ImageSurface* DrawTarget() const;
    void ResetCache();

    Layer* layer_ = nullptr;
    std::unique_ptr<ImageSurface> own_;
    const ImageBase* source_ = nullptr;
    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    double startZoom_ = 1.0;
    int32_t startAngle_ = 0;
    double endZoom_ = 1.0;
    int32_t endAngle_ = 0;
    std::vector<ZoomPoint> points_;
    std::vector<double> splineX_;
    std::vector<double> splineY_;
    uint32_t duration_ = 0;
    uint8_t opacity_ = 255;
    double easing_ = 0.0;
    bool intoBackground_ = false;
    uint8_t filter_ = 0;
    bool started_ = false;
    uint32_t startTick_ = 0;
    bool keepEndView_ = false;
    double endTurns_ = 0.0;
    int32_t lastAngleOrX_ = 2147483647;
    int32_t lastY_ = 0;
    double lastZoom_ = 0.0;
    Route route_ = Route::kZoom;
};

}  // namespace pmk
