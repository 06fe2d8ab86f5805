#pragma once
// Five message windows as the scene's window motion reaches them: sprites
// for the windows and their name plates, each window's picture (whose stored
// origin the motion sets), a fixed width and anchor mode, and a log of the
// anchors and motion ends set.
#include <cstdint>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

class FakeSceneWindows : public SceneWindows {
public:
    struct Anchor {
        int window;
        uint8_t mode;
        int32_t x, y;
    };
    struct MotionEnd {
        int window;
        float zoom;
        int32_t angle, pivotX, pivotY;
    };

    int CurrentWindow() override { return current; }
    bool RefusesMotion(int w) override { return w == refusing; }
    Drawable* WindowDrawable(int w) override { return &sprites[w]; }
    Drawable* PlateDrawable(int w) override { return withPlate ? &plates[w] : nullptr; }
    ImageSurface* WindowImage(int w) override { return &images[w]; }
    int32_t WindowWidth(int) override { return width; }
    uint8_t AnchorMode(int) override { return mode; }
    void SetAnchor(int w, uint8_t m, int32_t x, int32_t y) override { anchors.push_back({w, m, x, y}); }
    void SetMotionEnd(int w, float zoom, int32_t angle, int32_t px, int32_t py) override {
        ends.push_back({w, zoom, angle, px, py});
    }

    int current = 2;
    int refusing = -1;  // the window in balloon mode without text
    bool withPlate = true;
    int32_t width = 600;
    uint8_t mode = 0;
    Sprite sprites[5];
    Sprite plates[5];
    ImageSurface images[5];
    std::vector<Anchor> anchors;
    std::vector<MotionEnd> ends;
};

}  // namespace pmk::testsupport
