// Backgrounds and sprite slots of the two scenes.
#include <cstdlib>
#include <cstring>

#include "adv/scene/TgsScene.h"
#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/Saturate.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

// Keeps the backgrounds and sprite slots of two scenes in records and makes the scene layers and
// sprites follow them. Both scenes may hold the same counted image, so functions that alter pixels
// first give the other scene its own copy. Changes also end running effects that could work on the
// same background or sprite. Within a sprite group the priorities lie 100 apart, and the group's
// base number is the front.
struct GroupShape {
    int count;
    uint32_t base;
};

// With steps of 100 the groups occupy 10000 to 10200, 20000 to 20400 and 30000 to 30200, so
// reordering inside one group cannot reach into another. Numbers other than 1 and 2 get the shape
// of group 0.
GroupShape ShapeOf(int group) {
    if (group == 1) return {3, 10000};
    if (group == 2) return {3, 30000};
    return {5, 20000};
}

// Ignores case, which matters because SetSpriteImage stores names in upper case while scripts may
// not. A null matches nothing, not even another null.
bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && platform::lstrcmpiA(a, b) == 0; }

// The letter number (A 1, B 2, C 3) and background number of a "BG<n><letter>" name; false when it has none.
bool ParseVariantName(const char* name, int32_t* number, int* letter) {
    // Takes the last path element, so folders do not matter. "BG-12b" gives number -12 and letter
    // 2, "BG12" fails for want of a letter, and whatever follows the letter is ignored.
    char last[260];
    if (!GetLastPathElement(name, last, sizeof last, false)) return false;
    if ((last[0] != 'B' && last[0] != 'b') || (last[1] != 'G' && last[1] != 'g')) return false;
    const char* p = last + 2;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once n has reached INT32_MAX, so the 64-bit value cannot overflow however
        // many digits follow.
        if (n < INT32_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    const char c = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    if (c < 'A' || c > 'C') return false;
    *letter = c - 'A' + 1;
    *number = static_cast<int32_t>(negative ? -n : n);
    return true;
}

// 0 none, 1 or 2: the tint sprites on the scene take.
int32_t VariantOf(const char* name, const std::vector<int32_t>& table) {
    // The table is a list of headings, the negated letter, followed by background numbers, and a 0
    // ends it. With -1, -2, 4, 0 the name BG9A gives 1, BG4B gives 2 and BG5B gives 0.
    int32_t number = 0;
    int letter = 0;
    if (!ParseVariantName(name, &number, &letter)) return 0;
    for (size_t i = 0; i < table.size() && table[i] != 0; ++i) {
        if (table[i] != -letter) continue;
        // A heading followed directly by another heading covers every number of its letter.
        const bool empty = i + 1 < table.size() && table[i + 1] < 0;
        bool listed = false;
        for (size_t j = i + 1; j < table.size() && table[j] > 0; ++j) listed = listed || table[j] == number;
        // The first heading for the letter decides; a later one for the same letter is not looked
        // at.
        if (!empty && !listed) return 0;
        // Letters B and C share variant 2.
        return letter == 1 ? 1 : 2;
    }
    return 0;
}

// Offset, view and zoom are not covered, so SetBgImage tests those itself.
bool HasFlags(const BgSlotSaved& r) { return r.tone || r.mirror1 || r.mirror2 || r.letterbox || r.filterLevel; }

// Name, image and animation stay. A view[0] of -1 means no rectangle and a zoom of 0 means no
// rotation.
void ResetBgLook(BgSlotSaved& r) {
    r.view[0] = -1;
    r.variant = 0;
    r.colour = 0;
    r.frozen = 0;
    r.tone = 0;
    r.mirror1 = r.mirror2 = r.letterbox = r.filterLevel = 0;
    r.offsetX = r.offsetY = 0;
    r.zoom = 0.0F;
}

}  // namespace

// Null when the scene has no canvas; callers then update the record without drawing.
Layer* TgsScene::SceneLayer(int scene) const {
    Canvas* c = SceneCanvas(scene);
    return c != nullptr ? c->GetLayer() : nullptr;
}

void TgsScene::FreeBgImage(int scene) {
    // The other scene may still hold it; the count frees it once.
    Bg(scene).image = SceneImagePtr();
}

// Returns true on failure. The record then has no image and the layer is given none, while the
// name stays. An empty name is not a failure.
bool TgsScene::LoadBgImage(int scene) {
    BgSlotRecord& r = Bg(scene);
    FreeBgImage(scene);
    bool failed = false;
    if (r.name[0] != 0) {
        SceneImagePtr image(new SceneImage);
        if (image->LoadImage(r.name, nullptr, 0, 0) == 0) {
            r.image = image;
        } else {
            failed = true;
        }
    }
    if (Layer* layer = SceneLayer(scene)) {
        // Setting the colour drops the layer's image, so the colour goes first.
        layer->SetBackgroundPixel(0, false);
        layer->SetBackgroundImage(r.image.Get(), 0, 0, true);
    }
    return failed;
}

// Returns 1 when the picture cannot be loaded. A null or empty name takes the picture away.
int TgsScene::SetBgImage(const char* name, int scene) {
    ClearBgEffects(scene, false);
    BgSlotRecord& r = Bg(scene);
    if (name != nullptr && name[0] != 0) {
        // The reload is saved only when the picture still looks as it was loaded. Tone, mirrors,
        // bars and filter are written into the pixels, so getting rid of them takes a fresh load.
        if (SameName(r.name, name) && !HasFlags(r) && r.offsetX == 0 && r.offsetY == 0 && r.view[0] == -1 &&
            r.zoom == 0.0F) {
            return 0;
        }
        CopyField(r.name, name);
    } else {
        r.name[0] = 0;
    }
    ResetBgLook(r);
    // Kept for LoadSpriteImage, which tints sprites placed on the scene according to it.
    if (r.name[0] != 0 && variantTable != nullptr) r.variant = VariantOf(r.name, *variantTable);
    return LoadBgImage(scene) ? 1 : 0;
}

void TgsScene::SetBgColour(uint32_t colour, int scene) {
    ClearBgEffects(scene, false);
    BgSlotRecord& r = Bg(scene);
    ResetBgLook(r);
    // Has to follow ResetBgLook, which sets the colour to 0.
    r.colour = colour;
    FreeBgImage(scene);
    r.name[0] = 0;
    if (Layer* layer = SceneLayer(scene)) {
        layer->SetBackgroundImage(nullptr, 0, 0, false);
        layer->SetBackgroundPixel(colour, true);
    }
}

// Changes the colour behind the picture and leaves the picture up, whereas SetBgColour removes it.
void TgsScene::SetBgColourValue(uint32_t colour, int scene) {
    Bg(scene).colour = colour;
    if (Layer* layer = SceneLayer(scene)) {
        ImageBase* shown = nullptr;
        int32_t x = 0, y = 0;
        // The layer is asked, not the record, because a frozen picture may be showing. It has to
        // be read before the colour is set, as that drops it, and is then put back at the same
        // place.
        layer->GetBackground(&shown, &x, &y, nullptr, nullptr, nullptr);
        layer->SetBackgroundPixel(colour, false);
        if (shown != nullptr) layer->SetBackgroundImage(shown, x, y, false);
    }
}

// The scene about to be altered keeps the original and the other one gets the copy. Returns true
// only when a copy was made; if copying fails, both go on sharing.
bool TgsScene::UnshareBgImage(int scene) {
    BgSlotRecord& mine = Bg(scene);
    BgSlotRecord& other = Bg(1 - SceneIndex(scene));
    // Without the first test, two scenes that both have no image would count as sharing one.
    if (!mine.image || mine.image.Get() != other.image.Get()) return false;
    SceneImagePtr copy(new SceneImage);
    if (copy->CreateCopy(mine.image.Get(), 2) != 0) return false;
    copy->SetOffsetX(mine.image->GetOffsetX());
    copy->SetOffsetY(mine.image->GetOffsetY());
    other.image = copy;
    if (Layer* layer = SceneLayer(1 - SceneIndex(scene))) {
        // Read from the other layer so that its background does not jump when the copy takes over.
        int32_t x = 0, y = 0;
        layer->GetBackground(nullptr, &x, &y, nullptr, nullptr, nullptr);
        layer->SetBackgroundImage(copy.Get(), x, y, false);
    }
    return true;
}

// Tone 0 is the caller's to skip; the tone byte is the caller's to keep.
void ApplySceneTone(ImageSurface* image, int tone, bool sprite) {
    // Works on the pixels in place, so callers separate a shared image first. Tones 5 and 6 are
    // the sprite tints for variants 1 and 2 and do nothing to a background, as do tones without a
    // case of their own.
    switch (tone) {
    case 1: image->Grayscale(nullptr); break;
    case 2:
        // Greyed first, so the colour shift tints a grey picture and not the original colours.
        image->Grayscale(nullptr);
        image->AdjustColor(152, 128, 107, 24, 0, -4, nullptr);
        break;
    case 3: image->Invert(0, nullptr); break;
    case 4: image->AdjustBrightness(150, nullptr); break;
    case 5:
        if (sprite) image->AdjustColor(132, 132, 126, 8, 8, -9, nullptr);
        break;
    case 6:
        if (sprite) image->AdjustColor(125, 120, 131, -13, 2, 0, nullptr);
        break;
    default:
        if (sprite) image->AdjustBrightness(150, nullptr);
        break;
    }
}

// Returns 1 without an image and 2 when the new tone cannot go on top of the old one; in that case
// the mirrors and bars are not applied either.
int TgsScene::SetBgTone(int tone, bool mirror1, bool mirror2, bool letterbox, int scene) {
    ClearBgEffects(scene, false);
    UnshareBgImage(scene);
    BgSlotRecord& r = Bg(scene);
    if (!r.image) return 1;
    if (tone != 0) {
        if (r.tone != 0) {
            // Inversion is the one tone that can be undone on the spot: 3 on top of 3 inverts back
            // and leaves tone 0. With tone 1 already set, asking for 1 or 3 gives 2.
            if (r.tone != 3 || tone != 3) return 2;
            r.image->Invert(0, nullptr);
            r.tone = 0;
        } else {
            r.tone = static_cast<uint8_t>(tone);
            ApplySceneTone(r.image.Get(), tone, false);
        }
    }
    if (mirror1) {
        // The flag is toggled together with the pixels, so a second call brings both back.
        r.mirror1 ^= 1;
        r.image->TvpglOp16(nullptr);
    }
    if (mirror2) {
        r.mirror2 ^= 1;
        r.image->TvpglOp14(nullptr);
    }
    if (letterbox) {
        r.letterbox = 1;
        // The bars cover rows 0 to 71 and 504 to 575 and overwrite the picture there, so the flag
        // is set and not toggled.
        r.image->FillArgb(0, 0, kScreenWidth, 72, 0);
        r.image->FillArgb(0, 504, kScreenWidth, 72, 0);
    }
    if (Layer* layer = SceneLayer(scene)) layer->InvalidateAll();
    return 0;
}

// Returns 1 without an image, and 2 when the picture already has bars or a filter, so filtering
// does not add up.
int TgsScene::SetBgFilter(int level, int scene) {
    ClearBgEffects(scene, false);
    UnshareBgImage(scene);
    BgSlotRecord& r = Bg(scene);
    if (!r.image) return 1;
    if (r.letterbox || r.filterLevel) return 2;
    // Level 0 is raised to 1, because a stored 0 would mean the picture is not filtered.
    const int l = level == 0 ? 1 : level;
    r.filterLevel = static_cast<uint8_t>(l);
    r.image->TvpglOp13(l, l, nullptr, 0);
    if (Layer* layer = SceneLayer(scene)) layer->InvalidateAll();
    return 0;
}

// A plain offset replaces a stretch or rotation, so the marks for both are cleared.
void TgsScene::SetBgOffset(int32_t x, int32_t y, int scene) {
    ClearBgEffects(scene, false);
    BgSlotRecord& r = Bg(scene);
    r.offsetX = x;
    r.offsetY = y;
    r.view[0] = -1;
    r.zoom = 0.0F;
    if (Layer* layer = SceneLayer(scene)) {
        if (layer->SetBackgroundOffset(x, y)) layer->InvalidateAll();
    }
}

// Freezing renders the scene into one picture and shows that as the background; unfreezing brings
// back the recorded image at its offset. The frozen flag is set last, so a surface that cannot be
// created leaves it as it was.
void TgsScene::FreezeBg(bool on, int scene, bool withOverlay) {
    ClearBgEffects(scene, true);
    BgSlotRecord& r = Bg(scene);
    Layer* layer = SceneLayer(scene);
    if (layer == nullptr) return;
    if (on) {
        if (!r.frozenImage) {
            r.frozenImage = std::make_unique<ImageSurface>();
            if (r.frozenImage->Create(kScreenWidth, kScreenHeight, 32, 0) != 0) {
                r.frozenImage.reset();
                return;
            }
        }
        // Has to come before the lists are hidden below, or the sprites would be missing from the
        // picture. The overlay list is hidden only when it was drawn in, otherwise it would show
        // twice.
        layer->RenderTo(r.frozenImage.get(), 2, -1, withOverlay);
        layer->hideDrawList = 1;
        if (withOverlay) layer->hideOverlayList = 1;
        layer->SetBackgroundImage(r.frozenImage.get(), 0, 0, true);
        r.frozen = 1;
    } else {
        layer->hideDrawList = 0;
        layer->hideOverlayList = 0;
        // The layer must let go of the frozen surface before the next line frees it.
        layer->SetBackgroundImage(r.image.Get(), r.offsetX, r.offsetY, true);
        r.frozenImage.reset();
        r.frozen = 0;
    }
}

// Takes a corner and a size and stores edges, so x 100 with w 512 gives a right edge of 612. Sums
// are held at the ends of the 32-bit range.
int TgsScene::SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int scene) {
    ClearBgEffects(scene, true);
    BgSlotRecord& r = Bg(scene);
    r.view[0] = x;
    r.view[1] = y;
    r.view[2] = SaturateToInt32(int64_t{x} + w);
    r.view[3] = SaturateToInt32(int64_t{y} + h);
    r.offsetX = r.offsetY = 0;
    r.zoom = 0.0F;
    Layer* layer = SceneLayer(scene);
    if (layer == nullptr) return 1;
    const Rect view{x, y, r.view[2], r.view[3]};
    layer->SetBackgroundStretch(0, 0, kScreenWidth, kScreenHeight, &view);
    // No work image means the stretch did not take hold, so the record goes back to having no
    // rectangle.
    if (layer->GetWorkImage() == nullptr) {
        r.view[0] = -1;
        return 1;
    }
    return 0;
}

// Applies the rotation at once. A zoom of 0 in the record afterwards means that no turned picture
// is shown, and 1 is returned.
int TgsScene::ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int scene) {
    ClearBgEffects(scene, true);
    BgSlotRecord& r = Bg(scene);
    r.view[0] = -1;
    r.angle = angle;
    r.zoom = static_cast<float>(TextToDouble(zoomText, 1.0));
    r.offsetX = x;
    r.offsetY = y;
    Layer* layer = SceneLayer(scene);
    if (layer != nullptr) layer->SetBackgroundRotation(x, y, angle, r.zoom);
    if (layer == nullptr || layer->GetWorkImage() == nullptr) {
        r.zoom = 0.0F;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- sprites

SpriteSlotRecord** TgsScene::GetSpriteGroup(int group, int scene, int* count, uint32_t* base) {
    const GroupShape s = ShapeOf(group);
    if (count) *count = s.count;
    if (base) *base = s.base;
    // An array holds the slots of scene 0 followed by those of scene 1. In group 0, index 2 of
    // scene 1 is element 5 + 2 = 7.
    const size_t half = SceneIndex(scene) != 0 ? static_cast<size_t>(s.count) : 0;
    if (group == 1) return groupPtr1_.data() + half;
    if (group == 2) return groupPtr2_.data() + half;
    return groupPtr0_.data() + half;
}

// Gives null for an index outside the group, but count and base are filled in even then.
SpriteSlotRecord* TgsScene::GetSpriteSlotRecord(int index, int scene, int group, int* count, uint32_t* base) {
    int n = 0;
    SpriteSlotRecord** half = GetSpriteGroup(group, scene, &n, base);
    if (count) *count = n;
    return index >= 0 && index < n ? half[index] : nullptr;
}

// The partner is the slot with the same index and group in the other scene, which may share this
// slot's image.
SpriteSlotRecord* TgsScene::Partner(const SpriteSlotRecord*, int scene, int group, int index) {
    return GetSpriteSlotRecord(index, 1 - SceneIndex(scene), group);
}

// Priority, origin, sprite and image are not touched, so an emptied slot keeps its rank in the
// group. A character of -1 marks the slot as empty.
void TgsScene::ResetSpriteRecord(SpriteSlotRecord* slot) {
    slot->name[0] = 0;
    slot->character = -1;
    slot->x = slot->y = 0;
    slot->tone = 0;
    slot->mirror1 = slot->mirror2 = slot->filterLevel = 0;
    slot->alpha = 255;
    slot->zoom = 0.0F;
    slot->pendingKind = 0;
}

void TgsScene::ReleaseSpriteSlot(SpriteSlotRecord* slot, SpriteSlotRecord*) {
    // The effect ends before the sprite it may be moving is destroyed, and the sprite goes before
    // the slot's claim on the image.
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    slot->sprite.reset();
    slot->image = SceneImagePtr();  // the partner's claim keeps a shared image alive
}

// This slot keeps the original for the caller to alter, while the partner gets the copy and a new
// sprite that draws it. If copying fails, both slots go on sharing and false is returned.
bool TgsScene::UnshareSpriteImage(int scene, SpriteSlotRecord* slot, SpriteSlotRecord* partner) {
    if (partner == nullptr || !slot->image || slot->image.Get() != partner->image.Get()) return false;
    KillEffectSlot(partner->effect);
    SceneImagePtr copy(new SceneImage);
    if (copy->CreateCopy(slot->image.Get(), 2) != 0) return false;
    copy->SetOffsetX(slot->image->GetOffsetX());
    copy->SetOffsetY(slot->image->GetOffsetY());
    int32_t x = SaturateToInt32(int64_t{partner->x} - partner->originX);
    int32_t y = SaturateToInt32(int64_t{partner->y} - partner->originY);
    // The live sprite's position wins over the recorded place, since an effect may have moved it.
    if (partner->sprite) {
        x = partner->sprite->GetX();
        y = partner->sprite->GetY();
    }
    partner->sprite.reset();
    partner->image = copy;
    auto sprite = std::make_unique<SceneSprite>();
    // The sprite holds its own claim on the copy, so the pixels outlive a change of the slot's
    // image.
    sprite->hold = copy;
    sprite->SetImage(copy.Get(), nullptr, x, y);
    sprite->SetStretchFilter(1);
    // Inserted with the partner's own priority, so the order in the other scene does not change.
    // The list gets a plain pointer; the slot owns the sprite.
    if (Layer* layer = SceneLayer(1 - SceneIndex(scene)))
        layer->GetDrawList()->Insert(sprite.get(), partner->priority, 0);
    partner->sprite = std::move(sprite);
    return true;
}

// The record changes even without a sprite, so empty slots keep their rank for a picture loaded
// later.
void TgsScene::Reprioritise(SpriteSlotRecord* slot, uint32_t priority, int) {
    slot->priority = priority;
    if (!slot->sprite) return;
    DrawList* list = slot->sprite->GetOwnerList();
    if (list == nullptr) return;
    // A priority change alone redraws nothing.
    const bool wasDirty = slot->sprite->IsDirty();
    list->SetPriority(slot->sprite.get(), priority, true);
    if (!wasDirty) slot->sprite->SetDirty(false);
}

// Returns 1 for a bad slot, -1 when an already empty slot is to be cleared and 2 when the picture
// cannot be loaded.
int TgsScene::SetSpriteImage(int index, const char* name, int scene, int group, bool toFront) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    SpriteSlotRecord* partner = Partner(slot, scene, group, index);
    if (name == nullptr || name[0] == 0) {
        if (slot->character == -1) return -1;
        FinishTransition();
        if (slot->sprite) ReleaseSpriteSlot(slot, partner);
        ResetSpriteRecord(slot);
        return 0;
    }
    if (SameName(slot->name, name) && slot->tone == 0) return 0;
    FinishTransition();
    KillEffectSlot(slot->effect);
    // Saved across the reset, so the new picture appears where the old one stood.
    const int32_t x = slot->x, y = slot->y;
    ResetSpriteRecord(slot);
    CopyField(slot->name, name);
    platform::CharUpperA(slot->name);
    // The value for a name that matches no prefix; LoadSpriteImage leaves such sprites untinted.
    // Matches give 0 to 7, so at most eight prefixes are looked at.
    slot->character = 8;
    if (deps_.voiceInfo != nullptr && !deps_.voiceInfo->Prefixes().empty()) {
        char last[260];
        if (GetLastPathElement(slot->name, last, sizeof last, false)) {
            const auto& entries = deps_.voiceInfo->Prefixes();
            const size_t n = entries.size() < 8 ? entries.size() : 8;
            for (size_t i = 0; i < n; ++i) {
                // The name is already in upper case and this comparison respects case, so a prefix
                // in lower case does not match. The first hit decides.
                if (std::strncmp(last, entries[i].prefix.c_str(), 3) == 0) {
                    slot->character = static_cast<int32_t>(i);
                    break;
                }
            }
        }
    }
    slot->x = x;
    slot->y = y;
    return LoadSpriteImage(group, index, scene, toFront);
}

// Builds image and sprite from the name, place and priority in the record, which must be set
// beforehand. Returns 1 for a bad slot and 2 when the file cannot be loaded, which empties the
// record.
int TgsScene::LoadSpriteImage(int group, int index, int scene, bool toFront) {
    int count = 0;
    uint32_t base = 0;
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group, &count, &base);
    if (slot == nullptr) return 1;
    if (slot->sprite) ReleaseSpriteSlot(slot, Partner(slot, scene, group, index));
    // Slots in front of this one step back by 100 and it takes the base. From 20000, 20100, 20200,
    // loading the third slot gives 20100, 20200, 20000. Its old sprite is already gone, so
    // changing the number is enough.
    if (toFront) {
        SpriteSlotRecord** half = GetSpriteGroup(group, scene, nullptr, nullptr);
        for (int k = 0; k < count; ++k) {
            if (half[k] != slot && half[k]->priority < slot->priority)
                Reprioritise(half[k], half[k]->priority + 100, scene);
        }
        slot->priority = base;
    }
    SceneImagePtr image(new SceneImage);
    if (image->LoadImage(slot->name, nullptr, 0, 0) != 0) {
        ResetSpriteRecord(slot);
        return 2;
    }
    slot->image = image;
    // Offsets come from the picture file and places from the script: any
    // 32-bit value, held at the ends of the range.
    slot->originX = SaturateToInt32(int64_t{kScreenWidth / 2} - image->GetOffsetX());
    slot->originY = SaturateToInt32(int64_t{kScreenHeight} - image->GetOffsetY());
    auto sprite = std::make_unique<SceneSprite>();
    sprite->hold = image;
    sprite->SetImage(image.Get(), nullptr, SaturateToInt32(int64_t{slot->x} - slot->originX),
                     SaturateToInt32(int64_t{slot->y} - slot->originY));
    sprite->SetStretchFilter(1);
    if (Layer* layer = SceneLayer(scene)) layer->GetDrawList()->Insert(sprite.get(), slot->priority, 0);
    slot->sprite = std::move(sprite);
    // Comes last because SetSpriteTone needs the image and marks the sprite. Variants 1 and 2
    // become tones 5 and 6.
    if (slot->character != 8 && tintSwitch) {
        const int32_t v = Bg(scene).variant;
        if (v != 0) SetSpriteTone(index, v + 4, false, false, scene, group);
    }
    return 0;
}

// Returns 1 for a bad slot and 2 when there is no image or the new tone cannot go on top of the
// old one.
int TgsScene::SetSpriteTone(int index, int tone, bool mirror1, bool mirror2, int scene, int group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    FinishTransition();
    // The pixels are altered in place below, so the other scene must have its own copy by now.
    UnshareSpriteImage(scene, slot, Partner(slot, scene, group, index));
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    if (!slot->image) return 2;
    if (tone != 0) {
        if (slot->tone != 0) {
            // As with backgrounds, a second inversion undoes the first; other tones stay until the
            // picture is loaded again.
            if (slot->tone != 3 || tone != 3) return 2;
            slot->image->Invert(0, nullptr);
            slot->tone = 0;
        } else {
            slot->tone = static_cast<uint8_t>(tone);
            ApplySceneTone(slot->image.Get(), tone, true);
        }
    }
    if (mirror1) {
        slot->mirror1 ^= 1;
        slot->image->TvpglOp16(nullptr);
    }
    if (mirror2) {
        slot->mirror2 ^= 1;
        slot->image->TvpglOp14(nullptr);
    }
    // The pixels changed behind the sprite's back, so it has to be marked to be drawn again.
    if (slot->sprite) slot->sprite->SetDirty(true);
    return 0;
}

int TgsScene::SetSpriteFilter(int index, int level, int scene, int group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    FinishTransition();
    UnshareSpriteImage(scene, slot, Partner(slot, scene, group, index));
    // A filter is applied once per loaded picture; a second call is refused with 2.
    if (!slot->image || slot->filterLevel != 0) return 2;
    const int l = level == 0 ? 1 : level;
    slot->filterLevel = static_cast<uint8_t>(l);
    slot->image->TvpglOp13(l, l, nullptr, 0);
    if (slot->sprite) slot->sprite->SetDirty(true);
    return 0;
}

// Place 0 is the middle, 1 the left and other values the right, with y at the bottom of the
// screen.
int TgsScene::PlaceSprite(int index, int place, bool outside, int scene, int group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    FinishTransition();
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    if (!slot->sprite || !slot->image) return 2;
    int32_t x = place == 0 ? 512 : place == 1 ? 256 : 768;
    int32_t y = kScreenHeight;
    // Chosen so that the origin cancels out: place 1 puts the sprite at minus its own width, just
    // past the left edge, other side places at the screen width, and place 0 one screen height
    // down.
    if (outside) {
        if (place == 1)
            x = SaturateToInt32(int64_t{slot->originX} - slot->image->GetWidth());
        else if (place != 0)
            x = SaturateToInt32(int64_t{slot->originX} + kScreenWidth);
        if (place == 0) y = SaturateToInt32(int64_t{slot->originY} + kScreenHeight);
    }
    slot->x = x;
    slot->y = y;
    slot->sprite->SetPosition(SaturateToInt32(int64_t{x} - slot->originX), SaturateToInt32(int64_t{y} - slot->originY));
    return 0;
}

int TgsScene::MoveSprite(int index, int32_t x, int32_t y, int scene, int group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    FinishTransition();
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    if (!slot->sprite) return 2;
    // Here x and y are sprite positions, so the origin is added to get the recorded place. With an
    // origin of 400, x = 10 is stored as 410, and a reload computes 410 - 400 = 10 again.
    slot->x = SaturateToInt32(int64_t{x} + slot->originX);
    slot->y = SaturateToInt32(int64_t{y} + slot->originY);
    slot->sprite->SetPosition(x, y);
    return 0;
}

// The effect is ended only in a direct call. Otherwise the request comes from the running effect,
// and killing it would end the caller.
int TgsScene::BringSpriteToFront(int index, int scene, int group, bool direct) {
    int count = 0;
    uint32_t base = 0;
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group, &count, &base);
    if (slot == nullptr) return 1;
    FinishTransition();
    if (!slot->sprite) return 2;
    if (direct) {
        KillEffectSlot(slot->effect);
        slot->pendingKind = 0;
    }
    if (slot->priority == base) return 0;
    SpriteSlotRecord** half = GetSpriteGroup(group, scene, nullptr, nullptr);
    // Only slots in front of this one move back, which closes the gap it leaves and keeps the
    // priorities distinct.
    for (int k = 0; k < count; ++k) {
        if (half[k] != slot && half[k]->priority < slot->priority)
            Reprioritise(half[k], half[k]->priority + 100, scene);
    }
    if (direct) {
        Reprioritise(slot, base, scene);
        // The sprite that changed places is drawn again: only it shows the new order.
        if (slot->sprite) slot->sprite->SetDirty(true);
    } else {
        slot->priority = base;  // the effect that asked has moved the sprite itself
    }
    return 0;
}

int TgsScene::SendSpriteToBack(int index, int scene, int group, bool direct) {
    int count = 0;
    uint32_t base = 0;
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group, &count, &base);
    if (slot == nullptr) return 1;
    FinishTransition();
    if (!slot->sprite) return 2;
    if (direct) {
        KillEffectSlot(slot->effect);
        slot->pendingKind = 0;
    }
    // The last rank of the group: 20000 + 100 * 4 = 20400 for the five slots of group 0, and 10200
    // for group 1.
    const uint32_t last = base + 100 * static_cast<uint32_t>(count - 1);
    if (slot->priority == last) return 0;
    SpriteSlotRecord** half = GetSpriteGroup(group, scene, nullptr, nullptr);
    // The reverse of BringSpriteToFront: slots behind this one move up. From 20000, 20100, 20200,
    // 20300, 20400, sending the second back gives 20000, 20400, 20100, 20200, 20300.
    for (int k = 0; k < count; ++k) {
        if (half[k] != slot && half[k]->priority > slot->priority)
            Reprioritise(half[k], half[k]->priority - 100, scene);
    }
    if (direct) {
        Reprioritise(slot, last, scene);
        // The sprite that changed places is drawn again: only it shows the new order.
        if (slot->sprite) slot->sprite->SetDirty(true);
    } else {
        slot->priority = last;
    }
    return 0;
}

// Slots that are already empty are passed over. For the others the sprite goes before the record
// is reset.
void TgsScene::ClearSpriteSlot(SpriteSlotRecord* slot, SpriteSlotRecord* partner) {
    if (slot->character == -1) return;
    if (slot->sprite) ReleaseSpriteSlot(slot, partner);
    ResetSpriteRecord(slot);
}

// A group of -1 clears every group of the scene. The transition is finished once up front, before
// slots are released.
void TgsScene::ClearSprites(int scene, int group) {
    FinishTransition();
    for (int g = 0; g < kGroups; ++g) {
        if (group != -1 && group != g) continue;
        int count = 0;
        SpriteSlotRecord** half = GetSpriteGroup(g, scene, &count, nullptr);
        for (int k = 0; k < count; ++k) ClearSpriteSlot(half[k], Partner(half[k], scene, g, k));
    }
}

}  // namespace pmk
