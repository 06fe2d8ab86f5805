#pragma once
// A display object an animation player draws into and tells about changes:
// the player takes the picture the object draws as its target. Display
// objects implement it; it sits here so that the player can use it.
#include <cstdint>

namespace pmk {

class ImageSurface;

class AnimationListener {
public:
    virtual ~AnimationListener() = default;
    // The picture the object draws; null when it has none.
    virtual ImageSurface* GetAnimationTarget() = 0;
    // A frame was drawn into (left, top, right, bottom) of that picture.
    virtual void InvalidateAnimationRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {}
};

}  // namespace pmk
