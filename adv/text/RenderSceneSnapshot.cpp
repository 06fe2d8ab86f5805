/*
 * Rebuilds a saved scene as a still picture on the caller's surface: the background first, then
 * the sprites in list order, later ones on top. Each picture is loaded by name into a local
 * surface, gets its look there and is then placed. A picture that fails to load does not stop the
 * rest.
 */
#include "adv/text/RenderSceneSnapshot.h"

#include "adv/scene/TgsScene.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {

constexpr int32_t kWidth = TgsScene::kScreenWidth;
constexpr int32_t kHeight = TgsScene::kScreenHeight;

// The order the slots' own operations leave the picture in.
void ApplyLook(ImageSurface* image, uint8_t filterLevel, uint8_t tone, uint8_t mirror1, uint8_t mirror2,
               bool sprite) {
    if (filterLevel != 0) image->TvpglOp13(filterLevel, filterLevel, nullptr, 0);
    if (tone != 0) ApplySceneTone(image, tone, sprite);
    if (mirror1 != 0) image->TvpglOp16(nullptr);
    if (mirror2 != 0) image->TvpglOp14(nullptr);
}

// The picture reaches the target as the layer shows it: a view rectangle
// stretched to the screen, a turn about the picture's centre placed at the
// offsets, or the picture moved by its offsets.
void PlaceBackground(const BgSlotSaved& s, const ImageSurface& picture, ImageSurface* target) {
    // A view with a left edge of 0 or more wins: offsets, angle and zoom are then ignored.
    if (s.view[0] >= 0) {
        const Size size{kWidth, kHeight};
        const Rect view{s.view[0], s.view[1], s.view[2], s.view[3]};
        if (target->TvpglOp10(&picture, 0, 1, 255, 0, &size, 0, 0, &view) != 0) target->FillArgbRect(s.colour, nullptr);
        return;
    }
    // Zoom 0 means no turn, whatever the angle. Without a quad, control falls through to the plain
    // copy.
    if (s.zoom != 0.0F) {
        const int32_t w = picture.GetWidth(), h = picture.GetHeight();
        PointD c[4];
        if (ComputeRotatedQuad(c, s.offsetX, s.offsetY, s.angle, s.zoom, w, h, w >> 1, h >> 1, nullptr, nullptr,
                               nullptr, nullptr)) {
            const double points[8] = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
            if (target->TvpglOp11(&picture, points, nullptr, 0, 1, 255, 1, s.colour, 0, nullptr) != 0)
                target->FillArgbRect(s.colour, nullptr);
            return;
        }
    }
    // Offsets are positions inside the picture, hence the minus: offsetX 40 puts its left edge at
    // x = -40.
    target->Blt(&picture, -s.offsetX, -s.offsetY, nullptr, 0);
}

void PaintBackground(const SceneSnapshotView& snapshot, ImageSurface* target) {
    const BgSlotSaved& s = snapshot.state;
    const bool extra = s.view[0] >= 0 || s.offsetX != 0 || s.offsetY != 0 || s.zoom != 0.0F;
    ImageSurface picture;
    const char* name = snapshot.background;
    if (name != nullptr && name[0] != 0 && picture.LoadImage(name, nullptr, 0, 0) == 0) {
        ApplyLook(&picture, s.filterLevel, s.tone, s.mirror1, s.mirror2, false);
        // The bars, rows 0 to 71 and 504 to 575, are drawn after the look and before placement, so
        // tone and mirrors miss them but a stretch, turn or offset carries them along.
        if (s.letterbox != 0) {
            picture.FillArgb(0, 0, kWidth, 72, 0);
            picture.FillArgb(0, 504, kWidth, 72, 0);
        }
    } else if (s.frozen == 0 || !extra || picture.Create(kWidth, kHeight, 32, 0) != 0) {
        // Reached when no picture was loaded, unless the slot is frozen and has a placement: then
        // a new screen-sized picture is placed instead.
        target->FillArgbRect(s.colour, nullptr);
        return;
    }
    PlaceBackground(s, picture, target);
}

void PaintSprite(const SnapshotSpriteView& v, ImageSurface* target) {
    if (v.name == nullptr || v.name[0] == 0) return;
    // Declared before the sprite that is given its address, so it is destroyed after it.
    ImageSurface image;
    if (image.LoadImage(v.name, nullptr, 0, 0) != 0) return;
    const SpriteSlotSaved& s = v.state;
    ApplyLook(&image, s.filterLevel, s.tone, s.mirror1, s.mirror2, true);
    // A sprite of its own draws the picture exactly as the slot's sprite did.
    Sprite sprite;
    if (sprite.SetImage(&image, nullptr, v.x, v.y) != 0) return;
    sprite.SetStretchFilter(1);
    if (s.zoom != 0.0F) {
        sprite.SetPivot(5, s.pivotX, s.pivotY);
        sprite.SetRotation(s.angle, s.zoom);
    }
    sprite.SetAlpha(s.alpha);
    sprite.Draw(target, nullptr);
}

}  // namespace

// 1 without drawing when the target is null or has no bits; else 0, even if pictures could not be
// loaded.
int RenderSceneSnapshot(const SceneSnapshotView& snapshot, ImageSurface* target) {
    if (target == nullptr || target->GetBits() == nullptr) return 1;
    PaintBackground(snapshot, target);
    for (const SnapshotSpriteView& sprite : snapshot.sprites) PaintSprite(sprite, target);
    return 0;
}

}  // namespace pmk
