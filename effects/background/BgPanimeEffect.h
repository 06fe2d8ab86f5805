#pragma once
// "bg_panime": moves a layer's background along a motion text, by its
// offset or through the layer's work image (the uncovered margins filled
// with the background colour), optionally moving a snapshot of the whole
// layer as it looked at set-up instead. However it ends, the background
// stands at the last position key and the layer gets its own background
// and drawables back.
#include <cstdint>
#include <memory>

#include "effects/motion/MotionPath.h"
#include "effects/motion/MotionPlayback.h"
#include "display/scene/Layer.h"
#include "graphics/ImageSurface.h"
#include "resources/EffectObject.h"

namespace pmk {

inline constexpr char kBgPanimeName[] = "bg_panime";

class BgPanimeEffect : public EffectObject {
public:
    // Word 2's value for plain offset mode, which also clears words 3 to 5.
    static constexpr int32_t kPlainOffset = 0xFFFF;

    static EffectObject* Create(int32_t index);
    ~BgPanimeEffect() override;

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    int Update(uint32_t now) override;
    void Finish() override { Stop(); }
    const char* GetName() const override { return kBgPanimeName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {text, ms per segment, work image, snapshot, with overlay, looping,
    // boost}: 0 running; 1 no list or layer; 2 the text did not parse (or it
    // loops without a position key) or the list refused; 3 no snapshot image;
    // 4 the snapshot did not render; 5 no work image; -1 duration 0, the end
    // position applied at once.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {out x, out y}: the last key's offset; 1 never set up, 2 no position key.
    int QueryV(const ArgWord* args) override;

    void Stop();
    void ApplySegment(const MotionKey& b, double t);

private:
    enum : uint8_t { kWorkImage = 1, kSnapshot = 2 };
    // Gives the layer back its own picture, drawables and view.
    void UndoPicture();
    void DrawThroughWorkImage(int32_t x, int32_t y);

    MotionPath path_;
    MotionPlayback playback_;
    LayerRef layer_;  // a layer destroyed under the effect ends it
    std::unique_ptr<ImageSurface> snapshot_;
    uint8_t mode_ = 0;
    ImageBase* savedBackground_ = nullptr;
    bool hasSavedBackground_ = false;
    bool withOverlay_ = false;
};

// {image object, text, out x, out y}: puts the layer of an image object of
// kinds 7 to 10 at the text's end position at once; -1 for any other
// object, else EvaluateMotionPath's refusal.
int SetLayerPathEnd(const ArgWord* args);
int SetLayerPathEndVa(ArgWord first, ...);

}  // namespace pmk
