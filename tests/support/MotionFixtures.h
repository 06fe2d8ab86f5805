#pragma once
// Targets for motion paths: a 640 x 480 canvas whose layer holds a sprite
// showing a 100 x 200 picture with stored offsets (30, 40), a 50 x 60
// coloured rectangle, and a background. Needs the pixel-operation library
// installed (RecordingTvpgl) before the sprite binds its picture.
#include <cstdint>
#include <memory>

#include "display/scene/DrawList.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "tests/support/EffectFixtures.h"

namespace pmk::testsupport {

struct MotionScene {
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 480;
    static constexpr int32_t kSpriteW = 100;
    static constexpr int32_t kSpriteH = 200;
    static constexpr int32_t kOffsetX = 30;
    static constexpr int32_t kOffsetY = 40;

    MotionScene() {
        picture = MakeCoordinateImage(kSpriteW, kSpriteH);
        picture->SetOffsetX(kOffsetX);
        picture->SetOffsetY(kOffsetY);
        sprite.SetImage(picture.get(), nullptr, 0, 0);
        sprite.SetAlpha(200);
        layer()->GetDrawList()->Insert(&sprite, 10, 0);
        rect.Setup(50, 60, 0xFF00FF00u, 0, 0);
        rect.SetAlpha(255);
        layer()->GetDrawList()->Insert(&rect, 20, 0);
    }
    ~MotionScene() {
        sprite.RemoveFromList();
        rect.RemoveFromList();
    }
    MotionScene(const MotionScene&) = delete;
    MotionScene& operator=(const MotionScene&) = delete;

    Layer* layer() const { return scene.Current(); }
    void* Target() { return scene.Target(); }
    ImageSurface* SetBackground(int32_t w, int32_t h) { return scene.SetBackground(w, h); }

    EffectScene scene{kWidth, kHeight};
    std::unique_ptr<ImageSurface> picture;
    Sprite sprite;
    RectItem rect;
};

}  // namespace pmk::testsupport
