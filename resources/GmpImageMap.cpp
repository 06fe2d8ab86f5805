/*
 * Builds a layer's scenery from a map in one pass: the base picture first, then for each entry a
 * picture, a record and a sprite made from that picture, all kept under the same index.
 * GmpImageMapFormat reads the file and throws int codes, Load throws its own for display failures,
 * and the catch blocks run Unwind before they return the code. A slot stays null until its object
 * exists, so Unwind can start from any point of the load.
 */
#include "resources/GmpImageMap.h"

#include <new>

#include "resources/GmpImageMapFormat.h"

namespace pmk {

namespace {

int LoadPicture(ImageDisplayInterface* display, ImageBase** out, const char* path, bool want8Bit) {
    return want8Bit ? display->LoadImage8(out, path, nullptr, 0, 0) : display->LoadImage(out, path, nullptr, 0, 0);
}

}  // namespace

void GmpImageMap::Clear() {
    base_ = nullptr;
    count_ = 0;
    pictures_ = {};
    sprites_ = {};
    records_ = {};
}

// Order matters: the layer lets go of the background before the base picture is destroyed, and the
// sprites go before the pictures they were created from.
void GmpImageMap::Unwind(ImageDisplayInterface* display, LayerInterface* layer) {
    if (base_) {
        layer->SetBackgroundImage(nullptr, 0, 0, true);
        display->DestroyObjectRef(&base_);
    }
    for (DrawableInterface*& sprite : sprites_) {
        if (sprite) display->DestroyDrawableRef(&sprite);
    }
    for (ImageBase*& picture : pictures_) {
        if (picture) display->DestroyObjectRef(&picture);
    }
    Clear();
}

int GmpImageMap::Load(ImageDisplayInterface* display, LayerInterface* layer, const char* name, int32_t priority,
                      bool useOverlayList, bool want8Bit) {
    // This only empties the tables. Objects of an earlier load stay on the display, and the map
    // can no longer name them.
    Clear();
    if (!display || !layer || !name) return 1;
    try {
        GmpImageMapFormat map;
        map.Open(name);
        char path[kMaxPath];
        if (map.ReadBasePicture(path)) {
            if (LoadPicture(display, &base_, path, want8Bit) != 0 || !base_) {
                base_ = nullptr;
                throw 4;
            }
            layer->SetBackgroundImage(base_, 0, 0, true);
        }
        const uint16_t count = map.ReadCount(GmpImageMapFormat::kPlainEntryBytes);
        pictures_.assign(count, nullptr);
        sprites_.assign(count, nullptr);
        records_.assign(count, {});
        count_ = count;
        DrawListInterface* list = useOverlayList ? layer->GetOverlayDrawList() : layer->GetDrawList();
        GmpEntry entry;
        for (size_t i = 0; i < count; ++i) {
            map.ReadEntry(entry, false);
            ImageBase*& picture = pictures_[i];
            if (LoadPicture(display, &picture, entry.path, want8Bit) != 0 || !picture) {
                // Whatever a failed call left in the slot is dropped, so Unwind does not try to
                // destroy it.
                picture = nullptr;
                throw 5;
            }
            GmpEntryRecord& record = records_[i];
            if (entry.kind != 0) {
                record = {entry.width, entry.height, entry.selector};
            } else {
                // A plain entry carries no size in the file, so the picture supplies it: a 64 by
                // 32 picture is recorded as 64, 32 and state 1.
                record = {static_cast<int16_t>(picture->GetWidth()), static_cast<int16_t>(picture->GetHeight()), 1};
            }
            const Rect source{0, 0, entry.kind != 0 ? entry.width : picture->GetWidth(),
                              entry.kind != 0 ? entry.height : picture->GetHeight()};
            DrawableInterface*& sprite = sprites_[i];
            if (display->CreateSprite(&sprite, picture, &source, entry.x, entry.y) != 0 || !sprite) {
                sprite = nullptr;
                throw -1;
            }
            sprite->SetAlpha(entry.attribute);
            sprite->SetVisible(entry.visible);
            if (list) list->InsertAfterEquals(sprite, priority, 0);
        }
        return 0;
    } catch (int code) {
        Unwind(display, layer);
        return code;
    } catch (...) {
        Unwind(display, layer);
        return -1;
    }
}

}  // namespace pmk
