#pragma once
// Paints the picture of a past moment of the scene that the text history
// keeps beside a voiced page: the background slot's state from its colour to
// its angle, and the sprites drawn then, back to front. Pictures are loaded
// again by name and given the slots' tones, mirrors and filters, so the
// result is what the scene's layer showed.
#include <cstdint>
#include <span>

#include "adv/scene/SceneRecords.h"

namespace pmk {

class ImageSurface;

struct SnapshotSpriteView {
    const char* name = nullptr;
    int32_t x = 0;  // where the picture's top-left corner was drawn
    int32_t y = 0;
    // Only the fields from the tone to the pivot are read.
    SpriteSlotSaved state;
};

struct SceneSnapshotView {
    const char* background = nullptr;  // null or empty: the colour
    // Only the fields from the colour to the angle are read.
    BgSlotSaved state;
    std::span<const SnapshotSpriteView> sprites;  // back to front
};

// Paints into a 1024 x 576 32-bit target: 0; 1 the target has no pixels.
// Pictures that do not load leave their part unpainted.
int RenderSceneSnapshot(const SceneSnapshotView& snapshot, ImageSurface* target);

}  // namespace pmk
