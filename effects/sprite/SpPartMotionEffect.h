#pragma once
// The path player of one keyed picture part: sp_panime's machinery on keys
// read from a parts table instead of a motion text. Created and driven only
// by the parts effect, never listed with a task list.
#include <cstdint>
#include <memory>

#include "effects/sprite/SpPanimeEffect.h"

namespace pmk {

class SpPartMotionEffect : public SpPanimeEffect {
public:
    // Which transforms the keys use and the largest zoom, set before the keys.
    void SetTransformUse(bool zoomUsed, bool rotationUsed, double largestZoom) {
        path_.SetTransformUse(zoomUsed, rotationUsed, largestZoom);
    }
    // Takes the keys: 0; 1 no sprite or duration 0; 2 the path refused them
    // (the keys are then dropped). The path keeps no last key, so ending
    // leaves the sprite where its motion stopped.
    virtual int SetupFromKeys(Sprite* sprite, uint32_t segmentMs, bool looping, std::unique_ptr<MotionKey[]> keys,
                              int32_t count, int32_t splinePoints, bool spline);
};

}  // namespace pmk
