// The display's object lists: what is made through it, destroyed singly or
// all together, and restored after the surfaces were lost.
#include <algorithm>
#include <new>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/items/RenderItem.h"
#include "display/scene/Drawable.h"

namespace pmk {

namespace {

template <class T>
bool Take(std::list<T*>& list, T* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

void Display::AdoptResource(ImageBase* object) {
    object->SetOwnerTag(resourceTag_);
    resources_.push_back(object);
}

void Display::AdoptRenderItem(RenderItem* item) {
    item->SetOwnerTag(static_cast<int32_t>(resourceTag_));
    renderItems_.push_back(item);
}

void Display::AdoptFont(DisplayFont* font) { fonts_.push_back(font); }

void Display::AdoptDrawable(Drawable* drawable) {
    drawable->SetOwnerTag(static_cast<int32_t>(drawableTag_));
    drawables_.push_back(drawable);
}

int Display::CreateCanvas(Canvas** out, int32_t width, int32_t height, int bpp, int layerMode) {
    if (out == nullptr) return 1;
    *out = nullptr;
    auto* canvas = new (std::nothrow) DcCanvas;
    if (canvas == nullptr) return 2;
    if (int r = canvas->Create(width, height, bpp, layerMode); r != 0) {
        delete canvas;
        return r;
    }
    AdoptResource(canvas);
    *out = canvas;
    return 0;
}

int Display::CreateMemoryCanvas(Canvas** out, int32_t width, int32_t height, int bpp, bool withLayer) {
    if (out == nullptr) return 1;
    *out = nullptr;
    auto* canvas = new (std::nothrow) MemoryCanvas;
    if (canvas == nullptr) return 2;
    if (int r = canvas->Create(width, height, bpp, withLayer); r != 0) {
        delete canvas;
        return r;
    }
    AdoptResource(canvas);
    *out = canvas;
    return 0;
}

int Display::DestroyObject(ImageBase* object) {
    if (object == nullptr) return 1;
    if (!Take(resources_, object)) return 2;
    // The screen must not present a canvas that is gone.
    if (screenCanvas_ != nullptr && (dynamic_cast<ImageBase*>(screenCanvas_) == object)) {
        LockGuard guard(lock_);
        screenCanvas_ = nullptr;
    }
    delete object;
    return 0;
}

int Display::DestroyObjectRef(ImageBase** object) {
    if (object == nullptr) return 1;
    int r = DestroyObject(*object);
    if (r == 0) *object = nullptr;
    return r;
}

int Display::DestroyRenderItem(RenderItem* item) {
    if (item == nullptr) return 1;
    if (!Take(renderItems_, item)) return 2;
    delete item;
    return 0;
}

int Display::DestroyDrawable(Drawable* drawable) {
    if (drawable == nullptr) return 1;
    if (!Take(drawables_, drawable)) return 2;
    delete drawable;
    return 0;
}

void Display::DestroyAllFonts() {
    for (DisplayFont* f : fonts_) delete f;
    fonts_.clear();
}

void Display::DestroyAllDrawables() {
    for (Drawable* d : drawables_) delete d;
    drawables_.clear();
}

void Display::DestroyAllObjects() {
    for (RenderItem* item : renderItems_) delete item;
    renderItems_.clear();
    DestroyAllDrawables();
    {
        LockGuard guard(lock_);
        screenCanvas_ = nullptr;
    }
    for (ImageBase* r : resources_) delete r;
    resources_.clear();
    RenderList::Clear();
}

int Display::RestoreResources(bool afterLoss) {
    // Every resource gets its turn: one that fails must not leave the later ones lost.
    int first = 0;
    for (ImageBase* r : resources_) {
        int code = r->Restore(afterLoss ? 1 : 0);
        if (code != 0 && first == 0) first = code;
    }
    int states = ReapplyRenderStates();
    if (states != 0 && first == 0) first = states;
    int items = RestoreAll();
    if (items != 0 && first == 0) first = items;
    return first;
}

}  // namespace pmk
