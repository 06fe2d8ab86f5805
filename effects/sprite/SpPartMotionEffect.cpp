/*
 * Starts one picture part on a ready-made key array by handing the keys to the path and the path
 * to the playback, then preparing the sprite's work image and first rotation.
 */
#include "effects/sprite/SpPartMotionEffect.h"

#include "effects/base/EffectArgs.h"

namespace pmk {

int SpPartMotionEffect::SetupFromKeys(Sprite* sprite, uint32_t segmentMs, bool looping,
                                      std::unique_ptr<MotionKey[]> keys, int32_t count, int32_t splinePoints,
                                      bool spline) {
    if (sprite == nullptr || sprite->GetKind() != Drawable::kSprite || segmentMs == 0) return 1;
    // Read before SetKeys and written back after it, so what SetTransformUse was given still holds
    // once the keys are in.
    const bool zoomUsed = path_.ZoomUsed(), rotationUsed = path_.RotationUsed();
    const double largestZoom = path_.LargestZoom();
    if (path_.SetKeys(std::move(keys), count, splinePoints, spline) != 0) return 2;
    path_.SetTransformUse(zoomUsed, rotationUsed, largestZoom);
    path_.SetLastPositionKey(-1);
    target_.Reset(sprite);
    // The playback's walk is bounded: a loop with no key ahead ends.
    playback_.Start(&path_, segmentMs, looping);
    // Both globals are read once here, so the caller sets them before this call.
    frontPriority_ = gPathFrontPriority;
    backPriority_ = gPathBackPriority;
    if (rotationUsed) {
        sprite->ReserveRotationImage(largestZoom);
    } else if (zoomUsed) {
        sprite->PrepareWorkImage(SaturateToInt32(sprite->GetWidth() * largestZoom),
                                 SaturateToInt32(sprite->GetHeight() * largestZoom));
    }
    transformActive_ = rotationUsed || zoomUsed;
    if (transformActive_) {
        const MotionKey& first = path_.Key(0);
        // Angles are in turns and SetRotation gets 512 per turn: 0.25 becomes 128.
        sprite->SetRotation(SaturateToInt32(first.angle * 512.0), first.zoom);
    }
    return 0;
}

}  // namespace pmk
