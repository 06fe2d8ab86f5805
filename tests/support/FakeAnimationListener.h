#pragma once
// A display object for animation players: it draws the picture a test gives
// it (or none) and counts how often a player asked for it.
#include "graphics/AnimationListener.h"

namespace pmk::testsupport {

class FakeAnimationListener : public AnimationListener {
public:
    explicit FakeAnimationListener(ImageSurface* picture = nullptr) : picture(picture) {}

    ImageSurface* picture;
    int asks = 0;

    ImageSurface* GetAnimationTarget() override {
        ++asks;
        return picture;
    }
};

}  // namespace pmk::testsupport
