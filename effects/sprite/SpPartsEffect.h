#pragma once
// "sp_parts": animates the small parts of a picture (eyes, mouth, a strip
// scrolling through a window) from a parts table. Keyed parts move along
// keys read from the table, strip parts scroll; the parts live in the scene
// layer, or are painted into the layer's background image every tick
// (background copy). During a scene change each part may show on the next
// scene's canvas too, its second sprite mirroring the first. The effect ends
// when no part animates any more, and its parts go with it.
#include <cstdint>
#include <memory>
#include <vector>

#include "display/scene/Sprite.h"
#include "effects/base/EffectNames.h"
#include "effects/motion/MotionPath.h"
#include "effects/sprite/SpLoopEffect.h"
#include "effects/sprite/SpPartMotionEffect.h"
#include "framework/core/Rect.h"
#include "graphics/ImageSurface.h"
#include "resources/EffectObject.h"

namespace pmk {

class Canvas;
class Layer;

// One part of a table. The image is declared first so it outlives the sprites
// and strips that show it.
struct SpPartRecord {
    ImageSurface image;
    Sprite spriteA;
    Sprite spriteB;
    int32_t recordCount = 0;  // -1 for a strip part
    std::unique_ptr<MotionKey[]> keys;
    int32_t positionKeys = 0;
    bool spline = false;
    double largestZoom = 1.0;
    bool zoomUsed = false;
    bool rotationUsed = false;
    bool sync = true;  // B follows A, and show/hide commands reach the part
    std::unique_ptr<SpLoopEffect> stripA;
    std::unique_ptr<SpLoopEffect> stripB;
};

class SpPartsEffect : public EffectObject {
public:
    // Part states.
    static constexpr uint8_t kEnded = 0;
    static constexpr uint8_t kAnimating = 1;
    static constexpr uint8_t kPlaced = 2;
    static constexpr uint8_t kStrip = 3;

    static EffectObject* Create(int32_t index);
    SpPartsEffect();
    ~SpPartsEffect() override;

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    // 1 once nothing runs any more.
    int Update(uint32_t now) override;
    void Finish() override { ReleaseParts(); }
    const char* GetName() const override { return kSpPartsName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // target: a Canvas. {table, x, y, base priority, looping, scale (double,
    // two words), boost, background copy, on the next scene too, visible A,
    // visible B}: 0 running; 1 no list, target or table; 2 no next scene or
    // it has no layer; 3 the table did not load; 4 a part's keys were
    // refused; 5 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: parts stop looping. {1, on target, on other}: visibility after the
    // canvases exchanged roles; 1 no parts, 2 no second canvas. {2, index,
    // show}: one part; 1 for an index outside. Others 1.
    int CommandV(const ArgWord* args) override;

    // Reads a parts table (codes as below), replacing the current parts.
    // 0; 1 no layer A; 2 the table did not open; 3 an image did not load or
    // scale, a strip refused, or an image path is too long; 4 a record line
    // before any part; 5 a key before any part; 6 no part; 7 a keyed part
    // without keys; 8 "t" or "r" without its numbers; 9 "t" of 0 ms; 10 a
    // record line before a part's first key; -1 out of memory. On failure
    // nothing stays and *failedLine (when given) holds the line reached.
    int LoadParts(const char* fileName, Layer* layerA, int32_t x, int32_t y, uint32_t basePriority, bool looping,
                  double scale, Layer* layerB, int32_t* failedLine);
    void ReleaseParts();

    int32_t PartCount() const { return static_cast<int32_t>(parts_.size()); }
    const SpPartRecord& Part(int32_t i) const { return *parts_[static_cast<size_t>(i)]; }
    uint8_t State(int32_t i) const { return states_[static_cast<size_t>(i)]; }
    bool VisibleA() const { return visibleA_; }
    bool VisibleB() const { return visibleB_; }
    void SetVisibility(bool a, bool b) {
        visibleA_ = a;
        visibleB_ = b;
    }

private:
    void CopyToBackground(Layer* privateLayer, Layer* realLayer);
    Layer* LayerOfFirstPart() const;

    Canvas* canvas_ = nullptr;
    Canvas* secondCanvas_ = nullptr;
    std::vector<std::unique_ptr<SpPartRecord>> parts_;
    std::unique_ptr<SpPartMotionEffect[]> workers_;
    std::vector<uint8_t> states_;
    bool visibleA_ = true;
    bool visibleB_ = true;
    std::unique_ptr<Layer> privateA_;
    Layer* realA_ = nullptr;
    std::unique_ptr<Layer> privateB_;
    Layer* realB_ = nullptr;
    Rect fullRect_;
};

}  // namespace pmk
